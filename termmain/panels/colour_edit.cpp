/*
 * Holds the control's font, colours and brush, and hands the colours out whenever CtlColor is
 * asked.
 */
#include "colour_edit.h"

#include "dc.h"

void CColourEdit::SetFont(const LOGFONT* font) {
  if (!font) return;
  font_.DeleteObject();
  font_.CreateFontIndirect(font);
  if (::IsWindow(m_hWnd)) SendMessage(WM_SETFONT, WPARAM(font_.GetSafeHandle()), TRUE);
}

// Colour and brush change together, because CtlColor uses the colour behind the text and the brush
// for the rest of the background; a mismatch would show as bands.
COLORREF CColourEdit::SetBkColour(COLORREF colour) {
  const COLORREF previous = backgroundColour_;
  backgroundColour_ = colour;
  brush_.DeleteObject();
  brush_.CreateSolidBrush(colour);
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
  return previous;
}

COLORREF CColourEdit::SetTextColour(COLORREF colour) {
  const COLORREF previous = textColour_;
  textColour_ = colour;
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
  return previous;
}

HBRUSH CColourEdit::CtlColor(CDC* dc, UINT) {
  if (dc) {
    dc->SetTextColor(textColour_);
    dc->SetBkColor(backgroundColour_);
  }
  return static_cast<HBRUSH>(brush_.GetSafeHandle());
}
