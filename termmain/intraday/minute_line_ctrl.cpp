/*
 * Shows one stock's trading day as a minute chart, as a paged list of trades or minutes, or as the
 * shared big-order list, the choice coming from a view mode held in globals. A stock or date
 * change sends a request whose id is kept; the answer, like pushed data, is put into the stock's
 * own series, and the window is invalidated so that the next paint reads it from there. Draw also
 * stores the price pane's rectangle, which the mouse move, button release and cursor code turn
 * into minutes, so these depend on an earlier paint. A finished drag leaves a minute range that is
 * painted as a band and handed to the statistics dialog.
 */
#include "minute_line_ctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app_fonts.h"
#include "big_orders.h"
#include "chart_draw.h"
#include "list_geometry.h"
#include "merge_packet.h"
#include "minute_scale.h"
#include "profile.h"
#include "quote_text.h"
#include "rect_holder.h"
#include "rline_view_state.h"
#include "sp_time.h"
#include "stock.h"
#include "stock_objects.h"
#include "terminal_globals.h"
#include "text_codec.h"

// Draw takes 1 as the chart, 2 as the trade list, 3 as the minute list and 4 as the big orders.
// Being globals, the mode and list position are common to all instances, so a change made through
// one shows in the others at their next paint.
int RlineViewMode = 1;
int RlineListFirst = -1;
int RlineListSecond = -1;

namespace {

// Pixels kept free around the plot: the price scale at the left, the percent scale at the right
// and the title strip above.
constexpr int kPriceAxis = 60;
constexpr int kPercentAxis = 45;
constexpr int kTitleHeight = 19;

// Both ends count as inside. Points outside the scale are left undrawn by the callers, while
// ClampY only keeps their y usable as the start of a later segment.
bool InScale(double v, double bottom, double top) { return std::isfinite(v) && v >= bottom && v <= top; }

// Keeps y one pixel off the pane's frame. The inner max covers a pane under three pixels high,
// where bottom - 1 would fall below top + 1 and std::clamp has no defined result.
int ClampY(int y, const RECT& p) { return std::clamp(y, int(p.top + 1), int(std::max(p.top + 1, p.bottom - 1))); }

// Solid one-pixel pens by colour, made once per paint and selected only
// when the colour changes: a day's lines are a thousand segments.
class PenCache {
 public:
  explicit PenCache(CDC* dc) : dc_(dc) {}
  // The DC's own pen goes back before the members are destroyed, because a GDI pen must not be
  // deleted while it is selected.
  ~PenCache() {
    if (old_) dc_->SelectObject(old_);
  }
  PenCache(const PenCache&) = delete;
  PenCache& operator=(const PenCache&) = delete;
  // One segment, as LineTo draws it; a lone segment of a solid pen is
  // written straight into the picture, where the painter takes far longer
  // to set each one up.
  void Line(COLORREF colour, int x1, int y1, int x2, int y2) {
    // The flag is needed besides the colour: current_ starts as 0, which is black, so a first
    // black line would otherwise be drawn with whatever pen the DC held.
    if (!selected_ || colour != current_) Select(colour);
    const POINT ends[2] = {{x1, y1}, {x2, y2}};
    const DWORD two = 2;
    dc_->PolyPolyline(ends, &two, 1);
  }

 private:
  void Select(COLORREF colour) {
    CPen* pen = nullptr;
    for (auto& [c, p] : pens_)
      if (c == colour) pen = p.get();
    if (!pen) {
      // The pens live behind unique_ptr so that the selected one keeps its address when the vector
      // grows.
      pens_.emplace_back(colour, std::make_unique<CPen>(PS_SOLID, 1, colour));
      pen = pens_.back().second.get();
    }
    CPen* previous = dc_->SelectObject(pen);
    // Only the first selection returns the DC's original pen; later ones return pens of this
    // cache, which must not be restored at the end.
    if (!old_) old_ = previous;
    current_ = colour;
    selected_ = true;
  }

  CDC* dc_;
  CPen* old_ = nullptr;
  COLORREF current_ = 0;
  bool selected_ = false;
  std::vector<std::pair<COLORREF, std::unique_ptr<CPen>>> pens_;
};

// x is the right end of the text under TA_RIGHT and its left end under TA_LEFT. The alignment is
// restored, the text colour is not, so code that draws text by other means must set its own.
void TextAt(CDC* dc, int x, int y, const char* text, UINT align, COLORREF colour) {
  const UINT oldAlign = dc->SetTextAlign(align);
  dc->SetTextColor(colour);
  dc->TextOut(x, y, text, int(std::strlen(text)));
  dc->SetTextAlign(oldAlign);
}

// Scales by size with two decimals: 123456789 gives 1.23亿, 56789 gives 5.68万 and 950 gives 950.00.
std::string AmountText(double amount) {
  char text[64];
  if (amount >= 1e8)
    std::snprintf(text, sizeof text, "%.2f亿", amount * 1e-8);
  else if (amount >= 10000)
    std::snprintf(text, sizeof text, "%.2f万", amount * 0.0001);
  else
    std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

}  // namespace

// Reached through stat_.sink, so a holder of the range data can ask for a repaint without knowing
// the control; the window may not exist at that moment.
void CMinuteLineCtrl::RedrawSink::RequestRedraw() {
  if (::IsWindow(ctrl->m_hWnd)) ctrl->InvalidateRect(nullptr, TRUE);
}

CMinuteLineCtrl::CMinuteLineCtrl(IStockHolder* owner) : CStockWnd(owner), requestedMode_(RlineViewMode) {
  stat_.stock = owner ? owner->GetStock() : nullptr;
  stat_.sink = &sink_;
}

CMinuteLineCtrl::~CMinuteLineCtrl() { CancelPending(); }

// A simple chart shows the minute chart whatever the shared mode says.
int CMinuteLineCtrl::CurrentMode() const { return simple_ ? 1 : RlineViewMode; }

// A positive pending_ is the id of the one request still awaited. Setting it to zero matters even
// when no request service is there: OnData then drops a late answer, since its id no longer
// matches.
void CMinuteLineCtrl::CancelPending() {
  if (pending_ > 0)
    if (INetAsyncRequest* request = GetNetRequest()) request->CancelRequest(unsigned(pending_));
  pending_ = 0;
}

// ---- data ----

void CMinuteLineCtrl::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  CStock* stock = GetStock();
  IStkReceiver* receiver = GetStkReceiver();
  if (!collector || !stock || !receiver) return;
  // The object comes with a reference that is given back at the end, so a return added below this
  // point must release it too.
  IStockObject* object = receiver->GetStockById(stock->GetStkID());
  if (!object) return;
  switch (RlineViewMode) {
    case 1:
      // The chart needs the report as well as the minutes, because the day's high and low for the
      // scale are read from the latest report.
      collector->AddStock(cookie, object, DATAKIND_REPORT, 0);
      collector->AddStock(cookie, object, DATAKIND_MINUTE, 0);
      break;
    case 2:
      collector->AddStock(cookie, object, DATAKIND_TRADE, 0);
      break;
    case 3:
      collector->AddStock(cookie, object, DATAKIND_MINUTE, 0);
      break;
    default:
      break;
  }
  object->Release();
}

