// A push button painted in colours of the caller's choice: a background
// and a text colour for each of three states, the mouse over it (IN), the
// focus (FOCUS) and neither (OUT); pressed, it is drawn sunken. The mouse,
// keys and clicks are the standard button's, so a subclass that handles a
// mouse message itself hands it on to this class for the click.
#pragma once

#include "control_skin.h"
#include "controls.h"
#include "uihelp_export.h"

class UIHELP_API CButtonST : public uiskin::HoverLit<CButton> {
 public:
  enum {
    BTNST_COLOR_BK_IN = 0,
    BTNST_COLOR_FG_IN = 1,
    BTNST_COLOR_BK_OUT = 2,
    BTNST_COLOR_FG_OUT = 3,
    BTNST_COLOR_BK_FOCUS = 4,
    BTNST_COLOR_FG_FOCUS = 5,
    BTNST_MAX_COLORS = 6,
  };
  enum { BTNST_OK = 0, BTNST_INVALIDINDEX = 1 };

  CButtonST();

  // With repaint the button shows the colour at once; else at its next paint.
  DWORD SetColor(BYTE index, COLORREF colour, BOOL repaint = TRUE);
  DWORD GetColor(BYTE index, COLORREF* colour) const;
  DWORD SetDefaultColors(BOOL repaint = TRUE);

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  COLORREF colours_[BTNST_MAX_COLORS];
};
