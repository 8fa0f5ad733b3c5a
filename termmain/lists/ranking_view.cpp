/*
 * Shows three ranking lists under a tab strip, all reading one record store owned by the view.
 * Activation fills the store and requests several days of flows and today's quotes; a timer then
 * refreshes the rows on show. Replies arrive as batch parts that are merged into days_ and the
 * stock container, and the last part triggers revaluing, reordering, sorting and repainting, in
 * that order. Tabs only swap the filter the lists sort with. Each list paints through its own back
 * buffer and compares text keys, so an update repaints just the rows that differ.
 */
#include "ranking_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "clock.h"
#include "dc.h"
#include "domain.h"
#include "market_time.h"
#include "packet_records.h"
#include "menu.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "quotenet_api.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "text_codec.h"
#include "view_messages.h"
#include "view_title.h"

IMPLEMENT_DYNCREATE(CRankingView, CView)

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Values within 0.0001 of zero count as unchanged and take the neutral colour.
COLORREF SignColour(double v) { return Colour(v > 0.0001 ? 17 : v < -0.0001 ? 18 : 20); }

void SendCode(CWnd* frame, UINT message, const std::string& code, LPARAM lParam) {
  // The message carries the address of this local string, which works because SendMessage returns
  // only after the handler has run; a receiver that needs the code later must copy it.
  const CString text(code.c_str());
  if (frame) frame->SendMessage(message, WPARAM(&text), lParam);
}

bool Inside(const RECT& r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// ---- a list ----

CRankingWnd::CRankingWnd(CRankingView* view, const char* title) : view_(view), title_(title) {
  // The list puts its own rows in order and paints them before passing the message up, because the
  // view then requests data for the rows now visible. The control id is replaced by the list's
  // own.
  MapMessage(CHeaderWnd::kSortChanged, [this](WPARAM, LPARAM l) -> LRESULT {
    Sort();
    RedrawNow(0);
    if (CWnd* parent = GetParent()) parent->SendMessage(CHeaderWnd::kSortChanged, WPARAM(GetDlgCtrlID()), l);
    return 0;
  });
  MapMessage(WM_SCROLLSTRIP_POS, [this](WPARAM, LPARAM) -> LRESULT {
    RedrawNow(0);
    return 0;
  });
}

CRankingWnd::~CRankingWnd() {
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back in before the members are destroyed.
  if (buffer_.GetSafeHdc() && bufferOld_) buffer_.SelectObject(bufferOld_);
}

RankRecordStore* CRankingWnd::GetRecordStore() { return view_ ? &view_->Store() : nullptr; }

bool CRankingWnd::AcceptCode(const char* code) {
  static const RankAShareFilter aShares;
  return filter_ ? filter_->Accept(code) : aShares.Accept(code);
}

bool CRankingWnd::IsSortedByChange() { return header_.GetSortKind() == kRankChange; }

// rows_ holds record indexes of the store in display order. It is a snapshot: after new values or
// another filter the list shows the old order until this runs again.
void CRankingWnd::Sort() {
  RankRecordStore* store = GetRecordStore();
  const int kind = header_.GetSortKind();
  if (!store || kind < 0) {
    rows_.clear();
    return;
  }
  static const RankAShareFilter aShares;
  rows_ = SortRankRows(*store, kind, header_.GetSortDirection() != 0, filter_ ? filter_ : &aShares);
}

int CRankingWnd::GetTopRow() const {
  const int pos = const_cast<CScrollWnd&>(strip_).ScrollRecord().nPos;
  // The strip may still hold a position from a longer list: 300 with 50 rows gives 49, and an
  // empty list gives 0.
  return std::clamp(pos, 0, std::max(0, int(rows_.size()) - 1));
}

// Appends without clearing, so that the view can gather several lists in one vector. The count
// comes from the last full paint, which sets drawn_.
void CRankingWnd::GetVisibleRecordIndexes(std::vector<unsigned>& out) {
  const int top = GetTopRow();
  for (int i = top; i < top + drawn_ && i < int(rows_.size()); ++i) out.push_back(rows_[size_t(i)]);
}

// Takes a row counted from the top of the visible part and gives null for -1, for a place below
// the last row or for an index beyond the store, so callers can pass hot_ unchecked. The pointer
// lasts only while the store does not grow.
RankRecord* CRankingWnd::RecordOfRow(int visibleRow) {
  RankRecordStore* store = GetRecordStore();
  const int row = GetTopRow() + visibleRow;
  if (!store || visibleRow < 0 || row >= int(rows_.size()) || int(rows_[size_t(row)]) >= store->GetSize()) return nullptr;
  return &store->At(int(rows_[size_t(row)]));
}

// The order strip, title, header, rows is relied on by index in CreateChildren, OnSize, Draw and
// RowsRect.
void CRankingWnd::CalcLayout(const RECT& r, CRectArray& out) {
  out.RemoveAll();
  const RECT strip{r.right - kStripWidth, r.top, r.right, r.bottom};
  const RECT title{r.left, r.top, strip.left, r.top + kTitleHeight};
  const RECT header{r.left, title.bottom, strip.left, title.bottom + kHeaderHeight};
  out.Add(strip);
  out.Add(title);
  out.Add(header);
  out.Add(RECT{r.left, header.bottom, strip.left, r.bottom});
}

RECT CRankingWnd::RowsRect() const {
  RECT client{};
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  CRectArray rects;
  const_cast<CRankingWnd*>(this)->CalcLayout(client, rects);
  return rects[3];
}

void CRankingWnd::CreateChildren(const CRectArray& rects) {
  if (rects.GetSize() < 4) return;
  // A child that already has a window is left alone, so a second call neither creates it twice nor
  // resets its scroll position or sort column.
  if (!::IsWindow(strip_.m_hWnd) && strip_.CreateChild(rects[0], this, NextPanelId(), TRUE)) {
    strip_.ScrollRecord().nMin = strip_.ScrollRecord().nMax = strip_.ScrollRecord().nPos = 0;
  }
  if (!::IsWindow(header_.m_hWnd) && header_.CreateChild(rects[2], this, NextPanelId(), TRUE)) {
    std::vector<RankColumn> columns;
    const int sortColumn = GetColumns(columns);
    header_.SetColumns(columns, sortColumn);
  }
}

void CRankingWnd::OnSize(UINT type, int cx, int cy) {
  CBaseWnd::OnSize(type, cx, cy);
  Invalidate(FALSE);
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  if (::IsWindow(strip_.m_hWnd)) strip_.MoveWindow(&rects[0]);
  if (::IsWindow(header_.m_hWnd)) header_.MoveWindow(&rects[2]);
}

void CRankingWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  DrawTitle(dc, rects[1]);
  DrawRows(dc, rects[3]);
}