void CMinuteLineCtrl::OnData(int kind, RcvDataPacket* packet) {
  // A reset may come without a packet; there is no request id to read then.
  if (!packet) return;
  CStock* stock = GetStock();
  if (!stock) return;
  // A nonzero id marks the answer to a request, and only the awaited one is taken; an answer for a
  // stock or date since left behind is dropped here.
  if (packet->m_nRequestId != 0) {
    if (pending_ <= 0 || packet->m_nRequestId != unsigned(pending_)) return;
    pending_ = 0;
  } else {
    // Pushed data belongs to the current day and must not be mixed into the minutes of a past one.
    if (historyDate_) return;
    if (kind != DATAKIND_REPORT && kind != DATAKIND_MINUTE && kind != DATAKIND_TRADE) return;
  }
  BOOL changed = FALSE;
  if (historyDate_) {
    if (kind != DATAKIND_MINUTE) return;
    CMinute& minutes = stock->GetMinute();
    // A past day replaces the series as a whole. Records for other stocks are filtered out, and an
    // answer without usable records leaves the series empty, which is still a change to paint.
    minutes.RemoveAll();
    const minute_t* records = PacketRecords<minute_t>(packet);
    for (uint32_t i = 0; records && i < packet->m_nCount; ++i)
      if (StockKeyMatches(*stock, records[i].m_szCode)) minutes.InsertMinuteSort(records[i]);
    changed = TRUE;
  } else {
    changed = MergePacketIntoStock(stock, kind, packet);
  }
  if (changed && ::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CMinuteLineCtrl::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const int id = stock ? int(stock->GetStkID()) : -1;
  // Repeated notices for the same stock and mode send nothing unless forced. Both are noted before
  // the request goes out, so a request that fails is not retried by the next notice.
  if (!force && id == requestedStock_ && RlineViewMode == requestedMode_) return;
  requestedStock_ = id;
  requestedMode_ = RlineViewMode;
  stat_.stock = stock;
  CancelPending();
  INetAsyncRequest* request = GetNetRequest();
  if (request && stock && stock->GetStkID()) {
    const int mode = CurrentMode();
    if (mode == 1 && historyDate_) {
      // -1 marks the past day's reference and open as not yet looked up; HistoryReference fills
      // them at the next paint.
      historyReference_ = historyOpen_ = -1;
      pending_ = request->RequestById(DATAKIND_MINUTE, 0, stock->GetStkID(), historyDate_, 0, -1, 1);
    } else if (mode == 1 || mode == 3) {
      pending_ = request->RequestHistory(DATAKIND_MINUTE, stock->GetStockMarketCode(), 0, 0, 1, -1);
    } else if (mode == 2) {
      pending_ = request->RequestHistory(DATAKIND_TRADE, stock->GetStockMarketCode(), 0, 0, 1, -1);
    }
  }
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CMinuteLineCtrl::SetHistoryDate(int yyyymmdd) {
  // Past days exist only in the simple chart, so simple_ has to be set before the date.
  if (!simple_ || yyyymmdd == historyDate_) return;
  historyDate_ = yyyymmdd;
  historyReference_ = historyOpen_ = -1;
  CancelPending();
  CStock* stock = GetStock();
  if (stock && stock->GetStkID()) {
    // Emptied at once, so that the former day is not painted under the new date while the answer
    // is on its way.
    stock->GetMinute().RemoveAll();
    if (INetAsyncRequest* request = GetNetRequest())
      pending_ = request->RequestById(DATAKIND_MINUTE, 0, stock->GetStkID(), yyyymmdd, 0, -1, 1);
  }
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CMinuteLineCtrl::SetViewState(int mode, int first, int second) {
  // Writes the shared globals but neither repaints nor requests data; both are left to the caller.
  RlineViewMode = mode;
  RlineListFirst = first;
  RlineListSecond = second;
  ownListPosition_ = first;
}

// ---- the cursor ----

void CMinuteLineCtrl::OnMinuteCursor(int minute) {
  if (minute < 0 || minute >= kTradeMinutes) minute = -1;
  // Stored before the pointer is moved: the mouse message that follows finds the same minute and
  // so does not notify the parent again, which would send the cursor round in circles.
  cursorMinute_ = minute;
  if (minute == -1 || !::IsWindow(m_hWnd) || IsEmptyArea(priceRect_)) return;
  POINT p{};
  ::GetCursorPos(&p);
  POINT client = p;
  ScreenToClient(&client);
  RECT c{};
  GetClientRect(&c);
  // The pointer is moved only when it is already over this window, so a cursor broadcast from
  // elsewhere does not pull it here.
  if (!::PtInRect(&c, client)) return;
  // The middle of the minute's column, which maps back to the minute (its
  // right edge would be the next minute's, or outside the pane).
  const double w = double(priceRect_.right - priceRect_.left) / kTradeMinutes;
  // With columns two pixels wide, minute 10 covers offsets 20 and 21 and the target is int(20 + 1)
  // = 21.
  POINT target{priceRect_.left + int(w * minute + w / 2), client.y};
  ClientToScreen(&target);
  ::SetCursorPos(target.x, target.y);
}

// The minute travels as 16 bits: -1, no minute, arrives as 0xFFFF, and the receiver has to read it
// back as a signed 16-bit value.
void CMinuteLineCtrl::NotifyCursor() {
  if (CWnd* parent = GetParent())
    parent->SendMessage(kCursorMessage, GetDlgCtrlID(), LPARAM(uint16_t(int16_t(cursorMinute_))));
}

// ---- layout ----

void CMinuteLineCtrl::CalcLayout(const RECT& c, CRectArray& out) {
  // The order is fixed and used by index: price axis, percent axis, title, price pane, volume
  // pane. A client area of 800 by 400 gives a price pane from (60, 19) to (755, 300) and a volume
  // pane from (60, 300) to (755, 400). A very small area yields inverted rectangles, which the
  // drawing code tests for.
  if (out.GetSize() < 5) out.SetSize(5);
  const int e = int((c.bottom - c.top) * 0.25);
  out[0] = RECT{c.left, c.top, c.left + kPriceAxis, c.bottom};
  out[1] = RECT{c.right - kPercentAxis, c.top, c.right, c.bottom};
  out[2] = RECT{c.left + kPriceAxis, c.top, c.right - kPercentAxis, c.top + kTitleHeight};
  out[3] = RECT{c.left + kPriceAxis, c.top + kTitleHeight, c.right - kPercentAxis, c.bottom - e};
  out[4] = RECT{c.left + kPriceAxis, c.bottom - e, c.right - kPercentAxis, c.bottom};
}

int CMinuteLineCtrl::ListPage() const {
  RECT c{};
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  return ListColumnCount(c.left, c.top, c.right, c.bottom) * ListRowCount(c.left, c.top, c.right, c.bottom);
}

// Modes without a list in the stock count as empty; the big orders are counted from their own
// shared list.
int CMinuteLineCtrl::ListCount(int mode) {
  CStock* stock = GetStock();
  if (!stock) return 0;
  return mode == 2 ? stock->GetTrade().GetSize() : mode == 3 ? stock->GetMinute().GetSize() : 0;
}

// Works on the shared position, which DrawList has already resolved to a real row, so paging
// starts from what is on screen.
void CMinuteLineCtrl::ListPageUp() {
  const int mode = RlineViewMode;
  if (mode != 2 && mode != 3) return;
  RlineListFirst = ListPagedUp(RlineListFirst, ListCount(mode), ListPage());
  ownListPosition_ = RlineListFirst;
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CMinuteLineCtrl::ListPageDown() {
  const int mode = RlineViewMode;
  if (mode != 2 && mode != 3) return;
  RlineListFirst = ListPagedDown(RlineListFirst, ListCount(mode), ListPage());
  ownListPosition_ = RlineListFirst;
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

// t is in seconds of trading time. With a pane 480 wide and a day of 14400 seconds, 3600 lands 120
// pixels from the left. A day without length would divide by zero and gives the left edge.
int CMinuteLineCtrl::SecondToX(const RECT& p, double t, double daySeconds) {
  if (daySeconds <= 0) return p.left;
  return p.left + int((p.right - p.left) * t / daySeconds);
}

// ---- messages ----

LRESULT CMinuteLineCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CStockWnd::WindowProc(message, wParam, lParam);
}

// Returning TRUE keeps the default handling from putting the class cursor back.
BOOL CMinuteLineCtrl::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(::LoadCursor(nullptr, RlineViewMode == 1 && !simple_ ? IDC_CROSS : IDC_ARROW));
  return TRUE;
}

void CMinuteLineCtrl::OnSize(UINT, int, int) {
  const int mode = RlineViewMode;
  // Only the lists hold a position that depends on the page size; the chart takes its layout anew
  // at each paint.
  if (simple_ || (mode != 2 && mode != 3)) return;
  const int page = ListPage();
  if (page == 0) return;
  const int s = ListTopFor(-1, ListCount(mode), page, true);
  if (s + page >= RlineListFirst) {
    RlineListFirst = s;
    InvalidateRect(nullptr, TRUE);
  }
}

void CMinuteLineCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (flags & MK_LBUTTON) {
    if (!dragging_) return;
    // The rubber band follows the pointer inside the price pane.
    CClientDC dc(this);
    // R2_NOT inverts the pixels, so drawing the same rectangle a second time removes it. The old
    // band must therefore be drawn again before band_ changes, and the new one after.
    const int old = dc.SetROP2(R2_NOT);
    CPen pen(PS_SOLID, 1, PanelColour(27));
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    if (!IsEmptyArea(band_)) dc.Rectangle(&band_);
    const RECT& p = priceRect_;
    const int x = std::clamp(int(point.x), int(p.left + 1), int(std::max(p.left + 1, p.right - 1)));
    const int y = std::clamp(int(point.y), int(p.top + 1), int(std::max(p.top + 1, p.bottom - 1)));
    band_ = RECT{std::min(int(dragStart_.x), x), std::min(int(dragStart_.y), y), std::max(int(dragStart_.x), x),
                 std::max(int(dragStart_.y), y)};
    if (!IsEmptyArea(band_)) dc.Rectangle(&band_);
    // The pen is destroyed before the DC when the block ends, so it has to be deselected first.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SetROP2(old);
    return;
  }
  int minute = -1;
  if (point.y >= priceRect_.top) minute = XToMinuteIndex(&priceRect_, point.x);
  // A point right of the pane counts as the last minute; one above the price pane has none and
  // stays -1.
  if (minute > kTradeMinutes - 1) minute = kTradeMinutes - 1;
  // A change in y alone still needs a repaint, for the horizontal line and the value tag, but the
  // parent is told only when the minute changes.
  if (minute == cursorMinute_ && point.y == cursorY_) return;
  const bool moved = minute != cursorMinute_;
  cursorMinute_ = minute;
  cursorY_ = point.y;
  InvalidateRect(nullptr, TRUE);
  if (moved) NotifyCursor();
}

void CMinuteLineCtrl::OnLButtonDown(UINT, CPoint point) {
  RECT c{};
  GetClientRect(&c);
  CRectArray r;
  CalcLayout(c, r);
  // The price and volume panes form one hit area, so a click in either picks the minute, and one
  // outside clears it.
  const RECT both{r[3].left, r[3].top, r[3].right, r[4].bottom};
  cursorMinute_ = ::PtInRect(&both, point) ? MinuteAtX(both, point.x) : -1;
  InvalidateRect(nullptr, TRUE);
  NotifyCursor();
  // A press while a range is shown only removes it; a new drag needs another press.
  if (stat_.rangeStart != -1 && stat_.rangeEnd != -1) {
    stat_.rangeStart = stat_.rangeEnd = -1;
    InvalidateRect(nullptr, TRUE);
    return;
  }
  dragging_ = true;
  dragStart_ = point;
  band_ = RECT{};
  // With the capture, moves and the release still arrive when the pointer leaves the window.
  SetCapture();
}

void CMinuteLineCtrl::OnLButtonUp(UINT flags, CPoint point) {
  if (!dragging_) return CStockWnd::OnLButtonUp(flags, point);
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED before it returns.
  dragging_ = false;
  ReleaseCapture();
  band_ = RECT{};
  if (point.x == dragStart_.x && point.y == dragStart_.y) return;
  const RECT& p = priceRect_;
  int start = MinuteAtX(p, std::clamp(int(dragStart_.x), int(p.left), int(p.right - 1)));
  int end = MinuteAtX(p, std::clamp(int(point.x), int(p.left), int(p.right - 1)));
  // A drag from right to left gives the same range as one from left to right.
  if (end < start) std::swap(start, end);
  CStock* stock = GetStock();
  const int n = stock ? stock->GetMinute().GetSize() : 0;
  // The range is held to the data: with 100 records, a drag over minutes 30 to 200 becomes 30 to
  // 100, and one starting at 120 selects nothing.
  if (start < 0 || start > n) {
    start = end = -1;
  } else {
    end = std::min(end, n);
  }
  stat_.rangeStart = start;
  stat_.rangeEnd = end;
  InvalidateRect(nullptr, TRUE);
  IStkReceiver* receiver = GetStkReceiver();
  // The command reaches OnCommand before SendMessage returns, so the range must be stored by now.
  // A past day opens the statistics only if it is the receiver's trade date.
  if (start != -1 && end != -1 && (historyDate_ == 0 || (receiver && historyDate_ == int(receiver->GetTradeDate()))))
    SendMessage(WM_COMMAND, 1000, 0);
}

void CMinuteLineCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  if (!simple_) return;
  CStock* stock = GetStock();
  if (!stock) return;
  // The stock is made current before the views are updated and the K-line view is shown, so it is
  // in place when they run.
  AfxGetProfile().SetCurrentStockByMarketStkCode(stock->GetStockMarketCode(), 0);
  IntradayServices& s = GetIntradayServices();
  if (s.updateAllViews) s.updateAllViews(7);
  if (s.showKLineView) s.showKLineView();
}

BOOL CMinuteLineCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Ids 1000 to 2000 belong to this control and go no further, though only 1000 to 1002 open the
  // dialog; the others are passed to the base class.
  if (id < 1000 || id > 2000) return CStockWnd::OnCommand(wParam, lParam);
  if (id <= 1002)
    if (auto& dialog = GetIntradayServices().minuteStatistics) {
      stat_.stock = GetStock();
      dialog(int(id), stat_, this);
    }
  return TRUE;
}

