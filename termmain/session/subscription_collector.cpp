/*
 * Gathers the wanted subscription items between Begin and Commit and passes them to the target.
 * Begin turns the current set into the previous one, the Add methods funnel into Append, which
 * drops duplicates, and Commit sorts both sets, compares them and marks the items the previous set
 * lacked. Each round therefore needs one Begin before its additions and one Commit after them.
 */
#include "subscription_collector.h"

#include <algorithm>
#include <cstring>

int CompareSubscriptionItems(const SubscriptionItem& a, const SubscriptionItem& b) {
  const uint32_t x[] = {a.marketCode, a.stkId, a.kind, a.subKey, a.flag};
  const uint32_t y[] = {b.marketCode, b.stkId, b.kind, b.subKey, b.flag};
  for (size_t i = 0; i < std::size(x); ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

size_t CSubscriptionCollector::ItemHash::operator()(const SubscriptionItem& i) const {
  uint64_t h = 0xcbf29ce484222325ull;
  // The hash mixes the same five fields that CompareSubscriptionItems compares; items that
  // ItemEqual finds equal must also hash equal, or seen_ would let duplicates through.
  for (uint32_t v : {i.marketCode, i.stkId, i.kind, i.subKey, uint32_t(i.flag)}) h = (h ^ v) * 0x100000001b3ull;
  return size_t(h ^ (h >> 29));
}

CSubscriptionCollector::CSubscriptionCollector(ISubscriptionTarget* target) : target_(target) {}

HRESULT CSubscriptionCollector::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != IID_ISubscriptionCollector && iid != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<ISubscriptionCollector*>(this);
  AddRef();
  return S_OK;
}

ULONG CSubscriptionCollector::Release() {
  const ULONG n = refs_.Release();
  if (n == 0) delete this;
  return n;
}

void CSubscriptionCollector::Begin() {
  // The swap keeps both buffers, so the next round can reuse their capacity.
  previous_.swap(current_);
  current_.clear();
  seen_.clear();
}

void CSubscriptionCollector::Append(const SubscriptionItem& item) {
  if (!seen_.insert(item).second) return;
  if (current_.size() == current_.capacity()) current_.reserve(current_.size() + kGrowth);
  current_.push_back(item);
}

int CSubscriptionCollector::AddKey(int, uint32_t key, int, uint32_t kind, uint32_t subKey) {
  Append({key, 0, kind, subKey, 0, 0, {}});
  return 0;
}

int CSubscriptionCollector::AddStock(int, IStockObject* stock, uint32_t kind, uint32_t subKey) {
  // An id of 0 is refused because AddKey and AddFlagged use 0 for items that name no single stock.
  if (!stock || stock->GetStkID() == 0) return 3;
  Append({stock->GetMarket(), stock->GetStkID(), kind, subKey, 0, 0, {}});
  return 0;
}

int CSubscriptionCollector::AddFlagged(int, uint32_t key, uint32_t kind, int) {
  Append({key, 0, kind, 0, 1, 0, {}});
  return 0;
}

void CSubscriptionCollector::AddStocks(int reserved, int count, IStockObject** stocks, uint32_t kind,
                                       uint32_t subKey) {
  for (int i = 0; stocks && i < count; ++i) AddStock(reserved, stocks[i], kind, subKey);
}

int CSubscriptionCollector::Commit() {
  auto less = [](const SubscriptionItem& a, const SubscriptionItem& b) { return CompareSubscriptionItems(a, b) < 0; };
  // Subscriptions emptied meanwhile leave nothing of the previous set in
  // force: the whole set goes again, every item new.
  if (target_ && target_->IsAvailable() && target_->DroppedSubscriptions() != dropped_) {
    dropped_ = target_->DroppedSubscriptions();
    previous_.clear();
  }
  // Sorting takes the order of the additions out of the comparison below, and binary_search needs
  // previous_ sorted by the same rule.
  std::sort(current_.begin(), current_.end(), less);
  std::sort(previous_.begin(), previous_.end(), less);
  if (current_.size() == previous_.size() &&
      (current_.empty() || std::memcmp(current_.data(), previous_.data(), current_.size() * sizeof(SubscriptionItem)) == 0))
    return 0;
  // If the previous set held A and B and this one holds B and C, B gets 0 and C gets 1. A is
  // simply absent from the set sent.
  for (SubscriptionItem& item : current_)
    item.isNew = std::binary_search(previous_.begin(), previous_.end(), item, less) ? 0 : 1;
  if (!target_ || !target_->IsAvailable()) return 0;
  return target_->SendSubscription(current_.data(), int(current_.size()));
}

BOOL CSubscriptionCollector::IsKindAvailable(const char* stockKey, int dynamicId) {
  // An absent or unavailable target answers FALSE, without the question being passed on.
  return target_ && target_->IsAvailable() ? target_->IsKindAvailable(stockKey, dynamicId) : FALSE;
}
BOOL CSubscriptionCollector::HasDynamicData(uint32_t market, int dynamicId) {
  return target_ && target_->IsAvailable() ? target_->HasDynamicData(market, dynamicId) : FALSE;
}
BOOL CSubscriptionCollector::HasRequestKind(uint32_t market, int kind) {
  return target_ && target_->IsAvailable() ? target_->HasRequestKind(market, kind) : FALSE;
}
