#include "record_generator.h"

#include <type_traits>

namespace quill::encoders {

uint64_t FieldGenerator::Magnitude(int maxBits) {
  // Three in four differences are short; the rest reach every length class.
  const int bits = rng_.Chance(75) ? int(rng_.Below(13)) : int(rng_.Below(uint32_t(maxBits) + 1));
  return bits == 0 ? 0 : rng_.Next() & (bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1);
}

// Unchanged, zero, or the base moved by a difference of some length class
// (downwards only where the field has a sign bit).
template <class T>
T FieldGenerator::Pick(T base, Pres p, Sign s, int maxBits, bool scaled) {
  using U = std::make_unsigned_t<T>;
  if (p == Pres::P && rng_.Chance(30)) return base;
  if (p == Pres::P && rng_.Chance(8)) return 0;
  U d = U(Magnitude(maxBits));
  if (scaled && rng_.Chance(30)) d = U(d * 100);
  const bool negative = SignBitOf(s, cont_) && rng_.Chance(40);
  return T(negative ? U(U(base) - d) : U(U(base) + d));
}

bool FieldGenerator::D32(uint32_t off, int32_t base, int, Pres p, Sign s) {
  // Pushes mostly follow the stock of the push before.
  const bool sameStock = off == 0 && !relative_ && prev_ && rng_.Chance(80);
  StoreU32LE(out_ + off, uint32_t(sameStock ? PrevI32(0) : Pick<int32_t>(base, p, s, 31, false)));
  return true;
}

bool FieldGenerator::D8(uint32_t off, uint8_t base, int, Pres p, Sign) {
  out_[off] = p == Pres::P && rng_.Chance(30) ? base : uint8_t(rng_.Next());
  return true;
}

bool FieldGenerator::Put64(uint32_t off, int64_t base, Pres p, Sign s, bool scaled) {
  StoreU64LE(out_ + off, uint64_t(Pick<int64_t>(base, p, s, 48, scaled)));
  return true;
}

// A day or second count near the base (or, without one, somewhere in
// [freshFrom, freshFrom + freshSpan)); its coded form always reads back.
uint32_t FieldGenerator::PickCount(uint32_t base, Pres p, Sign s, uint32_t freshFrom,
                                   uint32_t freshSpan, uint32_t step) {
  if (p == Pres::P && rng_.Chance(30)) return base;
  if (p == Pres::P && rng_.Chance(5)) return 0;
  if (base == 0) return freshFrom + rng_.Below(freshSpan);
  const uint32_t d = rng_.Below(rng_.Chance(80) ? step : step * 100);
  return SignBitOf(s, cont_) && rng_.Chance(40) && d < base ? base - d : base + d;
}

bool FieldGenerator::Dt(uint32_t off, uint32_t base, Pres p, Sign s) {
  const uint32_t day = PickCount(DateToDayNumber(base), p, s, DateToDayNumber(19900101), 45 * 366, 10);
  StoreU32LE(out_ + off, day ? DayNumberToDate(day) : 0);
  return true;
}

bool FieldGenerator::Tm(uint32_t off, uint32_t base, Pres p, Sign s) {
  // Without a base: 09:30 to 15:00.
  StoreU32LE(out_ + off, SecondsToHms(PickCount(HmsToSeconds(base), p, s, 34200, 19800, 60)));
  return true;
}

bool FieldGenerator::F32(uint32_t off, uint32_t baseBits) {
  float f = float(int32_t(rng_.Next() % 2000001) - 1000000) / 64.0f;
  if (rng_.Chance(30)) std::memcpy(&f, &baseBits, 4);
  std::memcpy(out_ + off, &f, 4);
  return true;
}

// In a continuation only a value at or below the base.
bool FieldGenerator::Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
  if (!cont_) return D32(off, base, mode, p, s);
  const int32_t v = rng_.Chance(40) ? base : int32_t(uint32_t(base) - uint32_t(Magnitude(20)));
  StoreU32LE(out_ + off, uint32_t(v));
  return true;
}

