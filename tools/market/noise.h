// Stateless pseudo-random values: every figure of the synthetic market is a
// hash of the seed and of where it stands (stock, day, minute...), so that
// any part can be computed on its own, in any order, and comes out the same
// on every machine.
#pragma once

#include <cmath>
#include <cstdint>

namespace quill::market {

inline uint64_t Mix64(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline uint64_t Hash(uint64_t a) { return Mix64(a); }
template <class... Rest>
uint64_t Hash(uint64_t a, uint64_t b, Rest... rest) {
  return Hash(Mix64(a) ^ (b * 0xD6E8FEB86659FD93ull + 0x2545F4914F6CDD1Dull), uint64_t(rest)...);
}

// [0, 1) and [-1, 1).
inline double Unit(uint64_t h) { return double(h >> 11) * 0x1.0p-53; }
inline double Signed(uint64_t h) { return 2.0 * Unit(h) - 1.0; }
inline uint32_t Below(uint64_t h, uint32_t n) { return n ? uint32_t((h >> 16) % n) : 0; }

// Smoothly interpolated lattice values in [-1, 1]: continuous in x, with a
// new random value at every integer.
inline double ValueNoise(uint64_t key, double x) {
  const double cell = std::floor(x);
  const double f = x - cell;
  const auto i = int64_t(cell);
  const double a = Signed(Hash(key, uint64_t(i))), b = Signed(Hash(key, uint64_t(i + 1)));
  const double t = f * f * (3.0 - 2.0 * f);
  return a + (b - a) * t;
}

}  // namespace quill::market