void CRankingWnd::OnPaint() {
  CPaintDC dc(this);
  PaintAll(&dc);
}

// Paints at once through a client context instead of waiting for WM_PAINT; the argument is not
// used. The child windows paint themselves and are only invalidated.
void CRankingWnd::RedrawNow(int) {
  if (!::IsWindow(m_hWnd)) return;
  {
    CClientDC dc(this);
    // A data message mostly changes a row or none: only the rows whose
    // texts changed are painted again, while the rest of the picture
    // stands as it was.
    if (!PaintChangedRows(&dc)) PaintAll(&dc);
  }
  if (::IsWindow(strip_.m_hWnd)) strip_.Invalidate(FALSE);
  if (::IsWindow(header_.m_hWnd)) header_.Invalidate(FALSE);
}

// Makes the back buffer match the client size, reusing it while the size holds. It returns false
// for an empty client area or when GDI refuses, and then nothing may be painted.
bool CRankingWnd::PrepareBuffer(const RECT& client) {
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return false;
  if (buffer_.GetSafeHdc() && bufferSize_.cx == w && bufferSize_.cy == h) return true;
  if (buffer_.GetSafeHdc()) {
    // The order matters: the bitmap must leave the context before it can be deleted.
    buffer_.SelectObject(bufferOld_);
    bufferBitmap_.DeleteObject();
    buffer_.DeleteDC();
  }
  CClientDC screen(this);
  if (!buffer_.CreateCompatibleDC(&screen)) return false;
  if (!bufferBitmap_.CreateCompatibleBitmap(&screen, w, h)) {
    // Dropping the context as well makes the next call build both parts anew instead of taking a
    // buffer without a bitmap.
    buffer_.DeleteDC();
    return false;
  }
  bufferOld_ = buffer_.SelectObject(&bufferBitmap_);
  bufferSize_ = CSize(w, h);
  return true;
}

void CRankingWnd::PaintAll(CDC* target) {
  RECT client{};
  GetClientRect(&client);
  // The keys are cleared first, so that if the buffer cannot be made PaintChangedRows finds no
  // frame and refuses, leading back to a full paint.
  shownFrame_.clear();
  shownRows_.clear();
  if (!PrepareBuffer(client)) return;
  Draw(&buffer_);
  // The keys are taken after Draw because DrawRows settles the scroll position and the number of
  // rows drawn.
  shownFrame_ = FrameKey();
  for (int i = 0; i < drawn_; ++i) shownRows_.push_back(RowKey(i));
  target->BitBlt(0, 0, bufferSize_.cx, bufferSize_.cy, &buffer_, 0, 0, SRCCOPY);
}

// Gathers what affects more than one row: client size, top row, hovered row, row count, the
// colours in use and the column edges. Any difference forces a full paint, so something new that
// changes the look of the whole list must be added here.
std::vector<int> CRankingWnd::FrameKey() {
  RECT client{};
  GetClientRect(&client);
  std::vector<int> key = {int(client.right), int(client.bottom), GetTopRow(), hot_, int(rows_.size())};
  for (int index : {15, 16, 17, 18, 20, 24, 25}) key.push_back(int(Colour(index)));
  const CRectArray& cells = header_.GetColumnRects();
  for (int c = 0; c < cells.GetSize(); ++c) {
    key.push_back(cells[c].left);
    key.push_back(cells[c].right);
  }
  return key;
}

