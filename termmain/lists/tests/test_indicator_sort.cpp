// The indicator sort: the N-day reference values from a stock's day bars,
// and the worker's run over a copy of the list (progress, cancel, the
// write-back under the lock, the sort at the end).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "indicator_sort.h"
#include "kdata_stub.h"
#include "receiver_stub.h"
#include "stock_container.h"
#include "stock_object.h"
#include "win_thread.h"

namespace {

kdata_t Bar(DWORD date, float open, float high, float low, float close) {
  kdata_t b{};
  SetStockKey(b.m_szCode, "SHHQ600000");
  b.m_date = date;
  b.m_fOpen = open;
  b.m_fHigh = high;
  b.m_fLow = low;
  b.m_fClose = close;
  b.m_fVolume = 1000;
  return b;
}

// Day bars 20240101 + i with close 10 + i, high close + 0.5, low close - 0.5
// and open close - 0.2.
CKData Days(int n) {
  CKData k(CKData::ktypeDay);
  for (int i = 0; i < n; ++i) {
    const float c = 10.0f + float(i);
    k.InsertKDataSort(Bar(DWORD(20240101 + i), c - 0.2f, c + 0.5f, c - 0.5f, c));
  }
  return k;
}

// A K-line object over a series that remembers which dates it was asked.
class RecordingKData : public KDataObjectStub {
 public:
  explicit RecordingKData(CKData k) : k_(std::move(k)) {}
  std::vector<int> dateIndices;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetSize() override { return k_.GetSize(); }
  int GetAt(int i, kdata_t* out) override { return Valid(i) && out ? (*out = k_.GetAt(i), 1) : 0; }
  const kdata_t* ElementAt(int i) override { return Valid(i) ? &k_.ElementAt(i) : nullptr; }
  const kdata_t* GetData() override { return k_.GetData(); }
  uint32_t GetDate(int i) override {
    dateIndices.push_back(i);
    return Valid(i) ? k_.GetDate(i) : 0xDEADBEEF;
  }
  uint32_t GetDateDay(int i) override { return GetDate(i); }
  int GetAboutIndexByDate(uint32_t date) override { return k_.GetAboutIndexByDate(date); }
  int GetAboutIndexByDate2(uint32_t date) override { return k_.GetAboutIndexByDate(date); }
  int GetKType() override { return CKData::ktypeDay; }
  int GetCurFormat() override { return 1; }
  int GetMaindataType() override { return 1; }

