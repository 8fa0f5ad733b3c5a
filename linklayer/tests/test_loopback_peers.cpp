// The loopback sign centre and data server as programs, spoken to over real
// sockets by the protocol code of the connection layer.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "data_server_session.h"
#include "packet_cutter.h"
#include "peer_support.h"
#include "sign_exchange.h"

using namespace quill;
using namespace quill::link::testing;

namespace {

const std::string kSignCentre = QUILL_BIN_DIR "/signcentre";
const std::string kDataServer = QUILL_BIN_DIR "/dataserver";

// Runs a whole sign-centre exchange over a blocking socket.
struct BlockingSignClient : sign::ISignExchangeSink {
  int fd = -1;
  // Stays -1 until OnResult stores a kind, which is how Run tells an answered exchange from one
  // that timed out or was cut off.
  int kind = -1;
  sign::Bytes data;
  std::vector<uint32_t> notices;
  std::vector<std::string> messages;
  void SendRequest(sign::Bytes r) override { SendAllBytes(fd, std::string(r.begin(), r.end())); }
  void OnNotice(uint32_t v) override { notices.push_back(v); }
  void OnMessage(const std::string& t) override { messages.push_back(t); }
  void OnResult(int k, sign::Bytes d) override {
    kind = k;
    data = std::move(d);
  }
  // True means that some result came, an error reply included, so callers still have to check
  // kind. fd is set before the exchange is created because SendRequest writes to it.
  bool Run(const std::string& host, const std::string& account, const std::string& password) {
    fd = ConnectTcp(host, 4010);
    if (fd < 0) return false;
    sign::CSignExchange ex(*this);
    sign::CSignExchange::Request req;
    req.loginCode = 0;
    req.account = account;
    req.serviceId = 5;
    req.cipherKey.assign(password.begin(), password.end());
    ex.Begin(req);
    uint8_t key[sign::kRandomKeySize] = {9, 8, 7};
    ex.OnConnected(100000, 20240101, key);
    // Whatever recv returns goes straight to the exchange, so a reply may arrive in pieces of any
    // size. The 5000 ms limit applies to each wait, not to the whole exchange.
    while (ex.state() != sign::CSignExchange::State::kFinished) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      uint8_t buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      // Covers both the peer closing (0) and a socket error (-1). The loop ends without a result
      // of its own, and kind keeps what it had.
      if (n <= 0) break;
      ex.OnBytes(buf, size_t(n));
    }
    close(fd);
    return kind >= 0;
  }
};

class LoopbackPeers : public ::testing::Test {
 protected:
  // A sign centre on port 4010 of an address of its own; "" when it failed.
  std::string StartSignCentre(std::vector<std::string> args) {
    std::vector<std::string> argv = {"--user", "10001:secret"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto c = std::make_unique<CPeerProcess>();
    std::string address = tools::StartSignCentre(*c, kSignCentre, argv, dir_);
    // Only a centre that started is kept. Otherwise c still owns the process object and destroys
    // it on return.
    if (!address.empty()) children_.push_back(std::move(c));
    return address;
  }
  void SetUp() override { dir_ = MakeTempFolder("loopback"); }
  void TearDown() override { RemoveTempFolderUnlessFailed(dir_); }
  std::string dir_;
  std::vector<std::unique_ptr<CPeerProcess>> children_;
};

}  // namespace

TEST_F(LoopbackPeers, SignCentreIssuesASignatureWithItsServerList) {
  std::string centre = StartSignCentre({"--server", "127.0.0.1:7709:电信行情", "--notice", "3", "--message",
                                        "欢迎", "--person-id", "777", "--write-chunk", "7"});
  ASSERT_FALSE(centre.empty());
  BlockingSignClient c;
  ASSERT_TRUE(c.Run(centre, "10001", "secret"));
  ASSERT_EQ(c.kind, sign::kResultSignature);
  sign::SignatureView v = sign::ReadSignatureBlock(c.data.data(), c.data.size());
  EXPECT_TRUE(v.consistent);
  EXPECT_EQ(v.personId, 777u);
  ASSERT_EQ(v.servers.size(), 1u);
  EXPECT_EQ(v.servers[0].port, 7709u);
  // Compared as raw bytes, two for each of the four characters, so the encoding of this source
  // file has no part in the check.
  EXPECT_EQ(v.servers[0].name, "\xB5\xE7\xD0\xC5\xD0\xD0\xC7\xE9");  // 电信行情 in code page 936
  // The single "--notice 3" is expected to reach the sink twice, with the same value both times.
  EXPECT_EQ(c.notices, (std::vector<uint32_t>{3, 3}));
  // at(0) throws when no message came, which fails the test, where [0] would read past an empty
  // vector.
  EXPECT_EQ(c.messages.at(0), "\xBB\xB6\xD3\xAD");  // 欢迎
}

TEST_F(LoopbackPeers, SignCentresSideBySideAnswerWhatTheirTestsAsk) {
  std::string temporary = StartSignCentre({"--outcome", "temporary-password"});
  std::string plain = StartSignCentre({});
  ASSERT_FALSE(temporary.empty());
  ASSERT_FALSE(plain.empty());
  // Both centres listen on port 4010, so they can run side by side only on different addresses.
  ASSERT_NE(temporary, plain);
  BlockingSignClient temp, wrong;
  // Run has to succeed even though the login is turned down: the error reply is itself the result.
  ASSERT_TRUE(temp.Run(temporary, "10001", "secret"));
  EXPECT_EQ(temp.kind, sign::kResultErrorReply);
  EXPECT_NE(std::string(sign::ErrorReplyText(temp.data)).find("\xC1\xD9\xCA\xB1\xC3\xDC\xC2\xEB"),  // 临时密码
            std::string::npos);
  ASSERT_TRUE(wrong.Run(plain, "10001", "not-it"));
  EXPECT_EQ(wrong.kind, sign::kResultErrorReply);
  EXPECT_EQ(sign::ErrorReplyText(wrong.data), "\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3");  // 密码错误
}

TEST_F(LoopbackPeers, DataServerSendsBothHeaderFormsAndEchoesPackets) {
  std::string address = UniqueLoopbackAddress();
  // Port 0 leaves the choice to the system. StartServer reports the port through this variable,
  // and the starting 0 lets the check below notice that nothing was reported.
  uint16_t port = 0;
  CPeerProcess server;
  ASSERT_TRUE(server.StartServer({kDataServer, "--address", address, "--port", "0", "--write-chunk", "1000"},
                                 dir_ + "/dataserver.log", &port));
  ASSERT_NE(port, 0);
  int fd = ConnectTcp(address, port);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> expected = tools::CDataServerSession::OpeningPackets();
  // The opening bytes are compared whole before they are cut, so a wrong packet count below points
  // at the cutter or the expected number, not at the transfer.
  std::string got = ReadBytes(fd, expected.size());
  ASSERT_EQ(got, std::string(expected.begin(), expected.end()));
  link::CPacketCutter cutter;
  cutter.Feed(reinterpret_cast<const uint8_t*>(got.data()), got.size());
  EXPECT_EQ(cutter.Cut([](const uint8_t*, size_t) { return true; }).delivered, 6u);

  // Sent only after the opening packets have been read in full, so the next 20000 bytes on the
  // socket can be compared directly with the request.
  std::vector<uint8_t> request = tools::CDataServerSession::LargePacket('I', 20000);
  SendAllBytes(fd, std::string(request.begin(), request.end()));
  EXPECT_EQ(ReadBytes(fd, request.size()), std::string(request.begin(), request.end()));
  close(fd);
}
