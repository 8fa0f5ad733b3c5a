// Decoded records into packets: kinds, scaling, times, keys and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host_doubles.h"
#include "market_time.h"
#include "packet_conversion.h"

namespace qn_test {
namespace {

using namespace quill::codec;
using namespace quill::qn;

class Conversion : public ::testing::Test {
 protected:
  // The context holds plain pointers to the fixture's members, so it is valid just as long as the
  // fixture. Stock ids become keys and names through the index, which asks the receiver; only
  // these two ids are known.
  void SetUp() override {
    receiver.AddStock(600000, "SHHQ600000", "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0");
    receiver.AddStock(600004, "SHHQ600004", "\xb0\xd7\xd4\xc6\xbb\xfa\xb3\xa1\xb9\xc9\xb7\xdd\xd3\xd0\xcf\xde");
    index.SetReceiver(&receiver);
    ctx.index = &index;
    ctx.sides = &sides;
    ctx.buffer = &buffer;
  }
  template <class R>
  DecodedRecords Part(uint8_t dyn, const std::vector<R>& records) {
    // Lays the records end to end as raw bytes, the form in which ConvertListRecords takes decoded
    // data. The record size and count must agree with the byte length, because the converter has
    // only these to find each record.
    DecodedRecords d;
    d.dynId = dyn;
    d.recordSize = sizeof(R);
    d.count = int(records.size());
    d.bytes.resize(records.size() * sizeof(R));
    std::memcpy(d.bytes.data(), records.data(), d.bytes.size());
    return d;
  }
  ReceiverDouble receiver;
  CSecurityIndex index;
  COrderQueueSides sides;
  CPacketBuffer buffer;
  ConversionContext ctx;
};

RecordHeader Header(uint32_t stk, uint32_t date, uint32_t time, uint16_t priceCode) {
  RecordHeader h{};
  h.m_dwStockId = stk;
  h.m_dwDate = date;
  h.m_dwTime = time;
  // The low three bits of the price word are the price code that ScalePrice uses; 4 means two
  // decimals.
  h.m_wPriceWord = priceCode;
  return h;
}

TEST_F(Conversion, KLinesPackDatesByDataSetAndScalePrices) {
  KLineRecord k{};
  k.m_header = Header(600000, 20080315, 143000, 4);
  k.m_nOpen = 1234;
  k.m_nHigh = 1300;
  k.m_nLow = 1200;
  k.m_nClose = 1250;
  k.m_nVolume = 5000;
  k.m_nAmount = 620000;
  // The same record goes through three data sets. Set 12 keeps the date as yyyymmdd. Sets 11 and
  // 94 pack date and minute into one number with the year counted from 1990: 2008 - 1990 = 18,
  // then 0315, then 1430, giving 1803151430. The seconds are dropped.
  struct Case {
    uint8_t dyn;
    unsigned kind;
    uint32_t date;
  } cases[] = {{12, 2, 20080315}, {11, 66, 1803151430}, {94, 67, 1803151430}};
  for (const Case& c : cases) {
    DecodedRecords part = Part(c.dyn, std::vector<KLineRecord>{k});
    RcvDataPacket* p = nullptr;
    ASSERT_EQ(ConvertListRecords(ctx, c.dyn, &part, 1, 1, &p, 9), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nKind, c.kind);
    EXPECT_EQ(p->m_nRequestId, 9u);
    const kdata_t& r = PacketRecords<kdata_t>(p)[0];
    EXPECT_STREQ(r.m_szCode, "SHHQ600000");
    EXPECT_EQ(r.m_date, c.date) << int(c.dyn);
    // The packed form touches only m_date; m_time is the full time for all three data sets.
    EXPECT_EQ(r.m_time, quill::mkt::MakeTimeClamped(20080315, 143000));
    EXPECT_FLOAT_EQ(r.m_fOpen, 12.34f);
    EXPECT_FLOAT_EQ(r.m_fClose, 12.5f);
    EXPECT_FLOAT_EQ(r.m_fVolume, 5000.0f);
    EXPECT_EQ(p->m_szKey[0], 0) << "K-lines carry their key in the records";
  }
  // Counting year 0 from 1990 would go below zero and wrap in an unsigned field, so a zero date
  // has to stay out of the year arithmetic.
  k.m_header.m_dwDate = 0;
  k.m_header.m_dwTime = 0;
  DecodedRecords part = Part(11, std::vector<KLineRecord>{k});
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertListRecords(ctx, 11, &part, 1, 1, &p, 0), 1);
  EXPECT_EQ(PacketRecords<kdata_t>(p)[0].m_date, 0u) << "no year part for date 0";
}

TEST_F(Conversion, PricesScaleByTheirPriceCode) {
  // The factor is 10 to the power (2 - code): code 4 divides by 100, code 2 leaves the price alone
  // and code 0 multiplies by 100.
  EXPECT_FLOAT_EQ(ScalePrice(1234, 4), 12.34f);
  EXPECT_FLOAT_EQ(ScalePrice(1234, 2), 1234.0f);
  EXPECT_FLOAT_EQ(ScalePrice(1234, 0), 123400.0f);
  // 3 | (5 << 5) is 163, whose low three bits are 3, so -50 is divided by 10. Using the whole word
  // as the code would give a wildly different factor.
  EXPECT_FLOAT_EQ(ScalePrice(-50, 3 | (5 << 5)), -5.0f) << "only bits 0-2 are the code";
}

TEST_F(Conversion, CalendarTimesOfOneDayAgreeWithTheClampedMaking) {
  // One cache through the whole table: dates change, repeat and come back.
  const struct {
    uint32_t date, hhmmss;
  } cases[] = {
      {20240102, 93000},   {20240102, 150000},  {20240102, 0},       {20240102, 235959},
      {20240102, 240000},  {20240102, 99999},   {20240102, 9960},    {20240103, 93000},
      {20240102, 113000},  {19700101, 0},       {0, 93000},          {19700102, 1},
      {20371230, 235959},  {20380101, 120000},  {20369999, 0},       {20369999, 235959},
      {20241300, 93000},   {20240100, 93000},   {20240231, 100000},  {0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  // The object is kept across all rows on purpose. 20240102 returns after 20240103, and impossible
  // times, months and days stand between good ones, so a day remembered wrongly from an earlier
  // row would make a later one differ from MakeTimeClamped.
  CCalendarTimes times;
  for (const auto& c : cases)
    EXPECT_EQ(times.Make(c.date, c.hhmmss), quill::mkt::MakeTimeClamped(c.date, c.hhmmss))
        << c.date << " " << c.hhmmss;
}

TEST_F(Conversion, TickDirectionMapsOnlyItsThreeCodes) {
  // 77 is a value the mapping does not produce here, so it shows whether the output was written. A
  // refused code returns 0 and leaves the caller's value alone, which means the caller must set
  // its own default first.
  uint8_t out = 77;
  EXPECT_EQ(MapTickDirection(3, 11, &out), 1);
  EXPECT_EQ(out, 1);
  out = 77;
  EXPECT_EQ(MapTickDirection(3, 13, &out), 0);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(MapTickDirection(2, 10, &out), 0);

  TickTradeRecord t{};
  // For ticks the header's time field carries a sequence number, here 4711, and comes out as
  // m_nSeq. The time of day is in m_dwTradeTime, and only the date is taken from the header.
  t.m_header = Header(600000, 20240102, 4711, 4);
  t.m_dwTradeTime = 93105;
  t.m_nPrice = 1000;
  t.m_nVolume = 300;
  t.m_nDirection = 13;
  DecodedRecords part = Part(20, std::vector<TickTradeRecord>{t, t});
  part.Record(1);
  // Changes the second record inside the copied bytes, so the two ticks differ in direction alone:
  // 13 has no mapping, 12 maps to 2.
  reinterpret_cast<TickTradeRecord*>(part.bytes.data() + sizeof(TickTradeRecord))->m_nDirection = 12;
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertListRecords(ctx, 20, &part, 1, 2, &p, 0), 1);
  ASSERT_EQ(p->m_nKind, DATAKIND_TICKS);
  const bsdetail_t* r = PacketRecords<bsdetail_t>(p);
  EXPECT_EQ(r[0].m_nSeq, 4711u);
  EXPECT_EQ(r[0].m_time, quill::mkt::MakeTimeClamped(20240102, 93105));
  EXPECT_EQ(r[0].m_nDirection, 0) << "code 13 converts with direction 0";
  EXPECT_EQ(r[1].m_nDirection, 2);
  EXPECT_FLOAT_EQ(r[0].m_fPrice, 10.0f);
  EXPECT_STREQ(p->m_szKey, "SHHQ600000") << "ticks carry their key in the header";
}

TEST_F(Conversion, OrderQueueFillsTheListedVolumesAndItsSide) {
  auto q = std::make_unique<OrderQueueRecord>();
  std::memset(q.get(), 0, sizeof *q);
  q->m_header = Header(600000, 20240102, 93000, 4);
  // The sum is 135536, more than the packet's 16-bit count can hold. The conversion keeps the low
  // 16 bits: 135536 - 2 * 65536 = 4464.
  q->m_nOrders = 70000 + 65536;
  q->m_nPrice = 1050;
  q->m_nListed = 3;
  for (int j = 0; j < 3; ++j) q->m_nVolumes[j] = 100 * (j + 1);
  std::vector<OrderQueueRecord> one(1);
  std::memcpy(one.data(), q.get(), sizeof *q);
  DecodedRecords part = Part(21, one);
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertListRecords(ctx, 21, &part, 1, 1, &p, 0), 1);
  const top50bs_t& r = PacketRecords<top50bs_t>(p)[0];
  EXPECT_EQ(r.m_nSide, 2) << "dynamic id 21 is the sell side";
  EXPECT_EQ(r.m_nListed, 3);
  EXPECT_EQ(r.m_nOrders, uint16_t(70000 + 65536));
  EXPECT_FLOAT_EQ(r.m_fPrice, 10.5f);
  EXPECT_EQ(r.m_dwVolumes[2], 300u);
  // Slots past the listed count must be zero, since the record has room for 50 volumes whatever
  // the count says.
  for (int j = 3; j < 50; ++j) EXPECT_EQ(r.m_dwVolumes[j], 0u);
}

TEST_F(Conversion, ListOfTwoPartsFillsRecordsInPartOrder) {
  std::vector<MinuteRecord> a(3), b(2);
  // Each price is its own position, and the second part starts at 10, so the converted price tells
  // which part and which record it came from.
  for (int i = 0; i < 3; ++i) a[i].m_header = Header(600000, 20240102, 93000 + i * 100, 4), a[i].m_last.m_nPrice = i;
  for (int i = 0; i < 2; ++i) b[i].m_header = Header(600004, 20240102, 100000 + i * 100, 4), b[i].m_last.m_nPrice = 10 + i;
  DecodedRecords parts[2] = {Part(13, a), Part(13, b)};
  RcvDataPacket* p = nullptr;
  // The total of 5 is passed beside the parts and must equal the sum of their counts, 3 + 2. The
  // packet is one run: records 0 to 2 come from the first part, 3 and 4 from the second.
  ASSERT_EQ(ConvertListRecords(ctx, 13, parts, 2, 5, &p, 3), 1);
  ASSERT_EQ(p->m_nCount, 5u);
  const minute_t* r = PacketRecords<minute_t>(p);
  EXPECT_EQ(r[0].m_dwType, 1u);
  EXPECT_FLOAT_EQ(r[2].m_fNew, 0.02f);
  EXPECT_FLOAT_EQ(r[3].m_fNew, 0.10f);
  EXPECT_FLOAT_EQ(r[3].m_fHigh, r[3].m_fLow);
  EXPECT_STREQ(r[4].m_szCode, "SHHQ600004");
}

TEST_F(Conversion, ReportFromL1QuoteTakesNameCutOnACharacterAndFiveLevels) {
  StkL1Record q{};
  q.m_header = Header(600004, 20240102, 93003, 4);
  q.m_ohl = {1000, 1100, 990};
  q.m_last = {1050, 123456, 9876543};
  // 2^32 + 77 does not fit the report's 32-bit field and comes out as 77, while m_nQuantityB goes
  // into a float.
  q.m_nQuantityA = (int64_t(1) << 32) + 77;
  q.m_nQuantityB = 4000;
  // Each level has its own price and volume. At i = 4 the buy price is 1045, or 10.45, and the
  // sell volume is 204. The report has more levels than this quote, and the sixth stays 0.
  for (int i = 0; i < 5; ++i) q.m_buy[i] = {1049 - i, 100 + i}, q.m_sell[i] = {1051 + i, 200 + i};
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertPushRecord(ctx, 83, reinterpret_cast<const uint8_t*>(&q), 1, &p), 1);
  ASSERT_EQ(p->m_nKind, DATAKIND_REPORT);
  const report_t& r = PacketRecords<report_t>(p)[0];
  EXPECT_STREQ(r.m_szCode, "SHHQ600004");
  // The stock's name is 16 bytes long in two-byte characters. The cut falls after 12, on a
  // character's end, so no half character is left.
  EXPECT_EQ(std::string(r.m_szName), std::string("\xb0\xd7\xd4\xc6\xbb\xfa\xb3\xa1\xb9\xc9\xb7\xdd"))
      << "twelve bytes, six characters";
  EXPECT_FLOAT_EQ(r.m_fNew, 10.5f);
  EXPECT_FLOAT_EQ(r.m_fBuyPrice[4], 10.45f);
  EXPECT_FLOAT_EQ(r.m_fSellVolume[4], 204.0f);
  EXPECT_FLOAT_EQ(r.m_fBuyPrice[5], 0.0f);
  EXPECT_EQ(r.m_nQuantityA, 77u) << "the low 32 bits";
  EXPECT_FLOAT_EQ(r.m_fQuantityB, 4000.0f);
  EXPECT_EQ(p->m_szKey[0], 0) << "reports carry their key in the record";

