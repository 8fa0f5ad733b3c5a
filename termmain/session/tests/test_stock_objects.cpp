#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "merge_packet.h"
#include "series_objects.h"
#include "stock_object.h"
#include "packet_builder.h"
#include "store_fixture.h"

namespace {


CStockInfo Info(const char* marketCode, DWORD stkId) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.ResolveTypeAndMarket();
  info.SetStkID(stkId);
  return info;
}


struct Owned {
  explicit Owned(CStockObject* o) : o(o) {}
  ~Owned() { o->Release(); }
  CStockObject* operator->() const { return o; }
  CStockObject* o;
};

TEST(StockObject, LatestRecordsKeepTheNewestOfEachKind) {
  Owned s(new CStockObject(Info("SHHQ600000", 11)));
  int found = 1;
  EXPECT_EQ(s->GetLatestRecord(7, 260, &found), nullptr);
  EXPECT_EQ(found, 0);

  report_t a = Report("SHHQ600000", 93000, 10), b = Report("SHHQ600000", 92900, 11);
  s->SetLatestRecord(7, reinterpret_cast<const uint8_t*>(&a));
  s->SetLatestRecord(7, reinterpret_cast<const uint8_t*>(&b));  // older: kept out
  const auto* r = static_cast<const report_t*>(s->GetLatestRecord(7, 260, &found));
  ASSERT_EQ(found, 1);
  EXPECT_FLOAT_EQ(r->m_fNew, 10);

  // Kind 48: the same date and an equal time replace; kind 68 compares
  // the u32 at byte 10.
  SQuillCjData c{11, 20240102, 93000, {1}}, d{11, 20240102, 93000, {2}}, e{11, 20240101, 99999, {3}};
  for (const auto* rec : {&c, &d, &e}) s->SetLatestRecord(48, reinterpret_cast<const uint8_t*>(rec));
  EXPECT_EQ(static_cast<const SQuillCjData*>(s->GetLatestRecord(48, 52, &found))->m_nValues[0], 2);
  CloseArgRecord x{}, y{};
  x.m_header = {11, 20240102, 0, 100};
  y.m_header = {11, 20240102, 0, 50};
  s->SetLatestRecord(68, reinterpret_cast<const uint8_t*>(&x));
  s->SetLatestRecord(68, reinterpret_cast<const uint8_t*>(&y));
  CloseArgRecord kept;
  std::memcpy(&kept, s->GetLatestRecord(68, 46, &found), sizeof kept);
  const uint32_t time = kept.m_header.m_dwTime;
  EXPECT_EQ(time, 100u);

  s->MarketOpenClear();
  EXPECT_EQ(s->GetLatestRecord(48, 52, &found), nullptr);
}

TEST(StockObject, SeriesObjectsForwardAndCheckTheirIndices) {
  Owned s(new CStockObject(Info("SHHQ600000", 11)));
  for (int period : {0, 13, -1}) {
    IKDataObject* k = s->GetKData(period);
    EXPECT_EQ(k->GetKType(), CKData::ktypeDay) << period;
    k->Release();
  }
  IKDataObject* week = s->GetKData(7);
  EXPECT_EQ(week->GetKType(), CKData::ktypeWeek);
  week->Release();

  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  bar.m_fClose = 9;
  s->Stock().GetKDataDay().InsertKDataSort(bar);
  IKDataObject* day = s->GetKData(6);
  EXPECT_EQ(day->GetSize(), 1);
  kdata_t out{};
  out.m_fClose = -1;
  EXPECT_EQ(day->GetAt(1, &out), 0);
  EXPECT_FLOAT_EQ(out.m_fClose, -1);  // out of range: untouched
  day->GetAt(0, &out);
  EXPECT_FLOAT_EQ(out.m_fClose, 9);
  EXPECT_EQ(day->ElementAt(-1), nullptr);
  EXPECT_EQ(day->GetAboutIndexByDate(20240101), day->GetAboutIndexByDate2(20240101));
  void* q = nullptr;
  EXPECT_EQ(day->QueryInterface(IID_IMinuteObject, &q), E_NOINTERFACE);
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(day->QueryInterface(IID_IKDataObject, &q), S_OK);
  static_cast<IKDataObject*>(q)->Release();
  day->Release();

  IMinuteObject* m = s->GetMinute();
  EXPECT_EQ(m->GetSize(), 0);
  EXPECT_EQ(m->ElementAt(0), nullptr);
  m->Release();
  int count = 7;
  EXPECT_EQ(s->LoadData(48, 51, &count), nullptr);  // wrong record size
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s->LoadData(7, 260, &count), nullptr);  // not offered
}

TEST(CostDistribution, DayBarsSpreadTheirTurnoverOverTheirRange) {
  // Tradable shares of 1,000,000 and a volume of 500,000 a day: every bar
  // turns half the float over.
  CStockInfo info = Info("SHHQ600000", 11);
  const DWORD values[4] = {10000, 100, 100, 0};
  info.SetStaticValues5(values);
  Owned s(new CStockObject(info));
  CKData& k = s->Stock().GetKDataDay();
  k.SetShareFallback(1000000);
  const float lows[] = {10, 12}, highs[] = {11, 12};
  for (int i = 0; i < 2; ++i) {
    kdata_t bar{};
    SetStockKey(bar.m_szCode, "SHHQ600000");
    bar.m_date = 20240102 + DWORD(i);
    bar.m_fLow = lows[i];
    bar.m_fHigh = highs[i];
    bar.m_fOpen = bar.m_fClose = lows[i];
    bar.m_fVolume = 500000;
    k.InsertKDataSort(bar);
  }
  IKDataObject* day = s->GetKData(6);
  const CostDistribution* d = day->GetCostDistribution(1);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->high, 12);
  EXPECT_FLOAT_EQ(d->low, 10);
  const float sum = std::accumulate(std::begin(d->bands), std::end(d->bands), 0.0f);
  EXPECT_NEAR(sum, 1.0f, 1e-4f);
  // Bar 1 (price 12) holds 0.5, bar 0 (10 to 11) the other 0.25 of 0.75.
  EXPECT_NEAR(d->bands[99], 0.5f / 0.75f, 1e-4f);
  EXPECT_NEAR(std::accumulate(d->bands, d->bands + 51, 0.0f), 0.25f / 0.75f, 1e-4f);
  EXPECT_EQ(day->GetCostDistribution(1), d);  // cached
  EXPECT_EQ(day->GetCostDistribution(2), nullptr);
  // A single bar with equal high and low: bands of width 0.01 from the low.
  const CostDistribution* first = day->GetCostDistribution(0);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->low, 10);
  day->Release();

  Owned other(new CStockObject(Info("SZSB000001", 12)));
  IKDataObject* none = other->GetKData(6);
  EXPECT_EQ(none->GetCostDistribution(0), nullptr);
  none->Release();
}

