/*
 * Checks the client side of NTLM: building the negotiate message, reading the server's challenge,
 * computing the version 2 responses and producing the final token. Most tests start from one
 * published challenge, whose server challenge and target info pass from ParseChallenge into
 * ComputeV2. Respond is then tested over the whole path, from base64 header text to base64 reply.
 * Client challenge and time are fixed inputs wherever responses are compared, since either one
 * changing would change the hashes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base64_coder.h"
#include "byte_io.h"
#include "ntlm_auth.h"
#include "ntlm_messages.h"
#include "ntlm_python.h"
#include "proxy_info.h"
#include "scripted_transport.h"

using namespace quill::ntlm;

namespace {

// Gives two lower-case digits per byte, matching the literals in the tests. b has room for both
// digits and the terminating zero.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}
std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

// Takes digits in pairs, so "4e54" gives 0x4e, 0x54. An odd last digit is dropped, and text that
// is not hexadecimal makes stoi throw.
Bytes Unhex(const std::string& h) {
  Bytes out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(uint8_t(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// The CHALLENGE_MESSAGE of Microsoft's NTLMv2 worked example: server
// challenge 0123456789abcdef, target "Server", AV pairs for "Domain" and
// "Server".
const char kExampleChallenge[] =
    "4e544c4d53535000020000000c000c003800000033828ae20123456789abcdef"
    "00000000000000002400240044000000060070170000000f530065007200760065"
    "0072000200 0c0044006f006d00610069006e0001000c00530065007200760065"
    "007200000000 00";

// Drops the blanks inside the literal first, because Unhex reads fixed pairs and one blank would
// shift all the digits after it. The result is 104 bytes: target info starts at 0x44 = 68 and is
// 0x24 = 36 long.
Bytes ExampleChallenge() {
  std::string h;
  for (char c : std::string(kExampleChallenge))
    if (c != ' ') h.push_back(c);
  return Unhex(h);
}

}  // namespace

TEST(NtlmNegotiate, LayoutWithAndWithoutDomain) {
  Bytes m = BuildNtlmNegotiate("QSERVER1", "CORP");
  ASSERT_EQ(m.size(), 44u);
  // The length is given because the signature's eighth byte is a zero, at which a plain literal
  // would end.
  EXPECT_EQ(std::string(m.begin(), m.begin() + 8), std::string("NTLMSSP\0", 8));
  EXPECT_EQ(quill::LoadU32LE(&m[8]), 1u);
  // Differs from the 0xA203 expected without a domain by 0x1000, the flag saying that a domain is
  // supplied.
  EXPECT_EQ(quill::LoadU32LE(&m[12]), 0xB203u);
  EXPECT_EQ(quill::LoadU16LE(&m[16]), 4);
  EXPECT_EQ(quill::LoadU32LE(&m[20]), 40u);
  EXPECT_EQ(quill::LoadU16LE(&m[24]), 8);
  // The fixed part takes 32 bytes, the workstation name follows at 32, and the domain comes after
  // it at 32 + 8 = 40, although its length and offset fields stand first in the header.
  EXPECT_EQ(quill::LoadU32LE(&m[28]), 32u);
  EXPECT_EQ(std::string(m.begin() + 32, m.begin() + 40), "QSERVER1");
  EXPECT_EQ(std::string(m.begin() + 40, m.end()), "CORP");

  Bytes n = BuildNtlmNegotiate("QSERVER1", "");
  EXPECT_EQ(quill::LoadU32LE(&n[12]), 0xA203u);
  EXPECT_EQ(quill::LoadU16LE(&n[16]), 0);
  // An empty domain still has an offset, the end of the workstation name, with length 0.
  EXPECT_EQ(quill::LoadU32LE(&n[20]), 40u);
  EXPECT_EQ(n.size(), 40u);
}

TEST(NtlmChallenge, ParsesMicrosoftsExample) {
  Bytes c = ExampleChallenge();
  Challenge ch;
  ASSERT_TRUE(ParseChallenge(c.data(), c.size(), ch));
  EXPECT_EQ(Hex(ch.serverChallenge, 8), "0123456789abcdef");
  // Stored as the bytes 33 82 8a e2, so this also checks the little-endian read.
  EXPECT_EQ(ch.flags, 0xe28a8233u);
  EXPECT_EQ(ch.targetInfo.size(), 36u);
  // The info holds only pairs 2 and 1 and the terminator, so there is no timestamp to find.
  EXPECT_FALSE(ch.hasTimestamp);
}

TEST(NtlmChallenge, MalformedMessagesAreRefused) {
  Bytes good = ExampleChallenge();
  // patch overwrites bytes from at onwards; cut, when not 0, shortens the message to that size. At
  // 44 the target info offset becomes 0xF0 = 240, beyond the 104 bytes. At 70 the first pair's
  // length becomes 0x7F = 127, more than the 36 bytes of info.
  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> patch;
    size_t cut;
  } cases[] = {
      {"bad signature", 0, {'X'}, 0},
      {"type 3", 8, {3}, 0},
      {"target info past the end", 44, {0xF0}, 0},
      {"AV pair longer than the info", 70, {0x7F}, 0},
      {"cut short", 0, {}, 20},
  };
  for (const Case& c : cases) {
    Bytes m = good;
    for (size_t i = 0; i < c.patch.size(); ++i) m[c.at + i] = c.patch[i];
    if (c.cut) m.resize(c.cut);
    Challenge ch;
    EXPECT_FALSE(ParseChallenge(m.data(), m.size(), ch)) << c.name;
  }
}

TEST(NtlmChallenge, TokenOfTheHeaderValue) {
  std::string t;
  EXPECT_TRUE(ChallengeToken("NTLM  \tTlRMTVNT\r\nrest", t));
  EXPECT_EQ(t, "TlRMTVNT");
  // A bare scheme name still counts as NTLM and gives an empty token; false is kept for another
  // scheme. The name is matched without regard to case.
  EXPECT_TRUE(ChallengeToken("ntlm", t));
  EXPECT_EQ(t, "");
  EXPECT_TRUE(ChallengeToken("NTLM \t ", t));
  EXPECT_EQ(t, "");
  EXPECT_FALSE(ChallengeToken("Basic realm=x", t));
}

TEST(NtlmV2, MicrosoftsWorkedExample) {
  Digest16 ntowf = NtowfV2(u"Password", u"User", u"Domain");
  EXPECT_EQ(Hex(ntowf.data(), 16), "0c868a403bfd7a93a3001ef22ef02e3f");
  Bytes c = ExampleChallenge();
  Challenge ch;
  ASSERT_TRUE(ParseChallenge(c.data(), c.size(), ch));
  uint8_t client[8];
  std::fill(client, client + 8, 0xaa);
  // The LM response expected below is a 16-byte hash followed by the 8 client bytes, hence its
  // tail of aa.
  V2Responses r = ComputeV2(ntowf, ch.serverChallenge, client, 0, ch.targetInfo);
  EXPECT_EQ(Hex(r.ntProof.data(), 16), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_EQ(Hex(r.lmResponse), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  EXPECT_EQ(Hex(r.sessionBaseKey.data(), 16), "8de40ccadbc14a82f15cb0ad0de95ca3");
}

TEST(NtlmV2, AgreesWithAnIndependentImplementation) {
  // python3-ntlm-auth needs MD4, which Debian's OpenSSL 3 keeps in its
  // legacy provider.
  // A folder of this run's own: other checkouts run the same test beside it.
  std::string dir = ::testing::TempDir() + "quill-ntlm-XXXXXX";
  // mkdtemp replaces the six X in place, so they must stay at the end of the string and the buffer
  // must be writable.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string conf = quill::link::testing::WriteLegacyOpensslConf(dir);
  // Each credential is given twice, as UTF-16 for our code and as narrow text for the script. The
  // second case has a non-zero time and differing client bytes, so a wrong byte order would show,
  // which zeros and repeated aa cannot reveal.
  struct Case {
    std::u16string user, password, domain;
    std::string u8user, u8password, u8domain;
    std::string client;
    uint64_t time;
  } cases[] = {
      {u"User", u"Password", u"Domain", "User", "Password", "Domain", "aaaaaaaaaaaaaaaa", 0},
      {u"trader7", u"s3cr3t-Pass", u"CORP", "trader7", "s3cr3t-Pass", "CORP", "0102030405060708",
       133500000000000000ull},
  };
  Bytes c = ExampleChallenge();
  Challenge ch;
  ASSERT_TRUE(ParseChallenge(c.data(), c.size(), ch));
  for (const Case& k : cases) {
    std::string out = dir + "/ntlm_ref.txt";
    // The values go to the shell unquoted, so a new case must use words without blanks or shell
    // characters.
    std::string cmd = "OPENSSL_CONF=" + conf + " /usr/bin/python3 " QUILL_TEST_DATA "/ntlm_reference.py " +
                      k.u8user + " " + k.u8password + " " + k.u8domain + " " + Hex(c) + " " + k.client +
                      " " + std::to_string(k.time) + " > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out);
    std::string refNtowf, refResponse;
    in >> refNtowf >> refResponse;
    Digest16 ntowf = NtowfV2(k.password, k.user, k.domain);
    Bytes client = Unhex(k.client);
    V2Responses r = ComputeV2(ntowf, ch.serverChallenge, client.data(), k.time, ch.targetInfo);
    EXPECT_EQ(Hex(ntowf.data(), 16), refNtowf);
    // Compares the whole NT response, not just the 16-byte proof at its start, so the data behind
    // the proof must agree too.
    EXPECT_EQ(Hex(r.ntResponse), refResponse);
    if (k.time == 0) {
      // The reference itself agrees with the published example.
      EXPECT_EQ(refNtowf.substr(0, 8), "0c868a40");
      EXPECT_EQ(refResponse.substr(0, 8), "68cd0ab8");
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(NtlmContext, RespondBuildsAnAuthenticateMessage) {
  ProxyInfo record{};
  quill::link::testing::SetTextField(record.user, sizeof record.user, "User");
  quill::link::testing::SetTextField(record.password, sizeof record.password, "Password");
  quill::link::testing::SetTextField(record.domain, sizeof record.domain, "Domain");
  Environment env;
  env.clientChallenge = [](uint8_t out[8]) {
    std::fill(out, out + 8, 0xaa);
    return true;
  };
  env.fileTimeNow = [] { return uint64_t(0); };
  CBase64Coder coder;
  Bytes challenge = ExampleChallenge();
  Bytes text = coder.Encode(challenge);
  std::string value = "NTLM " + std::string(text.begin(), text.end());

  std::string token;
  ASSERT_TRUE(CNtlmContext(env).Respond(value, &record, token));
  Bytes msg;
  ASSERT_TRUE(coder.Decode(token, msg));
  // The flags read at offset 60 are the last fixed field used below, and they end at 64.
  ASSERT_GE(msg.size(), 64u);
  EXPECT_EQ(quill::LoadU32LE(&msg[8]), 3u);
  // NT response field: its first 16 bytes are the example's NTProofStr.
  uint16_t ntLen = quill::LoadU16LE(&msg[20]);
  uint32_t ntOff = quill::LoadU32LE(&msg[24]);
  // Checked before the bytes at ntOff are read. Widening to size_t keeps a huge offset from
  // wrapping round in 32 bits.
  ASSERT_LE(size_t(ntOff) + ntLen, msg.size());
  EXPECT_EQ(Hex(&msg[ntOff], 16), "68cd0ab851e51c96aabc927bebef6a1c");
  // Unicode was offered, so the user name travels as UTF-16LE.
  uint16_t userLen = quill::LoadU16LE(&msg[36]);
  uint32_t userOff = quill::LoadU32LE(&msg[40]);
  EXPECT_EQ(Bytes(msg.begin() + userOff, msg.begin() + userOff + userLen), Utf16Bytes(u"User"));
  // The challenge's flags 0xe28a8233 include key exchange, 0x40000000; the reply must not take it
  // up.
  EXPECT_EQ(quill::LoadU32LE(&msg[60]) & kKeyExchange, 0u);
}

TEST(NtlmContext, WithoutExplicitCredentialsOrChallengeTheTokenIsEmpty) {
  ProxyInfo none{};
  // Starts non-empty to show that a refused call clears the token.
  std::string token = "x";
  EXPECT_FALSE(CNtlmContext().Respond("NTLM TlRMTVNTUAACAAAA", &none, token));
  EXPECT_EQ(token, "");
  ProxyInfo record{};
  quill::link::testing::SetTextField(record.user, sizeof record.user, "u");
  EXPECT_FALSE(CNtlmContext().Respond("NTLM   ", &record, token));
  EXPECT_EQ(token, "");
  EXPECT_FALSE(CNtlmContext().Respond("Basic x", &record, token));
}
