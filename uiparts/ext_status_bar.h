// The status bar of uiparts: panes that each hold several items, every
// item with its own text and colour (the index ticker, the turnover, the
// clock of the main frame).
#pragma once

#include <string>
#include <vector>

#include "control_bar.h"
#include "uiparts_export.h"

// Pane styles of SetPaneInfo.
inline constexpr UINT EXTPANE_PLAIN = 0;
inline constexpr UINT EXTPANE_SUNKEN = 1;   // a sunken edge around the pane
inline constexpr UINT EXTPANE_CENTRED = 2;  // the items centred in the pane

class UIPARTS_API CExtStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CExtStatusBar)

 public:
  CExtStatusBar();
  ~CExtStatusBar() override;

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id, each with one empty item.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return int(panes_.size()); }
  // Items, style, optional item bitmaps (null: none), width in pixels;
  // the last pane takes what is left of the bar when wider.
  BOOL SetPaneInfo(int pane, int items, UINT style, const UINT* bitmapIds, int width, BOOL last);
  BOOL SetPaneItemInfo(int pane, int item, const char* text, COLORREF color);
  CString GetPaneItemText(int pane, int item) const;
  COLORREF GetPaneItemColor(int pane, int item) const;
  BOOL GetPaneRect(int pane, LPRECT rect) const;
  void SetTextColor(COLORREF color);
  void SetBkColor(COLORREF color);

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;

 protected:
  struct Item {
    std::string text;
    COLORREF color = CLR_DEFAULT;
    UINT bitmap = 0;
  };
  struct Pane {
    UINT id = 0;
    UINT style = EXTPANE_PLAIN;
    int width = 0;
    bool last = false;
    std::vector<Item> items{1};
  };
  std::vector<CRect> Layout() const;
  void DrawBackground(CDC* dc, const CRect& rect) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

  std::vector<Pane> panes_;
  COLORREF text_ = RGB(200, 200, 200);
  COLORREF back_ = RGB(0, 0, 0);
};
