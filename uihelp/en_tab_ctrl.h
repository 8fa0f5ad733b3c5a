// The tab strip of uihelp in the dark look, and the one strip of the child
// frames that the program keeps from load to exit.
#pragma once

#include "commctrl.h"
#include "uihelp_export.h"

class UIHELP_API CEnTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CEnTabCtrl)

 public:
  CEnTabCtrl();
  ~CEnTabCtrl() override;

  void SetColors(COLORREF back, COLORREF text, COLORREF selectedBack, COLORREF selectedText);

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;

  COLORREF back_ = RGB(18, 18, 20);
  COLORREF text_ = RGB(190, 190, 190);
  COLORREF selBack_ = RGB(48, 50, 58);
  COLORREF selText_ = RGB(255, 200, 0);
};

// The process-wide strip of the child frames: made at first use (the
// program's load), destroyed at exit; its window is made by the main frame.
UIHELP_API CEnTabCtrl& TheChildFrameTabs();
