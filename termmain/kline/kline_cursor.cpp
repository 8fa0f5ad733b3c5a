// What follows the pointer over the chart: the XOR cursor cross with its
// date and price labels, the rubber rectangle of a range selection, the
// information box, the lock mode, and the marks of the visible high and
// low.
#include <algorithm>
#include <cstdio>

#include "app_fonts.h"
#include "chart_draw.h"
#include "chart_labels.h"
#include "info_box.h"
#include "kline_graph_base.h"
#include "kline_helpers.h"
#include "kline_paint_cache.h"
#include "kline_resources.h"
#include "profile.h"
#include "sp_time.h"
#include "stock_objects.h"
#include "wnd.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// Labels the given point with its bar's date and its price, and draws the cross there only while
// the real mouse is inside the chart, so a point passed in with the mouse elsewhere still gets its
// labels. The point is remembered before the bar is checked against the series, so it changes even
// when nothing is drawn.
void CKLineGraphBase::DrawCursor(CDC* dc, const POINT* point) {
  if (!dc || !point || !HasOwnerWindow()) return;
  const int x = point->x, y = point->y;
  const int bar = BarAtPoint(x, y);
  if (bar == -1) return;
  m_nCursorLineX = x;
  m_nCursorLineY = y;
  CKData& kdata = ShownKData();
  if (bar >= kdata.GetSize()) return;
  const kdata_t record = kdata.ElementAt(bar);

  POINT mouse{};
  ::GetCursorPos(&mouse);
  m_pOwner->ScreenToClient(&mouse);
  if (RectHolds(m_rcChart, mouse.x, mouse.y)) {
    // Where the lines lie, a pixel wider on each side.
    AddCursorMark(RECT{m_rcBars.left - 1, y - 1, m_rcBars.right + 1, y + 2});
    AddCursorMark(RECT{x - 1, m_rcBars.top - 1, x + 2, m_rcChart.bottom - m_nBottomMargin + 1});
    // XOR lets the same lines drawn again at the same place restore the pixels below, provided
    // both passes use the same pen colour and coordinates. The old raster mode must come back
    // before the labels, which are painted normally.
    KeptPen pen(dc, PaintCache(), PS_DOT, 1, Colour(46));
    const int rop = dc->SetROP2(R2_XORPEN);
    dc->MoveTo(m_rcBars.left, y);
    // Each arm stops 20 pixels short of the point, leaving the bar under the pointer uncovered.
    dc->LineTo(x - 20, y);
    dc->MoveTo(x + 20, y);
    dc->LineTo(m_rcBars.right, y);
    dc->MoveTo(x, m_rcBars.top);
    dc->LineTo(x, y - 20);
    dc->MoveTo(x, y + 20);
    dc->LineTo(x, m_rcChart.bottom - m_nBottomMargin);
    dc->SetROP2(rop);
  }

  CFont* font = SelectSimSunFont(dc, 13);
  const std::string date = FormatBarDate(record, m_nPeriod);
  if (!date.empty()) {
    const COLORREF back = dc->SetBkColor(Colour(17));
    const COLORREF text = dc->SetTextColor(kWhite);
    const int mode = dc->SetBkMode(OPAQUE);
    const UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
    const int width = dc->GetTextExtent(date.c_str(), int(date.size())).cx;
    int x0 = x;
    // Near the right edge the label slides left to stay whole: with the edge at 800 and a width of
    // 60, an x of 770 becomes 740.
    if (x0 >= m_rcPrice.right - width) x0 = m_rcPrice.right - width;
    const int top = m_rcChart.bottom - m_nBottomMargin;
    AddCursorMark(RECT{x0 - 2, top - 2, x0 + width + 2, top + dc->GetTextExtent(date.c_str(), int(date.size())).cy + 2});
    dc->TextOut(x0, top, date.c_str(), int(date.size()));
    dc->SetTextAlign(align);
    dc->SetBkMode(mode);
    dc->SetTextColor(text);
    dc->SetBkColor(back);
  }
  if (y >= m_rcPrice.top && y <= m_rcPrice.bottom) {
    const int mode = dc->SetBkMode(TRANSPARENT);
    const std::string price = FormatDecimals(m_stock.GetStockInfo().DigitBit(), float(YToPrice(y)));
    const int h = dc->GetTextExtent("中", -1).cy;
    RECT box = m_rcSideBlock;
    // The box is centred on the line with a pixel to spare above and below: a text height of 13 at
    // y 100 gives top 93 and bottom 108.
    box.top = y - h / 2 - 1;
    box.bottom = box.top + h + 2;
    AddCursorMark(RECT{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2});
    dc->FillSolidRect(&box, Colour(17));
    const COLORREF text = dc->SetTextColor(kWhite);
    dc->DrawText(price.c_str(), int(price.size()), &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(text);
    dc->SetBkMode(mode);
  }
  if (font) dc->SelectObject(font);
}

// Outlines a range selection in XOR, so a second call with the same rectangle removes the first.
// Without a dc it draws straight on the owner window. The corners may come in either order, since
// a drag can run in any direction.
void CKLineGraphBase::DrawRubberRect(CDC* dc, RECT rect) {
  if (!HasOwnerWindow()) return;
  CClientDC client(m_pOwner);
  if (!dc) dc = &client;
  CPen pen(PS_SOLID, 1, Colour(27));
  CPen* old = dc->SelectObject(&pen);
  const int rop = dc->SetROP2(R2_XORPEN);
  const int l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
  const int t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
  // LineTo leaves out its end pixel, so in a rectangle with width and height each corner is
  // inverted once, by the side that starts there; a corner inverted twice would vanish.
  dc->MoveTo(l, t);
  dc->LineTo(r, t);
  dc->LineTo(r, b);
  dc->LineTo(l, b);
  dc->LineTo(l, t);
  dc->SetROP2(rop);
  // The pen must be out of the dc before its destructor deletes it.
  dc->SelectObject(old);
}

// Paints the background first, so with no visible bars or no values the box is left blank instead
// of showing old figures. After that, ComputeInfoBox supplies the numbers and eleven rows are
// written, labels on the left and values on the right.
void CKLineGraphBase::DrawInfoBox(CDC* dc, RECT rect) {
  if (!dc) return;
  dc->FillSolidRect(&rect, Colour(15));
  if (m_nFirstBar == -1 || m_nLastBar == -1 || m_nLastBar < m_nFirstBar) return;
  CKData& kdata = ShownKData();
  InfoBoxValues v;
  if (!ComputeInfoBox(kdata, m_arrSelBars, m_nCursor, m_stock.GetStockInfo().m_fLast, &v)) return;

  dc->FillSolidRect(&rect, Colour(15));
  dc->Draw3dRect(&rect, Colour(16), Colour(16));
  const int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = SelectFaceFont(dc, 14, "Fixedsys");
  const COLORREF oldColour = dc->GetTextColor();
  const UINT oldAlign = dc->GetTextAlign();
  static const int kLabelOffsets[] = {2, 37, 71, 105, 139, 173, 207, 241, 275, 309, 343};
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetTextColor(Colour(25));
  // The label strings need consecutive ids in the same order as the value calls below, because the
  // row number alone ties a label to its value.
  for (int row = 0; row < 11; ++row)
    dc->TextOut(rect.left + 1, rect.top + kLabelOffsets[row], KLineString(IDS_INFO_FIRST + unsigned(row)), -1);

  const int digits = m_stock.GetStockInfo().DigitBit();
  // The margin of 0.0001 keeps rounding noise from colouring an unchanged price: against 10.00,
  // 10.01 takes colour 17, 9.99 takes 18 and 10.00005 stays at 20.
  auto priceColour = [&](double price) {
    return Colour(price > v.reference + 0.0001 ? 17 : price < v.reference - 0.0001 ? 18 : 20);
  };
  // A value sits 16 pixels under its label, so row 1 has its label at 37 and its value at 53. It
  // counts on the right alignment set below, which makes x the text's right end.
  auto value = [&](int row, const std::string& text, COLORREF colour) {
    dc->SetTextColor(colour);
    dc->TextOut(rect.right - 3, rect.top + kLabelOffsets[row] + 16, text.c_str(), int(text.size()));
  };
  dc->SetTextAlign(TA_RIGHT | TA_TOP);
  CSPTime when;
  std::string date;
  // The period decides how the date number is decoded; if the conversion fails, the text stays
  // empty and the row shows only its label.
  if (CKData::IsDayOrMin(m_nPeriod)) {
    if (when.FromStockTimeDay(v.date)) date = when.Format("%y-%m-%d").c_str();
  } else if (when.FromStockTimeMin(v.date, DWORD(-1))) {
    date = when.Format("%m/%d/%H:%M").c_str();
  }
  value(0, date, Colour(20));
  value(1, FormatDecimals(digits, v.open), priceColour(v.open));
  value(2, FormatDecimals(digits, v.high), priceColour(v.high));
  value(3, FormatDecimals(digits, v.low), priceColour(v.low));
  value(4, FormatDecimals(digits, v.close), priceColour(v.close));
  value(5, FormatInfoQuantity(v.volume, ""), Colour(24));
  value(6, FormatInfoQuantity(v.amount, "元"), Colour(24));
  value(7, FormatDecimals(digits, v.average), Colour(24));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", v.change);
  value(8, text, Colour(v.change > 0 ? 17 : v.change < 0 ? 18 : 20));
  std::snprintf(text, sizeof text, "%.2f%%", v.turnover);
  value(9, text, Colour(24));
  value(10, FormatInfoQuantity(v.shares, "股"), Colour(24));

  dc->SetTextAlign(oldAlign);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(mode);
  if (font) dc->SelectObject(font);
}

void CKLineGraphBase::SetLockMode(BOOL on) {
  MarkLayersStale();
  m_bLockMode = on;
  // Locks on the cursor's bar, or on the last one when there is no cursor: 120 bars without a
  // cursor give 119. Unlocking stores -1, and the view state gets the same number so that both
  // agree.
  m_nLockedBar = on ? (m_nCursor >= 0 ? m_nCursor : BarCount() - 1) : -1;
  m_pViewState->locked = m_nLockedBar;
}

// The point is ignored; the answer rests on what LineAtCursor finds.
BOOL CKLineGraphBase::IsCursorOnLine(POINT) { return LineAtCursor() ? 1 : 0; }

void CKLineGraphBase::DrawHighLowMarks(CDC* dc) {
  IKDataObject* kdata = m_pContext->kdata;
  if (!dc || !kdata || !m_pViewState->graph) return;
  const ChartViewState& view = *m_pViewState;
  int highBar = -1, lowBar = -1;
  double high = 0, low = 0;
  // The test for i >= 0 ends the loop at once when the view has no first bar. The comparisons are
  // strict, so among equal highs or lows the earliest bar keeps the mark.
  for (int i = view.first; i >= 0 && i <= view.last; ++i) {
    const kdata_t* bar = kdata->ElementAt(i);
    if (!bar) continue;
    double h = bar->m_fHigh, l = bar->m_fLow;
    if (!view.format3) {
      float factor = kdata->GetDR(i);
      // A factor near 0 counts as 1, otherwise that bar would shrink to almost nothing and win the
      // low. With a factor of 0.5 a high of 20 competes, and is labelled, as 10.
      if (factor < 0.01f) factor = 1;
      h *= factor;
      l *= factor;
    }
    if (highBar < 0 || h > high) {
      high = h;
      highBar = i;
    }
    if (lowBar < 0 || l < low) {
      low = l;
      lowBar = i;
    }
  }
  if (highBar < 0) return;
  const int digits = m_pContext->stock ? m_pContext->stock->DigitBit() : m_stock.GetStockInfo().DigitBit();
  const COLORREF colour = Colour(25);
  CFont* font = SelectSimSunFont(dc, 14);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(colour);
  const UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
  KeptPen pen(dc, PaintCache(), PS_SOLID, 1, colour);
  // Places the text 16 pixels from the bar's point, to the right and above for the high, below for
  // the low, and flips a side that doesn't fit. With the right edge at 800, a point at 790 and a
  // 40 pixel text, 806 + 40 is too far, so x becomes 734.
  auto mark = [&](int bar, double price, bool isHigh) {
    const POINT p{IndexToX(bar), PriceToY(price)};
    const std::string text = FormatDecimals(digits, price);
    const CSize size = dc->GetTextExtent(text.c_str(), int(text.size()));
    int x = p.x + 16;
    if (x + size.cx > m_rcMain.right) x = p.x - size.cx - 16;
    int y;
    if (isHigh) {
      y = p.y - size.cy - 16;
      if (y < m_rcMain.top + m_nTitleHeight) y = p.y + 16;
    } else {
      y = p.y + 16;
      if (y + size.cy > m_rcMain.bottom) y = p.y - size.cy - 16;
    }
    // Picks the text corner nearest the point for the arrow: its left edge when the text is to the
    // right, else its right edge, 774 in the example above.
    const int cornerX = p.x < x ? x : std::min(int(x + size.cx), int(p.x));
    const int cornerY = p.y < y ? y : std::min(int(y + size.cy), int(p.y));
    if (cornerX != p.x || cornerY != p.y) DrawArrow(dc, p.x, p.y, cornerX, cornerY);
    dc->TextOut(x, y, text.c_str(), int(text.size()));
  };
  mark(highBar, high, true);
  mark(lowBar, low, false);
  dc->SetTextAlign(align);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(mode);
  if (font) dc->SelectObject(font);
}
