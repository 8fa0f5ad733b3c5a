// The updater's requests to the loopback update server, signed in at the
// loopback sign centre that lists it for service 51000: permission, the
// list with every record kind, a package by each method, and error 102.
#include <gtest/gtest.h>

#include <fstream>

#include "md5.h"
#include "session_test_support.h"
#include "update_records.h"
#include "vantor_packing.h"

namespace quill::vantor::testing {
namespace {

const std::string kSignCentre = QUILL_BIN_DIR "/signcentre";
const std::string kUpdateServer = QUILL_BIN_DIR "/updateserver";

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// a server started later reads it. An existing file is overwritten.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class UpdateServerPeer : public ::testing::Test {
 protected:
  // The manifest offers the same main.bin four times, as files 10 to 13 in packages 100 to 103,
  // and only the last column differs, 0 to 3. Whatever the packing, each package must therefore
  // decode to the one buffer kept in content.
  void SetUp() override {
    folder = link::testing::MakeTempFolder("update_server_peer");
    address = tools::UniqueLoopbackAddress();
    std::string text;
    while (text.size() < 40000) text += "the terminal's main program " + std::to_string(text.size()) + "\n";
    content.assign(text.begin(), text.end());
    Write(folder + "/main.bin", text);
    Write(folder + "/manifest.txt",
          "user\t10001\n"
          "product\t15\tCalvore\t行情终端\n"
          "module\t15\t1\t001\t1\t0\t1\t主程序\n"
          "file\t1\t10\t100\t$PROGRAMFILE$\\\ttermmain\tmain.bin\t1\n"
          "file\t1\t11\t101\t$PROGRAMFILE$\\\ttermmain.gz\tmain.bin\t2\n"
          "file\t1\t12\t102\t$PROGRAMFILE$\\\ttermmain.z\tmain.bin\t3\n"
          "file\t1\t13\t103\t$PROGRAMFILE$\\\ttermmain.raw\tmain.bin\t0\n"
          "cleanup\t15\t$PROGRAMFILE$\\Help\\\n"
          "shortcut\t10\t10\t$DESKTOP$\t终端\t1\n");
  }
  // The library stays null when Start fails before fetching it, hence the check. Shutdown runs
  // here because the session was given pointers to client and the window's handle, and both
  // members are destroyed after TearDown.
  void TearDown() override {
    if (library) library->Shutdown();
    link::testing::RemoveTempFolderUnlessFailed(folder);
  }

  // The order matters: the update server starts first, because the sign centre's --server argument
  // must name the port that server really got. The sign centre itself takes the fixed port 4010,
  // so each run needs a loopback address of its own.
  void Start(const std::vector<std::string>& faults) {
    std::vector<std::string> argv = {kUpdateServer, "--address", address, "--port", "0", "--folder", folder};
    // Each fault becomes its own pair of arguments, so {"long-list", "deny"} adds four entries.
    for (const std::string& f : faults) argv.insert(argv.end(), {"--fault", f});
    uint16_t port = 0;
    ASSERT_TRUE(server.StartServer(argv, folder + "/updateserver.log", &port));
    ASSERT_TRUE(sign.StartServer({kSignCentre, "--address", address, "--port", "4010", "--error-form", "code",
                                  "--user", "10001:secret", "--server",
                                  address + ":" + std::to_string(port) + ":更新:5:1"},
                                 folder + "/signcentre.log"));
    client.AddSignCentre(address);
    library = GetVantorLibrary();
    library->SetClientParams(1000, 0);
    ProxyInfo none{};
    session = library->Initialize(&client, &none, "", 0, nullptr, window.m_hWnd);
    ASSERT_NE(session, nullptr);
    // A return of 0 only means that the sign-in has begun; its outcome arrives later as a window
    // event.
    ASSERT_EQ(session->OpenSession(51000, 0, &id, 180, window.m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr), 0);
    // Waiting for either outcome ends the wait at once on a refused sign-in instead of running
    // into the timeout. It also means that when the next check fails, a failure event exists whose
    // text can be printed.
    ASSERT_TRUE(WaitFor([&] { return window.Has(VANTOR_SESSION_READY) || window.Has(VANTOR_SESSION_FAILED); }));
    ASSERT_TRUE(window.Has(VANTOR_SESSION_READY)) << window.Of(VANTOR_SESSION_FAILED)[0].text();
  }

