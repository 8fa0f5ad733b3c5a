// The engine's own geometry: the layout of its area, the minute cursor and
// selection, what a click on the chart does, the indicator panes' title
// buttons, and the side lists and side panel painted into the parent. The
// host's window shows the chart itself; these work on the rectangles of
// the engine's last CalcLayout.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app_fonts.h"
#include "big_orders.h"
#include "chart_draw.h"
#include "dc.h"
#include "intraday_services.h"
#include "list_geometry.h"
#include "profile.h"
#include "quote_text.h"
#include "rline_chart.h"
#include "sp_time.h"
#include "text_codec.h"
#include "wnd.h"

namespace {

constexpr int kListTitle = 24;  // the list's header above its first row
constexpr int kListRow = 16;

// The profile list of the chart's shown indicator panes.
CSPDWordArray& ShownTechs(const CString& name) { return AfxGetProfile().GetRealTimeTechsShow(name.GetString()); }

// Right and bottom edges are outside, so a point on the border of two stacked panes belongs to one
// only, and an all-zero rectangle contains nothing.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Restores the alignment but leaves the text colour changed. The length passed on is in bytes.
void TextAt(CDC* dc, int x, int y, const char* text, UINT align, COLORREF colour) {
  const UINT old = dc->SetTextAlign(align);
  dc->SetTextColor(colour);
  dc->TextOut(x, y, text, int(std::strlen(text)));
  dc->SetTextAlign(old);
}

// The trading-second order of a minute record.
double SecondOf(const minute_t& m) { return double(CSPTime(m.m_time).ToStockTimeSecOrder()); }

}  // namespace

// ---- layout ----

RECT CRlineChart::ParentClient() const {
  // Stays all zero without a live parent window; CalcLayout then returns at once and the previous
  // layout remains.
  RECT r{};
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->m_hWnd)) m_pParentWnd->GetClientRect(&r);
  return r;
}

void CRlineChart::InvalidateParent() {
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->m_hWnd)) m_pParentWnd->InvalidateRect(nullptr, TRUE);
}

// Divides the area from top to bottom into price, volume and indicator panes, and returns the
// number of panes. With panesOnly the price, volume and side rectangles stay as they are and only
// the space below the volume is shared out anew, so a full layout must have run before.
int CRlineChart::CalcLayout(RECT area, BOOL panesOnly) {
  if (IsEmptyArea(area)) return 0;
  m_rcArea = area;
  // A reference into the profile, so the pane count follows the user's current choice at each
  // layout.
  CSPDWordArray& ids = ShownTechs(m_strName);
  const int n = ids.GetSize();
  int c = 0;
  if (panesOnly) {
    if (n == 0) return 0;
    c = (area.bottom - m_nTimeAxisHeight - m_rcVolume.bottom) / n;
  } else {
    m_rcSidePanel = RECT{area.right - m_nSidePanelWidth, area.top + m_nTitleHeight + 7, area.right,
                         area.bottom - m_nTimeAxisHeight};
    // Must be settled before the price rectangle, whose right edge gives way to the side panel
    // only if that panel is on show.
    if (m_bSimpleMode || m_nViewMode != 1 || m_nSidePanel == 0) m_rcSidePanel = RECT{};
    const int side = IsEmptyArea(m_rcSidePanel) ? 0 : m_nSidePanelWidth;
    // The height is cut into n + 3 shares: two for title and price, one for the volume, one for
    // each pane. With height 600, title 20, time axis 20 and one pane, c is 560 / 4 = 140: price
    // from 20 to 280, volume from 282 to 422, pane from 422 to 562.
    c = (area.bottom - area.top - m_nTitleHeight - m_nTimeAxisHeight) / (n + 3);
    m_rcPrice = RECT{area.left + m_nLeftAxisWidth, area.top + m_nTitleHeight, area.right - side - m_nRightAxisWidth,
                     area.top + 2 * c};
    // Without indicator panes the volume runs down to the time axis.
    m_rcVolume = RECT{m_rcPrice.left, m_rcPrice.bottom + 2, m_rcPrice.right,
                      n > 0 ? m_rcPrice.bottom + 2 + c : area.bottom - m_nTimeAxisHeight};
  }
  // The enlarged pane is the one the user enlarged, also after another
  // pane was clicked or closed.
  m_arPaneRects.clear();
  int top = m_rcVolume.bottom;
  for (int i = 0; i < n; ++i) {
    int h = c;
    // While one pane is enlarged the others shrink to their title bars and the total stays c * n.
    // With c = 100, three panes and titles of 18, the enlarged one gets 300 - 36 = 264 and the
    // others 18 each.
    if (m_bPaneEnlarged)
      h = int(ids[i]) == m_nEnlargedPaneId ? c * n - m_nPaneTitleHeight * (n - 1) : m_nPaneTitleHeight;
    m_arPaneRects.push_back(RECT{m_rcPrice.left, top, m_rcPrice.right, top + h});
    top += h;
  }
  return n;
}

