/*
 * Checks the block cipher from its parts up to whole buffers: the substitution tables, the
 * multiplication, fixed ciphertexts and round trips. Data is changed in place in blocks of 8
 * bytes, and bytes after the last whole block stay as they are. A null key selects the default
 * key, which is state shared by the whole process, so the test that replaces it must also put it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>

#include <string>
#include <vector>

#include "block_cipher.h"

namespace {

// A repeatable pattern: two calls with the same n give equal buffers, which the tests use to
// compare the effect of different keys on the same plaintext.
std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 11 + 3);
  return v;
}

// The tests pass sizeof kKey - 1, which leaves out the terminating zero, or a smaller length that
// takes a prefix of the key.
const uint8_t kKey[] = "sign-centre session key";

TEST(BlockCipher, SubstitutionIsAPermutationWithItsInverse) {
  const auto& s = quill::cipher::SubstitutionTable();
  const auto& inv = quill::cipher::InverseSubstitutionTable();
  // 256 lookups without a repeat prove that the table is a permutation; the inverse is then
  // checked entry by entry.
  std::vector<bool> seen(256);
  int fixedPoints = 0;
  for (int i = 0; i < 256; ++i) {
    EXPECT_FALSE(seen[s[i]]);
    seen[s[i]] = true;
    EXPECT_EQ(inv[s[i]], i);
    fixedPoints += s[i] == i;
  }
  EXPECT_LT(fixedPoints, 8);  // a real shuffle, not the identity
}

TEST(BlockCipher, IdeaMultiplication) {
  using quill::cipher::Mul;
  EXPECT_EQ(Mul(0, 0), 1);          // 2^16 * 2^16 = 1 mod 65537
  EXPECT_EQ(Mul(0, 1), 0);          // 2^16 * 1 = 2^16, written as 0
  EXPECT_EQ(Mul(2, 3), 6);
  EXPECT_EQ(Mul(0, 2), 65535);      // 2^17 mod 65537 = 65535
  EXPECT_EQ(Mul(256, 256), 0);      // 2^16 is written as 0
  // Against a direct computation over the field for a spread of operands.
  for (uint32_t a = 0; a < 65536; a += 4099) {
    for (uint32_t b = 1; b < 65536; b += 3571) {
      // An operand of 0 stands for 65536, as 16 bits cannot hold that value, and a product of
      // 65536 is turned back into 0 below. The modulus 65537 is prime, so a product of nonzero
      // operands is never 0 itself.
      uint64_t aa = a ? a : 65536, bb = b ? b : 65536;
      uint64_t r = aa * bb % 65537;
      EXPECT_EQ(Mul(uint16_t(a), uint16_t(b)), uint16_t(r == 65536 ? 0 : r)) << a << "*" << b;
    }
  }
}

// Ciphertexts worked out by a separate model of the rounds, the schedule
// and the chosen table, default key and offsets. The loopback sign-centre
// must produce the same, so any change to those constants shows here.
TEST(BlockCipher, KnownCiphertexts) {
  struct Case {
    const char* key;  // null: the default key
    const char* cipherHex;
  } cases[] = {
      {nullptr, "38ab2fab2da2dafe9329f0f217c58ed186863fe2a00f9371aabbcc"},
      {"", "c8168c8c2df568ebadfed055494c7da57cb78fd1fae2a8b9aabbcc"},
      {"quill-sign-key", "b5de16b51bcced69a4f747bb5d1283a329abd906dc4240b9cacca6"},
  };
  for (const auto& c : cases) {
    // 27 bytes are three whole blocks and a tail of three. The tail aa bb cc must come out
    // unchanged, as the end of the expected texts shows.
    std::vector<uint8_t> data(27);
    for (int i = 0; i < 24; ++i) data[size_t(i)] = uint8_t(i);
    data[24] = 0xaa, data[25] = 0xbb, data[26] = 0xcc;
    const auto* key = reinterpret_cast<const uint8_t*>(c.key);
    // A length of 0 does not select the default key by itself; the null pointer does.
    const int keyLength = c.key ? int(std::strlen(c.key)) : 0;
    BlockCipherEncrypt(data.data(), int(data.size()), key, keyLength);
    std::string hex;
    // Two hex digits and the terminating zero.
    char b[3];
    for (uint8_t v : data) {
      std::snprintf(b, sizeof b, "%02x", v);
      hex += b;
    }
    EXPECT_EQ(hex, c.cipherHex) << (c.key ? c.key : "default key");
  }
}

TEST(BlockCipher, DecryptRestoresPlaintext) {
  for (size_t n : {8u, 16u, 24u, 200u, 1024u}) {
    auto plain = Sample(n);
    auto data = plain;
    // The cipher works in place, so plain is kept apart as the reference for both comparisons.
    BlockCipherEncrypt(data.data(), int(n), kKey, int(sizeof kKey - 1));
    EXPECT_NE(data, plain);
    BlockCipherDecrypt(data.data(), int(n), kKey, int(sizeof kKey - 1));
    EXPECT_EQ(data, plain) << n;

    data = plain;
    BlockCipherEncrypt(data.data(), int(n), nullptr, 0);
    EXPECT_NE(data, plain);
    BlockCipherDecrypt(data.data(), int(n), nullptr, 0);
    EXPECT_EQ(data, plain) << "default key, " << n;
  }
}

TEST(BlockCipher, OnlyWholeBlocksAreProcessed) {
  auto plain = Sample(13);
  auto data = plain;
  // 13 bytes are one block and five bytes over: the first 8 must change and the last 5 must not.
  BlockCipherEncrypt(data.data(), 13, kKey, 5);
  EXPECT_NE(std::vector<uint8_t>(data.begin(), data.begin() + 8),
            std::vector<uint8_t>(plain.begin(), plain.begin() + 8));
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 8, data.end()),
            std::vector<uint8_t>(plain.begin() + 8, plain.end()));

  auto shortData = Sample(7);
  auto before = shortData;
  BlockCipherEncrypt(shortData.data(), 7, kKey, 5);
  EXPECT_EQ(shortData, before);
}

TEST(BlockCipher, ChainingMakesEqualBlocksDiffer) {
  // Both blocks hold the same plaintext, so a difference between them can come only from the
  // chaining or the block's position.
  std::vector<uint8_t> data(16, 0x42);
  BlockCipherEncrypt(data.data(), 16, kKey, 8);
  EXPECT_NE(std::vector<uint8_t>(data.begin(), data.begin() + 8),
            std::vector<uint8_t>(data.begin() + 8, data.end()));
}

TEST(BlockCipher, EmptyKeyIsNotTheDefaultKey) {
  auto a = Sample(16), b = Sample(16);
  // Both calls pass length 0, so the pointer is the one thing that differs between them.
  const uint8_t empty[1] = {0};
  BlockCipherEncrypt(a.data(), 16, empty, 0);
  BlockCipherEncrypt(b.data(), 16, nullptr, 0);
  EXPECT_NE(a, b);
}

TEST(BlockCipher, WrongKeyDoesNotDecrypt) {
  auto plain = Sample(32);
  auto data = plain;
  BlockCipherEncrypt(data.data(), 32, kKey, 10);
  // The two keys are the first 10 and the first 11 bytes of kKey, so one added byte is enough to
  // spoil the decryption.
  BlockCipherDecrypt(data.data(), 32, kKey, 11);
  EXPECT_NE(data, plain);
}

TEST(BlockCipher, ConfiguredDefaultKeyReplacesTheBuiltInOne) {
  const auto builtIn = quill::cipher::BuiltInDefaultKey();
  ASSERT_EQ(builtIn.size(), 255u);
  auto viaNull = Sample(16), viaBuiltIn = Sample(16);
  BlockCipherEncrypt(viaNull.data(), 16, nullptr, 0);
  // Passing the built-in key explicitly must match passing null, which proves that null stands for
  // this key and its full length of 255.
  BlockCipherEncrypt(viaBuiltIn.data(), 16, builtIn.data(), int(builtIn.size()));
  EXPECT_EQ(viaNull, viaBuiltIn);

  // This changes the default for the whole process. Without the reset below, later tests that pass
  // a null key would get other ciphertexts.
  quill::cipher::SetDefaultKey({1, 2, 3});
  auto other = Sample(16);
  BlockCipherEncrypt(other.data(), 16, nullptr, 0);
  EXPECT_NE(other, viaNull);
  quill::cipher::SetDefaultKey({});  // back to the built-in key
  auto again = Sample(16);
  BlockCipherEncrypt(again.data(), 16, nullptr, 0);
  EXPECT_EQ(again, viaNull);
}

}  // namespace
