/*
 * Puts the grid model into a window whose contents come from the owner through callbacks that
 * receive userData_; without userData_ no cells are painted. Input changes currentRow_, the marks
 * or the page and invalidates what changed; OnPaint then draws the cells, copies currentRow_ to
 * shownCurrentRow_ and tells the owner about the new row. Keys and clicks start from
 * shownCurrentRow_, the row the user sees. ScrollRows moves the bar and returns the row step,
 * which its callers add to topRow_. A press on a header cell runs message loops of its own for
 * clicking, resizing and dragging.
 */
#include "grid_view.h"

#include <algorithm>
#include <cstdlib>

#include "messages.h"
#include "registry.h"
#include "scroll_bar.h"
#include "song_font.h"

namespace {

constexpr char kGridClass[] = "CGridView";
constexpr int kMinColumnWidth = 30;
// Within this many pixels of either end of the scrolling header a dragged column scrolls the page.
constexpr int kDragScrollMargin = 50;
// The counter has to exceed this number, so one column is scrolled on the eleventh mouse move in
// the margin and the count then starts again.
constexpr int kDragScrollEvery = 10;

// Rectangles that merely touch do not intersect, and the empty markers of the model meet no client
// area.
bool Intersects(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rows per wheel notch as the desktop settings give them; 3 without them.
int ReadWheelLines() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return 3;
  char buffer[128] = {};
  // One byte is held back so that the text stays zero-terminated for strtoul whatever the registry
  // returns.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG r = RegQueryValueEx(key, "WheelScrollLines", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return 3;
  // A stored -1 comes through the unsigned conversion as -1 again, which OnMouseWheel takes as one
  // page per notch. Text without a number gives 0, and the wheel then scrolls nothing.
  return int(std::strtoul(buffer, nullptr, 10));
}

}  // namespace

CGridView::CGridView() {
  WNDCLASS wc{};
  // The window class is registered once and found again by later grids. It has no background
  // brush, so Windows itself paints nothing behind the cells.
  if (!::GetClassInfo(nullptr, kGridClass, &wc)) {
    wc = WNDCLASS{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kGridClass;
    ::RegisterClass(&wc);
  }
  Init();
}

CGridView::~CGridView() {
  widths_.clear();
  selection_.clear();
}

// Everything the owner sets, callbacks and userData_ included, goes back to its default, so the
// owner has to fill these in afterwards. Just the font's description is prepared here; OnCreate
// builds the font from it.
void CGridView::Init() {
  currentRow_ = -1;
  userData_ = 0;
  m_callbacks = GridCallbacks{};
  style_ = GVS_DEFAULT;
  headerRowHeight_ = 25;
  defRowHeight_ = 25;
  shownCurrentRow_ = -1;
  rows_ = 20;
  columns_ = 14;
  fixedRows_ = 1;
  fixedColumns_ = 1;
  wheelLines_ = ReadWheelLines();
  defColumnWidth_ = 70;
  backgroundColour_ = 0xFFFFFF;
  focusColour_ = 0;
  lineColour_ = 0x7F7F7F;
  fixedLineColour_ = 0;
  focusPenStyle_ = PS_DOT;
  widths_.assign(size_t(columns_), DWORD(defColumnWidth_));
  heights_.clear();
  selection_.assign(size_t(rows_), 0);
  topRow_ = fixedRows_;
  leftColumn_ = fixedColumns_;
  dragScrollCount_ = 0;
  fontRecord_ = SongFontRecord(12, GB2312_CHARSET, 6);  // natural ClearType quality
}

BOOL CGridView::CreateGrid(DWORD windowStyle, const RECT& rect, CWnd* parent, UINT id) {
  return Create(kGridClass, nullptr, windowStyle, rect, parent, id);
}

BOOL CGridView::PreCreateWindow(CREATESTRUCT& cs) {
  // The constructor registers the class with a null instance, and the window is created with the
  // same one.
  cs.hInstance = nullptr;
  return CWnd::PreCreateWindow(cs);
}

void CGridView::SetColors(COLORREF background, COLORREF line, COLORREF fixedLine, COLORREF focus) {
  backgroundColour_ = background;
  lineColour_ = line;
  fixedLineColour_ = fixedLine;
  focusColour_ = focus;
}

CScrollBar* CGridView::GetScrollBarCtrl(int bar) const {
  if (m_callbacks.scrollBarControl) return m_callbacks.scrollBarControl(userData_, bar);
  return CWnd::GetScrollBarCtrl(bar);
}

LRESULT CGridView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The owner sees each message first and ends its handling by returning nonzero, with its own
  // result. WM_NCDESTROY is kept from it, so that the base class is sure to get the window's last
  // message.
  if (userData_ && message != WM_NCDESTROY && m_callbacks.windowProc) {
    LRESULT result = 0;
    if (m_callbacks.windowProc(userData_, m_hWnd, message, wParam, lParam, &result)) return result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- selection and scrolling by the owner ----

void CGridView::ClearSelection(BOOL redraw) {
  // The rows have to be invalidated while their marks still exist, because IsRowSelected picks
  // them out. The current row is not changed here.
  if (redraw && ::IsWindow(m_hWnd)) {
    const int page = GetPageRows();
    for (int row = topRow_; row < rows_ && row < topRow_ + page; ++row)
      if (IsRowSelected(row)) InvalidateRows(row, 1);
  }
  ClearSelectionBytes();
}

UINT CGridView::GetCellState(int row, int column) const {
  if (row < fixedRows_) return GVCS_FIXED;
  // The current row counts as selected even when its byte in the selection array is clear. Marks
  // in a fixed column are combined with the fixed state, while fixed rows show no selection at
  // all.
  const UINT marked = row == currentRow_ ? GVCS_SELECTED | GVCS_CURRENT : IsRowSelected(row) ? GVCS_SELECTED : 0;
  return column < fixedColumns_ ? marked | GVCS_FIXED : marked;
}

void CGridView::InvalidateCell(int row, int column) {
  if (!::IsWindow(m_hWnd)) return;
  const RECT r = GetCellClientRect(row, column);
  if (!IsEmpty(r)) InvalidateRect(&r, FALSE);
}

// Rows below the page give an empty rectangle and are skipped, so callers need not check
// visibility there. Nothing is erased, as painting covers the band again.
void CGridView::InvalidateRows(int row, int count) {
  const RECT r = GetRowsRect(row, count);
  if (!IsEmpty(r)) InvalidateRect(&r, FALSE);
}

void CGridView::SetVScrollPos(int pos) {
  // Only the position is in the mask, so the range and page size set by UpdateScrollBars stay as
  // they are.
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(SB_VERT, &si, TRUE);
}

void CGridView::SetHScrollPos(int pos) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(SB_HORZ, &si, TRUE);
}

// The page start and the bar change, but nothing is invalidated; the scroll handlers do that after
// the call. Without a window there is no page to measure, and any row falls back to the first data
// row.
void CGridView::SetTopRow(int row) {
  row = std::max(row, fixedRows_);
  if (!::IsWindow(m_hWnd)) {
    topRow_ = fixedRows_;
    return;
  }
  topRow_ = std::min(row, GetLastTopRow());
  SetVScrollPos(DataRowsTop(row));
}

void CGridView::SetLeftCol(int column) {
  column = std::max(column, fixedColumns_);
  if (!::IsWindow(m_hWnd)) {
    leftColumn_ = fixedColumns_;
    return;
  }
  leftColumn_ = std::min(column, GetLastLeftCol());
  SetHScrollPos(ScrollColsLeft(column));
  if (m_callbacks.scrolledHorizontally) m_callbacks.scrolledHorizontally(userData_);
}

void CGridView::SetCurRow(int row, BOOL notify) {
  SelectRow(row);
  const int cur = currentRow_;
  // A row above the page becomes the new top row.
  if (cur >= fixedRows_ && cur < topRow_) {
    topRow_ += ScrollRows(topRow_, leftColumn_, cur - topRow_);
  } else {
    const int page = GetPageRows();
    if (cur > topRow_ + page - 1) {
      // One row more than needed is scrolled, because the last row of a page may be cut off. With
      // top row 1, a page of 10 and row 11, d is 2; the page then starts at 3, and row 11 is the
      // last but one.
      const int d = cur - topRow_ - page + 2;
      if (d != 0) topRow_ += ScrollRows(topRow_, leftColumn_, d);
    }
  }
  if (::IsWindow(m_hWnd)) {
    InvalidateAll();
    UpdateWindow();
  }
  // UpdateWindow may already have painted, in which case OnPaint has taken over the row and called
  // the owner. Otherwise it is recorded here, also when notify is off, so that a later paint does
  // not report it.
  if (m_callbacks.currentRowChanged && currentRow_ != shownCurrentRow_) {
    shownCurrentRow_ = currentRow_;
    if (notify) m_callbacks.currentRowChanged(userData_, shownCurrentRow_);
  }
}

void CGridView::RecalcSizes() {
  RECT client{};
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  if (rows_ < 1 || columns_ < 1) return;
  const RECT extent = GetScrollExtent();
  scrollWidth_ = extent.right;
  scrollHeight_ = extent.bottom;
  // Without a window there is no client area to measure, so the extents alone are refreshed.
  if (::IsWindow(m_hWnd)) GridModel::RecalcSizes(client.right - client.left, client.bottom - client.top);
}

// Moves the vertical bar for a change of delta rows and returns the change that took effect,
// without touching topRow_ itself. From top row 5 with one fixed row, a delta of -10 is cut to -4,
// which is -100 pixels with rows of 25.
int CGridView::ScrollRows(int top, int, int delta) {
  if (!HasStyle(GVS_VSCROLL)) return 0;
  const int pos = VScrollPos();
  // std::clamp requires that its upper bound is not below the lower one.
  const int last = std::max(GetLastTopRow(), fixedRows_);
  delta = std::clamp(top + delta, fixedRows_, last) - top;
  if (delta == 0) return 0;
  const int px = delta > 0 ? GetRowsHeight(top + delta, top) : -GetRowsHeight(top, top + delta);
  SetVScrollPos(pos + px);
  // A bar that did not move has reached its limit, and the caller then leaves the page where it
  // is.
  return VScrollPos() == pos ? 0 : delta;
}

void CGridView::Scrolled() {
  if (m_callbacks.scrolled) m_callbacks.scrolled(userData_);
}

void CGridView::ScrolledHorizontally() {
  if (m_callbacks.scrolledHorizontally) m_callbacks.scrolledHorizontally(userData_);
}

// ---- painting ----

int CGridView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  ClearSelection(FALSE);
  // A font from an earlier creation is dropped before the handle is filled again.
  font_.DeleteObject();
  font_.CreateFontIndirect(&fontRecord_);
  return 0;
}

