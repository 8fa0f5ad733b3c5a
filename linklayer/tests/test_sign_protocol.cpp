/*
 * Tests the sign-on protocol byte by byte: building and opening requests, the states of the
 * exchange, and reading the signature block. Converse joins a CSignExchange to a
 * CSignCentreSession: the exchange leaves its requests in Recorder, the session answers them, and
 * the replies go back in pieces until the exchange has finished. Other tests build replies by hand
 * to control lengths, types and digests exactly. Begin comes first, then OnConnected with the
 * random key, then OnBytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block_cipher.h"
#include "byte_io.h"
#include "md5.h"
#include "sign_centre_session.h"
#include "sign_exchange.h"

using namespace quill::sign;
using quill::signcentre::CSignCentreSession;
using quill::signcentre::Outcome;
using quill::signcentre::Script;

namespace {

// Records what the exchange asks of its client.
struct Recorder : ISignExchangeSink {
  std::vector<Bytes> sent;
  std::vector<uint32_t> notices;
  std::vector<std::string> messages;
  int results = 0;
  int kind = -1;
  Bytes data;
  void SendRequest(Bytes r) override { sent.push_back(std::move(r)); }
  void OnNotice(uint32_t v) override { notices.push_back(v); }
  void OnMessage(const std::string& t) override { messages.push_back(t); }
  void OnResult(int k, Bytes d) override {
    ++results;
    kind = k;
    data = std::move(d);
  }
  // Failure texts end with a zero byte, which is left out here. The body of an error reply has a
  // different form and is read with ErrorReplyText.
  std::string Text() const { return data.empty() ? "" : std::string(data.begin(), data.end() - 1); }
};

SignatureInfo SampleSignature() {
  SignatureInfo s;
  s.hhmmss = 93001;
  s.yyyymmdd = 20240315;
  s.personId = 10001;
  s.servers = {{7709, "127.0.0.1", "电信行情1"}, {7710, "127.0.0.1", "联通行情2"}};
  // With its 4-byte length in front, this payload makes a trailer of 44 bytes.
  s.trailerPayload = Bytes(40, 0x5a);
  return s;
}

Script SampleScript() {
  Script s;
  s.passwords["10001"] = "secret";
  s.signature = SampleSignature();
  return s;
}

CSignExchange::Request SampleRequest(std::string password = "secret") {
  CSignExchange::Request r;
  r.loginCode = 0;
  r.account = "10001";
  r.serviceId = 5;
  // The bytes of the password are the cipher key, without a terminator. An empty password leaves
  // the key empty, and the request's emptyKey then decides what that means.
  r.cipherKey.assign(password.begin(), password.end());
  return r;
}

// Runs the exchange against a loopback session, feeding the session's
// replies back in pieces of `piece` bytes.
void Converse(CSignExchange& ex, Recorder& rec, CSignCentreSession& centre, size_t piece = 1 << 20) {
  uint8_t key[kRandomKeySize];
  // The factor 11 is odd, so no two of the 32 bytes are equal and a shifted key could not pass for
  // the right one.
  for (size_t i = 0; i < kRandomKeySize; ++i) key[i] = uint8_t(i * 11 + 3);
  ex.OnConnected(93000, 20240315, key);
  size_t handled = 0;
  while (handled < rec.sent.size() && ex.state() != CSignExchange::State::kFinished) {
    // The reference is used up before the reply goes in, because OnBytes may append another
    // request to sent and move its elements.
    const Bytes& req = rec.sent[handled++];
    Bytes reply = centre.OnBytes(req.data(), req.size());
    // The state is checked before each piece, so nothing more is fed in once the exchange has
    // finished, even in the middle of a reply.
    for (size_t at = 0; at < reply.size() && ex.state() != CSignExchange::State::kFinished; at += piece)
      ex.OnBytes(reply.data() + at, std::min(piece, reply.size() - at));
  }
}

}  // namespace

TEST(SignProtocol, SignOnRequestLayout) {
  SignOnFields f;
  f.loginCode = 3;
  f.account = "zhang";
  f.hhmmss = 101112;
  f.yyyymmdd = 20240102;
  f.serviceId = 7;
  for (size_t i = 0; i < kRandomKeySize; ++i) f.randomKey[i] = uint8_t(0xA0 + i);
  const uint8_t key[] = {'p', 'w'};
  Bytes m = BuildSignOnRequest(f, key, 2);
  // 134 bytes are 90 in front, which include the 24-byte header, and the 44 that are enciphered.
  ASSERT_EQ(m.size(), 134u);
  Header h = DecodeHeader(m.data());
  EXPECT_EQ(h.cipher, 1);
  EXPECT_EQ(h.hash, 1);
  EXPECT_EQ(h.total, 134u);
  EXPECT_EQ(h.type, 1600);
  EXPECT_EQ(m[24], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[27])), "zhang");
  EXPECT_EQ(m[78], 1);
  // Only whole 8-byte blocks are enciphered: the last 4 of 44 stay clear.
  EXPECT_EQ(m[130], 0xA0 + 28);
  EXPECT_EQ(m[133], 0xA0 + 31);
  Bytes clear = m;
  BlockCipherDecrypt(clear.data() + 90, 44, key, 2);
  // The 44 bytes are three 4-byte numbers and the 32-byte random key. The key therefore starts at
  // 90 + 12 = 102, and offset 130 above holds its byte 28.
  EXPECT_EQ(quill::LoadU32LE(&clear[90]), 101112u);
  EXPECT_EQ(quill::LoadU32LE(&clear[94]), 20240102u);
  EXPECT_EQ(quill::LoadU32LE(&clear[98]), 7u);
  uint8_t d[16];
  // The digest covers the clear bytes, so a receiver has to decipher before it can compare.
  Md5Digest(clear.data() + 90, 44, d);
  EXPECT_EQ(0, std::memcmp(d, h.digest, 16));
}

TEST(SignProtocol, EmptyPasswordEnciphersWithTheDefaultKey) {
  SignOnFields f;
  f.account = "10001";
  Bytes withDefault = BuildSignOnRequest(f, nullptr, 0);
  Bytes clear = withDefault;
  std::vector<uint8_t> key = quill::cipher::DefaultKey();
  BlockCipherDecrypt(clear.data() + 90, 44, key.data(), int(key.size()));
  SignOnFields back;
  // The sign centre opens it with the empty password as well.
  ASSERT_TRUE(OpenSignOn(withDefault, nullptr, 0, back));
  EXPECT_EQ(back.account, "10001");
  // Time, date and service id were left at zero, so twelve zero bytes here show that the default
  // key was the right one.
  EXPECT_EQ(0, std::memcmp(clear.data() + 90, Bytes(44, 0).data(), 12));
}

// The updater's sign-on: its mode value and flag byte, and an empty
// password that is a key of no bytes, not the default key.
TEST(SignProtocol, UpdaterSignOnCarriesModeAndFlagAndAnEmptyKeyOfNoBytes) {
  SignOnFields f;
  f.account = "10001";
  f.modeValue = 0x1234;
  f.flag = 0;
  f.serviceId = 51000;
  Bytes m = BuildSignOnRequest(f, nullptr, 0, EmptyKey::kNoBytes);
  EXPECT_EQ(quill::LoadU16LE(&m[25]), 0x1234);
  EXPECT_EQ(m[78], 0);
  // The same fields again with the default meaning of an empty password, so a difference in the
  // enciphered part comes from the key alone.
  Bytes withDefault = BuildSignOnRequest(f, nullptr, 0);
  EXPECT_NE(Bytes(m.begin() + 90, m.end()), Bytes(withDefault.begin() + 90, withDefault.end()));
  SignOnFields back;
  EXPECT_FALSE(OpenSignOn(m, nullptr, 0, back)) << "not the default key";
  // Whoever opens the request must be told the same meaning of an empty key as the builder used.
  ASSERT_TRUE(OpenSignOn(m, nullptr, 0, back, EmptyKey::kNoBytes));
  EXPECT_EQ(back.serviceId, 51000u);
  EXPECT_EQ(back.modeValue, 0x1234);
  EXPECT_EQ(back.flag, 0);
}

// A server's id and ability are written for the updater; the terminal
// still reads the host and name where it always did.
TEST(SignProtocol, ServerRecordsKeepTheTerminalsBytesWithIdAndAbility) {
  SignatureInfo info;
  info.servers = {{7001, "127.0.0.15", "一号", 11, 0x0203}, {7002, "host.name.example", "二号", 12, 0}};
  Bytes first, trailer;
  BuildSignatureBlock(info, first, trailer);
  // Records repeat every 65 bytes and the ability lies 22 bytes after the id, so the second id is
  // at 101 + 65 = 166.
  EXPECT_EQ(quill::LoadU16LE(&first[101]), 11);
  EXPECT_EQ(quill::LoadU16LE(&first[101 + 22]), 0x0203);
  EXPECT_EQ(quill::LoadU16LE(&first[101 + 65]), 12);
  // ReadSignatureBlock takes both parts as one run of bytes, so the trailer is appended before the
  // call.
  first.insert(first.end(), trailer.begin(), trailer.end());
  SignatureView v = ReadSignatureBlock(first.data(), first.size());
  ASSERT_TRUE(v.consistent);
  ASSERT_EQ(v.servers.size(), 2u);
  EXPECT_EQ(v.servers[0].host, "127.0.0.15");
  EXPECT_EQ(v.servers[0].name, "一号");
  EXPECT_EQ(v.servers[0].id, 11);
  EXPECT_EQ(v.servers[1].host, "host.name.example");
}

TEST(SignProtocol, RefusalReplyCarriesItsCodeBeforeTheText) {
  Bytes m = BuildRefusalReply(7, "密码错误");
  Header h = DecodeHeader(m.data());
  EXPECT_EQ(h.type, kErrorReply);
  // The code takes the first two bytes after the 24-byte header, and the text follows at 26. In
  // the plain form of an error reply these two bytes hold the length of the text.
  EXPECT_EQ(quill::LoadU16LE(&m[24]), 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[26])), "密码错误");
}

// In the updater's form the sign centre refuses with a code: 7 for a
// wrong password, 25 for a temporary one, the script's for a refusal; and
// it takes the updater's empty password.
TEST(SignProtocol, SignCentreRefusesWithACodeInTheUpdatersForm) {
  struct Case {
    const char* name;
    Outcome outcome;
    std::string password;
    uint16_t code;
  } cases[] = {
      {"wrong password", Outcome::kSignature, "guess", 7},
      {"temporary password", Outcome::kTemporaryPassword, "secret", 25},
      {"refusal", Outcome::kRefusal, "secret", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    CSignExchange ex(rec);
    Script script = SampleScript();
    script.outcome = c.outcome;
    script.errorForm = quill::signcentre::ErrorForm::kRefusalCode;
    // Set in each case, so the expected 7 and 25 show that those two outcomes do not take the
    // script's code.
    script.refusalCode = 18;
    CSignCentreSession centre(script);
    CSignExchange::Request r = SampleRequest(c.password);
    r.emptyKey = EmptyKey::kNoBytes;
    ex.Begin(r);
    Converse(ex, rec, centre);
    ASSERT_EQ(rec.kind, kResultErrorReply);
    ASSERT_GE(rec.data.size(), 3u);
    // The exchange hands on the body of an error reply as it came, so the code is at its very
    // start.
    EXPECT_EQ(quill::LoadU16LE(rec.data.data()), c.code);
  }
  Recorder rec;
  CSignExchange ex(rec);
  Script script = SampleScript();
  script.passwords["10001"] = "";
  CSignCentreSession centre(script);
  CSignExchange::Request r = SampleRequest("");
  r.emptyKey = EmptyKey::kNoBytes;
  ex.Begin(r);
  Converse(ex, rec, centre);
  EXPECT_EQ(rec.kind, kResultSignature) << "an empty password of no bytes opens too";
}

TEST(SignProtocol, FullExchangeAssemblesTheSignature) {
  Recorder rec;
  CSignExchange ex(rec);
  Script script = SampleScript();
  script.notices = {42};
  script.messages = {"今日公告"};
  CSignCentreSession centre(script);
  ex.Begin(SampleRequest());
  // Single bytes and pieces of 7, which do not divide the 24-byte header evenly, make headers and
  // bodies arrive split. The last size is larger than any reply here and delivers each one whole.
  for (size_t piece : {size_t(1), size_t(7), size_t(1) << 20}) {
    Recorder r2;
    CSignExchange ex2(r2);
    CSignCentreSession c2(script);
    ex2.Begin(SampleRequest());
    Converse(ex2, r2, c2, piece);
    ASSERT_EQ(r2.kind, kResultSignature) << piece << " " << r2.Text();
    EXPECT_EQ(r2.results, 1);
    // Notices before 1101 and between 1101 and 1301 are all relayed.
    EXPECT_EQ(r2.notices, (std::vector<uint32_t>{42, 42}));
    EXPECT_EQ(r2.messages, (std::vector<std::string>{"今日公告", "今日公告"}));
    // The result is the first part and the trailer already joined, which is the form this reader
    // expects.
    SignatureView v = ReadSignatureBlock(r2.data.data(), r2.data.size());
    EXPECT_TRUE(v.consistent);
    EXPECT_EQ(v.personId, 10001u);
    EXPECT_EQ(v.yyyymmdd, 20240315u);
    ASSERT_EQ(v.servers.size(), 2u);
    EXPECT_EQ(v.servers[1].port, 7710u);
    EXPECT_EQ(v.servers[1].name, "联通行情2");
    EXPECT_EQ(c2.signOn().serviceId, 5u);
    EXPECT_EQ(ex2.state(), CSignExchange::State::kFinished);
  }
}

TEST(SignProtocol, PasswordChangeSendsTheNewPassword) {
  Recorder rec;
  CSignExchange ex(rec);
  CSignCentreSession centre(SampleScript());
  CSignExchange::Request r = SampleRequest();
  r.serviceId = 1400;
  r.passwordChange = true;
  r.newPassword = {'n', 'e', 'w', '9'};
  ex.Begin(r);
  Converse(ex, rec, centre);
  EXPECT_EQ(rec.kind, kResultSignature);
  // The first request is the ordinary sign-on. The change shows in the second, whose type is 1251.
  ASSERT_EQ(rec.sent.size(), 2u);
  EXPECT_EQ(DecodeHeader(rec.sent[1].data()).type, 1251);
  EXPECT_TRUE(centre.passwordChanged());
  EXPECT_EQ(centre.newPassword(), r.newPassword);
}

TEST(SignProtocol, RepliesThatEndTheExchange) {
  struct Case {
    const char* name;
    Outcome outcome;
    std::string password;
    int kind;
    std::string text;
    // Tells how far the exchange got: 1 means that it stopped at an answer to the sign-on, 2 that
    // the second request had gone out.
    size_t requestsSent;
  } cases[] = {
      {"wrong password", Outcome::kSignature, "bad", kResultErrorReply, "密码错误", 1},
      {"refusal", Outcome::kWrongPassword, "secret", kResultErrorReply, "密码错误", 1},
      {"temporary password", Outcome::kTemporaryPassword, "secret", kResultErrorReply,
       quill::signcentre::kTextTemporaryPassword, 1},
      {"bad first digest", Outcome::kBadDigestFirst, "secret", kResultFailure, kTextHashFailed, 1},
      {"bad second digest", Outcome::kBadDigestSecond, "secret", kResultFailure, kTextHashFailed2, 2},
      {"1102 in state 2", Outcome::kOutOfSequence, "secret", kResultFailure, kTextSequence, 1},
      {"total of 24", Outcome::kBadLength, "secret", kResultFailure, kTextBadLength, 1},
  };
  for (const Case& c : cases) {
    Recorder rec;
    CSignExchange ex(rec);
    Script script = SampleScript();
    script.outcome = c.outcome;
    CSignCentreSession centre(script);
    ex.Begin(SampleRequest(c.password));
    Converse(ex, rec, centre);
    EXPECT_EQ(rec.results, 1) << c.name;
    EXPECT_EQ(rec.kind, c.kind) << c.name;
    // An error reply hands on a raw body that starts with the length of its text, while a failure
    // carries the text itself, so the two are read differently.
    std::string text = c.kind == kResultErrorReply ? std::string(ErrorReplyText(rec.data)) : rec.Text();
    EXPECT_EQ(text, c.text) << c.name;
    // A bad 1101 ends it before any second request.
    EXPECT_EQ(rec.sent.size(), c.requestsSent) << c.name;
    EXPECT_EQ(ex.state(), CSignExchange::State::kFinished) << c.name;
  }
}

TEST(SignProtocol, HeaderLengthLimits) {
  struct Case {
    uint32_t total;
    bool fails;
  } cases[] = {{24, true}, {25, false}, {0xFFFFF, false}, {0x100000, true}, {0, true}};
  // The accepted totals run from 25, a header and one byte, to 0xFFFFF. Both ends are tested
  // together with their neighbours outside.
  for (const Case& c : cases) {
    Recorder rec;
    CSignExchange ex(rec);
    ex.Begin(SampleRequest());
    uint8_t key[kRandomKeySize] = {};
    ex.OnConnected(0, 0, key);
    Bytes header(kHeaderSize);
    Header h;
    h.total = c.total;
    // A notice is allowed at this point, so the length alone decides whether the exchange fails.
    h.type = kNoticeReply;
    EncodeHeader(h, header.data());
    ex.OnBytes(header.data(), header.size());
    // With an accepted length the exchange goes on waiting for the body, so no result has been
    // reported.
    EXPECT_EQ(rec.results == 1, c.fails) << c.total;
    if (c.fails) {
      EXPECT_EQ(rec.Text(), kTextBadLength);
    }
  }
}

TEST(SignProtocol, OutOfSequenceTypeFailsOnItsHeaderAlone) {
  Recorder rec;
  CSignExchange ex(rec);
  ex.Begin(SampleRequest());
  uint8_t key[kRandomKeySize] = {};
  ex.OnConnected(0, 0, key);
  // 1301 answers the second request, which has not been sent yet, so the type is out of sequence.
  // The exchange must fail without waiting for the 1000 bytes announced.
  Bytes m = BuildPlainReply(1301, Bytes(1000, 0));
  ex.OnBytes(m.data(), kHeaderSize);  // the body has not arrived
  EXPECT_EQ(rec.kind, kResultFailure);
  EXPECT_EQ(rec.Text(), kTextSequence);
}

TEST(SignProtocol, UnknownCipherAndHashIdsFail) {
  struct Case {
    uint8_t cipher, hash;
    // Each row has one unknown id. The second uses cipher 0, which is accepted, so that the hash
    // id is what fails.
    const char* text;
  } cases[] = {{2, 1, kTextUnknownCipher}, {0, 2, kTextUnknownHash}};
  for (const Case& c : cases) {
    Recorder rec;
    CSignExchange ex(rec);
    ex.Begin(SampleRequest());
    uint8_t key[kRandomKeySize] = {};
    ex.OnConnected(0, 0, key);
    Bytes first, trailer;
    BuildSignatureBlock(SampleSignature(), first, trailer);
    ReplyOptions o;
    o.cipher = c.cipher;
    o.hash = c.hash;
    // The reply is built with the random key that went to OnConnected, so the altered id is the
    // only thing that does not fit.
    Bytes m = BuildSignatureReply(first, key, o);
    ex.OnBytes(m.data(), m.size());
    EXPECT_EQ(rec.Text(), c.text);
  }
}

TEST(SignProtocol, AssemblyCopiesOnlyBytesThatArrived) {
  // T and L larger than their bodies: the sign centre's lengths are checked,
  // nothing is read past what arrived.
  struct Case {
    const char* name;
    // The true lengths are 231 for the first part and 44 for the trailer. Each row overstates one
    // of them and leaves the other correct.
    uint32_t t, l;
    const char* text;
  } cases[] = {
      {"first part longer than its body", 5000, 44, kTextBadLength},
      {"trailer longer than its body", 231, 5000, kTextHashFailed2},
  };
  for (const Case& c : cases) {
    Recorder rec;
    CSignExchange ex(rec);
    ex.Begin(SampleRequest());
    uint8_t key[kRandomKeySize] = {};
    ex.OnConnected(0, 0, key);
    Bytes first, trailer;
    BuildSignatureBlock(SampleSignature(), first, trailer);
    // The false lengths go in before the replies are built, so they arrive as ordinary content of
    // the body.
    quill::StoreU32LE(first.data(), c.t);
    quill::StoreU32LE(trailer.data(), c.l);
    Bytes m = BuildSignatureReply(first, key);
    ex.OnBytes(m.data(), m.size());
    // The first row has already failed on the signature reply; only the second gets as far as the
    // confirm reply.
    if (rec.results == 0) {
      Bytes conf = BuildConfirmReply(trailer);
      // The sign centre's digest covers what it had; recompute over the body.
      Header h = DecodeHeader(conf.data());
      // The digest is part of the header, so the header is decoded, given the new digest and
      // encoded again.
      Md5Digest(trailer.data(), int(trailer.size()), h.digest);
      EncodeHeader(h, conf.data());
      ex.OnBytes(conf.data(), conf.size());
    }
    EXPECT_EQ(rec.kind, kResultFailure) << c.name;
    EXPECT_EQ(rec.Text(), c.text) << c.name;
  }
}

TEST(SignProtocol, ErrorReplyTextIsCutToWhatArrived) {
  // The first two bytes are the length of the text, low byte first, here 12.
  Bytes body = {12, 0};
  std::string twelve = "abcdefghijkl";
  body.insert(body.end(), twelve.begin(), twelve.end());
  EXPECT_EQ(ErrorReplyText(body), twelve);
  // The stated length is still 12, but 7 - 2 = 5 bytes of text remain, and the result stops there.
  body.resize(7);
  EXPECT_EQ(ErrorReplyText(body), "abcde");
  // A single byte cannot hold the length, so the text is empty.
  EXPECT_EQ(ErrorReplyText(Bytes{1}), "");
}

TEST(SignProtocol, SignatureBlockReading) {
  Bytes first, trailer;
  BuildSignatureBlock(SampleSignature(), first, trailer);
  Bytes block = first;
  block.insert(block.end(), trailer.begin(), trailer.end());
  SignatureView v = ReadSignatureBlock(block.data(), block.size());
  EXPECT_TRUE(v.consistent);
  // Two records of 65 bytes behind the first 101 bytes give 101 + 130 = 231, where the trailer
  // starts.
  EXPECT_EQ(v.trailerOffset, 231u);
  EXPECT_EQ(v.servers.size(), 2u);
  // A block cut short keeps only the records wholly inside it.
  v = ReadSignatureBlock(block.data(), 200);
  // The second record runs from 166 to 231, past the cut at 200, so only the first is kept and the
  // block no longer counts as consistent.
  EXPECT_FALSE(v.consistent);
  EXPECT_EQ(v.servers.size(), 1u);
  // Ten bytes do not reach the person id, so it stays 0 instead of being read from beyond the end.
  v = ReadSignatureBlock(block.data(), 10);
  EXPECT_EQ(v.personId, 0u);
  EXPECT_TRUE(v.servers.empty());
}
