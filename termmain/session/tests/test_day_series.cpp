// What the stock objects hand out of the local database on the road the
// decision tools take: the day bars of PrepareData2 shown in their
// ex-rights format, and the stored fund-flow and fund-behaviour days of
// LoadData, for many stocks read one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "database.h"
#include "day_history.h"
#include "drtq_data.h"
#include "kdata.h"
#include "profile.h"
#include "record_keys.h"
#include "stock_object.h"
#include "temp_folder.h"

namespace {

constexpr int kStocks = 5;
constexpr int kDays = 200;

struct Owned {
  explicit Owned(CStockObject* o) : o(o) {}
  ~Owned() { o->Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CStockObject* o;
};

// The bars a stock shows: its stored bars adjusted down by its ex-rights
// records, built in memory without the database.
CKData ExpectedBars(int stock, int days) {
  const std::vector<uint32_t> dates = dayhistory::TradingDays(days);
  auto dr = std::make_shared<CDrTqData>();
  for (const drdata_t& r : dayhistory::ExRights(stock, dates)) dr->InsertSort(r);
  CKData k(CKData::ktypeDay);
  for (int d = 0; d < days; ++d) k.Add(dayhistory::DayBar(stock, d, dates[size_t(d)]));
  k.SetDRData(dr);
  k.SetMaindataType(1);
  k.ChangeCurFormat(CKData::formatXDRdown);
  return k;
}

template <class Record, class Make>
std::vector<uint8_t> ExpectedRecords(int stock, int days, Make make) {
  const std::vector<uint32_t> dates = dayhistory::TradingDays(days);
  std::vector<uint8_t> out(size_t(days) * sizeof(Record));
  for (int d = 0; d < days; ++d) {
    const Record r = make(stock, d, dates[size_t(d)]);
    std::memcpy(out.data() + size_t(d) * sizeof(Record), &r, sizeof r);
  }
  return out;
}

std::vector<uint8_t> Loaded(IStockObject* stock, int kind, int size) {
  CStockLockGuard hold(stock);
  int n = 0;
  const auto* data = static_cast<const uint8_t*>(stock->LoadData(kind, size, &n));
  return data ? std::vector<uint8_t>(data, data + size_t(n) * size_t(size)) : std::vector<uint8_t>{};
}

// The road's bars of a stock: prepared, then copied under the lock.
std::vector<kdata_t> PreparedBars(IStockObject* stock) {
  IKDataObject* k = nullptr;
  {
    CStockLockGuard hold(stock);
    stock->PrepareData2();
    k = hold.Lock()->CopyKData(CKData::ktypeDay);
  }
  std::vector<kdata_t> bars;
  for (int i = 0; i < k->GetSize(); ++i) bars.push_back(*k->ElementAt(i));
  k->Release();
  return bars;
}

void ExpectSameBars(const std::vector<kdata_t>& got, const CKData& want, int stock) {
  ASSERT_EQ(int(got.size()), want.GetSize()) << "stock " << stock;
  for (int i = 0; i < want.GetSize(); ++i)
    ASSERT_EQ(std::memcmp(&got[size_t(i)], &want.ElementAt(i), sizeof(kdata_t)), 0)
        << "stock " << stock << " bar " << i << " close " << got[size_t(i)].m_fClose << " wanted "
        << want.ElementAt(i).m_fClose;
}

class DaySeries : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetWorkDirectory((work.path() + "/").c_str());
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work / "day.db").c_str(), error, sizeof error)) << error;
    ASSERT_TRUE(dayhistory::StoreHistory(AfxGetDB(), kStocks, kDays));
    for (int s = 0; s < kStocks; ++s) stocks.push_back(std::make_unique<Owned>(new CStockObject(dayhistory::InfoOf(s))));
  }
  void TearDown() override {
    stocks.clear();
    AfxReleaseDB();
  }
  IStockObject* Stock(int s) { return stocks[size_t(s)]->o; }

  TempFolder work;
  std::vector<std::unique_ptr<Owned>> stocks;
};

