// A push button in the dark skin: a shaded face framed in the accent colour
// while the mouse is over it, while it has the focus and when it is the
// default button; pressed it darkens and its caption moves by a pixel. It
// keeps every behaviour of the standard button (clicks, keys, BM_
// messages), so a dialog binds it to its control with DDX_Control or
// SubclassDlgItem.
#pragma once

#include "control_skin.h"
#include "controls.h"

class UIPARTS_API CGuiButton : public uiskin::HoverLit<CButton> {
 public:
  // The face the button shows now.
  uiskin::Face CurrentFace() const;

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnEnable(BOOL enable) override;
};