// Updates buffer and screen row by row and returns false when only a full paint will do. It relies
// on the screen still showing the last picture, since unchanged rows are not copied again.
bool CRankingWnd::PaintChangedRows(CDC* target) {
  RECT client{};
  GetClientRect(&client);
  if (shownFrame_.empty() || !buffer_.GetSafeHdc() || bufferSize_.cx != client.right - client.left ||
      bufferSize_.cy != client.bottom - client.top || FrameKey() != shownFrame_)
    return false;
  const RECT r = RowsRect();
  const int top = GetTopRow();
  // The rows that fit, as the full paint counts them.
  int fit = 0;
  // This loop must stay in step with the one in DrawRows; if the counts differ, rows have appeared
  // or gone and the stored keys no longer line up.
  for (int y = r.top + 4; y < r.bottom - kRowHeight && top + fit < int(rows_.size()); y += kRowHeight) ++fit;
  if (fit != drawn_ || int(shownRows_.size()) != fit) return false;
  CFont* old = SelectSimSunFont(&buffer_, 14);
  buffer_.SetBkMode(TRANSPARENT);
  for (int i = 0; i < fit; ++i) {
    std::string key = RowKey(i);
    if (key == shownRows_[size_t(i)]) continue;
    shownRows_[size_t(i)] = std::move(key);
    // The band starts where PaintRow puts its hover fill, 4 pixels above the text, so clearing it
    // removes the old text and highlight of this row.
    const RECT band{r.left, r.top + kRowHeight * i, r.right, r.top + kRowHeight * (i + 1)};
    buffer_.FillSolidRect(&band, Colour(15));
    PaintRow(&buffer_, r, i);
    target->BitBlt(band.left, band.top, band.right - band.left, band.bottom - band.top, &buffer_, band.left, band.top,
                   SRCCOPY);
  }
  // The buffer context is kept between paints, so the alignment and font changed here are put
  // back.
  buffer_.SetTextAlign(TA_LEFT);
  buffer_.SelectObject(old);
  return true;
}

void CRankingWnd::DrawTitle(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, Colour(15));
  CFont* old = SelectSimSunFont(dc, 14);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_CENTER);
  dc->SetTextColor(Colour(25));
  dc->TextOut((r.left + r.right) / 2, r.top + (r.bottom - r.top - 14) / 2, title_);
  dc->SetTextAlign(TA_LEFT);
  dc->SelectObject(old);
  DrawLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, Colour(16), 1, 0);
}

void CRankingWnd::DrawRows(CDC* dc, const RECT& r) {
  dc->FillSolidRect(&r, Colour(15));
  DrawLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, Colour(16), 1, 0);
  SCROLLINFO& bar = strip_.ScrollRecord();
  bar.nMin = 0;
  // The range runs over row indexes, so the last row can be scrolled to the top: 30 rows give 0 to
  // 29. The clamped position is written back to the strip.
  bar.nMax = rows_.size() < 2 ? 0 : int(rows_.size()) - 1;
  bar.nPos = std::clamp(bar.nPos, bar.nMin, bar.nMax);
  const int top = bar.nPos;
  CFont* old = SelectSimSunFont(dc, 14);
  dc->SetBkMode(TRANSPARENT);
  int drawn = 0;
  // A row is drawn only if a whole row height remains below its start, so no cut-off row appears
  // at the bottom.
  for (int y = r.top + 4; y < r.bottom - kRowHeight && top + drawn < int(rows_.size()); y += kRowHeight, ++drawn)
    PaintRow(dc, r, drawn);
  dc->SetTextAlign(TA_LEFT);
  dc->SelectObject(old);
  drawn_ = drawn;
}

void CRankingWnd::PaintRow(CDC* dc, const RECT& r, int visibleRow) {
  const int y = r.top + 4 + kRowHeight * visibleRow;
  if (visibleRow == hot_) {
    const RECT lit{r.left + 1, y - 4, r.right - 1, y - 4 + kRowHeight};
    dc->FillSolidRect(&lit, RankHoverColour(Colour(15)));
  }
  const std::vector<RankColumn>& columns = header_.GetColumns();
  // The rectangles are in the header's own coordinates. They fit here because the header begins at
  // the list's left edge; only left and right are taken from them.
  const CRectArray& cells = header_.GetColumnRects();
  RankRecord* record = RecordOfRow(visibleRow);
  for (int c = 0; c < int(columns.size()) && c < cells.GetSize(); ++c) {
    const RECT cell{cells[c].left, y, cells[c].right, y + kRowHeight};
    if (columns[size_t(c)].kind == kRankRowNumber) {
      char number[16];
      // The number is the place in the list counted from 1, not a property of the record: with top
      // row 10 the first visible row shows 11.
      std::snprintf(number, sizeof number, "%d", GetTopRow() + visibleRow + 1);
      dc->SetTextAlign(TA_RIGHT);
      dc->SetTextColor(Colour(25));
      dc->TextOut(cell.right, cell.top, number);
    } else if (record) {
      DrawCell(dc, cell, columns[size_t(c)].kind, *record);
    }
  }
}

// Builds a string that changes whenever the row would look different. The separator keeps
// neighbouring cells apart, so "1" and "23" do not read like "12" and "3".
std::string CRankingWnd::RowKey(int visibleRow) {
  std::string key = std::to_string(GetTopRow() + visibleRow);
  if (visibleRow == hot_) key += '*';
  RankRecord* record = RecordOfRow(visibleRow);
  if (!record) return key;
  for (const RankColumn& column : header_.GetColumns()) {
    char text[64];
    COLORREF colour = 0;
    CellText(column.kind, *record, text, sizeof text, &colour);
    key += '\x1f';
    key += text;
    // The colour belongs in the key because rounding can hide a change: 0.004 and 0 both show as
    // "0.00" but differ in colour.
    key += std::to_string(colour);
  }
  return key;
}

