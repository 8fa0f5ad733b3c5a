// A static text without a background of its own (it sits on a dialog's
// picture), in a colour of the caller's choice; the standard static does
// the rest (alignment, word breaks, notify clicks).
#pragma once

#include "controls.h"
#include "uiparts_export.h"

class UIPARTS_API CStaticEx : public CStatic {
 public:
  CStaticEx();
  void SetText(const char* text);
  void SetTextColor(COLORREF colour);
  // CLR_INVALID until one is set: the text then takes a colour that reads
  // on what the parent shows behind it.
  COLORREF GetTextColor() const { return text_; }

  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

 private:
  COLORREF text_;
};
