// The order queues at the best prices (买卖队列): the sell queue in the left
// half, the buy queue in the right, each with its summary line, the time
// and price of its snapshot and the size of every queued order, up to 50 a
// side. It shows what the two queue streams push and asks for nothing.
#pragma once

#include "stock_wnd.h"

class CBestQueueWnd : public CStockWnd {
 public:
  explicit CBestQueueWnd(IStockHolder* owner) : CStockWnd(owner) {}
  ~CBestQueueWnd() override = default;

  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CBestQueueWnd"; }

  // The colour of the queue grid's dotted pen: 40 lighter than a dark
  // background, 40 darker than a light one, component by component.
  static COLORREF GridPenColour(COLORREF background);

 private:
  void DrawSide(CDC* dc, const RECT& side, const OrderQueue& queue, const char* word, COLORREF colour);
};
