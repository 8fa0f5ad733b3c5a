/*
 * Encrypts and decrypts buffers in place, in chained blocks of eight bytes, under sub-keys drawn
 * from the MD5 digest of a key. Each call derives its schedule afresh, from the caller's key or,
 * when that is null, from a default kept under a mutex. The block functions run eight rounds over
 * four 16-bit words and a closing key mix. The substitution table, fixed at compile time, serves
 * the rounds, the sub-key offsets and the built-in key.
 */
#include "block_cipher.h"

#include <algorithm>
#include <mutex>

#include "byte_io.h"
#include "md5.h"

namespace quill::cipher {
namespace {

using Table = std::array<uint8_t, 256>;

// A fixed permutation of the byte values: a Fisher-Yates shuffle driven by a
// 32-bit xorshift generator with a constant seed, computed at compile time.
constexpr Table MakeSubstitution() {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
  // The seed must not be zero, or xorshift would yield nothing but zeros. Another seed changes the
  // table and with it the sub-keys, so data encrypted before would no longer decrypt.
  uint32_t x = 0x5ee6c0deu;
  for (int i = 255; i > 0; --i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    int j = int(x % uint32_t(i + 1));
    uint8_t tmp = t[i];
    t[i] = t[j];
    t[j] = tmp;
  }
  return t;
}

constexpr Table Invert(const Table& s) {
  Table inv{};
  for (int i = 0; i < 256; ++i) inv[s[i]] = uint8_t(i);
  return inv;
}

constexpr Table kS = MakeSubstitution();
constexpr Table kSInv = Invert(kS);

// The two index functions of the sub-key offsets.
constexpr uint8_t IndexJ(int t, int m) { return uint8_t(0x3b + 17 * t + 41 * m); }
constexpr uint8_t IndexI(int t, int m) { return uint8_t(0xa7 + 29 * t + 11 * m); }

inline uint16_t Sub(uint16_t w) { return uint16_t(kS[w & 0xff] | (kS[w >> 8] << 8)); }
inline uint16_t SubInv(uint16_t w) { return uint16_t(kSInv[w & 0xff] | (kSInv[w >> 8] << 8)); }

// Additive key mixing: k - x for an odd sub-key, x + k otherwise.
inline uint16_t MixAdd(uint16_t x, uint16_t k) { return (k & 1) ? uint16_t(k - x) : uint16_t(x + k); }
// An odd sub-key undoes itself: with k = 5, 3 becomes 2 and 5 - 2 is 3 again. With k = 4, 3
// becomes 7 and 7 - 4 is 3.
inline uint16_t UnmixAdd(uint16_t a, uint16_t k) { return (k & 1) ? uint16_t(k - a) : uint16_t(a - k); }
// Addition or subtraction chosen by the parity of the left operand.
inline uint16_t OddSubElseAdd(uint16_t a, uint16_t b) { return (a & 1) ? uint16_t(a - b) : uint16_t(a + b); }

struct Schedule {
  // Sub-key number first, then round. Column 8 belongs to the closing mix, which reads its first
  // four entries.
  uint16_t k[6][9];
  uint8_t iv[8];
};

Schedule Derive(const uint8_t* key, int keyLength) {
  uint8_t d[16];
  if (key) {
    Md5Digest(key, keyLength > 0 ? keyLength : 0, d);
  } else {
    std::vector<uint8_t> def = DefaultKey();
    Md5Digest(def.data(), int(def.size()), d);
  }
  uint16_t z[54];
  for (int i = 0; i < 8; ++i) z[i] = LoadU16LE(d + 2 * i);
  // Each eight words are the eight before them, taken as one 128-bit string and rotated left by 25
  // bits: one whole word and 9 bits more. The last two words of a group wrap round to the start of
  // the previous group, hence their own indices.
  for (int k = 8; k < 54; ++k) {
    uint16_t hi, lo;
    if (k % 8 == 6) {
      hi = z[k - 7];
      lo = z[k - 14];
    } else if (k % 8 == 7) {
      hi = z[k - 15];
      lo = z[k - 14];
    } else {
      hi = z[k - 7];
      lo = z[k - 6];
    }
    z[k] = uint16_t(uint16_t(hi << 9) ^ (lo >> 7));
  }
  Schedule s{};
  for (int t = 0; t <= 8; ++t) {
    for (int m = 0; m < 6; ++m) {
      int n = 6 * t + m;
      // The offset depends on the position alone, not on the key, and the sum wraps at 16 bits.
      // For t = 1, m = 2 the indices are 158 and 218.
      s.k[m][t] = uint16_t(z[n] + 256 * kS[kS[IndexJ(t, m)]] + kS[kS[IndexI(t, m)]]);
    }
  }
  for (int i = 0; i < 8; ++i) s.iv[i] = d[i];
  return s;
}

void EncryptBlock(const Schedule& s, uint16_t x[4]) {
  uint16_t x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3];
  for (int t = 0; t < 8; ++t) {
    const uint16_t k0 = s.k[0][t], k1 = s.k[1][t], k2 = s.k[2][t], k3 = s.k[3][t],
                   k4 = s.k[4][t], k5 = s.k[5][t];
    uint16_t a1 = x1 ^ k0, a2 = MixAdd(x2, k1), a3 = x3 ^ k2, a4 = MixAdd(x4, k3);
    uint16_t m1 = Mul(a1, k4);
    uint16_t P = Sub(uint16_t(a1 + k4));
    uint16_t Q = SubInv(OddSubElseAdd(a2, m1));
    uint16_t R = Sub(uint16_t(a2 + m1));
    uint16_t m2 = Mul(Q, a3);
    uint16_t U = Sub(uint16_t(a3 + Q));
    uint16_t V = Sub(uint16_t(m2 + a4));
    uint16_t m3 = Mul(V, k5);
    uint16_t W = k5 ^ V;
    uint16_t X = SubInv(OddSubElseAdd(U, m3));
    uint16_t Y = m3 ^ U;
    uint16_t m4 = Mul(R, X);
    uint16_t h1 = uint16_t(Y + (P ^ m4));
    uint16_t h2 = uint16_t(W + (R ^ X));
    uint16_t m5 = Mul(h1, h2);
    uint16_t m6 = Mul(m5, h1);
    // The sums h1 and h2 can be had back from the output as x3 + x1 and x4 + x2, which is what
    // lets decryption compute m5 and m6 again.
    x1 = P ^ m4 ^ m5;
    x2 = R ^ X ^ m6;
    x3 = uint16_t(h1 - x1);
    x4 = uint16_t(h2 - x2);
  }
  x[0] = x1 ^ s.k[0][8];
  x[1] = MixAdd(x2, s.k[1][8]);
  x[2] = x3 ^ s.k[2][8];
  x[3] = MixAdd(x4, s.k[3][8]);
}

// Runs the rounds from last to first. No product is ever inverted: each Mul is computed again from
// values already recovered, so the order of the lines matters. V and U must be known before X, X
// before R and P, and a1 before a2, Q, a3 and a4.
void DecryptBlock(const Schedule& s, uint16_t y[4]) {
  uint16_t x1 = y[0] ^ s.k[0][8];
  uint16_t x2 = UnmixAdd(y[1], s.k[1][8]);
  uint16_t x3 = y[2] ^ s.k[2][8];
  uint16_t x4 = UnmixAdd(y[3], s.k[3][8]);
  for (int t = 7; t >= 0; --t) {
    const uint16_t k0 = s.k[0][t], k1 = s.k[1][t], k2 = s.k[2][t], k3 = s.k[3][t],
                   k4 = s.k[4][t], k5 = s.k[5][t];
    uint16_t h1 = uint16_t(x3 + x1);
    uint16_t h2 = uint16_t(x4 + x2);
    uint16_t m5 = Mul(h1, h2);
    uint16_t m6 = Mul(m5, h1);
    uint16_t pXorM4 = x1 ^ m5;
    uint16_t rXorX = x2 ^ m6;
    uint16_t Y = uint16_t(h1 - pXorM4);
    uint16_t W = uint16_t(h2 - rXorX);
    uint16_t V = W ^ k5;
    uint16_t m3 = Mul(V, k5);
    uint16_t U = Y ^ m3;
    uint16_t X = SubInv(OddSubElseAdd(U, m3));
    uint16_t R = rXorX ^ X;
    uint16_t m4 = Mul(R, X);
    uint16_t P = pXorM4 ^ m4;
    uint16_t a1 = uint16_t(SubInv(P) - k4);
    uint16_t m1 = Mul(a1, k4);
    uint16_t a2 = uint16_t(SubInv(R) - m1);
    uint16_t Q = SubInv(OddSubElseAdd(a2, m1));
    uint16_t a3 = uint16_t(SubInv(U) - Q);
    uint16_t m2 = Mul(Q, a3);
    uint16_t a4 = uint16_t(SubInv(V) - m2);
    x1 = a1 ^ k0;
    x2 = UnmixAdd(a2, k1);
    x3 = a3 ^ k2;
    x4 = UnmixAdd(a4, k3);
  }
  y[0] = x1;
  y[1] = x2;
  y[2] = x3;
  y[3] = x4;
}

std::vector<uint8_t> MakeBuiltInKey() {
  std::vector<uint8_t> key(255);
  for (int i = 0; i < 255; ++i) key[i] = uint8_t(kS[(i * 7 + 3) & 0xff] ^ uint8_t(i * 13));
  return key;
}

std::mutex g_keyMutex;
// Callers hold g_keyMutex while they use the reference.
std::vector<uint8_t>& ConfiguredKey() {
  static std::vector<uint8_t> key = BuiltInDefaultKey();
  return key;
}

}  // namespace

