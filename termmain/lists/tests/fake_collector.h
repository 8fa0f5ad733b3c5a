// A subscription collector that records what a window adds, and answers
// the level-2 question from a set of markets the test chooses.
#pragma once

#include <set>
#include <tuple>
#include <vector>

#include "session_services.h"

// Calls append to plain vectors in call order, so a test can compare the contents directly after
// the window has subscribed.
class FakeCollector : public ISubscriptionCollector {
 public:
  struct Flagged {
    uint32_t key, field;
    bool operator==(const Flagged& o) const { return key == o.key && field == o.field; }
    bool operator<(const Flagged& o) const { return std::tie(key, field) < std::tie(o.key, o.field); }
  };
  struct Stock {
    uint32_t stkId, kind, subKey = 0;
  };
  struct Key {
    uint32_t key, kind, subKey;
    bool operator==(const Key& o) const { return key == o.key && kind == o.kind && subKey == o.subKey; }
  };
  std::set<uint32_t> level2Markets;
  std::vector<Key> keys;
  std::vector<Flagged> flagged;
  std::vector<Stock> stocks;
  std::vector<std::pair<uint32_t, int>> level2Questions;

  // The level-2 markets and the logged questions survive, so a test's setup holds across several
  // rounds.
  void Clear() {
    flagged.clear();
    stocks.clear();
    keys.clear();
  }
  // Keeps the order of the calls and any duplicates.
  std::vector<uint32_t> StockIds() const {
    std::vector<uint32_t> ids;
    for (const Stock& s : stocks) ids.push_back(s.stkId);
    return ids;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The constant counts mean Release never destroys the object; its lifetime stays with whoever
  // created it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Each round starts empty, so the vectors describe the latest subscription and not a sum of
  // them.
  void Begin() override { Clear(); }
  int Commit() override { return 0; }
  int AddKey(int, uint32_t key, int, uint32_t kind, uint32_t subKey) override {
    keys.push_back({key, kind, subKey});
    return 0;
  }
  int AddStock(int, IStockObject* stock, uint32_t kind, uint32_t subKey) override {
    // A null stock is skipped but still reported with the same 0.
    if (stock) stocks.push_back({stock->GetStkID(), kind, subKey});
    return 0;
  }
  int AddFlagged(int, uint32_t key, uint32_t kind, int) override {
    // The kind argument is what Flagged holds as its field.
    flagged.push_back({key, kind});
    return 0;
  }
  void AddStocks(int reserved, int count, IStockObject** list, uint32_t kind, uint32_t subKey) override {
    // Going through AddStock drops null entries: three pointers with one null record two stocks.
    for (int i = 0; i < count; ++i) AddStock(reserved, list[i], kind, subKey);
  }
  BOOL IsKindAvailable(const char*, int) override { return TRUE; }
  BOOL HasDynamicData(uint32_t market, int dynamicId) override {
    // Logged before the answer is worked out, so questions answered FALSE are recorded too.
    level2Questions.emplace_back(market, dynamicId);
    return dynamicId == 82 && level2Markets.count(market) ? TRUE : FALSE;
  }
  BOOL HasRequestKind(uint32_t, int) override { return TRUE; }
  int Reserved12(int, int) override { return 0; }
};
