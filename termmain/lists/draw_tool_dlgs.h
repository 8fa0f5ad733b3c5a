// The two small dialogs of the K-line view's drawing tools: the width of
// thick drawing lines (2 to 10 pixels) and the colour of drawing lines. The
// caller fills in the current value before DoModal and reads the result
// after IDOK.
#pragma once

#include "colour_picker.h"
#include "commctrl.h"
#include "dialog.h"

class CDrawToolSetDlg : public CDialog {
 public:
  static constexpr UINT IDD = 373;
  static constexpr UINT IDC_WIDTH = 1373;
  static constexpr UINT IDC_SPIN = 1374;
  static constexpr UINT IDC_DEFAULT = 1139;
  static constexpr UINT kMinWidth = 2;
  static constexpr UINT kMaxWidth = 10;

  explicit CDrawToolSetDlg(CWnd* parent = nullptr);

  // The thick-line width in pixels.
  UINT m_nThickWidth = kMinWidth;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CSpinButtonCtrl spin_;
};

class CDrawLineColorDlg : public CDialog {
 public:
  static constexpr UINT IDD = 366;
  static constexpr UINT IDC_COLOUR = 1139;

  explicit CDrawLineColorDlg(CWnd* parent = nullptr);

  // The colour the picker starts with.
  void SetColor(COLORREF colour);
  // The colour chosen (after IDOK).
  COLORREF GetColor() const { return colour_; }

  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  CColourPicker& Picker() { return picker_; }

 private:
  CColourPicker picker_;
  COLORREF colour_ = RGB(255, 255, 255);
};
