// The terminal on a real X server, typed at as a user types: keys and
// clicks go through the display server (xdotool), so the window manager's
// activation, the keyboard focus and the characters of each key are the
// ones a user meets, which the offscreen platform cannot show.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "dialog.h"
#include "main_frame.h"
#include "resources.h"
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
  // The sign-on dialog typed at through the display server, then the main
  // frame shown with its first view.
  void SignOnSteps(bool* typedSignOn, bool* signedOn) {
    script_.Then([=] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      if (!dlg || !Exposed(dlg)) return false;
      CRect user;
      dlg->GetDlgItem(CSignOnDlg::IDC_USER)->GetWindowRect(&user);
      const CPoint at = user.CenterPoint();
      *typedSignOn = Xdotool({"windowactivate", "--sync", XWindowOf(dlg)}) &&
                     Xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"}) &&
                     Xdotool({"key", "ctrl+a"}) && Xdotool({"type", "--delay", "50", "trader"}) &&
                     Xdotool({"key", "Tab"}) && Xdotool({"type", "--delay", "50", "secret"}) &&
                     Xdotool({"key", "Return"});
      return true;
    });
    script_.Then(WaitAtMost(30000, [=] {
      CMainFrame* frame = GetMainFrame();
      CStaticDoc* doc = GetStaticDoc();
      *signedOn = frame && Exposed(frame) && AfxGetProfile().GetSignedOn() == 1 && doc && doc->GetActiveView();
      return *signedOn;
    }));
  }

  TempFolder work_;
  quill::tools::CPeerProcess quote_, signCentre_;
  uint16_t quotePort_ = 0;
  Script script_;
  MessageBoxLog boxes_;
};

TEST_F(TerminalOnX11, SignsOnByTypedKeysAndACodeTypedOverTheMainFrameIsFoundAndOpened) {
  CTerminalApp app;
  bool typedSignOn = false, signedOn = false;
  SignOnSteps(&typedSignOn, &signedOn);
  // Typed at an ordinary pace over the first view: the first key opens the
  // pop-up, the others follow it there.
  std::string typed, afterBack, firstLine;
  auto searchText = [] {
    CQuickSearchDlg* search = GetMainFrame() ? GetMainFrame()->QuickSearch() : nullptr;
    return search && search->IsWindowVisible() ? std::string(search->Text().GetString()) : std::string();
  };
  script_.Then([&] {
    if (!signedOn) return true;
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
  EXPECT_TRUE(typedSignOn);
  ASSERT_TRUE(signedOn) << boxes_.Last();
  EXPECT_EQ(typed, "600000") << "each key once, the first one kept";
  EXPECT_EQ(firstLine.substr(0, 6), "600000") << firstLine;
  EXPECT_EQ(afterBack, "6000");
  EXPECT_EQ(current, "SHHQ600000");
  EXPECT_EQ(shown, "CGraphView");
  EXPECT_TRUE(searchHidden);
}

// What the screen shows (the X server's picture of the root window).
QImage ScreenAt(const CRect& r) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0, r.left, r.top, r.Width(), r.Height()).toImage() : QImage();
}

// The update toast's light olive lower rows.
bool ToastColoured(QRgb p) {
  return std::abs(qRed(p) - qGreen(p)) < 6 && qRed(p) > 200 && qBlue(p) < qRed(p) - 40;
}