  // Sends one body on the open session and waits for the reply bearing the same request id, so
  // replies to earlier requests still held by the window are passed over. Without a reply the test
  // is marked failed and an empty body comes back. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::vector<uint8_t> Request(const std::vector<uint8_t>& body) {
    uint32_t request = 0;
    EXPECT_EQ(session->SendRequest(id, 51000, &request, body.data(), int(body.size()), 60, 0, window.m_hWnd,
                                   nullptr, nullptr, 0, 0, 1),
              0);
    // The match is copied into a static, so the returned pointer outlives the loop. The next match
    // overwrites it, which is why Request hands back a copy of the body and not the pointer.
    auto find = [&]() -> const SeenEvent* {
      static SeenEvent found;
      for (const SeenEvent& e : window.Of(VANTOR_REQUEST_REPLY))
        if (e.event.requestId == request) return &(found = e);
      return nullptr;
    };
    EXPECT_TRUE(WaitFor([&] { return find() != nullptr; }));
    const SeenEvent* e = find();
    return e ? e->body : std::vector<uint8_t>{};
  }

  std::string folder, address;
  std::vector<uint8_t> content;
  tools::CPeerProcess sign, server;
  TestClient client;
  EventWindow window;
  // Null until Start has run; TearDown relies on that.
  IVantorLibrary* library = nullptr;
  IVantorSession* session = nullptr;
  // Filled by OpenSession and passed with every request after it.
  uint32_t id = 0;
};

TEST_F(UpdateServerPeer, ServesPermissionListAndPackagesOverTheSession) {
  Start({});
  // Starts as the opposite of the expected answer, so the check passes only if the reader really
  // sets it.
  bool allowed = false;
  std::vector<uint8_t> permission = Request(BuildUpdatePermissionRequest());
  ASSERT_TRUE(ReadPermissionReply(permission.data(), permission.size(), &allowed));
  EXPECT_TRUE(allowed);

  std::vector<uint8_t> body = Request(BuildUpdateListRequest(2052));
  UpdateList list;
  std::string why;
  ASSERT_TRUE(ParseUpdateList(body.data(), body.size(), list, &why)) << why;
  EXPECT_EQ(list.userNumber, 10001u);
  ASSERT_EQ(list.files.size(), 4u);
  EXPECT_EQ(list.cleanups.size(), 1u);
  EXPECT_EQ(list.shortcuts.size(), 1u);
  // One digest serves all four records, since it is taken over the unpacked bytes and they share
  // one source file.
  uint8_t digest[16];
  Md5Digest(content.data(), int(content.size()), digest);

  for (const UpdateFileRecord& f : list.files) {
    SCOPED_TRACE(f.name);
    // The record's fileSize is the unpacked size, equal for all four, while downloadSize is
    // compared below with the packed length of the reply.
    EXPECT_EQ(f.fileSize, content.size());
    EXPECT_EQ(std::memcmp(f.md5, digest, 16), 0);
    std::vector<uint8_t> reply = Request(BuildUpdatePackageRequest(f.fileId, f.package));
    UpdatePackageReply r;
    ASSERT_TRUE(ParsePackageReply(reply.data(), reply.size(), r));
    EXPECT_EQ(r.packedLength, f.downloadSize);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(DecodeBodyTo(r.method, r.payload, r.packedLength, r.unpackedLength, decoded));
    EXPECT_EQ(decoded, content);
  }
  // File 10 exists but package 999 does not, so the server answers with an error code in place of
  // a package.
  std::vector<uint8_t> missing = Request(BuildUpdatePackageRequest(10, 999));
  EXPECT_EQ(ReadErrorCode(missing.data(), missing.size()), 102);
}

TEST_F(UpdateServerPeer, AFaultyServerSendsWhatTheUpdaterMustRefuse) {
  // The three faults act on different replies and so fit in one run: "deny" on the permission,
  // "long-list" on the list, "short-package" on the package. The refused permission does not stop
  // the server from answering the later requests.
  Start({"long-list", "short-package", "deny"});
  bool allowed = true;
  std::vector<uint8_t> permission = Request(BuildUpdatePermissionRequest());
  ASSERT_TRUE(ReadPermissionReply(permission.data(), permission.size(), &allowed));
  EXPECT_FALSE(allowed);
  std::vector<uint8_t> body = Request(BuildUpdateListRequest(2052));
  UpdateList list;
  std::string why;
  EXPECT_FALSE(ParseUpdateList(body.data(), body.size(), list, &why));
  // File 10 and package 100 are both in the manifest, so the unusable reply comes from the fault
  // and not from an unknown id.
  std::vector<uint8_t> reply = Request(BuildUpdatePackageRequest(10, 100));
  UpdatePackageReply r;
  EXPECT_EQ(reply.size(), 24u);
  EXPECT_FALSE(ParsePackageReply(reply.data(), reply.size(), r));
}

}  // namespace
}  // namespace quill::vantor::testing
