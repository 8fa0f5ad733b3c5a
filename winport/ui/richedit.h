// The rich edit control (class "RICHEDIT") as the terminal uses it: a
// read-only page of text on a Qt text view, with the paragraph spacing of
// EM_SETPARAFORMAT. Texts are UTF-8; twips become pixels in TwipsToPixels
// alone.
#pragma once

#include "controls.h"

inline constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
inline constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;

inline constexpr DWORD PFM_SPACEBEFORE = 0x00000040;
inline constexpr DWORD PFM_SPACEAFTER = 0x00000080;
inline constexpr DWORD PFM_LINESPACING = 0x00000100;

// Line-spacing rules: 0 single, 1 one and a half, 2 double, 3 at least
// dyLineSpacing, 4 exactly dyLineSpacing (twips), 5 dyLineSpacing / 20
// lines.
struct PARAFORMAT2 {
  UINT cbSize = sizeof(PARAFORMAT2);
  DWORD dwMask = 0;
  LONG dySpaceBefore = 0;  // twips
  LONG dySpaceAfter = 0;   // twips
  LONG dyLineSpacing = 0;  // twips, or twentieths of a line under rule 5
  BYTE bLineSpacingRule = 0;
};

class WINPORT_UI_API CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // What a later text gets as well.
  BOOL SetParaFormat(PARAFORMAT2& format);
  DWORD GetParaFormat(PARAFORMAT2& format) const;
  int GetLineCount() const;
  void SetReadOnly(BOOL readOnly = TRUE);
};

// Loads nothing: the control is always there. TRUE.
WINPORT_UI_API BOOL AfxInitRichEdit();

namespace wp::ui {

// Pixels of a length in twips (1/1440 inch) on the screen.
WINPORT_UI_API int TwipsToPixels(int twips);

}  // namespace wp::ui
