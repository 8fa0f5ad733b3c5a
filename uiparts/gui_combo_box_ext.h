// A combo box in the dark skin: a dark field framed in the border colour
// (the accent colour under the mouse, with the focus or while its list is
// open), a shaded drop-down button with an arrow, and a dark drop-down
// list. Everything else is the standard combo box: AddString gives the
// index of the new entry and the CB_ messages and CBN_ notifications keep
// their meaning.
//
// An in-place editor made of it is told when the edit is over: when its
// list closes (a choice made or dismissed) and when it loses the focus,
// the parent gets WM_COMMAND with the control's id and the code
// kEndEditCode (512), posted after the standard notification.
#pragma once

#include "control_skin.h"
#include "controls.h"

class UIPARTS_API CGuiComboBoxExt : public uiskin::HoverLit<CComboBox> {
 public:
  static constexpr UINT kEndEditCode = 512;

  BOOL OnReflectedCommand(UINT notifyCode) override;

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
};