// Text and colour come from this one place for both RowKey and DrawCell, so the comparison cannot
// disagree with what is drawn. Text longer than the buffer is cut, and the colour set first stands
// for code and name.
void CRankingWnd::CellText(int kind, RankRecord& record, char* text, size_t size, COLORREF* colour) {
  *colour = Colour(24);
  switch (kind) {
    case kRankCode:
      // The four characters of the market tag are skipped, so "SHHQ600000" shows as "600000"; a
      // key with nothing after the tag shows empty.
      std::snprintf(text, size, "%s", record.code.size() < 5 ? "" : record.code.c_str() + 4);
      break;
    case kRankName:
      std::snprintf(text, size, "%s", RankShownName(record).c_str());
      break;
    case kRankChange: {
      const float change = RefreshRankChange(record);
      // An unset change shows as "--" in the neutral colour, not as the huge negative number that
      // stands for it.
      if (change > kRankUnsetChange) std::snprintf(text, size, "%.2f", double(change));
      else std::snprintf(text, size, "--");
      *colour = SignColour(change > kRankUnsetChange ? change : 0);
      break;
    }
    case kRankRowNumber:
      text[0] = 0;
      break;
    default: {
      const float v = RankValue(record, kind);
      std::snprintf(text, size, "%.2f", double(v));
      *colour = SignColour(v);
      break;
    }
  }
}

void CRankingWnd::DrawCell(CDC* dc, const RECT& cell, int kind, RankRecord& record) {
  char text[64] = {};
  COLORREF colour = 0;
  CellText(kind, record, text, sizeof text, &colour);
  // Right-aligned at 3 pixels in from the column's right edge; a text wider
  // than the column keeps its start and ends in "…" instead of running over
  // the column on its left.
  dc->SetTextAlign(TA_LEFT);
  dc->SetTextColor(colour);
  RECT room{cell.left, cell.top, cell.right - 3, cell.bottom};
  dc->DrawText(text, -1, &room, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CRankingWnd::OnMouseMove(UINT flags, CPoint point) {
  if (!tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    tracking_ = ::TrackMouseEvent(&track) ? TRUE : FALSE;
  }
  const RECT rows = RowsRect();
  // This is a place on the screen, not a list index, and it may lie below the last row;
  // RecordOfRow sorts that out.
  const int hot = Inside(rows, point) ? (point.y - rows.top) / kRowHeight : -1;
  if (hot != hot_) {
    hot_ = hot;
    RedrawNow(0);
  }
  CBaseWnd::OnMouseMove(flags, point);
}

void CRankingWnd::OnMouseLeave() {
  tracking_ = FALSE;
  if (hot_ != -1) {
    hot_ = -1;
    RedrawNow(0);
  }
}

void CRankingWnd::OnLButtonDown(UINT flags, CPoint point) {
  const DWORD now = ::GetTickCount();
  // The double click is recognised here from two presses on the same visible row within
  // kDoubleClickMs. Presses outside the rows have row -1 and do not count.
  if (lastClickRow_ >= 0 && lastClickRow_ == hot_ && wp::TickDiff(now, lastClick_) < kDoubleClickMs && RecordOfRow(hot_))
    OpenRow(hot_);
  else
    RedrawNow(0);
  lastClick_ = now;
  lastClickRow_ = hot_;
  CBaseWnd::OnLButtonDown(flags, point);
}

void CRankingWnd::OpenRow(int visibleRow) {
  RankRecordStore* store = GetRecordStore();
  if (!store || !view_) return;
  CDocument* doc = view_->GetDocument();
  // This view goes into the history before the other one is shown, so that going back leads here.
  QuoteListShell().AppendViewHistory(doc, view_->GetRuntimeClass());
  CSPStringArray codes;
  // The whole list is handed over in display order, not just the visible part, so the position
  // passed below is the top row plus the visible row.
  for (unsigned index : rows_)
    if (int(index) < store->GetSize()) codes.Add(store->At(int(index)).code.c_str());
  CStProfile& profile = AfxGetProfile();
  profile.SetCurrentStockList(codes, GetTopRow() + visibleRow, 2);
  profile.SetRealTimeChartCount(1);
  QuoteListShell().ShowIntradayMinuteChart(doc);
}

void CRankingWnd::OnRButtonDown(UINT flags, CPoint point) {
  CBaseWnd::OnRButtonDown(flags, point);
  if (hot_ >= 0 && RecordOfRow(hot_)) OfferRow(hot_, point);
}

void CRankingWnd::OfferRow(int visibleRow, CPoint point) {
  RankRecord* record = RecordOfRow(visibleRow);
  if (!record) return;
  // Name and code are copied because the menu runs its own message loop, in which arriving data
  // can alter the store while the menu is open.
  const std::string name = RankShownName(*record);
  const std::string code = record->code;
  char text[300];
  CMenu menu, groups;
  if (!menu.CreatePopupMenu() || !groups.CreatePopupMenu()) return;
  std::snprintf(text, sizeof text, "\"%s\" 加入自选股", name.c_str());
  menu.AppendMenu(MF_STRING, kMenuAddFavourite, text);
  groups.AppendMenu(MF_STRING, kNewGroup, "新建组");
  groups.AppendMenu(MF_STRING, kNoGroup, "无分组");
  std::snprintf(text, sizeof text, "\"%s\" 添加到分组", name.c_str());
  // Detach hands the submenu to the outer menu, which destroys it with itself; without it both
  // objects would destroy the same handle. Position 1 puts it below the favourites item.
  menu.InsertMenu(1, MF_BYPOSITION | MF_POPUP, UINT_PTR(groups.Detach()), text);
  if (CMenu* sub = menu.GetSubMenu(1)) QuoteListShell().FillDynamicMenu(sub);
  ClientToScreen(&point);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command, and 0 when the
  // menu is dismissed.
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, this));
  CWnd* frame = GetTopLevelFrame();
  if (chosen == kMenuAddFavourite) SendCode(frame, WM_ADD_MY_STOCK, code, 0);
  else if (chosen == kNewGroup && frame) frame->SendMessage(WM_COMMAND, kNewGroup, 0);
  else if (chosen >= kFirstGroup && chosen <= kLastGroup) SendCode(frame, WM_ADD_PLATE_STOCK, code, LPARAM(chosen - kFirstGroup));
}

