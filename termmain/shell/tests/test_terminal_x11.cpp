// The terminal on a real X server, typed at as a user types: keys and
// clicks go through the display server (xdotool), so the window manager's
// activation, the keyboard focus and the characters of each key are the
// ones a user meets, which the offscreen platform cannot show.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "main_frame.h"
#include "message_box_log.h"
#include "messages.h"
#include "peer_process.h"
#include "profile.h"
#include "quick_search_dlg.h"
#include "shell_views.h"
#include "sign_on_dlg.h"
#include "static_doc.h"
#include "temp_folder.h"
#include "terminal_app.h"
#include "terminal_ids.h"
#include "terminal_script.h"
#include "ui_qt.h"
#include "x11_display.h"

quill::tools::CX11Display* TheX11Display();

namespace {

using Clock = std::chrono::steady_clock;

void Pump() {
  QApplication::processEvents();
  wp::PumpMessages();
}

// xdotool with the running terminal's event loop turning meanwhile.
bool Xdotool(const std::vector<std::string>& args) {
  return quill::tools::RunXdotool(TheX11Display()->Name(), args, Pump);
}

std::string XWindowOf(CWnd* w) {
  QWidget* widget = w ? wp::ui::WidgetOf(w->m_hWnd) : nullptr;
  return widget ? std::to_string(widget->winId()) : std::string();
}

// Shown by the X server, not only by us.
bool Exposed(CWnd* w) {
  QWidget* widget = w ? wp::ui::WidgetOf(w->m_hWnd) : nullptr;
  return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// A step that waits for its condition, for at most ms: the script goes on
// either way, and the checks after the run tell what was seen.
std::function<bool()> WaitAtMost(int ms, std::function<bool()> condition) {
  auto deadline = std::make_shared<Clock::time_point>();
  return [=] {
    if (*deadline == Clock::time_point()) *deadline = Clock::now() + std::chrono::milliseconds(ms);
    return condition() || Clock::now() >= *deadline;
  };
}

std::string FirstLine(CQuickSearchDlg* search) {
  if (!search || search->List().GetCount() <= 0) return {};
  CString line;
  search->List().GetText(0, line);
  return line.GetString();
}

class TerminalOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareTerminalWork(work_.path()));
    // The whole synthetic market, as the README's run command serves it,
    // so that 600000 is listed.
    ASSERT_TRUE(quote_.StartServer({QUILL_BIN_DIR "/quoteserver", "--address", "127.0.0.1", "--port", "0",
                                    "--push-rate", "20"},
                                   work_.path() + "/quoteserver.log", &quotePort_));
    const std::string sign = quill::tools::StartSignCentre(
        signCentre_, QUILL_BIN_DIR "/signcentre",
        {"--user", "trader:secret", "--server", "127.0.0.1:" + std::to_string(quotePort_) + ":loopback"},
        work_.path());
    ASSERT_FALSE(sign.empty());
    PointServersAt(work_.path(), sign);
  }
  void TearDown() override {
    signCentre_.Stop();
    quote_.Stop();
    ForgetTerminalWork();
  }
  int RunTerminal() { return RunTerminalScript(script_); }

  // Signs on by typed keys: a click in the user field, the account, Tab,
  // the password and Return, then waits until the main frame shows a view.
  void SignOnByKeys() {
    script_.Then([this] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      if (!dlg || !Exposed(dlg)) return false;
      CRect user;
      dlg->GetDlgItem(CSignOnDlg::IDC_USER)->GetWindowRect(&user);
      const CPoint at = user.CenterPoint();
      typedSignOn_ = Xdotool({"windowactivate", "--sync", XWindowOf(dlg)}) &&
                     Xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"}) &&
                     Xdotool({"key", "ctrl+a"}) && Xdotool({"type", "--delay", "50", "trader"}) &&
                     Xdotool({"key", "Tab"}) && Xdotool({"type", "--delay", "50", "secret"}) &&
                     Xdotool({"key", "Return"});
      return true;
    });
    script_.Then(WaitAtMost(30000, [this] {
      CMainFrame* frame = GetMainFrame();
      CStaticDoc* doc = GetStaticDoc();
      signedOn_ = frame && Exposed(frame) && AfxGetProfile().GetSignedOn() == 1 && doc && doc->GetActiveView();
      return signedOn_;
    }));
  }
  void Close() {
    script_.Then([] {
      GetTerminalApp()->m_bAskBeforeExit = FALSE;
      GetMainFrame()->PostMessage(WM_CLOSE);
      return true;
    });
  }

  TempFolder work_;
  quill::tools::CPeerProcess quote_, signCentre_;
  uint16_t quotePort_ = 0;
  Script script_;
  MessageBoxLog boxes_;
  bool typedSignOn_ = false, signedOn_ = false;
};

