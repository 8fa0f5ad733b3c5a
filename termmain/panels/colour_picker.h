// A push button that shows a colour and, pressed, drops down a palette of
// 40 named colours and a "More..." box that opens the colour dialog. The
// choice is reported to the parent with WM_USER-based messages (wParam the
// colour, lParam the picker's control id).
#pragma once

#include <functional>

#include "commctrl.h"
#include "controls.h"
#include "gdi.h"

enum : UINT {
  CPN_SELCHANGE = WM_USER + 1001,  // a colour previewed; an accepted pick that changed the colour
  CPN_DROPDOWN = WM_USER + 1002,
  CPN_CLOSEUP = WM_USER + 1003,
  CPN_SELENDOK = WM_USER + 1004,
  CPN_SELENDCANCEL = WM_USER + 1005,
};

struct PaletteColour {
  COLORREF colour;
  const char* name;
};
constexpr int kPaletteColours = 40;
constexpr int kPaletteColumns = 8;
constexpr int kPaletteRows = 5;
extern const PaletteColour kPaletteTable[kPaletteColours];

// Row and column of the "More..." box.
constexpr int kTextBoxCell = -2;

// The pop-up's geometry for a margin and the "More..." text's extent.
struct PaletteLayout {
  int box = 24;
  int margin = 2;
  int offsetX = 6, offsetY = 6;
  bool showText = true;
  int textBoxHeight = 0;
  SIZE window{};   // the pop-up's size
  RECT textBox{};  // client coordinates
};
PaletteLayout LayoutPalette(int margin, SIZE textExtent, bool showText);
RECT PaletteCellRect(const PaletteLayout& layout, int row, int column);
// The cell under a client point, the text box (-2, -2), or false outside.
bool PaletteHitTest(const PaletteLayout& layout, POINT p, int* row, int* column);
// Moves a pop-up of the given screen rectangle onto the screen; past the
// bottom it opens above the button instead.
RECT KeepPaletteOnScreen(RECT window, const RECT& screen, int buttonHeight);

enum class PaletteKeyResult { kNone, kMoved, kAccept, kCancel };
// The hot cell after a key; nothing is hot while the row or column is
// negative (the text box counts as nothing hot for the arrows).
PaletteKeyResult PaletteKey(UINT key, int* row, int* column);

// Runs the full colour dialog; TRUE with the chosen colour. Replaceable
// (tests, other front ends).
using ColourDialogRunner = std::function<BOOL(CWnd* parent, COLORREF initial, COLORREF* chosen)>;
void SetColourDialogRunner(ColourDialogRunner runner);

class CColourPicker;

class CColourPaletteWnd : public CWnd {
 public:
  CColourPaletteWnd(int x, int y, COLORREF initial, CColourPicker* picker, const char* text);

  BOOL Start();
  // Ends the pick: accepted or cancelled.
  void EndSelection(bool accepted);
  void ChangeSelection(int row, int column);

  int HotRow() const { return hotRow_; }
  int HotColumn() const { return hotColumn_; }
  int ChosenRow() const { return chosenRow_; }
  int ChosenColumn() const { return chosenColumn_; }
  COLORREF CurrentColour() const { return current_; }
  const PaletteLayout& Layout() const { return layout_; }
  CToolTipCtrl& ToolTips() { return toolTips_; }
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnNcDestroy() override;
  void PostNcDestroy() override { delete this; }
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnQueryNewPalette() override;
  void OnPaletteChanged(CWnd* focusWnd) override;

 private:
  void PaintCell(CDC* dc, int row, int column);
  void PaintTextBox(CDC* dc);
  void InvalidateCell(int row, int column);
  RECT CellOrTextBox(int row, int column) const;

  int hotRow_ = -1, hotColumn_ = -1;
  int chosenRow_ = kTextBoxCell, chosenColumn_ = kTextBoxCell;
  CString text_;
  PaletteLayout layout_;
  RECT windowRect_{};
  CFont font_;
  CPalette palette_;
  COLORREF initial_;
  COLORREF current_;
  CToolTipCtrl toolTips_;
  CColourPicker* picker_;
  int x_, y_;
  bool ended_ = false;
};

class CColourPicker : public CButton {
 public:
  CColourPicker();

  void SetColour(COLORREF colour);
  void SetTextColour(COLORREF colour);
  COLORREF GetColour() const { return selectionMode_ == 1 ? textColour_ : background_; }
  void SetSelectionMode(int mode) { selectionMode_ = mode; }
  void SetTrackSelection(BOOL track) { trackSelection_ = track; }
  CColourPaletteWnd* GetPopup() const { return popup_; }
  const RECT& ArrowRect() const { return arrow_; }

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PreSubclassWindow() override;
  BOOL OnReflectedCommand(UINT notifyCode) override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  UINT OnGetDlgCode() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

 private:
  friend class CColourPaletteWnd;
  void ApplySizeRule();
  void OpenPopup();
  void SetPickedColour(COLORREF colour);
  void NotifyParent(UINT message, COLORREF colour);
  LRESULT OnSelEnd(WPARAM colour, bool accepted);
  LRESULT OnPreview(WPARAM colour);

  CColourPaletteWnd* popup_ = nullptr;
  BOOL trackSelection_ = FALSE;
  COLORREF background_;
  COLORREF textColour_;
  int selectionMode_ = 2;
  RECT arrow_{};
};
