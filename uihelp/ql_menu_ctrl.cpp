/*
 * Draws a paged menu of items in columns onto a parent window and tracks the current and the
 * hovered item. There is no window of its own: the caller passes in the drawing context and the
 * mouse points, and changes invalidate the parent. Measure derives rows, columns and origin afresh
 * from the area and the item count, and drawing, hit testing and navigation all go through it, so
 * they agree on the layout. Items run down a column, then on to the next column and the next page.
 * The page shown is not stored; it follows from current_.
 */
#include "ql_menu_ctrl.h"

#include <algorithm>

#include "dc.h"
#include "resources.h"

namespace {

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kCaption = RGB(255, 255, 0);
constexpr COLORREF kRule = RGB(0, 128, 128);
constexpr COLORREF kItemText = RGB(210, 210, 210);
constexpr COLORREF kHotText = RGB(255, 255, 0);
constexpr COLORREF kCurrentBack = RGB(232, 162, 36);
constexpr COLORREF kCurrentText = RGB(0, 0, 0);
constexpr COLORREF kFooterText = RGB(128, 128, 128);
constexpr int kIconSize = 32;
constexpr int kCellGapX = 8;  // between a cell's highlight and the next column
constexpr int kCellGapY = 2;

}  // namespace

CQLMenuCtrl::CQLMenuCtrl() = default;

// Only remembers the parent and makes the fonts. A second call keeps fonts that already exist.
BOOL CQLMenuCtrl::Create(CWnd* parent) {
  if (!parent || !::IsWindow(parent->m_hWnd)) return FALSE;
  parent_ = parent;
  if (!itemFont_.GetSafeHandle())
    itemFont_.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  if (!captionFont_.GetSafeHandle())
    captionFont_.CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  return TRUE;
}

void CQLMenuCtrl::SetCaptionText(const char* text) {
  caption_ = text;
  Repaint();
}

void CQLMenuCtrl::SetMenuICON(UINT iconId) {
  SetMenuICON(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(iconId)));
}

void CQLMenuCtrl::SetMenuICON(HICON icon) {
  icon_ = icon;
  Repaint();
}

void CQLMenuCtrl::SetItemCount(int count) {
  items_.clear();
  // The count is just a hint for reserving memory; the menu is empty until AddMenuItem is called.
  // The limit of 4096 bounds the reservation, not the number of items.
  if (count > 0) items_.reserve(size_t(std::min(count, 4096)));
  current_ = 0;
  hot_ = -1;
  Repaint();
}

int CQLMenuCtrl::AddMenuItem(const char* text, int data, int type, UINT resource, const char* sparam) {
  items_.push_back(Item{CString(text), data, type, resource, CString(sparam)});
  Repaint();
  return int(items_.size()) - 1;
}

// Looks up an item for the getters below, with -1 meaning the current one. An empty menu or an
// index out of range gives null, which the getters turn into 0 or an empty string.
const CQLMenuCtrl::Item* CQLMenuCtrl::At(int item) const {
  if (item == -1) item = GetCurDataCell();
  if (item < 0 || item >= int(items_.size())) return nullptr;
  return &items_[size_t(item)];
}

CString CQLMenuCtrl::GetMenuItemText(int item) const {
  const Item* i = At(item);
  return i ? i->text : CString();
}
int CQLMenuCtrl::GetMenuItemData(int item) const {
  const Item* i = At(item);
  return i ? i->data : 0;
}
int CQLMenuCtrl::GetMenuItemType(int item) const {
  const Item* i = At(item);
  return i ? i->type : 0;
}
UINT CQLMenuCtrl::GetMenuItemResourceID(int item) const {
  const Item* i = At(item);
  return i ? i->resource : 0;
}
CString CQLMenuCtrl::GetSParam(int item) const {
  const Item* i = At(item);
  return i ? i->sparam : CString();
}

int CQLMenuCtrl::GetCurDataCell() const { return items_.empty() ? -1 : current_; }

// ---- layout ----

void CQLMenuCtrl::Layout(const RECT& rect) { area_ = rect; }

