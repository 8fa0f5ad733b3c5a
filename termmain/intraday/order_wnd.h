// The tick-by-tick trades (逐笔成交) in columns that fill from the bottom
// right, newest last, with a scroll strip at the right edge. COrderWnd
// shows what the stock holds; CItemizedOrderWnd also asks for the last 100
// trades on every stock change and takes the pushed stream.
#pragma once

#include "panel_feeds.h"
#include "scroll_wnd.h"
#include "stock_wnd.h"

class COrderWnd : public CStockWnd {
 public:
  // A column of the list, and the height of its rows.
  static constexpr int kColumnWidth = 187;
  static constexpr int kRowPitch = 19;

  explicit COrderWnd(IStockHolder* owner);
  ~COrderWnd() override;

  void RedrawNow(int hint) override;
  void CreateChildren(const CRectArray& rects) override;
  // The strip, then the list.
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "COrderWnd"; }
  // Room kept above the trades.
  virtual int GetHeaderHeight(CDC* dc, const RECT* list);

  CScrollWnd& Strip() { return strip_; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  CScrollWnd strip_;
};

class CItemizedOrderWnd : public COrderWnd {
 public:
  explicit CItemizedOrderWnd(IStockHolder* owner) : COrderWnd(owner) {}
  ~CItemizedOrderWnd() override = default;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  const char* GetClassName() override { return "CItemizedOrderWnd"; }

  const CPendingRequests& Pending() const { return pending_; }

 private:
  CPendingRequests pending_;
};
