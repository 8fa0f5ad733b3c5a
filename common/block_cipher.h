// The 64-bit block cipher of the sign-centre protocol: IDEA-like rounds with
// byte substitutions, sub-keys derived from the MD5 of the key, chained
// blocks. The sign-centre side compiles the same source, so the table, the
// default key and the sub-key offsets below are fixed for both ends.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Only the first length / 8 * 8 bytes are processed; the rest stays as is.
// A null key selects the default key; an empty non-null key is a key of no
// bytes.
void BlockCipherEncrypt(uint8_t* data, int length, const uint8_t* key, int keyLength);
void BlockCipherDecrypt(uint8_t* data, int length, const uint8_t* key, int keyLength);

namespace quill::cipher {

const std::array<uint8_t, 256>& SubstitutionTable();
const std::array<uint8_t, 256>& InverseSubstitutionTable();

// The 255-byte built-in default key. A deployment may replace it (the
// sign-centre client reads it from its settings); the built-in value is what
// it falls back to.
const std::vector<uint8_t>& BuiltInDefaultKey();
void SetDefaultKey(const std::vector<uint8_t>& key);
std::vector<uint8_t> DefaultKey();

// The IDEA multiplication modulo 2^16 + 1, where 0 stands for 2^16.
uint16_t Mul(uint16_t a, uint16_t b);

}  // namespace quill::cipher