// ---- painting ----

void CMinuteLineCtrl::Draw(CDC* dc) {
  RECT c{};
  GetClientRect(&c);
  if (IsEmptyArea(c)) return;
  CRectArray r;
  CalcLayout(c, r);
  // Stored in all modes and before any drawing, because the mouse code reads it between paints.
  priceRect_ = r[3];
  const int mode = CurrentMode();
  // The selection band fills the minute chart's background itself.
  if (mode != 1) dc->FillSolidRect(&c, PanelColour(15));
  if (mode == 1) {
    // The order matters: the band fills the whole background, the lines go over it, and the cross
    // hair, which inverts by XOR, needs the finished picture beneath.
    DrawSelectionBand(dc, c, r[3]);
    DrawMinuteLines(dc, c, r[2], r[3], r[4]);
    DrawCrossHair(dc, r[2], r[3], r[4]);
  } else if (mode == 2 || mode == 3) {
    DrawList(dc, c, mode);
  } else if (mode == 4) {
    DrawBigOrders(dc, c);
  }
}

void CMinuteLineCtrl::DrawSelectionBand(CDC* dc, const RECT& c, const RECT& p) {
  dc->FillSolidRect(&c, PanelColour(15));
  dc->Draw3dRect(&c, PanelColour(16), PanelColour(16));
  // -1 at either end means that no range is selected.
  if (stat_.rangeStart == -1 || stat_.rangeEnd == -1) return;
  const int w = p.right - p.left;
  const RECT band{p.left + stat_.rangeStart * w / kTradeMinutes, p.top, p.left + stat_.rangeEnd * w / kTradeMinutes,
                  p.bottom};
  dc->FillSolidRect(&band, AfxGetProfile().IsBlackGround() ? RGB(0x60, 0x60, 0x60) : COLORREF(0xF0C0C0));
}

