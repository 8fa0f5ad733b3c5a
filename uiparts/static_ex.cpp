/*
 * Gives a static control transparent text, in the caller's colour or, until one is set, a colour
 * chosen against the parent.
 */
#include "static_ex.h"

#include "control_skin.h"

CStaticEx::CStaticEx() : text_(CLR_INVALID) {}

void CStaticEx::SetText(const char* text) {
  if (m_hWnd) SetWindowText(text ? text : "");
}

void CStaticEx::SetTextColor(COLORREF colour) {
  text_ = colour;
  if (m_hWnd) Invalidate(FALSE);
}

HBRUSH CStaticEx::CtlColor(CDC* dc, UINT) {
  return uiskin::TransparentText(dc, text_ == CLR_INVALID ? uiskin::TextColourOverParent(this) : text_);
}