namespace {

// The weights of these shared columns add up to 0.75. The change column is the only sortable one
// among them.
std::vector<RankColumn> FirstColumns() {
  return {{"序号", 0.08f, FALSE, kRankRowNumber},
          {"代码", 0.2f, FALSE, kRankCode},
          {"名称", 0.26f, FALSE, kRankName},
          {"涨跌幅%", 0.21f, TRUE, kRankChange}};
}

}  // namespace

int CRankingWndPureBuy::GetColumns(std::vector<RankColumn>& out) {
  out = FirstColumns();
  for (const RankColumn& c : std::vector<RankColumn>{{"1天‰", 0.25f, TRUE, kRankDay1},
                                                     {"3天‰", 0.25f, TRUE, kRankDay3},
                                                     {"5天‰", 0.25f, TRUE, kRankDay5},
                                                     {"10天‰", 0.25f, TRUE, kRankDay10},
                                                     {"资金速率", 0.25f, TRUE, kRankSpeed},
                                                     {"笔均净额", 0.25f, TRUE, kRankAvgNet}})
    out.push_back(c);
  // Index 4 is the first column after the four shared ones, so this list starts sorted by the
  // one-day value. The weights total 2.25, and as the header divides by the sum, each value column
  // gets a ninth of the width.
  return 4;
}

int CRankingWndMoneySpeed::GetColumns(std::vector<RankColumn>& out) {
  out = FirstColumns();
  out.push_back({"资金速率", 0.25f, TRUE, kRankSpeed});
  // The single value column brings the weights to 1 and is the initial sort column.
  return 4;
}

int CRankingWndAvgAmount::GetColumns(std::vector<RankColumn>& out) {
  out = FirstColumns();
  out.push_back({"笔均净额(万元)", 0.25f, TRUE, kRankAvgNet});
  return 4;
}

// ---- the view ----

CRankingView::CRankingView()
    : batchMessage_(RegisterWindowMessage(kStkReceiverBatchDataMessage)),
      dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
  MapMessage(batchMessage_, [this](WPARAM w, LPARAM l) { return OnBatchData(w, l); });
  // ChangeScope receives the index of the selected tab, so the order of the tabs must agree with
  // its cases.
  for (const char* tab : {"全景", "板块.", "条件选股.", "自选股"}) strip_.AddTab(tab);
  // The order of the lists fixes their places: list i gets rectangle i + 1 of CalcLayout, that is
  // the upper half, the lower left and the lower right.
  lists_.push_back(std::make_unique<CRankingWndPureBuy>(this));
  lists_.push_back(std::make_unique<CRankingWndMoneySpeed>(this));
  lists_.push_back(std::make_unique<CRankingWndAvgAmount>(this));
  // The lists keep only a pointer to the filter, so it must be an object that lives as long as
  // they use it; the view's members serve for that.
  for (auto& list : lists_) list->SetFilter(&aShares_);
  MapViewQuestions(*this, "动态选股", kCommandId);
  // Live data only repaints: the rows read their changes from the stock container, and their order
  // is left until the next sort.
  MapMessage(dataMessage_, [this](WPARAM w, LPARAM) -> LRESULT {
    for (auto& list : lists_) list->RedrawNow(int(w));
    return 0;
  });
  MapMessage(CHeaderWnd::kSortChanged, [this](WPARAM, LPARAM) -> LRESULT {
    Refresh();
    return 0;
  });
}

CRankingView::~CRankingView() = default;

HRESULT CRankingView::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != IID_IDataSubscription) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IDataSubscription*>(this);
  return S_OK;
}

void CRankingView::CalcLayout(const RECT& r, CRectArray& out) {
  out.RemoveAll();
  const RECT strip{r.left, r.top, r.right, r.top + kStripHeight};
  const RECT upper{r.left, strip.bottom, r.right, strip.bottom + int((r.bottom - r.top - kStripHeight) * 0.5)};
  // Halves are truncated and the neighbour starts at the computed edge, so no gap remains: a width
  // of 1001 splits into 500 and 501.
  const RECT left{r.left, upper.bottom, r.left + int((r.right - r.left) * 0.5), r.bottom};
  out.Add(strip);
  out.Add(upper);
  out.Add(left);
  out.Add(RECT{left.right, upper.bottom, r.right, r.bottom});
}

int CRankingView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  strip_.CreateChild(rects[0], this, kStripId, TRUE);
  for (size_t i = 0; i < lists_.size(); ++i) lists_[i]->CreateChild(rects[int(i) + 1], this, NextPanelId(), TRUE);
  if (INetAsyncRequest* request = GetNetRequest()) {
    // OnDestroy must unregister with the same key, and does so before the base class runs, while
    // the window handle still stands.
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  return 0;
}

void CRankingView::OnDestroy() {
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  KillTimer(kRefreshTimer);
  CView::OnDestroy();
}

