// The market's wind vanes under a strip of two tabs, "抄底风向标" and
// "趋势风向标": the vane's title and its axis. The vanes carry no series of
// their own.
#pragma once

#include "base_wnd.h"
#include "gdi.h"
#include "tab_wnd.h"

class CMarketBargainWnd : public CBaseWnd {
 public:
  static constexpr UINT kStripId = 1;

  CMarketBargainWnd();

  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CMarketBargainWnd"; }

  int Mode() const { return mode_; }
  CTabWnd& Strip() { return strip_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  int mode_ = 0;  // 0 抄底风向标, 1 趋势风向标
  CTabWnd strip_;
  CFont titleFont_;
};
