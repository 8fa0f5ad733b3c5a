#include "tech_line_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "app_fonts.h"
#include "chart_draw.h"
#include "minute_line_wnd.h"
#include "packet_records.h"
#include "quote_text.h"

void CTechLineWnd::OnMinuteCursor(int minute) { cursor_ = minute < 0 || minute >= kTradeMinutes ? -1 : minute; }

void CTechLineWnd::OnStockChanged(BOOL force) {
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CTechLineWnd::OnData(int kind, RcvDataPacket* packet) {
  // The volume ratio follows the minutes; the line window merged them.
  if (packet && kind == DATAKIND_MINUTE && ::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

RECT CTechLineWnd::CloseButtonRect() const {
  RECT c{};
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  return RECT{c.right - 45 - 16, c.top + 3, c.right - 45 - 2, c.top + 17};
}

RECT CTechLineWnd::PlotRect(const RECT& c) {
  return RECT{c.left + 60, c.top + kTitleHeight, c.right - 45, c.bottom};
}

void CTechLineWnd::OnLButtonDown(UINT flags, CPoint point) {
  const RECT close = CloseButtonRect();
  if (::PtInRect(&close, point)) {
    if (CWnd* parent = GetParent())
      parent->SendMessage(CMinuteLineWnd::kPaneClosedMessage, WPARAM(GetDlgCtrlID()), LPARAM(this));
    return;
  }
  CStockWnd::OnLButtonDown(flags, point);
}

void CTechLineWnd::Draw(CDC* dc) {
  RECT c{};
  GetClientRect(&c);
  if (c.right <= c.left || c.bottom <= c.top) return;
  dc->FillSolidRect(&c, PanelColour(15));
  const RECT plot = PlotRect(c);
  const COLORREF grid = PanelColour(16);
  dc->Draw3dRect(&plot, grid, grid);
  CFont* oldFont = SelectSimSunFont(dc, 12);
  dc->SetBkColor(PanelColour(15));
  dc->SetTextColor(PanelColour(24));
  const CString& name = GetTechName();
  dc->TextOut(plot.left + 2, c.top + 4, name.GetString(), name.GetLength());
  const RECT close = CloseButtonRect();
  dc->Draw3dRect(&close, PanelColour(38), PanelColour(38));
  DrawSolidLine(dc, 1, PanelColour(27), close.left + 3, close.top + 3, close.right - 3, close.bottom - 3);
  DrawSolidLine(dc, 1, PanelColour(27), close.right - 4, close.top + 3, close.left + 2, close.bottom - 3);

  std::vector<std::vector<float>> series;
  if (plot.bottom - plot.top > 4 && BuildSeries(series) && !series.empty() && !series[0].empty()) {
    const std::vector<float>& s = series[0];
    float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
    for (float v : s)
      if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
    if (low > high) low = high = 0;
    if (high - low < 1e-6f) high = low + 1;
    // 10 % of the height above the largest value, 20 % below the smallest.
    const double h = plot.bottom - plot.top, top = plot.top + 0.1 * h, bottom = plot.bottom - 0.2 * h;
    auto y = [&](float v) { return int(bottom - (v - low) / (high - low) * (bottom - top)); };
    const double w = double(plot.right - plot.left) / kTradeMinutes;
    CPen pen(PS_SOLID, 1, PanelColour(26));
    CPen* oldPen = dc->SelectObject(&pen);
    // The line as its segments in one call, each drawn as LineTo would;
    // a minute without a value is left out, the line going on from the
    // last minute with one.
    std::vector<POINT> ends;
    ends.reserve(2 * size_t(kTradeMinutes));
    std::optional<POINT> at;
    for (size_t i = 0; i < s.size() && i < size_t(kTradeMinutes); ++i) {
      if (!std::isfinite(s[i])) continue;
      const POINT next{plot.left + int(w * double(i)), y(s[i])};
      ends.push_back(at.value_or(next));
      ends.push_back(next);
      at = next;
    }
    const std::vector<DWORD> counts(ends.size() / 2, 2);
    if (!counts.empty()) dc->PolyPolyline(ends.data(), counts.data(), int(counts.size()));
    if (at) dc->MoveTo(at->x, at->y);
    dc->SelectObject(oldPen);
    char text[32];
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->SetTextColor(PanelColour(25));
    // Values at the left every 90 pixels of height at most.
    const int labels = std::max(1, int((bottom - top) / 90));
    for (int i = 0; i <= labels; ++i) {
      const float v = low + (high - low) * float(i) / float(labels);
      std::snprintf(text, sizeof text, "%.2f", double(v));
      dc->TextOut(plot.left - 2, y(v) - 6, text, int(std::strlen(text)));
    }
    dc->SetTextAlign(oldAlign);
    dc->SetBkMode(oldMode);
  }
  if (cursor_ >= 0) {
    const int x = plot.left + int(double(plot.right - plot.left) * cursor_ / kTradeMinutes);
    DrawDotLine(dc, 1, PanelColour(46), x, plot.top, x, plot.bottom);
  }
  dc->SelectObject(oldFont);
}
