// A narrow vertical scroll strip drawn in the profile's colours beside a
// panel's rows: arrows with auto-repeat, a track that jumps to the position
// under the pointer, and a draggable thumb. Every position change the user
// makes is sent to the parent as WM_USER + 494 (wParam the strip's id,
// lParam the new position). The owner fills the scroll record directly.
#pragma once

#include "base_wnd.h"
#include "scroll_geometry.h"

constexpr UINT WM_SCROLLSTRIP_POS = WM_USER + 494;

class CScrollWnd : public CBaseWnd {
 public:
  CScrollWnd() = default;
  ~CScrollWnd() override;

  SCROLLINFO& ScrollRecord() { return info_; }
  const CRectArray& Parts() const { return parts_; }
  BOOL IsDragging() const { return dragging_; }
  BOOL IsPressed() const { return pressed_; }

  void CalcLayout(const RECT& client, CRectArray& out) override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CScrollWnd"; }

 protected:
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseLeave() override;

 private:
  ScrollRange Range() const { return ScrollRange{info_.nMin, info_.nMax, info_.nPage, info_.nPos}; }
  void Step();
  void NotifyIfMoved(int oldPos);
  void StopTimer();

  CRectArray parts_;
  UINT_PTR timerId_ = 0;
  BYTE pressed_ = 0;
  BYTE stepUp_ = 1;
  BYTE dragging_ = 0;
  SCROLLINFO info_{};
  int mouseTracked_ = 0;
};