// The update toast comes out at the lower right of the work area, where the
// quick search opens over a maximised frame: a code typed meanwhile shows
// its pop-up whole, above the toast.
TEST_F(TerminalOnX11, TheQuickSearchStandsAboveTheUpdateToast) {
  CTerminalApp app;
  bool typedSignOn = false, signedOn = false;
  SignOnSteps(&typedSignOn, &signedOn);
  CRect work, toast;
  script_.Then([&] {
    if (!signedOn) return true;
    GetMainFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Where the toast of 180 by 150 stands once out.
    toast = CRect(work.right - 180, work.bottom - 155, work.right - 10, work.bottom - 5);
    GetMainFrame()->PostMessage(RegisterWindowMessage("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE"));
    return true;
  });
  bool toastOut = false;
  script_.Then(WaitAtMost(8000, [&] {
    if (!signedOn) return true;
    const QImage shot = ScreenAt(CRect(toast.left + 20, toast.bottom - 6, toast.right - 20, toast.bottom - 2));
    toastOut = !shot.isNull() && ToastColoured(shot.pixel(0, 0)) && ToastColoured(shot.pixel(shot.width() - 1, 0));
    return toastOut;
  }));
  script_.Then([&] {
    if (!toastOut) return true;
    Xdotool({"windowactivate", "--sync", XWindowOf(GetMainFrame())});
    Xdotool({"type", "--delay", "50", "600"});
    return true;
  });
  CRect popup, common;
  int covered = -1, compared = 0;
  script_.Then(WaitAtMost(5000, [&] {
    if (!toastOut) return true;
    CQuickSearchDlg* search = GetMainFrame()->QuickSearch();
    if (!search || !Exposed(search) || search->Text() != "600") return false;
    Pump();
    search->GetWindowRect(&popup);
    if (!common.IntersectRect(&popup, &toast)) return true;
    // The pop-up's own picture against the screen where the two meet.
    const QImage own = wp::ui::GrabWindow(search->m_hWnd);
    const QImage shown = ScreenAt(common);
    covered = compared = 0;
    for (int y = 0; y < shown.height(); y += 2)
      for (int x = 0; x < shown.width(); x += 2) {
        const QPoint at(common.left - popup.left + x, common.top - popup.top + y);
        if (!own.rect().contains(at)) continue;
        ++compared;
        if (shown.pixel(x, y) != own.pixel(at)) ++covered;
      }
    return covered == 0;
  }));
  script_.Then([&] {
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_TRUE(signedOn) << boxes_.Last();
  ASSERT_TRUE(toastOut) << "the toast came out at the lower right";
  ASSERT_FALSE(common.IsRectEmpty()) << "the pop-up and the toast meet";
  ASSERT_GT(compared, 100);
  EXPECT_EQ(covered, 0) << "of " << compared << " pixels where the pop-up and the toast meet";
}

// A dialog without a sizing border, as the window manager frames it: a
// border as wide at the bottom as at the sides, no sizing handle there; a
// window with a sizing border keeps its handle.
TEST(DialogsOnX11, ADialogWithoutASizingBorderIsFramedWithoutASizingHandle) {
  struct Case {
    DWORD style;
    bool sizable;
  };
  for (Case c : {Case{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, false},
                 Case{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, true}}) {
    SCOPED_TRACE(c.sizable ? "sizing border" : "no sizing border");
    DialogTemplate layout;
    layout.caption = "指标说明";
    layout.cx = 200;
    layout.cy = 120;
    layout.style = c.style;
    layout.items = {DialogItem("Button", "关 闭", IDOK, 75, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)};
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(layout, nullptr));
    dlg.ShowWindow(SW_SHOW);
    QWidget* widget = wp::ui::WidgetOf(dlg.m_hWnd);
    ASSERT_NE(widget, nullptr);
    QMargins frame;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      Pump();
      if (widget->windowHandle() && widget->windowHandle()->isExposed()) {
        frame = widget->windowHandle()->frameMargins();
        if (frame.top() > 0) break;
      }
    }
    ASSERT_GT(frame.top(), 0) << "the window manager frames the dialog";
    if (c.sizable) EXPECT_GT(frame.bottom(), frame.left()) << "its sizing handle";
    else EXPECT_EQ(frame.bottom(), frame.left()) << "a border only";
    // The program still sizes it.
    dlg.SetWindowPos(nullptr, 0, 0, 420, 260, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    CRect r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 420);
    EXPECT_EQ(r.Height(), 260);
    dlg.DestroyWindow();
    Pump();
  }
}

}  // namespace
