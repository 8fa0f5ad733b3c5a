// A stand-in for the market-replay dialog the intraday view embeds: a plain
// pop-up window that notes what the view asked of it.
#pragma once

#include <string>
#include <vector>

#include "intraday_services.h"
#include "wnd.h"

class FakeReplayDialog : public IReplayDialog {
 public:
  CWnd* Window() override { return &wnd; }
  BOOL CreateModeless(int* shownFlag) override {
    calls.push_back("create");
    flag = shownFlag;
    return wnd.CreateEx(0, "AfxWnd", "replay", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
  }
  void StartReplay(const char* marketCode, int) override { calls.push_back(std::string("start ") + marketCode); }
  void EnableControls(BOOL) override { calls.push_back("enable"); }
  bool Shown() { return ::IsWindow(wnd.m_hWnd) && wnd.IsWindowVisible(); }

  CWnd wnd;
  int* flag = nullptr;
  std::vector<std::string> calls;
};

// Makes the intraday view's replay dialog the fake (owned by the view);
// the last one made is kept in *made.
inline void InstallFakeReplayDialog(FakeReplayDialog** made) {
  GetIntradayServices().makeReplayDialog = [made]() -> IReplayDialog* {
    auto* d = new FakeReplayDialog;
    *made = d;
    return d;
  };
}
