/*
 * Tests CKData, a series of bars kept in date order, and CDrTqData, the list of price and share
 * events that adjusts it. Bar and Day build input records and Dates reads back the keys, so most
 * tests insert or merge bars, convert them, then compare dates and prices with figures worked out
 * by hand. The ExRights fixture attaches events to a series and switches it between raw, downward
 * and upward prices. Later tests build longer periods from days or minutes and check figures taken
 * over a window of bars.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "kdata.h"
#include "market_time.h"
#include "sp_time.h"
#include "support.h"

using stktest::Event;

namespace {

// The date may be a day such as 20240603 or a packed minute such as 3406031500, which is 15:00 of
// that same day. A minute sets m_time to its own time and a valid day to 15:00; a number that is
// neither leaves m_time zero. An amount of 0 means volume times close.
kdata_t Bar(DWORD date, float open, float high, float low, float close, float volume = 1000,
            float amount = 0) {
  kdata_t b{};
  SetStockKey(b.m_szCode, "SHHQ600000");
  b.m_date = date;
  int day = 0, hhmm = 0;
  if (sptime::SplitPackedMinute(date, &day, &hhmm))
    b.m_time = int32_t(quill::mkt::TimeFromCstDateHms(day, hhmm * 100));
  else if (quill::mkt::IsValidDate(int(date)))
    b.m_time = int32_t(quill::mkt::TimeFromCstDateHms(int(date), 150000));
  b.m_fOpen = open;
  b.m_fHigh = high;
  b.m_fLow = low;
  b.m_fClose = close;
  b.m_fVolume = volume;
  b.m_fAmount = amount ? amount : volume * close;
  return b;
}

kdata_t Day(DWORD date, float close) { return Bar(date, close, close + 0.1f, close - 0.1f, close); }

std::vector<DWORD> Dates(const CKData& k) {
  std::vector<DWORD> d;
  for (int i = 0; i < k.GetSize(); ++i) d.push_back(k.GetDate(i));
  return d;
}

}  // namespace

// InsertKDataSort returns the index where the bar landed, or -1 for a bar with date 0, which is
// not stored. In "into the middle", 0604 arrives last and lands at index 1 between its neighbours.
// A date already present returns the index of the bar it replaces, and the size stays the same.
TEST(KData, SortedInsertTable) {
  struct Case {
    const char* name;
    std::vector<DWORD> inserts;
    std::vector<DWORD> expect;
    std::vector<int> results;
  } cases[] = {
      {"in order", {20240603, 20240604, 20240605}, {20240603, 20240604, 20240605}, {0, 1, 2}},
      {"reversed", {20240605, 20240604, 20240603}, {20240603, 20240604, 20240605}, {0, 0, 0}},
      {"into the middle", {20240603, 20240605, 20240604}, {20240603, 20240604, 20240605}, {0, 1, 1}},
      {"equal keys replace", {20240603, 20240604, 20240603, 20240604}, {20240603, 20240604}, {0, 1, 0, 1}},
      {"no date fails", {20240603, 0}, {20240603}, {0, -1}},
  };
  for (const Case& c : cases) {
    CKData k;
    std::vector<int> results;
    for (size_t i = 0; i < c.inserts.size(); ++i)
      results.push_back(k.InsertKDataSort(Day(c.inserts[i], 10.0f + float(i))));
    EXPECT_EQ(Dates(k), c.expect) << c.name;
    EXPECT_EQ(results, c.results) << c.name;
  }
  // The replacing record's values win.
  CKData k;
  k.InsertKDataSort(Day(20240603, 10.0f));
  k.InsertKDataSort(Day(20240603, 12.5f));
  ASSERT_EQ(k.GetSize(), 1);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fClose, 12.5f);
}

TEST(KData, HundredThousandBarsInOrderOutOfOrderAndRepeated) {
  std::vector<DWORD> dates;
  // The keys are plain numbers, not calendar dates. They start at 1 because date 0 is refused, so
  // key d belongs at index d - 1.
  for (int i = 0; i < 100000; ++i) dates.push_back(DWORD(i + 1));
  CKData inOrder;
  for (DWORD d : dates) ASSERT_EQ(inOrder.InsertKDataSort(Day(d, 10.0f)), int(d - 1));
  EXPECT_EQ(Dates(inOrder), dates);

  // Reply parts that arrive last part first, and a part delivered twice.
  CKData parts;
  // The first part holds keys 99001 to 100000 and each later one goes wholly in front of what is
  // stored. MergeKData returns the number of bars added or changed, so each part counts 1000,
  // while the identical repeat below counts 0.
  for (int first = 100000 - 1000; first >= 0; first -= 1000) {
    CKData part;
    for (int i = first; i < first + 1000; ++i) part.Add(Day(DWORD(i + 1), 10.0f));
    EXPECT_EQ(parts.MergeKData(&part), 1000);
  }
  CKData again;
  for (int i = 5000; i < 6000; ++i) again.Add(Day(DWORD(i + 1), 10.0f));
  EXPECT_EQ(parts.MergeKData(&again), 0);
  EXPECT_EQ(Dates(parts), dates);

  // Single records in random order, with repeats.
  std::vector<DWORD> shuffled(dates.begin(), dates.begin() + 3000);
  // The first 300 keys occur twice, so 3300 inserts must leave 3000 bars. The fixed seed repeats
  // the same order from run to run.
  shuffled.insert(shuffled.end(), dates.begin(), dates.begin() + 300);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  CKData single;
  for (DWORD d : shuffled) ASSERT_GE(single.InsertKDataSort(Day(d, 10.0f)), 0);
  EXPECT_EQ(Dates(single), std::vector<DWORD>(dates.begin(), dates.begin() + 3000));
}

// The exact lookup gives -1 where no bar has the date. The other one falls back to a neighbour:
// 0604 lies one day from both 0603 and 0605 and yields the later, index 1, while dates outside the
// series yield its first or last bar. Only an empty series gives -1 there.
TEST(KData, AboutIndexByDateFindsTheBarOrTheNearestOne) {
  CKData k;
  for (DWORD d : {20240603u, 20240605u, 20240607u}) k.InsertKDataSort(Day(d, 10));
  struct {
    DWORD date;
    int about, exact;
  } cases[] = {
      {20240603, 0, 0}, {20240605, 1, 1}, {20240604, 1, -1},
      {20240601, 0, -1}, {20240610, 2, -1}, {20240607, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(k.GetAboutIndexByDate(c.date), c.about) << c.date;
    EXPECT_EQ(k.GetIndexByDate(c.date), c.exact) << c.date;
  }
  EXPECT_EQ(CKData().GetAboutIndexByDate(20240603), -1);

  // A day date on a minute series finds that day's first bar.
  CKData m(CKData::ktypeMin5);
  for (DWORD d : {3406031500u, 3406040935u, 3406041000u, 3406050935u}) m.InsertKDataSort(Day(d, 10));
  EXPECT_EQ(m.GetAboutIndexByDate(20240604), 1);
  EXPECT_EQ(m.GetIndexByDate(20240605), 3);
  EXPECT_EQ(m.GetDateDay(2), 20240604u);
}

TEST(KData, MergeCountsOnlyWhatChanged) {
  CKData a, b;
  for (DWORD d : {20240603u, 20240604u}) a.InsertKDataSort(Day(d, 10));
  for (DWORD d : {20240604u, 20240605u}) b.InsertKDataSort(Day(d, 10));
  EXPECT_EQ(a.MergeKData(&b), 1);  // 0604 is the same bar
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.MergeKData(&b), 0);
  // Element 0 of b is the 0604 bar. With its close changed it replaces the equal date in a, so the
  // merge counts 1 though the size does not grow.
  b.ElementAt(0).m_fClose = 11;
  EXPECT_EQ(a.MergeKData(&b), 1);
  EXPECT_FLOAT_EQ(a.ElementAt(1).m_fClose, 11);
  EXPECT_EQ(a.MergeKData(nullptr), 0);
}

// A cash dividend on 2024-06-06 (close 10.00 before, reference price 9.50
// after) and a 10-for-10 split on 2024-06-12.
class ExRights : public ::testing::Test {
 protected:
  void SetUp() override {
    // The events go in out of date order, so the checks also rely on InsertSort ordering them. The
    // second figure is a share count in units of 10000, giving 1e8 shares at first and 2e8 from
    // the split; the third is the price factor, where 1.0 leaves prices alone.
    auto dr = std::make_shared<CDrTqData>();
    dr->InsertSort(Event(20240612, 20000, 2.0f));
    dr->InsertSort(Event(20240606, 10000, 10.0f / 9.5f));
    dr->InsertSort(Event(20240101, 10000, 1.0f));  // shares only
    dr_ = dr;
    const struct {
      DWORD date;
      float close;
    } raw[] = {{20240603, 10.0f}, {20240604, 10.0f}, {20240605, 10.0f}, {20240606, 9.5f},
               {20240607, 9.6f},  {20240611, 9.8f},  {20240612, 4.9f},  {20240613, 5.0f}};
    for (const auto& r : raw) k_.InsertKDataSort(Day(r.date, r.close));
    k_.SetDRData(dr_);
    // Copied after SetDRData and before any change of format: it serves as the raw reference and
    // can also be adjusted on its own.
    raw_ = k_;
  }
  std::shared_ptr<CDrTqData> dr_;
  CKData k_;
  CKData raw_;
};

// GetDR multiplies the factors of the events dated after the given day. On 0603 both lie ahead,
// 2.0 * 10 / 9.5 = 2.105; on 0606 only the split does, 2.0; on 0612 none, 1.0. A day before the
// first record takes that record's share count.
TEST_F(ExRights, PriceFactorsAndShares) {
  EXPECT_NEAR(dr_->GetDR(20240603), 2.0 * 10.0 / 9.5, 1e-6);
  EXPECT_NEAR(dr_->GetDR(20240606), 2.0, 1e-6);  // the ex-date itself is past the event
  EXPECT_NEAR(dr_->GetDR(20240612), 1.0, 1e-9);
  EXPECT_NEAR(k_.GetDR(0), 2.0 * 10.0 / 9.5, 1e-5);
  EXPECT_FLOAT_EQ(k_.GetTQ(0), 1e8f);
  EXPECT_FLOAT_EQ(k_.GetTQ(7), 2e8f);
  EXPECT_FLOAT_EQ(k_.GetHCTQ(7, 0), 2e8f);
  EXPECT_DOUBLE_EQ(dr_->GetShareCurrency(20231231), 1e8);  // before the first record
}

TEST_F(ExRights, DownwardKeepsTheLastBarAndMakesTheSeriesContinuous) {
  k_.ChangeCurFormat(CKData::formatXDRdown);
  EXPECT_EQ(k_.GetCurFormat(), CKData::formatXDRdown);
  // Each raw close is divided by the factor still ahead of it: 10.0 / 2.105 = 4.75, 9.5 / 2 =
  // 4.75, 9.8 / 2 = 4.9, and the last two bars by 1.
  const float expect[] = {4.75f, 4.75f, 4.75f, 4.75f, 4.8f, 4.9f, 4.9f, 5.0f};
  for (int i = 0; i < k_.GetSize(); ++i) EXPECT_NEAR(k_.ElementAt(i).m_fClose, expect[i], 1e-4) << i;
  EXPECT_FLOAT_EQ(k_.ElementAt(0).m_fVolume, 1000);  // volumes stay as traded
}

TEST_F(ExRights, UpwardKeepsTheFirstBar) {
  k_.ChangeCurFormat(CKData::formatXDRup);
  // Here the raw close is multiplied by the first bar's factor over its own: bar 3 gives 9.5 *
  // 2.105 / 2 = 10.0, level with the close before the dividend, and bar 7 gives 5.0 * 2.105 =
  // 10.53.
  const double up = 2.0 * 10.0 / 9.5;
  EXPECT_NEAR(k_.ElementAt(0).m_fClose, 10.0, 1e-4);
  EXPECT_NEAR(k_.ElementAt(3).m_fClose, 9.5 * up / 2.0, 1e-4);
  EXPECT_NEAR(k_.ElementAt(7).m_fClose, 5.0 * up, 1e-4);
}

TEST_F(ExRights, SwitchingBackGivesTheRawBarsExactly) {
  k_.ChangeCurFormat(CKData::formatXDRdown);
  k_.ChangeCurFormat(CKData::formatXDRup);
  k_.ChangeCurFormat(CKData::formatOriginal);
  ASSERT_EQ(k_.GetSize(), raw_.GetSize());
  // Compared byte by byte, so prices recovered by undoing the factors would fail on the smallest
  // rounding difference.
  EXPECT_EQ(std::memcmp(k_.GetData(), raw_.GetData(), sizeof(kdata_t) * size_t(k_.GetSize())), 0);
}

TEST_F(ExRights, RawBarsShownRawAgainStayAsTheyAreAndAdjustAsBefore) {
  k_.ChangeCurFormat(CKData::formatOriginal);
  k_.ChangeCurFormat(CKData::formatOriginal);
  EXPECT_EQ(k_.GetCurFormat(), CKData::formatOriginal);
  ASSERT_EQ(k_.GetSize(), raw_.GetSize());
  EXPECT_EQ(std::memcmp(k_.GetData(), raw_.GetData(), sizeof(kdata_t) * size_t(k_.GetSize())), 0);
  // Each format from there is the one shown straight from the raw bars.
  for (int format : {CKData::formatXDRdown, CKData::formatXDRup}) {
    CKData direct = raw_;
    direct.ChangeCurFormat(format);
    k_.ChangeCurFormat(format);
    ASSERT_EQ(k_.GetSize(), direct.GetSize());
    EXPECT_EQ(std::memcmp(k_.GetData(), direct.GetData(), sizeof(kdata_t) * size_t(k_.GetSize())), 0) << format;
    k_.ChangeCurFormat(CKData::formatOriginal);
  }
  EXPECT_EQ(std::memcmp(k_.GetData(), raw_.GetData(), sizeof(kdata_t) * size_t(k_.GetSize())), 0);
}

// A caller passes raw bars whatever format is shown. The bar of 0610 has the split ahead of it and
// shows 9.9 / 2 = 4.95, yet its raw price must come back when the format returns to original.
TEST_F(ExRights, RawBarsInsertedIntoAnAdjustedSeriesAreAdjusted) {
  k_.ChangeCurFormat(CKData::formatXDRdown);
  k_.InsertKDataSort(Day(20240610, 9.9f));  // before the split: halved
  k_.InsertKDataSort(Day(20240614, 5.2f));  // after every event: unchanged
  EXPECT_NEAR(k_.ElementAt(k_.GetIndexByDate(20240610)).m_fClose, 4.95, 1e-4);
  EXPECT_NEAR(k_.ElementAt(k_.GetSize() - 1).m_fClose, 5.2, 1e-4);
  k_.ChangeCurFormat(CKData::formatOriginal);
  EXPECT_NEAR(k_.ElementAt(k_.GetIndexByDate(20240610)).m_fClose, 9.9, 1e-5);
}

TEST(KData, AutomaticEventsWithoutExRightsRecords) {
  CKData k;
  k.InsertKDataSort(Day(20240603, 10.0f));
  k.InsertKDataSort(Bar(20240604, 5.0f, 5.2f, 4.9f, 5.1f));  // opens at half: a split
  k.InsertKDataSort(Bar(20240605, 4.6f, 5.0f, 4.5f, 4.7f));  // a 9.8% fall, no event
  // With a limit of 0.11, an open too far from the previous close counts as an event. 5.0 after
  // 10.0 does, with factor 2, so the first close becomes 5.0; 4.6 after 5.1 stays within the
  // limit.
  k.ChangeCurFormat(CKData::formatXDRdown, 20240101, 0.11);
  EXPECT_NEAR(k.ElementAt(0).m_fClose, 5.0, 1e-4);
  EXPECT_NEAR(k.ElementAt(2).m_fClose, 4.7, 1e-5);
  k.ChangeCurFormat(CKData::formatXDRdown);  // no limit: no events
  EXPECT_NEAR(k.ElementAt(0).m_fClose, 10.0, 1e-5);
}

TEST(KData, AutomaticEventsFoundWhileTheBarsStayRaw) {
  CKData k;
  k.InsertKDataSort(Day(20240603, 10.0f));
  k.InsertKDataSort(Bar(20240604, 5.0f, 5.2f, 4.9f, 5.1f));  // opens at half: a split
  k.ChangeCurFormat(CKData::formatOriginal, 20240101, 0.11);
  EXPECT_EQ(k.GetCurFormat(), CKData::formatOriginal);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fClose, 10.0f);
  EXPECT_NEAR(k.GetDR(0), 2.0, 1e-5);  // the event is known
  EXPECT_NEAR(k.GetDR(1), 1.0, 1e-9);
}

TEST(KData, DaysMakeWeeksMonthsAndMultiDayBars) {
  CKData day;
  // 2024-05-27 .. 2024-06-14, weekdays only.
  std::vector<DWORD> days = {20240527, 20240528, 20240529, 20240530, 20240531, 20240603, 20240604,
                             20240605, 20240606, 20240607, 20240610, 20240611, 20240612, 20240613,
                             20240614};
  // Prices rise by 1 a day, so each expected figure shows which day it came from. The second week
  // covers i = 5 to 9: open 10 + 5 = 15, close 10.2 + 9 = 19.2, high 10.5 + 9, low 9.5 + 5. A
  // longer bar takes the date of its last day.
  for (size_t i = 0; i < days.size(); ++i)
    day.InsertKDataSort(Bar(days[i], 10.0f + i, 10.5f + i, 9.5f + i, 10.2f + i, 100));
  CKData week;
  ASSERT_EQ(week.ConvertFrom(day, CKData::ktypeWeek), 3);
  EXPECT_EQ(Dates(week), (std::vector<DWORD>{20240531, 20240607, 20240614}));
  EXPECT_FLOAT_EQ(week.ElementAt(1).m_fOpen, 15.0f);
  EXPECT_FLOAT_EQ(week.ElementAt(1).m_fClose, 19.2f);
  EXPECT_FLOAT_EQ(week.ElementAt(1).m_fHigh, 19.5f);
  EXPECT_FLOAT_EQ(week.ElementAt(1).m_fLow, 14.5f);
  EXPECT_FLOAT_EQ(week.ElementAt(1).m_fVolume, 500);
  CKData month;
  ASSERT_EQ(month.ConvertFrom(day, CKData::ktypeMonth), 2);
  EXPECT_EQ(Dates(month), (std::vector<DWORD>{20240531, 20240614}));
  CKData n8;
  // Fifteen days make one group of eight, ending on 0605, and a remainder of seven, which is kept
  // as a bar of volume 700.
  ASSERT_EQ(n8.ConvertFrom(day, CKData::ktypeDay8), 2);
  EXPECT_EQ(n8.GetDate(0), 20240605u);
  EXPECT_FLOAT_EQ(n8.ElementAt(1).m_fVolume, 700);
  CKData bad;
  EXPECT_EQ(bad.ConvertFrom(week, CKData::ktypeMin5), -1);
}

// A bar is named by the minute it ends. Times before the open go to the first bar, the lunch break
// to the one ending 11:30, and times after the close to 15:00. The added 15 seconds are ignored:
// 09:35:15 still belongs to 09:35.
TEST(KData, MinuteBarsBucketIntoLongerPeriods) {
  struct {
    int hhmm, ktype;
    int bar;
  } buckets[] = {
      {925, 3, 945},  {930, 2, 935},  {935, 2, 935},   {1145, 2, 1130}, {1300, 1, 1301},
      {1300, 2, 1305}, {1420, 5, 1500}, {1030, 5, 1030}, {1031, 5, 1130}, {1559, 4, 1500},
  };
  for (const auto& b : buckets) {
    int64_t t = quill::mkt::TimeFromCstDateHms(20240605, b.hhmm * 100 + 15);
    EXPECT_EQ(CKData::MinuteBarOfTime(t, b.ktype), sptime::PackMinute(20240605, b.bar)) << b.hhmm;
  }
  CKData one(CKData::ktypeMin1);
  for (int m = 31; m <= 40; ++m) one.InsertKDataSort(Bar(sptime::PackMinute(20240605, 900 + m), 10, 11, 9, 10, 10));
  CKData five;
  ASSERT_EQ(five.ConvertFrom(one, CKData::ktypeMin5), 2);
  EXPECT_EQ(five.GetDate(0), sptime::PackMinute(20240605, 935));
  EXPECT_FLOAT_EQ(five.ElementAt(0).m_fVolume, 50);
  EXPECT_FALSE(CKData::IsDayOrMin(CKData::ktypeMin60));
  EXPECT_TRUE(CKData::IsDayOrMin(CKData::ktypeDay13));
}

TEST(KData, MinuteRecordsBecomeBarsWithPerBarVolume) {
  std::vector<minute_t> mins;
  // Volume and amount are running totals for the day, so a bar's volume is its last total less the
  // previous bar's last: 200 for the bar ending 09:35, then 260 - 200 = 60.
  auto add = [&](int hhmmss, float price, float cumVol) {
    minute_t m{};
    m.m_dwType = 1;
    SetStockKey(m.m_szCode, "SZHQ000001");
    m.m_time = int32_t(quill::mkt::TimeFromCstDateHms(20240605, hhmmss));
    m.m_fHigh = m.m_fLow = m.m_fNew = price;
    m.m_fVolume = cumVol;
    m.m_fAmount = cumVol * price;
    mins.push_back(m);
  };
  add(93000, 10.0f, 100);
  add(93100, 10.2f, 150);
  add(93500, 9.9f, 200);
  add(93600, 10.1f, 260);
  add(0, 0.0f, 0);  // an empty record takes no part
  CKData k;
  ASSERT_EQ(k.FromMinutes(mins.data(), int(mins.size()), CKData::ktypeMin5), 2);
  EXPECT_EQ(k.GetDate(0), sptime::PackMinute(20240605, 935));
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fOpen, 10.0f);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fHigh, 10.2f);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fLow, 9.9f);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fClose, 9.9f);
  EXPECT_FLOAT_EQ(k.ElementAt(0).m_fVolume, 200);
  EXPECT_FLOAT_EQ(k.ElementAt(1).m_fVolume, 60);
  EXPECT_EQ(std::string(k.ElementAt(1).m_szCode), "SZHQ000001");
  // A day type is refused with -1, as minute records are turned only into minute bars.
  EXPECT_EQ(k.FromMinutes(mins.data(), int(mins.size()), CKData::ktypeDay), -1);
}

// A window of n bars ending at 0607 is measured against the close n bars earlier: the difference
// over 2 is 13 - 12 = 1, and over 4 it is 3 on 10, or 30%. Date 0 stands for the last bar. A
// window of 5 would need a bar before the first, so the call returns 0.
TEST(KData, WindowFiguresAndMainData) {
  CKData k;
  const float closes[] = {10, 11, 12, 11, 13};
  for (int i = 0; i < 5; ++i)
    k.InsertKDataSort(Bar(20240603 + DWORD(i), closes[i], closes[i] + 1, closes[i] - 1, closes[i], 100.0f * (i + 1)));
  double v = 0;
  EXPECT_EQ(k.GetDiff(&v, 20240607, 2), 1);
  EXPECT_DOUBLE_EQ(v, 1.0);
  EXPECT_EQ(k.GetDiffPercent(&v, 0, 4), 1);
  EXPECT_NEAR(v, 30.0, 1e-9);
  EXPECT_EQ(k.GetScope(&v, 20240607, 2), 1);  // high 14, low 10, against 12
  EXPECT_NEAR(v, 4.0 * 100 / 12, 1e-9);
  EXPECT_EQ(k.GetVolumeSum(&v, 20240607, 2), 1);
  EXPECT_DOUBLE_EQ(v, 900);
  // The last volume, 500, over the mean of the four before it, 250.
  EXPECT_EQ(k.GetRatioVolume(&v, 20240607, 4), 1);
  EXPECT_DOUBLE_EQ(v, 2.0);
  // Rises make up 4 of the 5 points moved in total, hence 80.
  EXPECT_EQ(k.GetRS(&v, 20240607, 4), 1);  // +1 +1 -1 +2
  EXPECT_NEAR(v, 80.0, 1e-9);
  EXPECT_EQ(k.GetDiff(&v, 20240607, 5), 0);  // history too short
  EXPECT_EQ(k.GetDiff(&v, 20240610, 1), 0);  // no such bar
  EXPECT_TRUE(k.GetMA(&v, 4, 3));
  EXPECT_NEAR(v, 12.0, 1e-9);
  EXPECT_FALSE(k.GetMA(&v, 1, 3));
  k.SetMaindataType(CKData::mdtypeAverage);
  EXPECT_FLOAT_EQ(k.MaindataAt(0), 10.0f);
  float lo, hi;
  EXPECT_TRUE(k.GetMinMaxInfo(1, 3, &lo, &hi));
  EXPECT_FLOAT_EQ(lo, 10);
  EXPECT_FLOAT_EQ(hi, 13);
  EXPECT_FALSE(k.GetMinMaxInfo(3, 1, &lo, &hi));
  EXPECT_TRUE(k.IsAdjacentDays(1, 1));
  EXPECT_FALSE(k.IsAdjacentDays(0, 1));
}
