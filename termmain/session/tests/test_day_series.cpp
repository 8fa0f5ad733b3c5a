// What the stock objects hand out of the local database on the road the
// decision tools take: the day bars of PrepareData2 shown in their
// ex-rights format, and the stored fund-flow and fund-behaviour days of
// LoadData, for many stocks read one after another.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "database.h"
#include "day_history.h"
#include "drtq_data.h"
#include "kdata.h"
#include "profile.h"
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

}  // namespace
