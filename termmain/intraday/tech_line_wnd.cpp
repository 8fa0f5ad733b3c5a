/*
 * Paints the intraday indicator panes and follows the mouse over them. A paint runs from the
 * background through the body and the read-out to the cursor and the close button. The line pane
 * recalculates its series in the body step and keeps them for the read-out, so the two show the
 * same numbers. The cursor minute is shared state: it changes by the pane's own mouse or by a call
 * from outside, and a change by mouse is also reported to the parent.
 */
#include "tech_line_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "minute_line_ctrl.h"
#include "minute_line_wnd.h"
#include "packet_records.h"
#include "panel_feeds.h"
#include "quote_text.h"

namespace {

// A minute's value, unless it stands for none.
bool HasValue(float v) { return v > -1e38f && std::isfinite(v); }

// True also for a pane narrower than its two axis strips, whose plot has its right side left of
// its left side.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void TextAt(CDC* dc, int x, int y, const char* text) { dc->TextOut(x, y, text, int(std::strlen(text))); }

}  // namespace

// ---- the pane frame ----

CMinuteTechWnd::CMinuteTechWnd(IStockHolder* owner, const char* name) : CStockWnd(owner), name_(name) {}

// Any minute outside the trading day becomes -1, so the cursor is either a usable index or none.
void CMinuteTechWnd::OnMinuteCursor(int minute) { cursor_ = minute >= 0 && minute < kTradeMinutes ? minute : -1; }

void CMinuteTechWnd::CalcLayout(const RECT& c, CRectArray& out) {
  out.RemoveAll();
  out.Add(RECT{c.left, c.top, c.left + kLeftAxisWidth, c.bottom});
  out.Add(RECT{c.left + kLeftAxisWidth, c.top, c.right - kRightAxisWidth, c.bottom});
  out.Add(RECT{c.right - kRightAxisWidth, c.top, c.right, c.bottom});
}

RECT CMinuteTechWnd::PlotRect() const {
  RECT c{};
  // Without a window the client rectangle stays zero and the plot runs from 60 to -45, which the
  // drawing code takes as empty.
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  return RECT{c.left + kLeftAxisWidth, c.top, c.right - kRightAxisWidth, c.bottom};
}

RECT CMinuteTechWnd::CloseButtonRect() const {
  RECT c{};
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  return RECT{c.right - kRightAxisWidth, c.top, c.right - kRightAxisWidth + kCloseButtonSize,
              c.top + kCloseButtonSize};
}

void CMinuteTechWnd::Draw(CDC* dc) {
  RECT c{};
  GetClientRect(&c);
  dc->FillSolidRect(&c, PanelColour(15));
  // The body comes before the values: it refills the lines that DrawValues reads.
  DrawBody(dc);
  DrawValues(dc);
  DrawCursorLine(dc);
  DrawCloseButton(dc);
}

void CMinuteTechWnd::DrawCloseButton(CDC* dc) {
  const RECT b = CloseButtonRect();
  dc->FillSolidRect(&b, PanelColour(16));
  const COLORREF cross = PanelColour(20);
  DrawLine(dc, b.left + 3, b.top + 3, b.right - 3, b.bottom - 3, cross, 2, PS_SOLID);
  DrawLine(dc, b.left + 3, b.bottom - 3, b.right - 3, b.top + 3, cross, 2, PS_SOLID);
}

void CMinuteTechWnd::DrawCursorLine(CDC* dc) {
  const RECT k = PlotRect();
  if (cursor_ < 0 || cursor_ >= kTradeMinutes || IsEmptyRect(k)) return;
  // The same scaling as for the points of the lines, so the cursor stands exactly on its minute's
  // point.
  const int x = int(LinearInterpolate(0, kTradeMinutes - 1, float(cursor_), float(k.left), float(k.right), TRUE));
  DrawLine(dc, x, k.top, x, k.bottom, PanelColour(25), 1, PS_DOT);
}

