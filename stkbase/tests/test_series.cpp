/*
 * Feeds hand-made records into the sorted series classes and checks two things: the position an
 * insert returns and the order of what is then stored. Across the series the same contract is
 * tested: an insert gives the index where the record landed, a record with an equal key takes the
 * old one's place, and a record without a key gives -1 and changes nothing. Small builders at the
 * top make the records, and the last test reads statistics out of a minute series.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "byte_io.h"
#include "series.h"
#include "support.h"

using namespace stktest;

namespace {

// Asks the series class for each key, so the tests compare against the key it really sorts by.
template <class Series>
std::vector<uint64_t> Keys(const Series& s) {
  std::vector<uint64_t> k;
  for (const auto& r : s) k.push_back(Series::KeyOfRecord(r));
  return k;
}

// cum is the day's running volume, not the volume of this minute; the statistics work on
// differences between neighbours.
minute_t Minute(int32_t time, float price, float cum) {
  minute_t m{};
  m.m_dwType = 1;
  SetStockKey(m.m_szCode, "SHHQ600000");
  m.m_time = time;
  m.m_fHigh = m.m_fLow = m.m_fNew = price;
  m.m_fVolume = cum;
  m.m_fAmount = cum * price;
  return m;
}

// value stays outside the key, which is made of date and time alone, so two records can share a
// key and still differ.
SQuillCjData Cj(uint32_t date, uint32_t time, int value) {
  SQuillCjData r{};
  r.m_dwStockId = 7;
  r.m_dwDate = date;
  r.m_dwTime = time;
  r.m_nValues[0] = value;
  return r;
}

}  // namespace

// The same table of arrivals for series with a time key and series with a
// date-and-time key: in order, out of order, repeated keys, and no key.
TEST(Series, SortedInsertTable) {
  struct Case {
    const char* name;
    std::vector<int> times;  // seconds after 09:30:00; 0 = a record without key
    std::vector<int> expect;
    // The value each insert must return at the moment of arrival. For 3, 1, 2 that is 0 (empty
    // series), 0 (in front of 3) and 1 (between them).
    std::vector<int> results;
  } cases[] = {
      {"in order", {1, 2, 3}, {1, 2, 3}, {0, 1, 2}},
      {"out of order", {3, 1, 2}, {1, 2, 3}, {0, 0, 1}},
      {"equal keys replace", {1, 2, 1, 2, 2}, {1, 2}, {0, 1, 0, 1, 1}},
      {"no key fails", {1, 0, 2}, {1, 2}, {0, -1, 1}},
  };
  const int32_t open = Cst(20240605, 93000);
  for (const Case& c : cases) {
    CReport reports;
    CQuillCjData cj;
    std::vector<int> rr, cr;
    for (size_t i = 0; i < c.times.size(); ++i) {
      int t = c.times[i];
      rr.push_back(reports.InsertReportSort(Report("SHHQ600000", t ? open + t : 0, 10.0f + float(i), 100)));
      // A zero date alone makes this record keyless, even though its time is still 93000. The
      // offsets stay below 60, so adding them gives a valid clock time.
      cr.push_back(cj.InsertSort(Cj(t ? 20240605 : 0, uint32_t(93000 + t), int(i))));
    }
    std::vector<uint64_t> expectTimes, expectCj;
    for (int t : c.expect) {
      expectTimes.push_back(uint64_t(open + t));
      // The date fills the upper 32 bits so that it outranks the time. It has to be widened before
      // the shift, because a 32-bit value cannot be shifted by 32.
      expectCj.push_back((uint64_t(20240605) << 32) | uint32_t(93000 + t));
    }
    EXPECT_EQ(Keys(reports), expectTimes) << c.name;
    EXPECT_EQ(Keys(cj), expectCj) << c.name;
    EXPECT_EQ(rr, c.results) << c.name;
    EXPECT_EQ(cr, c.results) << c.name;
  }
  // The later of two equal keys is the one kept.
  CReport r;
  r.InsertReportSort(Report("SHHQ600000", open, 10.0f, 100));
  r.InsertReportSort(Report("SHHQ600000", open, 10.5f, 200));
  ASSERT_EQ(r.GetSize(), 1);
  EXPECT_FLOAT_EQ(r.ElementAt(0).m_fNew, 10.5f);
}

TEST(Series, HundredThousandTicksInOrderAndShuffledKeepSequenceOrder) {
  const int32_t open = Cst(20240605, 93000);
  std::vector<bsdetail_t> ticks(100000);
  for (size_t i = 0; i < ticks.size(); ++i) {
    ticks[i] = bsdetail_t{};
    ticks[i].m_nSeq = uint32_t(i + 1);
    // Ten ticks share each second, so time cannot tell them apart and the order must come from
    // m_nSeq.
    ticks[i].m_time = open + int32_t(i / 10);  // ten trades a second
    ticks[i].m_fPrice = 10.0f;
    ticks[i].m_fVolume = 100;
  }
  CBSDetail inOrder;
  // Sequence numbers start at 1, so tick n must land at index n - 1, always at the end.
  for (const auto& t : ticks) ASSERT_EQ(inOrder.InsertSort(&t), int(t.m_nSeq) - 1);
  EXPECT_EQ(inOrder.GetSize(), 100000);

  std::vector<bsdetail_t> few(ticks.begin(), ticks.begin() + 5000);
  few.insert(few.end(), ticks.begin(), ticks.begin() + 500);  // delivered twice
  // A fixed seed keeps a failing order repeatable.
  std::shuffle(few.begin(), few.end(), std::mt19937(11));
  CBSDetail shuffled;
  for (const auto& t : few) ASSERT_GE(shuffled.InsertSort(t), 0);
  // Of 5500 inserts, 500 repeat a sequence number and replace, which leaves 5000.
  ASSERT_EQ(shuffled.GetSize(), 5000);
  for (int i = 0; i < shuffled.GetSize(); ++i) EXPECT_EQ(shuffled.ElementAt(i).m_nSeq, uint32_t(i + 1));
  EXPECT_EQ(shuffled.InsertSort(static_cast<const bsdetail_t*>(nullptr)), -1);
}

// m_nSide picks the slot: 1 is the buy queue and 2 the sell queue, while a record with side 0 also
// lands in the sell queue and leaves the buy queue alone.
TEST(Series, OrderQueuesKeepOneRecordPerSide) {
  CTop50BS q;
  top50bs_t buy{}, sell{}, other{};
  buy.m_nSide = 1;
  buy.m_nOrders = 3;
  sell.m_nSide = 2;
  sell.m_nOrders = 4;
  other.m_nSide = 0;  // an empty second queue clears it
  q.SetData(buy);
  q.SetData(sell);
  EXPECT_EQ(q.GetBuy().m_nOrders, 3);
  EXPECT_EQ(q.GetSell().m_nOrders, 4);
  q.SetData(other);
  EXPECT_EQ(q.GetSell().m_nOrders, 0);
  EXPECT_EQ(q.GetBuy().m_nOrders, 3);
  EXPECT_FALSE(q.SetData(nullptr));
}

TEST(Series, TransStatisticsOrderByClockThenSequence) {
  // The sequence travels in the header's m_dwTime; the clock that sorts first is m_dwTime1.
  auto trans = [](uint32_t seq, uint32_t clock) {
    SDds_I_Dyn_Wav_Trans t{};
    t.m_header.m_dwDate = 20240605;
    t.m_header.m_dwTime = seq;
    t.m_dwTime1 = clock;
    return t;
  };
  CQuillTransData s;
  s.InsertSort(trans(5, 93005));
  s.InsertSort(trans(2, 93001));
  s.InsertSort(trans(3, 93001));
  s.InsertSort(trans(3, 93001));
  // The fourth insert repeats both clock and sequence, so it replaces the third.
  ASSERT_EQ(s.GetSize(), 3);
  EXPECT_EQ(s.ElementAt(0).m_header.m_dwTime, 2u);
  EXPECT_EQ(s.ElementAt(2).m_dwTime1, 93005u);
  SDds_I_Dyn_Wav_Trans none{};
  EXPECT_EQ(s.InsertSort(none), -1);
}

TEST(Series, WholeRecordSeriesOfTheOtherKinds) {
  CStockRecords paid(DATAKIND_PAIDDATA);  // 26 bytes, date at byte 14
  uint8_t rec[26] = {};
  auto put = [&](uint32_t date, uint8_t tag) {
    std::memset(rec, 0, sizeof rec);
    quill::StoreU32LE(rec + 14, date);
    // The tag sits in the last byte, so reading it back shows which record won and that the copy
    // reached the end.
    rec[25] = tag;
    return paid.InsertSort(rec, sizeof rec);
  };
  EXPECT_EQ(put(20240605, 1), 0);
  EXPECT_EQ(put(20240603, 2), 0);
  EXPECT_EQ(put(20240605, 3), 1);  // replaces
  EXPECT_EQ(put(0, 4), -1);
  EXPECT_EQ(paid.InsertSort(rec, 25), -1);
  ASSERT_EQ(paid.GetSize(), 2);
  EXPECT_EQ(paid.DateAt(1), 20240605u);
  EXPECT_EQ(paid.ElementAt(1)[25], 3);
}

TEST(Series, MinuteStatistics) {
  const int32_t t0 = Cst(20240605, 93000);
  CMinute m;
  m.InsertMinuteSort(Minute(t0, 10.00f, 100));
  m.InsertMinuteSort(Minute(t0 + 60, 10.10f, 300));   // up: 200 outer
  m.InsertMinuteSort(Minute(t0 + 120, 10.00f, 350));  // down: 50 inner
  m.InsertMinuteSort(Minute(t0 + 180, 10.00f, 450));  // flat: split
  CSPDWordArray prices, volumes;
  double maxVolume = 5.0;
  ASSERT_TRUE(m.StatDealInfo(prices, volumes, &maxVolume));
  // Prices are keyed in thousandths, 10.00 as 10000, and come out in ascending order. The largest
  // bucket, 250 against 200 at 10.10, goes to maxVolume.
  EXPECT_EQ(prices.GetSize(), 2);
  EXPECT_EQ(prices[0], 10000u);
  EXPECT_EQ(volumes[0], 250u);  // 100 + 50 + 100
  EXPECT_EQ(prices[1], 10100u);
  EXPECT_DOUBLE_EQ(maxVolume, 250);
  double total, outer, inner;
  ASSERT_EQ(m.StatVolumeInfo(&total, &outer, &inner), 1);
  EXPECT_DOUBLE_EQ(total, 450);
  // The opening 100 and the flat 100 are halved between the sides, 50 each; only the 200 and the
  // 50 have a direction.
  EXPECT_DOUBLE_EQ(outer, 50 + 200 + 50);
  EXPECT_DOUBLE_EQ(inner, 50 + 50 + 50);
  double d5;
  m.InsertMinuteSort(Minute(t0 + 300, 10.50f, 500));
  ASSERT_EQ(m.GetDiffPercentMin5(&d5), 1);
  // 10.50 against 10.00 five minutes earlier, given in percent and not as a fraction.
  EXPECT_NEAR(d5, 5.0, 1e-4);
  CMinute empty;
  EXPECT_FALSE(empty.StatDealInfo(prices, volumes, &maxVolume));
}