// Yields the close before the past day and, on the way, stores that day's open, so it must run
// before historyOpen_ is read.
double CMinuteLineCtrl::HistoryReference() {
  if (historyReference_ >= 0) return historyReference_;
  // Zero is stored before the lookup, so a failure counts as an answer and is not repeated at each
  // paint; only a reset to -1 starts a new lookup.
  historyReference_ = 0;
  CStock* stock = GetStock();
  IStkReceiver* receiver = GetStkReceiver();
  IStockObject* object = stock && receiver ? receiver->GetStockById(stock->GetStkID()) : nullptr;
  if (!object) return 0;
  object->PrepareData2();
  // Gives the stock object back on every way out. The K data is released by hand before that.
  struct Releaser {
    IStockObject* o;
    ~Releaser() { o->Release(); }
  } releaser{object};
  if (IKDataObject* k = object->GetKData(6)) {
    const int i = k->GetAboutIndexByDate(uint32_t(historyDate_));
    if (i >= 0 && i < k->GetSize()) {
      // Each price is multiplied by the factor of its own row: a close of 20 with a factor of 0.5
      // counts as 10. The first row has no day before it, so the reference then stays 0 while the
      // open is still set.
      historyOpen_ = float(k->ElementAt(i)->m_fOpen * k->GetDR(i));
      if (i >= 1) historyReference_ = float(k->ElementAt(i - 1)->m_fClose * k->GetDR(i - 1));
    }
    k->Release();
  }
  return historyReference_;
}

