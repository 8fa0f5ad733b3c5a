/*
 * Keeps lists of securities with their quotes and finds them by full market code, bare code or
 * numeric id. The three indexes store positions in items_, so whatever adds, replaces or reorders
 * items must bring them up to date before the lock is released. Lists for display are drawn from
 * the global container by RetrieveFromStatic and ordered by Sort. The two functions at the end
 * feed pushed reports and bars into a container. The mutex is recursive, because locked methods
 * call one another.
 */
#include "stock_container.h"

#include <algorithm>
#include <cstring>

#include "domain.h"

namespace {

// The letters stand lowest byte first: 0x53 is S, 0x48 is H and 0x51 is Q.
constexpr DWORD kSHHQ = 0x51484853u;  // "SHHQ"
constexpr DWORD kSZHQ = 0x51485A53u;  // "SZHQ"

// Decides by the class of the security, with one exception for codes the class table leaves as
// typeOther: a Shanghai code starting with 6 counts, a Shenzhen one of that class does not.
bool IsAShare(const CStockInfo& s) {
  switch (s.GetType()) {
    case CStockInfo::typeshA:
    case CStockInfo::typeszA:
    case CStockInfo::typeszSME:
    case CStockInfo::typeszChiNext:
      return true;
    case CStockInfo::typeOther:
      // Shanghai codes of the newer boards (603, 605, 688) fall outside the
      // class table but are A shares.
      return s.GetMarket() == kSHHQ && s.GetStockCode()[0] == '6';
    default:
      return false;
  }
}

// The comparison stops after the length of p; a text shorter than p does not match, because its
// terminator differs.
bool StartsWith(const char* s, const char* p) { return std::strncmp(s, p, std::strlen(p)) == 0; }

// Whether a security belongs to a market list type.
bool InList(const CStockInfo& s, int type) {
  const bool sh = s.GetMarket() == kSHHQ, sz = s.GetMarket() == kSZHQ;
  switch (type) {
    case CStockContainer::typeIndex: return s.IsIndex() && (sh || sz);
    // Everything in the two markets except indexes, so bonds and funds are included; typeShAll and
    // typeSzAll further down keep the indexes too.
    case CStockContainer::typeAll: return (sh || sz) && !s.IsIndex();
    case CStockContainer::typeA: return IsAShare(s);
    // Bonds and funds are taken here from whatever market they belong to; the Sh and Sz variants
    // below add the market test.
    case CStockContainer::typeBond: return s.IsBond();
    case CStockContainer::typeFund: return s.IsFund();
    case CStockContainer::typeShA: return sh && IsAShare(s);
    case CStockContainer::typeShB: return sh && s.IsBShare();
    case CStockContainer::typeSzA: return sz && IsAShare(s);
    case CStockContainer::typeSzB: return sz && s.IsBShare();
    case CStockContainer::typeShBond: return sh && s.IsBond();
    case CStockContainer::typeSzBond: return sz && s.IsBond();
    case CStockContainer::typeSzSME: return s.GetType() == CStockInfo::typeszSME;
    case CStockContainer::typeShIndex: return sh && s.IsIndex();
    case CStockContainer::typeShFund: return sh && s.IsFund();
    case CStockContainer::typeSzFund: return sz && s.IsFund();
    case CStockContainer::typeShRight: return sh && s.IsRight();
    case CStockContainer::typeSzRight: return sz && s.IsRight();
    case CStockContainer::typeShAll: return sh;
    case CStockContainer::typeSzAll: return sz;
    case CStockContainer::typeShStar: return sh && StartsWith(s.GetStockCode(), "688");
    case CStockContainer::typeSzChiNext: return s.GetType() == CStockInfo::typeszChiNext;
    // An unknown list type matches nothing and so yields an empty list.
    default: return false;
  }
}

// Null means that the type is not made of domains; RetrieveFromStatic then filters the securities
// with InList.
CDomainContainer* DomainsOfType(int type) {
  switch (type) {
    case CStockContainer::typeGroup: return &AfxGetGroupContainer();
    case CStockContainer::typeDomain: return &AfxGetTradeDomainContainer();
    case CStockContainer::typeAddrDomain: return &AfxGetAddrDomainContainer();
    case CStockContainer::typeIndexDomain: return &AfxGetIndexDomainContainer();
    case CStockContainer::typeNotionDomain: return &AfxGetNotionDomainContainer();
    case CStockContainer::typePlate: return &AfxGetPlateStockContainer();
    default: return nullptr;
  }
}

}  // namespace

CStockContainer::CStockContainer(const CStockContainer& other) { CopyData(other); }

CStockContainer& CStockContainer::operator=(const CStockContainer& other) {
  if (this != &other) CopyData(other);
  return *this;
}

