// The common font dialog: modal, it starts from a LOGFONT and gives back the
// font the user chose.
#pragma once

#include "ui_types.h"
#include "winport_ui_export.h"

class CDC;
class CWnd;

inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_PRINTERFONTS = 0x00000002;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_EFFECTS = 0x00000100;

class WINPORT_UI_API CFontDialog {
 public:
  // Starts from initial when given (else the default GUI font).
  explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* printer = nullptr, CWnd* parent = nullptr);
  virtual ~CFontDialog() = default;

  // IDOK with the chosen font in m_lf, IDCANCEL leaving it as it was.
  virtual INT_PTR DoModal();
  void GetCurrentFont(LOGFONT* font) const;

  LOGFONT m_lf{};
  DWORD m_nFlags = 0;

 private:
  CWnd* parent_ = nullptr;
};

namespace wp::ui {

// Replaces the dialog (for tests): the hook edits the font, FALSE cancels;
// null restores the dialog.
using FontDialogHook = BOOL (*)(CWnd* owner, LOGFONT& font);
WINPORT_UI_API void SetFontDialogHook(FontDialogHook hook);

}  // namespace wp::ui
