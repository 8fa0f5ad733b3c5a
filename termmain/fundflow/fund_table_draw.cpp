/*
 * Draws the two-group figure in two independent parts, bars and table, that line up because both
 * take their x positions from the same FundColumns. A caller gets the columns from PageColumns or
 * StatColumns, which differ only in the numbers they hand to ColumnsOf. The table's texts come
 * from FormatFundCell, so this code decides just place and colour.
 */
#include "fund_table_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "profile.h"
#include "resource_bitmap.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

constexpr const char* kRowLabels[4] = {"净买额", "买入金额", "卖出金额", "成交占比"};

// Bars of c - 4 where `bars` text columns less the slack fit in the span,
// the gap taking what is left; else bars as wide as the span less 12 allows
// over `narrowParts`, 12 apart.
FundColumns ColumnsOf(int x0, int x1, int c, int bars, int slack, int gapExtra, int narrowParts) {
  const int w = x1 - x0;
  FundColumns f;
  f.x0 = x0;
  // For the page at c = 20, a span of 200 exceeds 108 and gives bars of 16 with a gap of 52. A
  // span of 100 does not fit, so bars shrink to 14 and the gap is 12.
  if (bars * c - slack < w) {
    f.barWidth = c - 4;
    f.gap = (w - bars * c + gapExtra) / 2;
  } else {
    f.barWidth = (w - 12) / narrowParts;
    f.gap = 12;
  }
  return f;
}

}  // namespace

FundColumns PageColumns(int x0, int x1, int c) { return ColumnsOf(x0, x1, c, 6, 12, 24, 6); }

FundColumns StatColumns(int x0, int x1, int c) { return ColumnsOf(x0, x1, c, 5, 8, 20, 4); }

void DrawFundBars(CDC* dc, const FundColumns& columns, int baseY, int height, double max, int rowHeight,
                  const FundFlowEntry& main, const FundFlowEntry& retail, int sellOffset) {
  // A max near zero would make the division below meaningless.
  if (height < 1 || std::fabs(max) < 0.0001) return;
  const FundFlowEntry* groups[2] = {&main, &retail};
  const UINT buyBitmap[2] = {IDB_MAIN_BUY, IDB_RETAIL_BUY};
  const UINT sellBitmap[2] = {IDB_MAIN_SELL, IDB_RETAIL_SELL};
  const char* names[2] = {"主力", "散户"};
  const COLORREF back = Colour(15);
  for (int g = 0; g < 2; ++g) {
    const int x = columns.GroupX(g);
    const int width = g == 0 ? columns.barWidth * 3 / 2 : columns.barWidth;
    const auto bar = [&](int left, int64_t amount, UINT bitmap) {
      // Height 80, amount 300 and max 400 give a rise of 60. Amounts that round down to no pixel,
      // and negative ones, get no bar.
      const int rise = int(float(height) * float(amount) / float(max));
      if (rise > 0) DrawResourceBitmap(dc, RECT{left, baseY - rise, left + width, baseY}, bitmap, back);
    };
    bar(x, groups[g]->buyAmount, buyBitmap[g]);
    bar(x + width + sellOffset, groups[g]->sellAmount, sellBitmap[g]);
    const int buyRight = x + width;
    // Centred on the buy bar's right edge, so the name stands under the pair and not under one
    // bar.
    RECT label{buyRight - columns.barWidth - columns.gap, baseY, buyRight + columns.barWidth + columns.gap,
               baseY + rowHeight};
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(Colour(42));
    dc->DrawText(names[g], -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void DrawFundTable(CDC* dc, int left, int right, int tableTop, int rowHeight, const FundColumns& columns,
                   const FundFlowEntry& main, const FundFlowEntry& retail) {
  const COLORREF shade = AfxGetProfile().IsBlackGround() ? RGB(20, 31, 0) : RGB(255, 247, 189);
  const FundFlowEntry* groups[2] = {&main, &retail};
  dc->SetBkMode(TRANSPARENT);
  for (int row = 0; row < 4; ++row) {
    const int top = tableTop + row * rowHeight;
    // The shade is filled before the row's texts, which it would otherwise cover.
    if (row == 1 || row == 3) dc->FillSolidRect(left, top, right - left, rowHeight, shade);
    dc->SetTextColor(Colour(25));
    dc->TextOut(left + 2, top, kRowLabels[row], -1);
    for (int g = 0; g < 2; ++g) {
      const int x = columns.GroupX(g);
      // The cell reaches one gap beyond two plain bar widths on either side, so its text is
      // centred at x + barWidth.
      RECT cell{x - columns.gap, top, x + 2 * columns.barWidth + columns.gap, top + rowHeight};
      // A net amount takes the colours of a rise and a fall.
      COLORREF ink = Colour(25);
      if (row == 0) {
        const int64_t net = groups[g]->buyAmount - groups[g]->sellAmount;
        if (net > 0) ink = Colour(17);
        if (net < 0) ink = Colour(18);
      }
      // Set again for each cell, because the row label and the previous cell leave their own
      // colour behind.
      dc->SetTextColor(ink);
      const std::string text = FormatFundCell(row, *groups[g], main, retail);
      dc->DrawText(text.c_str(), -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
}