  // Id 999 was never added to the receiver. The conversion still succeeds and the record is
  // delivered without a key. The buffer is the one that just held SHHQ600004, so the empty code
  // also shows that nothing was left over.
  q.m_header.m_dwStockId = 999;
  ASSERT_EQ(ConvertPushRecord(ctx, 83, reinterpret_cast<const uint8_t*>(&q), 1, &p), 1);
  EXPECT_EQ(PacketRecords<report_t>(p)[0].m_szCode[0], 0) << "an unknown stock leaves key and name empty";
}

TEST_F(Conversion, SortRecordsConvertOnlyAsPushesAndUnknownSetsMakeNoPacket) {
  SortRecord s{};
  s.m_header = Header(600000, 20240102, 93000, 4);
  s.m_nPrice = 77;
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertPushRecord(ctx, 35, reinterpret_cast<const uint8_t*>(&s), 1, &p), 1);
  EXPECT_EQ(p->m_nKind, DATAKIND_SORTBOARD);
  EXPECT_EQ(PacketRecords<SortRecord>(p)[0].m_nPrice, 77);
  EXPECT_EQ(p->m_szKey[0], 0) << "the record is its own key";
  DecodedRecords part = Part(35, std::vector<SortRecord>{s});
  // p still points at the packet of the push above. A refused conversion has to reset it to null,
  // or the caller would go on using the old packet.
  EXPECT_EQ(ConvertListRecords(ctx, 35, &part, 1, 1, &p, 0), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ConvertPushRecord(ctx, 84, reinterpret_cast<const uint8_t*>(&s), 1, &p), 0)
      << "84 decodes but makes no packet";
}

