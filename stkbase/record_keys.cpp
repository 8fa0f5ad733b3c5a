/*
 * Reads stock keys, dates and sort keys straight out of packed little-endian records, at byte
 * offsets chosen by data kind. The kind predicates at the top sort kinds into families, and the
 * later functions fall back on them where a kind has no case of its own. OrderKey and DateOf read
 * the same date or time field of a record, and a date in DateOf's form is what SpanOf divides into
 * block numbers. No state is held, so calls may come in any order.
 */
#include "record_keys.h"

#include <algorithm>

#include "byte_io.h"
#include "market_time.h"

using namespace quill;

namespace stkrec {

int KeyOffsetOfKind(unsigned kind) {
  switch (kind) {
    case DATAKIND_KDATA:
    case DATAKIND_EXRIGHTS:
    case DATAKIND_REPORT:
    case DATAKIND_TRADE:
    case DATAKIND_KDATA_MIN_SHORT:
    case DATAKIND_KDATA_MIN_LONG:
      return 0;
    case DATAKIND_MINUTE:
      return 4;
    default:
      return -1;
  }
}

// The ranges compare the numeric values of the constants, so a new kind numbered inside one joins
// it without any edit here.
bool KindStartsWithStockId(unsigned kind) {
  return (kind >= DATAKIND_FUNDFLOW_MIN && kind <= DATAKIND_WAV2ZN_B) ||
         (kind >= DATAKIND_FUNDACTION && kind <= DATAKIND_FUNDFORECAST) ||
         (kind >= DATAKIND_QUILLLT && kind <= DATAKIND_KEYFINANCE) || kind == DATAKIND_PAIDDATA ||
         kind == DATAKIND_SIMUKLINE || (kind >= DATAKIND_CLOSEARG && kind <= DATAKIND_QUILLTRANS);
}

bool IsSeriesKind(unsigned kind) {
  return KeyOffsetOfKind(kind) >= 0 || kind == DATAKIND_TICKS || kind == DATAKIND_ORDERQUEUE ||
         KindStartsWithStockId(kind);
}

bool IsIntradayKind(unsigned kind) {
  switch (kind) {
    case DATAKIND_REPORT:
    case DATAKIND_MINUTE:
    case DATAKIND_TRADE:
    case DATAKIND_TICKS:
    case DATAKIND_ORDERQUEUE:
    case DATAKIND_FUNDFLOW_MIN:
    case DATAKIND_WAV2ZN:
    case DATAKIND_FUNDACTION:
    case DATAKIND_FUNDFORECAST:
    case DATAKIND_QUILLLT:
    case DATAKIND_CLOSEARG:
    case DATAKIND_QUILLTRANS:
      return true;
    default:
      return false;
  }
}

namespace {
// A negative time would turn into a huge unsigned key and sort last; as 0 it counts as no valid
// key, which InsertSort refuses.
uint64_t TimeKey(int32_t t) { return t > 0 ? uint64_t(uint32_t(t)) : 0; }
uint64_t DateTime(uint32_t date, uint32_t time) { return date ? (uint64_t(date) << 32) | time : 0; }
// Offset of the calendar time of the kinds ordered by time, else -1.
int TimeOffsetOfKind(unsigned kind) {
  switch (kind) {
    case DATAKIND_REPORT: return 24;
    case DATAKIND_MINUTE: return 15;
    case DATAKIND_TRADE: return 11;
    case DATAKIND_TICKS: return 4;
    case DATAKIND_ORDERQUEUE: return 0;
    default: return -1;
  }
}
}  // namespace

uint64_t OrderKey(unsigned kind, const uint8_t* r) {
  switch (kind) {
    case DATAKIND_KDATA:
    case DATAKIND_EXRIGHTS:
    case DATAKIND_KDATA_MIN_SHORT:
    case DATAKIND_KDATA_MIN_LONG:
      return LoadU32LE(r + 11);
    case DATAKIND_REPORT:
    case DATAKIND_MINUTE:
    case DATAKIND_TRADE:
      return TimeKey(int32_t(LoadU32LE(r + TimeOffsetOfKind(kind))));
    case DATAKIND_TICKS: {
      uint64_t t = TimeKey(int32_t(LoadU32LE(r + 4)));
      // The time fills the high half and the record's first integer the low half, so ticks of one
      // second stay distinct and ordered.
      return t ? (t << 32) | LoadU32LE(r) : 0;
    }
    case DATAKIND_ORDERQUEUE: {
      // Both sides of one moment are kept.
      uint64_t t = TimeKey(int32_t(LoadU32LE(r)));
      return t ? (t << 8) | r[7] : 0;
    }
    // This kind also passes KindStartsWithStockId, so without its own case the default would read
    // the date at offset 4 instead of 14.
    case DATAKIND_PAIDDATA: return DateTime(LoadU32LE(r + 14), 0);
    case DATAKIND_KEYFINANCE:
    case DATAKIND_SIMUKLINE:
    case DATAKIND_CLOSEARG:
    case DATAKIND_CLOSEARG_B:
      return DateTime(LoadU32LE(r + 4), LoadU32LE(r + 10));
    case DATAKIND_QUILLTRANS: {
      uint32_t date = LoadU32LE(r + 4);
      if (!date) return 0;
      // Packs 25 bits of date, 18 of the field at 14 and 21 of the field at 10 into exactly 64; a
      // date such as 20240131 fits, being below 33554432.
      return (uint64_t(date & 0x1FFFFFF) << 39) | (uint64_t(LoadU32LE(r + 14) & 0x3FFFF) << 21) |
             (LoadU32LE(r + 10) & 0x1FFFFF);
    }
    default:
      if (KindStartsWithStockId(kind)) return DateTime(LoadU32LE(r + 4), LoadU32LE(r + 8));
      return 0;
  }
}

DWORD DateOf(unsigned kind, const uint8_t* r) {
  if (int at = TimeOffsetOfKind(kind); at >= 0) {
    int32_t t = int32_t(LoadU32LE(r + at));
    return t > 0 ? DWORD(mkt::CstDate(t)) : 0;
  }
  switch (kind) {
    case DATAKIND_KDATA:
    case DATAKIND_EXRIGHTS:
    case DATAKIND_KDATA_MIN_SHORT:
    case DATAKIND_KDATA_MIN_LONG:
      return LoadU32LE(r + 11);
    case DATAKIND_PAIDDATA: return LoadU32LE(r + 14);
    default: return KindStartsWithStockId(kind) ? LoadU32LE(r + 4) : 0;
  }
}

uint32_t SpanOf(unsigned kind, DWORD date) {
  uint32_t span;
  switch (kind) {
    case DATAKIND_EXRIGHTS:
    case DATAKIND_KEYFINANCE:
    case DATAKIND_PAIDDATA:
      return 0;
    case DATAKIND_KDATA_MIN_SHORT:
    case DATAKIND_KDATA_MIN_LONG:
      span = date / 10000;  // (year - 1990) * 10000 + MMDD
      break;
    default:
      // 20240131 gives 20240131 for an intraday kind but 202401 for a day series.
      span = IsIntradayKind(kind) ? date : date / 100;
      break;
  }
  // Dates too large for the limit all share the last block.
  return std::min(span, kMaxSpan);
}

std::string RecordStockKey(unsigned kind, const uint8_t* r) {
  int at = KeyOffsetOfKind(kind);
  if (at < 0) return {};
  std::string key;
  // Stops at a zero byte or after ten characters, so an unterminated key cannot run into the next
  // field.
  for (size_t i = 0; i < 10 && r[at + int(i)]; ++i) {
    char c = char(r[at + int(i)]);
    key += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
  return key;
}

}  // namespace stkrec
