/*
 * Draws a row of text tabs and turns mouse input into changes of their state. Painting is also the
 * layout step: OnPaint measures the names and writes the item rectangles that hit testing and
 * partial repaints read later, so a new tab cannot be hit before it has been painted. A click
 * flips a tab and sends a message to the notify window, while SetItemState changes a tab without
 * sending one.
 */
#include "tech_tab_bar.h"

#include <cstring>

#include "app_fonts.h"
#include "dc.h"
#include "profile.h"
#include "text_codec.h"

BOOL CTechTabBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, "", style, rect, parent, id);
}

void CTechTabBar::RemoveAllItems() {
  items_.clear();
  hover_ = -1;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CTechTabBar::AddItem(int id, const CString& name, int lit) {
  for (const Item& item : items_)
    if (item.id == id) return;
  Item item;
  item.id = id;
  // Cut on a whole character: a name never ends in half of one.
  const char* text = name.GetString();
  // One byte is kept for the terminator, so 63 remain: of 22 three-byte characters (66 bytes) the
  // first 21 fit.
  const size_t n = wp::CharBoundary(text, sizeof item.name - 1, CP_UTF8);
  std::memcpy(item.name, text, n);
  item.name[n] = 0;
  item.lit = lit;
  items_.push_back(item);
}

int CTechTabBar::GetItemId(int index) const {
  return index >= 0 && index < GetItemCount() ? items_[size_t(index)].id : -1;
}

int CTechTabBar::GetItemState(int index) const {
  return index >= 0 && index < GetItemCount() ? items_[size_t(index)].lit : 0;
}

RECT CTechTabBar::GetItemRect(int index) const {
  return index >= 0 && index < GetItemCount() ? items_[size_t(index)].rect : RECT{};
}

void CTechTabBar::SetItemState(int index, int lit) {
  if (index < 0 || index >= GetItemCount()) return;
  Item& item = items_[size_t(index)];
  if (item.lit == lit) return;
  item.lit = lit;
  InvalidateItem(index);
}

void CTechTabBar::InvalidateItem(int index) {
  // Index -1 stands for no tab and is dropped here, so the hover code can pass its old and new
  // index unchecked.
  if (index < 0 || index >= GetItemCount() || !::IsWindow(m_hWnd)) return;
  InvalidateRect(&items_[size_t(index)].rect, TRUE);
}

int CTechTabBar::ItemAt(POINT p) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const RECT& r = items_[i].rect;
    // Right and bottom edges are exclusive, and an item not yet painted has an empty rectangle
    // that no point matches.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return int(i);
  }
  return -1;
}

void CTechTabBar::OnPaint() {
  CPaintDC dc(this);
  ++paints_;
  CStProfile& profile = AfxGetProfile();
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, profile.GetColor(15));
  CPen top(PS_SOLID, 1, profile.GetColor(16));
  CPen* oldPen = dc.SelectObject(&top);
  dc.MoveTo(client.left, client.top);
  dc.LineTo(client.right, client.top);
  dc.SelectObject(oldPen);

  CFont* oldFont = SelectSimSunFont(&dc, 12);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const bool black = profile.IsBlackGround();
  const COLORREF hoverFill = black ? 0x804040 : 0xF0C0C0;
  const COLORREF litText = black ? 0x00FFFF : 0x0000FF;
  const COLORREF unlitText = profile.GetColor(25);
  // With client.left 0, a first name 40 pixels wide gets left 15 and right 60, and the next tab
  // starts at 65. The 5 pixels between belong to no tab.
  int x = client.left + 10;
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    SIZE extent{};
    ::GetTextExtentPoint32(dc.GetSafeHdc(), item.name, int(std::strlen(item.name)), &extent);
    item.rect = RECT{x + 5, client.top, x + extent.cx + 10, client.bottom};
    x = item.rect.right;
    // Tabs beyond the right edge are measured but not drawn, so their rectangles are still up to
    // date.
    if (item.rect.left > client.right) continue;
    if (int(i) == hover_) {
      RECT fill = item.rect;
      fill.top += 2;
      fill.bottom -= 2;
      dc.FillSolidRect(&fill, hoverFill);
    }
    dc.SetTextColor(item.lit ? litText : unlitText);
    RECT text = item.rect;
    dc.DrawText(item.name, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc.SetBkMode(oldMode);
  if (oldFont) dc.SelectObject(oldFont);
}

void CTechTabBar::OnLButtonUp(UINT, CPoint point) {
  const int i = ItemAt(point);
  if (i < 0) return;
  Item& item = items_[size_t(i)];
  item.lit = item.lit ? 0 : 1;
  // Copied out because SendMessage runs the receiver before it returns, and the receiver may
  // rebuild the items this reference points into.
  const int id = item.id, lit = item.lit;
  InvalidateItem(i);
  if (notify_ && ::IsWindow(notify_->GetSafeHwnd()))
    notify_->SendMessage(RegisterWindowMessage(kGraphTechShowMessage), WPARAM(id), LPARAM(lit));
}

void CTechTabBar::OnMouseMove(UINT, CPoint point) {
  const int previous = hover_;
  hover_ = ItemAt(point);
  if (previous != hover_) {
    InvalidateItem(previous);
    InvalidateItem(hover_);
  }
  if (!tracking_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
    // Leave tracking ends once the leave message is delivered, so OnMouseLeave clears the flag and
    // the next move asks again.
    tracking_ = TrackMouseEvent(&track);
  }
}

BOOL CTechTabBar::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CTechTabBar::OnMouseLeave() {
  tracking_ = FALSE;
  const int previous = hover_;
  hover_ = -1;
  InvalidateItem(previous);
}