void CMinuteTechWnd::OnMouseMove(UINT flags, CPoint point) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  const RECT plot = PlotRect();
  const int minute = XToMinuteIndex(&plot, point.x);
  // Moves within one minute neither repaint nor send anything. The minute travels as 16 bits, so
  // -1 would arrive as 65535.
  if (minute != cursor_) {
    cursor_ = minute;
    RedrawNow(0);
    // The line window hands the minute to the other panes and the line.
    if (CWnd* parent = GetParent())
      parent->SendMessage(CMinuteLineCtrl::kCursorMessage, WPARAM(GetDlgCtrlID()), LPARAM(uint16_t(minute)));
  }
  CStockWnd::OnMouseMove(flags, point);
}

void CMinuteTechWnd::OnLButtonUp(UINT flags, CPoint point) {
  const RECT close = CloseButtonRect();
  if (::PtInRect(&close, point)) {
    if (CWnd* parent = GetParent())
      parent->SendMessage(CMinuteLineWnd::kPaneClosedMessage, WPARAM(GetDlgCtrlID()), LPARAM(this));
  }
  CStockWnd::OnLButtonUp(flags, point);
}

// ---- the line series ----

void CTechLineWnd::GetLineColors(std::vector<COLORREF>& colours) {
  colours.clear();
  for (size_t j = 0; j < lines_.size(); ++j) colours.push_back(PanelColour(j < 5 ? 26 + int(j) : 26));
}

void CTechLineWnd::GetLineFormats(std::vector<CString>& formats) { formats.assign(lines_.size(), CString("%.2f")); }

