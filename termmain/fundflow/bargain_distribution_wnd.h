// The bargain distribution panel of one stock: an upper area for the
// distribution picture over, in the lower half, either the compact intraday
// line or the market's wind vanes; an arrow button and a tool tip go with
// it. The K-line chart holds one for its stock.
#pragma once

#include "commctrl.h"
#include "controls.h"
#include "stock_wnd.h"

class CCompactMinuteLineCtrl;
class CMarketBargainWnd;

// A flat button with a chevron that points up or down; each release turns
// it round before the click goes to the parent.
class CArrowButton : public CButton {
 public:
  explicit CArrowButton(BOOL pointsDown) : pointsDown_(pointsDown) {}

  BOOL PointsDown() const { return pointsDown_; }

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  BOOL pointsDown_;
};

class CBargainDistributionWnd : public CStockWnd {
 public:
  static constexpr UINT kRepaintCommand = 3220;

  explicit CBargainDistributionWnd(IStockHolder* owner);
  ~CBargainDistributionWnd() override;

  void CreateChildren(const CRectArray& rects) override;
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CBargainDistributionWnd"; }
  // The upper area; nothing of its own here.
  virtual void DrawDistribution(CDC* dc, const CRectArray& rects);
  // Repaints the upper area; 0 shows the line and redraws it, 1 hides the
  // line, 2 hides the line and shows the vanes.
  virtual void Refresh(int how);

  BOOL PreTranslateMessage(MSG* msg) override;

  CCompactMinuteLineCtrl* Line() const { return line_; }
  CMarketBargainWnd* Vanes() const { return vanes_; }
  CArrowButton& Arrow() { return arrow_; }
  CToolTipCtrl& Tip() { return tip_; }
  BOOL Marked() const { return marked_; }
  // The strip at the foot of the upper area whose click marks the panel.
  static RECT MarkStrip(const RECT& upper);
  static RECT ArrowRect(const RECT& upper);

 protected:
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CRectArray Layout();
  void PlaceChildren(const RECT& lower, BOOL repaint);

  CCompactMinuteLineCtrl* line_;
  CMarketBargainWnd* vanes_;
  BOOL marked_ = FALSE;
  CToolTipCtrl tip_;
  CArrowButton arrow_{FALSE};
};

// The same panel under a class of its own, as the K-line chart holds it.
class CBargainDistributionWndEx : public CBargainDistributionWnd {
 public:
  explicit CBargainDistributionWndEx(IStockHolder* owner) : CBargainDistributionWnd(owner) {}
};
