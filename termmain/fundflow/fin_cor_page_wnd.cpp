/*
 * Shows one quarterly report of the stock as a title and a column of scrolling rows. Stock and
 * cursor changes lead to SelectReport, which copies the matching record into report_; painting
 * works from that copy and the chart's closing price. RecalcLayout sets the two rectangles, from
 * which LayoutScrollBar derives the row height and the bar's page. Until that has run with a
 * window, the row height is 0 and no rows are drawn.
 */
#include "fin_cor_page_wnd.h"

#include <algorithm>
#include <cstring>

#include "dc.h"
#include "kline_records.h"
#include "profile.h"
#include "stock.h"
#include "stock_objects.h"
#include "terminal_globals.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

CFinCorPageWnd::CFinCorPageWnd(IStockHolder* owner, DrawContext* chart) : CStockWnd(owner), chart_(chart) {
  std::memset(static_cast<void*>(&report_), 0, sizeof report_);
  // The bar is a member of the page, so it must not be deleted along with its window.
  bar_.m_autoDelete = 0;
  // OnBarMoved is static and finds its page through this value.
  bar_.m_userData = LONG_PTR(this);
  bar_.m_onPositionChanged = &OnBarMoved;
  bar_.SetSkin(this);
  font_.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
}

CFinCorPageWnd::~CFinCorPageWnd() {
  if (::IsWindow(bar_.m_hWnd)) bar_.DestroyWindow();
}

int CFinCorPageWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CStockWnd::OnCreate(cs) == -1) return -1;
  // Needs the window handle, so it can run only after the base class has succeeded.
  RecalcLayout();
  return 0;
}

// ---- reports ----

void CFinCorPageWnd::LoadReports(std::vector<KeyFinanceRecord>& out) {
  out.clear();
  CStock* stock = GetStock();
  IStkReceiver* receiver = GetStkReceiver();
  if (!stock || !receiver) return;
  IStockObject* object = receiver->GetStockById(stock->GetStkID());
  if (!object) return;
  int count = 0;
  const auto* records =
      static_cast<const uint8_t*>(object->LoadData(DATAKIND_KEYFINANCE, int(sizeof(KeyFinanceRecord)), &count));
  // A null pointer or a count of zero or less gives an empty list.
  std::vector<KeyFinanceRecord> copy(size_t(records && count > 0 ? count : 0));
  // Copied before Release, since the records come from the object and may not outlive it.
  if (!copy.empty()) std::memcpy(static_cast<void*>(copy.data()), records, copy.size() * sizeof(KeyFinanceRecord));
  object->Release();
  out = QuarterReports(copy.data(), int(copy.size()));
}

void CFinCorPageWnd::SelectReport() {
  // Cleared first, so that a search without a match leaves a zeroed report, which Draw shows as a
  // blank page.
  std::memset(static_cast<void*>(&report_), 0, sizeof report_);
  uint32_t key = 0xFFFFFFFFu;
  if (cursor_ == -1 && chart_ && chart_->kdata) key = chart_->kdata->GetDate(-1);
  // Right after a stock change the chart has no date for it yet: the page
  // shows the latest report then, as it does without a chart.
  if (key == 0) key = 0xFFFFFFFFu;
  std::vector<KeyFinanceRecord> reports;
  LoadReports(reports);
  // FindReport searches the order this sort makes, so the two calls belong together.
  SortReportsForSearch(reports);
  const int at = FindReport(reports, key);
  if (at >= 0) report_ = reports[size_t(at)];
}

double CFinCorPageWnd::BarPrice() {
  if (!chart_ || !chart_->kdata) return 0;
  const int index = cursor_ == -1 ? chart_->kdata->GetSize() - 1 : cursor_;
  const kdata_t* bar = chart_->kdata->ElementAt(index);
  return bar ? double(bar->m_fClose) : 0;
}

// ---- the panel's entry points ----