// Maps trading seconds linearly onto the width of the price area. The product is formed before the
// division, so the fraction is not lost: with a day of 14400 seconds and a width of 720, t = 3600
// lands 180 pixels from the left edge.
int CRlineChart::TimeToX(DWORD t) const {
  const uint32_t d = CSPTime::GetTradeSecondsOfOneDay(DWORD(-1));
  if (d == 0) return m_rcPrice.left;
  const uint32_t width = uint32_t(m_rcPrice.right - m_rcPrice.left);
  return m_rcPrice.left + int(width * uint32_t(t) / d);
}

// ---- the minute cursor and selection ----

BOOL CRlineChart::AddSelMinute(int index) {
  // Keeps the selection free of duplicates, since extended ranges may overlap minutes chosen
  // before.
  if (std::find(m_arSelMinutes.begin(), m_arSelMinutes.end(), UINT(index)) != m_arSelMinutes.end()) return FALSE;
  m_arSelMinutes.push_back(UINT(index));
  return TRUE;
}

// Moves the cursor and updates the selection with it. Extending adds every minute between the old
// cursor and the new one, both included: from 10 to 7 it adds 7, 8, 9 and 10. A plain click, or an
// index of -1, empties the selection.
void CRlineChart::SelectMinute(int index, BOOL extend, BOOL single) {
  if (m_nViewMode != 1) return;
  if (extend && index >= 0) {
    if (m_nCursor < 0) {
      AddSelMinute(index);
    } else {
      for (int i = std::min(m_nCursor, index); i <= std::max(m_nCursor, index); ++i) AddSelMinute(i);
    }
  } else if (single && index >= 0) {
    AddSelMinute(index);
  } else {
    m_arSelMinutes.clear();
  }
  // Set last, because the range above starts from the old cursor.
  m_nCursor = index;
}

void CRlineChart::MoveCursor(int delta, BOOL extend, BOOL single) {
  if (m_nViewMode != 1) return;
  const int count = m_stock.GetMinute().GetSize();
  // Without a cursor, a step back starts at the last minute and a step forward at the first: among
  // 240 minutes, -1 gives 239 and +1 gives 0.
  int d = m_nCursor >= 0 ? m_nCursor + delta : delta < 0 ? count - 1 : -1;
  d = std::min(d, count - 1);
  if (d < 0) d = 0;
  SelectMinute(d, extend, single);
}

