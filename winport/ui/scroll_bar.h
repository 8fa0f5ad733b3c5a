// The scroll-bar control (class "ScrollBar"), also the windows' own bars:
// it keeps the range, page and position, paints arrows, track and thumb,
// and while the mouse is pressed runs the original's tracking loop that
// sends WM_HSCROLL or WM_VSCROLL (SB_LINEUP... SB_THUMBTRACK,
// SB_THUMBPOSITION, SB_ENDSCROLL) to its parent.
#pragma once

#include "wnd.h"

class WINPORT_UI_API CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetScrollPos() const;
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  void GetScrollRange(int* minPos, int* maxPos) const;
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
  void ShowScrollBar(BOOL show = TRUE);
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
  int GetScrollLimit();
};

namespace wp::ui {

// Applies the fields of a SCROLLINFO that its mask names, keeping the
// position inside the range (and the page inside it).
WINPORT_UI_API void ApplyScrollInfo(SCROLLINFO& state, const SCROLLINFO& change);
WINPORT_UI_API void ReadScrollInfo(const SCROLLINFO& state, SCROLLINFO& out);

}  // namespace wp::ui
