/*
 * Helpers the quote panels share for getting data: push subscriptions, the test for a changed
 * stock, and the bookkeeping of pull requests. A panel first passes TakeStockChange, then cancels
 * and adds requests, and later matches replies by their id.
 */
#include "panel_feeds.h"

#include "base_wnd.h"
#include "packet_records.h"
#include "stock.h"
#include "terminal_globals.h"

void SubscribeFeeds(ISubscriptionCollector* collector, int cookie, CStock* stock, const PanelFeed* feeds, int count) {
  IStkReceiver* receiver = GetStkReceiver();
  if (!collector || !receiver || !stock) return;
  IStockObject* object = receiver->GetStockById(stock->GetStkID());
  if (!object) return;
  for (int i = 0; i < count; ++i)
    collector->AddStock(cookie, object, uint32_t(feeds[i].kind), uint32_t(feeds[i].subKey));
}

BOOL TakeStockChange(CBaseWnd* panel, CStock* stock, BOOL force) {
  // No stock counts as id -1, so losing the stock is also a change, taken once unless forced.
  const int id = stock ? int(stock->GetStkID()) : -1;
  if (!force && id == panel->GetLastStockId()) return FALSE;
  panel->SetLastStockId(id);
  return TRUE;
}

void CPendingRequests::Add(int requestId) {
  if (requestId != -1) ids_.insert(unsigned(requestId));
}

bool CPendingRequests::Take(unsigned requestId) { return ids_.erase(requestId) != 0; }

void CPendingRequests::CancelAll() {
  if (INetAsyncRequest* request = GetNetRequest())
    for (unsigned id : ids_) request->CancelRequest(id);
  // The ids are forgotten even when there is no service to cancel them with.
  ids_.clear();
}

bool AcceptQuotePacket(CPendingRequests& pending, int kind, const RcvDataPacket* packet) {
  if (!packet) return false;
  // A non-zero id marks a reply. Take removes it, so a second packet with the same id is refused.
  if (packet->m_nRequestId != 0) return pending.Take(packet->m_nRequestId);
  return kind == int(DATAKIND_REPORT) || kind == int(DATAKIND_MINUTE) || kind == int(DATAKIND_TRADE);
}

BOOL CreateChildWnd(CWnd* wnd, const RECT& rect, CWnd* parent, UINT id) {
  return wnd && wnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id, nullptr);
}

BOOL HasMarketDynInfo(const CStockInfo* info) {
  ISubscriptionCollector* collector = GetSubscriptionCollector();
  if (!collector || !info) return FALSE;
  return collector->HasDynamicData(info->GetMarket(), 82);
}