// Returns the index of the minute under the point, or -1. The rectangle spans price, volume and
// indicator panes, so a click in any of them finds its minute.
int CRlineChart::HitMinute(int x, int y) {
  const RECT r{m_rcPrice.left, m_rcPrice.top, m_rcPrice.right, m_rcArea.bottom - m_nTimeAxisHeight};
  const CMinute& minutes = m_stock.GetMinute();
  const int count = minutes.GetSize();
  if (!Contains(r, x, y) || count == 0) return -1;
  const double d = CSPTime::GetTradeSecondsOfOneDay(DWORD(-1));
  if (d <= 0) return -1;
  const double width = r.right - r.left;
  // Each minute reaches halfway to its neighbours; the first and the last
  // 50 seconds beyond themselves.
  double previous = 0, t = SecondOf(minutes.ElementAt(0));
  for (int i = 0; i < count; ++i) {
    const double lo = i > 0 ? previous : t - 100;
    const double next = i + 1 < count ? SecondOf(minutes.ElementAt(i + 1)) : t + 100;
    // A minute's right edge is computed from the same sum as the next one's left edge, so
    // neighbours neither overlap nor leave a gap. With width 720 and a day of 14400 seconds,
    // minutes at 600 and 660 meet at offset 31.
    const int from = r.left + int(width * (t + lo) * 0.5 / d);
    const int to = r.left + int(width * (t + next) * 0.5 / d);
    if (x >= from && x < to) return i;
    previous = t;
    t = next;
  }
  return -1;
}

// ---- clicks ----

void CRlineChart::MarkBigOrderRow(CDC* dc, const RECT& column, int rowInColumn, BOOL mark) {
  // The line goes on the last pixel row of the entry: 24 for the header plus 16 for the row, less
  // 1, is 39.
  const int y = column.top + kListRow * rowInColumn + 39;
  DrawSolidLine(dc, 2, PanelColour(mark ? 16 : 15), column.left + 5, y, column.right - 5, y);
}

// In mode 1 the pane buttons come first, then the minute cursor, then the side list of big orders.
// A click on the side panel lies outside the chart, so HitMinute gives -1 and the cursor is
// cleared on the way. Mode 4 knows only the list in columns.
void CRlineChart::OnLButtonDown(UINT, int x, int y, BOOL extend, BOOL single) {
  if (m_nViewMode == 1) {
    if (OnPaneClick(x, y)) return;
    SelectMinute(HitMinute(x, y), extend, single);
    const RECT& side = m_rcSidePanel;
    if (m_nSidePanel != 7 || !Contains(side, x, y)) return;
    const int rows = std::max(1, (side.bottom - side.top - kListTitle) / kListRow);
    // Has to precede the division, which rounds toward zero: 4 pixels above the first row would
    // otherwise count as row 0.
    if (y < side.top + kListTitle) return;
    const int row = (y - side.top - kListTitle) / kListRow;
    if (row >= rows) return;
    // Must use the same row count and top as DrawSideBigOrders, or the click picks another order
    // than the one painted there.
    const int top = ListTopFor(m_nListTop, m_bigOrders.GetSize(), rows, false);
    const int absolute = top + row;
    if (absolute < 0 || absolute >= m_bigOrders.GetSize()) return;
    if (!m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd)) return;
    CClientDC dc(m_pParentWnd);
    if (side.top + kListRow * row + 39 < side.bottom) MarkBigOrderRow(&dc, side, row, TRUE);
    // The old mark is wiped only if its row is on the page shown. This reads m_nListSel, so the
    // new selection is stored afterwards.
    const int previous = m_nListSel - top;
    if (m_nListSel != absolute && m_nListSel >= 0 && previous >= 0 && previous < rows &&
        side.top + kListRow * previous + 39 < side.bottom)
      MarkBigOrderRow(&dc, side, previous, FALSE);
    m_nListSel = absolute;
    return;
  }
  if (m_nViewMode != 4 || IsEmptyArea(m_rcArea)) return;
  const RECT& a = m_rcArea;
  const int columns = ListColumnCount(a.left, a.top, a.right, a.bottom);
  const int rows = ListRowCount(a.left, a.top, a.right, a.bottom);
  const int count = m_bigOrders.GetSize();
  // Here a page is all columns together, so the top is worked out for rows * columns entries.
  const int first = ListTopFor(m_nListTop, count, rows * columns, true);
  std::unique_ptr<CClientDC> dc;
  // Without a parent window nothing is painted, yet the selection can still change.
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->m_hWnd)) dc = std::make_unique<CClientDC>(m_pParentWnd);
  for (int k = 0; k < columns; ++k) {
    // Entries run down one column and on into the next: with first = 40 and 20 rows, the third
    // column starts at 80.
    const int start = first + k * rows;
    if (start >= count) break;
    const RECT column{a.left + kListColumnWidth * k, a.top + kListTitle, a.left + kListColumnWidth * (k + 1), a.bottom};
    if (dc && m_nListSel >= start && m_nListSel < start + rows) MarkBigOrderRow(dc.get(), column, m_nListSel - start, FALSE);
    if (!Contains(column, x, y) || y < column.top + kListTitle) continue;
    const int row = (y - column.top - kListTitle) / kListRow;
    // The last column may be only partly filled; a click below its last order selects nothing.
    if (row >= rows || start + row >= count) continue;
    if (dc) MarkBigOrderRow(dc.get(), column, row, TRUE);
    m_nListSel = start + row;
  }
}