// TRUE tells Windows that erasing is done although nothing was drawn, which avoids flicker;
// DrawBackground fills the areas beyond the cells.
BOOL CGridView::OnEraseBkgnd(CDC*) { return HasStyle(GVS_NOERASE) ? TRUE : FALSE; }

// Recomputes the extents on each paint, so changes of row height or column width reach the bars
// without a resize. A direction whose style is off gets the range 0.
void CGridView::UpdateScrollBars() {
  if (rows_ < 1 || columns_ < 1) return;
  const RECT extent = GetScrollExtent();
  scrollWidth_ = extent.right;
  scrollHeight_ = extent.bottom;
  const bool h = HasStyle(GVS_HSCROLL);
  const bool v = HasStyle(GVS_VSCROLL);
  SCROLLINFO hi{sizeof hi, SIF_RANGE | SIF_PAGE, 0, h ? scrollWidth_ : 0, UINT(std::max(dataWidth_, 0)), 0, 0};
  SetScrollInfo(SB_HORZ, &hi, TRUE);
  SCROLLINFO vi{sizeof vi, SIF_RANGE | SIF_PAGE, 0, v ? scrollHeight_ : 0, UINT(std::max(dataHeight_, 0)), 0, 0};
  SetScrollInfo(SB_VERT, &vi, TRUE);
  // A bar appears when the content exceeds the data area and there is more than one scrolling
  // column or row to move through.
  const bool showH = h && dataWidth_ < scrollWidth_ && columns_ - fixedColumns_ > 1;
  const bool showV = v && dataHeight_ < scrollHeight_ && rows_ - fixedRows_ > 1;
  if (HasStyle(GVS_SCROLLBARS)) {
    ShowScrollBar(SB_HORZ, showH);
    ShowScrollBar(SB_VERT, showV);
  } else {
    ShowScrollBar(SB_BOTH, FALSE);
  }
}

void CGridView::OnPaint() {
  // The paint DC is created before the checks below, because it validates the update region;
  // returning without it would bring WM_PAINT again and again.
  CPaintDC dc(this);
  if (!HasStyle(GVS_PAINT) || !userData_) return;
  // The bars come before any drawing, since showing or hiding one changes the client area that the
  // following steps measure.
  UpdateScrollBars();
  DrawBackground(&dc);
  // Lines go in before the cells. Each line lies on the first pixel column or row of the next
  // cell, so a cell that fills its whole rectangle paints over it.
  DrawGridLines(&dc);
  if (!m_callbacks.drawCell) return;
  CFont* oldFont = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
  if (m_callbacks.beforePainting) m_callbacks.beforePainting(userData_, &dc);
  RECT clip{};
  dc.GetClipBox(&clip);
  if (!IsEmpty(clip)) {
    PaintCells(&dc, clip);
    if (currentRow_ != shownCurrentRow_) {
      // The shown row is updated before the callback, so that a repaint caused by the owner does
      // not report the same row again. The focus frame follows because it is drawn around the
      // shown row.
      shownCurrentRow_ = currentRow_;
      if (m_callbacks.currentRowChanged) m_callbacks.currentRowChanged(userData_, shownCurrentRow_);
    }
    DrawFocusFrame(&dc);
  }
  if (m_callbacks.afterPainting) m_callbacks.afterPainting(userData_, &dc);
  if (oldFont) dc.SelectObject(oldFont);
}

RECT CGridView::CellRectForPaint(int row, int column) const {
  RECT r = GetCellClientRect(row, column);
  if (m_callbacks.cellRect) {
    RECT out = r;
    // The owner's rectangle counts only if its pointer is returned; null keeps the model's
    // rectangle, whatever was written into the copy.
    if (RECT* given = m_callbacks.cellRect(&out, userData_, row, column)) r = *given;
  }
  return r;
}

