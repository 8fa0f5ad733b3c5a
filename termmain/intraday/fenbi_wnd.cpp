/*
 * Shows one stock's quote table and trade snapshots. A stock change requests recent history, and
 * both answers and pushed packets come in through OnData, which repaints only when a packet merges
 * into the current stock.
 */
#include "fenbi_wnd.h"

#include "merge_packet.h"
#include "terminal_globals.h"

namespace {
constexpr PanelFeed kFenbiFeeds[] = {{DATAKIND_REPORT, 0}, {DATAKIND_TRADE, 0}};
}  // namespace

void CFenbiWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  SubscribeFeeds(collector, cookie, GetStock(), kFenbiFeeds);
}

void CFenbiWnd::OnData(int kind, RcvDataPacket* packet) {
  if (!AcceptQuotePacket(pending_, kind, packet)) return;
  if (MergePacketIntoStock(GetStock(), kind, packet)) InvalidateRect(nullptr, TRUE);
}

void CFenbiWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  if (!TakeStockChange(this, stock, force)) return;
  // Cancelled before the new request is added, so that one is not cancelled too.
  pending_.CancelAll();
  if (INetAsyncRequest* request = GetNetRequest(); request && stock)
    pending_.Add(request->RequestHistory(DATAKIND_TRADE, stock->GetStockMarketCode(), 0, 60, 1, -1));
  InvalidateRect(nullptr, TRUE);
}

void CFenbiWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (IsEmptyArea(client)) return;
  painter_.m_rcTitle = client;
  painter_.DrawQuoteAndTrades(dc, GetStock(), &client, TRUE, FALSE, 0);
}
