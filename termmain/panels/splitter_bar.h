// A thin bar between two child windows of a dialog: dragged, a tracking
// line follows the mouse within a permitted range; released, the bar moves
// there and tells its owner how far it moved (WM_NOTIFY, code 0x401) so that
// the owner can resize the windows beside it.
#pragma once

#include "controls.h"

struct SplitterNotify {
  NMHDR hdr;
  int delta;  // pixels, positive to the right or down
};

class CSplitterBar : public CStatic {
 public:
  static constexpr UINT kMovedCode = 0x401;
  enum Orientation { kVertical = 1, kHorizontal = 2 };

  CSplitterBar() = default;

  // Narrower than high: a vertical bar 5 pixels wide; else a horizontal bar
  // 5 pixels high. The range starts empty: the bar cannot move.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Positions along the bar's axis in the parent's client coordinates; pos
  // below 0 means the bar's own centre.
  void SetRange(int before, int after, int pos = -1);
  // The tracking line at (x, y) of the parent's client area, drawn so that
  // drawing it twice removes it.
  virtual void DrawTracker(CDC* dc, int x, int y);

  int GetOrientation() const { return orientation_; }
  BOOL IsDragging() const { return dragging_; }
  int GetRangeLow() const { return rangeLow_; }
  int GetRangeHigh() const { return rangeHigh_; }

 protected:
  void OnPaint() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

 private:
  int CentreInParent();
  void DrawTrackerOnScreen();

  BOOL dragging_ = FALSE;
  int orientation_ = kVertical;
  int trackerX_ = 0, trackerY_ = 0;
  int rangeLow_ = -1, rangeHigh_ = -1;
  int start_ = 0;
};

// Moves one edge of a window by delta in its parent's client coordinates:
// edge 3 the bottom down, edge 4 the top up; other edges keep it.
void MoveWindowEdge(CWnd* wnd, int delta, int edge);