const std::array<uint8_t, 256>& SubstitutionTable() { return kS; }
const std::array<uint8_t, 256>& InverseSubstitutionTable() { return kSInv; }

const std::vector<uint8_t>& BuiltInDefaultKey() {
  static const std::vector<uint8_t> key = MakeBuiltInKey();
  return key;
}

void SetDefaultKey(const std::vector<uint8_t>& key) {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  // An empty key brings the built-in one back. The change reaches later calls that pass a null
  // key.
  ConfiguredKey() = key.empty() ? BuiltInDefaultKey() : key;
}

std::vector<uint8_t> DefaultKey() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  // Returned by value, so the copy is complete before the lock is let go.
  return ConfiguredKey();
}

// Multiplication modulo 65537, where the word 0 stands for 65536. As 65536 is -1 there, the high
// half is subtracted from the low: 2 * 32768 gives 0 - 1, then 65536, stored as 0. With a zero
// operand the product is the other one negated: 0 and 5 give 65532, and 0 and 0 give 1.
uint16_t Mul(uint16_t a, uint16_t b) {
  if (a && b) {
    uint32_t p = uint32_t(a) * b;
    int32_t r = int32_t(p & 0xffff) - int32_t(p >> 16);
    if (r <= 0) r += 65537;
    return uint16_t(r);
  }
  return uint16_t(65537 - a - b);
}

}  // namespace quill::cipher