TEST_F(DaySeries, EachStockGetsExactlyItsOwnStoredDaysInWhateverOrderTheStocksAreRead) {
  // Backwards, then forwards again: a reader that keeps something of the
  // previous stock or of the previous read shows it here.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kStocks; ++i) {
      const int s = pass == 0 ? kStocks - 1 - i : i;
      SCOPED_TRACE(testing::Message() << "pass " << pass << " stock " << s);
      ExpectSameBars(PreparedBars(Stock(s)), ExpectedBars(s, kDays), s);
      EXPECT_EQ(Loaded(Stock(s), DATAKIND_FUNDACTION_DAY, 52),
                ExpectedRecords<SQuillCjData>(s, kDays, dayhistory::BehaviourDay));
      EXPECT_EQ(Loaded(Stock(s), DATAKIND_FUNDFLOW_DAY, 292),
                ExpectedRecords<SWav2CjData>(s, kDays, dayhistory::FlowDay));
    }
  }
  // The ex-rights records moved the early bars: the adjustment was applied.
  const std::vector<kdata_t> bars = PreparedBars(Stock(1));
  EXPECT_LT(bars.front().m_fOpen, dayhistory::DayBar(1, 0, bars.front().m_date).m_fOpen);
  EXPECT_FLOAT_EQ(bars.back().m_fClose, dayhistory::DayBar(1, kDays - 1, bars.back().m_date).m_fClose);
}

TEST_F(DaySeries, ADayStoredAfterTheFirstReadReachesTheNextReadOfThatStockAlone) {
  for (int s = 0; s < kStocks; ++s) {
    PreparedBars(Stock(s));
    Loaded(Stock(s), DATAKIND_FUNDACTION_DAY, 52);
    Loaded(Stock(s), DATAKIND_FUNDFLOW_DAY, 292);
  }
  // One more trading day of stock 2, as the next download brings it.
  const uint32_t next = dayhistory::TradingDays(kDays + 1).back();
  const std::string code = dayhistory::CodeOf(2);
  auto bars = RecordPacket(DATAKIND_KDATA, std::vector<kdata_t>{dayhistory::DayBar(2, kDays, next)}, code.c_str());
  auto flow = RecordPacket(DATAKIND_FUNDFLOW_DAY, std::vector<SWav2CjData>{dayhistory::FlowDay(2, kDays, next)},
                           code.c_str());
  auto behaviour = RecordPacket(DATAKIND_FUNDACTION_DAY,
                                std::vector<SQuillCjData>{dayhistory::BehaviourDay(2, kDays, next)}, code.c_str());
  for (auto* p : {&bars, &flow, &behaviour}) ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(AsPacket(*p)), 1);

  for (int s = 0; s < kStocks; ++s) {
    SCOPED_TRACE(testing::Message() << "stock " << s);
    const int days = s == 2 ? kDays + 1 : kDays;
    ExpectSameBars(PreparedBars(Stock(s)), ExpectedBars(s, days), s);
    EXPECT_EQ(Loaded(Stock(s), DATAKIND_FUNDACTION_DAY, 52),
              ExpectedRecords<SQuillCjData>(s, days, dayhistory::BehaviourDay));
    EXPECT_EQ(Loaded(Stock(s), DATAKIND_FUNDFLOW_DAY, 292),
              ExpectedRecords<SWav2CjData>(s, days, dayhistory::FlowDay));
  }
}

// What LoadData hands out of a kind, the records dated on or before a day
// and at most count of them: the newest ones.
std::vector<uint8_t> TailOf(const std::vector<uint8_t>& all, int kind, int size, uint32_t toDate, int count) {
  size_t end = all.size() / size_t(size);
  while (end > 0 && stkrec::DateOf(unsigned(kind), all.data() + (end - 1) * size_t(size)) > toDate) --end;
  const size_t first = end > size_t(count) ? end - size_t(count) : 0;
  return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(first * size_t(size)),
                              all.begin() + std::ptrdiff_t(end * size_t(size)));
}

std::vector<uint8_t> CopiedLast(IStockObject* stock, int kind, int size, uint32_t toDate, int count) {
  IStockDays* days = nullptr;
  if (stock->QueryInterface(IID_IStockDays, reinterpret_cast<void**>(&days)) != S_OK || !days) return {};
  std::vector<uint8_t> out(size_t(count) * size_t(size) + 7, 0xEE);
  const int n = days->CopyLastRecords(kind, size, toDate, count, out.data());
  days->Release();
  EXPECT_GE(n, 0);
  EXPECT_LE(n, count);
  // Nothing written past the records given.
  for (size_t b = size_t(std::max(n, 0)) * size_t(size); b < out.size(); ++b) EXPECT_EQ(out[b], 0xEE) << "byte " << b;
  out.resize(size_t(std::max(n, 0)) * size_t(size));
  return out;
}

