/*
 * Computes reference prices for the N-day columns of a stock list on a worker thread. Run copies
 * the list under its lock, works through the copy unlocked, then locks again to write the results
 * back by stock id. For each stock the place of the trade date among its bars is found first, and
 * the references are counted back from there. Clearing the running flag stops the loop, but the
 * write-back and the closing calls still take place.
 */
#include "indicator_sort.h"

#include <algorithm>
#include <limits>

#include "stock_container.h"
#include "stock_objects.h"

namespace {

constexpr float kLowest = -std::numeric_limits<float>::max();
constexpr float kHighest = std::numeric_limits<float>::max();

// The reference close when the history is shorter than the window: the
// stock's base price, else the open of its first bar.
void FallbackClose(IKDataObject* k, const CStockInfo& info, float& out) {
  if (info.GetBasePrice() > 0) {
    out = info.GetBasePrice();
  } else if (const kdata_t* first = k->ElementAt(0)) {
    out = first->m_fOpen;
  }
}

void DiffReference(IKDataObject* k, int today, int n, const CStockInfo& info, float& out) {
  // With today at 100 and n 5 the close of bar 95 is taken; with today at 3 the history is too
  // short and the fallback applies.
  if (today - n >= 0) {
    if (const kdata_t* bar = k->ElementAt(today - n)) out = bar->m_fClose;
    return;
  }
  FallbackClose(k, info, out);
}

void ScopeReference(IKDataObject* k, int today, int n, CStockInfo& info) {
  // The window counts today but leaves its bar out: today 100 and n 5 give bars 96 to 99, with the
  // reference close from bar 95.
  const int from = std::max(today - n + 1, 0);
  float high = kLowest, low = kHighest;
  for (int i = from; i < today; ++i) {
    const kdata_t* bar = k->ElementAt(i);
    if (!bar) continue;
    high = std::max(high, bar->m_fHigh);
    low = std::min(low, bar->m_fLow);
  }
  // No bar was seen, as with n 1, so all three values stay.
  if (high <= kLowest) return;
  info.m_fRefScopeHigh = high;
  info.m_fRefScopeLow = low;
  if (from > 0) {
    if (const kdata_t* bar = k->ElementAt(from - 1)) info.m_fRefScopeClose = bar->m_fClose;
  } else {
    FallbackClose(k, info, info.m_fRefScopeClose);
  }
}

}  // namespace

int TodayBarIndex(IKDataObject* k, DWORD tradeDate) {
  if (!k) return 0;
  int e = k->GetAboutIndexByDate(tradeDate);
  // Without bars today's bar would be the first; the index -1 is never
  // asked for its date.
  if (e < 0) return 0;
  // The index found may be that of an earlier bar. If the last bar, 99, is older than the trade
  // date, the result is 100, which has no bar yet.
  if (e < k->GetSize() && k->GetDate(e) < tradeDate) ++e;
  return e;
}

void ComputeNDayReferences(IKDataObject* k, DWORD tradeDate, const std::vector<DWORD>& columns,
                           const NDayCounts& days, CStockInfo& info) {
  if (!k) return;
  const int today = TodayBarIndex(k, tradeDate);
  for (DWORD variant : columns) {
    switch (variant) {
      case 3: DiffReference(k, today, days.diffPercent, info, info.m_fRefDiffPercentClose); break;
      case 5: DiffReference(k, today, days.diff, info, info.m_fRefDiffClose); break;
      case 11: ScopeReference(k, today, days.scope, info); break;
      default: break;
    }
  }
}

void CopyNDayReferences(const CStockInfo& from, CStockInfo& to) {
  to.m_fRefDiffClose = from.m_fRefDiffClose;
  to.m_fRefDiffPercentClose = from.m_fRefDiffPercentClose;
  to.m_fRefScopeHigh = from.m_fRefScopeHigh;
  to.m_fRefScopeLow = from.m_fRefScopeLow;
  to.m_fRefScopeClose = from.m_fRefScopeClose;
}

void CIndicatorSortJob::Run() {
  computed = 0;
  const DWORD tradeDate = tradeDateSource ? tradeDateSource->GetTradeDate() : 0;
  if (list) {
    CStockContainer copy;
    list->Lock();
    copy.CopyData(*list);
    list->UnLock();
    // A missing flag counts as stopped, so a job without one computes nothing.
    for (int i = 0; i < copy.GetSize() && running && running->load(); ++i) {
      CStockInfo& info = copy.ElementAt(i);
      IStockObject* stock = receiver ? receiver->GetStockById(info.GetStkID()) : nullptr;
      if (!stock) continue;
      stock->PrepareData2();
      IKDataObject* k = stock->GetKData(6);
      if (progress) progress(i, stock);
      ComputeNDayReferences(k, tradeDate, columns, days, info);
      // The bars and the stock are given back in every round, after the last use of either.
      if (k) k->Release();
      stock->Release();
      ++computed;
    }
    // Unprocessed stocks carry the values they had when copied.
    list->Lock();
    for (int i = 0; i < copy.GetSize(); ++i) {
      const CStockInfo& done = copy.ElementAt(i);
      int at = -1;
      // Looked up again by id, since rows may have moved or gone while the list was unlocked; a
      // stock no longer there is skipped.
      if (list->GetStockInfoByStkID(done.GetStkID(), nullptr, &at) && at >= 0)
        CopyNDayReferences(done, list->ElementAt(at));
    }
    list->UnLock();
  }
  // The flag is cleared before the callbacks, so they already see the run as over. They are called
  // after a cancel too.
  if (running) running->store(0);
  if (finished) finished();
  if (sort) sort();
}

void CSortProgressNote::Put(IStockObject* stock) {
  if (!stock) return;
  const char* code = stock->GetStockCode();
  const char* name = stock->GetStockName();
  // Both strings are copied under one lock, so a reader never gets the code of one stock with the
  // name of another.
  std::lock_guard lock(mu_);
  code_ = code ? code : "";
  name_ = name ? name : "";
  set_ = true;
}

bool CSortProgressNote::Get(std::string& code, std::string& name) const {
  std::lock_guard lock(mu_);
  if (!set_) return false;
  code = code_;
  name = name_;
  return true;
}

// The job is not deleted here, so its owner has to keep it until the thread has ended.
UINT IndicatorSortThread(void* param) {
  if (auto* job = static_cast<CIndicatorSortJob*>(param)) job->Run();
  return 0;
}
