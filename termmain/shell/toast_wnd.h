// The update toast: a small window that slides out of the screen edge next
// to the taskbar, stays a while and slides back; a click tells its owner
// (WM_CLOSE_FOR_UPDATE, posted) and closes it.
#pragma once

#include "frame.h"
#include "gdi.h"

class CToastWnd : public CFrameWnd {
 public:
  enum Side { kBottom = 200, kTop = 201, kRight = 202, kLeft = 203 };
  enum : UINT_PTR { kSlideOut = 100, kSlideBack = 101, kHold = 102 };
  static constexpr int kStep = 3;

  CToastWnd(const char* text, int width, int height, DWORD holdMs, DWORD stepMs, const RECT& textRect, CWnd* owner);
  BOOL Start();
  int Side() const { return side_; }
  const CString& Text() const { return text_; }
  const CRect& FinalRect() const { return final_; }
  int VisibleHeight() const { return visible_; }
  // Where the window stands for a visible height (screen coordinates).
  CRect PlaceFor(int visibleHeight) const;

 protected:
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }

 private:
  void Place();
  void Paint();

  CString text_;
  int width_, height_;
  DWORD hold_, step_;
  CRect final_, textRect_;
  int visible_ = 0;
  int side_ = kRight;
  CWnd* owner_;
  CFont underlined_, plain_;
  bool hover_ = false;
};

CToastWnd* ShowToast(const char* text, int width, int height, DWORD holdMs, DWORD stepMs, const RECT& textRect,
                     CWnd* owner);
