// The trade snapshots of the day (分笔) under the 10-level quote table: the
// panel asks for the last 60 snapshots on every stock change and takes the
// pushed quotes and snapshots.
#pragma once

#include "panel_feeds.h"
#include "rect_holder.h"
#include "stock_wnd.h"

class CFenbiWnd : public CStockWnd {
 public:
  explicit CFenbiWnd(IStockHolder* owner) : CStockWnd(owner) {}
  ~CFenbiWnd() override = default;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CFenbiWnd"; }

  const CPendingRequests& Pending() const { return pending_; }

 private:
  CRectHolder painter_;
  CPendingRequests pending_;
};
