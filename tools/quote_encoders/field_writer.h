// The field coder that encodes, as the quote servers do: each operation of
// the record codecs writes its field of a given record so that the decoder
// reads that record back. Where the coding leaves a choice (a presence bit,
// the ×100 bit, how a price level is reached) the writer takes the shortest
// plain form. A record the coding cannot carry (a continuation whose low
// rose, a negative difference without a sign bit) makes the encode fail.
#pragma once

#include <cstdint>
#include <vector>

#include "record_coding.h"

namespace quill::encoders {

using namespace quill::codec;

class FieldWriter : public RecordFields {
 public:
  FieldWriter(BitWriter& w, const uint8_t* record, const uint8_t* prev, bool continuation,
              bool relativeIds)
      : RecordFields(record, prev), w_(w), cont_(continuation), relative_(relativeIds) {}

  bool Cont() const { return cont_; }
  bool Relative() const { return relative_; }

  bool Begin() {
    w_.WriteValue(cont_ ? 1 : 0, 1);
    return !cont_ || prev_;
  }

  bool D32(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
    return WriteDelta32(CurI32(off), base, w_, mode, p == Pres::A, SignBit(s)) >= 0;
  }
  bool D8(uint32_t off, uint8_t base, int mode, Pres p, Sign s);
  bool D64(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    return WriteDelta64(CurI64(off), base, w_, mode, p == Pres::A, SignBit(s)) >= 0;
  }
  bool D64x(uint32_t off, int64_t base, int mode, Pres p, Sign s) {
    return WriteDelta64Scaled(CurI64(off), base, w_, true, mode, p == Pres::A, SignBit(s)) >= 0;
  }
  // A date or time goes as a day or second count; one that does not come
  // back from its count (31 February, 10:75:00) cannot be sent.
  bool Dt(uint32_t off, uint32_t base, Pres p, Sign s) {
    const uint32_t v = CurU32(off), day = DateToDayNumber(v);
    if ((day ? DayNumberToDate(day) : 0) != v) return false;
    return WriteDateDelta(v, base, w_, p == Pres::A, SignBit(s)) >= 0;
  }
  bool Tm(uint32_t off, uint32_t base, Pres p, Sign s) {
    const uint32_t v = CurU32(off);
    if (SecondsToHms(HmsToSeconds(v)) != v) return false;
    return WriteTimeDelta(v, base, w_, p == Pres::A, SignBit(s)) >= 0;
  }
  bool F32(uint32_t off, uint32_t baseBits);
  bool RawBits(uint32_t off, int width, int shift, int n) {
    w_.WriteValue(FieldBits(off, width, shift, n), uint32_t(n));
    return true;
  }
  bool D32Bits(uint32_t off, int width, int shift, int n, int mode, Sign s) {
    return WriteDelta32(int32_t(FieldBits(off, width, shift, n)), 0, w_, mode, true, SignBit(s)) >= 0;
  }
  // An implied field must already hold what the decoder will put there.
  bool SetBits(uint32_t off, int width, int shift, int n, uint32_t value) {
    return FieldBits(off, width, shift, n) == (value & LowMask(n));
  }
  template <class Wanted>
  bool Choice(bool& bit, Wanted&& wanted, bool = true) {
    bit = wanted();
    w_.WriteValue(bit ? 1 : 0, 1);
    return true;
  }
  bool CopyPrev(uint32_t dst, uint32_t src, uint32_t len) { return CurEqualsPrev(dst, src, len); }
  bool Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s);
  bool Count(uint32_t off, int32_t base, int mode, Pres p, Sign s, int32_t) {
    return D32(off, base, mode, p, s);
  }
  bool OpCount(uint32_t off, uint32_t cap);
  bool TimeWithCounter(uint32_t off);
  bool FullLevels(uint32_t off, int n);
  bool ChangedLevels(uint32_t off, int n, bool bid);

 private:
  bool SignBit(Sign s) const { return SignBitOf(s, cont_); }
  uint32_t FieldBits(uint32_t off, int width, int shift, int n) const {
    return (LoadField(cur_ + off, width) >> shift) & LowMask(n);
  }

  BitWriter& w_;
  bool cont_;
  bool relative_;
};

// The encoders' skeleton. continuation[i] (none: all 0) says which records
// of a list continue the one before; the first cannot.
template <class Codec>
bool EncodeListOf(const typename Codec::Record* records, int count, const std::vector<bool>& continuation,
                  BitWriter& w) {
  using Record = typename Codec::Record;
  if (!records || count <= 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(records);
  for (int i = 0; i < count; ++i) {
    const uint8_t* cur = bytes + sizeof(Record) * size_t(i);
    const bool cont = size_t(i) < continuation.size() && continuation[size_t(i)];
    FieldWriter fw(w, cur, i ? cur - sizeof(Record) : nullptr, cont, true);
    if (!CodeRecord<Codec>(fw)) return false;
  }
  return true;
}

template <class Codec>
bool EncodePushOf(const typename Codec::Record& record, const typename Codec::Record* prev,
                  bool continuation, BitWriter& w) {
  FieldWriter fw(w, reinterpret_cast<const uint8_t*>(&record), reinterpret_cast<const uint8_t*>(prev),
                 continuation, false);
  return CodeRecord<Codec>(fw);
}

}  // namespace quill::encoders
