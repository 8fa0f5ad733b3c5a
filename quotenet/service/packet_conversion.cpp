/*
 * Turns decoded server records into the packets handed to the terminal. ConvertListRecords and
 * ConvertPushRecord look up the packet kind of a dynamic id, make a packet in the context's buffer
 * and let ConvertOne pick the converter that fills each record slot. The converters share
 * ScalePrice, CalendarTime and StockKey for the fields they have in common. Order queue operations
 * are the stateful part: COrderQueueSides keeps one stock's buy and sell queue between calls, so
 * its records must be applied in the order they arrive.
 */
#include "packet_conversion.h"

#include <cmath>
#include <cstring>

#include "diag.h"
#include "dynamic_ids.h"
#include "market_time.h"
#include "text_codec.h"

namespace quill::qn {
namespace {

using namespace codec;

// 10^(p - 2) for the eight price codes, as the run-time power function
// gives them.
struct PriceDivisors {
  double value[8];
  PriceDivisors() {
    // Code 0 divides by 0.01 and so multiplies by 100, code 2 divides by 1, and code 4 divides by
    // 100, which turns a raw 12345 into 123.45.
    for (int p = 0; p < 8; ++p) value[p] = std::pow(10.0, p - 2);
  }
};
const PriceDivisors kDivisors;

int32_t CalendarTime(uint32_t date, uint32_t hhmmss) { return mkt::MakeTimeClamped(date, hhmmss); }

// Volumes and amounts are 64-bit while a float keeps 24 significant bits, so a large value arrives
// rounded: 16777217 becomes 16777216.
float F(int64_t v) { return float(v); }

// The stock's key text: the first 10 characters of its market code; and,
// for reports, its name (12 bytes, cut on a character) from the same
// stock object.
void StockKey(const ConversionContext& ctx, uint32_t stkId, char key[kStockKeySize], char* name = nullptr) {
  // Both fields are cleared before the lookup, so a missing receiver or an unknown stock leaves
  // empty strings and not old buffer contents.
  std::memset(key, 0, kStockKeySize);
  if (name) std::memset(name, 0, 13);
  IStkReceiver* receiver = ctx.index ? ctx.index->Receiver() : nullptr;
  if (!receiver) return;
  StockRef stock(receiver->GetStockById(stkId));
  if (!stock) return;
  if (const char* text = stock->GetStockMarketCode()) SetStockKey(key, std::string_view(text, strnlen(text, 16)));
  if (name && key[0])
    if (const char* n = stock->GetStockName()) wp::CopyToField(name, 13, n, CP_GBK);
}

void KLine(const ConversionContext& ctx, uint8_t dynId, const KLineRecord& in, kdata_t& out) {
  const RecordHeader& h = in.m_header;
  StockKey(ctx, h.m_dwStockId, out.m_szCode);
  if (dynId == 12) {
    out.m_date = h.m_dwDate;
  } else {
    // The other ids pack date and minute into one number. Counting the year from 1990 keeps it
    // within 32 bits for years up to 2032: date 20240315 and time 93500 give year 34 and
    // 3400000000 + 3150000 + 935 = 3403150935. A zero date takes year 0, since 0 - 1990 would wrap
    // around in unsigned arithmetic.
    const uint32_t year = h.m_dwDate ? h.m_dwDate / 10000 - 1990 : 0;
    out.m_date = year * 100000000u + (h.m_dwDate % 10000) * 10000u + h.m_dwTime / 100;
  }
  out.m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  out.m_fOpen = ScalePrice(in.m_nOpen, h.m_wPriceWord);
  out.m_fHigh = ScalePrice(in.m_nHigh, h.m_wPriceWord);
  out.m_fLow = ScalePrice(in.m_nLow, h.m_wPriceWord);
  out.m_fClose = ScalePrice(in.m_nClose, h.m_wPriceWord);
  out.m_fVolume = F(in.m_nVolume);
  out.m_fAmount = F(in.m_nAmount);
}

void Minute(const ConversionContext& ctx, const MinuteRecord& in, minute_t& out) {
  const RecordHeader& h = in.m_header;
  out.m_dwType = 1;
  StockKey(ctx, h.m_dwStockId, out.m_szCode);
  out.m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  const float price = ScalePrice(in.m_last.m_nPrice, h.m_wPriceWord);
  out.m_fHigh = out.m_fLow = out.m_fNew = price;
  out.m_fVolume = F(in.m_last.m_nVolume);
  out.m_fAmount = F(in.m_last.m_nAmount);
}

// Fills what the index, L1 and L2 reports share and leaves the level, quantity and statistic
// fields to the caller. This is the one converter that asks StockKey for the name too.
void ReportHead(const ConversionContext& ctx, const RecordHeader& h, const OpenHighLow& ohl,
                const PriceVolumeAmount& last, report_t& out) {
  StockKey(ctx, h.m_dwStockId, out.m_szCode, out.m_szName);
  out.m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  out.m_fOpen = ScalePrice(ohl.m_nOpen, h.m_wPriceWord);
  out.m_fHigh = ScalePrice(ohl.m_nHigh, h.m_wPriceWord);
  out.m_fLow = ScalePrice(ohl.m_nLow, h.m_wPriceWord);
  out.m_fNew = ScalePrice(last.m_nPrice, h.m_wPriceWord);
  out.m_fVolume = F(last.m_nVolume);
  out.m_fAmount = F(last.m_nAmount);
}

template <size_t N>
void Levels(uint16_t priceWord, const PriceLevel (&buy)[N], const PriceLevel (&sell)[N], report_t& out) {
  for (size_t i = 0; i < N; ++i) {
    out.m_fBuyPrice[i] = ScalePrice(buy[i].m_nPrice, priceWord);
    out.m_fBuyVolume[i] = F(buy[i].m_nVolume);
    out.m_fSellPrice[i] = ScalePrice(sell[i].m_nPrice, priceWord);
    out.m_fSellVolume[i] = F(sell[i].m_nVolume);
  }
}

void IndexReport(const ConversionContext& ctx, const IndexQuoteRecord& in, report_t& out) {
  ReportHead(ctx, in.m_header, in.m_ohl, in.m_last, out);
  out.m_fStatQuantity1 = F(in.m_stats.m_nValue1);
  out.m_fStatQuantity2 = F(in.m_stats.m_nValue2);
  for (int i = 0; i < 3; ++i) out.m_nIndexCounts[i] = uint32_t(in.m_stats.m_nCounts[i]);
}

void L1Report(const ConversionContext& ctx, const StkL1Record& in, report_t& out) {
  ReportHead(ctx, in.m_header, in.m_ohl, in.m_last, out);
  out.m_fQuantityB = F(in.m_nQuantityB);
  out.m_nQuantityA = uint32_t(in.m_nQuantityA);
  Levels(in.m_header.m_wPriceWord, in.m_buy, in.m_sell, out);
}

void L2Report(const ConversionContext& ctx, const L2QuoteRecord& in, report_t& out) {
  ReportHead(ctx, in.m_header, in.m_ohl, in.m_last, out);
  out.m_fQuantityB = F(in.m_nQuantityB);
  out.m_nQuantityA = uint32_t(in.m_stats.m_nQuantityA);
  out.m_fStatQuantity1 = F(in.m_stats.m_nValue1);
  out.m_fStatQuantity2 = F(in.m_stats.m_nValue2);
  out.m_fStatCount1 = float(in.m_stats.m_nCount1);
  out.m_fStatCount2 = float(in.m_stats.m_nCount2);
  Levels(in.m_header.m_wPriceWord, in.m_buy, in.m_sell, out);
}

void Trade(const ConversionContext& ctx, const ReportRecord& in, trade_t& out) {
  const RecordHeader& h = in.m_header;
  StockKey(ctx, h.m_dwStockId, out.m_szCode);
  out.m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  out.m_nDirection = in.m_nDirection;
  out.m_fPrice = ScalePrice(in.m_last.m_nPrice, h.m_wPriceWord);
  out.m_fVolume = F(in.m_last.m_nVolume);
  out.m_fAmount = F(in.m_last.m_nAmount);
}

void Tick(const TickTradeRecord& in, bsdetail_t& out) {
  const RecordHeader& h = in.m_header;
  // In tick records the header's time field supplies the sequence number, and the clock time comes
  // from m_dwTradeTime instead.
  out.m_nSeq = h.m_dwTime;
  out.m_time = CalendarTime(h.m_dwDate, in.m_dwTradeTime);
  // MapTickDirection leaves its output alone for codes outside 10 to 12, so this start value makes
  // them come out as 0, the same as code 10.
  uint8_t direction = 0;
  MapTickDirection(3, in.m_nDirection, &direction);
  out.m_nDirection = direction;
  out.m_fVolume = F(in.m_nVolume);
  out.m_fPrice = ScalePrice(in.m_nPrice, h.m_wPriceWord);
}

// Stock id, date and time: the first 12 bytes of several packet records.
void Ids(const RecordHeader& h, uint8_t* out) {
  StoreU32LE(out, h.m_dwStockId);
  StoreU32LE(out + 4, h.m_dwDate);
  StoreU32LE(out + 8, h.m_dwTime);
}

template <class Packet, class Decoded>
void CopyWhole(const Decoded& in, Packet& out) {
  // The fields are passed on as decoded, with no price scaling. The check stops the build if the
  // two layouts ever differ in size.
  static_assert(sizeof(Packet) == sizeof(Decoded));
  std::memcpy(&out, &in, sizeof out);
}

// Converts one record into place; stkId gets the record's stock for the
// header key. False for a dynamic id this form does not convert.
bool ConvertOne(const ConversionContext& ctx, uint8_t dynId, const uint8_t* in, uint8_t* out, bool push,
                uint32_t* stkId) {
  *stkId = reinterpret_cast<const RecordHeader*>(in)->m_dwStockId;
  // True means that the id is handled, not that the record was filled: a null sides or index, or a
  // helper that declines, leaves out as it was. Both pointers must refer to the record types that
  // belong to dynId, as the casts check nothing.
  switch (dynId) {
    case 11: case 12: case 94:
      KLine(ctx, dynId, *reinterpret_cast<const KLineRecord*>(in), *reinterpret_cast<kdata_t*>(out));
      return true;
    case 13: case 27:
      Minute(ctx, *reinterpret_cast<const MinuteRecord*>(in), *reinterpret_cast<minute_t*>(out));
      return true;
    case 18: case 19: case 61:
      IndexReport(ctx, *reinterpret_cast<const IndexQuoteRecord*>(in), *reinterpret_cast<report_t*>(out));
      return true;
    case 82:
      L2Report(ctx, *reinterpret_cast<const L2QuoteRecord*>(in), *reinterpret_cast<report_t*>(out));
      return true;
    case 83:
      L1Report(ctx, *reinterpret_cast<const StkL1Record*>(in), *reinterpret_cast<report_t*>(out));
      return true;
    case 20:
      Tick(*reinterpret_cast<const TickTradeRecord*>(in), *reinterpret_cast<bsdetail_t*>(out));
      return true;
    case 21: case 22:
      // Side 1 is buy and 2 is sell, so id 21 carries sell queues and id 22 buy queues; 37 and 38
      // follow the same order.
      ConvertOrderQueueRecord(reinterpret_cast<const OrderQueueRecord*>(in), reinterpret_cast<top50bs_t*>(out),
                              dynId == 21 ? 2 : 1);
      return true;
    case 37: case 38:
      // The sides keep state, so a record must pass here once: converting it a second time would
      // apply its append and remove operations again.
      if (ctx.sides)
        ctx.sides->GetSide(reinterpret_cast<const OrderQueueExRecord*>(in), reinterpret_cast<top50bs_t*>(out),
                           dynId == 37 ? 2 : 1);
      return true;
    case 23:
      if (ctx.index)
        ExRightsToRecord(*ctx.index, reinterpret_cast<const ExRightsRecord*>(in), reinterpret_cast<drdata_t*>(out));
      return true;
    case 24: case 25:
      Trade(ctx, *reinterpret_cast<const ReportRecord*>(in), *reinterpret_cast<trade_t*>(out));
      return true;
    case 34:
      CopyWhole(*reinterpret_cast<const SimuKlineRecord*>(in), *reinterpret_cast<SimuKlineRecord*>(out));
      return true;
    case 35: case 36:
      if (!push) return false;
      CopyWhole(*reinterpret_cast<const SortRecord*>(in), *reinterpret_cast<SortRecord*>(out));
      return true;
    case 74:
      CopyWhole(*reinterpret_cast<const WavTransRecord*>(in), *reinterpret_cast<WavTransRecord*>(out));
      return true;
    case 90: {
      const auto& r = *reinterpret_cast<const GzPriceRecord*>(in);
      auto& o = *reinterpret_cast<SGzPriceData*>(out);
      Ids(r.m_header, out);
      o.m_nValue = r.m_nValue;
      o.m_fPrice1 = ScalePrice(r.m_nPrice1, r.m_header.m_wPriceWord);
      o.m_fPrice2 = ScalePrice(r.m_nPrice2, r.m_header.m_wPriceWord);
      return true;
    }
    case 99: case 100:
      CopyWhole(*reinterpret_cast<const CloseArgRecord*>(in), *reinterpret_cast<CloseArgRecord*>(out));
      return true;
    case 103: case 104: {
      const auto& r = *reinterpret_cast<const Wav2CjRecord*>(in);
      Ids(r.m_header, out);
      std::memcpy(reinterpret_cast<SWav2CjData*>(out)->m_groups, r.m_groups, sizeof r.m_groups);
      return true;
    }
    case 109: case 110: {
      const auto& r = *reinterpret_cast<const Wav2ZnRecord*>(in);
      auto& o = *reinterpret_cast<SWav2ZnData*>(out);
      Ids(r.m_header, out);
      o.m_dwBits = r.m_dwBits;
      for (int i = 0; i < 9; ++i) o.m_fPrices[i] = ScalePrice(r.m_nPrices[i], r.m_header.m_wPriceWord);
      o.m_dwTime1 = r.m_dwTime1;
      o.m_dwTime2 = r.m_dwTime2;
      for (int i = 0; i < 4; ++i) o.m_nValues[i] = r.m_nValues[i];
      return true;
    }
    case 125:
      CopyWhole(*reinterpret_cast<const KeyFinanceRecord*>(in), *reinterpret_cast<KeyFinanceRecord*>(out));
      return true;
    case 128: case 129: case 131: case 132: {
      const auto& r = *reinterpret_cast<const QuillCjRecord*>(in);
      Ids(r.m_header, out);
      std::memcpy(reinterpret_cast<SQuillCjData*>(out)->m_nValues, r.m_nValues, sizeof r.m_nValues);
      return true;
    }
    case 130: case 134: {
      const auto& r = *reinterpret_cast<const QuillForecastRecord*>(in);
      auto& o = *reinterpret_cast<SQuillForecastData*>(out);
      Ids(r.m_header, out);
      o.m_fPrice = ScalePrice(r.m_nPrice, r.m_header.m_wPriceWord);
      std::memcpy(o.m_nValues, r.m_nValues, sizeof r.m_nValues);
      return true;
    }
    case 133:
      CopyWhole(*reinterpret_cast<const PaidDataRecord*>(in), *reinterpret_cast<PaidDataRecord*>(out));
      return true;
    default:
      return false;
  }
}

bool Converts(uint8_t dynId, bool push) {
  const unsigned kind = PacketKindOfDynamicId(dynId);
  if (kind == 0) return false;
  if (!push && kind == DATAKIND_SORTBOARD) return false;
  return true;
}

// The numbers are packet kinds, not the dynamic ids that ConvertOne switches on. For other kinds a
// pushed packet's m_szKey keeps what MakePacket put there.
bool PushKeyInHeader(unsigned kind) {
  switch (kind) {
    case 14: case 15: case 32: case 33: case 34: case 35: case 36: case 48: case 49: case 50:
    case 55: case 56: case 57: case 64: case 65: case 68: case 69: case 70: case 71:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The mask keeps the index within the eight entries whatever the higher bits hold. The division
// runs in double and is rounded to float once.
float ScalePrice(int32_t raw, uint16_t priceWord) { return float(double(raw) / kDivisors.value[priceWord & 7]); }

int MapTickDirection(int kind, uint8_t code, uint8_t* out) {
  if (kind != 3 || code < 10 || code > 12 || !out) return 0;
  *out = uint8_t(code - 10);
  return 1;
}

int ConvertOrderQueueRecord(const OrderQueueRecord* in, top50bs_t* out, uint8_t side) {
  if (!in || !out) return 0;
  const RecordHeader& h = in->m_header;
  out->m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  out->m_nOrders = uint16_t(in->m_nOrders);
  // The count comes from the record, so it is held to 0 to 50 before it bounds the copy: 60 gives
  // 50 and -1 gives 0.
  const int listed = in->m_nListed < 0 ? 0 : in->m_nListed > 50 ? 50 : in->m_nListed;
  out->m_nListed = uint8_t(listed);
  out->m_nSide = side;
  out->m_fPrice = ScalePrice(in->m_nPrice, h.m_wPriceWord);
  for (int j = 0; j < 50; ++j) out->m_dwVolumes[j] = j < listed ? uint32_t(in->m_nVolumes[j]) : 0;
  return 1;
}

int ExRightsToRecord(const CSecurityIndex& index, const ExRightsRecord* in, drdata_t* out) {
  if (!in || !out) return 0;
  char text[kMarketCodeRecordSize];
  // The lookup comes before out is cleared, so a result of 0 leaves out unchanged.
  if (!index.GetMarketCodeText(in->m_header.m_dwStockId, text)) return 0;
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->m_szCode, text, kStockKeySize);
  out->m_date = in->m_dwExDate;
  // The ratios count in units of 1/10000, so 5000 becomes 0.5; the amounts below are not scaled.
  out->m_fRatio1 = float(double(in->m_nFirstRatio) * 0.0001);
  out->m_fRatio2 = float(double(in->m_nSecondRatio) * 0.0001);
  std::memcpy(out->m_flags, in->m_flags, 4);
  for (int i = 0; i < 8; ++i) out->m_fAmounts[i] = F(in->m_nAmounts[i]);
  return 1;
}

bool COrderQueueSides::Apply(const OrderQueueExRecord& r, int side) {
  const RecordHeader& h = r.m_header;
  // The operations refer to positions in the queue built so far, which mean nothing for another
  // stock. Zero stands for no stock seen yet.
  if (stkId_ != 0 && stkId_ != h.m_dwStockId) {
    buy_ = top50bs_t{};
    sell_ = top50bs_t{};
  }
  stkId_ = h.m_dwStockId;
  top50bs_t& s = side == 1 ? buy_ : sell_;
  // Bit 0 starts the side afresh. Without it the record continues the queue, which needs a
  // starting record first; m_nSide is 0 until one has come.
  if (r.m_wFlags & 1) s = top50bs_t{};
  else if (s.m_nSide == 0) return false;
  s.m_time = CalendarTime(h.m_dwDate, h.m_dwTime);
  s.m_nSide = uint8_t(side);
  // The count has nine bits; the record holds no more operations than this.
  const unsigned ops = std::min<unsigned>((r.m_wFlags >> 1) & 0x1FF, kOrderQueueExMaxOps);
  const uint8_t priceCode = uint8_t(h.m_wPriceWord & 0xFF);
  for (unsigned k = 0; k < ops; ++k) {
    const OrderQueueOp& op = r.m_ops[k];
    // The operation code sits in bits 0 to 2, a queue position in bits 3 to 11 and, for a level,
    // the order count from bit 12 up. The word 0x5019 thus holds code 1, position 3 and count 5.
    const uint32_t w = op.m_dwWord;
    const unsigned i = (w >> 3) & 0x1FF;
    switch (w & 7) {
      case kOqOpSetLevel:
        s.m_nOrders = uint16_t(w >> 12);
        s.m_fPrice = float(double(op.m_nPrice) / kDivisors.value[priceCode & 7]);
        break;
      case kOqOpAppend:
        if (s.m_nListed < 50) s.m_dwVolumes[s.m_nListed++] = uint32_t(op.m_nVolume);
        break;
      case kOqOpReplace:
        if (i < 50) s.m_dwVolumes[i] = uint32_t(op.m_nVolume);
        break;
      case kOqOpClear:
        // This empties the whole side, its time and side number included, so a later record has to
        // start it anew with bit 0.
        s = top50bs_t{};
        break;
      case kOqOpRemove:
        if (i < 50 && i < s.m_nListed) {
          // With five listed and i = 1, the three volumes at 2 to 4 move down to 1 to 3, the count
          // becomes 4 and slot 4 is zeroed.
          std::memmove(&s.m_dwVolumes[i], &s.m_dwVolumes[i + 1], (s.m_nListed - i - 1) * sizeof(uint32_t));
          --s.m_nListed;
          s.m_dwVolumes[s.m_nListed] = 0;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

bool COrderQueueSides::GetSide(const OrderQueueExRecord* record, top50bs_t* out, int side) {
  if (!record || !out || (side != 1 && side != 2)) return false;
  // Apply changes the stored side even when nothing is copied afterwards, so a false result does
  // not mean that the record had no effect.
  if (!Apply(*record, side)) return false;
  const top50bs_t& s = Side(side);
  if (s.m_nOrders == 0) return false;
  std::memcpy(out, &s, sizeof s);
  return true;
}

int ConvertListRecords(const ConversionContext& ctx, uint8_t dynId, const DecodedRecords* parts, int partCount,
                       int totalCount, RcvDataPacket** out, uint32_t requestId) {
  *out = nullptr;
  if (!Converts(dynId, false) || !ctx.buffer) return 0;
  const unsigned kind = PacketKindOfDynamicId(dynId);
  const uint32_t inSize = DecodedRecordSize(dynId);
  const unsigned outSize = RecordSizeOfKind(kind);
  // The packet is sized by totalCount, not by the parts, and the loops below stop at that number
  // so that extra records cannot run past its slots.
  RcvDataPacket* p = ctx.buffer->MakePacket(kind, uint32_t(totalCount < 0 ? 0 : totalCount));
  p->m_nRequestId = requestId;
  auto* records = static_cast<uint8_t*>(p->m_pRecords);
  int written = 0;
  bool keyTaken = false;
  for (int part = 0; part < partCount && parts; ++part) {
    const DecodedRecords& d = parts[part];
    // A part with another record size is passed over, since the casts in ConvertOne rely on the
    // layout that belongs to this id.
    WP_ASSERT(d.recordSize == inSize, continue);
    for (int r = 0; r < d.count && written < totalCount; ++r, ++written) {
      uint32_t stkId = 0;
      // The slot number runs on across parts: after a part of three records, the next part starts
      // at slot 3.
      ConvertOne(ctx, dynId, d.Record(r), records + size_t(written) * outSize, false, &stkId);
      const bool eachKey = kind == DATAKIND_TICKS || kind == DATAKIND_ORDERQUEUE || kind == DATAKIND_FUNDFORECAST ||
                           kind == DATAKIND_FUNDFORECAST_B;
      // The tick and order queue converters write no key into their records, so the packet header
      // has to name the stock. For the kinds in eachKey the last record's stock remains in the
      // header, while an ex-rights packet keeps that of its first record.
      if (eachKey || (kind == DATAKIND_EXRIGHTS && !keyTaken)) StockKey(ctx, stkId, p->m_szKey);
      keyTaken = true;
    }
  }
  *out = p;
  return 1;
}

int ConvertPushRecord(const ConversionContext& ctx, uint8_t dynId, const uint8_t* record, int count,
                      RcvDataPacket** out) {
  *out = nullptr;
  if (!Converts(dynId, true) || !ctx.buffer || !record) return 0;
  const unsigned kind = PacketKindOfDynamicId(dynId);
  // At most one record is converted, whatever count says: 5 still gives one record, and 0 gives a
  // packet with none.
  RcvDataPacket* p = ctx.buffer->MakePacket(kind, uint32_t(count < 1 ? 0 : 1));
  if (count >= 1) {
    uint32_t stkId = 0;
    ConvertOne(ctx, dynId, record, static_cast<uint8_t*>(p->m_pRecords), true, &stkId);
    if (PushKeyInHeader(kind)) StockKey(ctx, stkId, p->m_szKey);
  }
  *out = p;
  return 1;
}

}  // namespace quill::qn
