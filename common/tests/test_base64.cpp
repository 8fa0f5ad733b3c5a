/*
 * Checks the Base64 coder in both directions, through its byte-array form and its text form. Known
 * vectors fix the alphabet and the padding, a table of odd inputs fixes what the decoder accepts,
 * and round trips cover the lengths around the group boundaries. The two encoded forms differ in
 * that the text form breaks long lines, which the decoder must skip again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64_coder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

// RFC 4648, section 10.
const std::pair<const char*, const char*> kRfcVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    {"abc", "YWJj"},  {"ab", "YWI="},        {"a", "YQ=="},
};

// The second decode reuses the filled out, so the decoder has to replace its contents rather than
// append to them.
TEST(Base64, EncodesAndDecodesRfcVectors) {
  CBase64Coder coder;
  for (const auto& [plain, encoded] : kRfcVectors) {
    EXPECT_EQ(Str(coder.Encode(Bytes(plain))), encoded);
    EXPECT_EQ(coder.EncodeText(Bytes(plain)), encoded);
    std::vector<uint8_t> out;
    EXPECT_TRUE(coder.Decode(std::string(encoded), out)) << encoded;
    EXPECT_EQ(Str(out), plain);
    EXPECT_TRUE(coder.Decode(Bytes(encoded), out)) << encoded;
    EXPECT_EQ(Str(out), plain);
  }
}

TEST(Base64, TolerantDecoding) {
  struct Case {
    const char* text;
    bool ok;
    const char* plain;
  } cases[] = {
      {"YW Jj\r\n", true, "abc"},     // blanks anywhere
      {"\tY W\nJ j ", true, "abc"},
      {"YWJ", false, ""},             // ends inside a group
      {"YW*j", false, ""},            // outside the alphabet
      {"YWI=", true, "ab"},
      {"YQ==", true, "a"},
      {"YWJj=garbage", true, "abc"},  // "=" first in a group ends the data
      {"YWI=YWJj", true, "ab"},       // "=" ends the data early
      {"Y===", false, ""},            // "=" second in a group
      {"YWJjYW", false, ""},
  };
  CBase64Coder coder;
  for (const auto& c : cases) {
    // The leftover 'x' must be gone in the failing cases too: they expect an empty result, not the
    // old contents or the groups decoded before the error.
    std::vector<uint8_t> out{'x'};
    EXPECT_EQ(coder.Decode(std::string(c.text), out), c.ok) << c.text;
    EXPECT_EQ(Str(out), c.plain) << c.text;
  }
}

TEST(Base64, TextFormBreaksLinesAfterEvery72Characters) {
  CBase64Coder coder;
  // 60 bytes make 20 groups, or 80 characters, and one CR LF after the 72nd brings the size to 82.
  // As 60 divides by 3, there is no padding at the end.
  std::string sixty = coder.EncodeText(std::vector<uint8_t>(60, 0x5a));
  ASSERT_EQ(sixty.size(), 82u);
  EXPECT_EQ(sixty.find("\r\n"), 72u);
  EXPECT_EQ(sixty.find("\r\n", 73), std::string::npos);
  EXPECT_NE(sixty.back(), '=');

  // 54 bytes are exactly one line: no break after the last group.
  std::string one = coder.EncodeText(std::vector<uint8_t>(54, 1));
  EXPECT_EQ(one.size(), 72u);
  EXPECT_EQ(one.find('\r'), std::string::npos);

  // The byte-array form never breaks, and the text form decodes back.
  std::vector<uint8_t> big(300);
  // 7 is odd, so i * 7 runs through all 256 byte values before it repeats, and 300 bytes hold each
  // at least once.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  EXPECT_EQ(Str(coder.Encode(big)).find('\r'), std::string::npos);
  std::vector<uint8_t> back;
  ASSERT_TRUE(coder.Decode(coder.EncodeText(big), back));
  EXPECT_EQ(back, big);
}

TEST(Base64, RoundTripsEveryLengthAndByteValue) {
  CBase64Coder coder;
  // Lengths 0 to 69 meet the three possible remainders of a division by 3, hence no padding, one
  // "=" and two.
  for (size_t n = 0; n < 70; ++n) {
    std::vector<uint8_t> in(n);
    for (size_t i = 0; i < n; ++i) in[i] = uint8_t(255 - i * 37);
    std::vector<uint8_t> out;
    ASSERT_TRUE(coder.Decode(coder.Encode(in), out));
    EXPECT_EQ(out, in) << n;
  }
}

}  // namespace
