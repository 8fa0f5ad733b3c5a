// The text tool bar of uihelp: a command tool bar whose buttons carry the
// short text of their command beside or below the image, with big or small
// images and an optional background picture.
#pragma once

#include "gui_toolbar_wnd.h"
#include "uihelp_export.h"

// Label modes of CreateTextToolBar and ToggleTextLabel.
inline constexpr int TEXTLABEL_NONE = 0;
inline constexpr int TEXTLABEL_BELOW = 2;
inline constexpr int TEXTLABEL_RIGHT = 3;

class UIHELP_API CTextToolBar : public CGuiToolBarWnd {
  DECLARE_DYNAMIC(CTextToolBar)

 public:
  CTextToolBar();
  ~CTextToolBar() override;

  // Creates the bar from a tool-bar resource: bigBitmap and smallBitmap
  // name other image strips for the two sizes (-1: the resource's own);
  // labelMode as TEXTLABEL_...; ctrlStyle and style as for CreateEx.
  // Each button's label is the short text of its command (the string
  // resource after its last line break, or all of it).
  BOOL CreateTextToolBar(CWnd* parent, UINT id, UINT resourceId, int bigBitmap = -1, int smallBitmap = -1,
                         int labelMode = TEXTLABEL_RIGHT, DWORD ctrlStyle = TBSTYLE_FLAT,
                         DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
  // Big images (the resource's size) or small ones (16 pixels); before or
  // after creation.
  void SetBigIconShow(BOOL big);
  BOOL IsBigIconShow() const { return big_; }
  void SetBackDraw(HBITMAP picture) { SetBackground(picture); }
  // Hides the labels when they show, else shows them in the mode given.
  void ToggleTextLabel(int labelMode);
  BOOL IsTextLabelVisible() const { return GetLabelMode() != 0; }

 private:
  void ApplyIconSize();
  bool big_ = true;
  int bigBitmap_ = -1, smallBitmap_ = -1;
  UINT resourceId_ = 0;
  CSize resourceImage_{16, 15};
};
