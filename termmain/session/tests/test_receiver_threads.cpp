// The receiver from other threads: the plug-in's workers and the quote
// list's indicator sort ask for stock objects and read them while static
// data arriving on the window thread add securities, grow the index and
// write the securities' values again. This file also builds alone under
// ThreadSanitizer, with the receiver and stkbase instrumented.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "static_data_builder.h"
#include "stock_objects.h"
#include "stk_receiver_store.h"
#include "store_fixture.h"

namespace {

std::string Code(uint32_t id) {
  char code[8];
  std::snprintf(code, sizeof code, "6%05u", id % 100000);
  return code;
}

class ReceiverThreads : public WorkFolderTest {
 protected:
  // Securities first .. first + count - 1 of Shanghai, in one list item of
  // its own version.
  void FeedSecurities(uint32_t first, uint32_t count, uint8_t version) {
    std::vector<SecurityRow> rows;
    for (uint32_t id = first; id < first + count; ++id) rows.push_back({id, "SHHQ", Code(id), "x"});
    Feed(rows, version);
  }
  void Feed(const std::vector<SecurityRow>& rows, uint8_t version) {
    const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(rows), kSecurityRecordSize, version)});
    receiver->OnStaticData(packet.data());
  }
  std::unique_ptr<CStkReceiver> receiver = std::make_unique<CStkReceiver>();
};

TEST_F(ReceiverThreads, WorkersLookStocksUpByMarketCodeWhileARefreshGrowsTheIndex) {
  receiver->LoadStaticData();
  // A first list the workers look up all along; then a refresh that brings
  // the index past twice its first size, so that it grows under them.
  constexpr uint32_t kKnown = 500, kRefresh = 2 * CStkReceiver::kStockBuckets;
  FeedSecurities(100000, kKnown, 1);
  // The objects the codes stand for, which a refresh keeps. The workers
  // compare what they get with them and read nothing of the objects: the
  // refresh writes the securities' values into them again.
  std::vector<IStockObject*> expected;
  for (uint32_t id = 100000; id < 100000 + kKnown; ++id) {
    IStockObject* o = receiver->GetStockByMarketCode(("SHHQ" + Code(id)).c_str());
    ASSERT_NE(o, nullptr) << id;
    expected.push_back(o);
    o->Release();
  }
  std::vector<std::string> codes;
  for (uint32_t id = 100000; id < 100000 + kKnown; ++id) codes.push_back("SHHQ" + Code(id));
  std::atomic<bool> refreshed{false};
  std::atomic<int> ready{0};
  std::atomic<uint32_t> misses{0}, lookups{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      ++ready;
      do {
        for (size_t i = 0; i < codes.size(); ++i) {
          IStockObject* o = receiver->GetStockByMarketCode(codes[i].c_str());
          if (o != expected[i]) ++misses;
          if (o) o->Release();
          ++lookups;
        }
      } while (!refreshed.load());
    });
  while (ready.load() < 3) std::this_thread::yield();
  // The refresh keeps the known securities and adds the new ones after
  // them (the window thread, as the market-data service calls it).
  std::vector<SecurityRow> rows;
  for (uint32_t id = 100000; id < 100000 + kKnown; ++id) rows.push_back({id, "SHHQ", Code(id), "x"});
  for (uint32_t id = 200000; id < 200000 + kRefresh; ++id) rows.push_back({id, "SZHQ", std::to_string(id), "y"});
  const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(rows), kSecurityRecordSize, 2)});
  receiver->OnStaticData(packet.data());
  refreshed = true;
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(misses.load(), 0u) << "of " << lookups.load() << " lookups";
  IStockObject* last = receiver->GetStockByMarketCode(("SZHQ" + std::to_string(200000 + kRefresh - 1)).c_str());
  ASSERT_NE(last, nullptr) << "the refresh's last security is found";
  EXPECT_EQ(last->GetStkID(), 200000 + kRefresh - 1);
  last->Release();
}

