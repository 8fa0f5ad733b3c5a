// The terminal on a real X server, typed at as a user types: keys and
// clicks go through the display server (xdotool), so the window manager's
// activation, the keyboard focus and the characters of each key are the
// ones a user meets, which the offscreen platform cannot show.
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
#include "message_box_log.h"
#include "messages.h"
#include "peer_process.h"
#include "profile.h"
#include "quick_search_dlg.h"
#include "resources.h"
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

// A step that only lets ms go by (the window manager's answers land).
std::function<bool()> Pause(int ms) {
  return WaitAtMost(ms, [] { return false; });
}

std::string Number(int v) { return std::to_string(v); }

CRect WindowRectOf(CWnd* w) {
  CRect r;
  if (w) w->GetWindowRect(&r);
  return r;
}

// A press at a point of the screen, the pointer carried by `by` in a few
// steps and the release, as a hand drags.
bool DragOnScreen(CPoint from, CSize by) {
  std::vector<std::string> args = {"mousemove", "--sync", Number(from.x), Number(from.y), "sleep", "0.3",
                                   "mousedown", "1",      "sleep",        "0.3"};
  for (int i = 1; i <= 4; ++i)
    args.insert(args.end(),
                {"mousemove", Number(from.x + by.cx * i / 4), Number(from.y + by.cy * i / 4), "sleep", "0.15"});
  args.insert(args.end(), {"sleep", "0.3", "mouseup", "1"});
  return Xdotool(args);
}

bool ClickOnScreen(CPoint at) {
  return Xdotool({"mousemove", "--sync", Number(at.x), Number(at.y), "sleep", "0.3", "click", "1"});
}

// The middle of one of the caption buttons on the main frame's title bar,
// on the screen.
CPoint CaptionButtonOnScreen(int button) {
  CMenuBar& bar = GetMainFrame()->m_wndMenuBar;
  CPoint at = bar.CaptionButtonRect(button).CenterPoint();
  bar.ClientToScreen(&at);
  return at;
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
  // The last step: the frame closes without asking.
  void ThenCloseTheFrame() {
    script_.Then([] {
      GetTerminalApp()->m_bAskBeforeExit = FALSE;
      GetMainFrame()->PostMessage(WM_CLOSE);
      return true;
    });
  }

  // The steps that type the account into the sign-on dialog (over what an
  // earlier run left in its fields) and wait for the main frame with its
  // first view.
  void SignOnByTypedKeys() {
    script_.Then([this] {
      CSignOnDlg* dlg = CSignOnDlg::Showing();
      if (!dlg || !Exposed(dlg)) return false;
      CRect user;
      dlg->GetDlgItem(CSignOnDlg::IDC_USER)->GetWindowRect(&user);
      const CPoint at = user.CenterPoint();
      typedSignOn_ = Xdotool({"windowactivate", "--sync", XWindowOf(dlg)}) &&
                     Xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"}) &&
                     Xdotool({"key", "ctrl+a"}) && Xdotool({"type", "--delay", "50", "trader"}) &&
                     Xdotool({"key", "Tab"}) && Xdotool({"key", "ctrl+a"}) &&
                     Xdotool({"type", "--delay", "50", "secret"}) &&
                     Xdotool({"key", "Return"});
      return true;
    });
    script_.Then(WaitAtMost(30000, [this] {
      CMainFrame* frame = GetMainFrame();
      CStaticDoc* doc = GetStaticDoc();
      signedOn_ = frame && Exposed(frame) && AfxGetProfile().GetSignedOn() == 1 && doc && doc->GetActiveView();
      signOnSeen_ = std::string("typed ") + (typedSignOn_ ? "yes" : "no") + ", frame " +
                    (frame ? (Exposed(frame) ? "shown" : "not shown") : "none") + ", signed on " +
                    std::to_string(AfxGetProfile().GetSignedOn()) + ", view " +
                    (doc && doc->GetActiveView() ? "yes" : "no");
      return signedOn_;
    }));
  }

  TempFolder work_;
  quill::tools::CPeerProcess quote_, signCentre_;
  uint16_t quotePort_ = 0;
  Script script_;
  MessageBoxLog boxes_;
  bool typedSignOn_ = false, signedOn_ = false;
  std::string signOnSeen_;  // what the wait for the signed-on frame saw last
};