void CTechLineWnd::DrawBody(CDC* dc) {
  const RECT k = PlotRect();
  if (IsEmptyRect(k)) return;
  const int height = k.bottom - k.top;
  // A height of 200 gives 12 rows of about 16.7 pixels, so the rows fill the plot exactly. Under
  // 16 pixels there are no rows, and the test below avoids dividing by zero.
  const int rows = height / 16;
  const float rowHeight = rows > 0 ? float(height) / float(rows) : 0;
  auto rowY = [&](int i) { return k.top + int(float(i) * rowHeight); };

  dc->FillSolidRect(&k, PanelColour(15));
  const COLORREF grid = PanelColour(16);
  dc->Draw3dRect(&k, grid, grid);
  CFont* oldFont = SelectSimSunFont(dc, 14);
  dc->SetBkColor(PanelColour(15));
  dc->SetTextColor(PanelColour(24));
  const CString title = GetTitle();
  dc->TextOut(k.left + 5, k.top + 2, title.GetString(), title.GetLength());
  for (int i = 1; i < rows; ++i) DrawLine(dc, k.left + 1, rowY(i), k.right - 1, rowY(i), grid, 1, PS_DOT);

  lines_.clear();
  if (!Calculate(lines_)) {
    // Calculate may have filled part of the lines before it gave up; clearing them keeps
    // DrawValues from showing those.
    lines_.clear();
    dc->SelectObject(oldFont);
    return;
  }
  float lo = 0, hi = 0;
  bool any = false;
  for (const std::vector<float>& line : lines_)
    for (float v : line)
      if (HasValue(v)) {
        // The first value sets both ends; starting from 0 would stretch the scale of values that
        // all lie far above it.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
      }
  if (!any) {
    dc->SelectObject(oldFont);
    return;
  }
  // 10 % of the range below the values and 20 % above them.
  const float margin = (hi - lo) * 0.1f;
  // The margin is taken before either end moves: values from 1 to 2 give a scale from 0.9 to 2.2.
  lo -= margin;
  hi += 2 * margin;

  // The font returned here is not kept, since oldFont already holds the one to put back.
  SelectSimSunFont(dc, 12);
  dc->SetTextColor(PanelColour(25));
  // With right alignment the x given to TextAt is where the number ends, so numbers of any width
  // stop one pixel before the plot.
  const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_TOP);
  const CString format = GetValueFormat();
  char text[64];
  // The top and bottom edges get no label. Moving up by 6, half the font size, centres the text on
  // its grid line.
  for (int i = 1; i < rows; ++i) {
    const int y = rowY(i);
    const float value = LinearInterpolate(float(k.top), float(k.bottom), float(y), lo, hi, FALSE);
    std::snprintf(text, sizeof text, format.GetString(), double(value));
    TextAt(dc, k.left - 1, y - 6, text);
  }
  dc->SetTextAlign(oldAlign);

  std::vector<COLORREF> colours;
  GetLineColors(colours);
  std::vector<POINT> ends;
  std::vector<DWORD> counts;
  for (size_t j = 0; j < lines_.size(); ++j) {
    const std::vector<float>& line = lines_[j];
    // Values beyond the trading day are left out; they would lie to the right of the plot.
    const size_t n = std::min(line.size(), size_t(kTradeMinutes));
    if (n == 0) continue;
    // Each segment as one DrawLine would make it, all of the line in one
    // call; a minute without a value keeps the line at its last level.
    ends.clear();
    ends.reserve(2 * n);
    // Minutes before the first value run at half height, for example at y 100 in a plot from 0 to
    // 200.
    POINT at{0, (k.top + k.bottom) / 2};
    float y = float(at.y);
    for (size_t i = 0; i < n; ++i) {
      const int x = int(LinearInterpolate(0, kTradeMinutes - 1, float(i), float(k.left), float(k.right), TRUE));
      if (HasValue(line[i])) y = LinearInterpolate(lo, hi, line[i], float(k.top), float(k.bottom), FALSE);
      const POINT next{x, int(y)};
      // The first segment runs from a point to itself, so n minutes make n segments: points a, b,
      // c are stored as a a, a b, b c.
      ends.push_back(i == 0 ? next : at);
      ends.push_back(next);
      at = next;
    }
    counts.assign(ends.size() / 2, 2);
    CPen pen(PS_SOLID, 1, j < colours.size() ? colours[j] : PanelColour(26));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->PolyPolyline(ends.data(), counts.data(), int(counts.size()));
    // The pen must leave the device context before it is destroyed at the end of this pass.
    dc->SelectObject(oldPen);
  }
  dc->SelectObject(oldFont);
}

void CTechLineWnd::DrawValues(CDC* dc) {
  const int cursor = GetCursorMinute();
  if (cursor < 0 || cursor >= kTradeMinutes || lines_.empty()) return;
  const RECT k = PlotRect();
  std::vector<COLORREF> colours;
  GetLineColors(colours);
  std::vector<CString> formats;
  GetLineFormats(formats);
  CFont* oldFont = SelectSimSunFont(dc, 12);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  int x = k.left + 90;
  const int y = k.top + 3;
  char text[64];
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::vector<float>& line = lines_[i];
    // A line too short for the cursor takes no room in the read-out, while a minute without a
    // value draws an empty text and still uses its step. With the plot at 60 and a step of 90 the
    // values start at 150 and 240.
    if (int(line.size()) <= cursor) continue;
    const float v = line[size_t(cursor)];
    text[0] = 0;
    if (HasValue(v) && i < formats.size()) std::snprintf(text, sizeof text, formats[i].GetString(), double(v));
    dc->SetTextColor(i < colours.size() ? colours[i] : PanelColour(26));
    TextAt(dc, x, y, text);
    x += GetValueStep();
  }
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

// ---- the volume ratio ----

void CTechWndLBDK::OnData(int kind, RcvDataPacket* packet) {
  // Marking the pane is enough, because the series is calculated anew in each paint.
  if (packet && kind == DATAKIND_MINUTE && ::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CTechWndLBDK::OnStockChanged(BOOL force) {
  if (TakeStockChange(this, GetStock(), force) && ::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}
