// The records as the quote servers' data sets carry them, decoded. Packed
// little-endian structures in memory, each beginning with the 14-byte
// RecordHeader. Raw prices are i32 in units of 10^(p - 2) of the record's
// price code p; volumes are i64 in the record's volume units; amounts are
// i64 currency units. The records that packets carry byte for byte live in
// packet_records.h with the other packet layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "packet_records.h"

namespace quill::codec {

#pragma pack(push, 1)

// Shared field groups.
struct OpenHighLow {
  int32_t m_nOpen;
  int32_t m_nHigh;
  int32_t m_nLow;
};
static_assert(sizeof(OpenHighLow) == 12);

// Packing removes the four bytes that would otherwise align m_nVolume, giving 4 + 8 + 8 = 20 bytes
// instead of 24. Both 64-bit fields can therefore be misaligned, so copy them out rather than
// pointing an int64_t pointer at them.
struct PriceVolumeAmount {
  int32_t m_nPrice;
  int64_t m_nVolume;  // cumulative
  int64_t m_nAmount;  // cumulative
};
static_assert(sizeof(PriceVolumeAmount) == 20);

// Twelve bytes a level without padding, so an array of five takes 60 bytes and one of ten takes
// 120. The offsets of the fields after such arrays depend on this.
struct PriceLevel {
  int32_t m_nPrice;
  int64_t m_nVolume;
};
static_assert(sizeof(PriceLevel) == 12);

// Same layout as PriceLevel but a separate type, so the two don't convert into each other.
struct PriceQty {
  int32_t m_nPrice;
  int64_t m_nQuantity;
};
static_assert(sizeof(PriceQty) == 12);

struct QtyPair {
  int64_t m_nFirst;
  int64_t m_nSecond;
};
static_assert(sizeof(QtyPair) == 16);

struct L2Stats {
  int64_t m_nQuantityA;
  int64_t m_nValue1;
  int64_t m_nValue2;
  int32_t m_nCount1;
  int32_t m_nCount2;
};
static_assert(sizeof(L2Stats) == 32);

struct IndexStats {
  int64_t m_nValue1;
  int64_t m_nValue2;
  int32_t m_nCounts[3];
};
static_assert(sizeof(IndexStats) == 28);

// Quote snapshots.

struct StkL1Record {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  int64_t m_nQuantityA;
  int64_t m_nQuantityB;
  PriceLevel m_buy[5];
  PriceLevel m_sell[5];
};
static_assert(sizeof(StkL1Record) == 182);
// The header, prices and last trade take 14 + 12 + 20 = 46 bytes. Two quantities bring m_buy to
// 62, and five levels of 12 bytes bring m_sell to 122.
static_assert(offsetof(StkL1Record, m_nQuantityA) == 46 && offsetof(StkL1Record, m_buy) == 62 &&
              offsetof(StkL1Record, m_sell) == 122);

struct ReportRecord {
  RecordHeader m_header;
  PriceVolumeAmount m_last;
  // This single byte puts m_nQuantity at the odd offset 35.
  uint8_t m_nDirection;  // two bits as sent
  int64_t m_nQuantity;
};
static_assert(sizeof(ReportRecord) == 43);
static_assert(offsetof(ReportRecord, m_nDirection) == 34);

struct IndexQuoteRecord {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  IndexStats m_stats;
};
static_assert(sizeof(IndexQuoteRecord) == 74);
static_assert(offsetof(IndexQuoteRecord, m_stats) == 46);

struct L2QuoteRecord {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  L2Stats m_stats;
  int64_t m_nQuantityB;
  PriceLevel m_buy[10];
  PriceLevel m_sell[10];
};
static_assert(sizeof(L2QuoteRecord) == 326);
// The 32 bytes of m_stats run from 46 to 78 and m_nQuantityB to 86. Ten levels a side then put
// m_sell at 86 + 120 = 206 and the end at 326.
static_assert(offsetof(L2QuoteRecord, m_nQuantityB) == 78 && offsetof(L2QuoteRecord, m_buy) == 86 &&
              offsetof(L2QuoteRecord, m_sell) == 206);

// These 46 bytes have the same layout as the start of the stock, index, L2, Ah and futures quote
// records, so a field added here alone would break that match.
struct StkSnapRecord {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
};
static_assert(sizeof(StkSnapRecord) == 46);

struct AhQuoteRecord {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  int32_t m_nPrices[3];
  int64_t m_nQuantity;
};
static_assert(sizeof(AhQuoteRecord) == 66);
static_assert(offsetof(AhQuoteRecord, m_nPrices) == 46 && offsetof(AhQuoteRecord, m_nQuantity) == 58);

// There is no PriceVolumeAmount here, so m_nPrices starts at 26, where the other quotes hold the
// last price. Don't read this record through StkSnapRecord.
struct CurrencyRecord {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  int32_t m_nPrices[3];
};
static_assert(sizeof(CurrencyRecord) == 38);

struct Ex1HqRecord {
  RecordHeader m_header;
  int32_t m_nValues[9];
};
static_assert(sizeof(Ex1HqRecord) == 50);

// The futures family: L1 with one level a side, gold with three, L2 and
// IFtr with five; the IFtr2 sets add eight values.
struct FutL1Record {
  // The futures and gold records agree up to byte 66, where m_buy starts. m_sell follows at 66 +
  // 12 * levels: 78 for one level, 102 for three and 126 for five.
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  PriceQty m_priceQty;
  int64_t m_nQuantity;
  PriceLevel m_buy[1];
  PriceLevel m_sell[1];
};
static_assert(sizeof(FutL1Record) == 90);
static_assert(offsetof(FutL1Record, m_priceQty) == 46 && offsetof(FutL1Record, m_nQuantity) == 58 &&
              offsetof(FutL1Record, m_buy) == 66 && offsetof(FutL1Record, m_sell) == 78);

struct GoldL1Record {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  PriceQty m_priceQty;
  int64_t m_nQuantity;
  PriceLevel m_buy[3];
  PriceLevel m_sell[3];
};
static_assert(sizeof(GoldL1Record) == 138);
static_assert(offsetof(GoldL1Record, m_sell) == 102);

// IFtrL1Record is an alias of this type, so a change here alters both, and overloads can't tell
// them apart.
struct FutL2Record {
  RecordHeader m_header;
  OpenHighLow m_ohl;
  PriceVolumeAmount m_last;
  PriceQty m_priceQty;
  int64_t m_nQuantity;
  PriceLevel m_buy[5];
  PriceLevel m_sell[5];
};
static_assert(sizeof(FutL2Record) == 186);
static_assert(offsetof(FutL2Record, m_sell) == 126);
using IFtrL1Record = FutL2Record;

// The whole five-level quote comes first, so the header is reached through m_quote and the extra
// values start at 186.
struct IFtr2L1Record {
  FutL2Record m_quote;
  int32_t m_nValues[8];
};
static_assert(sizeof(IFtr2L1Record) == 218);

// Here the embedded quote has one level a side, so the same eight values start at 90 instead.
struct IFtr2L0Record {
  FutL1Record m_quote;
  int32_t m_nValues[8];
};
static_assert(sizeof(IFtr2L0Record) == 122);

// Packed to five bytes, which makes the four pairs 20 bytes and the record 14 + 20 = 34.
struct StkWeightPair {
  uint8_t m_nCode;
  int32_t m_nValue;
};
struct StkWeightRecord {
  RecordHeader m_header;
  StkWeightPair m_pairs[4];
};
static_assert(sizeof(StkWeightRecord) == 34);

struct MarginRecord {
  RecordHeader m_header;
  int32_t m_nValue;
  uint8_t m_nCode;
  int64_t m_nAmounts[10];
};
static_assert(sizeof(MarginRecord) == 99);

// K-line, minute, tick and reference series.

struct KLineRecord {
  RecordHeader m_header;
  int32_t m_nOpen;
  int32_t m_nHigh;
  int32_t m_nLow;
  int32_t m_nClose;
  // Volume and amount belong to this period alone, so they are separate fields here and not the
  // cumulative PriceVolumeAmount group.
  int64_t m_nVolume;  // of the period
  int64_t m_nAmount;  // of the period
  PriceQty m_priceQty;
};
static_assert(sizeof(KLineRecord) == 58);

struct MinuteRecord {
  RecordHeader m_header;
  // The volume and amount are running totals, so one minute's share is the difference from the
  // preceding record.
  PriceVolumeAmount m_last;
};
static_assert(sizeof(MinuteRecord) == 34);

struct FutMinuteRecord {
  RecordHeader m_header;
  PriceVolumeAmount m_last;
  PriceQty m_priceQty;
};
static_assert(sizeof(FutMinuteRecord) == 46);

// Time mode 1: the header's time is the trade's sequence number.
struct TickTradeRecord {
  RecordHeader m_header;
  // For example, 93005 stands for 09:30:05; subtracting two such values does not give seconds.
  uint32_t m_dwTradeTime;  // HHMMSS
  int32_t m_nPrice;
  int64_t m_nVolume;
  // Holds byte 30 so that m_nDirection stays at 31; removing it would shift the direction and
  // shrink the record.
  uint8_t m_reserved;
  uint8_t m_nDirection;  // direction code
};
static_assert(sizeof(TickTradeRecord) == 32);
static_assert(offsetof(TickTradeRecord, m_nDirection) == 31);

struct Dyn31Record {
  RecordHeader m_header;
  uint32_t m_dwTime;  // HHMMSS
  uint8_t m_flags;    // bits 0-3
  int32_t m_nPrice;
  int64_t m_nQuantity;
};
static_assert(sizeof(Dyn31Record) == 31);

// The first 35 bytes match ReportRecord, but a pair of quantities follows where that record has
// one.
struct FutTickRecord {
  RecordHeader m_header;
  PriceVolumeAmount m_last;
  uint8_t m_nDirection;
  QtyPair m_qty;
};
static_assert(sizeof(FutTickRecord) == 51);
static_assert(offsetof(FutTickRecord, m_qty) == 35);

// Ratios are kept * 10000.
struct ExRightsRecord {
  RecordHeader m_header;
  uint32_t m_dwExDate;
  // The second ratio is stored before the first, at 18 and 26, so fill these by name and not by
  // position. A ratio of 0.5 is kept as 5000.
  int64_t m_nSecondRatio;
  int64_t m_nFirstRatio;
  uint8_t m_flags[4];
  int64_t m_nAmounts[8];
};
static_assert(sizeof(ExRightsRecord) == 102);
static_assert(offsetof(ExRightsRecord, m_nFirstRatio) == 26 && offsetof(ExRightsRecord, m_nAmounts) == 38);

// Order queues.

struct OrderQueueRecord {
  RecordHeader m_header;
  int32_t m_nOrders;
  int32_t m_nPrice;
  // Bounds the entries of m_nVolumes in use. Loop by this count and not by m_nOrders, which has no
  // stated limit of 50.
  int32_t m_nListed;  // at most 50
  int64_t m_nVolumes[50];
};
static_assert(sizeof(OrderQueueRecord) == 426);

struct FutOrderQueueRecord {
  RecordHeader m_header;
  int32_t m_nPrice;
  int32_t m_nListed;  // at most 10
  int64_t m_nVolumes[10];
};
static_assert(sizeof(FutOrderQueueRecord) == 102);

// Word: bits 0-2 type, 3-11 position, 12-31 number of orders.
struct OrderQueueOp {
  // Type 2 at position 3 with 5 orders packs as 2 + (3 << 3) + (5 << 12) = 20506. The widths allow
  // positions up to 511 and order counts up to 1048575.
  uint32_t m_dwWord;
  int32_t m_nPrice;
  int64_t m_nVolume;
};
static_assert(sizeof(OrderQueueOp) == 16);

enum : uint32_t {
  // Smaller than the 511 that the nine count bits of m_wFlags can express, so code that indexes
  // m_ops must bound the count by this.
  kOrderQueueExMaxOps = 420,
  // The operation codes fit the three type bits and start at 1, so a zeroed word matches none of
  // them.
  kOqOpSetLevel = 1,
  kOqOpAppend = 2,
  kOqOpReplace = 3,
  kOqOpClear = 4,
  kOqOpRemove = 5,
};

struct OrderQueueExRecord {
  RecordHeader m_header;
  int32_t m_nSequence;
  // The count is (m_wFlags >> 1) & 0x1FF: a value of 7 means reset with three operations.
  uint16_t m_wFlags;  // bit 0 reset, bits 1-9 operation count
  OrderQueueOp m_ops[kOrderQueueExMaxOps];
};
// The operations start at 20, and 420 of 16 bytes add 6720. The array is always full size in
// memory, however few operations are in use.
static_assert(sizeof(OrderQueueExRecord) == 6740);

// Fund-flow and indicator series.

struct Wav2CjRecord {
  RecordHeader m_header;
  SFundFlowGroup m_groups[7];
};
// Leaves 280 bytes after the header, so SFundFlowGroup must stay at 40 bytes.
static_assert(sizeof(Wav2CjRecord) == 294);

struct DdxSnapRecord {
  RecordHeader m_header;
  int64_t m_nValue1;
  int32_t m_nValue2;
  int64_t m_nValue3;
  int64_t m_nValue4;
  int32_t m_a[4];
  int32_t m_b[4];
  int64_t m_c[4];
  int64_t m_d[4];
  int64_t m_e[4];
  int64_t m_f[4];
};
static_assert(sizeof(DdxSnapRecord) == 202);
// The 32-bit arrays m_a and m_b fill 42 to 74; four 64-bit arrays of 32 bytes each then run to
// 202.
static_assert(offsetof(DdxSnapRecord, m_a) == 42 && offsetof(DdxSnapRecord, m_c) == 74 &&
              offsetof(DdxSnapRecord, m_f) == 170);

struct Wav2ZnRecord {
  RecordHeader m_header;
  uint32_t m_dwBits;
  int32_t m_nPrices[9];
  uint32_t m_dwTime1;  // HHMMSS
  uint32_t m_dwTime2;  // HHMMSS
  int32_t m_nValues[4];
};
static_assert(sizeof(Wav2ZnRecord) == 78);

struct GzPriceRecord {
  RecordHeader m_header;
  int32_t m_nValue;
  int32_t m_nPrice1;
  int32_t m_nPrice2;
};
static_assert(sizeof(GzPriceRecord) == 26);

// QuillLtRecord is another name for this same type, so a layout change affects both.
struct QuillCjRecord {
  RecordHeader m_header;
  int32_t m_nValues[10];
};
static_assert(sizeof(QuillCjRecord) == 54);
using QuillLtRecord = QuillCjRecord;

struct QuillForecastRecord {
  RecordHeader m_header;
  int32_t m_nPrice;
  int32_t m_nValues[6];
};
static_assert(sizeof(QuillForecastRecord) == 42);

#pragma pack(pop)

using ::CloseArgRecord;
using ::KeyFinanceRecord;
using ::PaidDataRecord;
using ::SimuKlineRecord;
using ::SortRecord;
using ::WavTransRecord;

}  // namespace quill::codec
