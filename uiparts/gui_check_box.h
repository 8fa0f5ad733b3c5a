// A check box (or radio button) in the dark skin: a dark box framed in the
// border colour, in the accent colour under the mouse or with the focus,
// an accent tick when checked (a dot for radio buttons, a small square for
// the third state), its caption in the skin's text colour over whatever its
// parent shows beneath it. The standard button behaviour stays
// (BM_GETCHECK, BM_SETCHECK, automatic toggling, BN_CLICKED).
#pragma once

#include "control_skin.h"
#include "controls.h"

class UIPARTS_API CGuiCheckBox : public uiskin::HoverLit<CButton> {
 public:
  // Where the box is drawn in a client rectangle for a style: left of the
  // caption, or right of it with BS_LEFTTEXT, centred vertically.
  static CRect BoxRect(const RECT& client, DWORD style);

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};
