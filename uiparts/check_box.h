// A check box drawn by the standard button but without a background of its
// own, so it sits on a dialog's picture; its caption in a colour of the
// caller's choice. Everything else is the standard check box.
#pragma once

#include "controls.h"
#include "uiparts_export.h"

class UIPARTS_API CCheckBox : public CButton {
 public:
  CCheckBox();
  void SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return text_; }

  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

 private:
  COLORREF text_;
};