void CRlineChart::OnLButtonDblClk(UINT flags, int x, int y) {
  // The single click runs first, so that m_nListSel is already the row under the pointer when it
  // is read below.
  OnLButtonDown(flags, x, y, FALSE, FALSE);
  const bool valid = m_nListSel >= 0 && m_nListSel < m_bigOrders.GetSize();
  const bool fromSide = m_nViewMode == 1 && m_nSidePanel == 7 && Contains(m_rcSidePanel, x, y) && valid;
  const bool fromList = m_nViewMode == 4 && valid;
  if (!fromSide && !fromList) return;
  // The profile call needs a terminated string, so the code is copied into one of its own.
  const std::string code(StockKeyView(m_bigOrders.ElementAt(m_nListSel).m_szCode));
  AfxGetProfile().SetCurrentStockByMarketStkCode(code.c_str(), 0);
  // The side list is already in mode 1; only the full list has to change over, and it keeps the
  // sub-pane and side panel.
  if (fromList) SetViewMode(1, GetSubPane(), GetSidePanel());
  if (auto& update = GetIntradayServices().updateAllViews) update(5);
}

// ---- the indicator panes' buttons ----

CRlineChart::PaneButtons CRlineChart::PaneButtonsOf(const RECT& p) const {
  // Places the buttons from the right edge inward with gaps of 5. With p.right = 500, s = 60 and w
  // = 16: select 440 to 500, close 419 to 435, enlarge 398 to 414, help 377 to 393. With a single
  // pane, enlarge is left empty and help takes its place.
  const int s = m_selButton.width, w = m_rcCloseButton.right - m_rcCloseButton.left;
  const bool several = ShownTechs(m_strName).GetSize() > 1;
  PaneButtons b;
  b.select = RECT{p.right - s, p.top, p.right, p.top + m_selButton.height};
  b.close = RECT{p.right - s - w - 5, p.top + m_rcCloseButton.top, p.right - s - 5,
                 p.top + m_rcCloseButton.bottom - m_rcCloseButton.top};
  const int enlargeLeft = p.right - s - 2 * w - 10;
  b.enlarge = several ? RECT{enlargeLeft, p.top + m_rcEnlargeButton.top, enlargeLeft + w, p.top + m_rcEnlargeButton.bottom}
                      : RECT{};
  const int helpLeft = several ? p.right - s - 3 * w - 15 : enlargeLeft;
  b.help = RECT{helpLeft, p.top + m_rcHelpButton.top, helpLeft + w, p.top + m_rcHelpButton.bottom - m_rcHelpButton.top};
  return b;
}

void CRlineChart::HitPane(int x, int y) {
  CSPDWordArray& ids = ShownTechs(m_strName);
  // The rectangles date from the last layout while the list is live, so their lengths can differ;
  // the smaller one bounds the index.
  const int n = std::min(int(m_arPaneRects.size()), ids.GetSize());
  for (int i = 0; i < n; ++i)
    if (Contains(m_arPaneRects[size_t(i)], x, y)) {
      m_nCurPaneId = int(ids[i]);
      return;
    }
}

