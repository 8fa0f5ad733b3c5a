// The collector of push subscriptions: every 100 ms the main frame begins a
// collection, the active view, the plug-ins and the frame's own panels add
// what they need, and the commit hands the set to the market-data service
// only when it changed, marking the items that are new.
#pragma once

#include <unordered_set>
#include <vector>

#include "session_services.h"

// What the collector needs of the market-data service.
class ISubscriptionTarget {
 public:
  virtual ~ISubscriptionTarget() = default;
  // False while the service is not loaded.
  virtual bool IsAvailable() = 0;
  // Drops the pending MktData request and sends the set; the service's result.
  virtual int SendSubscription(const SubscriptionItem* items, int count) = 0;
  virtual BOOL IsKindAvailable(const char* stockKey, int dynamicId) = 0;
  virtual BOOL HasDynamicData(uint32_t market, int dynamicId) = 0;
  virtual BOOL HasRequestKind(uint32_t market, int kind) = 0;
  // Moves each time the service's subscriptions were emptied behind the
  // collector's back.
  virtual unsigned DroppedSubscriptions() { return 0; }
};

// The order of items: by key, StkID, kind and sub-key (unsigned), then flag.
int CompareSubscriptionItems(const SubscriptionItem& a, const SubscriptionItem& b);

class CSubscriptionCollector final : public ISubscriptionCollector {
 public:
  static constexpr int kGrowth = 100;

  explicit CSubscriptionCollector(ISubscriptionTarget* target);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;

  void Begin() override;
  int Commit() override;
  int AddKey(int reserved, uint32_t key, int ignored, uint32_t kind, uint32_t subKey) override;
  int AddStock(int reserved, IStockObject* stock, uint32_t kind, uint32_t subKey) override;
  int AddFlagged(int reserved, uint32_t key, uint32_t kind, int ignored) override;
  void AddStocks(int reserved, int count, IStockObject** stocks, uint32_t kind, uint32_t subKey) override;
  BOOL IsKindAvailable(const char* stockKey, int dynamicId) override;
  BOOL HasDynamicData(uint32_t market, int dynamicId) override;
  BOOL HasRequestKind(uint32_t market, int kind) override;
  int Reserved12(int, int) override { return 0; }
  ~CSubscriptionCollector() override = default;

  const std::vector<SubscriptionItem>& Current() const { return current_; }

 private:
  struct ItemHash {
    size_t operator()(const SubscriptionItem& i) const;
  };
  struct ItemEqual {
    bool operator()(const SubscriptionItem& a, const SubscriptionItem& b) const {
      return CompareSubscriptionItems(a, b) == 0;
    }
  };
  void Append(const SubscriptionItem& item);

  wp::RefCount refs_{1};
  ISubscriptionTarget* target_;
  std::vector<SubscriptionItem> current_, previous_;
  unsigned dropped_ = 0;
  // The items of the current set, so that a plug-in that subscribes whole
  // markets does not make every addition scan the set.
  std::unordered_set<SubscriptionItem, ItemHash, ItemEqual> seen_;
};