TEST_F(TerminalOnX11, SignsOnByTypedKeysAndACodeTypedOverTheMainFrameIsFoundAndOpened) {
  CTerminalApp app;
  SignOnByKeys();
  // Typed at an ordinary pace over the first view: the first key opens the
  // pop-up, the others follow it there.
  std::string typed, afterBack, firstLine;
  auto searchText = [] {
    CQuickSearchDlg* search = GetMainFrame() ? GetMainFrame()->QuickSearch() : nullptr;
    return search && search->IsWindowVisible() ? std::string(search->Text().GetString()) : std::string();
  };
  script_.Then([&] {
    if (!signedOn_) return true;
    Xdotool({"windowactivate", "--sync", XWindowOf(GetMainFrame())});
    Xdotool({"type", "--delay", "50", "600000"});
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    typed = searchText();
    firstLine = FirstLine(GetMainFrame()->QuickSearch());
    return typed == "600000";
  }));
  script_.Then([&] {
    Xdotool({"key", "--delay", "50", "BackSpace", "BackSpace"});
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    afterBack = searchText();
    return afterBack == "6000";
  }));
  // Back to the whole code, and Enter opens it in the K-line view (the
  // first view is no chart).
  std::string current, shown;
  script_.Then([&] {
    Xdotool({"type", "--delay", "50", "00"});
    Xdotool({"key", "Return"});
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    CStockInfo info;
    current = AfxGetProfile().GetCurrentStock(&info) ? info.GetStockMarketCode() : "";
    CView* active = GetStaticDoc()->GetActiveView();
    shown = active ? active->GetRuntimeClass()->m_lpszClassName : "";
    return current == "SHHQ600000" && shown == "CGraphView";
  }));
  bool searchHidden = false;
  script_.Then([&] {
    searchHidden = !GetMainFrame()->QuickSearch()->IsWindowVisible();
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  EXPECT_TRUE(typedSignOn_);
  ASSERT_TRUE(signedOn_) << boxes_.Last();
  EXPECT_EQ(typed, "600000") << "each key once, the first one kept";
  EXPECT_EQ(firstLine.substr(0, 6), "600000") << firstLine;
  EXPECT_EQ(afterBack, "6000");
  EXPECT_EQ(current, "SHHQ600000");
  EXPECT_EQ(shown, "CGraphView");
  EXPECT_TRUE(searchHidden);
}

// Where a window stands on the X screen, as the server has it.
QRect OnScreen(HWND h) {
  QWidget* widget = wp::ui::WidgetOf(h);
  return widget ? QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) : QRect();
}

// Full screen from the maximised frame, chosen in the 查看 menu by keys: the
// window manager keeps a maximised window where it put it, so the frame must
// be maximised again with the full-screen size for its caption to go above
// the screen while the tool bar at the top and the views' tab bars at the
// bottom stay whole; Esc brings the caption back on the screen.
TEST_F(TerminalOnX11, FullScreenFromTheMaximisedFrameKeepsTheToolBarAndTheViewsWholeAndEscBringsTheCaptionBack) {
  CTerminalApp app;
  SignOnByKeys();
  bool maximised = false;
  script_.Then(WaitAtMost(5000, [&] {
    maximised = signedOn_ && GetMainFrame()->IsZoomed() && wp::ui::WidgetOf(GetMainFrame()->m_hWnd)->isMaximized();
    return maximised;
  }));
  QRect screen, frameBefore, frameFull, tools, views, frameAfter;
  bool full = false, left = false;
  script_.Then([&] {
    if (!signedOn_) return true;
    screen = QApplication::primaryScreen()->geometry();
    frameBefore = wp::ui::WidgetOf(GetMainFrame()->m_hWnd)->frameGeometry();
    // 查看, down to its seventh item 全屏显示 (past the separator), Return.
    Xdotool({"windowactivate", "--sync", XWindowOf(GetMainFrame())});
    Xdotool({"key", "--delay", "150", "alt+v", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    return true;
  });
  auto measure = [&] {
    CMainFrame* frame = GetMainFrame();
    frameFull = wp::ui::WidgetOf(frame->m_hWnd)->frameGeometry();
    tools = OnScreen(frame->GetControlBar(ID_BAR_MAIN)->m_hWnd);
    views = OnScreen(frame->m_hWndMDIClient);
  };
  script_.Then(WaitAtMost(5000, [&] {
    full = signedOn_ && GetMainFrame()->IsFullScreen();
    if (!full) return false;
    measure();
    return tools.top() == screen.top() && views.bottom() >= screen.bottom();
  }));
  // The window manager may answer late: the place a while after.
  script_.Then(WaitAtMost(1000, [] { return false; }));
  script_.Then([&] {
    if (full) measure();
    Xdotool({"key", "Escape"});
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    if (!signedOn_) return true;
    frameAfter = wp::ui::WidgetOf(GetMainFrame()->m_hWnd)->frameGeometry();
    left = !GetMainFrame()->IsFullScreen() && GetMainFrame()->IsZoomed();
    return left && frameAfter == frameBefore;
  }));
  Close();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_TRUE(signedOn_) << boxes_.Last();
  ASSERT_TRUE(maximised) << "the desktop maximises the frame at sign-on";
  ASSERT_TRUE(full) << "the menu item turns full screen on";
  EXPECT_LT(frameFull.top(), screen.top()) << "the caption above the screen";
  EXPECT_EQ(tools.top(), screen.top()) << "the tool bar whole at the top";
  EXPECT_GE(views.bottom(), screen.bottom()) << "the views down to the screen's bottom";
  EXPECT_LE(views.bottom(), screen.bottom() + 2) << "the views' tab bars not below the screen";
  EXPECT_TRUE(left) << "Esc leaves full screen, the frame maximised";
  EXPECT_EQ(frameAfter, frameBefore) << "the caption back on the screen where it stood";
  EXPECT_GE(frameAfter.top(), screen.top());
}

}  // namespace