// TRUE means the click is used up and the caller must not move the minute cursor. A click in a
// pane but off its buttons still makes that pane current and returns FALSE.
BOOL CRlineChart::OnPaneClick(int x, int y) {
  // Comes first because the actions below work on m_nCurPaneId.
  HitPane(x, y);
  const int n = std::min(int(m_arPaneRects.size()), ShownTechs(m_strName).GetSize());
  if (n == 0) return FALSE;
  std::vector<PaneButtons> buttons;
  for (int i = 0; i < n; ++i) buttons.push_back(PaneButtonsOf(m_arPaneRects[size_t(i)]));
  auto any = [&](RECT PaneButtons::*which) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const PaneButtons& b) { return Contains(b.*which, x, y); });
  };
  if (any(&PaneButtons::close)) return ClosePane();
  if (any(&PaneButtons::select)) {
    SelectPaneIndicators();
    return TRUE;
  }
  if (any(&PaneButtons::help)) {
    ShowPaneHelp(m_nCurPaneId);
    return TRUE;
  }
  if (n > 1 && any(&PaneButtons::enlarge)) return ToggleEnlargePane();
  return FALSE;
}

BOOL CRlineChart::ClosePane() {
  if (!m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd) || m_nCurPaneId == -1) return FALSE;
  AfxGetProfile().ToggleRealTimeTech(DWORD(m_nCurPaneId), m_strName.GetString());
  // The count is read after the toggle. A lone remaining pane has no enlarge button, so the
  // enlarged state could not be left by a click and is dropped here.
  if (m_nCurPaneId == m_nEnlargedPaneId || ShownTechs(m_strName).GetSize() == 1) {
    m_bPaneEnlarged = FALSE;
    m_nEnlargedPaneId = 0;
  }
  m_nCurPaneId = -1;
  // A full layout, since the number of panes also sets the heights of price and volume.
  CalcLayout(ParentClient(), FALSE);
  InvalidateParent();
  return TRUE;
}

BOOL CRlineChart::ToggleEnlargePane() {
  // The enlarged pane's own button restores it; the button of another pane moves the enlargement
  // there.
  if (m_nCurPaneId == m_nEnlargedPaneId) {
    m_bPaneEnlarged = FALSE;
    m_nEnlargedPaneId = 0;
  } else {
    m_bPaneEnlarged = TRUE;
    m_nEnlargedPaneId = m_nCurPaneId;
  }
  // The number of panes is unchanged, so price and volume can keep their place.
  CalcLayout(ParentClient(), TRUE);
  InvalidateParent();
  return TRUE;
}

void CRlineChart::ShowPaneHelp(int id) {
  if (auto& note = GetIntradayServices().indicatorNote) note(id, FALSE, m_pParentWnd);
}

void CRlineChart::SelectPaneIndicators() {
  auto& select = GetIntradayServices().selectIndicators;
  if (!select) return;
  CSPDWordArray& list = ShownTechs(m_strName);
  // The dialog works on a copy, so a cancelled choice leaves the profile untouched.
  std::vector<DWORD> ids;
  for (int i = 0; i < list.GetSize(); ++i) ids.push_back(list[i]);
  // The sheet "选择指标" with the level-1 page of the real-time group.
  if (!select(m_pParentWnd, 61205, 1, m_nCurPaneId != -1, ids)) return;
  CSPDWordArray& shown = ShownTechs(m_strName);
  shown.RemoveAll();
  for (DWORD id : ids) shown.Add(id);
  ReloadTechs();
  // Follows the refilling of the list, from which CalcLayout takes the number of panes.
  CalcLayout(ParentClient(), FALSE);
  InvalidateParent();
}

// ---- side lists ----

