// Deterministic synthetic records for every record codec, made by walking
// the codec's own field list: each field gets a value the coding can carry,
// unchanged, zero or a difference of some length class, so that a
// generated list or push exercises every branch of its codec (absent and
// present fields, the continuation forms, the level operations).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "record_coding.h"

namespace quill::encoders {

using namespace quill::codec;

// SplitMix64: small, fast and the same on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n ? uint32_t(Next() % n) : 0; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

class FieldGenerator : public RecordFields {
 public:
  FieldGenerator(Rng& rng, uint8_t* out, const uint8_t* prev, bool continuation, bool relativeIds)
      : RecordFields(out, prev), rng_(rng), out_(out), cont_(continuation), relative_(relativeIds) {}

  bool Cont() const { return cont_; }
  bool Relative() const { return relative_; }
  bool Begin() { return !cont_ || prev_; }

  bool D32(uint32_t off, int32_t base, int mode, Pres p, Sign s);
  bool D8(uint32_t off, uint8_t base, int mode, Pres p, Sign s);
  bool D64(uint32_t off, int64_t base, int mode, Pres p, Sign s) { return Put64(off, base, p, s, false); }
  bool D64x(uint32_t off, int64_t base, int mode, Pres p, Sign s) { return Put64(off, base, p, s, true); }
  bool Dt(uint32_t off, uint32_t base, Pres p, Sign s);
  bool Tm(uint32_t off, uint32_t base, Pres p, Sign s);
  bool F32(uint32_t off, uint32_t baseBits);
  bool RawBits(uint32_t off, int width, int shift, int n) {
    return SetBits(off, width, shift, n, uint32_t(rng_.Next()));
  }
  bool D32Bits(uint32_t off, int width, int shift, int n, int, Sign) { return RawBits(off, width, shift, n); }
  bool SetBits(uint32_t off, int width, int shift, int n, uint32_t value) {
    const uint32_t mask = LowMask(n) << shift;
    StoreField(out_ + off, width, (LoadField(out_ + off, width) & ~mask) | ((value << shift) & mask));
    return true;
  }
  template <class Wanted>
  bool Choice(bool& bit, Wanted&&, bool zeroAllowed = true) {
    bit = !zeroAllowed || rng_.Chance(60);
    return true;
  }
  bool CopyPrev(uint32_t dst, uint32_t src, uint32_t len) {
    if (prev_) std::memcpy(out_ + dst, prev_ + src, len);
    else std::memset(out_ + dst, 0, len);
    return true;
  }
  bool Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s);
  bool Count(uint32_t off, int32_t base, int mode, Pres p, Sign s, int32_t cap);
  bool OpCount(uint32_t off, uint32_t cap);
  bool TimeWithCounter(uint32_t off);
  bool FullLevels(uint32_t off, int n);
  bool ChangedLevels(uint32_t off, int n, bool bid);

 private:
  // A difference of a random length class, mostly short.
  uint64_t Magnitude(int maxBits);
  template <class T>
  T Pick(T base, Pres p, Sign s, int maxBits, bool scaled);
  bool Put64(uint32_t off, int64_t base, Pres p, Sign s, bool scaled);
  uint32_t PickCount(uint32_t base, Pres p, Sign s, uint32_t freshFrom, uint32_t freshSpan, uint32_t step);
  int32_t NewPrice(int32_t near, const Level* side, int count);

  Rng& rng_;
  uint8_t* out_;
  bool cont_;
  bool relative_;
};

// count records of the codec as a list (each record after the first may
// continue the one before; continuation[i] says which), or one push
// against prev.
template <class Codec>
std::vector<typename Codec::Record> GenerateList(Rng& rng, int count, std::vector<bool>& continuation,
                                                 int continuationPercent = 50) {
  using Record = typename Codec::Record;
  std::vector<Record> records(size_t(count > 0 ? count : 0));
  std::memset(static_cast<void*>(records.data()), 0, sizeof(Record) * records.size());
  continuation.assign(records.size(), false);
  auto* bytes = reinterpret_cast<uint8_t*>(records.data());
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* cur = bytes + sizeof(Record) * i;
    continuation[i] = i > 0 && rng.Chance(uint32_t(continuationPercent));
    FieldGenerator g(rng, cur, i ? cur - sizeof(Record) : nullptr, continuation[i], true);
    CodeRecord<Codec>(g);
  }
  return records;
}

template <class Codec>
typename Codec::Record GeneratePush(Rng& rng, const typename Codec::Record* prev, bool continuation) {
  typename Codec::Record record;
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
  FieldGenerator g(rng, reinterpret_cast<uint8_t*>(&record), reinterpret_cast<const uint8_t*>(prev),
                   continuation && prev, false);
  CodeRecord<Codec>(g);
  return record;
}

}  // namespace quill::encoders
