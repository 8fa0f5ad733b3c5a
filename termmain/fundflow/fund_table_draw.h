// The 主力/散户 figure that the T+0 page and the interval statistics draw:
// a buy and a sell bar per group over the group's name, and the table of
// 净买额, 买入金额, 卖出金额 and 成交占比 with a cell per group.
#pragma once

#include "dc.h"
#include "fund_figures.h"

// Where the groups stand: the first group's left edge, the width of a
// bar (the 主力 bars take one and a half) and the gap around a group.
struct FundColumns {
  int x0 = 0;
  int barWidth = 0;
  int gap = 0;
  int GroupX(int g) const { return x0 + g * (gap + 2 * barWidth); }
};

// The bars between x0 and x1 sized by c, the width of two characters:
// the T+0 page fits six of them, the statistics five.
FundColumns PageColumns(int x0, int x1, int c);
FundColumns StatColumns(int x0, int x1, int c);

// Bitmap ids of the four bars.
enum : UINT { IDB_MAIN_BUY = 446, IDB_RETAIL_BUY = 447, IDB_MAIN_SELL = 450, IDB_RETAIL_SELL = 451 };

// The bars rise from baseY by height x amount / max, the sell bar
// sellOffset pixels right of its buy bar; the names sit in the row
// [baseY, baseY + rowHeight). Nothing for a max under 0.0001.
void DrawFundBars(CDC* dc, const FundColumns& columns, int baseY, int height, double max, int rowHeight,
                  const FundFlowEntry& main, const FundFlowEntry& retail, int sellOffset);

// Four rows of rowHeight from tableTop across [left, right): the labels at
// the left, rows 2 and 4 shaded, a cell per group.
void DrawFundTable(CDC* dc, int left, int right, int tableTop, int rowHeight, const FundColumns& columns,
                   const FundFlowEntry& main, const FundFlowEntry& retail);