 private:
  bool Valid(int i) const { return i >= 0 && i < k_.GetSize(); }
  CKData k_;
};

CStockInfo Info(const char* marketCode, DWORD stkId, float basePrice = 0) {
  CStockInfo s;
  s.SetMarketStkCode(marketCode);
  s.ResolveTypeAndMarket();
  s.SetStkID(stkId);
  s.SetIssuePrice(basePrice);
  return s;
}

TEST(NDayReferences, TodaysBarIsTheTradeDatesOrTheOneAfterTheLast) {
  struct Case {
    const char* name;
    int bars;
    DWORD date;
    int today;
  };
  const Case cases[] = {
      {"today's bar is there", 10, 20240110, 9},
      {"today's bar is not there yet", 10, 20240111, 10},
      {"a date between bars", 10, 20240105, 4},
      {"a date before every bar", 10, 20231201, 0},
      {"no bars", 0, 20240110, 0},
  };
  for (const Case& c : cases) {
    RecordingKData k(Days(c.bars));
    EXPECT_EQ(TodayBarIndex(&k, c.date), c.today) << c.name;
    for (int i : k.dateIndices) EXPECT_GE(i, 0) << c.name << ": a date was asked for index " << i;
  }
  EXPECT_EQ(TodayBarIndex(nullptr, 20240110), 0);
}

TEST(NDayReferences, TheDiffColumnsTakeTheCloseNBarsBeforeToday) {
  RecordingKData k(Days(10));  // closes 10 .. 19, today 20240110 (close 19)
  CStockInfo s = Info("SHHQ600000", 1);
  ComputeNDayReferences(&k, 20240110, {1, 2, 5, 3}, NDayCounts{2, 5, 1}, s);
  EXPECT_FLOAT_EQ(s.m_fRefDiffClose, 17.0f);        // variant 5, N = 2: bar 7
  EXPECT_FLOAT_EQ(s.m_fRefDiffPercentClose, 14.0f);  // variant 3, N = 5: bar 4
  EXPECT_FALSE(CStockInfo::IsSetReference(s.m_fRefScopeClose)) << "no scope column, no scope values";
  // Before today's bar arrives the same N counts from the bar it would be.
  CStockInfo t = Info("SHHQ600000", 1);
  ComputeNDayReferences(&k, 20240111, {5}, NDayCounts{2, 1, 1}, t);
  EXPECT_FLOAT_EQ(t.m_fRefDiffClose, 18.0f);
}

TEST(NDayReferences, AShortHistoryFallsBackToTheBasePriceThenTheFirstOpen) {
  RecordingKData k(Days(3));  // listed three days ago
  CStockInfo withBase = Info("SHHQ600000", 1, 8.5f);
  ComputeNDayReferences(&k, 20240104, {5, 3}, NDayCounts{5, 5, 1}, withBase);
  EXPECT_FLOAT_EQ(withBase.m_fRefDiffClose, 8.5f);
  EXPECT_FLOAT_EQ(withBase.m_fRefDiffPercentClose, 8.5f);
  CStockInfo without = Info("SHHQ600000", 1, 0);
  ComputeNDayReferences(&k, 20240104, {5}, NDayCounts{5, 1, 1}, without);
  EXPECT_FLOAT_EQ(without.m_fRefDiffClose, 9.8f) << "the first bar's open";
  // No bars and no base price: nothing to take, the old value stays.
  RecordingKData none(Days(0));
  CStockInfo kept = Info("SHHQ600000", 1, 0);
  kept.m_fRefDiffClose = 4.0f;
  ComputeNDayReferences(&none, 20240104, {5}, NDayCounts{5, 1, 1}, kept);
  EXPECT_FLOAT_EQ(kept.m_fRefDiffClose, 4.0f);
  for (int i : none.dateIndices) EXPECT_GE(i, 0);
}

TEST(NDayReferences, TheScopeColumnTakesTheWindowsRangeAndTheCloseBeforeIt) {
  RecordingKData k(Days(10));
  CStockInfo s = Info("SHHQ600000", 1, 7.0f);
  // N = 3 before today's bar 9: bars 7 and 8, the close of bar 6.
  ComputeNDayReferences(&k, 20240110, {11}, NDayCounts{1, 1, 3}, s);
  EXPECT_FLOAT_EQ(s.m_fRefScopeHigh, 18.5f);
  EXPECT_FLOAT_EQ(s.m_fRefScopeLow, 16.5f);
  EXPECT_FLOAT_EQ(s.m_fRefScopeClose, 16.0f);
  // A window that reaches the first bar: the base price as the close.
  CStockInfo young = Info("SHHQ600000", 1, 7.0f);
  ComputeNDayReferences(&k, 20240110, {11}, NDayCounts{1, 1, 30}, young);
  EXPECT_FLOAT_EQ(young.m_fRefScopeHigh, 18.5f);
  EXPECT_FLOAT_EQ(young.m_fRefScopeLow, 9.5f);
  EXPECT_FLOAT_EQ(young.m_fRefScopeClose, 7.0f);
  // Nothing before today: no window, nothing written.
  RecordingKData one(Days(1));
  CStockInfo fresh = Info("SHHQ600000", 1, 7.0f);
  fresh.m_fRefScopeHigh = 1.0f;
  ComputeNDayReferences(&one, 20240101, {11}, NDayCounts{1, 1, 3}, fresh);
  EXPECT_FLOAT_EQ(fresh.m_fRefScopeHigh, 1.0f);
}

// The receiver's face that the worker uses: stock objects by StkID.
class StockSource : public ReceiverStub {
 public:
  ~StockSource() override {
    for (auto& [id, o] : stocks) o->Release();
  }
  CStockObject* Add(const CStockInfo& info, int bars) {
    auto* o = new CStockObject(info);
    CKData days = Days(bars);
    for (int i = 0; i < days.GetSize(); ++i) o->Stock().GetKData(CKData::ktypeDay).InsertKDataSort(days.GetAt(i));
    stocks[info.GetStkID()] = o;
    return o;
  }
  std::map<uint32_t, CStockObject*> stocks;

