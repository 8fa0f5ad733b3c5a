/*
 * Answers the colour request with transparent text, taking a colour that suits the parent's
 * picture while text_ is CLR_INVALID.
 */
#include "check_box.h"

#include "control_skin.h"

CCheckBox::CCheckBox() : text_(CLR_INVALID) {}

void CCheckBox::SetTextColor(COLORREF colour) {
  text_ = colour;
  if (m_hWnd) Invalidate(FALSE);
}

HBRUSH CCheckBox::CtlColor(CDC* dc, UINT) {
  return uiskin::TransparentText(dc, text_ == CLR_INVALID ? uiskin::TextColourOverParent(this) : text_);
}
