// What a test of the main frame on a frame of its own puts around it: the
// terminal's resources, a profile in the test's folder, signed on and
// online, information pages that lead nowhere, the defaults of the command
// dialogs and the quote list, and the stocks it names in the container.
// Everything goes back when it ends.
#pragma once

#include <initializer_list>
#include <string>

#include "frame.h"
#include "frame_command_dialogs.h"
#include "info_pages.h"
#include "main_frame.h"
#include "messages.h"
#include "profile.h"
#include "quote_list_hooks.h"
#include "shell_views.h"
#include "stock_container.h"
#include "support.h"
#include "terminal_resources.h"
#include "web_query.h"

class FrameTestSetting {
 public:
  FrameTestSetting(const std::string& work, std::initializer_list<const char*> stocks) {
    RegisterTerminalResources(QUILL_BIN_DIR "/");
    CStProfile& profile = AfxGetProfile();
    oldWork_ = profile.GetWorkDirectory().c_str();
    profile.SetWorkDirectory((work + "/").c_str());
    profile.SetDefaults();
    profile.SetOffline(0);
    profile.SetSignedOn(1);
    SetWebServiceBase("http://127.0.0.1:9");
    for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), "http://127.0.0.1:9/");
    CInfoView::SetWebQuerySource([] { return std::string(); });
    CStockContainer& all = AfxGetStockContainer();
    all.RemoveAll();
    DWORD id = 1;
    for (const char* code : stocks) all.SetStock(stktest::Info(code, id++, code));
    ResetCommandDialogs();
    InstallQuoteListShell(true);
  }
  ~FrameTestSetting() {
    AfxGetProfile().SetWorkDirectory(oldWork_.c_str());
    ResetCommandDialogs();
    InstallQuoteListShell(false);
    CInfoView::SetWebQuerySource(nullptr);
    for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), "");
    SetWebServiceBase("");
    AfxGetStockContainer().RemoveAll();
  }
  FrameTestSetting(const FrameTestSetting&) = delete;
  FrameTestSetting& operator=(const FrameTestSetting&) = delete;

 private:
  std::string oldWork_;
};

// A menu pick on the frame: the command runs, and what it posts is handled
// too.
inline void RunFrameCommand(CFrameWnd* frame, UINT id) {
  frame->SendMessage(WM_COMMAND, id, 0);
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
}

// An item's state as the frame's update handlers give it.
inline CCmdUI FrameItemState(CFrameWnd* frame, UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(frame, TRUE);
  return ui;
}

// A main frame made as the program makes it, as the application's main
// window, shown at 1000 x 700; null when it cannot be made.
inline CMainFrame* ShowTestFrame(CWinApp& app) {
  CMainFrame* frame = CreateMainFrame();
  if (!frame) return nullptr;
  app.m_pMainWnd = frame;
  frame->MoveWindow(0, 0, 1000, 700);
  frame->ShowWindow(SW_SHOW);
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
  return frame;
}