void CGridView::PaintCells(CDC* dc, const RECT& clip) {
  // The page's rows and columns with their client positions, computed once:
  // only the cells that meet the clip box, in rows that meet the clip
  // region, are painted.
  struct Span {
    int index, start, end;
  };
  std::vector<Span> rows, cols;
  const int pageRows = GetPageRows();
  const int pageCols = GetPageCols();
  int y = 0;
  for (int r = 0; r < std::min(fixedRows_, rows_); ++r, y += headerRowHeight_) rows.push_back({r, y, y + headerRowHeight_});
  // The spans hold the fixed rows first and the page's rows after them. This index, and its
  // counterpart for columns, cuts the grid into the four parts painted below.
  const size_t fixedRowSpans = rows.size();
  for (int r = topRow_; r < rows_ && r < topRow_ + pageRows; ++r) {
    const int h = GetRowHeight(r);
    rows.push_back({r, y, y + h});
    y += h;
  }
  int x = 0;
  for (int c = 0; c < std::min(fixedColumns_, columns_); ++c) {
    const int w = GetColWidth(c);
    cols.push_back({c, x, x + w});
    x += w;
  }
  const size_t fixedColSpans = cols.size();
  for (int c = leftColumn_; c < columns_ && c < leftColumn_ + pageCols; ++c) {
    const int w = GetColWidth(c);
    cols.push_back({c, x, x + w});
    x += w;
  }
  // The rows of several pushes painted in one go span a box that holds
  // unchanged rows between them, and a push's changed cells leave the
  // unchanged ones of their row out of the region.
  const auto rowShown = [&](const Span& row) {
    if (row.end <= clip.top || row.start >= clip.bottom) return false;
    const RECT band{clip.left, row.start, clip.right, row.end};
    // The clip box encloses the whole update region, so a row can lie within the box and still
    // need no paint. RectVisible asks about the region itself.
    return dc->RectVisible(&band) != FALSE;
  };
  const auto drawPass = [&](size_t r0, size_t r1, size_t c0, size_t c1) {
    for (size_t ri = r0; ri < r1; ++ri) {
      // With owner-supplied rectangles a cell may reach beyond its own row, so the test by row is
      // left out and each cell is tested on its own.
      if (!m_callbacks.cellRect && !rowShown(rows[ri])) continue;
      for (size_t ci = c0; ci < c1; ++ci) {
        RECT cell = m_callbacks.cellRect ? CellRectForPaint(rows[ri].index, cols[ci].index)
                                         : RECT{cols[ci].start, rows[ri].start, cols[ci].end, rows[ri].end};
        if (!Intersects(cell, clip) || !dc->RectVisible(&cell)) continue;
        m_callbacks.drawCell(userData_, dc, rows[ri].index, cols[ci].index,
                             GetCellState(rows[ri].index, cols[ci].index), cell.left, cell.top, cell.right,
                             cell.bottom);
      }
    }
  };
  // Where the owner's rectangles overlap, later passes paint over earlier ones, so data cells come
  // out on top.
  drawPass(0, fixedRowSpans, 0, fixedColSpans);                      // corner
  drawPass(0, fixedRowSpans, fixedColSpans, cols.size());            // header
  drawPass(fixedRowSpans, rows.size(), 0, fixedColSpans);            // fixed columns
  drawPass(fixedRowSpans, rows.size(), fixedColSpans, cols.size());  // data
}

void CGridView::DrawFocusFrame(CDC* dc) {
  if (!HasStyle(GVS_FOCUSFRAME) || shownCurrentRow_ < 0) return;
  const RECT r = GetRowsRect(shownCurrentRow_, 1);
  RECT client{};
  GetClientRect(&client);
  // A row below the page has an empty rectangle, which ends the drawing here.
  if (!Intersects(r, client)) return;
  CPen pen(focusPenStyle_, 1, focusColour_);
  CPen* old = dc->SelectObject(&pen);
  // The frame lies one pixel inside the row. LineTo leaves out its end point, so the last line
  // back to the start closes the corner.
  dc->MoveTo(r.left + 1, r.top + 1);
  dc->LineTo(r.right - 1, r.top + 1);
  dc->LineTo(r.right - 1, r.bottom - 1);
  dc->LineTo(r.left + 1, r.bottom - 1);
  dc->LineTo(r.left + 1, r.top + 1);
  // The old pen has to be back in the DC before the local pen is destroyed, because GDI does not
  // delete a selected object properly.
  dc->SelectObject(old);
}

void CGridView::DrawBackground(CDC* dc) {
  const COLORREF colour = m_callbacks.backgroundColour ? m_callbacks.backgroundColour(userData_) : backgroundColour_;
  RECT client{};
  GetClientRect(&client);
  // The top row's rectangle supplies the right end of the page's columns. If there is no such row,
  // its right is 0 and the strip covers the whole client area.
  const RECT rows = GetRowsRect(topRow_, 1);
  if (rows.right < client.right) {
    const RECT strip{rows.right, client.top, client.right, client.bottom};
    dc->FillSolidRect(&strip, colour);
  }
  const RECT cols = GetColsRect(leftColumn_, 1);
  if (cols.bottom < client.bottom) {
    // A column off the page reports a bottom of -1, which is raised to 0 so that the strip starts
    // at the client's top.
    const RECT strip{client.left, std::max<LONG>(cols.bottom, 0), client.right, client.bottom};
    dc->FillSolidRect(&strip, colour);
  }
}

void CGridView::DrawGridLines(CDC* dc) {
  if (!HasStyle(GVS_GRIDLINES)) return;
  RECT client{};
  GetClientRect(&client);
  const int fixedW = GetFixedColsWidth();
  const int fixedH = GetFixedRowsHeight();
  const int cellsRight = fixedW + ColsWidth(leftColumn_, columns_ - leftColumn_);
  const int cellsBottom = fixedH + (rows_ > topRow_ ? RowsSpan(topRow_, rows_ - topRow_) : 0);
  // Lines end with the last cell or at the client edge, whichever comes first. When the cells run
  // past the client area, the far sides of the border fall just outside it and do not show.
  const RECT area{client.left, client.top, std::min<LONG>(client.right, cellsRight),
                  std::min<LONG>(client.bottom, cellsBottom)};
  // In this style lines begin at the fixed edge and leave the fixed rows and columns without them.
  const bool fromFixed = HasStyle(GVS_LINESFROMFIXED);
  {
    CPen pen(PS_SOLID, 1, fixedLineColour_);
    CPen* old = dc->SelectObject(&pen);
    if (HasStyle(GVS_BORDER)) {
      dc->MoveTo(0, 0);
      dc->LineTo(area.right, 0);
      dc->LineTo(area.right, area.bottom);
      dc->LineTo(0, area.bottom);
      dc->LineTo(0, 0);
    }
    if (fixedColumns_ > 0) {
      dc->MoveTo(fixedW, fromFixed ? fixedH : 0);
      dc->LineTo(fixedW, area.bottom);
    }
    if (fixedRows_ > 0) {
      dc->MoveTo(fromFixed ? fixedW : 0, fixedH);
      dc->LineTo(area.right, fixedH);
    }
    dc->SelectObject(old);
  }
  CPen pen(PS_SOLID, 1, lineColour_);
  CPen* old = dc->SelectObject(&pen);
  const int pageCols = GetPageCols();
  // Each line stands at the right end of its column: with a fixed width of 70 and columns of 70,
  // the first is at 140.
  int x = fixedW;
  for (int c = leftColumn_; c < columns_ && c < leftColumn_ + pageCols; ++c) {
    x += GetColWidth(c);
    dc->MoveTo(x, fromFixed ? fixedH : 0);
    dc->LineTo(x, area.bottom);
  }
  const int pageRows = GetPageRows();
  int y = fixedH;
  for (int r = topRow_; r < rows_ && r < topRow_ + pageRows; ++r) {
    y += GetRowHeight(r);
    dc->MoveTo(fromFixed ? fixedW : 0, y);
    dc->LineTo(area.right, y);
  }
  dc->SelectObject(old);
}