TEST_F(TerminalOnX11, SignsOnByTypedKeysAndACodeTypedOverTheMainFrameIsFoundAndOpened) {
  CTerminalApp app;
  SignOnByTypedKeys();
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
  ASSERT_TRUE(signedOn_) << signOnSeen_ << "; " << boxes_.Last();
  EXPECT_EQ(typed, "600000") << "each key once, the first one kept";
  EXPECT_EQ(firstLine.substr(0, 6), "600000") << firstLine;
  EXPECT_EQ(afterBack, "6000");
  EXPECT_EQ(current, "SHHQ600000");
  EXPECT_EQ(shown, "CGraphView");
  EXPECT_TRUE(searchHidden);
}

// The skin's pictures beside the program: the frame has no window manager's
// frame, a drag of its title bar moves it and one of its border corner
// sizes it, and its own buttons maximise, restore, minimise and close it,
// all through the window manager.
TEST_F(TerminalOnX11, TheSkinnedFrameIsMovedAndSizedByDragsAndAnsweredByItsButtons) {
  std::error_code ec;
  std::filesystem::create_directories(work_.path() + "/ViewSet", ec);
  for (const char* picture : {"Title.jpg", "Btns.jpg", "CloseChild.jpg", "ToolBack.jpg"}) {
    std::filesystem::copy_file(std::string(QUILL_BIN_DIR) + "/ViewSet/" + picture,
                               work_.path() + "/ViewSet/" + picture, ec);
    ASSERT_FALSE(ec) << picture;
  }
  CTerminalApp app;
  SignOnByTypedKeys();
  bool frameless = false, startedZoomed = false;
  script_.Then([&] {
    if (!signedOn_) return true;
    CMainFrame* frame = GetMainFrame();
    QWidget* widget = wp::ui::WidgetOf(frame->m_hWnd);
    frameless = widget && (widget->windowFlags() & Qt::FramelessWindowHint);
    startedZoomed = frame->IsZoomed();
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    return true;
  });
  // Restored first, from a maximised start, so that there is room to move.
  bool restored = false;
  script_.Then([&] {
    if (GetMainFrame() && GetMainFrame()->IsZoomed()) ClickOnScreen(CaptionButtonOnScreen(CMenuBar::kMaximise));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] { return restored = GetMainFrame() && !GetMainFrame()->IsZoomed(); }));
  script_.Then(Pause(500));

  CRect normal, moved, sized;
  bool dragged = false;
  script_.Then([&] {
    if (!restored) return true;
    normal = WindowRectOf(GetMainFrame());
    CMenuBar& bar = GetMainFrame()->m_wndMenuBar;
    CPoint at = bar.CaptionRect().CenterPoint();
    bar.ClientToScreen(&at);
    dragged = DragOnScreen(at, CSize(60, 40));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    moved = WindowRectOf(GetMainFrame());
    return moved.TopLeft() == normal.TopLeft() + CPoint(60, 40);
  }));
  script_.Then(Pause(300));
  script_.Then([&] {
    if (!dragged) return true;
    moved = WindowRectOf(GetMainFrame());
    DragOnScreen(moved.BottomRight() - CPoint(2, 2), CSize(-150, -100));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    sized = WindowRectOf(GetMainFrame());
    return sized.Size() == moved.Size() - CSize(150, 100);
  }));
  script_.Then(Pause(300));

  // Maximise and restore by the same button (its picture follows the state).
  bool maximised = false, restoredAgain = false;
  CRect zoomedRect, restoredRect;
  script_.Then([&] {
    sized = WindowRectOf(GetMainFrame());
    ClickOnScreen(CaptionButtonOnScreen(CMenuBar::kMaximise));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    zoomedRect = WindowRectOf(GetMainFrame());
    return maximised = GetMainFrame()->IsZoomed() && zoomedRect.Width() > sized.Width();
  }));
  script_.Then(Pause(300));
  script_.Then([&] {
    ClickOnScreen(CaptionButtonOnScreen(CMenuBar::kMaximise));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    restoredRect = WindowRectOf(GetMainFrame());
    return restoredAgain = !GetMainFrame()->IsZoomed() && restoredRect == sized;
  }));
  script_.Then(Pause(300));

  // Minimised by its button, and brought back through the window manager.
  bool minimised = false, back = false;
  script_.Then([&] {
    ClickOnScreen(CaptionButtonOnScreen(CMenuBar::kMinimise));
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    QWidget* widget = wp::ui::WidgetOf(GetMainFrame()->m_hWnd);
    return minimised = GetMainFrame()->IsIconic() && widget && !widget->windowHandle()->isExposed();
  }));
  script_.Then([&] {
    Xdotool({"windowactivate", "--sync", XWindowOf(GetMainFrame())});
    return true;
  });
  script_.Then(WaitAtMost(5000, [&] {
    return back = !GetMainFrame()->IsIconic() && Exposed(GetMainFrame()) && WindowRectOf(GetMainFrame()) == sized;
  }));
  script_.Then(Pause(300));

  // Closed by its button, the program ends; a close of our own only if not.
  bool closeClicked = false, closedForIt = false;
  script_.Then([&] {
    closeClicked = ClickOnScreen(CaptionButtonOnScreen(CMenuBar::kClose));
    return true;
  });
  script_.Then(Pause(10000));
  script_.Then([&] {
    closedForIt = true;
    GetTerminalApp()->m_bAskBeforeExit = FALSE;
    GetMainFrame()->PostMessage(WM_CLOSE);
    return true;
  });
  RunTerminal();
  ASSERT_TRUE(signedOn_) << signOnSeen_ << "; " << boxes_.Last();
  EXPECT_TRUE(frameless);
  EXPECT_TRUE(startedZoomed);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(dragged);
  EXPECT_EQ(moved.TopLeft(), normal.TopLeft() + CPoint(60, 40)) << "moved by the drag of the title bar";
  EXPECT_EQ(moved.Size(), normal.Size());
  EXPECT_EQ(sized.TopLeft(), moved.TopLeft());
  EXPECT_EQ(sized.Size(), moved.Size() - CSize(150, 100)) << "sized by the drag of the corner";
  EXPECT_TRUE(maximised) << zoomedRect.Width() << "x" << zoomedRect.Height();
  EXPECT_TRUE(restoredAgain) << restoredRect.left << "," << restoredRect.top << " " << restoredRect.Width() << "x"
                             << restoredRect.Height();
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(back);
  EXPECT_TRUE(closeClicked);
  EXPECT_FALSE(closedForIt) << "the close button did not end the program";
  EXPECT_EQ(GetMainFrame(), nullptr);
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
  SignOnByTypedKeys();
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
  ThenCloseTheFrame();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_TRUE(signedOn_) << signOnSeen_ << "; " << boxes_.Last();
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
  SignOnByTypedKeys();
  CRect work, toast;
  script_.Then([&] {
    if (!signedOn_) return true;
    GetMainFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Where the toast of 180 by 150 stands once out.
    toast = CRect(work.right - 180, work.bottom - 155, work.right - 10, work.bottom - 5);
    GetMainFrame()->PostMessage(RegisterWindowMessage("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE"));
    return true;
  });
  bool toastOut = false;
  script_.Then(WaitAtMost(8000, [&] {
    if (!signedOn_) return true;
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
  ThenCloseTheFrame();
  RunTerminal();
  ASSERT_TRUE(script_.Done()) << "stopped at step " << script_.Reached();
  ASSERT_TRUE(signedOn_) << signOnSeen_ << "; " << boxes_.Last();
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