namespace {

void LoadWords(const uint8_t* p, uint16_t w[4]) {
  for (int i = 0; i < 4; ++i) w[i] = quill::LoadU16LE(p + 2 * i);
}
void StoreWords(uint8_t* p, const uint16_t w[4]) {
  for (int i = 0; i < 4; ++i) quill::StoreU16LE(p + 2 * i, w[i]);
}

}  // namespace

// Each block is mixed with the encrypted block before it, the first with the start value from the
// digest. A tail shorter than eight bytes is left as it is: of 20 bytes, 16 change. A null buffer
// or one under eight bytes is not touched.
void BlockCipherEncrypt(uint8_t* data, int length, const uint8_t* key, int keyLength) {
  if (!data || length < 8) return;
  auto s = quill::cipher::Derive(key, keyLength);
  uint8_t chain[8];
  std::copy(s.iv, s.iv + 8, chain);
  for (int off = 0; off + 8 <= length; off += 8) {
    uint8_t* block = data + off;
    for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
    uint16_t w[4];
    LoadWords(block, w);
    quill::cipher::EncryptBlock(s, w);
    StoreWords(block, w);
    std::copy(block, block + 8, chain);
  }
}

void BlockCipherDecrypt(uint8_t* data, int length, const uint8_t* key, int keyLength) {
  if (!data || length < 8) return;
  auto s = quill::cipher::Derive(key, keyLength);
  uint8_t chain[8];
  std::copy(s.iv, s.iv + 8, chain);
  for (int off = 0; off + 8 <= length; off += 8) {
    uint8_t* block = data + off;
    uint8_t cipherText[8];
    // Kept before the block is overwritten in place, since the next block is unchained with the
    // encrypted bytes and not the decrypted ones.
    std::copy(block, block + 8, cipherText);
    uint16_t w[4];
    LoadWords(block, w);
    quill::cipher::DecryptBlock(s, w);
    StoreWords(block, w);
    for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
    std::copy(cipherText, cipherText + 8, chain);
  }
}