std::vector<kdata_t> CopiedBarsFrom(IStockObject* stock, uint32_t date, int before) {
  IStockDays* days = nullptr;
  if (stock->QueryInterface(IID_IStockDays, reinterpret_cast<void**>(&days)) != S_OK || !days) return {};
  IKDataObject* k = days->CopyDayKDataFrom(date, before);
  days->Release();
  std::vector<kdata_t> bars;
  if (!k) return bars;
  for (int i = 0; i < k->GetSize(); ++i) bars.push_back(*k->ElementAt(i));
  k->Release();
  return bars;
}

// The bars of the whole series dated on or after a day, with `before` of
// the bars ahead of them.
std::vector<kdata_t> WholeFrom(const std::vector<kdata_t>& whole, uint32_t date, int before) {
  size_t at = 0;
  while (at < whole.size() && whole[at].m_date < date) ++at;
  const size_t first = at > size_t(std::max(before, 0)) ? at - size_t(std::max(before, 0)) : 0;
  return std::vector<kdata_t>(whole.begin() + std::ptrdiff_t(first), whole.end());
}

void ExpectSameBarList(const std::vector<kdata_t>& got, const std::vector<kdata_t>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(kdata_t)), 0)
        << "bar " << i << " date " << got[i].m_date << " close " << got[i].m_fClose << " wanted " << want[i].m_date
        << " " << want[i].m_fClose;
}

TEST_F(DaySeries, TheNewestRecordsUpToADayAreTheTailOfWhatLoadDataHandsOut) {
  const std::vector<uint32_t> dates = dayhistory::TradingDays(kDays);
  const uint32_t toDates[] = {dates.front() - 1, dates.front(), dates[57], dates[58] - 1, dates.back(),
                              dates.back() + 100};
  const int counts[] = {1, 2, 3, 40, kDays + 10};
  struct Kind {
    int kind, size;
  };
  const Kind kinds[] = {{DATAKIND_FUNDACTION_DAY, 52}, {DATAKIND_FUNDFLOW_DAY, 292}};
  auto& object = *static_cast<CStockObject*>(Stock(3));
  // Read from the database alone: the object's own series stay empty.
  for (const Kind& k : kinds)
    for (uint32_t to : toDates)
      for (int count : counts) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " to " << to << " count " << count);
        const std::vector<uint8_t> want =
            TailOf(k.size == 52 ? ExpectedRecords<SQuillCjData>(3, kDays, dayhistory::BehaviourDay)
                                : ExpectedRecords<SWav2CjData>(3, kDays, dayhistory::FlowDay),
                   k.kind, k.size, to, count);
        EXPECT_EQ(CopiedLast(Stock(3), k.kind, k.size, to, count), want);
      }
  EXPECT_EQ(object.Stock().GetQuillCjDataDay().GetSize(), 0);
  EXPECT_EQ(object.Stock().GetKDataWav2CJ().GetSize(), 0);
  // Once LoadData filled them, from the held series; a wrong record size
  // and a kind LoadData does not give give nothing.
  for (const Kind& k : kinds) {
    const std::vector<uint8_t> all = Loaded(Stock(3), k.kind, k.size);
    ASSERT_EQ(all.size(), size_t(kDays) * size_t(k.size));
    for (uint32_t to : toDates)
      for (int count : counts)
        EXPECT_EQ(CopiedLast(Stock(3), k.kind, k.size, to, count), TailOf(all, k.kind, k.size, to, count))
            << "kind " << k.kind << " to " << to << " count " << count;
    EXPECT_TRUE(CopiedLast(Stock(3), k.kind, k.size + 4, dates.back(), 3).empty());
  }
  EXPECT_TRUE(CopiedLast(Stock(3), DATAKIND_KDATA, int(sizeof(kdata_t)), dates.back(), 3).empty());

  // A held record newer than the stored ones (as a live day adds it) is
  // handed out by LoadData, and by the copy as well.
  const uint32_t next = dayhistory::TradingDays(kDays + 1).back();
  const SQuillCjData live = dayhistory::BehaviourDay(3, kDays, next);
  object.Stock().GetQuillCjDataDay().Add(live);
  const std::vector<uint8_t> held = Loaded(Stock(3), DATAKIND_FUNDACTION_DAY, 52);
  ASSERT_EQ(held.size(), size_t(kDays + 1) * 52);
  EXPECT_EQ(CopiedLast(Stock(3), DATAKIND_FUNDACTION_DAY, 52, next, 2),
            TailOf(held, DATAKIND_FUNDACTION_DAY, 52, next, 2));
  const std::vector<uint8_t> newest = CopiedLast(Stock(3), DATAKIND_FUNDACTION_DAY, 52, ~0u, 1);
  ASSERT_EQ(newest.size(), 52u);
  EXPECT_EQ(std::memcmp(newest.data(), &live, 52), 0);

  // A newer stored day than the held ones: the stored series, as LoadData
  // reads it again.
  auto flow = RecordPacket(DATAKIND_FUNDFLOW_DAY, std::vector<SWav2CjData>{dayhistory::FlowDay(3, kDays, next)},
                           dayhistory::CodeOf(3).c_str());
  ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(AsPacket(flow)), 1);
  const std::vector<uint8_t> want = TailOf(ExpectedRecords<SWav2CjData>(3, kDays + 1, dayhistory::FlowDay),
                                           DATAKIND_FUNDFLOW_DAY, 292, next, 3);
  EXPECT_EQ(CopiedLast(Stock(3), DATAKIND_FUNDFLOW_DAY, 292, next, 3), want);
  EXPECT_EQ(TailOf(Loaded(Stock(3), DATAKIND_FUNDFLOW_DAY, 292), DATAKIND_FUNDFLOW_DAY, 292, next, 3), want);
}

