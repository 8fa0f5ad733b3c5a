/*
 * Draws three small fund-flow charts and drives a button that repeats its command while held. The
 * charts share one path: a setter stores the figures and invalidates the window, then OnPaint has
 * the class's own Paint draw into a memory context and copies the finished picture to the screen.
 * The setters also work before the window exists, since they invalidate only when there is a
 * handle. In the bar chart, Paint must measure the text and set plot_ before it places anything,
 * because ValueY and ColumnX compute from those stored members.
 */
#include "stat_chart_wnds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "back_buffer_dc.h"
#include "dc.h"
#include "fundflow_resources.h"
#include "fund_action_wheel.h"
#include "fund_table_draw.h"
#include "profile.h"
#include "tech_parameters.h"
#include "resource_bitmap.h"
#include "string_printf.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Called once per window, from the constructor, so font_ keeps one font for the window's life and
// Paint only selects it. A positive height asks for a cell 12 high, not for characters of that
// height.
void MakeSong12(CFont& font) { font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"); }

}  // namespace

// ---- CRepeatButton ----

void CRepeatButton::OnLButtonDown(UINT flags, CPoint point) {
  CButtonST::OnLButtonDown(flags, point);
  SetTimer(kRepeatTimer, 300);
}

void CRepeatButton::OnLButtonUp(UINT flags, CPoint point) {
  KillTimer(kRepeatTimer);
  CButtonST::OnLButtonUp(flags, point);
}

void CRepeatButton::OnTimer(UINT_PTR id) {
  if (id != kRepeatTimer) {
    CButtonST::OnTimer(id);
    return;
  }
  // Stopped before the command goes out, because a handler that pumps messages would otherwise get
  // another tick in the middle of its work.
  KillTimer(kRepeatTimer);
  CWnd* target = GetOwner();
  if (!target) target = GetParent();
  // The high word of WPARAM is 0, which is BN_CLICKED, so the target sees an ordinary click.
  if (target) target->SendMessage(WM_COMMAND, WPARAM(GetDlgCtrlID() & 0xFFFF), LPARAM(m_hWnd));
  // The command may have closed the dialog with its button.
  if (::IsWindow(m_hWnd)) SetTimer(kRepeatTimer, 100);
}

// ---- CStatChartWnd ----

