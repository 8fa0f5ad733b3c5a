/*
 * Computes MD5 incrementally: Md5Init sets the chaining state, Md5Update runs each full 64-byte
 * block through Md5Transform and keeps the remainder in the context, and Md5Final pads, appends
 * the bit count and writes the digest. Calls must come in that order, with Md5Init again before
 * the next message, since Md5Final leaves the old state words in place. Md5Digest does the whole
 * run on a context of its own.
 */
#include "md5.h"

#include <cstring>

#include "byte_io.h"

namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must stay within 1 to 31, as a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint8_t g_staticDigest[16];

}  // namespace

void Md5Init(Md5Context* c) {
  c->state[0] = 0x67452301;
  c->state[1] = 0xefcdab89;
  c->state[2] = 0x98badcfe;
  c->state[3] = 0x10325476;
  c->count[0] = c->count[1] = 0;
  c->buffered = 0;
  std::memset(c->buffer, 0, sizeof c->buffer);
}

void Md5Transform(Md5Context* c, const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = quill::LoadU32LE(block + 4 * i);
  uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3];
  // One loop per round, each with its own function, so the compiler can
  // unroll them without a branch per step.
  auto step = [&](int i, uint32_t f, int g) {
    uint32_t t = d;
    d = cc;
    cc = b;
    // The registers move one place per step, so b is always the newest; the four kShift amounts of
    // a round repeat every four steps.
    b = b + Rotl(a + f + kT[i] + x[g], kShift[i / 16][i % 4]);
    a = t;
  };
  for (int i = 0; i < 16; ++i) step(i, (b & cc) | (~b & d), i);
  for (int i = 16; i < 32; ++i) step(i, (d & b) | (~d & cc), (5 * i + 1) % 16);
  for (int i = 32; i < 48; ++i) step(i, b ^ cc ^ d, (3 * i + 5) % 16);
  for (int i = 48; i < 64; ++i) step(i, cc ^ (b | ~d), (7 * i) % 16);
  // Adding the result to the old state chains this block to those before it.
  c->state[0] += a;
  c->state[1] += b;
  c->state[2] += cc;
  c->state[3] += d;
}

void Md5Update(Md5Context* c, const uint8_t* data, int length) {
  if (length <= 0) return;
  uint32_t bits = uint32_t(length) << 3;
  c->count[0] += bits;
  // An unsigned sum smaller than its addend has wrapped, so one is carried into the high word; the
  // next line adds the top bits that the shift by 3 dropped.
  if (c->count[0] < bits) ++c->count[1];
  c->count[1] += uint32_t(length) >> 29;
  size_t n = size_t(length);
  if (c->buffered) {
    size_t take = 64 - c->buffered;
    if (take > n) take = n;
    std::memcpy(c->buffer + c->buffered, data, take);
    c->buffered += uint32_t(take);
    data += take;
    n -= take;
    if (c->buffered < 64) return;
    Md5Transform(c, c->buffer);
    c->buffered = 0;
  }
  while (n >= 64) {
    Md5Transform(c, data);
    data += 64;
    n -= 64;
  }
  std::memcpy(c->buffer, data, n);
  c->buffered = uint32_t(n);
}

void Md5Final(uint8_t digest[16], Md5Context* c) {
  uint8_t bits[8];
  quill::StoreU32LE(bits, c->count[0]);
  quill::StoreU32LE(bits + 4, c->count[1]);
  static const uint8_t kPad[64] = {0x80};
  // Pads to 56 mod 64, leaving room for the 8 length bytes, and always by at least the 0x80 byte:
  // 3 buffered bytes take 53, 55 take 1, 56 take 64.
  uint32_t padLen = c->buffered < 56 ? 56 - c->buffered : 120 - c->buffered;
  // Feed padding and length without counting them as message bits.
  uint32_t saved0 = c->count[0], saved1 = c->count[1];
  Md5Update(c, kPad, int(padLen));
  Md5Update(c, bits, 8);
  c->count[0] = saved0;
  c->count[1] = saved1;
  for (int i = 0; i < 4; ++i) quill::StoreU32LE(digest + 4 * i, c->state[i]);
  std::memset(c->buffer, 0, sizeof c->buffer);
  c->buffered = 0;
}

const uint8_t* Md5Digest(const uint8_t* data, int length, uint8_t* digest) {
  if (!digest) digest = g_staticDigest;
  Md5Context c;
  Md5Init(&c);
  Md5Update(&c, data, length);
  Md5Final(digest, &c);
  return digest;
}
