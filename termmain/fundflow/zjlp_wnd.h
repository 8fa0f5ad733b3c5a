// The fund page of the chart corners ("资金" and "金"): the T+0 fund-flow
// page over the behaviour fund panel. On a stock it has not asked for yet
// it asks the service for the stock's fund data, once per stock for as
// long as it lives, and hands both panels the replies to its requests and
// every push.
#pragma once

#include <unordered_set>

#include "stock_wnd.h"

struct DrawContext;
class CL1ZJCorPage;
class CLuoPanZJWnd;

class CZJLPWnd : public CStockWnd {
 public:
  CZJLPWnd(IStockHolder* owner, DrawContext* chartLink);
  ~CZJLPWnd() override;

  void RedrawNow(int hint) override;
  void SubscribeData(ISubscriptionCollector* collector, int param) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void OnMinuteCursor(int minute) override;
  void CreateChildren(const CRectArray& rects) override;
  void Draw(CDC* dc) override;
  void RecalcLayout() override;
  const char* GetClassName() override { return "CZJLPWnd"; }

  void RequestFundData();
  void CancelRequests();

  CL1ZJCorPage* Page() const { return page_; }
  CLuoPanZJWnd* Behaviour() const { return behaviour_; }
  const std::unordered_set<uint32_t>& RequestedStocks() const { return requested_; }
  const std::unordered_set<uint32_t>& OutstandingRequests() const { return outstanding_; }

 protected:
  // Moves and presses over the page do nothing of their own.
  void OnMouseMove(UINT, CPoint) override {}
  void OnLButtonDown(UINT, CPoint) override {}

 private:
  bool BothChildren() const;

  DrawContext* chartLink_;
  CL1ZJCorPage* page_ = nullptr;
  CLuoPanZJWnd* behaviour_ = nullptr;
  float split_ = 0.5f;
  std::unordered_set<uint32_t> requested_;
  std::unordered_set<uint32_t> outstanding_;
};