void CMinuteLineCtrl::DrawGrid(CDC* dc, const RECT& p, const RECT& v, double ref, double bottom, double top,
                               double volMax, int digits) {
  // The least height of a row. Halving first keeps the row count even, so that a line falls on the
  // middle: 300 pixels give 2 * (150 / 36) = 8 rows, 100 give 2, and 70 give none.
  constexpr int kRow = 36;
  if (IsEmptyArea(p) || IsEmptyArea(v) || digits < 0) return;
  const int ph = p.bottom - p.top, vh = v.bottom - v.top, pw = p.right - p.left;
  // A pane lower than two rows gets no rows, and so no labels.
  const int g = 2 * ((ph / 2) / kRow), m = 2 * ((vh / 2) / kRow);
  const COLORREF grid = PanelColour(16);
  dc->Draw3dRect(&p, grid, grid);
  dc->Draw3dRect(&v, grid, grid);
  for (int h = 0; h < g; ++h) DrawStepLine(dc, 1, grid, p.left, p.top + ph * h / g, p.right, p.top + ph * h / g);
  DrawSolidLine(dc, 2, grid, p.left, p.top + ph / 2, p.right, p.top + ph / 2);
  for (int l = 0; l < m; ++l) DrawStepLine(dc, 1, grid, v.left, v.top + vh * l / m, v.right, v.top + vh * l / m);
  for (int k = 1; k <= 8; ++k) {
    const int x = p.left + k * pw / 8;
    // Quarters of the width get solid lines and the eighths between them step lines, each running
    // through both panes.
    if (k % 2 == 0)
      DrawSolidLine(dc, 1, grid, x, p.top, x, v.bottom);
    else
      DrawStepLine(dc, 1, grid, x, p.top, x, v.bottom);
  }
  CFont* oldFont = SelectSimSunFont(dc, 12);
  dc->SetBkColor(PanelColour(15));
  for (int i = 0; g > 0 && i <= g; ++i) {
    // i counts upward from the bottom: with 8 rows from 9 to 11, i = 4 is 10. The 7 pixels taken
    // off y centre the text on its line.
    const double value = bottom + (top - bottom) * i / g;
    // The tolerance lets a computed value that misses the reference only by rounding keep the
    // neutral colour.
    const int colour = value - ref > 0.0001 ? 17 : value - ref < -0.0001 ? 18 : 20;
    const int y = p.top + (g - i) * ph / g - 7;
    TextAt(dc, p.left - 1, y, PriceLabelText(value, digits).c_str(), TA_RIGHT | TA_TOP, PanelColour(colour));
    TextAt(dc, p.right + 3, y, PercentLabelText(value, ref).c_str(), TA_LEFT | TA_TOP, PanelColour(colour));
  }
  if (m > 0)
    DrawScaleLabels(dc, PanelColour(20), m, v.left, v.top, 0, v.bottom, 0, volMax * 0.01, TRUE, FALSE, 0, 1);
  dc->SelectObject(oldFont);
}