void CStockContainer::CopyData(const CStockContainer& other) {
  if (&other == this) return;
  // Takes both locks together without a fixed order, so two threads copying in opposite directions
  // cannot block each other.
  std::scoped_lock lock(mutex_, other.mutex_);
  items_ = other.items_;
  // The indexes hold positions rather than pointers, so they fit the copied items as they are.
  byMarketCode_ = other.byMarketCode_;
  byCode_ = other.byCode_;
  sharedCodes_ = other.sharedCodes_;
  byId_ = other.byId_;
  tradeDate_ = other.tradeDate_;
  currentType_ = other.currentType_;
  currentName_ = other.currentName_;
  currentId_ = other.currentId_;
}

// Empties items and indexes together. The trade date and the current type, name and id stay.
void CStockContainer::RemoveAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  items_.clear();
  sortBuffer_ = {};
  byMarketCode_.Clear();
  byCode_.Clear();
  sharedCodes_ = false;
  byId_.clear();
}

// Enters the item at position i into the indexes. They store the position and fetch the text
// through the callback, so the item must already be in items_.
void CStockContainer::IndexAt(int i) {
  const CStockInfo& s = items_[size_t(i)];
  byMarketCode_.Put(s.GetStockMarketCode(), i, true,
                    [this](int p) { return items_[size_t(p)].GetStockMarketCode(); });
  const size_t codes = byCode_.Size();
  std::string_view code = s.GetStockCode();
  auto codeOf = [this](int p) { return items_[size_t(p)].GetStockCode(); };
  if (!code.empty()) {
    // An entry that exists for this code is kept, so the earlier item goes on answering for it.
    byCode_.Put(code, i, false, codeOf);
    // Detects a shared code: the index did not grow, yet it answers with another position. If
    // items 4 and 9 have the same code, indexing 9 leaves the size alone and finds 4.
    if (byCode_.Size() == codes && byCode_.Find(code, codeOf) != i) sharedCodes_ = true;
  }
  // An id of 0 means that there is none and is not indexed.
  if (s.GetStkID()) byId_[s.GetStkID()] = i;
}

// Rebuilds the indexes from the items. Going upwards from 0 makes the first item of a shared code
// the one that answers.
void CStockContainer::Reindex() {
  byMarketCode_.Clear();
  byCode_.Clear();
  sharedCodes_ = false;
  byId_.clear();
  byMarketCode_.Reserve(items_.size());
  byCode_.Reserve(items_.size());
  byId_.reserve(items_.size());
  for (int i = 0; i < GetSize(); ++i) IndexAt(i);
}

// Adapts the indexes after a reordering, without building them again; newPos[old] is the new
// position. The items must already stand in their new order, as the callbacks read them by new
// position.
void CStockContainer::Renumber(const std::vector<int>& newPos) {
  byMarketCode_.Renumber(newPos);
  byCode_.Renumber(newPos);
  for (auto& entry : byId_) entry.second = newPos[size_t(entry.second)];
  // Without shared codes the translated positions are already right, which saves the pass over all
  // items.
  if (!sharedCodes_) return;
  // A shared code answers with the item that now comes first.
  auto codeOf = [this](int p) { return items_[size_t(p)].GetStockCode(); };
  // Say items 0 and 1 share a code and change places. The entry for 0 becomes 1, and this pass
  // lowers it to 0 again.
  for (int i = 0; i < GetSize(); ++i) byCode_.LowerTo(items_[size_t(i)].GetStockCode(), i, codeOf);
}

// Appends without looking for an item with the same market code; SetStock is the call that
// replaces.
int CStockContainer::Add(const CStockInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  items_.push_back(info);
  IndexAt(GetSize() - 1);
  return GetSize() - 1;
}

void CStockContainer::Reserve(int n) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The test keeps a negative n from turning into a huge unsigned size.
  if (n > 0) items_.reserve(size_t(n));
}

// Replaces the item with the same market code in its place or appends a new one, and returns its
// position; -1 for an empty code.
int CStockContainer::SetStock(const CStockInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!*info.GetStockMarketCode()) return -1;
  int i = IndexOfMarketStkCode(info.GetStockMarketCode());
  if (i >= 0) {
    // Read before the item is overwritten, as the old id is needed to remove its index entry.
    const DWORD oldId = items_[size_t(i)].GetStkID();
    items_[size_t(i)] = info;
    // Otherwise the old id would still lead to an item that now has another one.
    if (oldId && oldId != info.GetStkID()) byId_.erase(oldId);
    IndexAt(i);
    return i;
  }
  items_.push_back(info);
  IndexAt(GetSize() - 1);
  return GetSize() - 1;
}

// A negative result means not found. The position holds until the items are next reordered or
// replaced, so callers that go on to use it keep the lock.
int CStockContainer::IndexOfMarketStkCode(std::string_view code) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return byMarketCode_.Find(code, [this](int p) { return items_[size_t(p)].GetStockMarketCode(); });
}

