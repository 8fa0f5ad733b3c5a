// A check box or radio button that lets its parent's background show
// through: before painting it asks the parent to paint the background
// under it (the registered "CALVORE_XTOOLBAR_ERASEBKGND_EX", else
// WM_ERASEBKGND), and it draws its caption itself without a background.
#pragma once

#include "controls.h"

// wParam the HDC to paint into, lParam the RECT* in the parent's client
// coordinates; the parent answers non-zero when it has painted.
UINT EraseBkgndExMessage();

void EraseParentBackground(CWnd* parent, CDC* dc, const RECT* rect, int dx, int dy);

// Where the caption of a check box or radio button goes in its item
// rectangle for a text of the given size.
POINT TransparentCheckTextPos(DWORD style, const RECT& item, SIZE text);

class CTransparentCheck : public CButton {
 public:
  void OnCustomDraw(NMCUSTOMDRAW* draw, LRESULT* result);
  BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;
};
