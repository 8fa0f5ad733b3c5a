/*
 * Draws a button as a text link and shows the hand cursor over it. OnPaint picks colour and font
 * from the enabled and hover states, and UnderlinedFont makes the hover font when first needed and
 * keeps it.
 */
#include "gui_link_button.h"

CGuiLinkButton::CGuiLinkButton() : normal_(RGB(96, 170, 255)), select_(uiskin::kAccent) {}

void CGuiLinkButton::SetColorNormal(COLORREF colour) {
  normal_ = colour;
  if (m_hWnd) Invalidate(FALSE);
}

void CGuiLinkButton::SetColorSelect(COLORREF colour) {
  select_ = colour;
  if (m_hWnd) Invalidate(FALSE);
}

CFont* CGuiLinkButton::UnderlinedFont() {
  CFont* base = uiskin::ControlFont(this);
  // The copy is made again only when the control's font has another handle than the one it was
  // made of.
  if (underlinedFrom_ != base->GetSafeHandle() || !underlined_.GetSafeHandle()) {
    LOGFONT lf{};
    base->GetLogFont(&lf);
    lf.lfUnderline = TRUE;
    underlined_.DeleteObject();
    underlined_.CreateFontIndirect(&lf);
    underlinedFrom_ = base->GetSafeHandle();
  }
  return &underlined_;
}

void CGuiLinkButton::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  wp::ui::PaintParentBackground(this, &dc, rc);
  CString text = GetWindowTextString();
  if (text.IsEmpty()) return;
  const bool enabled = IsWindowEnabled();
  const bool hot = enabled && hover_.IsIn();
  CFont* old = dc.SelectObject(hot ? UnderlinedFont() : uiskin::ControlFont(this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(!enabled ? uiskin::kTextDisabled : hot ? select_ : normal_);
  UINT format = DT_VCENTER | DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask; neither bit or both
  // centre the text.
  DWORD align = GetStyle() & BS_CENTER;
  format |= align == BS_LEFT ? DT_LEFT : align == BS_RIGHT ? DT_RIGHT : DT_CENTER;
  dc.DrawText(text, &rc, format);
  if (CWnd::GetFocus() == this) {
    CRect focus(rc);
    dc.DrawFocusRect(&focus);
  }
  dc.SelectObject(old);
}

BOOL CGuiLinkButton::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (uiskin::HandCursor(hitTest)) return TRUE;
  return CButton::OnSetCursor(wnd, hitTest, message);
}
