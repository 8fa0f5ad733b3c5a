/*
 * Checks what a stock object hands out and how packets are merged into a stock. The object keeps
 * the latest record of a kind and gives out reference-counted series objects that read the stock's
 * own series, so bars inserted through Stock() show up in them and each object obtained must be
 * released. The cost distribution is worked out from the day bars by walking back from a chosen
 * bar and spreading each day's turnover over its price range. The merge tests feed whole packets
 * to MergePacketIntoStock and look at both its result and the size of the series it should have
 * changed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <numeric>

#include "merge_packet.h"
#include "series_objects.h"
#include "stock_object.h"
#include "packet_builder.h"
#include "store_fixture.h"

namespace {


// The StkID matters as much as the code: some record kinds carry only the id. In these tests 11
// belongs to SHHQ600000, and records with 12 stand for another stock.
CStockInfo Info(const char* marketCode, DWORD stkId) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.ResolveTypeAndMarket();
  info.SetStkID(stkId);
  return info;
}


// Gives back the reference the object is created with when the scope ends, also when an ASSERT
// leaves the test early. Keep one owner per object, since a copy would release it a second time.
struct Owned {
  explicit Owned(CStockObject* o) : o(o) {}
  ~Owned() { o->Release(); }
  CStockObject* operator->() const { return o; }
  CStockObject* o;
};

TEST(StockObject, LatestRecordsKeepTheNewestOfEachKind) {
  Owned s(new CStockObject(Info("SHHQ600000", 11)));
  // Starts at 1 so that the lookup has to write the 0 itself when there is no record.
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
  // Record d replaces c because their date and time are equal. Record e has the later time, 99999,
  // but the earlier date, and the date decides first, so the value 2 of d remains.
  for (const auto* rec : {&c, &d, &e}) s->SetLatestRecord(48, reinterpret_cast<const uint8_t*>(rec));
  EXPECT_EQ(static_cast<const SQuillCjData*>(s->GetLatestRecord(48, 52, &found))->m_nValues[0], 2);
  CloseArgRecord x{}, y{};
  x.m_header = {11, 20240102, 0, 100};
  y.m_header = {11, 20240102, 0, 50};
  s->SetLatestRecord(68, reinterpret_cast<const uint8_t*>(&x));
  s->SetLatestRecord(68, reinterpret_cast<const uint8_t*>(&y));
  CloseArgRecord kept;
  std::memcpy(&kept, s->GetLatestRecord(68, 46, &found), sizeof kept);
  // EXPECT_EQ binds its arguments by reference, and the time sits at byte 10, which is not a
  // multiple of 4. Copying it to a local gives the macro an aligned value.
  const uint32_t time = kept.m_header.m_dwTime;
  EXPECT_EQ(time, 100u);

  s->MarketOpenClear();
  EXPECT_EQ(s->GetLatestRecord(48, 52, &found), nullptr);
}

TEST(StockObject, SeriesObjectsForwardAndCheckTheirIndices) {
  Owned s(new CStockObject(Info("SHHQ600000", 11)));
  // Period numbers outside the known range fall back to the day series instead of returning null,
  // so the caller always has an object to release in these cases.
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
  // The bar goes into the stock's own series and not through the series object; that the object
  // then reports a size of 1 shows that it forwards to the stock.
  s->Stock().GetKDataDay().InsertKDataSort(bar);
  IKDataObject* day = s->GetKData(6);
  EXPECT_EQ(day->GetSize(), 1);
  kdata_t out{};
  // With one bar, index 1 is just past the end. The -1 is a marker that would be lost if GetAt
  // wrote to its output before checking the index.
  out.m_fClose = -1;
  EXPECT_EQ(day->GetAt(1, &out), 0);
  EXPECT_FLOAT_EQ(out.m_fClose, -1);  // out of range: untouched
  day->GetAt(0, &out);
  EXPECT_FLOAT_EQ(out.m_fClose, 9);
  EXPECT_EQ(day->ElementAt(-1), nullptr);
  EXPECT_EQ(day->GetAboutIndexByDate(20240101), day->GetAboutIndexByDate2(20240101));
  void* q = nullptr;
  // A failed query must also set the output to null. A successful one adds a reference, which is
  // why q is released separately from day below.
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
  // Kind 48 records are 52 bytes long, so asking with 51 is refused and the count is reset from 7
  // to 0. Kind 7 is refused here although GetLatestRecord does serve it.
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
  // This is the number of shares that volumes are divided by: 500,000 / 1,000,000 gives a turnover
  // of 0.5 a day.
  k.SetShareFallback(1000000);
  // Bar 0 spans 10 to 11, while bar 1 has one price, 12, so its whole share must land in a single
  // band.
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
  // The walk starts at bar 1 with 0.5, and bar 0 turns over half of what is left, 0.25. Together
  // they cover only 0.75, because this stock has no issue price to take the rest, so the shares
  // are divided by 0.75 to add up to 1.
  const float sum = std::accumulate(std::begin(d->bands), std::end(d->bands), 0.0f);
  EXPECT_NEAR(sum, 1.0f, 1e-4f);
  // Bar 1 (price 12) holds 0.5, bar 0 (10 to 11) the other 0.25 of 0.75.
  EXPECT_NEAR(d->bands[99], 0.5f / 0.75f, 1e-4f);
  // The bands divide the range from 10 to 12 evenly, so bar 0 fills its lower half, bands 0 to 50.
  // The expected sum is 0.25 / 0.75, about 0.333.
  EXPECT_NEAR(std::accumulate(d->bands, d->bands + 51, 0.0f), 0.25f / 0.75f, 1e-4f);
  EXPECT_EQ(day->GetCostDistribution(1), d);  // cached
  // Only bars 0 and 1 exist, so index 2 has no distribution. A stock without bars, as at the end
  // of this test, has none even for index 0.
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

// A Shanghai stock issued at 8.000 with a float of 1,000,000 shares.
CStockObject* IssuedAt8() {
  CStockInfo info = Info("SHHQ600000", 11);
  // The issue price is passed in thousandths: 8000 stands for 8.000.
  const DWORD v11[3] = {0, 0, 8000};
  info.SetStaticValues11(v11);
  // The caller takes over the first reference; the tests hand it straight to Owned.
  auto* s = new CStockObject(info);
  s->Stock().GetKDataDay().SetShareFallback(1000000);
  return s;
}

TEST(CostDistribution, AnIssuePriceAddsAStepBeforeTheFirstBar) {
  Owned s(IssuedAt8());
  CKData& k = s->Stock().GetKDataDay();
  kdata_t bar{};
  SetStockKey(bar.m_szCode, "SHHQ600000");
  bar.m_date = 20240102;
  bar.m_fLow = bar.m_fHigh = bar.m_fOpen = bar.m_fClose = 10;
  bar.m_fVolume = 250000;  // a quarter of the float
  k.InsertKDataSort(bar);
  IKDataObject* day = s->GetKData(6);
  // The single day turns over 250,000 / 1,000,000 = 0.25, and the 0.75 left untouched is placed at
  // the issue price. This widens the range down to 8 although no bar traded there, and the shares
  // already add up to 1 without scaling.
  const CostDistribution* d = day->GetCostDistribution(0);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->low, 8);
  EXPECT_FLOAT_EQ(d->high, 10);
  EXPECT_NEAR(d->bands[0], 0.75f, 1e-4f);   // held since the issue
  EXPECT_NEAR(d->bands[99], 0.25f, 1e-4f);  // bought on the first day
  day->Release();
}

// 450 days of 1 percent turnover each at a price that rises a cent a day:
// below bar 400 the walk goes on to the issue price (nothing covers more
// than 100 percent), from bar 400 on it stops once 96 percent are covered.
TEST(CostDistribution, ALongHistoryStopsAt96PercentFromBar400On) {
  Owned s(IssuedAt8());
  CKData& k = s->Stock().GetKDataDay();
  // Prices rise with the index, so the low of a distribution tells how far back the walk went: bar
  // 100 is at 11.00, bar 350 at 13.50 and bar 420 at 14.20.
  const auto priceOf = [](int i) { return 10.0f + 0.01f * float(i); };
  for (int i = 0; i < 450; ++i) {
    kdata_t bar{};
    SetStockKey(bar.m_szCode, "SHHQ600000");
    // Calendar arithmetic keeps the dates valid across month ends and the leap day: i = 59 gives
    // 20200229, and the last bar falls on 20210325. Counting up the yyyymmdd number directly would
    // give dates that do not exist.
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::year(2020) / 1 / 1) +
                                           std::chrono::days(i)};
    bar.m_date = DWORD(int(date.year()) * 10000 + int(unsigned(date.month())) * 100 + int(unsigned(date.day())));
    bar.m_fLow = bar.m_fHigh = bar.m_fOpen = bar.m_fClose = priceOf(i);
    bar.m_fVolume = 10000;
    k.InsertKDataSort(bar);
  }
  // The insert is keyed by date, so a full count confirms that no two bars shared one.
  ASSERT_EQ(k.GetSize(), 450);
  IKDataObject* day = s->GetKData(6);
  // Bars 350 down to 0 are 351 days and cover 1 - 0.99^351, about 97.1 percent. That is already
  // above 96, so reaching the issue price here proves that the early stop does not apply below bar
  // 400.
  const CostDistribution* young = day->GetCostDistribution(350);
  ASSERT_NE(young, nullptr);
  EXPECT_FLOAT_EQ(young->low, 8);  // the issue-price step was reached
  EXPECT_NEAR(young->high, priceOf(350), 1e-4);
  EXPECT_GT(young->bands[0], 0.02f);  // still held since the issue: 0.99^351
  const CostDistribution* old = day->GetCostDistribution(420);
  ASSERT_NE(old, nullptr);
  // 1 - 0.99^321 is the first cover above 0.96: bars 420 down to 100.
  EXPECT_NEAR(old->low, priceOf(100), 1e-4);
  // The stop drops only old bars. The walk begins at the chosen bar itself, so its price is still
  // the top of the range.
  EXPECT_NEAR(old->high, priceOf(420), 1e-4);
  day->Release();
}

// Each test starts with an empty stock for SHHQ600000 with StkID 11, the identity that packets are
// matched against.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    CStockInfo info = Info("SHHQ600000", 11);
    stock.SetStockInfo(&info);
  }
  CStock stock;
};

TEST_F(Merge, OnlyTheWindowsStockIsMerged) {
  // The foreign report sits between two of ours, so skipping it must not end the walk. The two
  // times are 60 seconds apart and fall into different minutes, which is why the reports also
  // leave two entries in the minute series; the last price, 10.5, becomes the close.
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
    // Differs from the kind inside the packet only for the minutes passed as kind 7, which are
    // refused even though their code matches.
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
  // All cases run on the same stock, one after another. Ticks, order queues and forecasts are
  // matched by the key in the packet head, fund flow by the id in the record.
  for (const Case& c : cases)
    EXPECT_EQ(MergePacketIntoStock(&stock, c.kindArgument, AsPacket(c.bytes)), c.merged) << c.what;
  EXPECT_FALSE(MergePacketIntoStock(&stock, 7, nullptr));
  // One tick from two tick packets: the packet of the other stock was not just reported as
  // unmerged, it left nothing behind.
  EXPECT_EQ(stock.GetBSDetail().GetSize(), 1);
}

// Every kind the merge knows: a set of the window's stock goes into its
// series, the same set of another stock (by code, by the head's key or by
// StkID, as the kind matches) leaves the stock as it was.
TEST_F(Merge, EveryKindTakesOnlyTheRecordsOfTheWindowsStock) {
  // Seconds since 1970, 09:30 on 2 January 2024 in China, for the kinds that store a full time.
  // Others keep the date and a clock number such as 93000 in separate fields.
  constexpr int32_t kTime = 1704159000;
  const auto bar = [](const char* key) {
    kdata_t r{};
    SetStockKey(r.m_szCode, key);
    r.m_date = 20240102;
    r.m_fClose = 10;
    return r;
  };
  const auto trade = [](const char* key) {
    trade_t r{};
    SetStockKey(r.m_szCode, key);
    r.m_time = kTime;
    r.m_fPrice = 10;
    return r;
  };
  const auto trans = [](uint32_t id) {
    SDds_I_Dyn_Wav_Trans r{};
    r.m_header.m_dwStockId = id;
    r.m_header.m_dwDate = 20240102;
    r.m_header.m_dwTime = 1;
    r.m_dwTime1 = 93000;
    return r;
  };
  // Side 1 ends up in the buy queue, which is where the size check for kind 15 looks. That kind
  // has no growing series, so the listed count of 1 serves as its size.
  const auto queue = [] {
    top50bs_t q{};
    q.m_time = kTime;
    q.m_nSide = 1;
    q.m_fPrice = 10;
    q.m_nListed = 1;
    q.m_dwVolumes[0] = 500;
    return q;
  };
  struct Case {
    int kind;
    std::vector<uint8_t> ours, theirs;
    // Reads the size of the one series the kind should fill, so a record merged into the wrong
    // series still fails the case.
    std::function<int(CStock&)> size;
  } cases[] = {
      {2, RecordPacket<kdata_t>(2, {bar("SHHQ600000")}), RecordPacket<kdata_t>(2, {bar("SZHQ000001")}),
       [](CStock& s) { return s.GetStockInfo().GetKData().GetSize(); }},
      {7, RecordPacket<report_t>(7, {Report("SHHQ600000", kTime, 10)}),
       RecordPacket<report_t>(7, {Report("SZHQ000001", kTime, 10)}), [](CStock& s) { return s.GetReport().GetSize(); }},
      {8, RecordPacket<minute_t>(8, {{1, "SHHQ600000", kTime, 1, 1, 1, 1, 1}}),
       RecordPacket<minute_t>(8, {{1, "SZHQ000001", kTime, 1, 1, 1, 1, 1}}),
       [](CStock& s) { return s.GetMinute().GetSize(); }},
      {12, RecordPacket<trade_t>(12, {trade("SHHQ600000")}), RecordPacket<trade_t>(12, {trade("SZHQ000001")}),
       [](CStock& s) { return s.GetTrade().GetSize(); }},
      {14, RecordPacket<bsdetail_t>(14, {{1, kTime, 1, 100, 10}}, "SHHQ600000"),
       RecordPacket<bsdetail_t>(14, {{1, kTime, 1, 100, 10}}, "SZHQ000001"),
       [](CStock& s) { return s.GetBSDetail().GetSize(); }},
      {15, RecordPacket<top50bs_t>(15, {queue()}, "SHHQ600000"), RecordPacket<top50bs_t>(15, {queue()}, "SZHQ000001"),
       [](CStock& s) { return int(s.GetTop50BS().GetBuy().m_nListed); }},
      {32, RecordPacket<SWav2CjData>(32, {SWav2CjData{11, 20240102, 93000, {}}}),
       RecordPacket<SWav2CjData>(32, {SWav2CjData{12, 20240102, 93000, {}}}),
       [](CStock& s) { return s.GetKDataWav2CJFenshi().GetSize(); }},
      {48, RecordPacket<SQuillCjData>(48, {SQuillCjData{11, 20240102, 93000, {1}}}),
       RecordPacket<SQuillCjData>(48, {SQuillCjData{12, 20240102, 93000, {1}}}),
       [](CStock& s) { return s.GetQuillCjData().GetSize(); }},
      {50, RecordPacket<SQuillForecastData>(50, {{0, 20240102, 93000, 10, {}}}, "SHHQ600000"),
       RecordPacket<SQuillForecastData>(50, {{0, 20240102, 93000, 10, {}}}, "SZHQ000001"),
       [](CStock& s) { return s.GetQuillForestData().GetSize(); }},
      {55, RecordPacket<SQuillLtData>(55, {SQuillLtData{11, 20240102, 93000, {1}}}),
       RecordPacket<SQuillLtData>(55, {SQuillLtData{12, 20240102, 93000, {1}}}),
       [](CStock& s) { return s.GetQuillLtData().GetSize(); }},
      {71, RecordPacket<SDds_I_Dyn_Wav_Trans>(71, {trans(11)}), RecordPacket<SDds_I_Dyn_Wav_Trans>(71, {trans(12)}),
       [](CStock& s) { return s.GetQuillTransData().GetSize(); }},
  };
  // A fresh stock for each kind keeps earlier merges from hiding a miss. The foreign set goes
  // first, while the series is empty, so a size of 0 proves that nothing was taken; our set must
  // then bring it to exactly 1.
  for (Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CStockInfo info = Info("SHHQ600000", 11);
    CStock fresh;
    fresh.SetStockInfo(&info);
    EXPECT_FALSE(MergePacketIntoStock(&fresh, c.kind, AsPacket(c.theirs)));
    EXPECT_EQ(c.size(fresh), 0);
    EXPECT_TRUE(MergePacketIntoStock(&fresh, c.kind, AsPacket(c.ours)));
    EXPECT_EQ(c.size(fresh), 1);
  }
}

TEST_F(Merge, ARecordWithoutATimeKeyIsReportedAsTheInsertReportsIt) {
  // A minute without time is refused by the series; one already held is
  // replaced and counts as a change.
  auto none = RecordPacket<minute_t>(8, {{1, "SHHQ600000", 0, 1, 1, 1, 1, 1}});
  EXPECT_FALSE(MergePacketIntoStock(&stock, 8, AsPacket(none)));
  auto once = RecordPacket<minute_t>(8, {{1, "SHHQ600000", 1704159000, 1, 1, 1, 1, 1}});
  EXPECT_TRUE(MergePacketIntoStock(&stock, 8, AsPacket(once)));
  // The second merge finds the same minute already held: it overwrites it and still returns true,
  // so the result means that the stock accepted the data and not that the series grew.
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
