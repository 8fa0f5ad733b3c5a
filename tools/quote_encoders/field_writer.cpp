#include "field_writer.h"

#include <cstring>

namespace quill::encoders {

// The decoder keeps the low byte of base + difference; without a sign bit
// the difference goes as the byte distance upwards.
bool FieldWriter::D8(uint32_t off, uint8_t base, int mode, Pres p, Sign s) {
  const uint8_t v = CurU8(off);
  const bool sign = SignBit(s);
  const int32_t value = sign ? int32_t(v) : int32_t(base) + int32_t(uint8_t(v - base));
  return WriteDelta32(value, base, w_, mode, p == Pres::A, sign) >= 0;
}

bool FieldWriter::F32(uint32_t off, uint32_t baseBits) {
  float v, base;
  std::memcpy(&v, cur_ + off, 4);
  std::memcpy(&base, &baseBits, 4);
  return WriteFloat(v, base, w_, false) >= 0;
}

// A value below its base in a continuation goes as its mirror above the
// base, which the decoder folds back.
bool FieldWriter::Falling(uint32_t off, int32_t base, int mode, Pres p, Sign s) {
  const int32_t v = CurI32(off);
  const int32_t sent = cont_ && v < base ? int32_t(2 * uint32_t(base) - uint32_t(v)) : v;
  int32_t decoded = p == Pres::P && sent == base ? base : sent;
  if (cont_ && decoded > base) decoded = int32_t(2 * uint32_t(base) - uint32_t(decoded));
  if (decoded != v) return false;
  return WriteDelta32(sent, base, w_, mode, p == Pres::A, SignBit(s)) >= 0;
}

bool FieldWriter::OpCount(uint32_t off, uint32_t cap) {
  const uint32_t n = FieldBits(off, 2, 1, 9);
  if (n > cap) return false;
  return WriteDelta32(int32_t(n), 0, w_, kLenMode2, true, false) >= 0;
}

bool FieldWriter::TimeWithCounter(uint32_t off) {
  const uint32_t time = CurU32(off), prevTime = PrevU32(off);
  const uint32_t t = time / 100;
  if (SecondsToHms(HmsToSeconds(t)) != t) return false;  // not a clock time the coding keeps
  if (WriteTimeDelta(t, prevTime / 100, w_, false, SignBit(Sign::SQ)) < 0) return false;
  const int32_t base = prev_ && prevTime / 100 == t ? int32_t(prevTime % 100 + 1) : 0;
  return WriteDelta32(int32_t(time % 100), base, w_, kLenMode2, false, true) >= 0;
}

// Full form: each level is a copy of the previous level under the cursor,
// that level with a new volume, a previous level found by its price, or a
// new level.
bool FieldWriter::FullLevels(uint32_t off, int n) {
  if (n < 1 || n > kMaxFullLevels) return false;
  Level prev[kMaxFullLevels], target[kMaxFullLevels];
  LoadSide(prev_, off, n, prev);
  LoadSide(cur_, off, n, target);
  bool same = true;
  for (int i = 0; i < n; ++i) same = same && target[i] == prev[i];
  w_.WriteValue(same ? 0 : 1, 1);
  if (same) return true;

  enum Kind { kCopy, kCursor, kIndex, kNew };
  struct Step {
    Kind kind;
    int k;  // the previous level used
  } steps[kMaxFullLevels];
  uint32_t mask = 0;
  int j = 0;
  for (int i = 0; i < n; ++i) {
    Step& st = steps[i];
    if (j < n && target[i] == prev[j]) {
      st = {kCopy, j++};
      continue;
    }
    mask |= 1u << i;
    if (j < n && target[i].price == prev[j].price) {
      st = {kCursor, j++};
      continue;
    }
    int k = -1;
    for (int q = 0; q < n; ++q)
      if (prev[q].price == target[i].price && (k < 0 || prev[q].volume == target[i].volume)) k = q;
    if (k >= 0) {
      st = {kIndex, k};
      j = k + 1;
    } else {
      st = {kNew, 0};
    }
  }
  const int head = n < 5 ? n : 5;
  w_.WriteValue(mask & 1, 1);
  const uint32_t headBits = (mask >> 1) & LowMask(head - 1);
  w_.WriteValue(headBits ? 1 : 0, 1);
  if (headBits) w_.WriteValue(headBits, uint32_t(head - 1));
  if (n > 5) {
    const uint32_t tailBits = mask >> 5;
    w_.WriteValue(tailBits ? 1 : 0, 1);
    if (tailBits) w_.WriteValue(tailBits, uint32_t(n - 5));
  }
  for (int i = 0; i < n; ++i) {
    const Step& st = steps[i];
    const Level& want = target[i];
    switch (st.kind) {
      case kCopy: break;
      case kCursor:
        w_.WriteValue(1, 1);
        if (WriteDelta64(want.volume, prev[st.k].volume, w_, kLenMode2, true, true) < 0) return false;
        break;
      case kIndex: {
        const bool sameVolume = want.volume == prev[st.k].volume;
        w_.WriteValue(0b10, 2);  // x = 0, y = 1
        w_.WriteValue(uint32_t(st.k), 4);
        w_.WriteValue(sameVolume ? 1 : 0, 1);
        if (!sameVolume && WriteDelta64(want.volume, prev[st.k].volume, w_, kLenMode2, true, true) < 0)
          return false;
        break;
      }
      case kNew:
        w_.WriteValue(0, 2);  // x = 0, y = 0
        if (WriteDelta32(want.price, prev[0].price, w_, kLenMode2, true, true) < 0 ||
            WriteDelta64(want.volume, 0, w_, kLenMode2, true, true) < 0)
          return false;
        break;
    }
  }
  return true;
}

// Changed form: previous levels whose price is still wanted stay (with a new
// volume where it changed), the others are removed, and the wanted levels
// left over come as new levels. The decoder sorts the side, so the wanted
// side must be in the side's order; what the decoder would make is checked
// before anything is written.
bool FieldWriter::ChangedLevels(uint32_t off, int n, bool bid) {
  if (n < 1 || n > kMaxChangedLevels) return false;
  Level prev[kMaxChangedLevels], target[kMaxChangedLevels], side[kMaxChangedLevels];
  LoadSide(prev_, off, n, prev);
  LoadSide(cur_, off, n, target);
  bool same = true;
  for (int i = 0; i < n; ++i) same = same && target[i] == prev[i];
  if (same) {
    w_.WriteValue(0, 1);
    return true;
  }
  int matchOf[kMaxChangedLevels];  // the wanted level a previous one becomes, or -1
  bool used[kMaxChangedLevels] = {};
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    int match = -1;
    for (int t = 0; t < n && match < 0; ++t)
      if (!used[t] && target[t] == prev[i]) match = t;
    for (int t = 0; t < n && match < 0; ++t)
      if (!used[t] && target[t].price == prev[i].price) match = t;
    matchOf[i] = match;
    if (match >= 0) {
      used[match] = true;
      side[kept++] = target[match];
    }
  }
  for (int t = 0, s = kept; t < n; ++t)
    if (!used[t]) side[s++] = target[t];
  SortLevels(side, n, bid);
  for (int i = 0; i < n; ++i)
    if (!(side[i] == target[i])) return false;

  w_.WriteValue(1, 1);
  for (int i = 0; i < n; ++i) {
    const int t = matchOf[i];
    if (t < 0) {
      w_.WriteValue(0b11, 2);  // removed
    } else if (target[t] == prev[i]) {
      w_.WriteValue(0, 1);
    } else {
      w_.WriteValue(0b01, 2);  // kept, new volume
      if (WriteDelta64(target[t].volume, prev[i].volume, w_, kLenMode2, true, true) < 0) return false;
    }
  }
  for (int t = 0; t < n; ++t)
    if (!used[t] && (WriteDelta32(target[t].price, prev[0].price, w_, kLenMode2, true, true) < 0 ||
                     WriteDelta64(target[t].volume, 0, w_, kLenMode2, true, false) < 0))
      return false;
  return true;
}

}  // namespace quill::encoders