// Uses the area last set, else the parent's client area, else 640 by 480. Rows and columns are at
// least 1, so callers may divide by them and by their product.
CQLMenuCtrl::Geometry CQLMenuCtrl::Measure() const {
  Geometry g;
  g.area = area_;
  if (g.area.IsRectEmpty() && parent_ && ::IsWindow(parent_->m_hWnd)) parent_->GetClientRect(&g.area);
  if (g.area.IsRectEmpty()) g.area = CRect(0, 0, 640, 480);
  g.rows = std::max(1, (g.area.Height() - kCaptionHeight - kFooterHeight) / kRowHeight);
  const int fit = std::clamp(g.area.Width() / kColumnWidth, 1, kMaxColumns);
  // Rounded up: 25 items in 10 rows need (25 + 9) / 10 = 3 columns. Taking no more columns than
  // needed lets the origin centre a short list.
  const int needed = std::max(1, (int(items_.size()) + g.rows - 1) / g.rows);
  g.columns = std::min(fit, needed);
  const int width = g.columns * kColumnWidth;
  g.origin = CPoint(g.area.left + std::max(0, (g.area.Width() - width) / 2), g.area.top + kCaptionHeight);
  return g;
}

int CQLMenuCtrl::GetRows() const { return Measure().rows; }
int CQLMenuCtrl::GetColumns() const { return Measure().columns; }

int CQLMenuCtrl::GetCurPage() const { return items_.empty() ? 0 : current_ / GetPageSize(); }

int CQLMenuCtrl::GetPageCount() const {
  const int size = GetPageSize();
  // Rounded up, so 45 items at 20 to a page give 3 pages. An empty menu counts as one page.
  return std::max(1, (int(items_.size()) + size - 1) / size);
}

CRect CQLMenuCtrl::GetItemRect(int item) const {
  if (item < 0 || item >= int(items_.size())) return CRect();
  const Geometry g = Measure();
  const int size = g.rows * g.columns;
  // Items on other pages have no place on the screen and get an empty rectangle.
  if (item / size != current_ / size) return CRect();
  const int local = item % size;
  // With 10 rows and 2 columns, item 33 is on page 1 with local index 13, which is column 1, row
  // 3.
  const int x = g.origin.x + (local / g.rows) * kColumnWidth, y = g.origin.y + (local % g.rows) * kRowHeight;
  return CRect(x, y, x + kColumnWidth - kCellGapX, y + kRowHeight - kCellGapY);
}

int CQLMenuCtrl::ItemFromPoint(CPoint point) const {
  const Geometry g = Measure();
  const int dx = point.x - g.origin.x, dy = point.y - g.origin.y;
  // Tested before dividing, since integer division rounds toward zero and would put a point just
  // left of or above the grid into the first cell.
  if (dx < 0 || dy < 0) return -1;
  const int column = dx / kColumnWidth, row = dy / kRowHeight;
  if (column >= g.columns || row >= g.rows) return -1;
  // The gaps between cells belong to no item, which matches the rectangles GetItemRect returns.
  if (dx % kColumnWidth >= kColumnWidth - kCellGapX || dy % kRowHeight >= kRowHeight - kCellGapY) return -1;
  const int size = g.rows * g.columns;
  // The reverse of GetItemRect: the first item of the page shown, plus whole columns, plus the
  // row.
  const int item = (current_ / size) * size + column * g.rows + row;
  return item < int(items_.size()) ? item : -1;
}

// ---- cells and navigation ----

BOOL CQLMenuCtrl::SetCurCell(int row, int column) {
  const Geometry g = Measure();
  if (row < 0 || column < 0 || row >= g.rows || column >= g.columns) return FALSE;
  const int size = g.rows * g.columns;
  const int item = (current_ / size) * size + column * g.rows + row;
  if (item >= int(items_.size())) return FALSE;
  // MoveTo returns FALSE for the item already current, but here that cell is a valid choice and
  // the result must be TRUE.
  if (item != current_) MoveTo(item);
  return TRUE;
}

BOOL CQLMenuCtrl::GetCurCell(int& row, int& column) const {
  // Row and column are left untouched when there is no current item.
  if (items_.empty()) return FALSE;
  const Geometry g = Measure();
  const int local = current_ % (g.rows * g.columns);
  row = local % g.rows;
  column = local / g.rows;
  return TRUE;
}

// All navigation ends here. An index outside the list or equal to the current one is refused
// without a repaint, so the simple moves below need no bounds checks of their own.
BOOL CQLMenuCtrl::MoveTo(int item) {
  if (item < 0 || item >= int(items_.size()) || item == current_) return FALSE;
  current_ = item;
  Repaint();
  return TRUE;
}

BOOL CQLMenuCtrl::MoveUp() { return MoveTo(current_ - 1); }
BOOL CQLMenuCtrl::MoveDown() { return MoveTo(current_ + 1); }
// One column back is one column height less in the index, so from the first column of a page this
// goes to the last column of the previous page.
BOOL CQLMenuCtrl::MoveLeft() { return MoveTo(current_ - GetRows()); }