void CFinCorPageWnd::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const int id = stock ? int(stock->GetStkID()) : -1;
  // The id is -1 without a stock, so repeated calls for the same stock, or for none, do nothing
  // unless forced.
  if (!force && id == GetLastStockId()) return;
  SetLastStockId(id);
  // Reset before SelectReport, which reads it: -1 makes it ask the chart for a date.
  cursor_ = -1;
  SelectReport();
  if (report_.m_dwOrderDate == 0) LayoutScrollBar();
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CFinCorPageWnd::OnChartCursorChanged() {
  if (!chart_) return;
  // A locked value of -1 means no bar is locked, and the last one counts: with 200 bars the cursor
  // becomes 199.
  int n = chart_->view ? chart_->view->locked : -1;
  if (n == -1) n = chart_->kdata ? chart_->kdata->GetSize() - 1 : -1;
  if (n == cursor_) return;
  cursor_ = n;
  // Kept for comparison, because SelectReport overwrites report_.
  const uint32_t before = report_.m_dwOrderDate;
  SelectReport();
  if (report_.m_dwOrderDate == before) return;
  if (report_.m_dwOrderDate == 0) LayoutScrollBar();
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// ---- layout and scrolling ----

void CFinCorPageWnd::RecalcLayout() {
  if (!::IsWindow(m_hWnd)) return;
  RECT c{};
  GetClientRect(&c);
  titleRect_ = RECT{c.left + 10, c.top, c.right, c.top + 30};
  // The 16 pixels left free on the right hold the scroll bar. A client area of 200 by 300 gives
  // items from 10 to 184 across and 30 to 300 down.
  itemRect_ = RECT{c.left + 10, c.top + 30, c.right - 16, c.bottom};
  LayoutScrollBar();
}

void CFinCorPageWnd::LayoutScrollBar() {
  if (!::IsWindow(m_hWnd)) return;
  if (IsEmpty(itemRect_)) {
    if (::IsWindow(bar_.m_hWnd)) {
      bar_.ShowWindow(SW_HIDE);
      bar_.SetScrollRange(0, 0, TRUE);
    }
    return;
  }
  {
    // The braces give the device context back before the bar is created or moved. The old font is
    // selected again first, so font_ does not stay in use by it.
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&font_);
    rowHeight_ = dc.GetTextExtent(CString("中")).cy + 8;
    dc.SelectObject(old);
  }
  const RECT place{itemRect_.right, itemRect_.top, itemRect_.right + 16, itemRect_.bottom};
  // The bar's window is created at the first layout that has room for it; later layouts only move
  // it.
  if (!::IsWindow(bar_.m_hWnd))
    bar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, place, this, kScrollBarId);
  else
    bar_.MoveWindow(&place, TRUE);
  if (!bar_.IsWindowVisible()) bar_.ShowWindow(SW_SHOW);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, kScrollRange, 0, 0, 0};
  // The page is the number of whole rows that fit: 270 pixels at 22 a row give 12. The lower bound
  // of 1 prevents a division by zero.
  si.nPage = UINT((itemRect_.bottom - itemRect_.top) / std::max(rowHeight_, 1));
  bar_.SetScrollInfo(&si, TRUE);
  // The flags above set range and page but no position, so the return to the top is requested by
  // message, as if the user had asked for it.
  SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), LPARAM(bar_.m_hWnd));
}

void CFinCorPageWnd::OnBarMoved(LONG_PTR self, CSkinScrollBar*, int from, int to) {
  auto* page = reinterpret_cast<CFinCorPageWnd*>(self);
  // The rows move whole: the item rectangle is drawn again at the new place.
  if (from != to && ::IsWindow(page->m_hWnd)) page->InvalidateRect(&page->itemRect_, TRUE);
}

// A COLORREF keeps red in its lowest byte, so 0x56 is a dark red, 0xC2 a brighter one and 0xFFFF
// yellow.
COLORREF CFinCorPageWnd::GetPartColor(int part) {
  switch (part) {
    case 2: return Colour(16);
    case 3: case 4: case 7: return 0x56;
    case 5: return 0xC2;
    case 6: return 0xFFFF;
    default: return Colour(15);
  }
}

BOOL CFinCorPageWnd::GetPartFlag(int part) { return part == 8 ? TRUE : FALSE; }

// ---- painting ----

void CFinCorPageWnd::FormatItem(int item, CString& label, CString& value, COLORREF& labelColour,
                                COLORREF& valueColour) {
  const FinItem f = FormatFinItem(report_, item, BarPrice());
  label = f.label.c_str();
  value = f.value.c_str();
  labelColour = Colour(f.labelColour);
  valueColour = Colour(f.valueColour);
}

void CFinCorPageWnd::DrawItem(CDC* dc, const RECT& row, int item) {
  CString label, value;
  COLORREF labelColour = 0, valueColour = 0;
  FormatItem(item, label, value, labelColour, valueColour);
  // The value gets the right third and the label the rest, including what the division drops: a
  // width of 175 splits into 117 and 58.
  const int third = (row.right - row.left) / 3;
  RECT left{row.left, row.top, row.right - third, row.bottom};
  RECT right{row.right - third, row.top, row.right, row.bottom};
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  dc->SetTextColor(labelColour);
  dc->DrawText(label, &left, format);
  dc->SetTextColor(valueColour);
  dc->DrawText(value, &right, format);
}

void CFinCorPageWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, Colour(15));
  // The remainder is the month and day: 20240331 leaves 331, while a zeroed report leaves 0 and
  // only the background is painted.
  if (report_.m_header.m_dwDate % 10000 == 0) return;
  CFont* old = dc->SelectObject(&font_);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(25));
  RECT title = titleRect_;
  dc->DrawText(CString(FinReportTitle(report_).c_str()), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The position is the number of items scrolled off the top. Items count from 1, so position 0
  // starts at item 1 and position 20 at item 21.
  const int position = ::IsWindow(bar_.m_hWnd) ? std::clamp(bar_.GetScrollPos(), 0, kScrollRange) : 0;
  int top = itemRect_.top;
  // Only rows that end above the bottom edge are drawn, so none is cut off. With items from 30 to
  // 300 and rows of 22, the twelfth ends at 294 and is the last.
  for (int item = position + 1; item <= kFinItemCount && rowHeight_ > 0 && top + rowHeight_ < itemRect_.bottom;
       ++item, top += rowHeight_)
    DrawItem(dc, RECT{itemRect_.left, top, itemRect_.right, top + rowHeight_}, item);
  // Takes font_ out of the caller's device context, which may be used after this page is drawn.
  dc->SelectObject(old);
}