TEST_F(Conversion, FundFlowRecordsKeepIdsAndTakeTheKeyIntoTheHeader) {
  Wav2CjRecord w{};
  w.m_header = Header(600000, 20240102, 93100, 4);
  // The last of the seven groups is marked, so a copy that stopped short would lose it.
  w.m_groups[6].m_nAmount2 = 42;
  RcvDataPacket* p = nullptr;
  ASSERT_EQ(ConvertPushRecord(ctx, 103, reinterpret_cast<const uint8_t*>(&w), 1, &p), 1);
  EXPECT_EQ(p->m_nKind, DATAKIND_FUNDFLOW_MIN);
  const SWav2CjData& r = PacketRecords<SWav2CjData>(p)[0];
  EXPECT_EQ(r.m_dwStockId, 600000u);
  // Unlike K-lines and ticks, these records keep the time as the plain hhmmss number and the stock
  // as its id. The readable key is therefore given once, in the packet header.
  EXPECT_EQ(r.m_dwTime, 93100u);
  EXPECT_EQ(r.m_groups[6].m_nAmount2, 42);
  EXPECT_STREQ(p->m_szKey, "SHHQ600000");

  QuillForecastRecord f{};
  f.m_header = Header(600004, 20240102, 150000, 3);
  f.m_nPrice = 125;
  f.m_nValues[5] = -3;
  ASSERT_EQ(ConvertPushRecord(ctx, 134, reinterpret_cast<const uint8_t*>(&f), 1, &p), 1);
  EXPECT_EQ(p->m_nKind, DATAKIND_FUNDFORECAST_B);
  // Price code 3 means one decimal, so 125 becomes 12.5, while the values beside it are passed on
  // unscaled.
  EXPECT_FLOAT_EQ(PacketRecords<SQuillForecastData>(p)[0].m_fPrice, 12.5f);
  EXPECT_EQ(PacketRecords<SQuillForecastData>(p)[0].m_nValues[5], -3);
}