int CRlineChart::SideListCount() const {
  switch (m_nSidePanel) {
    case 1:
    case 4:
      return const_cast<CStock&>(m_stock).GetReport().GetSize();
    case 3:
      return const_cast<CStock&>(m_stock).GetMinute().GetSize();
    case 7:
      return m_bigOrders.GetSize();
    default:
      // -1 marks a panel without a list, which paging ignores; an empty list counts as 0 and is
      // still redrawn.
      return -1;
  }
}

void CRlineChart::PageUp(int) {
  const int count = SideListCount();
  if (m_nViewMode != 1 || count < 0 || m_nListTop == 0) return;
  // Before any paint there is no page: the list shows its end.
  const int step = m_nListPageRows;
  int top = step <= 0 ? -1 : m_nListTop == -1 ? -step : m_nListTop - step;
  if (top < 0 || top >= count) top = -1;
  m_nListTop = top;
  DrawSidePanel(nullptr);
}

void CRlineChart::PageDown(int) {
  const int count = SideListCount();
  if (m_nViewMode != 1 || count < 0) return;
  // A top of -1 stands for the end of the list, where there is nothing further down. Stepping past
  // the end comes back to it: with 100 entries, a page of 20 and top 80, the next top would be 100
  // and becomes -1.
  if (m_nListTop != -1) {
    const int top = m_nListTop + std::max(0, m_nListPageRows);
    m_nListTop = top < 0 || top >= count ? -1 : top;
  }
  DrawSidePanel(nullptr);
}

BOOL CRlineChart::RefreshBigOrders() {
  const int before = m_bigOrders.GetSize();
  CollectBigOrders(m_bigOrders);
  // A changed count sends the list to its end; otherwise the user's scroll position is kept.
  if (m_bigOrders.GetSize() != before) m_nListTop = -1;
  // A selection that no longer points into the list is dropped, as it serves as an index on a
  // double click.
  if (m_nListSel < 0 || m_nListSel >= m_bigOrders.GetSize()) m_nListSel = -1;
  return TRUE;
}

void CRlineChart::DrawMinuteColumn(CDC* dc, CStockInfo* info, CMinute* minutes, int start, int rows, RECT column) {
  m_quotePainter.DrawMinuteList(dc, info, minutes, start, rows, column);
}

void CRlineChart::DrawBigOrderColumn(CDC* dc, CReport* orders, int start, int rows, RECT column) {
  // The leading :: picks the free function; without it the name would mean this member.
  if (dc && orders) ::DrawBigOrderColumn(dc, *orders, m_nListSel, column, start, rows);
}

// ---- the side panel ----

COLORREF CRlineChart::SideBackground() const {
  // History mode takes precedence over replay; the background number in DrawSidePanel follows the
  // same order.
  return PanelColour(m_bHistoryMode ? 48 : AfxGetProfile().GetReplayState() ? 47 : 15);
}

void CRlineChart::DrawStockTitle(CDC* dc, int x, int y, CStockInfo* info, COLORREF colour) {
  if (!dc || !info) return;
  char title[64];
  // The name is converted from its code page, the stock code is used as it is, and a title over 63
  // bytes is cut.
  std::snprintf(title, sizeof title, "%s %s", wp::FromCodePage(info->GetStockName()).c_str(), info->GetStockCode());
  CFont* old = SelectFaceFont(dc, 18, "宋体");
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  TextAt(dc, x, y, title, TA_LEFT | TA_TOP, colour);
  dc->SetBkMode(oldMode);
  dc->SelectObject(old);
}

int CRlineChart::DrawQuotePanel(CDC* dc, int x, int y, int width) {
  return m_stock.GetStockInfo().IsIndex() ? DrawIndexQuote(dc, x, y, width) : DrawStockQuote(dc, x, y, width);
}

int CRlineChart::DrawStockQuote(CDC* dc, int x, int y, int width) {
  m_quotePainter.m_rcTitle = m_rcArea;
  return m_quotePainter.DrawStockQuoteTable(dc, &m_stock, x, y, width, FALSE, TRUE);
}

