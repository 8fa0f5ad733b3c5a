// The keyed form of the sign exchange: a nonzero mode value opens with the
// supplied key, takes only a 1102, hands its new key on and confirms with
// it; the normal exchange takes only a 1101. The renewal opens with a 1700
// sealed with the old sign data and goes on as either form.
#include <gtest/gtest.h>

#include <cstring>

#include "sign_exchange.h"
#include "sign_message.h"

namespace quill::sign {
namespace {

// Records what the exchange hands out, in order; kind starts at -1, so a test can see that
// OnResult has run.
struct Sink : ISignExchangeSink {
  std::vector<Bytes> sent;
  std::vector<Bytes> keys;
  int kind = -1;
  Bytes result;
  void SendRequest(Bytes request) override { sent.push_back(std::move(request)); }
  void OnNotice(uint32_t) override {}
  void OnMessage(const std::string&) override {}
  void OnResult(int k, Bytes data) override {
    kind = k;
    result = std::move(data);
  }
  void OnNewKey(const uint8_t key[kRandomKeySize]) override { keys.emplace_back(key, key + kRandomKeySize); }
};

// A first part of 120 bytes that begins with its own length as a little-endian u32, as the grant
// part of sign data does.
Bytes FirstPart() {
  Bytes first(120, 0x21);
  first[0] = 120;
  first[1] = first[2] = first[3] = 0;
  return first;
}

TEST(KeyedExchange, TheNewKeyComesWithThe1102AndTheConfirmCarriesIt) {
  Sink sink;
  CSignExchange x(sink);
  CSignExchange::Request r;
  r.loginCode = 0;
  r.account = "10001";
  r.serviceId = 51000;
  r.cipherKey = {'p', 'w'};
  r.modeValue = 3;
  x.Begin(r);
  uint8_t session[kRandomKeySize];
  std::memset(session, 0x77, sizeof session);
  // Time (09:30:00 as 93000), date and session key come in from the caller, so the test knows the
  // key it must find in the request.
  x.OnConnected(93000, 20260101, session);
  ASSERT_EQ(sink.sent.size(), 1u);
  SignOnFields f;
  ASSERT_TRUE(OpenSignOn(sink.sent[0], r.cipherKey.data(), r.cipherKey.size(), f));
  EXPECT_EQ(f.modeValue, 3);
  EXPECT_EQ(std::memcmp(f.randomKey, session, kRandomKeySize), 0) << "opened with the supplied key";

  uint8_t fresh[kRandomKeySize];
  std::memset(fresh, 0x5A, sizeof fresh);
  // The reply is built with the session key the request carried and brings a key of another fill
  // byte, so mixing the two up cannot pass.
  Bytes reply = BuildKeyedSignatureReply(fresh, FirstPart(), session);
  x.OnBytes(reply.data(), reply.size());
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0], Bytes(fresh, fresh + kRandomKeySize));
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_TRUE(OpenKeyedApply(sink.sent[1], session, fresh));
  EXPECT_FALSE(OpenApply(sink.sent[1], session)) << "the confirm carries the new key, not the old";

  // The trailer also begins with its own length, 8. The result must be the two parts joined
  // without a gap: 120 + 8 = 128 bytes.
  Bytes trailer = {8, 0, 0, 0, 1, 2, 3, 4};
  Bytes done = BuildConfirmReply(trailer);
  x.OnBytes(done.data(), done.size());
  ASSERT_EQ(sink.kind, kResultSignature);
  Bytes expected = FirstPart();
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(sink.result, expected);
}