TEST_F(Conversion, PacketsShareOneBufferTheNextReplacesTheLast) {
  // Three records of kind 7 take 780 bytes, 260 each, and lie directly behind the header in the
  // same block.
  RcvDataPacket* a = buffer.MakePacket(7, 3);
  EXPECT_EQ(buffer.Size(), kPacketHeaderSize + 780);
  EXPECT_EQ(static_cast<uint8_t*>(a->m_pRecords), reinterpret_cast<uint8_t*>(a) + kPacketHeaderSize);
  // From here on the pointer a must not be used, because the next MakePacket takes over the buffer
  // it points into. With no records the pointer to them is null and only the header is counted.
  RcvDataPacket* b = buffer.MakePacket(24, 0);
  EXPECT_EQ(b->m_pRecords, nullptr);
  EXPECT_EQ(buffer.Size(), kPacketHeaderSize);
  EXPECT_EQ(std::memcmp(b->m_magic, "RVPK", 4), 0);
  // Whatever the last packet held, a new one starts with zero records.
  RcvDataPacket* c = buffer.MakePacket(7, 3);
  // The records and the request id are dirtied, then a packet of the same kind and count is asked
  // for. That is the case where the old bytes could be reused as they are, so all 780 must be
  // found zero again.
  std::memset(c->m_pRecords, 0xFF, 780);
  c->m_nRequestId = 9;
  RcvDataPacket* d = buffer.MakePacket(7, 3);
  EXPECT_EQ(d->m_nRequestId, 0u);
  const auto* records = static_cast<const uint8_t*>(d->m_pRecords);
  EXPECT_EQ(std::count(records, records + 780, 0), 780);
}

}  // namespace
}  // namespace qn_test