TEST(CostDistribution, AnIssuePriceAddsAStepBeforeTheFirstBar) {
  CStockInfo info = Info("SHHQ600000", 11);
  const DWORD v11[3] = {0, 0, 8000};  // issue price 8.000
  info.SetStaticValues11(v11);
  Owned s(new CStockObject(info));
  CKData& k = s->Stock().GetKDataDay();
  k.SetShareFallback(1000000);
  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  bar.m_fLow = bar.m_fHigh = bar.m_fOpen = bar.m_fClose = 10;
  bar.m_fVolume = 250000;  // a quarter of the float
  k.InsertKDataSort(bar);
  IKDataObject* day = s->GetKData(6);
  const CostDistribution* d = day->GetCostDistribution(0);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->low, 8);
  EXPECT_FLOAT_EQ(d->high, 10);
  EXPECT_NEAR(d->bands[0], 0.75f, 1e-4f);   // held since the issue
  EXPECT_NEAR(d->bands[99], 0.25f, 1e-4f);  // bought on the first day
  day->Release();
}

class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    CStockInfo info = Info("SHHQ600000", 11);
    stock.SetStockInfo(&info);
  }
  CStock stock;
};

TEST_F(Merge, OnlyTheWindowsStockIsMerged) {
  auto reports = RecordPacket<report_t>(
      7, {Report("SHHQ600000", 1704159000, 10), Report("SZHQ000001", 1704159000, 20),
          Report("SHHQ600000", 1704159060, 10.5f)});
  EXPECT_TRUE(MergePacketIntoStock(&stock, 7, AsPacket(reports)));
  EXPECT_EQ(stock.GetReport().GetSize(), 2);
  EXPECT_EQ(stock.GetMinute().GetSize(), 2);
  EXPECT_FLOAT_EQ(stock.GetStockInfo().m_fClose, 10.5f);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int kindArgument;
    BOOL merged;
  } cases[] = {
      {"ticks of another stock", RecordPacket<bsdetail_t>(14, {{1, 1704159000, 1, 100, 10}}, "SZHQ000001"), 14, 0},
      {"ticks of this stock", RecordPacket<bsdetail_t>(14, {{1, 1704159000, 1, 100, 10}}, "SHHQ600000"), 14, 1},
      {"minutes under kind 7", RecordPacket<minute_t>(8, {{1, "SHHQ600000", 1704159000, 1, 1, 1, 1, 1}}), 7, 0},
      {"an unchanged order queue", RecordPacket<top50bs_t>(15, {top50bs_t{}}, "SHHQ600000"), 15, 1},
      {"a kind without a series", RecordPacket<report_t>(9, {Report("SHHQ600000", 1, 1)}), 9, 0},
      {"no records", RecordPacket<report_t>(7, {}), 7, 0},
      {"fund flow of another id", RecordPacket<SWav2CjData>(32, {SWav2CjData{12, 20240102, 93000, {}}}), 32, 0},
      {"fund flow by id", RecordPacket<SWav2CjData>(32, {SWav2CjData{11, 20240102, 93000, {}}}), 32, 1},
      {"a forecast of the head's stock", RecordPacket<SQuillForecastData>(50, {{0, 20240102, 1, 1, {}}}, "SHHQ600000"),
       50, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MergePacketIntoStock(&stock, c.kindArgument, AsPacket(c.bytes)), c.merged) << c.what;
  EXPECT_FALSE(MergePacketIntoStock(&stock, 7, nullptr));
  EXPECT_EQ(stock.GetBSDetail().GetSize(), 1);
}

TEST_F(Merge, ARecordWithoutATimeKeyIsReportedAsTheInsertReportsIt) {
  // A minute without time is refused by the series; one already held is
  // replaced and counts as a change.
  auto none = RecordPacket<minute_t>(8, {{1, "SHHQ600000", 0, 1, 1, 1, 1, 1}});
  EXPECT_FALSE(MergePacketIntoStock(&stock, 8, AsPacket(none)));
  auto once = RecordPacket<minute_t>(8, {{1, "SHHQ600000", 1704159000, 1, 1, 1, 1, 1}});
  EXPECT_TRUE(MergePacketIntoStock(&stock, 8, AsPacket(once)));
  EXPECT_TRUE(MergePacketIntoStock(&stock, 8, AsPacket(once)));
  EXPECT_EQ(stock.GetMinute().GetSize(), 1);
  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  auto k = RecordPacket<kdata_t>(2, {bar});
  EXPECT_TRUE(MergePacketIntoStock(&stock, 2, AsPacket(k)));
  EXPECT_EQ(stock.GetStockInfo().GetKData().GetSize(), 1);
}

}  // namespace
