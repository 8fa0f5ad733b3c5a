// An edit control with its own font, text colour and background brush (the
// company-information view's text page).
#pragma once

#include "controls.h"
#include "gdi.h"

class CColourEdit : public CEdit {
 public:
  CColourEdit() = default;

  using CEdit::SetFont;
  void SetFont(const LOGFONT* font);
  // Returns the previous colour; takes effect at the next colour request.
  COLORREF SetBkColour(COLORREF colour);
  COLORREF SetTextColour(COLORREF colour);
  HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

 private:
  COLORREF textColour_ = 0;
  COLORREF backgroundColour_ = 0xFFFFFF;
  CBrush brush_;
  CFont font_;
};