// ---- window messages ----

void CGridView::OnSize(UINT type, int cx, int cy) {
  if (!HasStyle(GVS_SIZE)) {
    CWnd::OnSize(type, cx, cy);
    return;
  }
  CWnd::OnSize(type, cx, cy);
  if (!::IsWindow(m_hWnd)) return;
  RecalcSizes();
  // When the client area is smaller than the fixed part there is no page to adjust, and the scroll
  // position is kept for the next resize.
  if (dataHeight_ < 0 || dataWidth_ < 0) return;
  // A larger window may show more than is left after the current page, so the page is pulled back
  // to the last start that fills it. A grid at its beginning needs no such step.
  if (topRow_ != fixedRows_ || leftColumn_ != fixedColumns_) {
    leftColumn_ = std::min(leftColumn_, GetLastLeftCol());
    topRow_ = std::min(topRow_, GetLastTopRow());
  }
  // The new row height leaves the scroll extent as it was; UpdateScrollBars brings it up to date
  // at the next paint.
  if (HasStyle(GVS_AUTOROWHEIGHT)) AutoRowHeight();
}

// In a dialog the arrow keys would otherwise move the focus to another control instead of reaching
// OnKeyDown.
UINT CGridView::OnGetDlgCode() { return DLGC_WANTARROWS; }

int CGridView::OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) {
  if (!HasStyle(GVS_CLICKFOCUS)) return 0;
  // Setting the focus on a window that already has it sends no WM_SETFOCUS, so the owner is called
  // directly. In the other case the call comes from OnSetFocus.
  if (CWnd::GetFocus() == this) {
    if (m_callbacks.focus) m_callbacks.focus(userData_);
  } else {
    SetFocus();
  }
  return CWnd::OnMouseActivate(topLevel, hitTest, message);
}

void CGridView::OnSetFocus(CWnd*) {
  if (m_callbacks.focus) m_callbacks.focus(userData_);
}

void CGridView::OnKillFocus(CWnd*) {
  // The parent gets the message too, so it can react when the grid loses the focus as if it had
  // lost it itself.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_KILLFOCUS, 0, 0);
}

void CGridView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (HasStyle(GVS_KEYUPDEFAULT)) CWnd::OnKeyUp(key, repeat, flags);
}

void CGridView::OnTimer(UINT_PTR id) {
  if (userData_ && m_callbacks.timer) m_callbacks.timer(userData_, id);
}

CPoint CGridView::KeyboardMenuPoint() const {
  CPoint at(0, 0);
  const int row = GetCurRow();
  // A current row that is scrolled off the page gives no usable place, and the client's upper left
  // corner is used instead.
  if (row >= fixedRows_ && row < rows_ && row >= topRow_ && row < topRow_ + GetPageRows()) {
    const RECT band = GetRowsRect(row, 1);
    at = CPoint(band.left + 8, (band.top + band.bottom) / 2);
  }
  ClientToScreen(&at);
  return at;
}

void CGridView::OnContextMenu(CWnd* wnd, CPoint screenPoint) {
  // From the keyboard the menu comes up at the current row, where a right
  // click on it would bring it; the owner or the parent gets that point.
  const bool keyboard = screenPoint.x == -1 && screenPoint.y == -1;
  // Windows sends the point (-1, -1) when the menu is asked for by key.
  if (keyboard) screenPoint = KeyboardMenuPoint();
  // The owner's callback comes first. Without it, a child window sends the computed point on to
  // its parent, since the base class would not know about it; a menu asked for by mouse goes to
  // the base class.
  if (m_callbacks.contextMenu)
    m_callbacks.contextMenu(userData_, wnd, screenPoint.x, screenPoint.y);
  else if (CWnd* parent = keyboard && (GetStyle() & WS_CHILD) ? GetParent() : nullptr)
    parent->SendMessage(WM_CONTEXTMENU, WPARAM(m_hWnd), MAKELPARAM(WORD(screenPoint.x), WORD(screenPoint.y)));
  else
    CWnd::OnContextMenu(wnd, screenPoint);
}