// The quote list's indicator sort looks stock objects up from its own
// thread while static data keep coming on the window thread.
TEST_F(ReceiverThreads, AWorkerLooksObjectsUpWhileStaticDataAddThem) {
  receiver->LoadStaticData();
  constexpr uint32_t kFirst = 1000, kCount = 12000, kBatch = 1000;
  std::atomic<bool> fed{false};
  std::atomic<uint32_t> seenAll{0};
  std::thread worker([&] {
    for (;;) {
      const bool last = fed.load();
      uint32_t found = 0;
      for (uint32_t id = kFirst; id < kFirst + kCount; ++id) {
        if (IStockObject* o = receiver->GetStockById(id)) {
          found += o->GetStkID() == id;
          o->Release();
        }
      }
      if (last) {
        seenAll = found;
        return;
      }
    }
  });
  for (uint32_t from = kFirst; from < kFirst + kCount; from += kBatch)
    FeedSecurities(from, kBatch, uint8_t(1 + from / kBatch));
  fed = true;
  worker.join();
  EXPECT_EQ(seenAll.load(), kCount);
}

// Every static-data packet applies the whole list again. Workers read the
// securities' code, type and id through the getters without the lock, and
// their names, which a refresh may change, under it; new securities come
// with every refresh. What a worker finds is whole, and under
// ThreadSanitizer no read meets a write.
TEST_F(ReceiverThreads, WorkersReadTheSecuritiesWhileRefreshesWriteThemAgain) {
  receiver->LoadStaticData();
  constexpr uint32_t kKnown = 400, kRenamed = 100, kRounds = 6, kAdded = 200;
  FeedSecurities(100000, kKnown, 1);
  std::atomic<bool> done{false};
  std::atomic<int> ready{0};
  std::atomic<uint32_t> bad{0}, added{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&] {
      ++ready;
      do {
        for (uint32_t id = 100000; id < 100000 + kKnown; ++id) {
          IStockObject* o = receiver->GetStockById(id);
          if (!o) {
            ++bad;
            continue;
          }
          if (o->GetStkID() != id || std::string(o->GetStockMarketCode()) != "SHHQ" + Code(id) ||
              o->GetType() != CStockInfo::typeshA || o->IsIndex())
            ++bad;
          {
            CStockLockGuard hold(o);
            const std::string name = o->GetStockName();
            if (name != "x" && name.rfind("y", 0) != 0) ++bad;
          }
          o->Release();
        }
        // The securities that the refreshes add: whole once they are found.
        for (uint32_t id = 150000; id < 150000 + kRounds * kAdded; ++id) {
          IStockObject* o = receiver->GetStockById(id);
          if (!o) continue;
          ++added;
          if (std::string(o->GetStockCode()) != Code(id) || std::string(o->GetStockName()) != "z") ++bad;
          o->Release();
        }
      } while (!done.load());
    });
  while (ready.load() < 3) std::this_thread::yield();
  // Each refresh repeats the known securities, renames the first of them
  // and adds securities of its own.
  for (uint32_t round = 1; round <= kRounds; ++round) {
    std::vector<SecurityRow> rows;
    for (uint32_t id = 100000; id < 100000 + kKnown; ++id)
      rows.push_back({id, "SHHQ", Code(id), id < 100000 + kRenamed ? "y" + std::to_string(round) : "x"});
    for (uint32_t id = 150000; id < 150000 + round * kAdded; ++id) rows.push_back({id, "SHHQ", Code(id), "z"});
    Feed(rows, uint8_t(1 + round));
  }
  done = true;
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_GT(added.load(), 0u) << "the workers met added securities";
  IStockObject* renamed = receiver->GetStockById(100000);
  ASSERT_NE(renamed, nullptr);
  EXPECT_STREQ(renamed->GetStockName(), ("y" + std::to_string(kRounds)).c_str());
  renamed->Release();
}

}  // namespace
