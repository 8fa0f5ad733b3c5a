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
  // CLR_INVALID until one is set: the text then takes a colour that reads
  // on what the parent shows behind it.
  COLORREF GetTextColor() const { return text_; }

  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

 private:
  COLORREF text_;
};