BOOL CGridView::OnMouseWheel(UINT flags, short delta, CPoint point) {
  // The steps run after this message, from the grid's own queue.
  if (wheelLines_ == -1) {
    // Counts whole notches: a delta of -240 posts two page steps down, and less than one notch
    // posts none.
    const int n = delta / int(WHEEL_DELTA);
    for (int i = 0; i < std::abs(n); ++i) PostMessage(WM_VSCROLL, n > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    // Multiplying first keeps parts of a notch: with 3 lines, a delta of 60 gives 180 / 120 = 1
    // step, while 30 gives 90 / 120 = 0.
    const int n = delta * wheelLines_ / int(WHEEL_DELTA);
    for (int i = 0; i < std::abs(n); ++i) PostMessage(WM_VSCROLL, n > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  return CWnd::OnMouseWheel(flags, delta, point);
}

int CGridView::TrackPos(int bar, UINT messagePos) {
  // Positions past 65535 pixels (a few thousand rows) do not fit the
  // message; the bar's own record has them whole.
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, &si, SIF_TRACKPOS);
  // The record is used when its low 16 bits agree with the message. A track position of 70000
  // arrives as 4464, matches, and comes back whole. If they differ, the message is followed.
  if ((UINT(si.nTrackPos) & 0xFFFF) == (messagePos & 0xFFFF)) return si.nTrackPos;
  return int(messagePos & 0xFFFF);
}

void CGridView::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  if (!HasStyle(GVS_VSCROLL)) return;
  const int current = VScrollPos();
  switch (code) {
    case SB_LINEUP:
      if (current > 0) {
        const int d = ScrollRows(topRow_, leftColumn_, -1);
        // Returning here also skips Scrolled, so the owner is not told about a scroll that did not
        // happen.
        if (d == 0) return;
        topRow_ += d;
        InvalidateAll();
      }
      break;
    case SB_LINEDOWN:
      if (current < scrollHeight_) {
        const int d = ScrollRows(topRow_, leftColumn_, 1);
        if (d == 0) return;
        // GetLastTopRow can equal the row count when a single row fills the data area, so the new
        // top row is checked to exist before it is taken.
        if (topRow_ + d < rows_) {
          topRow_ += d;
          InvalidateAll();
        }
      }
      break;
    case SB_PAGEUP:
      if (current > 0) {
        const int d = ScrollRows(topRow_, leftColumn_, -GetRowsAbove());
        if (d == 0) return;
        topRow_ += d;
        InvalidateAll();
      }
      break;
    case SB_PAGEDOWN:
      if (current < scrollHeight_) {
        // As many rows as there are fixed rows stay in view. With a page of 10 and one fixed row
        // the step is 9, and the last row of the old page, which may be cut off, becomes the top
        // row.
        const int n = std::min(GetPageRows() - fixedRows_, GetLastTopRow() - topRow_);
        const int d = ScrollRows(topRow_, leftColumn_, n);
        if (d == 0) return;
        if (topRow_ + d < rows_) {
          topRow_ += d;
          InvalidateAll();
        }
      }
      break;
    case SB_THUMBTRACK: {
      // Both positions go into one lookup, so the column is derived from the horizontal bar again
      // along with the row.
      const GridCell cell = CellAtScrollPos(HScrollPos(), TrackPos(SB_VERT, pos));
      if (cell.row != topRow_ || cell.column != leftColumn_) {
        topRow_ = cell.row;
        leftColumn_ = cell.column;
        // The lookup rounds up to a whole row, so the bar is set to the start of that row to match
        // the page.
        SetVScrollPos(GetCellRect(topRow_, leftColumn_).top - GetFixedRowsHeight());
        InvalidateAll();
      }
      break;
    }
    case SB_TOP:
      if (topRow_ > 0) {
        // SetTopRow raises the 0 to the first data row.
        SetTopRow(0);
        const RECT data = GetDataRect();
        InvalidateRect(&data, FALSE);
      }
      break;
    case SB_BOTTOM: {
      const int n = GetPageRows();
      if (rows_ - fixedRows_ > n && topRow_ < rows_ - n) {
        SetTopRow(rows_ - n);
        InvalidateAll();
      }
      break;
    }
    default:
      break;
  }
  Scrolled();
}

void CGridView::OnHScroll(UINT code, UINT pos, CScrollBar*) {
  if (!HasStyle(GVS_HSCROLL)) return;
  const int current = HScrollPos();
  switch (code) {
    case SB_LINELEFT:
      if (current > 0) {
        int next = current - GetColWidth(leftColumn_ - 1);
        // Stepping from column 2 to column 1 sends the bar to its start, so that no remaining
        // pixels keep it away from 0 when column 1 is the first scrolling one.
        if (leftColumn_ == 2 && next > 0) next = 0;
        SetHScrollPos(next);
        // The bar decides whether the step happens: if it stays in place, the page stays too and
        // the owner is not called.
        if (HScrollPos() == current) return;
        leftColumn_ -= 1;
        InvalidateAll();
      }
      break;
    case SB_LINERIGHT:
      if (current < scrollWidth_) {
        SetHScrollPos(current + GetColWidth(leftColumn_));
        if (HScrollPos() == current) return;
        if (leftColumn_ + 1 < columns_) {
          leftColumn_ += 1;
          InvalidateAll();
        }
      }
      break;
    case SB_PAGELEFT:
      if (current > 0) {
        const int n = GetColsLeft();
        // The bar moves by the widths of the n columns before the page, read before leftColumn_
        // changes.
        SetHScrollPos(current - ColsWidth(leftColumn_ - n, n));
        if (HScrollPos() == current) return;
        leftColumn_ -= n;
        InvalidateAll();
      }
      break;
    case SB_PAGERIGHT:
      if (current < scrollWidth_) {
        // One column of the old page stays in view, though at least one column is always asked
        // for: a page of 5 steps by 4. The next line keeps the step from going past the last page
        // start.
        int n = GetPageCols() - 1 > 1 ? GetPageCols() - 1 : 1;
        n = std::min(n, GetLastLeftCol() - leftColumn_);
        SetHScrollPos(current + ColsWidth(leftColumn_, n));
        if (HScrollPos() == current) return;
        if (leftColumn_ + n < columns_) {
          leftColumn_ += n;
          InvalidateAll();
        }
      }
      break;
    case SB_THUMBTRACK: {
      // The mirror of the vertical case: the dragged position gives the column, and the vertical
      // bar's own position gives the row.
      const GridCell cell = CellAtScrollPos(TrackPos(SB_HORZ, pos), VScrollPos());
      if (cell.row != topRow_ || cell.column != leftColumn_) {
        topRow_ = cell.row;
        leftColumn_ = cell.column;
        SetHScrollPos(GetCellRect(topRow_, leftColumn_).left - GetFixedColsWidth());
        InvalidateAll();
      }
      break;
    }
    case SB_LEFT:
      if (leftColumn_ > 0) {
        SetLeftCol(0);
        const RECT data = GetDataRect();
        InvalidateRect(&data, FALSE);
      }
      break;
    case SB_RIGHT: {
      // Sums widths back from the last column until the data area is filled. If all scrolling
      // columns fit, the loop ends before the first of them and the page does not move.
      int sum = 0;
      int column = columns_ - 1;
      for (; column >= fixedColumns_; --column) {
        sum += GetColWidth(column);
        if (sum >= dataWidth_) break;
      }
      if (column > leftColumn_) {
        SetLeftCol(column);
        const RECT data = GetDataRect();
        InvalidateRect(&data, FALSE);
      }
      SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
      GetScrollInfo(SB_HORZ, &si, SIF_RANGE);
      // The bar is sent to the end of its range, whatever position SetLeftCol computed for the
      // column.
      SetHScrollPos(si.nMax);
      break;
    }
    default:
      break;
  }
  ScrolledHorizontally();
}

// ---- keys ----

void CGridView::UndoMove(int cur) {
  ClearSelection(TRUE);
  SelectRow(cur);
}

void CGridView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (!HasStyle(GVS_KEYBOARD)) return;
  // The owner may consume a key by returning nonzero, and neither the grid nor the base class then
  // handles it.
  if (m_callbacks.keyFilter && m_callbacks.keyFilter(userData_, key, repeat, flags)) return;
  const int cur = shownCurrentRow_;
  const bool vscroll = HasStyle(GVS_VSCROLL);
  switch (key) {
    case VK_RETURN:
      if (m_callbacks.doubleClick) m_callbacks.doubleClick(userData_, cur, 0);
      return;
    case VK_PRIOR:
    case VK_NEXT: {
      const bool up = key == VK_PRIOR;
      if (up ? cur <= fixedRows_ : cur >= rows_ - 1) break;
      if (!vscroll) break;
      const int d = ScrollRows(topRow_, leftColumn_, up ? -GetRowsAbove() : GetPageRows() - 1);
      ClearSelectionBytes();
      if (d != 0) {
        // The row moves as far as the page, so it keeps its place on the screen: with row 5 on a
        // page from 1 and d = 9, row 14 is selected on a page from 10.
        SelectRow(cur + d);
        topRow_ += d;
        InvalidateAll();
        Scrolled();
        break;
      }
      // The page cannot scroll further, so the key goes to the very first or last row instead.
      SelectRow(up ? fixedRows_ : rows_ - 1);
      InvalidateAll();
      return;
    }
    case VK_HOME:
      if (cur <= fixedRows_ || !vscroll) break;
      // The step is larger than needed and is cut by ScrollRows. Its result is not used, because
      // the top row is set directly below.
      ScrollRows(topRow_, leftColumn_, 1 - rows_);
      ClearSelectionBytes();
      SelectRow(fixedRows_);
      topRow_ = fixedRows_;
      InvalidateAll();
      Scrolled();
      break;
    case VK_END:
      if (cur >= rows_ - 1 || !vscroll) break;
      ScrollRows(topRow_, leftColumn_, rows_ - 1);
      ClearSelectionBytes();
      SelectRow(rows_ - 1);
      topRow_ = std::max(GetLastTopRow(), fixedRows_);
      InvalidateAll();
      Scrolled();
      break;
    case VK_UP:
    case VK_DOWN:
      // At the first or last row the key goes straight to the base class. Otherwise KeyMove passes
      // it on itself, hence the return.
      if (key == VK_UP ? cur <= fixedRows_ : cur >= rows_ - 1) break;
      KeyMove(key);
      return;
    default:
      break;
  }
  CWnd::OnKeyDown(key, repeat, flags);
}