// Turns y back into a value. In a pane from y 100 to 300 with a scale of 9 to 11, y 150 gives 9 +
// 150 / 200 * 2 = 10.5. A y outside the pane draws nothing, nor does a tag that would reach the
// control's bottom.
void CMinuteLineCtrl::DrawValueTag(CDC* dc, const RECT& c, const RECT& r, double low, double high, int digits,
                                   int y) {
  if (y < r.top || y > r.bottom || r.bottom <= r.top) return;
  const double value = low + double(r.bottom - y) / (r.bottom - r.top) * (high - low);
  CFont* oldFont = SelectSimSunFont(dc, 12);
  const int h = dc->GetTextExtent("11.1", 4).cy;
  RECT tag{c.left + 3, y - (h + 4) / 2, r.left, y + (h + 4) / 2};
  if (tag.bottom < c.bottom) {
    dc->FillSolidRect(&tag, RGB(255, 0, 0));
    dc->SetTextColor(PanelColour(25));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const std::string text = PriceLabelText(value, digits);
    dc->DrawText(text.c_str(), int(text.size()), &tag, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
  }
  dc->SelectObject(oldFont);
}

void CMinuteLineCtrl::DrawMinuteLines(CDC* dc, const RECT& c, const RECT& title, const RECT& p, const RECT& v) {
  CStock* stock = GetStock();
  if (!stock) return;
  const CStockInfo& info = stock->GetStockInfo();
  dc->SetBkColor(PanelColour(15));
  {
    CFont* oldFont = SelectSimSunFont(dc, 12);
    // The stock's name appears when several charts are open or the chart is simple; a single full
    // chart carries a fixed title.
    const std::string name = AfxGetProfile().GetRealTimeChartCount() > 1 || simple_
                                 ? wp::FromCodePage(info.GetStockName())
                                 : std::string(PanelString(45914));
    TextAt(dc, p.left + 1, c.top + 2, name.c_str(), TA_LEFT | TA_TOP, PanelColour(24));
    dc->SelectObject(oldFont);
  }

  const double previousClose = info.m_fLast;
  double ref = historyDate_ ? HistoryReference() : previousClose;
  CMinute& series = stock->GetMinute();
  const minute_t* minutes = series.GetData();
  const int count = series.GetSize();

  MinuteScaleInput in;
  in.reference = ref;
  CReport& reports = stock->GetReport();
  if (!historyDate_ && reports.GetSize() > 0) {
    const report_t& last = reports.ElementAt(reports.GetSize() - 1);
    // A report lacking any of these prices is passed over, as a zero low would stretch the scale
    // down to nothing.
    if (last.m_fHigh > 0.0001 && last.m_fLow > 0.0001 && last.m_fNew > 0.0001) {
      in.fromReport = true;
      in.reportHigh = last.m_fHigh;
      in.reportLow = last.m_fLow;
    }
  }
  in.minutes = minutes;
  in.count = count;
  in.limitThousandths = info.IsIndex() ? 0 : info.GetZdfLimit();
  in.simple = simple_;
  const MinuteScale scale = ComputeMinuteScale(in);
  // The scale's own reference replaces the one passed in, so the labels' colours and percentages
  // agree with the range they stand on.
  ref = scale.reference;
  const double top = scale.top, bottom = scale.bottom, volMax = scale.volumeMax;
  DrawGrid(dc, p, v, ref, bottom, top, volMax, info.DigitBit());
  if (cursorMinute_ >= 0 && cursorMinute_ <= kTradeMinutes) {
    if (cursorY_ < p.bottom)
      DrawValueTag(dc, c, p, bottom, top, info.DigitBit(), cursorY_);
    else if (cursorY_ < v.bottom)
      DrawValueTag(dc, c, v, 0, volMax * 0.01, 0, cursorY_);
  }
  if (IsEmptyArea(p) || IsEmptyArea(v)) return;

  const double daySeconds = CSPTime::GetTradeSecondsOfOneDay();
  const double range = top - bottom;
  const bool drawable = range > 0.0001;
  // The reverse of DrawValueTag: with a scale of 9 to 11 over y 100 to 300, a price of 10.5 gives
  // 100 + 0.5 * 200 / 2 = 150.
  auto yOf = [&](double value) {
    // Without a range every price sits on the pane's middle.
    if (!drawable) return (p.top + p.bottom) / 2;
    return ClampY(p.top + int(std::trunc((top - value) * (p.bottom - p.top) / range)), p);
  };
  const bool index = info.IsIndex();
  const bool live = !historyDate_ && !GetHistoryFlag();
  const double now = double(CSPTime::GetTickCount().ToStockTimeSecOrder());

  int lastX = p.left;
  const double open = historyDate_ ? double(historyOpen_) : double(info.m_fOpen);
  // Both lines start at the open, so elapsed minutes before the first record are drawn at its
  // level.
  int lastPriceY = yOf(open), lastAverageY = lastPriceY;
  double average = 0, lastPrice = 0;
  double macd = 0, maxBar = 0;
  std::vector<double> bars;
  if (index) bars.reserve(size_t(count));
  const COLORREF rise = PanelColour(17), fall = PanelColour(18);
  COLORREF barColour = rise;
  const COLORREF priceColour = PanelColour(26), averageColour = PanelColour(28);
  PenCache pens(dc);
  const int vh = v.bottom - v.top;

  int i = 0;
  // Walks the day minute by minute, and i runs on across the steps: limit 60 takes the records
  // after 0 up to and including 60. This relies on the series being in time order, since the first
  // later record ends the step.
  for (double limit = 0; limit <= daySeconds; limit += 60) {
    bool drew = false;
    for (; i < count; ++i) {
      const minute_t& m = minutes[i];
      const double t = double(CSPTime(m.m_time).ToStockTimeSecOrder());
      if (t > limit) break;
      // A minute without a price is drawn at the previous close; the record
      // itself keeps what the server sent.
      double price = m.m_fNew < 0.0001 || !std::isfinite(m.m_fNew) ? previousClose : double(m.m_fNew);
      const double volume = m.m_fVolume;
      // Volumes are running totals. An index weights each price by the volume added: average 10 at
      // 100, then price 13 at 150, gives (50 * 13 + 100 * 10) / 150 = 11. A stock divides the
      // total amount by the total volume. Without volume the former average stands.
      if (index) {
        const double prev = i > 0 ? double(minutes[i - 1].m_fVolume) : 0;
        if (volume > prev) average = ((volume - prev) * price + prev * average) / volume;
      } else if (volume > 0) {
        average = m.m_fAmount / volume;
      }
      const int x = SecondToX(p, t, daySeconds);
      const int priceY = yOf(price), averageY = yOf(average);
      if (i == 0) {
        lastAverageY = averageY;
        lastPriceY = priceY;
        lastX = x;
      }
      if (drawable && InScale(average, bottom, top) && InScale(price, bottom, top))
        pens.Line(averageColour, lastX, lastAverageY, x, averageY);
      if (drawable && InScale(price, bottom, top)) pens.Line(priceColour, lastX, lastPriceY, x, priceY);
      if (i > 0) {
        // A smaller y is a higher price. A move too small to change the pixel keeps the previous
        // colour.
        if (priceY < lastPriceY)
          barColour = rise;
        else if (priceY > lastPriceY)
          barColour = fall;
      }
      // The bar is the growth of the total. A first record later than the first minute already
      // holds the volume of the minutes before it, which would make a false spike, so it counts as
      // zero.
      const double q = i > 0 ? volume - minutes[i - 1].m_fVolume : (limit <= 60 ? volume : 0);
      // A total that fell, or a bar beyond the scale, is left out rather than cut.
      if (q >= 0 && q <= volMax && volMax > 0.0001 && InScale(price, bottom, top))
        pens.Line(barColour, x, v.bottom - 1, x, int(std::trunc(v.bottom - q * vh / volMax)));
      if (index) {
        const double d = price - average;
        // A smoothed distance between price and average in which the new value weighs 2/13: after
        // 0, a distance of 1.3 gives 0.2 and a bar of 2 * (1.3 - 0.2) = 2.2. The first record only
        // holds its place with a zero bar.
        if (i > 0) macd = (2 * d + 11 * macd) / 13;
        const double bar = i > 0 ? 2 * (d - macd) : 0;
        bars.push_back(bar);
        maxBar = std::max(maxBar, std::fabs(bar));
      }
      // The position moves on even when nothing was drawn. It is clamped, so a line coming back
      // into the scale starts at the pane's edge.
      lastPriceY = priceY;
      lastAverageY = averageY;
      lastPrice = price;
      lastX = x;
      drew = true;
    }
    // In a live day, a minute that has passed without a record carries both lines on level. The
    // test against now stops them at the present instead of running to the close.
    if (!drew && live && now >= limit && count > 0) {
      const int x = SecondToX(p, limit, daySeconds);
      if (x > lastX) {
        pens.Line(priceColour, lastX, lastPriceY, x, lastPriceY);
        pens.Line(averageColour, lastX, lastAverageY, x, lastAverageY);
        lastX = x;
      }
    }
  }
  (void)lastPrice;
  if (index && maxBar > 0) {
    const int ph = p.bottom - p.top, mid = p.top + ph / 2;
    const double slots = daySeconds / 60;
    for (size_t k = 0; k < bars.size(); ++k) {
      const int x = p.left + int((p.right - p.left) * double(k) / slots);
      // The largest bar takes a quarter of the pane's height, 50 pixels of 200, and the others are
      // in proportion, rising or falling from the middle.
      const int y = int(std::trunc(mid + 0.5 - ph * bars[k] / maxBar * 0.25));
      if (y != mid) pens.Line(bars[k] > 0 ? rise : fall, x, mid, x, y);
    }
  }
}

void CMinuteLineCtrl::DrawCrossHair(CDC* dc, const RECT& title, const RECT& p, const RECT& v) {
  if (cursorMinute_ < 0 || cursorMinute_ >= kTradeMinutes || IsEmptyArea(p)) return;
  const int x = int(LinearInterpolate(0, kTradeMinutes - 1, float(cursorMinute_), float(p.left), float(p.right), TRUE));
  POINT m{};
  ::GetCursorPos(&m);
  ScreenToClient(&m);
  // The stored y wins over the pointer's real one, so the line matches the value tag drawn from
  // the same field.
  if (cursorY_ >= 0) m.y = cursorY_;
  // Inside the price pane the lines leave 20 pixels free on each side of the pointer; elsewhere
  // the two halves meet.
  const int gap = ::PtInRect(&p, m) ? 20 : 0;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int oldRop = dc->SetROP2(R2_XORPEN);
  CPen pen(PS_DOT, 1, PanelColour(46));
  CPen* oldPen = dc->SelectObject(&pen);
  if (m.y >= p.top && m.y <= v.bottom) {
    dc->MoveTo(p.left, m.y);
    dc->LineTo(std::max(int(p.left), int(m.x - gap)), m.y);
    dc->MoveTo(std::min(int(p.right), int(m.x + gap)), m.y);
    dc->LineTo(p.right, m.y);
  }
  dc->MoveTo(x, p.top);
  dc->LineTo(x, std::max(int(p.top), int(m.y - gap)));
  dc->MoveTo(x, std::min(int(v.bottom), int(m.y + gap)));
  dc->LineTo(x, v.bottom);
  dc->SelectObject(oldPen);
  dc->SetROP2(oldRop);

  CStock* stock = GetStock();
  if (stock) {
    const CMinute& minutes = stock->GetMinute();
    for (int i = 0; i < minutes.GetSize(); ++i) {
      const minute_t& rec = minutes.ElementAt(i);
      const CSPTime t(rec.m_time);
      // Records are matched by clock time rather than by position, because the series may lack
      // minutes; the first match is used.
      if (TradeMinuteIndex(t.GetHour(), t.GetMinute()) != cursorMinute_) continue;
      const double volume = (i > 0 ? rec.m_fVolume - minutes.ElementAt(i - 1).m_fVolume : rec.m_fVolume) * 0.01;
      char tip[256];
      // The format must take a string, two doubles and a string in this order, as printf arguments
      // are not converted to fit.
      std::snprintf(tip, sizeof tip, GetTipFormat(), t.Format("%H:%M").c_str(), double(rec.m_fNew), volume,
                    AmountText(rec.m_fAmount).c_str());
      CFont* oldFont = SelectSimSunFont(dc, 12);
      // An opaque background keeps the tip readable over what is already in the title strip.
      dc->SetBkMode(OPAQUE);
      dc->SetBkColor(PanelColour(15));
      TextAt(dc, title.left + 100, title.top + (title.bottom - title.top - 12) / 2, tip, TA_LEFT | TA_TOP,
             PanelColour(25));
      dc->SelectObject(oldFont);
      break;
    }
  }
  dc->SetBkMode(oldMode);
}

void CMinuteLineCtrl::DrawList(CDC* dc, const RECT& c, int mode) {
  CStock* stock = GetStock();
  if (!stock) return;
  const CStockInfo& info = stock->GetStockInfo();
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  {
    CFont* oldFont = SelectFaceFont(dc, 18, "宋体");
    char header[64];
    std::snprintf(header, sizeof header, "%s %s", wp::FromCodePage(info.GetStockName()).c_str(), info.GetStockCode());
    TextAt(dc, c.left + 6, c.top + 3, header, TA_LEFT | TA_TOP, PanelColour(1));
    TextAt(dc, c.left + 180, c.top + 3, PanelString(mode == 2 ? 45947 : 45948), TA_LEFT | TA_TOP, PanelColour(1));
    dc->SelectObject(oldFont);
  }
  CFont* oldFont = SelectSimSunFont(dc, 14);
  const int columns = ListColumnCount(c.left, c.top, c.right, c.bottom);
  const int rows = ListRowCount(c.left, c.top, c.right, c.bottom);
  const int count = ListCount(mode);
  int p = ListTopFor(RlineListFirst, count, rows * columns, true);
  // Painting writes the resolved row back to the shared position, so that paging has a real row to
  // count from.
  RlineListFirst = p;
  char format[16], text[64];
  MakePriceFormat(info.DigitBit(), format, sizeof format);
  const double previousClose = info.m_fLast;
  // The columns continue one another: with 30 rows and a top of 100 they start at records 100, 130
  // and 160.
  for (int j = 0; j < columns && p < count; ++j, p += rows) {
    const RECT k{c.left + 220 * j, c.top + 24, c.left + 220 * j + 220, c.bottom};
    const int x1 = k.left + 2 + int((k.right - k.left) * 0.55), x2 = k.right - 1;
    dc->Draw3dRect(&k, PanelColour(16), PanelColour(16));
    DrawSolidLine(dc, 1, PanelColour(16), k.left, k.top + 22, k.right, k.top + 22);
    TextAt(dc, k.left + 3, k.top, PanelString(45939), TA_LEFT | TA_TOP, PanelColour(25));
    TextAt(dc, x1 - 1, k.top, PanelString(45940), TA_RIGHT | TA_TOP, PanelColour(25));
    TextAt(dc, k.right - 2, k.top, PanelString(45941), TA_RIGHT | TA_TOP, PanelColour(25));
    for (int row = 0; row < rows && p + row < count; ++row) {
      const int y = k.top + 24 + 16 * row, i = p + row;
      if (mode == 2) {
        const trade_t& t = stock->GetTrade().ElementAt(i);
        TextAt(dc, k.left + 2, y, CSPTime(t.m_time).Format("%H:%M:%S").c_str(), TA_LEFT | TA_TOP, PanelColour(25));
        std::snprintf(text, sizeof text, format, double(t.m_fPrice));
        TextAt(dc, x1, y, text, TA_RIGHT | TA_TOP, PanelColour(t.m_fPrice >= previousClose ? 17 : 18));
        // Trade volumes are running totals too, so a row shows the difference in hundreds and at
        // least 1: 12300 after 12000 gives 3, and a difference of 50 gives 1.
        const double before = i > 0 ? stock->GetTrade().ElementAt(i - 1).m_fVolume : 0;
        std::snprintf(text, sizeof text, "%.0f", std::max(1.0, (t.m_fVolume - before) * 0.01));
        const COLORREF colour = t.m_nDirection == 2   ? PanelColour(17)
                                : t.m_nDirection == 1 ? PanelColour(18)
                                                      : RGB(255, 255, 255);
        TextAt(dc, x2, y, text, TA_RIGHT | TA_TOP, colour);
      } else {
        const CMinute& minutes = stock->GetMinute();
        const minute_t& m = minutes.ElementAt(i);
        TextAt(dc, k.left + 2, y, CSPTime(m.m_time).Format("%H:%M").c_str(), TA_LEFT | TA_TOP, PanelColour(25));
        const COLORREF colour = PanelColour(PriceColourIndex(m.m_fNew, previousClose));
        std::snprintf(text, sizeof text, format, double(m.m_fNew));
        TextAt(dc, x1, y, text, TA_RIGHT | TA_TOP, colour);
        std::snprintf(text, sizeof text, "%.0f", MinuteVolumeAt(minutes.GetData(), i) * 0.01);
        TextAt(dc, x2, y, text, TA_RIGHT | TA_TOP, colour);
      }
    }
  }
  dc->SelectObject(oldFont);
  dc->SetBkMode(oldMode);
}

void CMinuteLineCtrl::DrawBigOrders(CDC* dc, const RECT& c) {
  CBigOrderList& list = SharedBigOrders();
  // Refreshed before the count is taken, so that the page and the rows come from the same
  // contents.
  list.Refresh();
  // The large-order lists of the engine's geometry: 220-pixel columns of
  // 16-pixel rows from the top + 24, the newest page last.
  const int columns = ListColumnCount(c.left, c.top, c.right, c.bottom);
  const int rows = ListRowCount(c.left, c.top, c.right, c.bottom);
  const int count = list.Orders().GetSize();
  // Unlike in DrawList, the resolved row is not written back to the list.
  int p = ListTopFor(list.top, count, rows * columns, true);
  // The first column is drawn even when there are no orders.
  for (int j = 0; j < columns && (p < count || j == 0); ++j, p += rows) {
    const RECT k{c.left + 220 * j, c.top + 24, c.left + 220 * j + 220, c.bottom};
    DrawBigOrderColumn(dc, list.Orders(), list.selected, k, p, rows);
  }
}
