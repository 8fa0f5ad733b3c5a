/*
 * Checks MD5 against published digests, then checks that the Init, Update, Final sequence gives
 * the one-call result however the input is split, and last how a null input and a null destination
 * behave. Digests are compared as hex so that a failure prints readably.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "md5.h"

namespace {

// Reads exactly 16 bytes, so d must point to a whole digest. The buffer holds two digits and the
// NUL.
std::string Hex(const uint8_t* d) {
  std::string s;
  char b[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

struct Rfc1321Case {
  const char* input;
  const char* digest;
};

// RFC 1321, appendix A.5.
const Rfc1321Case kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, DigestMatchesRfc1321Suite) {
  for (const auto& c : kSuite) {
    uint8_t d[16];
    std::string in = c.input;
    Md5Digest(reinterpret_cast<const uint8_t*>(in.data()), int(in.size()), d);
    EXPECT_EQ(Hex(d), c.digest) << "input \"" << c.input << "\"";
  }
}

TEST(Md5, PiecewiseFeedingMatchesOneCall) {
  uint8_t data[200];
  for (int i = 0; i < 200; ++i) data[i] = uint8_t(i * 31 + 7);
  uint8_t whole[16];
  Md5Digest(data, 64, whole);

  Md5Context c;
  Md5Init(&c);
  Md5Update(&c, data, 32);
  Md5Update(&c, data + 32, 32);
  uint8_t halves[16];
  Md5Final(halves, &c);
  EXPECT_EQ(Hex(whole), Hex(halves));

  // Odd splits across the block boundary and the padding boundary (55/56).
  for (int total : {55, 56, 63, 64, 65, 119, 120, 200}) {
    uint8_t one[16], many[16];
    Md5Digest(data, total, one);
    // The context was finished by Md5Final, so it has to be initialised again before each new
    // message.
    Md5Init(&c);
    for (int pos = 0; pos < total;) {
      // Pieces are 7 to 19 bytes long, cut to what is left. For a total of 55 the positions run 0,
      // 7, 21, 36, 53, and the last piece is 2 bytes.
      int n = std::min(7 + pos % 13, total - pos);
      Md5Update(&c, data + pos, n);
      pos += n;
    }
    Md5Final(many, &c);
    EXPECT_EQ(Hex(one), Hex(many)) << total;
  }
}

TEST(Md5, ZeroLengthUpdateChangesNothingAndNullDigestUsesStaticBuffer) {
  Md5Context c;
  Md5Init(&c);
  Md5Update(&c, reinterpret_cast<const uint8_t*>("abc"), 3);
  // A null pointer is accepted with length 0, and the digest stays that of "abc".
  Md5Update(&c, nullptr, 0);
  uint8_t d[16];
  Md5Final(d, &c);
  EXPECT_EQ(Hex(d), "900150983cd24fb0d6963f7d28e17f72");

  // With a null destination the result lies in a buffer shared between calls, so it must be used
  // or copied before the next such call. The check at the end reads the second digest through the
  // first pointer.
  const uint8_t* first = Md5Digest(reinterpret_cast<const uint8_t*>("a"), 1, nullptr);
  EXPECT_EQ(Hex(first), "0cc175b9c0f1b6a831c399e269772661");
  const uint8_t* second = Md5Digest(reinterpret_cast<const uint8_t*>("abc"), 3, nullptr);
  EXPECT_EQ(first, second);  // one buffer, overwritten
  EXPECT_EQ(Hex(first), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
