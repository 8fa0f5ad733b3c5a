/*
 * Paints a push button from its current state. CurrentFace turns the enabled, pushed and hover
 * states into one face, and OnPaint draws the face, the frame and the caption from it.
 */
#include "gui_button.h"

uiskin::Face CGuiButton::CurrentFace() const {
  // The order ranks the states: disabled hides the rest, and a pushed button shows pressed even
  // under the mouse.
  if (!IsWindowEnabled()) return uiskin::Face::Disabled;
  if (GetState() & BST_PUSHED) return uiskin::Face::Pressed;
  return hover_.IsIn() ? uiskin::Face::Hot : uiskin::Face::Normal;
}

void CGuiButton::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const uiskin::Face face = CurrentFace();
  const bool enabled = face != uiskin::Face::Disabled;
  const bool isDefault = (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  const bool focused = CWnd::GetFocus() == this;
  // A disabled button is not lit, even as the default one.
  uiskin::DrawFace(&dc, rc, face, enabled && (hover_.IsIn() || focused || isDefault));
  CString text = GetWindowTextString();
  if (text.IsEmpty()) return;
  CFont* old = dc.SelectObject(uiskin::ControlFont(this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(enabled ? uiskin::kText : uiskin::kTextDisabled);
  CRect label(rc);
  label.DeflateRect(4, 2);
  if (face == uiskin::Face::Pressed) label.OffsetRect(1, 1);
  dc.DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(old);
}

void CGuiButton::OnEnable(BOOL enable) {
  // A disabled button shows no hover; the next move after enabling starts over.
  if (!enable) hover_.Leave();
  CButton::OnEnable(enable);
}