BOOL CStatChartWnd::CreateChart(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

void CStatChartWnd::OnPaint() {
  CPaintDC dc(this);
  CBackBufferDC buffer(&dc);
  if (!buffer.BeginForWindow()) return;
  RECT client{};
  GetClientRect(&client);
  // OnEraseBkgnd claims the background without drawing it, so each Paint has to fill the whole
  // client area itself.
  Paint(buffer.GetMemDC(), client);
  buffer.Flush(SRCCOPY);
  buffer.End();
}

// ---- CFundPieWnd ----

CFundPieWnd::CFundPieWnd() {
  RegisterFundFlowResources();
  MakeSong12(font_);
}

// SetBase and SetSubtractBase store without a repaint, so set them first and let this call show
// the result.
void CFundPieWnd::SetData(const SWav2CjData& record) {
  current_ = record;
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CFundPieWnd::Sums(FundFlowEntry& main, FundFlowEntry& retail) const {
  SumFundGroups(current_, main, retail, subtractBase_ ? &base_ : nullptr);
}

void CFundPieWnd::Paint(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, Colour(15));
  CFont* oldFont = dc->SelectObject(&font_);
  FundFlowEntry main, retail;
  Sums(main, retail);
  const int rowH = dc->GetTextExtent("中", -1).cy + 4;
  // Laid out upwards from the bottom: four table rows, one label row, then the bars, with one row
  // left free at the top. With rowH 16 and a client height of 200, tableTop is 136, labelTop 120
  // and the bars get 104 pixels.
  const int tableTop = r.bottom - 4 * rowH;
  const int labelTop = tableTop - rowH;
  const int x0 = r.left + dc->GetTextExtent("买入金额金额", -1).cx + 54;
  const FundColumns columns = StatColumns(x0, r.right - 10, dc->GetTextExtent("果中", -1).cx);
  // The zeroed initial current_ has time 0, so until a record arrives the table is drawn without
  // bars.
  if (current_.m_dwTime != 0) {
    double max = 0;
    for (const FundFlowEntry* e : {&main, &retail}) max = std::max({max, double(e->buyAmount), double(e->sellAmount)});
    DrawFundBars(dc, columns, labelTop, labelTop - (r.top + rowH), max, rowH, main, retail, 5);
  }
  DrawFundTable(dc, r.left, r.right, tableTop, rowH, columns, main, retail);
  dc->SelectObject(oldFont);
}

// ---- CFundActionBarWnd ----

// 拉升, 跟风, 抄底, 打压, 杀跌, 抛压.
const UINT CFundActionBarWnd::kBarBitmaps[6] = {480, 476, 474, 475, 473, 481};

CFundActionBarWnd::CFundActionBarWnd() {
  RegisterFundFlowResources();
  MakeSong12(font_);
}

void CFundActionBarWnd::SetData(const float values[6]) {
  std::copy(values, values + 6, values_);
  hi_ = lo_ = -1;
  BehaviourBarRange(values_, &hi_, &lo_);
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

int CFundActionBarWnd::ValueY(float value, bool fixedScale) const {
  const float lo = fixedScale ? -scale_ : lo_;
  const float hi = fixedScale ? scale_ : hi_;
  return BehaviourBarY(value, lo, hi, plot_.top, plot_.bottom);
}

int CFundActionBarWnd::ColumnX(int k) const {
  if (k == 0) return plot_.left;
  // Column 0 takes two bar widths; the rest is shared so that the third pair ends about one bar
  // width before the right edge. With plot_ from 40 to 450 and barWidth_ 28 the step is 270 / 3 =
  // 90, giving left edges 186, 276 and 366, and the last pair ends at 422.
  return plot_.left + k * ((plot_.right - 5 * barWidth_ - plot_.left) / 3) + 2 * barWidth_;
}

void CFundActionBarWnd::DrawNetArrow(CDC* dc) {
  const float net = BehaviourBalance(values_);
  const int cx = plot_.left + barWidth_;
  const int y0 = ValueY(0, true), y1 = ValueY(net, true);
  const int length = std::abs(y1 - y0);
  if (length == 0) return;
  const bool up = net > 0;
  const COLORREF colour = up ? RGB(210, 0, 0) : RGB(0, 210, 0);
  const int dir = y1 < y0 ? -1 : 1;
  constexpr int kHead = 10;
  int headHalf = barWidth_ * 3 / 2;
  int headBase = y0;
  if (length > kHead) {
    // The head takes the last 10 pixels and the body the rest. From y0 100 to y1 70 the length is
    // 30, so the base is at 80, the body spans 80 to 100 and the tip is at 70.
    headBase = y0 + dir * (length - kHead);
    const RECT body{cx - barWidth_, std::min(y0, headBase), cx + barWidth_, std::max(y0, headBase)};
    DrawResourceBitmap(dc, body, up ? IDB_NET_UP : IDB_NET_DOWN, Colour(15));
  } else {
    // Too short for a body, so the head starts on the zero line and narrows in proportion: with
    // barWidth_ 28 and length 4, the half width is 42 * 4 / 10 = 16.
    headHalf = headHalf * length / kHead;
  }
  const POINT head[3] = {{cx - headHalf, headBase}, {cx + headHalf, headBase}, {cx, y1}};
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Polygon(head, 3);
  // The pen and brush are locals, so they must be out of the context before they are destroyed.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CFundActionBarWnd::Paint(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, Colour(15));
  CFont* oldFont = dc->SelectObject(&font_);
  // Measured on the first paint only, since it needs a context with the font selected; -1 marks
  // the sizes as not yet known.
  if (textHeight_ == -1 || barWidth_ == -1) {
    const CSize size = dc->GetTextExtent("中", -1);
    textHeight_ = size.cy + 10;
    barWidth_ = 2 * size.cx + 4;
  }
  plot_ = RECT{r.left + 40, r.top + textHeight_ * 3 / 2, r.right - 50, r.bottom - textHeight_ * 3 / 2};
  DrawNetArrow(dc);

  static constexpr const char* kNames[6] = {"拉升", "跟风", "抄底", "打压", "杀跌", "抛压"};
  // The bars' own range places this zero, so it can differ from the arrow's zero on the fixed
  // scale.
  const int y0 = ValueY(0, false);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(25));
  for (int column = 1; column <= 3; ++column) {
    const int x = ColumnX(column);
    // Each pair: a buy class and the sell class opposite it.
    for (int side = 0; side < 2; ++side) {
      // Values 0 to 2 are the buys and 3 to 5 the sells, so column 2 pairs indexes 1 and 4.
      const int k = column - 1 + 3 * side;
      const int left = x + side * barWidth_;
      const int y = ValueY(values_[k], false);
      const RECT bar{left, std::min(y, y0), left + barWidth_, std::max(y, y0)};
      DrawResourceBitmap(dc, bar, kBarBitmaps[k], Colour(15));
      // A negative bar hangs below the zero line, so its name goes just above that line instead of
      // above the bar.
      const int above = values_[k] < 0 ? y0 - 2 : bar.top;
      RECT name{left, above - textHeight_, left + barWidth_, above};
      dc->DrawText(kNames[k], -1, &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  DrawLine(dc, plot_.left, y0, plot_.right, y0, Colour(25), 1, PS_SOLID);

  const float net = BehaviourBalance(values_);
  const std::pair<const char*, float> legend[4] = {{"供求资金：", net},
                                                   {"拉&打：", values_[0] - values_[3]},
                                                   {"跟&杀：", values_[1] - values_[4]},
                                                   {"抄&抛：", values_[2] - values_[5]}};
  const RECT area{r.left + 10, plot_.bottom + 1, r.right, r.bottom};
  const int cell = (area.right - area.left) / 4;
  for (int i = 0; i < 4; ++i) {
    RECT label{area.left + i * cell, area.top, area.left + (i + 1) * cell, area.bottom};
    dc->SetTextColor(Colour(25));
    // DT_NOPREFIX keeps the "&" of the labels; without it DrawText would drop it and underline the
    // next character.
    dc->DrawText(legend[i].first, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    label.left += dc->GetTextExtent(legend[i].first, -1).cx;
    const std::string value = quill::StringPrintf("%.2f", double(legend[i].second));
    dc->SetTextColor(legend[i].second > 0 ? RGB(255, 0, 0) : RGB(100, 255, 100));
    dc->DrawText(value.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  dc->SelectObject(oldFont);
}

// ---- CRangePieWnd ----

CRangePieWnd::CRangePieWnd() : weights_(AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights) {}

void CRangePieWnd::SetRecord(const SQuillCjData& record) {
  record_ = record;
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CRangePieWnd::Paint(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, Colour(15));
  DrawFundActionWheel(dc, r, FALSE, &record_, weights_);
}
