/*
 * Paints a combo box in the skin's colours and tells the parent when an edit ends.
 * OnReflectedCommand sees the box's own notifications, repaints for those that change its look and
 * posts the end code; OnPaint then reads focus, dropped state and selection afresh. OnCtlColor
 * colours the dropped list.
 */
#include "gui_combo_box_ext.h"

namespace {

bool OwnerDrawn(DWORD style) { return style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

}  // namespace

BOOL CGuiComboBoxExt::OnReflectedCommand(UINT notifyCode) {
  switch (notifyCode) {
    case CBN_CLOSEUP:
    case CBN_KILLFOCUS:
      Invalidate(FALSE);
      // Posted, so the parent handles it after the current notification has run its course.
      // Closing the list and losing the focus each post once, so one edit can give two messages.
      if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(kEndEditCode)), LPARAM(m_hWnd));
      break;
    case CBN_SETFOCUS:
    case CBN_DROPDOWN: Invalidate(FALSE); break;
    default: break;
  }
  // The parent still sees the standard notification.
  return FALSE;
}

void CGuiComboBoxExt::OnPaint() {
  const DWORD style = GetStyle();
  // Owner-drawn entries are drawn by their owner, through the standard paint.
  if (OwnerDrawn(style)) {
    // This has to come before the CPaintDC below, which would validate the update region and leave
    // the standard paint nothing to draw.
    CComboBox::OnPaint();
    return;
  }
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const bool enabled = IsWindowEnabled();
  const bool focused = CWnd::GetFocus() == this;
  const bool dropped = GetDroppedState();
  COLORREF frame = !enabled ? uiskin::kBorderDisabled
                   : (hover_.IsIn() || focused || dropped) ? uiskin::kAccent
                                                           : uiskin::kBorder;
  dc.FillSolidRect(&rc, enabled ? uiskin::kInputBack : uiskin::kFaceDisabled);
  dc.Draw3dRect(&rc, frame, frame);
  const int buttonWidth = ::GetSystemMetrics(SM_CXVSCROLL);
  CRect button(rc.right - 1 - buttonWidth, rc.top + 1, rc.right - 1, rc.bottom - 1);
  uiskin::DrawFace(&dc, button, !enabled ? uiskin::Face::Disabled : dropped ? uiskin::Face::Pressed
                                                                            : uiskin::Face::Normal,
                   false);
  uiskin::DrawDownArrow(&dc, button, enabled ? uiskin::kText : uiskin::kTextDisabled);
  // A drop-down combo box shows its own edit field over the rest.
  if ((style & 0x3) != CBS_DROPDOWNLIST) return;
  // In a client 100 wide with a 17 pixel scroll bar the button spans 82 to 99 and the field 2 to
  // 81.
  CRect field(rc.left + 2, rc.top + 2, button.left - 1, rc.bottom - 2);
  int current = GetCurSel();
  if (enabled && focused && !dropped) dc.FillSolidRect(&field, RGB(60, 48, 24));
  // No entry is chosen, so the field stays blank.
  if (current < 0) return;
  CString text;
  GetLBText(current, text);
  CFont* old = dc.SelectObject(uiskin::ControlFont(this));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(enabled ? uiskin::kText : uiskin::kTextDisabled);
  CRect label(field);
  label.left += 2;
  dc.DrawText(text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  dc.SelectObject(old);
}

HBRUSH CGuiComboBoxExt::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // The dropped list asks its combo box for its colours.
  if (ctlColor == uiskin::kCtlColorListBox && dc) {
    dc->SetTextColor(uiskin::kText);
    dc->SetBkColor(uiskin::kInputBack);
    return uiskin::InputBrush();
  }
  return CComboBox::OnCtlColor(dc, wnd, ctlColor);
}
