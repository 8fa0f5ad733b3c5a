/*
 * Shows how the chips of one bar spread over 100 price bands, as horizontal lines growing
 * leftwards from the right edge. A change of stock or of the marked bar sets bar_ and calls
 * Reload, which copies that bar's distribution into chips_; painting then reads only this copy for
 * the bands. DrawChips takes its vertical scale from the chart's own graph object, so the lines
 * sit level with the prices there. It draws nothing but the background until the chart's data,
 * view and graph are there.
 */
#include "ostrel_cyq_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "chip_series.h"
#include "dc.h"
#include "profile.h"
#include "stock.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

constexpr COLORREF kBlueGreen = RGB(0, 160, 192);
constexpr COLORREF kOlive = RGB(192, 192, 0);

}  // namespace

COstrelCyqWnd::COstrelCyqWnd(IStockHolder* owner, DrawContext* context) : CStockWnd(owner), context_(context) {
  font_.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                   DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
}

void COstrelCyqWnd::Reload() {
  // Clearing first means a bar without a distribution leaves all bands at 0, which DrawChips
  // treats as nothing to draw, and not the chips of the bar before.
  chips_ = CostDistribution{};
  IKDataObject* data = context_ ? context_->kdata : nullptr;
  if (!data) return;
  // -1 stands for the last bar and is replaced by its index here; with no bars it stays -1.
  if (bar_ == -1) bar_ = data->GetSize() - 1;
  if (const CostDistribution* d = data->GetCostDistribution(bar_)) chips_ = *d;
}

void COstrelCyqWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const DWORD id = stock ? stock->GetStockInfo().GetStkID() : 0;
  if (!force && id == stkId_) return;
  stkId_ = id;
  // The old index belongs to the other stock's bars, so Reload has to choose the last bar anew.
  bar_ = -1;
  Reload();
  if (GetSafeHwnd()) Invalidate();
}

void COstrelCyqWnd::OnChartCursorChanged() {
  if (context_ && context_->view) {
    const ChartViewState& view = *context_->view;
    // A locked bar goes before the one under the cursor.
    const int bar = view.locked >= 0 ? view.locked : view.cursor;
    if (bar != bar_) {
      bar_ = bar;
      Reload();
    }
  }
  if (GetSafeHwnd()) Invalidate();
}

void COstrelCyqWnd::OnMouseMove(UINT flags, CPoint point) {
  // The readout depends on the mouse position, so each move needs a repaint.
  Invalidate();
  CStockWnd::OnMouseMove(flags, point);
}

BOOL COstrelCyqWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return CStockWnd::OnSetCursor(wnd, hitTest, message);
}

void COstrelCyqWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  POINT mouse{};
  ::GetCursorPos(&mouse);
  ScreenToClient(&mouse);
  DrawChips(dc, client, mouse);
}

// Sums the lowest 30 bands (0 to 29) and the highest 30 (70 to 99). If the low ones hold more than
// 0.518 of the chips, profit turns magenta; otherwise, if the high ones do, trapped turns red.
// With 0.6 in the low bands the high sum is not looked at.
void COstrelCyqWnd::BandColours(const CostDistribution& chips, COLORREF* profit, COLORREF* trapped) {
  double low = 0, high = 0;
  for (int k = 0; k < 30; ++k) {
    low += chips.bands[k];
    high += chips.bands[99 - k];
  }
  if (low > 0.518) {
    *profit = RGB(255, 0, 255);
    *trapped = kBlueGreen;
  } else {
    *profit = kOlive;
    *trapped = high > 0.518 ? RGB(255, 0, 0) : kBlueGreen;
  }
}

