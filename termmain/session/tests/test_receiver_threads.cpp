// The receiver's market-code index from other threads: the plug-in's
// workers ask for stock objects by market code while static data arriving
// on the window thread add securities and grow the index. This file also
// builds alone under ThreadSanitizer, with the receiver and stkbase
// instrumented.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "static_data_builder.h"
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
    const auto packet =
        Packet({Item("SHHQ", 6, SecurityRecords(rows), kSecurityRecordSize, version)});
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

}  // namespace
