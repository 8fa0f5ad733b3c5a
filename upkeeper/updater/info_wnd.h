// The small bordered popup that shows one line, such as a request to wait,
// over another window while a blocking operation of the session library
// runs. It never takes the focus and never becomes the active window.
#pragma once

#include <string>

#include "frame.h"
#include "info_popup.h"

class CInfoWnd : public CMiniFrameWnd, public IInfoPopup {
  DECLARE_DYNCREATE(CInfoWnd)

 public:
  // The text starts as the communication layer's "waiting for the server".
  CInfoWnd();

  BOOL CreatePopup(HWND owner) override;
  void SetText(const char* text) override;
  HWND PopupWindow() const override { return m_hWnd; }
  const std::string& Text() const { return text_; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;
  int OnMouseActivate(CWnd* topLevel, UINT hitTest, UINT message) override;

 private:
  std::string text_;
};