void COstrelCyqWnd::DrawChips(CDC* dc, const RECT& client, POINT mouse) {
  if (!dc) return;
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  dc->FillSolidRect(&client, Colour(15));
  const CostDistribution& d = chips_;
  IKDataObject* data = context_ ? context_->kdata : nullptr;
  const ChartViewState* view = context_ ? context_->view : nullptr;
  // The longest line stands for this band and the others are scaled to it; the test below also
  // keeps it from being a zero divisor.
  const float largest = *std::max_element(d.bands, d.bands + 100);
  if (!data || !view || !view->graph || (d.high < 0.01f && d.low < 0.01f) || largest < 0.0099f ||
      view->priceMax - view->priceMin < 0.0001f)
    return;
  const kdata_t* k = data->ElementAt(bar_);
  if (!k) return;
  float factor = 1;
  // Unless format3 is set, the distribution's prices are multiplied by this factor to reach the
  // chart's scale. The readout divides by it to come back.
  if (!view->format3) factor = std::max(1.0f, data->GetDR(bar_));

  const float top = d.high, bottom = d.low, close = k->m_fClose;
  // c is the last band drawn as profit. With bottom 10, top 11 and close 10.5 it is int(49.5) =
  // 49, so bands 0 to 49 are profit. A close outside the bands is pinned to an end, and bands
  // without height leave c at 0 when the close equals them.
  int c = 0;
  if (close < bottom)
    c = 0;
  else if (close > top)
    c = 99;
  else if (top > bottom)
    c = std::clamp(int((close - bottom) * 99 / (top - bottom)), 0, 99);

  COLORREF profit = 0, trapped = 0;
  BandColours(d, &profit, &trapped);
  const int width = (R - 1) - L - 3;
  for (int band = 0; band < 100; ++band) {
    const int x = (R - 1) - int(std::lround(width * d.bands[band] / largest));
    // Each line sits at the middle of its band: from 10 to 11, band 0 is at 10.005 before the
    // factor.
    const int y = view->graph->PriceToY((bottom + (top - bottom) * (band + 0.5) * 0.01) * factor);
    if (!(T < y && y < B + 1)) continue;
    CPen pen(PS_SOLID, 1, band <= c ? profit : trapped);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x, y);
    dc->LineTo(R - 1, y);
    // The old pen must be back before this one is destroyed at the end of the pass.
    dc->SelectObject(old);
  }

  CFont* oldFont = dc->SelectObject(&font_);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->SetTextColor(Colour(25));
  const int h = dc->GetTextExtent("0", 1).cy;
  char text[64];
  const uint32_t date = data->GetDate(bar_);
  // The date is a decimal yyyymmdd number, taken apart by division and remainder.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(date / 10000), int(date / 100 % 100), int(date % 100));
  dc->TextOut(L + 4, T + 1, text, -1);
  // The trapped share is the rest of the percentage below the close, so the two printed shares add
  // up to 100. The ratio bar at the bottom uses it again.
  const double trappedShare = 100 - ChipPercentBelow(close, &d);
  std::snprintf(text, sizeof text, "套牢: %.2f%%", trappedShare);
  dc->TextOut(L + 4, T + h + 3, text, -1);
  std::snprintf(text, sizeof text, "获利: %.2f%%", 100 - trappedShare);
  dc->TextOut(L + 4, B - h - 12, text, -1);

  // The readout at the mouse's price; none when the bands have no height.
  int y = std::max(int(mouse.y), T);
  // Near the lower edge the readout moves up so that a line of height h starting at y still fits;
  // the price is then read at the moved y.
  if (y + h > B) y = B - h;
  if (top - bottom > 0) {
    const double price = view->graph->YToPrice(y) / factor;
    // Rounds to the nearest band number: a position of 99.4 gives band 99, while 99.5 gives 100
    // and shows no readout.
    const int band = int(std::floor((price - bottom) * 100 / (top - bottom) + 0.5));
    if (band >= 0 && band < 100) {
      const double below = ChipPercentBelow(float(price), &d);
      std::snprintf(text, sizeof text, "%.2f%%", d.bands[band] * 100.0);
      dc->TextOut(L + 2, y - h / 2, text, -1);
      std::snprintf(text, sizeof text, "套牢:%.2f%%", 100 - below);
      dc->TextOut(L + 2, y - 3 * h / 2, text, -1);
      std::snprintf(text, sizeof text, "获利:%.2f%%", below);
      dc->TextOut(L + 2, y + h / 2, text, -1);
    }
  }
  dc->SetTextColor(oldColour);
  dc->SetBkMode(mode);
  dc->SelectObject(oldFont);

  const COLORREF background = Colour(15);
  // These strips come after the lines and texts so that they cover whatever reached the edges.
  dc->FillSolidRect(L, T, 2, B - T, background);
  dc->FillSolidRect(L, B - 1, R - L, 1, background);
  dc->FillSolidRect(R - 3, T, 3, B - T, background);

  RECT frame{L + 2, B - 11, R - 3, B - 1};
  dc->Draw3dRect(&frame, Colour(25), Colour(25));
  const int inner = frame.right - frame.left - 2;
  // The trapped part fills the frame from the left and profit takes the rest: with inner 100 and
  // 25 percent trapped, 25 pixels go to trapped and 75 to profit.
  const int split = frame.left + 1 + int(std::lround(inner * trappedShare * 0.01));
  dc->FillSolidRect(frame.left + 1, frame.top + 1, split - (frame.left + 1), frame.bottom - frame.top - 2, kBlueGreen);
  dc->FillSolidRect(split, frame.top + 1, (R - 4) - split, frame.bottom - frame.top - 2, kOlive);
}
