// What the quote panels share about their data: the push feeds they ask the
// collector for, the rule by which a stock change is taken, the set of
// their outstanding requests, plain child creation and the level-2 test.
#pragma once

#include <unordered_set>

#include "ui_types.h"

class CBaseWnd;
class CStock;
class CStockInfo;
class CWnd;
struct ISubscriptionCollector;
struct RcvDataPacket;

// One push stream of a panel: its data kind and sub-key.
struct PanelFeed {
  int kind;
  int subKey;
};

// One collector item per feed for the stock's object in the host's
// receiver; nothing without collector, receiver or object.
void SubscribeFeeds(ISubscriptionCollector* collector, int cookie, CStock* stock, const PanelFeed* feeds, int count);
template <size_t N>
void SubscribeFeeds(ISubscriptionCollector* collector, int cookie, CStock* stock, const PanelFeed (&feeds)[N]) {
  SubscribeFeeds(collector, cookie, stock, feeds, int(N));
}

// Whether a panel takes the stock: with force, or when it is another stock
// than the one it last loaded, whose id it then remembers.
BOOL TakeStockChange(CBaseWnd* panel, CStock* stock, BOOL force);

// The ids of a panel's pull requests whose replies are still to come.
class CPendingRequests {
 public:
  CPendingRequests() = default;
  CPendingRequests(const CPendingRequests&) = delete;
  CPendingRequests& operator=(const CPendingRequests&) = delete;
  ~CPendingRequests() { CancelAll(); }

  // The id a request operation returned; -1 (nothing sent) is not kept.
  void Add(int requestId);
  // Removes the id; whether it was pending.
  bool Take(unsigned requestId);
  bool Contains(unsigned requestId) const { return ids_.count(requestId) != 0; }
  size_t Count() const { return ids_.size(); }
  // Cancels every one with the market-data service and forgets them.
  void CancelAll();

 private:
  std::unordered_set<unsigned> ids_;
};

// The rule of the panels over quotes, minutes and snapshots: a reply only
// with a pending id (which it then leaves), a push only of kind 7, 8 or 12.
bool AcceptQuotePacket(CPendingRequests& pending, int kind, const RcvDataPacket* packet);

// A plain visible child (WS_CHILD | WS_VISIBLE | WS_TABSTOP).
BOOL CreateChildWnd(CWnd* wnd, const RECT& rect, CWnd* parent, UINT id);

// Whether the stock's market offers level-2 data (dynamic data 82), as the
// market-data service announced it; FALSE without a collector.
BOOL HasMarketDynInfo(const CStockInfo* info);