void CGridView::KeyMove(UINT key) {
  const int cur = shownCurrentRow_;
  const bool up = key == VK_UP;
  // The old row has to be invalidated and unmarked before the new one is selected, or it would
  // keep its mark in multiple selection.
  ClearSelection(TRUE);
  SelectRow(up ? cur - 1 : cur + 1);
  const int top = topRow_;
  const int p = GetPageRows();
  // Scrolls by c rows to bring the new row into view. If the page cannot move, the whole key move
  // is undone and false tells the caller to stop.
  auto scrollOrUndo = [&](int c) {
    const int d = ScrollRows(topRow_, leftColumn_, c);
    if (d == 0) {
      UndoMove(cur);
      return false;
    }
    topRow_ += d;
    InvalidateAll();
    return true;
  };
  if (up) {
    if (cur >= top && cur <= top + p - 1) {
      if (cur == top) {
        if (!scrollOrUndo(-1)) return;
      } else {
        // The row stays on the page, so repainting the old row and the one above it is enough.
        InvalidateRows(cur - 1, 2);
      }
    } else if (cur > top + p - 1) {
      // The old row was below the page; as in SetCurRow, the new one becomes the last but one,
      // where it shows whole.
      const int c = currentRow_ - top - p + 2;
      if (c != 0 && !scrollOrUndo(c)) return;
    } else {
      // The old row was above the page, and the new one becomes the top row.
      if (!scrollOrUndo(currentRow_ - top)) return;
    }
  } else {
    if (cur >= top && cur <= top + p - 2) {
      // The next row is the last of the page and may be cut off, so the page moves already: with
      // top row 1 and a page of 10, going from row 9 to 10 makes 2 the top row.
      if (cur == top + p - 2) {
        const int d = ScrollRows(topRow_, leftColumn_, 1);
        if (d == 0) {
          // The page did not scroll but already reaches the last row, so the move holds and a
          // repaint of the two rows is enough. Elsewhere it is undone.
          if (top + p - 1 >= rows_ - 1) {
            InvalidateRows(cur, 2);
            CWnd::OnKeyDown(key, 1, 0);
          } else {
            UndoMove(cur);
          }
          return;
        }
        topRow_ += d;
        InvalidateAll();
      } else {
        InvalidateRows(cur, 2);
      }
    } else if (cur > top + p - 2) {
      // With top row 1, a page of 10 and the move from row 10 to 11, the step is 2, which leaves
      // row 11 whole above the last row.
      if (!scrollOrUndo(currentRow_ - top - p + 2)) return;
    } else {
      const int c = currentRow_ - top;
      if (c != 0 && !scrollOrUndo(c)) return;
    }
  }
  Scrolled();
  CWnd::OnKeyDown(key, 1, 0);
}

// ---- mouse ----

int CGridView::HeaderRowAt(int y) const {
  if (y < 0) return -1;
  int top = 0;
  for (int r = 0; r < std::min(fixedRows_, rows_); ++r) {
    top += GetRowHeight(r);
    if (y < top) return r;
  }
  return -1;
}

// Unlike HitCol this gives -1 over the fixed columns, so callers can tell the scrolling area
// apart.
int CGridView::PageColumnAt(int x) const {
  int left = GetFixedColsWidth();
  if (x < left) return -1;
  for (int c = leftColumn_; c < columns_; ++c) {
    left += GetColWidth(c);
    if (x < left) return c;
  }
  return -1;
}

int CGridView::PageRowAt(int y) const {
  int top = GetFixedRowsHeight();
  if (y < top) return -1;
  const int page = GetPageRows();
  for (int r = topRow_; r < rows_ && r < topRow_ + page; ++r) {
    top += GetRowHeight(r);
    if (y < top) return r;
  }
  return -1;
}

void CGridView::OnLButtonUp(UINT flags, CPoint point) {
  if (!HasStyle(GVS_LBUTTONUP)) return;
  const int fixedW = GetFixedColsWidth();
  const int fixedH = GetFixedRowsHeight();
  // The corner is reported as cell (0, 0), however many fixed rows and columns it holds.
  if (point.x <= fixedW && point.y <= fixedH) {
    if (m_callbacks.click) m_callbacks.click(userData_, 0, 0);
    return;
  }
  if (point.y < fixedH) {
    const int row = HeaderRowAt(point.y);
    const int column = PageColumnAt(point.x);
    if (row >= 0 && column >= 0 && m_callbacks.click) m_callbacks.click(userData_, row, column);
    return;
  }
  if (point.x < fixedW && !HasStyle(GVS_ROWSFROMLEFT)) return;
  const int row = PageRowAt(point.y);
  if (row < 0) return;
  const int shown = shownCurrentRow_;
  if (!HasStyle(GVS_MULTISELECT)) {
    if (row != shown) {
      // The old and the new row are invalidated by hand below, so clearing without a redraw is
      // enough. The owner hears of the new row from the next paint.
      ClearSelection(FALSE);
      SelectRow(row);
      if (shown >= 0) InvalidateRows(shown, 1);
      InvalidateRows(row, 1);
    }
  } else {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    if (!control) ClearSelection(TRUE);
    if (shift && !control) {
      // The range runs from the shown row to the clicked one, in either direction. Without a shown
      // row, -1 is raised to the first data row.
      const int from = std::max(std::min(shown, row), fixedRows_);
      const int to = std::max(shown, row);
      for (int r = from; r <= to; ++r) SetRowSelected(r, true);
      for (int r = from; r <= to; ++r) InvalidateRows(r, 1);
      // The current row does not move, so it stays the anchor: with row 3 current, a click on 7
      // marks 3 to 7, and a following one on 5 marks 3 to 5.
      return;
    }
    if (control && !shift) {
      if (row != shown) {
        // Control flips the mark of the clicked row and leaves the others and the current row
        // alone. The shown row itself cannot be switched off this way.
        SetRowSelected(row, !IsRowSelected(row));
        InvalidateRows(row, 1);
      }
      return;
    }
    if (row != shown) {
      if (shown >= 0) InvalidateRows(shown, 1);
      SelectRow(row);
      InvalidateRows(row, 1);
    }
  }
  if (HasStyle(GVS_CLICKDATAROW)) {
    // PageColumnAt finds nothing over the fixed columns, so HitCol answers there. Range and toggle
    // clicks have returned before this point and do not reach the click callback.
    const int column = point.x < fixedW ? HitCol(point.x) : PageColumnAt(point.x);
    if (column >= 0 && m_callbacks.click) m_callbacks.click(userData_, row, column);
  }
}