int CStockContainer::IndexOfStkID(DWORD id) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = byId_.find(id);
  return it == byId_.end() ? -1 : it->second;
}

// Both out and index may be null. The lock covers the search and the copy, so the position cannot
// change in between.
BOOL CStockContainer::GetStockInfoByMarketStkCode(const char* code, CStockInfo* out, int* index) const {
  if (!code) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int i = IndexOfMarketStkCode(code);
  if (i < 0) return FALSE;
  if (out) *out = items_[size_t(i)];
  if (index) *index = i;
  return TRUE;
}

BOOL CStockContainer::GetStockInfo(const char* code, CStockInfo* out, int* index) const {
  if (!code || !*code) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The full market code has precedence; the bare code is tried when that finds nothing. For a
  // bare code shared by several items the first one answers.
  if (GetStockInfoByMarketStkCode(code, out, index)) return TRUE;
  int i = byCode_.Find(code, [this](int p) { return items_[size_t(p)].GetStockCode(); });
  if (i < 0) return FALSE;
  if (out) *out = items_[size_t(i)];
  if (index) *index = i;
  return TRUE;
}

BOOL CStockContainer::GetStockInfoByStkID(DWORD id, CStockInfo* out, int* index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int i = IndexOfStkID(id);
  if (i < 0) return FALSE;
  if (out) *out = items_[size_t(i)];
  if (index) *index = i;
  return TRUE;
}

void CStockContainer::MarketOpenClear() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (CStockInfo& s : items_) s.MarketOpenClear();
}

// Recomputes the figures of each item, then rebuilds the indexes from the codes and ids the items
// have now.
void CStockContainer::OnDataChanged() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (CStockInfo& s : items_) s.StatTechIndex(0);
  Reindex();
}

int CStockContainer::GetCurrentType(CSPString* name, int* id) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (name) *name = currentName_;
  if (id) *id = currentId_;
  return currentType_;
}

// Fills this container with the rows of a list type, taken from the global container. The rows are
// gathered under the global lock and stored under this container's own, one after the other, so
// two different containers are not locked at once here.
int CStockContainer::RetrieveFromStatic(int type, const char* name, int id, int) {
  CStockContainer& all = AfxGetStockContainer();
  std::vector<CStockInfo> rows;
  CDomainContainer* domains = DomainsOfType(type);
  // Groups and trade domains asked for without a name give one row per domain instead of the
  // member securities.
  const bool summary = domains && (!name || !*name) && (type == typeGroup || type == typeDomain);
  {
    std::lock_guard<std::recursive_mutex> lockAll(all.mutex_);
    if (summary) {
      // One row per domain: its name, and the average change of its members
      // as a quote on a base of 100.
      for (int d = 0; d < domains->GetSize(); ++d) {
        const CDomain& dom = domains->ElementAt(d);
        CStockInfo row;
        row.SetStockName(dom.m_strName);
        double sum = 0, volume = 0, amount = 0;
        int n = 0;
        for (const CSPString& code : dom.GetStocks()) {
          int i = all.IndexOfMarketStkCode(code.view());
          // Members the global container does not know are left out of the average and the sums.
          if (i < 0) continue;
          const CStockInfo& s = all.items_[size_t(i)];
          double pct;
          // A member without a percentage still adds its volume and amount, but does not count in
          // the average.
          if (s.GetDiffPercent(&pct)) {
            sum += pct;
            ++n;
          }
          volume += s.m_fVolume;
          amount += s.m_fAmount;
        }
        row.m_fLast = 100.0f;
        row.m_fOpen = row.m_fHigh = row.m_fLow = 100.0f;
        // With members at +2 and +4 percent the average is 3 and the close 103, against a base of
        // 100. A domain with no usable member stays at 100.
        row.m_fClose = float(100.0 + (n ? sum / n : 0.0));
        row.m_fVolume = float(volume);
        row.m_fAmount = float(amount);
        rows.push_back(row);
      }
    } else if (domains) {
      CSPStringArray codes;
      domains->GetDomainStocks(name ? name : "", codes);
      // Rows follow the order of the domain's codes, and unknown codes are skipped.
      for (const CSPString& code : codes) {
        int i = all.IndexOfMarketStkCode(code.view());
        if (i >= 0) rows.push_back(all.items_[size_t(i)]);
      }
    } else {
      for (const CStockInfo& s : all.items_)
        if (InList(s, type)) rows.push_back(s);
    }
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The global container is the source and keeps its items; for it just the current type, name and
  // id change, and the rows are dropped.
  if (this != &all) {
    items_ = std::move(rows);
    Reindex();
    tradeDate_ = all.tradeDate_;
  }
  currentType_ = type;
  currentName_ = name ? name : "";
  currentId_ = id;
  return GetSize();
}

BOOL CStockContainer::Sort(DWORD variant, int ascending) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const size_t n = items_.size();
  // Sorts positions instead of the items, which are then moved once at most. The sort is stable,
  // so equal items keep their present order.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Variants 1 and 2 compare text, code and name; any other variant is a numeric value of the
  // item.
  if (variant == 1 || variant == 2) {
    auto text = [&](size_t i) { return variant == 1 ? items_[i].GetStockCode() : items_[i].GetStockName(); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const char *x = text(a), *y = text(b);
      // This holds for both directions, and two empty texts count as equal, which the sort needs
      // for a consistent order.
      if (!*x || !*y) return *x && !*y;  // empty texts last
      int c = std::strcmp(x, y);
      return ascending ? c < 0 : c > 0;
    });
  } else {
    struct Key {
      double v;
      bool has;
    };
    std::vector<Key> keys(n);
    // Each value is worked out once here and not again in every comparison.
    for (size_t i = 0; i < n; ++i) keys[i].has = items_[i].GetVariantValue(variant, &keys[i].v) != 0;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const Key &x = keys[a], &y = keys[b];
      // Items without a value go to the end, whether the order is ascending or descending.
      if (!x.has || !y.has) return x.has && !y.has;
      return ascending ? x.v < y.v : x.v > y.v;
    });
  }
  // A list that kept its order (most re-sorts of a quiet market) moves
  // nothing.
  size_t first = 0;
  while (first < n && order[first] == first) ++first;
  if (first == n) return TRUE;
  sortBuffer_.clear();
  sortBuffer_.reserve(n);
  // The inverse of order: for order 2, 0, 1 the item from 2 gets position 0, the one from 0 gets 1
  // and the one from 1 gets 2.
  std::vector<int> newPos(n);
  for (size_t i : order) {
    newPos[i] = int(sortBuffer_.size());
    sortBuffer_.push_back(std::move(items_[i]));
  }
  // Swapping leaves the old storage in sortBuffer_, where the next sort can use it again after the
  // clear.
  items_.swap(sortBuffer_);
  sortBuffer_.clear();
  // Has to follow the swap, because Renumber reads the items in their new order.
  Renumber(newPos);
  return TRUE;
}