BOOL CQLMenuCtrl::MoveRight() {
  const int rows = GetRows(), count = int(items_.size());
  if (current_ + rows < count) return MoveTo(current_ + rows);
  // A shorter next column: its last item is the nearest one to the right.
  if (count > 0 && (count - 1) / rows > current_ / rows) return MoveTo(count - 1);
  return FALSE;
}

BOOL CQLMenuCtrl::PageDown() {
  const int size = GetPageSize(), count = int(items_.size());
  // Refused only when no further page exists. With 45 items and 20 to a page, item 30 would move
  // to 50 and is held at 44, the last item.
  if ((current_ / size + 1) * size >= count) return FALSE;
  return MoveTo(std::min(current_ + size, count - 1));
}

BOOL CQLMenuCtrl::PageUp() {
  const int size = GetPageSize();
  if (current_ < size) return FALSE;
  return MoveTo(current_ - size);
}

// ---- mouse ----

void CQLMenuCtrl::OnMouseMove(UINT, CPoint point) {
  const int item = ItemFromPoint(point);
  // The mouse moves far more often than it changes cells, so the parent is invalidated only when
  // the hovered item differs.
  if (item == hot_) return;
  hot_ = item;
  Repaint();
}

void CQLMenuCtrl::OnLButtonDown(UINT, CPoint point) {
  const int item = ItemFromPoint(point);
  if (item >= 0) MoveTo(item);
}

// ---- drawing ----

void CQLMenuCtrl::Repaint() {
  if (!parent_ || !::IsWindow(parent_->m_hWnd)) return;
  // While no area has been set, the whole parent is invalidated.
  parent_->InvalidateRect(area_.IsRectEmpty() ? nullptr : &area_, FALSE);
}

void CQLMenuCtrl::Draw(CDC* dc, const RECT& rect) {
  if (!dc) return;
  // Remembered so that later mouse points are tested against the same layout that was drawn.
  area_ = rect;
  const Geometry g = Measure();
  dc->FillSolidRect(&g.area, kBack);
  // RestoreDC at the end puts the caller's font, pen and text settings back. It also takes the
  // local pen out of the context before that pen is destroyed.
  const int saved = dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  CFont* gui = CFont::FromHandle(reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));

  // The caption, with the icon before it, centred over the columns.
  dc->SelectObject(captionFont_.GetSafeHandle() ? &captionFont_ : gui);
  CSize text = dc->GetTextExtent(caption_);
  // The icon's width plus a gap of 8, or nothing without an icon, so the caption is centred
  // together with its icon.
  const int iconRoom = icon_ ? kIconSize + 8 : 0;
  const int left = g.area.left + std::max(0, (g.area.Width() - iconRoom - int(text.cx)) / 2);
  // The 3 is half of the 6 pixels kept free below the caption, so the icon is centred in the space
  // above the rule.
  if (icon_) dc->DrawIcon(left, g.area.top + (kCaptionHeight - kIconSize) / 2 - 3, icon_);
  CRect captionRect(left + iconRoom, g.area.top, g.area.right, g.area.top + kCaptionHeight - 6);
  dc->SetTextColor(kCaption);
  dc->DrawText(caption_, &captionRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  CPen rule(PS_SOLID, 1, kRule);
  dc->SelectObject(&rule);
  dc->MoveTo(g.area.left + 16, g.area.top + kCaptionHeight - 6);
  dc->LineTo(g.area.right - 16, g.area.top + kCaptionHeight - 6);

  // The items of the page shown.
  dc->SelectObject(itemFont_.GetSafeHandle() ? &itemFont_ : gui);
  const int size = g.rows * g.columns;
  const int page = current_ / size;
  // The last page may be partly filled. In an empty menu this is 0 and the loop does not run.
  const int last = std::min(int(items_.size()), (page + 1) * size);
  for (int i = page * size; i < last; ++i) {
    CRect cell = GetItemRect(i);
    if (i == current_) dc->FillSolidRect(&cell, kCurrentBack);
    // The current item's colour wins over the hover colour, which keeps its text readable on the
    // highlight.
    dc->SetTextColor(i == current_ ? kCurrentText : i == hot_ ? kHotText : kItemText);
    CRect label(cell);
    label.left += 8;
    dc->DrawText(items_[size_t(i)].text, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }

  const int pages = GetPageCount();
  if (pages > 1) {
    CString where;
    where.Format("%d/%d", page + 1, pages);
    CRect footer(g.area.left, g.area.bottom - kFooterHeight, g.area.right - 16, g.area.bottom);
    dc->SetTextColor(kFooterText);
    dc->DrawText(where, &footer, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  dc->RestoreDC(saved);
}