void CRankingView::Place() {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  if (::IsWindow(strip_.m_hWnd)) strip_.MoveWindow(&rects[0]);
  for (size_t i = 0; i < lists_.size(); ++i)
    if (::IsWindow(lists_[i]->m_hWnd)) lists_[i]->MoveWindow(&rects[int(i) + 1]);
}

void CRankingView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  Place();
}

void CRankingView::OnDraw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, Colour(15));
}

void CRankingView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // The first update is sent with hint 12 by hand, the only hint on which OnUpdate refreshes.
  OnUpdate(nullptr, 12, nullptr);
}

void CRankingView::OnUpdate(CView*, LPARAM hint, CObject*) {
  if (hint == 12) Refresh();
}

void CRankingView::OnTimer(UINT_PTR id) {
  if (id == kRefreshTimer) Refresh();
}

void CRankingView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  if (activate) {
    // The store is filled before Refresh so that the code order is made from its records. While
    // the requests of FillStore are open, Refresh orders but asks for nothing more. The timer runs
    // only while the view is active.
    if (store_.GetSize() == 0) FillStore();
    Refresh();
    SetTimer(kRefreshTimer, kRefreshMs);
    if (strip_.GetCurSel() == kFavourites) {
      // The group is read again on each activation, since its stocks may have changed while
      // another view was in front.
      LoadFavourites();
      ApplyFilter(&codeSet_);
    }
  } else {
    KillTimer(kRefreshTimer);
  }
  CView::OnActivateView(activate, activated, deactivated);
}

// Refreshes the live change of each record and rewrites the code order from it, largest first.
// Unset changes are hugely negative and so end up last, and equal ones keep the store's order. The
// lists do not move until their Sort reads the new order.
void CRankingView::Reorder() {
  // The codes are sorted as record indexes, so that no string moves.
  std::vector<std::pair<float, int>> byChange;
  byChange.reserve(size_t(store_.GetSize()));
  for (int i = 0; i < store_.GetSize(); ++i) byChange.push_back({RefreshRankChange(store_.At(i)), i});
  std::stable_sort(byChange.begin(), byChange.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string>& ordered = store_.OrderedCodes();
  ordered.resize(byChange.size());
  for (size_t k = 0; k < byChange.size(); ++k) ordered[k] = store_.At(byChange[k].second).code;
}

int CRankingView::TradeDate() const {
  IStkReceiver* receiver = GetStkReceiver();
  const uint32_t date = receiver ? receiver->GetTradeDate() : 0;
  // A missing receiver or a value too small to be a date in YYYYMMDD form falls back to the market
  // date.
  return date > 19000000 ? int(date) : wp::MarketDate();
}

// Brings the change order up to date and then requests today's flow and quotes for the visible
// rows. The reordering happens on each call, even when the rest returns early for want of a
// connection or because requests are still open.
void CRankingView::Refresh() {
  Reorder();
  INetAsyncRequest* request = GetNetRequest();
  // The producer's days come first; a refresh not yet answered is not
  // asked again, so a slow server does not pile up the timer's requests.
  // An empty last part names no request: one unanswered for long is
  // given up.
  if (!refreshes_.empty() && ++refreshWaits_ > kRefreshPatience && request) {
    // The wait is counted in calls made while a refresh is open, whether from the timer, a sort or
    // an activation. Past the limit the open requests are cancelled, and this same call can go on
    // to ask again.
    for (unsigned id : refreshes_) request->CancelBatch(id, m_hWnd);
    refreshes_.clear();
  }
  if (!request || !::IsWindow(m_hWnd) || !batches_.empty() || !refreshes_.empty()) return;
  refreshWaits_ = 0;
  std::vector<unsigned> shown;
  for (auto& list : lists_) list->GetVisibleRecordIndexes(shown);
  // The same stock may be on show in more than one list; sorting and removing duplicates asks for
  // it once.
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  const uint32_t today = uint32_t(TradeDate());
  std::map<uint32_t, std::vector<BatchItem>> byMarket;
  CStockContainer& stocks = AfxGetStockContainer();
  stocks.Lock();
  for (unsigned i : shown) {
    int at = -1;
    if (int(i) >= store_.GetSize() || !stocks.GetStockInfoByMarketStkCode(store_.At(int(i)).code.c_str(), nullptr, &at))
      continue;
    const CStockInfo& s = stocks.ElementAt(at);
    // A batch request covers one market, so the items are grouped by it. Both dates are today,
    // which limits the answer to the current day.
    byMarket[s.GetMarket()].push_back(BatchItem{s.GetStkID(), today, today});
  }
  stocks.UnLock();
  for (auto& [market, items] : byMarket) {
    for (int kind : {DATAKIND_FUNDFLOW_DAY, DATAKIND_REPORT}) {
      const int id = request->RequestBatch(m_hWnd, items.data(), int(items.size()), market, kind, 0);
      // Only positive ids are kept; a request that was refused must not hold up later refreshes.
      if (id > 0) refreshes_.push_back(unsigned(id));
    }
  }
}

// Puts the A shares of the container into an empty store and requests their flows and quotes. It
// returns TRUE when at least one request was accepted, and does nothing without a connection,
// without a window or with records already there.
BOOL CRankingView::FillStore() {
  INetAsyncRequest* request = GetNetRequest();
  if (!request || store_.GetSize() > 0 || !::IsWindow(m_hWnd)) return FALSE;
  // Three weeks of calendar days hold the last ten trading days but for
  // the longest holidays; the values take the last ten records.
  const int today = TradeDate();
  // Counting back from noon in whole days of 86400 seconds lands at noon of the first day: from
  // the 22nd of a month, 21 days lead to the 1st.
  const int64_t now = quill::mkt::TimeFromCstDateHms(today, 120000);
  const int from = quill::mkt::CstDate(now - 21 * 86400);
  std::map<uint32_t, std::vector<BatchItem>> byMarket;
  CStockContainer& stocks = AfxGetStockContainer();
  stocks.Lock();
  for (int i = 0; i < stocks.GetSize(); ++i) {
    const CStockInfo& s = stocks.ElementAt(i);
    const int type = ClassifySecurityCode(s.GetStockMarketCode());
    // These are the types RankAShareFilter accepts. Stocks of other types get no record, so they
    // stay out of the lists even if a sector or group contains them.
    if (type != 301 && type != 501) continue;
    RankRecord r;
    r.code = s.GetStockMarketCode();
    r.name = s.GetStockName();
    store_.Put(r);
    byMarket[s.GetMarket()].push_back(BatchItem{s.GetStkID(), uint32_t(from), uint32_t(today)});
  }
  stocks.UnLock();
  // Today's quotes too: the changes of the rows and the age of today's
  // flow record come from them.
  for (auto& [market, items] : byMarket) {
    const int id = request->RequestBatch(m_hWnd, items.data(), int(items.size()), market, DATAKIND_FUNDFLOW_DAY, 0);
    if (id > 0) batches_.push_back(unsigned(id));
    // The same items serve for the quotes once their first day is moved to today; this must follow
    // the flow request, which needs the whole span.
    for (BatchItem& item : items) item.fromDate = uint32_t(today);
    const int quotes = request->RequestBatch(m_hWnd, items.data(), int(items.size()), market, DATAKIND_REPORT, 0);
    if (quotes > 0) batches_.push_back(unsigned(quotes));
  }
  return !batches_.empty();
}

// Sorts incoming day records into the per-stock history in days_ and notes the stocks for
// RevalueTouched. No ranking value changes here.
void CRankingView::MergeFlowDays(const SWav2CjData* days, uint32_t count) {
  std::vector<RankFlowDay>* list = nullptr;
  uint32_t listOf = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // A stock's days come one after the other; only the sums the values
    // take are kept.
    if (!list || listOf != days[i].m_dwStockId) {
      list = &days_[days[i].m_dwStockId];
      listOf = days[i].m_dwStockId;
      touched_.push_back(listOf);
    }
    const RankFlowDay day = RankFlowDayOf(days[i]);
    // The history stays ascending by date with one entry per date: a date already present is
    // replaced, which is how today's figures are updated, and a new one is inserted in its place.
    auto at = std::lower_bound(list->begin(), list->end(), day.date,
                               [](const RankFlowDay& d, uint32_t date) { return d.date < date; });
    if (at != list->end() && at->date == day.date) *at = day;
    else list->insert(at, day);
    // Only the newest kFlowDays entries remain. A day older than a full history is inserted at the
    // front and dropped again at once.
    if (list->size() > size_t(kFlowDays)) list->erase(list->begin(), list->end() - kFlowDays);
  }
}

