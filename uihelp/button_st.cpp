/*
 * Keeps three background and text colour pairs and paints the button from one of them. The setters
 * change the table and invalidate the window if it exists; OnPaint then picks the pair from the
 * hover and focus state and draws face, edge and label.
 */
#include "button_st.h"

CButtonST::CButtonST() { SetDefaultColors(FALSE); }

DWORD CButtonST::SetColor(BYTE index, COLORREF colour, BOOL repaint) {
  if (index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  colours_[index] = colour;
  if (repaint && m_hWnd) Invalidate(FALSE);
  return BTNST_OK;
}

DWORD CButtonST::GetColor(BYTE index, COLORREF* colour) const {
  if (index >= BTNST_MAX_COLORS || !colour) return BTNST_INVALIDINDEX;
  *colour = colours_[index];
  return BTNST_OK;
}

DWORD CButtonST::SetDefaultColors(BOOL repaint) {
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE), text = ::GetSysColor(COLOR_BTNTEXT);
  // Even indexes hold backgrounds and odd ones the text colour that belongs to them; OnPaint
  // relies on this when it reads pair + 1.
  for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
    colours_[i] = face;
    colours_[i + 1] = text;
  }
  if (repaint && m_hWnd) Invalidate(FALSE);
  return BTNST_OK;
}

void CButtonST::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const bool enabled = IsWindowEnabled();
  const UINT state = GetState();
  // A push-like check box or radio button stays sunken while it is checked, not only while it is
  // held down.
  const bool sunken = (state & BST_PUSHED) || ((GetStyle() & BS_PUSHLIKE) && (state & 3) == BST_CHECKED);
  int pair = BTNST_COLOR_BK_OUT;
  // Hover wins over focus.
  if (hover_.IsIn()) pair = BTNST_COLOR_BK_IN;
  else if (CWnd::GetFocus() == this) pair = BTNST_COLOR_BK_FOCUS;
  dc.FillSolidRect(&rc, colours_[pair]);
  if (sunken) dc.Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  else dc.Draw3dRect(&rc, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
  CString text = GetWindowTextString();
  if (text.IsEmpty()) return;
  CFont* old = dc.SelectObject(uiskin::ControlFont(this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(enabled ? colours_[pair + 1] : ::GetSysColor(COLOR_GRAYTEXT));
  CRect label(rc);
  label.DeflateRect(3, 2);
  if (sunken) label.OffsetRect(1, 1);
  dc.DrawText(text, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(old);
}
