// The large orders of both markets (大单成交明细): the report lists that the
// store keeps for the two market pseudo-stocks SHHQ000000 and SZHQ000000,
// merged in time order, with the list position and selection the intraday
// lists page over, and the painter of one column of them.
#pragma once

#include "series.h"
#include "ui_types.h"

class CDC;

class CBigOrderList {
 public:
  // Copies both markets' lists again; when the count changed the list
  // shows its end, and a selection past the new end is cleared.
  void Refresh();
  const CReport& Orders() const { return orders_; }
  CReport& Orders() { return orders_; }

  int top = -1;  // first row shown, -1 the last page
  int selected = -1;

 private:
  CReport orders_;
};

// The one list the intraday windows share.
CBigOrderList& SharedBigOrders();

// Both markets' large orders from the store, in time order, into out.
void CollectBigOrders(CReport& out);

// One column: a frame, the headers "名称", "价格", "量(手)", and rows of 16
// pixels from first: time, name, price, volume in hands with its arrow;
// the selected row underlined when it is shown.
void DrawBigOrderColumn(CDC* dc, const CReport& orders, int selected, const RECT& column, int first, int rows);
// "↑" when the price is above the mean of the best bid and ask (the
// previous close when that mean is below 0.0001), "↓" below, else "-".
const char* BigOrderArrow(double latest, double bid, double ask, double previousClose);