// Recomputes the values of the stocks noted since the last run and empties the note. Stocks with a
// quote but no flow days yet, or unknown to the container, are passed over.
void CRankingView::RevalueTouched() {
  std::sort(touched_.begin(), touched_.end());
  touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
  CStockContainer& stocks = AfxGetStockContainer();
  const uint32_t today = uint32_t(TradeDate());
  stocks.Lock();
  for (uint32_t stkId : touched_) {
    auto days = days_.find(stkId);
    const int at = stocks.IndexOfStkID(stkId);
    if (days == days_.end() || days->second.empty() || at < 0) continue;
    const CStockInfo& info = stocks.ElementAt(at);
    auto known = recordOf_.find(stkId);
    int i = known != recordOf_.end() ? known->second : -1;
    // The remembered record index is trusted only if its code still matches; otherwise it is
    // looked up by code. A failed lookup is stored as -1 and tried again next time.
    if (i < 0 || i >= store_.GetSize() || store_.At(i).code != info.GetStockMarketCode()) {
      i = store_.IndexOf(info.GetStockMarketCode());
      recordOf_[stkId] = i;
    }
    if (i < 0) continue;
    // Today's record is as old as the stock's last quote of the day.
    const RankFlowDay& latest = days->second.back();
    // A quote from another day than the latest flow record says nothing about that record's age,
    // so it is passed as -1.
    const int quoteClock =
        info.m_time > 0 && uint32_t(quill::mkt::CstDate(info.m_time)) == latest.date ? quill::mkt::CstHms(info.m_time) : -1;
    FillRankValues(store_.At(i), days->second, FlowRecordMinutes(latest, today, quoteClock));
  }
  stocks.UnLock();
  touched_.clear();
}

