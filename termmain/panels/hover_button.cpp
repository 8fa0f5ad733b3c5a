/*
 * Draws a button from one of four rectangles of an image, picked by item state and a hover flag.
 * The first mouse move starts tracking, the hover message sets the flag, and the leave message
 * clears both flags so that the next move starts tracking again.
 */
#include "hover_button.h"

#include "dc.h"
#include "dib_section_lite.h"

void CHoverButton::SetImages(CDIBSectionLite* image, const RECT& normal, const RECT& hover, const RECT& pressed,
                             const RECT& disabled) {
  image_ = image;
  looks_[kNormal] = normal;
  looks_[kHover] = hover;
  looks_[kPressed] = pressed;
  looks_[kDisabled] = disabled;
}

int CHoverButton::LookFor(UINT itemState) const {
  // The order ranks the looks: disabled beats pressed, and pressed beats hover.
  if (itemState & ODS_DISABLED) return kDisabled;
  if (itemState & ODS_SELECTED) return kPressed;
  return hover_ ? kHover : kNormal;
}

void CHoverButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CHoverButton::PreCreateWindow(CREATESTRUCT& cs) {
  // This covers a button made by Create; PreSubclassWindow adds the same style to an existing
  // control.
  cs.style |= BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!image_ || !item) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (!dc) return;
  image_->Draw(dc, item->rcItem.left, item->rcItem.top, looks_[LookFor(item->itemState)]);
}

void CHoverButton::OnMouseMove(UINT flags, CPoint point) {
  if (!tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    // One millisecond makes the hover message follow almost at once.
    track.dwHoverTime = 1;
    tracking_ = ::_TrackMouseEvent(&track);
  }
  CButton::OnMouseMove(flags, point);
}

void CHoverButton::OnMouseHover(UINT, CPoint) {
  hover_ = 1;
  InvalidateRect(nullptr, TRUE);
}

void CHoverButton::OnMouseLeave() {
  hover_ = 0;
  tracking_ = 0;
  InvalidateRect(nullptr, FALSE);
}