TEST(KeyedExchange, EachFormTakesOnlyItsOwnFirstPart) {
  uint8_t session[kRandomKeySize] = {};
  uint8_t fresh[kRandomKeySize] = {};
  struct Case {
    const char* name;
    uint16_t mode;
    Bytes reply;
  } cases[] = {
      {"1102 under mode 0", 0, BuildKeyedSignatureReply(fresh, FirstPart(), session)},
      {"1101 under mode 3", 3, BuildSignatureReply(FirstPart(), session)},
      {"a 1102 too short for its key", 3, BuildPlainReply(kKeyedSignatureReply, Bytes(20, 0))},
  };
  // Expected texts by case index. The first two replies have the type of the other form; the third
  // has the type its mode takes but only 20 bytes after the header.
  const char* texts[] = {kTextSequence, kTextSequence, kTextBadLength};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Sink sink;
    CSignExchange x(sink);
    CSignExchange::Request r;
    r.account = "10001";
    r.loginCode = 0;
    r.serviceId = 51000;
    r.modeValue = cases[i].mode;
    x.Begin(r);
    x.OnConnected(0, 0, session);
    x.OnBytes(cases[i].reply.data(), cases[i].reply.size());
    EXPECT_EQ(sink.kind, kResultFailure);
    // The text is compared as a C string, so a failure result has to include its terminating NUL.
    EXPECT_STREQ(reinterpret_cast<const char*>(sink.result.data()), texts[i]);
    EXPECT_TRUE(sink.keys.empty());
    EXPECT_EQ(sink.sent.size(), 1u) << "no confirm";
  }
}

TEST(RenewalExchange, OpensWithThe1700SealedWithTheOldSignData) {
  // The old sign data has both parts, 120 + 6 = 126 bytes, each with its own length in front.
  Bytes old = FirstPart();
  Bytes trailer = {6, 0, 0, 0, 9, 9};
  old.insert(old.end(), trailer.begin(), trailer.end());
  Sink sink;
  CSignExchange x(sink);
  CSignExchange::Request r;
  r.serviceId = 51000;
  r.modeValue = 4;
  r.renewalBlock = old;
  x.Begin(r);
  uint8_t session[kRandomKeySize];
  std::memset(session, 0x19, sizeof session);
  x.OnConnected(101112, 20260102, session);
  ASSERT_EQ(sink.sent.size(), 1u);
  const Bytes& m = sink.sent[0];
  // The header and the sealed fields fill the first 86 bytes and the old data follows, here 86 +
  // 126 = 212 bytes.
  ASSERT_EQ(m.size(), 86 + old.size());
  EXPECT_EQ(DecodeHeader(m.data()).type, kRenewalRequest);
  EXPECT_EQ(Bytes(m.begin() + 86, m.end()), old) << "the old sign data travels in clear";
  RenewalFields f;
  ASSERT_TRUE(OpenRenewalRequest(m, f));
  EXPECT_EQ(f.modeValue, 4);
  EXPECT_EQ(f.hhmmss, 101112u);
  EXPECT_EQ(f.yyyymmdd, 20260102u);
  EXPECT_EQ(f.serviceId, 51000u);
  EXPECT_EQ(std::memcmp(f.randomKey, session, kRandomKeySize), 0);
  // Sealed with the old data: other old data, or a changed sealed byte,
  // does not open it.
  Bytes otherOld = m;
  otherOld.back() ^= 1;
  EXPECT_FALSE(OpenRenewalRequest(otherOld, f));
  Bytes changed = m;
  // Offset 40 lies in the 86 bytes ahead of the old data, so this time the old data is right and
  // the sealed part is not.
  changed[40] ^= 1;
  EXPECT_FALSE(OpenRenewalRequest(changed, f));
  // Cut at 86 bytes, the message has lost the old data that is needed to open it.
  EXPECT_FALSE(OpenRenewalRequest(Bytes(m.begin(), m.begin() + 86), f));

  // A keyed renewal takes the 1102 and confirms with its key.
  uint8_t fresh[kRandomKeySize];
  std::memset(fresh, 0x6B, sizeof fresh);
  // The same exchange goes on from its 1700; the session key given to OnConnected still protects
  // the reply.
  Bytes reply = BuildKeyedSignatureReply(fresh, FirstPart(), session);
  x.OnBytes(reply.data(), reply.size());
  ASSERT_EQ(sink.keys.size(), 1u);
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_TRUE(OpenKeyedApply(sink.sent[1], session, fresh));

  // Nothing to renew with: no request goes out.
  Sink none;
  CSignExchange y(none);
  CSignExchange::Request empty;
  empty.serviceId = 51000;
  // This block alone is as long as kMaxMessageLength, so with the 86 bytes in front the request
  // would pass the limit. The failure is reported from OnConnected.
  empty.renewalBlock = Bytes(kMaxMessageLength, 1);
  y.Begin(empty);
  y.OnConnected(0, 0, session);
  EXPECT_TRUE(none.sent.empty());
  EXPECT_EQ(none.kind, kResultFailure);
}

}  // namespace
}  // namespace quill::sign
