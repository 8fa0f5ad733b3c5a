// A button that looks like a link: its caption alone, over whatever its
// parent shows beneath it, in the normal colour, and in the select colour
// and underlined while the mouse is over it, with the hand cursor. A click
// is the standard button's (BN_CLICKED to the parent).
#pragma once

#include "control_skin.h"
#include "controls.h"

class UIPARTS_API CGuiLinkButton : public uiskin::HoverLit<CButton> {
 public:
  CGuiLinkButton();
  void SetColorNormal(COLORREF colour);
  void SetColorSelect(COLORREF colour);
  COLORREF GetColorNormal() const { return normal_; }
  COLORREF GetColorSelect() const { return select_; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  CFont* UnderlinedFont();

  COLORREF normal_;
  COLORREF select_;
  CFont underlined_;
  HGDIOBJ underlinedFrom_ = nullptr;  // the font the underlined copy was made of
};