  int GetStockObjectCount() override { return int(stocks.size()); }
  IStockObject* GetStockById(uint32_t id) override {
    auto it = stocks.find(id);
    if (it == stocks.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
};

class SortJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* codes[] = {"SHHQ600000", "SHHQ600001", "SHHQ600002", "SHHQ600003"};
    for (DWORD i = 0; i < 4; ++i) {
      CStockInfo info = Info(codes[i], 100 + i, 5.0f);
      info.m_fRefDiffClose = 1.0f;  // the value before the run
      list.SetStock(info);
      if (i != 2) source.Add(info, 10 + int(i));  // stock 2 has no object
    }
    dates.SetTradeDate(20240120);
    job.list = &list;
    job.receiver = &source;
    job.tradeDateSource = &dates;
    job.columns = {1, 2, 5};
    job.days = NDayCounts{3, 1, 1};
    job.running = &running;
    job.progress = [this](int i, IStockObject* o) {
      seen.push_back(i);
      EXPECT_EQ(o->GetStkID(), 100u + DWORD(i));
      if (onProgress) onProgress(i);
    };
    job.finished = [this] { events.push_back("finished"); };
    job.sort = [this] { events.push_back("sort"); };
  }
  float Ref(int i) {
    CStockInfo info;
    list.GetStockInfoByStkID(100 + DWORD(i), &info);
    return info.m_fRefDiffClose;
  }

  CStockContainer list, dates;
  StockSource source;
  std::atomic<int> running{1};
  CIndicatorSortJob job;
  std::vector<int> seen;
  std::vector<std::string> events;
  std::function<void(int)> onProgress;
};

TEST_F(SortJob, EveryStockWithAnObjectGetsItsValuesThenTheListIsSorted) {
  job.Run();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(job.computed, 3);
  // Stock i has 10 + i bars up to 20240110 + i; the trade date lies after
  // them, so today's bar is one past the last and N = 3 takes bar size - 3.
  EXPECT_FLOAT_EQ(Ref(0), 17.0f);
  EXPECT_FLOAT_EQ(Ref(1), 18.0f);
  EXPECT_FLOAT_EQ(Ref(2), 1.0f) << "no stock object: the old value";
  EXPECT_FLOAT_EQ(Ref(3), 20.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"finished", "sort"}));
  EXPECT_EQ(running.load(), 0);
}

TEST_F(SortJob, ACancelFinishesTheCurrentStockAndStillWritesBackAndSorts) {
  onProgress = [this](int i) {
    if (i == 1) running = 0;  // the user cancels while stock 1 is computed
  };
  job.Run();
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(Ref(0), 17.0f);
  EXPECT_FLOAT_EQ(Ref(1), 18.0f);
  EXPECT_FLOAT_EQ(Ref(3), 1.0f) << "not reached: the old value";
  EXPECT_EQ(events, (std::vector<std::string>{"finished", "sort"}));
}

TEST_F(SortJob, StocksThatLeftTheListMeanwhileAreNotWrittenBack) {
  onProgress = [this](int i) {
    if (i != 0) return;
    // The list is loaded again under the worker: only stock 3 is left.
    CStockInfo kept;
    list.GetStockInfoByStkID(103, &kept);
    list.RemoveAll();
    list.SetStock(kept);
  };
  job.Run();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3})) << "the worker goes on over its copy";
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_FLOAT_EQ(Ref(3), 20.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"finished", "sort"}));
}

TEST_F(SortJob, AnEmptyListGoesStraightToTheEnd) {
  list.RemoveAll();
  job.Run();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"finished", "sort"}));
  EXPECT_EQ(running.load(), 0);
}

TEST_F(SortJob, TheWorkerComputesWhileAnotherThreadHoldsTheList) {
  // The list is locked only to copy it and to write back: once the copy is
  // taken, holding the lock here does not stop the computation.
  std::mutex m;
  std::condition_variable cv;
  bool copied = false, locked = false;
  int progressed = 0;
  onProgress = [&](int) {
    std::unique_lock<std::mutex> g(m);
    copied = true;
    ++progressed;
    cv.notify_all();
    // The first stock waits until this thread holds the list.
    cv.wait(g, [&] { return locked; });
  };
  CWinThread worker(&IndicatorSortThread, &job);
  worker.m_bAutoDelete = FALSE;
  ASSERT_TRUE(worker.CreateThread());
  {
    std::unique_lock<std::mutex> g(m);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return copied; }));
  }
  list.Lock();
  {
    std::unique_lock<std::mutex> g(m);
    locked = true;
    cv.notify_all();
    EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return progressed == 3; }))
        << "the computation waited for the list";
  }
  EXPECT_TRUE(events.empty()) << "the write-back waits for the lock";
  list.UnLock();
  EXPECT_EQ(WaitForSingleObject(worker.m_hThread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(events, (std::vector<std::string>{"finished", "sort"}));
  EXPECT_FLOAT_EQ(Ref(3), 20.0f);
}

}  // namespace
