/*
 * Shows a quote table with one of three lists below it. A stock change requests minutes and
 * snapshots whatever the list kind, and OnData merges accepted packets into the current stock,
 * repainting when one was merged.
 */
#include "index_buy_sell_wnd.h"

#include "merge_packet.h"
#include "terminal_globals.h"

namespace {
constexpr PanelFeed kQuoteFeeds[] = {{DATAKIND_REPORT, 0}, {DATAKIND_MINUTE, 0}, {DATAKIND_TRADE, 0}};
}  // namespace

void CIndexBuySellWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  SubscribeFeeds(collector, cookie, GetStock(), kQuoteFeeds);
}

void CIndexBuySellWnd::OnData(int kind, RcvDataPacket* packet) {
  if (!AcceptQuotePacket(pending_, kind, packet)) return;
  if (MergePacketIntoStock(GetStock(), kind, packet)) InvalidateRect(nullptr, TRUE);
}

void CIndexBuySellWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  // Without a change to take, the method ends here and requests under way stay pending.
  if (!TakeStockChange(this, stock, force)) return;
  // The old requests go before new ones are added. With no stock nothing is requested, but the
  // panel is still repainted.
  pending_.CancelAll();
  if (INetAsyncRequest* request = GetNetRequest(); request && stock) {
    // Each request on its own: a refused one does not keep the other back.
    pending_.Add(request->RequestHistory(DATAKIND_MINUTE, stock->GetStockMarketCode(), 0, 0, 1, -1));
    pending_.Add(request->RequestHistory(DATAKIND_TRADE, stock->GetStockMarketCode(), 0, 60, 1, -1));
  }
  InvalidateRect(nullptr, TRUE);
}

void CIndexBuySellWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  CStock* stock = GetStock();
  switch (listKind_) {
    case 1:
      painter_.DrawQuoteAndTrades(dc, stock, &client, FALSE, FALSE, 0);
      break;
    case 2:
      painter_.DrawQuoteAndPriceVolume(dc, stock, &client, 0, 0);
      break;
    case 3:
      painter_.DrawQuoteAndMinutes(dc, stock, &client, FALSE, FALSE);
      break;
    default:
      break;
  }
}