void CGridView::OnLButtonDblClk(UINT flags, CPoint point) {
  // Above the data the header row under the pointer is reported, elsewhere the shown current row
  // rather than the one under the pointer. The column is -1 beside all columns.
  if (!HasStyle(GVS_DBLCLK) || !m_callbacks.doubleClick) return;
  const int column = HitCol(point.x);
  if (point.y < GetFixedRowsHeight())
    m_callbacks.doubleClick(userData_, HeaderRowAt(point.y), column);
  else
    m_callbacks.doubleClick(userData_, shownCurrentRow_, column);
}

namespace {
// The column under x counted from column 0 without regard to scrolling.
int UnscrolledColumnAt(const GridModel& grid, int x) {
  int right = 0;
  for (int c = 0; c < grid.GetColumnCount(); ++c) {
    right += grid.GetColWidth(c);
    if (right > x) return c;
  }
  return -1;
}
}  // namespace

void CGridView::OnRButtonDown(UINT flags, CPoint point) {
  // A nonzero answer from the owner ends the handling. Without the style the press still reaches
  // the base class, whereas OnRButtonUp drops the release in that case.
  if (HasStyle(GVS_RBUTTONDOWN) && m_callbacks.rightButtonDown) {
    const int row = HitRow(point.y);
    if (m_callbacks.rightButtonDown(userData_, row, UnscrolledColumnAt(*this, point.x), point.x, point.y)) return;
  }
  CWnd::OnRButtonDown(flags, point);
}

void CGridView::OnRButtonUp(UINT flags, CPoint point) {
  if (!HasStyle(GVS_RBUTTONUP)) return;
  if (m_callbacks.rightButtonUp) {
    const int row = HitRow(point.y);
    if (m_callbacks.rightButtonUp(userData_, row, UnscrolledColumnAt(*this, point.x), point.x, point.y)) return;
  }
  CWnd::OnRButtonUp(flags, point);
}

bool CGridView::NearCellEdge(int row, int column, int x) const {
  // Without owner rectangles the edge found by HitCol is the cell's own. With them a cell may span
  // several columns: in one from 70 to 210, x = 141 is near a column edge but 71 pixels from the
  // cell's left side, so it does not count.
  if (!m_callbacks.cellRect) return true;
  RECT out = GetCellClientRect(row, column);
  const RECT* r = m_callbacks.cellRect(&out, userData_, row, column);
  if (!r) r = &out;
  return (x - r->left >= 0 && x - r->left < 5) || (r->right - x >= 0 && r->right - x < 5);
}

bool CGridView::AtResizableEdge(CPoint point) {
  if (point.y >= GetFixedRowsHeight()) return false;
  int edge = 0;
  const int column = HitCol(point.x, &edge);
  // Column 0 shows no sizing cursor at either of its edges.
  if (edge == 0 || column <= 0) return false;
  const int row = HitRow(point.y);
  return row >= 0 && NearCellEdge(row, column, point.x);
}

void CGridView::OnMouseMove(UINT flags, CPoint point) {
  if (!HasStyle(GVS_MOUSEMOVE)) return;
  HCURSOR want = ::LoadCursor(nullptr, AtResizableEdge(point) && HasStyle(GVS_RESIZECOLUMNS) ? IDC_SIZEWE : IDC_ARROW);
  if (::GetCursor() != want) ::SetCursor(want);
  if (m_callbacks.mouseMove) {
    const int row = HitRow(point.y);
    const int column = HitCol(point.x);
    if (row >= 0 && column >= 0) m_callbacks.mouseMove(userData_, flags, point.x, point.y, row, column, 0);
  }
  CWnd::OnMouseMove(flags, point);
}

void CGridView::OnLButtonDown(UINT flags, CPoint point) {
  if (!HasStyle(GVS_LBUTTONDOWN)) return;
  int edge = 0;
  const int row = HitRow(point.y);
  const int column = HitCol(point.x, &edge);
  if (row < 0 || column < 0) return;
  if (row >= fixedRows_) {
    // The press is only reported; selecting the row waits for OnLButtonUp.
    if (m_callbacks.dataButtonDown) m_callbacks.dataButtonDown(userData_, row, column);
    return;
  }
  if (edge != 0 && NearCellEdge(row, column, point.x)) {
    if (!HasStyle(GVS_RESIZECOLUMNS)) return;
    // Just after a near edge the border belongs to the column before: with columns of 70, x = 142
    // lies in column 2 with edge -1, and column 1 is resized. Without the resize style a press at
    // an edge does nothing, not even a click.
    ResizeColumn(edge < 0 && column > 0 ? column - 1 : column, point);
    return;
  }
  PressHeaderCell(row, column, point);
}