// Takes one part of a batch answer, which may come without a packet. Parts only collect data and
// note stocks; ordering and painting wait for the part marked with 1, which saves sorting the
// lists for each piece.
LRESULT CRankingView::OnBatchData(WPARAM wParam, LPARAM last) {
  const auto* packet = reinterpret_cast<RcvDataPacket*>(wParam);
  // A part holds the days of many stocks, each stock's oldest first; the
  // values are made again once the request's last part is in.
  if (packet && packet->m_pRecords) {
    if (packet->m_nKind == DATAKIND_FUNDFLOW_DAY)
      MergeFlowDays(static_cast<const SWav2CjData*>(packet->m_pRecords), packet->m_nCount);
    if (packet->m_nKind == DATAKIND_REPORT) {
      // Batch parts reach no one else: the quotes go into the stock
      // container, whose change the rows read. A quote also dates today's
      // flow record, so its stock's values are made again.
      const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
      CStockContainer& stocks = AfxGetStockContainer();
      stocks.Lock();
      for (uint32_t i = 0; i < packet->m_nCount; ++i) {
        report_t report;
        // The record is copied out because the bytes of the packet need not be aligned for the
        // struct.
        std::memcpy(&report, bytes + size_t(i) * sizeof report, sizeof report);
        if (!UpdateStockContainerByREPORT(stocks, &report, FALSE)) continue;
        const int at = stocks.IndexOfMarketStkCode(StockKeyView(report.m_szCode));
        // A stock may be noted several times; RevalueTouched removes the duplicates.
        if (at >= 0) touched_.push_back(stocks.ElementAt(at).GetStkID());
      }
      stocks.UnLock();
    }
  }
  if (last != 1) return 0;
  // A last part without records names no request: it ends the oldest.
  std::vector<unsigned>& ids =
      packet ? (std::count(refreshes_.begin(), refreshes_.end(), packet->m_nRequestId) ? refreshes_ : batches_)
             : (batches_.empty() ? refreshes_ : batches_);
  // The id is taken from whichever list holds it. Once both lists are empty, Refresh may ask
  // again.
  if (packet) std::erase(ids, packet->m_nRequestId);
  else if (!ids.empty()) ids.erase(ids.begin());
  RevalueTouched();
  // The lists follow the new values, from the row they show at the top.
  Reorder();
  for (auto& list : lists_) {
    // A list sorted by change reads the code order Reorder has just written, so sorting before it
    // would show the previous ranking.
    list->Sort();
    list->RedrawNow(0);
  }
  return 0;
}

void CRankingView::LoadFavourites() {
  // Clearing comes first, so a missing group leaves an empty set and the lists show no rows. The
  // group name is converted because the container is searched by a code page name.
  codeSet_.Clear();
  CDomainContainer& groups = AfxGetGroupContainer();
  const int i = groups.IndexOf(wp::ToCodePage("自选股").c_str());
  if (i < 0) return;
  const CSPStringArray& codes = groups.ElementAt(i).GetStocks();
  for (int k = 0; k < codes.GetSize(); ++k) codeSet_.Add(codes[k].c_str());
}

void CRankingView::ApplyFilter(const RankScopeFilter* filter) {
  for (auto& list : lists_) {
    list->SetFilter(filter);
    // Sorting is needed even when the pointer stays the same, because the code set behind it may
    // have been refilled.
    list->Sort();
    if (::IsWindow(list->m_hWnd)) list->RedrawNow(0);
  }
}

// Shows the names as a pop-up menu at the cursor and returns the index of the chosen one, or -1. A
// new menu column begins after each kMenuColumn names, which keeps long lists on the screen.
int CRankingView::ChooseName(const std::vector<std::string>& names, const char* last) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return -1;
  for (size_t i = 0; i < names.size(); ++i)
    menu.AppendMenu(MF_STRING | (i > 0 && i % kMenuColumn == 0 ? MF_MENUBARBREAK : 0), kFirstMenuId + UINT(i),
                    names[i].c_str());
  if (last) {
    if (!names.empty()) menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_STRING, kFirstMenuId + UINT(names.size()), last);
  }
  POINT at{};
  ::GetCursorPos(&at);
  const UINT chosen = UINT(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
  if (chosen < kFirstMenuId || chosen >= kFirstMenuId + names.size()) return -1;
  // With five names, the ids from kFirstMenuId to kFirstMenuId + 4 give 0 to 4; other results have
  // already returned -1.
  return int(chosen - kFirstMenuId);
}

void CRankingView::ChangeScope(int tab) {
  // The A-share filter stands unless a case replaces it, so dismissing the menu of the sector or
  // plate tab leaves the lists with all A shares.
  const RankScopeFilter* filter = &aShares_;
  auto fromDomains = [&](CDomainContainer& domains, const char* last) {
    std::vector<std::string> names;
    for (int i = 0; i < domains.GetSize(); ++i) names.push_back(wp::FromCodePage(domains.ElementAt(i).GetName().str()));
    const int chosen = ChooseName(names, last);
    if (chosen < 0) return;
    // The set is emptied only after a choice was made, then filled with the stocks of the chosen
    // domain. The lists see it when ApplyFilter sorts them again.
    codeSet_.Clear();
    const CSPStringArray& codes = domains.ElementAt(chosen).GetStocks();
    for (int k = 0; k < codes.GetSize(); ++k) codeSet_.Add(codes[k].c_str());
    filter = &codeSet_;
  };
  switch (tab) {
    case kSector: fromDomains(AfxGetTradeDomainContainer(), nullptr); break;
    case kPlate: fromDomains(AfxGetPlateStockContainer(), "条件选股..."); break;
    case kFavourites:
      LoadFavourites();
      filter = &codeSet_;
      break;
    default: break;
  }
  ApplyFilter(filter);
}

BOOL CRankingView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only a changed selection in the view's own tab strip is handled here; other notifications go
  // on to the base class.
  if (header && header->idFrom == kStripId && header->code == UINT(TCN_SELCHANGE)) {
    ChangeScope(strip_.GetCurSel());
    *result = 0;
    return TRUE;
  }
  return CView::OnNotify(wParam, lParam, result);
}