bool FieldGenerator::Count(uint32_t off, int32_t base, int, Pres p, Sign, int32_t cap) {
  int32_t v;
  if (p == Pres::P && base >= 0 && base <= cap && rng_.Chance(30)) v = base;
  else if (rng_.Chance(10)) v = 0;
  else v = int32_t(rng_.Below(uint32_t(cap) + 1));
  StoreU32LE(out_ + off, uint32_t(v));
  return true;
}

bool FieldGenerator::OpCount(uint32_t off, uint32_t cap) {
  const uint32_t n = rng_.Chance(90) ? rng_.Below(7) : rng_.Below(cap + 1);
  return SetBits(off, 2, 1, 9, n);
}

bool FieldGenerator::TimeWithCounter(uint32_t off) {
  const uint32_t prevTime = PrevU32(off);
  Tm(off, prevTime / 100, Pres::P, Sign::SQ);
  const uint32_t t = CurU32(off);
  const uint32_t base = prev_ && prevTime / 100 == t ? prevTime % 100 + 1 : 0;
  const uint32_t n = rng_.Chance(40) ? base : rng_.Below(100);
  StoreU32LE(out_ + off, t * 100 + n % 100);
  return true;
}

// A non-zero price near `near` that no level of the side has.
int32_t FieldGenerator::NewPrice(int32_t near, const Level* side, int count) {
  for (;;) {
    const int32_t price = (near ? near : 1000 + int32_t(rng_.Below(100000))) +
                          int32_t(rng_.Below(41)) - 20;
    bool taken = price == 0;
    for (int i = 0; i < count && !taken; ++i) taken = side[i].price == price;
    if (!taken) return price;
  }
}

// A side made as a server would move it: levels kept, re-volumed, taken
// from elsewhere in the previous side, or new. Non-zero prices stay
// distinct, so that a later changed form has one order to sort into.
bool FieldGenerator::FullLevels(uint32_t off, int n) {
  Level prev[kMaxFullLevels], side[kMaxFullLevels];
  LoadSide(prev_, off, n, prev);
  if (rng_.Chance(20)) return CopyPrev(off, off, uint32_t(12 * n));
  int j = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t pick = rng_.Below(4);
    Level l;
    if (pick == 0 && j < n) {
      l = prev[j++];
    } else if (pick == 1 && j < n) {
      l = {prev[j++].price, int64_t(Magnitude(40))};
    } else if (pick == 2) {
      const int k = int(rng_.Below(uint32_t(n)));
      l = {prev[k].price, rng_.Chance(50) ? prev[k].volume : int64_t(Magnitude(40))};
      j = k + 1;
    } else {
      l = {NewPrice(prev[0].price, side, i), int64_t(Magnitude(40))};
    }
    for (int q = 0; q < i && l.price; ++q)
      if (side[q].price == l.price) l.price = NewPrice(prev[0].price, side, i);
    side[i] = l;
  }
  for (int i = 0; i < n; ++i) StoreLevel(out_ + off + 12 * i, side[i]);
  return true;
}

bool FieldGenerator::ChangedLevels(uint32_t off, int n, bool bid) {
  Level prev[kMaxChangedLevels], side[kMaxChangedLevels];
  LoadSide(prev_, off, n, prev);
  if (rng_.Chance(15)) return CopyPrev(off, off, uint32_t(12 * n));
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t pick = rng_.Below(4);
    if (pick == 0) continue;  // removed
    side[kept++] = pick == 1 ? Level{prev[i].price, int64_t(Magnitude(40))} : prev[i];
  }
  Level all[kMaxChangedLevels * 2];
  std::memcpy(all, prev, sizeof(Level) * size_t(n));
  for (int i = kept; i < n; ++i) {
    std::memcpy(all + n, side, sizeof(Level) * size_t(i));
    side[i] = {NewPrice(prev[0].price, all, n + i), int64_t(Magnitude(40))};
  }
  SortLevels(side, n, bid);
  for (int i = 0; i < n; ++i) StoreLevel(out_ + off + 12 * i, side[i]);
  return true;
}

}  // namespace quill::encoders
