// The stock object's lock: workers of the plug-in fill and copy a stock's
// series while the user-interface thread merges into the same stock. This
// file also builds alone under ThreadSanitizer, with stkbase instrumented.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "database.h"
#include "packet_records.h"
#include "profile.h"
#include "series_objects.h"
#include "stock_object.h"
#include "temp_folder.h"

namespace {

CStockInfo Info(const char* marketCode, DWORD stkId) {
  CStockInfo info;
  info.SetMarketStkCode(marketCode);
  info.ResolveTypeAndMarket();
  info.SetStkID(stkId);
  return info;
}

template <class Record>
void Store(unsigned kind, const std::vector<Record>& records, const char* key) {
  CPacketBuffer buffer;
  RcvDataPacket* p = buffer.MakePacket(kind, unsigned(records.size()));
  p->m_nFlag = 1;
  SetStockKey(p->m_szKey, key);
  std::memcpy(p->m_pRecords, records.data(), records.size() * sizeof(Record));
  ASSERT_GT(AfxGetDB()->StoreRcvDataPacket(p), 0);
}

std::vector<kdata_t> Bars(const char* key, uint32_t firstDate, int count, float close) {
  std::vector<kdata_t> bars(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    kdata_t& b = bars[size_t(i)];
    SetStockKey(b.m_szCode, key);
    b.m_date = firstDate + uint32_t(i);
    b.m_fOpen = b.m_fHigh = b.m_fLow = b.m_fClose = close;
    b.m_fVolume = 1000;
    b.m_fAmount = 1000 * close;
  }
  return bars;
}

std::vector<SWav2CjData> Flows(uint32_t stkId, uint32_t firstDate, int count) {
  std::vector<SWav2CjData> flows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    flows[size_t(i)].m_dwStockId = stkId;
    flows[size_t(i)].m_dwDate = firstDate + uint32_t(i);
  }
  return flows;
}

struct Owned {
  explicit Owned(CStockObject* o) : o(o) {}
  ~Owned() { o->Release(); }
  CStockObject* o;
};

class StockLock : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetWorkDirectory((work.path() + "/").c_str());
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work / "lock.db").c_str(), error, sizeof error)) << error;
  }
  void TearDown() override { AfxReleaseDB(); }
  TempFolder work;
};

TEST_F(StockLock, AStockObjectOffersItsLockAndACopyOfItsBarsThatLaterFillsDoNotMove) {
  Store(DATAKIND_KDATA, Bars("SHHQ600000", 20240102, 20, 10.0f), "SHHQ600000");
  Owned stock(new CStockObject(Info("SHHQ600000", 11)));
  IStockObject* face = stock.o;
  IKDataObject* copy = nullptr;
  {
    CStockLockGuard hold(face);
    ASSERT_NE(hold.Lock(), nullptr);
    ASSERT_TRUE(face->PrepareData2());
    copy = hold.Lock()->CopyKData(CKData::ktypeDay);
  }
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetSize(), 20);
  // More bars stored and the stock's own series filled again: the copy
  // keeps what it had, the live series has the new ones.
  Store(DATAKIND_KDATA, Bars("SHHQ600000", 20240201, 5, 11.0f), "SHHQ600000");
  ASSERT_TRUE(face->PrepareData2());
  IKDataObject* live = face->GetKData(CKData::ktypeDay);
  EXPECT_EQ(live->GetSize(), 25);
  EXPECT_EQ(copy->GetSize(), 20);
  EXPECT_FLOAT_EQ(copy->ElementAt(19)->m_fClose, 10.0f);
  live->Release();
  copy->Release();
  EXPECT_EQ(stock.o->RefCount(), 1u) << "the guard gave back the reference it took";
}

TEST_F(StockLock, ALockedStockKeepsAnotherThreadOutUntilItIsLetGo) {
  Store(DATAKIND_FUNDFLOW_DAY, Flows(11, 20240102, 3), "SHHQ600000");
  Owned stock(new CStockObject(Info("SHHQ600000", 11)));
  std::atomic<bool> done{false};
  std::thread reader;
  {
    CStockLockGuard hold(stock.o);
    reader = std::thread([&] {
      int n = 0;
      stock.o->LoadData(DATAKIND_FUNDFLOW_DAY, int(sizeof(SWav2CjData)), &n);
      done = true;
    });
    // Whatever the reader's pace, it cannot pass the held lock.
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(done);
  }
  reader.join();
  EXPECT_TRUE(done);
}

// Two workers fill and copy the stock's stored records and bars while the
// user-interface thread keeps its latest records and fills its series.
// Under ThreadSanitizer this is the check that the locks cover every
// shared write; in every build each copy is whole.
TEST_F(StockLock, TwoWorkersAndTheInterfaceThreadShareOneStock) {
  Store(DATAKIND_KDATA, Bars("SHHQ600000", 20240102, 120, 10.0f), "SHHQ600000");
  Store(DATAKIND_FUNDFLOW_DAY, Flows(11, 20240102, 40), "SHHQ600000");
  Owned stock(new CStockObject(Info("SHHQ600000", 11)));
  IStockObject* face = stock.o;
  std::atomic<int> bad{0};
  auto work = [&] {
    for (int round = 0; round < 60; ++round) {
      {
        CStockLockGuard hold(face);
        int n = 0;
        const auto* flows = static_cast<const SWav2CjData*>(
            face->LoadData(DATAKIND_FUNDFLOW_DAY, int(sizeof(SWav2CjData)), &n));
        std::vector<SWav2CjData> mine(flows, flows + (flows ? n : 0));
        if (n != 40 || mine.back().m_dwDate != 20240102 + 39) ++bad;
      }
      IKDataObject* k = nullptr;
      {
        CStockLockGuard hold(face);
        face->PrepareData2();
        k = hold.Lock()->CopyKData(CKData::ktypeDay);
      }
      float sum = 0;
      for (int i = 0; i < k->GetSize(); ++i) sum += k->ElementAt(i)->m_fClose;
      if (k->GetSize() != 120 || sum != 1200.0f) ++bad;
      k->Release();
    }
  };
  std::thread a(work), b(work);
  report_t report{};
  SetStockKey(report.m_szCode, "SHHQ600000");
  for (int round = 0; round < 60; ++round) {
    report.m_time = 93000 + round;
    report.m_fNew = 10.0f + float(round) / 100;
    stock.o->SetLatestRecord(DATAKIND_REPORT, reinterpret_cast<const uint8_t*>(&report));
    {
      CStockLockGuard hold(face);
      int found = 0;
      const auto* latest = static_cast<const report_t*>(face->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found));
      if (!found || latest->m_time != report.m_time) ++bad;
    }
    face->PrepareData(CKData::ktypeDay);
  }
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