int CRlineChart::DrawIndexQuote(CDC* dc, int x, int y, int width) {
  m_quotePainter.m_rcTitle = m_rcArea;
  return m_quotePainter.DrawIndexQuoteTable(dc, &m_stock, x, y, width, TRUE);
}

void CRlineChart::DrawSidePanel(CDC* dc) {
  if (!m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd) || m_nViewMode != 1) return;
  std::unique_ptr<CClientDC> client;
  // Paging passes no device context, so one for the parent's client area is made, and it lives
  // until the function returns.
  if (!dc) {
    client = std::make_unique<CClientDC>(m_pParentWnd);
    dc = client.get();
  }
  if (IsEmptyArea(m_rcSidePanel)) return;
  switch (m_nSidePanel) {
    case 1: {
      m_quotePainter.m_rcTitle = m_rcArea;
      // The quote painter takes a number instead of a colour: 1 for history, 2 for replay, 0
      // otherwise.
      const int background = m_bHistoryMode ? 1 : AfxGetProfile().GetReplayState() ? 2 : 0;
      m_quotePainter.DrawQuoteAndTrades(dc, &m_stock, &m_rcSidePanel, FALSE, TRUE, background);
      break;
    }
    case 2:
      DrawDealStatistics(dc);
      break;
    case 3:
      DrawSideMinutes(dc);
      break;
    case 5:
      DrawLimitPrices(dc);
      break;
    case 6:
      DrawPriceVolume(dc);
      break;
    case 7:
      DrawSideBigOrders(dc);
      break;
    default:
      break;
  }
}

void CRlineChart::DrawDealStatistics(CDC* dc) {
  const RECT& s = m_rcSidePanel;
  DrawOpenFrame(dc, s, SideBackground());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // The value returned is the height used by the quote table; what follows is placed below it.
  const int h = DrawQuotePanel(dc, s.left, s.top, s.right - s.left);
  m_quotePainter.DrawPriceVolumeTable(dc, &m_stock, s, h);
  dc->SetBkMode(oldMode);
}

void CRlineChart::DrawSideMinutes(CDC* dc) {
  const RECT& s = m_rcSidePanel;
  DrawOpenFrame(dc, s, SideBackground());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int h = DrawQuotePanel(dc, s.left, s.top, s.right - s.left);
  // In a panel 600 high with a quote table of 200, (600 - 200 - 25) / 16 leaves 23 rows. At least
  // one row is kept, however small the panel.
  const int rows = std::max(1, (s.bottom - h - s.top - 25) / kListRow);
  // Page size and resolved top are stored while painting, because PageUp and PageDown step from
  // them.
  m_nListPageRows = rows;
  CMinute& minutes = m_stock.GetMinute();
  m_nListTop = ListTopFor(m_nListTop, minutes.GetSize(), rows, false);
  DrawMinuteColumn(dc, &m_stock.GetStockInfo(), &minutes, m_nListTop, rows, RECT{s.left, s.top + h + 1, s.right, s.bottom});
  dc->SetBkMode(oldMode);
}

