// A drop-down list combo box drawn flat: a two-pixel frame in one accent
// colour, a black text area, the items in the accent colour on black, and a
// black triangle on an accent button. A selection change is told to the
// parent by WM_NOTIFY (wParam the new selection, code 0x8210).
#pragma once

#include "controls.h"
#include "gdi.h"

class CFlatComboBox : public CComboBox {
 public:
  static constexpr UINT kSelChangeCode = 0x8210;

  CFlatComboBox();

  void SetBorderColour(COLORREF colour);
  COLORREF GetBorderColour() const { return accent_; }
  // The width at which the text area beside the button holds each of the
  // items whole, in the control's own font.
  int WidthToShowItems();
  CFont* TextFont() { return &font_; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void PostNcDestroy() override;
  BOOL OnReflectedCommand(UINT notifyCode) override;

  BOOL m_autoDelete = FALSE;

 protected:
  void OnPaint() override;
  void OnKillFocus(CWnd* next) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  COLORREF accent_ = 0x00AAC8;
  CFont font_;
};
