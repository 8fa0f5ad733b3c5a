// The quote table of a stock or index with one list below it, chosen when
// the panel is made: 1 the trade snapshots, 2 the volume traded at each
// price (分价表), 3 the minutes; any other kind draws nothing. On every
// stock change it asks for the day's minutes and the last 60 snapshots.
#pragma once

#include "panel_feeds.h"
#include "rect_holder.h"
#include "stock_wnd.h"

class CIndexBuySellWnd : public CStockWnd {
 public:
  CIndexBuySellWnd(IStockHolder* owner, int listKind) : CStockWnd(owner), listKind_(listKind) {}
  ~CIndexBuySellWnd() override = default;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CIndexBuySellWnd"; }

  int GetListKind() const { return listKind_; }
  const CPendingRequests& Pending() const { return pending_; }

 private:
  int listKind_;
  CRectHolder painter_;
  CPendingRequests pending_;
};