void CRlineChart::DrawLimitPrices(CDC* dc) {
  const RECT& s = m_rcSidePanel;
  const int w = s.right - s.left;
  dc->FillSolidRect(&s, SideBackground());
  dc->Draw3dRect(&s, PanelColour(16), PanelColour(16));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int h = DrawQuotePanel(dc, s.left, s.top, w);
  DrawSolidLine(dc, 1, PanelColour(16), s.left, s.top + h + 1, s.right, s.top + h + 1);
  CFont* old = SelectSimSunFont(dc, 14);
  // Values are right-aligned at nine tenths of the width: in a panel 200 wide they end at s.left +
  // 182.
  const int g = s.top + h + 2, valueX = s.left + 2 + int(0.9 * w);
  const CStockInfo& info = m_stock.GetStockInfo();
  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  // Always the ten per cent band of the previous close.
  const struct {
    const char* label;
    double factor;
    int colour;
  } limits[] = {{"涨停价", 1.1, 17}, {"跌停价", 0.9, 18}};
  for (int i = 0; i < 2; ++i) {
    const int y = g + 2 + 16 * i;
    TextAt(dc, s.left + 2, y, limits[i].label, TA_LEFT | TA_TOP, PanelColour(25));
    // A close of 10.00 gives 11.00 and 9.00, printed with the stock's own number of decimals.
    std::snprintf(text, sizeof text, format, info.m_fLast * limits[i].factor);
    TextAt(dc, valueX, y, text, TA_RIGHT | TA_TOP, PanelColour(limits[i].colour));
  }
  DrawSolidLine(dc, 1, PanelColour(16), s.left, g + 35, s.right, g + 35);
  const char* const labels[] = {"ＡＨ", "ＮＨ", "ＮＬ", "ＡＬ"};
  for (int i = 0; i < 4; ++i) TextAt(dc, s.left + 2, g + 37 + 16 * i, labels[i], TA_LEFT | TA_TOP, PanelColour(25));
  dc->SelectObject(old);
  dc->SetBkMode(oldMode);
}

void CRlineChart::DrawPriceVolume(CDC* dc) {
  const RECT& s = m_rcSidePanel;
  dc->FillSolidRect(&s, SideBackground());
  dc->Draw3dRect(&s, PanelColour(16), PanelColour(16));
  // Drawn at the top of the whole area, in the title strip above the panel's own frame.
  DrawStockTitle(dc, s.left + 6, m_rcArea.top + 3, &m_stock.GetStockInfo(), PanelColour(1));
  CSPDWordArray prices, volumes;
  double maxVolume = 0;
  const double span = m_dScaleHigh - m_dScaleLow;
  // Leaves before either divisor below, the volume maximum or the price span, can be zero.
  if (!m_stock.GetMinute().StatDealInfo(prices, volumes, &maxVolume) || maxVolume < 1 || span <= 0.0001) return;
  const int ph = m_rcPrice.bottom - m_rcPrice.top, x0 = s.left + 2;
  for (int i = 0; i < prices.GetSize(); ++i) {
    // Prices come in thousandths and use the chart's own scale, so each bar is level with its
    // price in the chart. With a scale from 10 to 11 over 300 pixels, 10750 is 10.75 and lies 75
    // below the top.
    const int y = m_rcPrice.top + int(ph * (m_dScaleHigh - prices[i] * 0.001) / span);
    // The panel starts 7 pixels lower than the price area, so bars for the highest prices can fall
    // outside it and are skipped.
    if (y <= s.top || y >= s.bottom) continue;
    const int x1 = x0 + int(volumes[i] * (s.right - s.left - 8) / maxVolume);
    if (x1 > x0 && x1 < s.right) dc->FillSolidRect(x0, y, x1 - x0, 2, PanelColour(17));
  }
}

void CRlineChart::DrawSideBigOrders(CDC* dc) {
  // Runs before the top is worked out, since it can change the number of orders and reset the
  // scroll position.
  RefreshBigOrders();
  const RECT& s = m_rcSidePanel;
  dc->FillSolidRect(&s, SideBackground());
  dc->Draw3dRect(&s, PanelColour(16), PanelColour(16));
  DrawStockTitle(dc, s.left + 6, m_rcArea.top + 3, &m_stock.GetStockInfo(), PanelColour(1));
  // OnLButtonDown repeats this formula to find the clicked row; change both together.
  const int rows = std::max(1, (s.bottom - s.top - kListTitle) / kListRow);
  m_nListPageRows = rows;
  m_nListTop = ListTopFor(m_nListTop, m_bigOrders.GetSize(), rows, false);
  DrawBigOrderColumn(dc, &m_bigOrders, m_nListTop, rows, s);
}