TEST_F(DaySeries, TheDayBarsFromADayAreThoseOfTheWholeSeriesFromThere) {
  const std::vector<uint32_t> dates = dayhistory::TradingDays(kDays);
  // Around both ex-rights days (60 and 180), the first and the last day.
  const size_t at[] = {0, 1, 59, 60, 61, 120, 179, 180, 198, 199};
  auto& object = *static_cast<CStockObject*>(Stock(1));
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t a : at)
      for (int before : {0, 1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "pass " << pass << " from day " << a << " before " << before);
        const std::vector<kdata_t> got = CopiedBarsFrom(Stock(1), dates[a], before);
        if (pass == 0) {
          // Not filled by the copy.
          EXPECT_TRUE(object.Stock().GetKData(CKData::ktypeDay).IsEmpty());
          const CKData whole = ExpectedBars(1, kDays);
          const std::vector<kdata_t> bars(whole.GetData(), whole.GetData() + whole.GetSize());
          ExpectSameBarList(got, WholeFrom(bars, dates[a], before));
        } else {
          ExpectSameBarList(got, WholeFrom(PreparedBars(Stock(1)), dates[a], before));
        }
      }
    // A day between two trading days, a day past the last, all days.
    if (pass == 1) {
      const std::vector<kdata_t> whole = PreparedBars(Stock(1));
      ExpectSameBarList(CopiedBarsFrom(Stock(1), dates[100] + 1, 2), WholeFrom(whole, dates[100] + 1, 2));
      ExpectSameBarList(CopiedBarsFrom(Stock(1), dates.back() + 1, 2), WholeFrom(whole, dates.back() + 1, 2));
      ExpectSameBarList(CopiedBarsFrom(Stock(1), 0, 0), whole);
    }
  }

  // With today's quote, as a report leaves it: today's bar closes both,
  // from any day.
  const uint32_t today = dayhistory::TradingDays(kDays + 1).back();
  CStockInfo& info = object.Stock().GetStockInfo();
  info.m_dwDate = today;
  info.m_time = 1700000000;
  info.m_fOpen = 9.5f, info.m_fHigh = 9.9f, info.m_fLow = 9.25f, info.m_fClose = 9.75f;
  info.m_fVolume = 123456.0f, info.m_fAmount = 1204000.0f;
  const std::vector<kdata_t> whole = PreparedBars(Stock(1));
  ASSERT_EQ(whole.size(), size_t(kDays + 1));
  EXPECT_EQ(whole.back().m_date, today);
  EXPECT_FLOAT_EQ(whole.back().m_fClose, 9.75f);
  for (uint32_t from : {today, dates.back(), dates[60], today + 1})
    for (int before : {0, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "from " << from << " before " << before);
      ExpectSameBarList(CopiedBarsFrom(Stock(1), from, before), WholeFrom(whole, from, before));
    }
}

}  // namespace