void CGridView::ResizeColumn(int column, CPoint press) {
  const bool live = HasStyle(GVS_LIVERESIZE);
  const int lineBottom = GetFixedRowsHeight() + dataHeight_;
  auto invertLine = [&](int x) {
    CClientDC dc(this);
    // Inverting the same pixels twice restores them, so the line is removed by drawing it again at
    // the same place. Each draw therefore needs its counterpart before lineX changes.
    const int old = dc.SetROP2(R2_NOT);
    dc.MoveTo(x, 0);
    dc.LineTo(x, lineBottom);
    dc.SetROP2(old);
  };
  // The position from which the width change is measured. While resizing live it follows the
  // mouse, because the width already holds the earlier moves; otherwise it stays at the press.
  int x = press.x;
  int lineX = press.x;
  if (!live) invertLine(lineX);
  const HCURSOR sizeCursor = ::LoadCursor(nullptr, IDC_SIZEWE);
  ::SetCursor(sizeCursor);
  SetCapture();
  wp::ui::CaptureLoop loop(m_hWnd, 0, 10000);
  MSG msg{};
  const auto applyWidth = [&](int to) {
    if (column < 0 || column >= int(widths_.size())) return;
    // A column of 70 pressed at 140 and pulled to 160 becomes 70 + 160 - 140 = 90 wide. Pulling
    // far to the left stops at the minimum width.
    widths_[size_t(column)] = DWORD(std::max(GetColWidth(column) + to - x, kMinColumnWidth));
    RecalcSizes();
    InvalidateAll();
  };
  while (loop.Next(msg)) {
    if (msg.message == WM_MOUSEMOVE) {
      ::SetCursor(sizeCursor);
      // With the mouse captured the position can lie left of the window and be negative.
      const int nx = std::max(int(GET_X_LPARAM(msg.lParam)), 0);
      if (live) {
        applyWidth(nx);
        if (m_callbacks.columnResized) m_callbacks.columnResized(userData_, column);
        x = nx;
      } else {
        invertLine(lineX);
        lineX = nx;
        invertLine(lineX);
      }
    } else if (msg.message == WM_LBUTTONUP) {
      const int nx = std::max(int(GET_X_LPARAM(msg.lParam)), 0);
      // The line goes before the width is applied, because inverting it after a repaint would draw
      // a new line instead of removing the old one.
      if (!live) invertLine(lineX);
      applyWidth(nx);
      ::ReleaseCapture();
      if (m_callbacks.columnResized) m_callbacks.columnResized(userData_, column);
      break;
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
}

// Draws the header cell pressed and waits for the button: a release is a click, while a move of
// more than 2 pixels sideways becomes a column drag if the owner accepts moved columns.
void CGridView::PressHeaderCell(int row, int column, CPoint press) {
  RECT cell = CellRectForPaint(row, column);
  if (m_callbacks.drawCell) {
    CClientDC dc(this);
    CFont* old = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
    m_callbacks.drawCell(userData_, &dc, row, column, 5, cell.left, cell.top, cell.right, cell.bottom);
    if (old) dc.SelectObject(old);
  }
  SetCapture();
  wp::ui::CaptureLoop loop(m_hWnd, 0, 10000);
  MSG msg{};
  bool released = false;
  while (loop.Next(msg)) {
    if (msg.message == WM_LBUTTONUP) {
      released = true;
      break;
    }
    if (msg.message == WM_MOUSEMOVE && std::abs(GET_X_LPARAM(msg.lParam) - press.x) > 2 && m_callbacks.columnMoved) {
      InvalidateRect(&cell, FALSE);
      // The capture is still held and passes to the drag, which releases it. No click follows,
      // whatever the drag leads to.
      DragHeaderCell(row, column, press);
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  InvalidateRect(&cell, FALSE);
  // The capture goes before the owner is called, so that a window opened by a callback gets its
  // mouse messages.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!released) return;
  // A single callback receives the click, the most specific one that is set.
  if (m_callbacks.headerCellClicked)
    m_callbacks.headerCellClicked(userData_, row, column);
  else if (m_callbacks.headerColumnClicked)
    m_callbacks.headerColumnClicked(userData_, column);
  else if (m_callbacks.click)
    m_callbacks.click(userData_, row, column);
}

int CGridView::DropTarget(int headerRow, const RECT& ghost, RECT* targetCell) const {
  // The header cell under the ghost's centre: a fixed column at its own
  // place, else a column of the page.
  const int centre = (ghost.left + ghost.right) / 2;
  const int fixedW = GetFixedColsWidth();
  const bool inFixed = centre < fixedW;
  const int first = inFixed ? 0 : leftColumn_;
  const int end = inFixed ? std::min(fixedColumns_, columns_) : std::min(columns_, leftColumn_ + GetPageCols());
  const int top = PageRowTop(headerRow);
  int left = inFixed ? 0 : fixedW;
  for (int c = first; c < end; ++c) {
    const int right = left + GetColWidth(c);
    if (centre >= left && centre < right) {
      if (targetCell) *targetCell = RECT{left, top, right, top + GetRowHeight(headerRow)};
      // The result is the position to insert before: in a cell from 140 to 210 with its middle at
      // 175, a centre of 180 gives the next column and 170 the cell's own index.
      return (left + right) / 2 < centre ? c + 1 : c;
    }
    left = right;
  }
  return -1;
}

void CGridView::DragHeaderCell(int row, int column, CPoint press) {
  const RECT cell = CellRectForPaint(row, column);
  const int width = cell.right - cell.left;
  const int height = cell.bottom - cell.top;
  CClientDC windowDC(this);
  CDC image;
  CBitmap bitmap;
  image.CreateCompatibleDC(&windowDC);
  bitmap.CreateCompatibleBitmap(&windowDC, std::max(width, 1), std::max(height, 1));
  CGdiObject* oldBitmap = image.SelectObject(&bitmap);
  CFont* oldFont = font_.GetSafeHandle() ? image.SelectObject(&font_) : nullptr;
  // The cell is drawn once into a bitmap at (0, 0), and each mouse move copies that picture
  // instead of calling the owner again for it.
  if (m_callbacks.drawCell) m_callbacks.drawCell(userData_, &image, row, column, GVCS_FIXED, 0, 0, width, height);
  RECT ghost = cell;
  CPen marker(PS_SOLID, 2, 0xFF0000);
  RECT client{};
  GetClientRect(&client);

  // Restores the header under the old ghost by drawing the cells directly. Half a ghost width is
  // added on both sides, so a ghost from 100 to 160 refreshes 70 to 190, which also takes in cells
  // around the drop marker.
  const auto redrawHeaderAround = [&](const RECT& around) {
    if (!m_callbacks.drawCell) return;
    const int half = (around.right - around.left) / 2;
    const RECT wide{around.left - half, around.top, around.right + half, around.bottom};
    CFont* f = font_.GetSafeHandle() ? windowDC.SelectObject(&font_) : nullptr;
    const int pageCols = GetPageCols();
    for (int r = 0; r < std::min(fixedRows_, rows_); ++r) {
      auto paint = [&](int c) {
        const RECT rc = CellRectForPaint(r, c);
        if (Intersects(rc, wide))
          m_callbacks.drawCell(userData_, &windowDC, r, c, GVCS_FIXED, rc.left, rc.top, rc.right, rc.bottom);
      };
      for (int c = 0; c < std::min(fixedColumns_, columns_); ++c) paint(c);
      for (int c = leftColumn_; c < columns_ && c < leftColumn_ + pageCols; ++c) paint(c);
    }
    if (f) windowDC.SelectObject(f);
  };
  const auto canDrop = [&](int to) { return !m_callbacks.canDrop || m_callbacks.canDrop(userData_, row, column, to); };

  wp::ui::CaptureLoop loop(m_hWnd, 0, 10000);
  MSG msg{};
  bool dropped = false;
  while (loop.Next(msg)) {
    if (msg.message == WM_MOUSEMOVE) {
      const int px = GET_X_LPARAM(msg.lParam);
      if (px > client.right - kDragScrollMargin) {
        if (++dragScrollCount_ > kDragScrollEvery) {
          // Sent rather than posted, so the page has moved before the ghost and the drop target
          // are worked out below.
          SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
          dragScrollCount_ = 0;
        }
      } else if (px < GetFixedColsWidth() + kDragScrollMargin) {
        if (++dragScrollCount_ > kDragScrollEvery) {
          SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
          dragScrollCount_ = 0;
        }
      }
      // This has to run before the ghost moves, since it cleans up at the old position.
      redrawHeaderAround(ghost);
      ghost.left = cell.left + (px - press.x);
      ghost.right = ghost.left + width;
      windowDC.BitBlt(ghost.left, ghost.top, width, height, &image, 0, 0, SRCCOPY);
      RECT target{};
      const int to = DropTarget(row, ghost, &target);
      if (to >= 0 && canDrop(to)) {
        CPen* old = windowDC.SelectObject(&marker);
        // The same comparison as in DropTarget, so the marker stands on the side where the column
        // would be inserted.
        const bool after = (target.left + target.right) / 2 < (ghost.left + ghost.right) / 2;
        const int lineX = after ? target.right : target.left;
        windowDC.MoveTo(lineX, target.top);
        windowDC.LineTo(lineX, target.bottom);
        windowDC.SelectObject(old);
      }
    } else if (msg.message == WM_LBUTTONUP) {
      dropped = true;
      break;
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  dragScrollCount_ = 0;
  // The ghost and marker were drawn straight onto the window, so the whole header band is
  // repainted, including after a drag that ended without a drop.
  const RECT band{0, cell.top, client.right, cell.bottom};
  InvalidateRect(&band, FALSE);
  if (oldFont) image.SelectObject(oldFont);
  // The bitmap must be out of the memory DC before it is deleted.
  image.SelectObject(oldBitmap);
  bitmap.DeleteObject();
  image.DeleteDC();
  if (!dropped) return;
  // The target follows from the ghost's last position and the owner is asked once more. The grid
  // moves no column itself; columnMoved leaves that to the owner.
  const int to = DropTarget(row, ghost, nullptr);
  if (to >= 0 && canDrop(to) && m_callbacks.columnMoved) m_callbacks.columnMoved(userData_, row, column, to);
}