// Each function owns one container, built on the first call and shared by all callers from then
// on.
#define STKBASE_STOCK_CONTAINER(fn) \
  CStockContainer& fn() {           \
    static CStockContainer c;       \
    return c;                       \
  }
// This is the container RetrieveFromStatic draws its rows from.
STKBASE_STOCK_CONTAINER(AfxGetStockContainer)
STKBASE_STOCK_CONTAINER(AfxGetSListStockContainer)
STKBASE_STOCK_CONTAINER(AfxGetMultiSortContainer)
STKBASE_STOCK_CONTAINER(AfxGetQLMenuListStockContainer)
#undef STKBASE_STOCK_CONTAINER

BOOL UpdateStockContainerByREPORT(CStockContainer& container, const report_t* report, BOOL add) {
  if (!report) return FALSE;
  // A view into the report itself, so it holds as long as the report does.
  std::string_view key = StockKeyView(report->m_szCode);
  // Held from the search to the update, so that position i stays right. There is no return before
  // UnLock.
  container.Lock();
  int i = container.IndexOfMarketStkCode(key);
  BOOL done = FALSE;
  if (i >= 0) {
    done = UpdateStockInfoByREPORT(container.ElementAt(i), report);
  } else if (add && key.size() > 4) {
    CStockInfo info;
    // The view need not end in a terminator, so a string is made for the call that expects one.
    if (info.SetMarketStkCode(std::string(key).c_str())) {
      info.ResolveTypeAndMarket();
      UpdateStockInfoByREPORT(info, report);
      // SetStock takes the same lock again, which the recursive mutex permits, and indexes the new
      // item.
      done = container.SetStock(info) >= 0;
    }
  }
  container.UnLock();
  return done;
}

int UpdateStockContainerByKData(CStockContainer& container, const kdata_t* records, CKData& kdata) {
  // The code of the first record stands in for bars that have none of their own; with null records
  // those bars have an empty key.
  std::string_view fallback = records ? StockKeyView(records->m_szCode) : std::string_view();
  int taken = 0;
  container.Lock();
  for (int b = 0; b < kdata.GetSize(); ++b) {
    const kdata_t& bar = kdata.ElementAt(b);
    std::string_view key = StockKeyView(bar.m_szCode);
    if (key.empty()) key = fallback;
    int i = container.IndexOfMarketStkCode(key);
    // Bars of securities not in the container are skipped; nothing is added for them.
    if (i < 0) continue;
    // Counts the bars the item's own series accepted, and a negative result is not counted.
    if (container.ElementAt(i).GetKData().InsertKDataSort(bar) >= 0) ++taken;
  }
  container.UnLock();
  return taken;
}
