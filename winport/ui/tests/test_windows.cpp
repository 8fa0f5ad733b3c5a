// Windows behind handles: classes, creation and destruction order, painting
// through surfaces once a frame, geometry, mouse and key messages, capture
// loops, mouse tracking, cursors, reflection and pre-translation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "dc.h"
#include "resources.h"
#include "scroll_bar.h"
#include "ui_qt.h"
#include "wnd.h"

namespace {

// Qt's events and the message queue are served in turn, because work on one side makes work on the
// other: a Qt mouse event becomes a message, and its handler may show a widget or invalidate an
// area, which goes back to Qt. Nothing here waits for a given result, so checks that depend on
// time use qWait or qWaitFor instead.
void Pump() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// The class is registered on the first call and the flag skips it afterwards, as a second
// registration of the same name fails. Make() comes through here, so a test can run alone or in
// any order. CS_DBLCLKS and the cross cursor are not decoration: the double-click and cursor tests
// depend on them.
const char* ClassName() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    wc.lpszClassName = "QuillTestPanel";
    RegisterClass(&wc);
    registered = true;
  }
  return "QuillTestPanel";
}

// Records what it receives and paints a colour of its own.
class Recorder : public CWnd {
 public:
  // Holds every message in order of arrival, those of creation included. Tests clear it just
  // before the step they measure, otherwise earlier messages would be counted too.
  std::vector<UINT> seen;
  // Despite the name this also takes WM_KEYDOWN and WM_CHAR, with their parameters, next to the
  // mouse range, leaving and hovering. WM_KEYUP is not kept, so a typed letter leaves two entries.
  std::vector<MSG> mouse;
  // Not owned and may be null, which turns the log off. Several windows share one string so that
  // their order relative to each other can be compared; it has to outlive them all.
  std::string* log = nullptr;
  std::string name;
  COLORREF colour = RGB(0, 128, 0);
  RECT lastPaint{};
  // What OnCreate answers: 0 lets the creation go on, -1 makes it fail.
  int createResult = 0;
  // Set this only on objects made with new, as PostNcDestroy then deletes the object. A Recorder
  // on the stack must leave it false.
  bool deleteSelf = false;
  CPoint lastCreateSize;

  // Set name, log and createResult before this call: the creation messages are sent while CreateEx
  // runs and already use them. For a pop-up without a parent the tests pass a null parent and id
  // 0.
  BOOL Make(CWnd* parent, const RECT& r, UINT id, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateEx(0, ClassName(), name.c_str(), style, r, parent, id);
  }

  // The message is noted before the base class handles it. So a message whose handling sends
  // others stands ahead of them in the record, and nothing of the object is needed once the
  // handling has ended the window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    if (log && (message == WM_DESTROY || message == WM_NCDESTROY)) *log += name + (message == WM_DESTROY ? "-D " : "-N ");
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE ||
        message == WM_MOUSEHOVER || message == WM_KEYDOWN || message == WM_CHAR)
      mouse.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {}});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int OnCreate(LPCREATESTRUCT cs) override {
    lastCreateSize = CPoint(cs->cx, cs->cy);
    return createResult;
  }
  void OnPaint() override {
    // Constructing the CPaintDC begins the paint and fills in rcPaint, the invalid rectangle. The
    // fill below covers the whole client area on purpose: whatever keeps its old colour shows that
    // the paint was clipped.
    CPaintDC dc(this);
    lastPaint = dc.m_ps.rcPaint;
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, colour);
  }
  // Claims the background as erased without drawing, so the pixels the tests read come from
  // OnPaint and not from a class brush.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  // The last call the window makes on its object, which makes it the place for delete this. No
  // member may be touched after it.
  void PostNcDestroy() override {
    if (deleteSelf) delete this;
  }
};

size_t Count(const std::vector<UINT>& v, UINT m) { return size_t(std::count(v.begin(), v.end(), m)); }

}  // namespace

TEST(Windows, ClassesAreRegisteredOnceByNameWithoutRegardToCase) {
  // Makes sure the name is taken before the attempt below, even when this test runs first or
  // alone.
  ClassName();
  WNDCLASS wc{};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.lpszClassName = "quilltestpanel";
  EXPECT_EQ(RegisterClass(&wc), 0);
  WNDCLASS info{};
  ASSERT_TRUE(GetClassInfo(nullptr, "QUILLTESTPANEL", &info));
  // The refused record had style 0, so finding CS_DBLCLKS here proves that the first registration
  // stayed as it was.
  EXPECT_EQ(info.style, UINT(CS_DBLCLKS));
  EXPECT_TRUE(AfxRegisterClass(&wc));  // already there: nothing to do
  EXPECT_FALSE(GetClassInfo(nullptr, "NoSuchClass", &info));
  Recorder r;
  EXPECT_FALSE(r.CreateEx(0, "NoSuchClass", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  char name[32];
  Recorder ok;
  ASSERT_TRUE(ok.Make(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
  ok.GetClassName(name, sizeof name);
  EXPECT_STREQ(name, "QuillTestPanel");
}

TEST(Windows, CreationSendsItsMessagesInOrderAndAFailedCreateLeavesNoWindow) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(10, 10, 210, 110), 0, WS_POPUP));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(5, 6, 55, 46), 1234));
  // The creation is done by now and nothing was pumped, so these five were sent directly inside
  // CreateEx. WM_SIZE and WM_MOVE come after WM_CREATE: a handler of WM_CREATE cannot count on
  // having had a size message.
  std::vector<UINT> first(child.seen.begin(), child.seen.begin() + 5);
  EXPECT_EQ(first, (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  // The create structure carries a size, not the right and bottom edges: 55 - 5 = 50 wide and 46 -
  // 6 = 40 high.
  EXPECT_EQ(child.lastCreateSize, CPoint(50, 40));
  EXPECT_EQ(child.GetDlgCtrlID(), 1234);
  EXPECT_EQ(top.GetDlgItem(1234), &child);
  EXPECT_EQ(child.GetParent(), &top);
  CRect r;
  child.GetClientRect(&r);
  EXPECT_EQ(r, CRect(0, 0, 50, 40));
  EXPECT_TRUE(Count(top.seen, WM_PARENTNOTIFY));
  Recorder failing;
  // A -1 from OnCreate takes back a window that already has a handle. The caller gets FALSE and a
  // cleared m_hWnd, the window still receives WM_NCDESTROY, and the parent no longer finds id 7.
  failing.createResult = -1;
  EXPECT_FALSE(failing.Make(&top, CRect(0, 0, 5, 5), 7));
  EXPECT_EQ(failing.m_hWnd, 0u);
  EXPECT_TRUE(Count(failing.seen, WM_NCDESTROY));
  EXPECT_EQ(top.GetDlgItem(7), nullptr);
}

TEST(Windows, DestructionReachesParentsFirstAndFinishesChildrenFirst) {
  // Declared before the windows since they append to it while they are destroyed.
  std::string log;
  auto* top = new Recorder;
  top->name = "top";
  top->log = &log;
  top->deleteSelf = true;
  ASSERT_TRUE(top->Make(nullptr, CRect(0, 0, 100, 100), 0, WS_POPUP));
  auto* kid = new Recorder;
  kid->name = "kid";
  kid->log = &log;
  kid->deleteSelf = true;
  ASSERT_TRUE(kid->Make(top, CRect(0, 0, 10, 10), 1));
  // The handles are copied now because the three objects delete themselves during the destruction;
  // reading m_hWnd from them afterwards would touch freed memory.
  HWND th = top->m_hWnd, kh = kid->m_hWnd;
  // An owned pop-up goes with its owner.
  auto* owned = new Recorder;
  owned->name = "owned";
  owned->log = &log;
  owned->deleteSelf = true;
  ASSERT_TRUE(owned->Make(top, CRect(0, 0, 10, 10), 0, WS_POPUP));
  HWND oh = owned->m_hWnd;
  EXPECT_TRUE(::DestroyWindow(th));
  // Read from the left: top hears WM_DESTROY first, then the child goes through both its messages,
  // then the owned pop-up through both of its own, and top's WM_NCDESTROY closes the list. A
  // parent can therefore still reach its children in WM_DESTROY, but not in WM_NCDESTROY.
  EXPECT_EQ(log, "top-D kid-D kid-N owned-D owned-N top-N ");
  EXPECT_FALSE(IsWindow(th));
  EXPECT_FALSE(IsWindow(kh));
  EXPECT_FALSE(IsWindow(oh));
  // A message to a handle that is gone yields 0 and does not reach the deleted object.
  EXPECT_EQ(SendMessage(th, WM_USER, 0, 0), 0);
}

TEST(Windows, AWindowMayDestroyAndDeleteItselfInsideItsOwnHandler) {
  class SelfCloser : public Recorder {
   public:
    // Points to a flag outside the object, because the object no longer exists when the test
    // looks.
    bool* gone;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_USER + 1) {
        // This leads to PostNcDestroy, which asks for the object's deletion. The return after it
        // uses a constant and no member, so it holds even if the object is already gone.
        DestroyWindow();
        return 42;
      }
      return Recorder::WindowProc(m, w, l);
    }
    ~SelfCloser() override { *gone = true; }
  };
  bool gone = false;
  auto* w = new SelfCloser;
  w->gone = &gone;
  w->deleteSelf = true;
  ASSERT_TRUE(w->Make(nullptr, CRect(0, 0, 20, 20), 0, WS_POPUP));
  HWND h = w->m_hWnd;
  // The 42 has to travel back through the dispatching code after the window has been destroyed
  // under it, so that code may not depend on the object once the handler returns.
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 42);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Windows, PaintingGoesThroughTheSurfaceAndShowsInTheGrab) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 120, 80), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  QImage shot = wp::ui::GrabWindow(top.m_hWnd);
  EXPECT_EQ(shot.pixelColor(60, 40), QColor(0, 128, 0));
  top.colour = RGB(200, 0, 0);
  // Covers x from 10 to 29 and y from 10 to 19. The two pixels read later lie on either side of
  // that limit: (15, 15) inside, (60, 40) outside.
  CRect part(10, 10, 30, 20);
  top.InvalidateRect(&part, FALSE);
  top.seen.clear();
  // UpdateWindow paints before it returns, without a pass over the queue. The record was cleared
  // just before, so the one WM_PAINT counted is its own.
  top.UpdateWindow();
  EXPECT_EQ(Count(top.seen, WM_PAINT), 1u);
  EXPECT_EQ(CRect(top.lastPaint), part);
  shot = wp::ui::GrabWindow(top.m_hWnd);
  // Only the invalid part was repainted: the paint is clipped to it.
  EXPECT_EQ(shot.pixelColor(15, 15), QColor(200, 0, 0));
  EXPECT_EQ(shot.pixelColor(60, 40), QColor(0, 128, 0));
  // Drawing through a client context outside WM_PAINT shows too.
  {
    // The braces end the context before the grab, so the test reads the window after the context
    // has been released.
    CClientDC dc(&top);
    dc.FillSolidRect(100, 60, 10, 10, RGB(0, 0, 255));
  }
  shot = wp::ui::GrabWindow(top.m_hWnd);
  EXPECT_EQ(shot.pixelColor(105, 65), QColor(0, 0, 255));
  // A hidden window is not painted by UpdateWindow.
  top.ShowWindow(SW_HIDE);
  // Leaves an invalid area behind, so the missing WM_PAINT is due to the window being hidden and
  // not to there being nothing to paint.
  top.Invalidate();
  top.seen.clear();
  top.UpdateWindow();
  EXPECT_EQ(Count(top.seen, WM_PAINT), 0u);
}

TEST(Windows, TheStyleCarriesTheMinimisedAndMaximisedStateOfATopLevelWindow) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
  Pump();
  // Masks out the two state bits, so the comparisons tell minimised, maximised and normal apart
  // whatever the other style bits are. Each change is followed by Pump(), as the desktop's answer
  // may come back as Qt events.
  const DWORD both = WS_MINIMIZE | WS_MAXIMIZE;
  EXPECT_EQ(top.GetStyle() & both, 0u);
  top.ShowWindow(SW_MINIMIZE);
  Pump();
  EXPECT_TRUE(top.IsIconic());
  EXPECT_EQ(top.GetStyle() & both, DWORD(WS_MINIMIZE));
  top.ShowWindow(SW_RESTORE);
  Pump();
  EXPECT_EQ(top.GetStyle() & both, 0u);
  top.ShowWindow(SW_SHOWMAXIMIZED);
  Pump();
  EXPECT_EQ(DWORD(::GetWindowLongPtr(top.m_hWnd, GWL_STYLE)) & both, DWORD(WS_MAXIMIZE));
  top.ShowWindow(SW_RESTORE);
  Pump();
  EXPECT_EQ(top.GetStyle() & both, 0u);
  EXPECT_NE(top.GetStyle() & WS_OVERLAPPEDWINDOW, 0u) << "the rest of the style stays";
}

// Invalid areas are painted when the queue holds nothing else, and at most
// once a frame: a stream of invalidations a millisecond apart (pushes of a
// busy market) costs a paint a frame of all that changed, every part of
// which reaches the screen; messages posted before an invalidation are
// handled before its paint; a pass that empties the queue paints at once.
TEST(Windows, InvalidAreasArePaintedOnceAFrameAfterTheMessagesBeforeThem) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  top.colour = RGB(200, 0, 0);
  top.seen.clear();
  QElapsedTimer elapsed;
  elapsed.start();
  int ticks = 0;
  QTimer stream;
  // Qt's default timer type allows itself some drift; the precise type keeps to milliseconds,
  // which a one-millisecond stream needs.
  stream.setTimerType(Qt::PreciseTimer);
  QEventLoop loop;
  QObject::connect(&stream, &QTimer::timeout, [&] {
    // Lays spots of 2 by 2 pixels on a grid of 4, fifty to a row. Tick 0 is at (0, 0), tick 50 at
    // (0, 4) and tick 249 at (196, 16), so all fit in the 200 by 100 window. The gaps show later
    // whether the exact areas were painted or one rectangle around them.
    const CRect spot((ticks % 50) * 4, (ticks / 50) * 4, (ticks % 50) * 4 + 2, (ticks / 50) * 4 + 2);
    top.InvalidateRect(&spot, FALSE);
    if (++ticks < 250) return;
    stream.stop();
    loop.quit();
  });
  stream.start(1);
  // Only Qt's loop runs here, with no call of PumpMessages, so the messages and paints have to be
  // driven from Qt's side.
  loop.exec();
  // The last frame, however late a loaded machine brings it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !top.GetUpdateRect(nullptr); }, 5000)) << "nothing is left unpainted";
  // Taken after the last paint rather than after the last tick, so the time covers every frame
  // that is counted below.
  const qint64 ms = elapsed.elapsed();
  ASSERT_EQ(ticks, 250);
  const size_t paints = Count(top.seen, WM_PAINT);
  EXPECT_GE(paints, 1u);
  // One paint for each 16 ms, with three spare for the edges and rounding. A run of 260 ms allows
  // 260 / 16 + 3 = 19 paints for 250 invalidations; a paint for each invalidation would go far
  // beyond that.
  EXPECT_LE(paints, size_t(ms / 16 + 3)) << ticks << " invalidations in " << ms << " ms";
  // What the screen holds, not a fresh rendering of the window: the last
  // frame's flush may still be on its way when the paints are done.
  QWidget* widget = wp::ui::WidgetOf(top.m_hWnd);
  QImage shown;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The grab can come back empty or show an older frame, so it is repeated until the last
        // spot, at (196, 16), has the new colour. The picture that passed stays in shown for the
        // checks below.
        shown = widget->screen()->grabWindow(widget->winId()).toImage();
        return !shown.isNull() && shown.pixelColor((249 % 50) * 4, (249 / 50) * 4) == QColor(200, 0, 0);
      },
      10000))
      << "the last spot reached the screen";
  for (int i = 0; i < 250; ++i)
    ASSERT_EQ(shown.pixelColor((i % 50) * 4, (i / 50) * 4), QColor(200, 0, 0)) << "spot " << i;
  // Spot 0 covers the pixels 0 and 1 in both directions and the next one starts at 4, so (3, 3)
  // belongs to none. Had the invalid areas been merged into one rectangle, it would be red.
  EXPECT_EQ(shown.pixelColor(3, 3), QColor(0, 128, 0)) << "between the spots nothing was painted";

  top.seen.clear();
  for (int i = 0; i < 3; ++i) top.PostMessage(WM_USER + 5);
  top.Invalidate(FALSE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(top.seen, WM_PAINT) > 0; }, 10000)) << "the frame painted";
  // Finds the first WM_PAINT; the count below runs only up to it, so a message handled after the
  // paint would be missing from the three.
  const auto paint = std::find(top.seen.begin(), top.seen.end(), UINT(WM_PAINT));
  ASSERT_NE(paint, top.seen.end());
  EXPECT_EQ(size_t(std::count(top.seen.begin(), paint, UINT(WM_USER + 5))), 3u);

  // Right after that frame, and after a quiet spell when the next frame is
  // due at once and runs inside the pass: a pass that leaves the queue
  // empty paints.
  for (const bool quiet : {false, true}) {
    // 40 ms is longer than a frame, and qSleep handles no events, so the next frame falls due
    // while nothing serves it. It then has to be run by the pass itself.
    if (quiet) QTest::qSleep(40);
    top.seen.clear();
    top.Invalidate(FALSE);
    // A single pass and not Pump(): five rounds with Qt's events between them would hide a paint
    // that came late.
    wp::PumpMessages();
    EXPECT_EQ(Count(top.seen, WM_PAINT), 1u) << (quiet ? "after a quiet spell" : "right after a frame");
    EXPECT_FALSE(top.GetUpdateRect(nullptr));
    Pump();
  }
}

TEST(Windows, GeometryMovesResizesAndMapsPoints) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(100, 50, 400, 250), 0, WS_POPUP | WS_VISIBLE));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(10, 20, 60, 70), 1, WS_CHILD | WS_VISIBLE | WS_BORDER));
  CRect client;
  child.GetClientRect(&client);
  // The window is 50 by 50, so the client area is 50 - 2 = 48 each way.
  EXPECT_EQ(client, CRect(0, 0, 48, 48));  // the border takes a pixel on each side
  child.seen.clear();
  child.MoveWindow(30, 40, 100, 60);
  EXPECT_TRUE(Count(child.seen, WM_SIZE));
  EXPECT_TRUE(Count(child.seen, WM_MOVE));
  child.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(98, 58));
  CPoint p(0, 0);
  child.ClientToScreen(&p);
  CPoint q(0, 0);
  top.ClientToScreen(&q);
  // The child sits at (30, 40) in its parent and its client area starts one border pixel further
  // in, hence (31, 41). Taking the difference of two screen points keeps the test independent of
  // where the desktop put the parent.
  EXPECT_EQ(p - q, CPoint(31, 41));
  CRect r(0, 0, 5, 5);
  child.MapWindowPoints(&top, &r);
  EXPECT_EQ(r, CRect(31, 41, 36, 46));
  child.ScreenToClient(&p);
  EXPECT_EQ(p, CPoint(0, 0));
  // Moving to the same place sends no WM_SIZE.
  child.seen.clear();
  child.MoveWindow(30, 40, 100, 60);
  EXPECT_EQ(Count(child.seen, WM_SIZE), 0u);
  // The window's own scroll bars take their width from the client area.
  child.ShowScrollBar(SB_VERT, TRUE);
  child.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 98 - GetSystemMetrics(SM_CXVSCROLL));
  // The fields after the mask are minimum 0, maximum 99, page 10 and position 200. The last
  // position at which a full page still fits is 99 - 10 + 1 = 90, and the 200 is pulled back to
  // it.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 200, 0};
  child.SetScrollInfo(SB_VERT, &si);
  EXPECT_EQ(child.GetScrollPos(SB_VERT), 90);  // kept inside max - page + 1
}

TEST(Windows, AdjustedClientRectanglesAreTheWindowRectanglesOfTheirStyles) {
  struct Case {
    const char* name;
    DWORD style, exStyle;
  };
  // Each row mixes a kind of window with a kind of frame. The test knows no frame widths: it
  // compares the calculation with the window that was really made, so it holds on desktops with
  // other metrics.
  const Case cases[] = {
      {"child with a border", WS_CHILD | WS_VISIBLE | WS_BORDER, 0},
      {"child with a client edge", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE},
      {"child with a thick frame", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_THICKFRAME, WS_EX_STATICEDGE},
      {"pop-up with a dialog frame", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, 0},
      {"plain pop-up", WS_POPUP | WS_VISIBLE, 0},
      {"overlapped window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0},
  };
  Recorder host;
  ASSERT_TRUE(host.Make(nullptr, CRect(0, 0, 400, 300), 0, WS_POPUP | WS_VISIBLE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(c.exStyle, ClassName(), "", c.style, CRect(30, 40, 230, 190),
                           (c.style & WS_CHILD) ? &host : nullptr, 1));
    CRect client;
    w.GetClientRect(&client);
    // Turns the client rectangle into screen coordinates, the same ones GetWindowRect uses.
    // Without this the two rectangles would differ by the window's place and not just by its
    // frame.
    w.ClientToScreen(&client);
    CRect window;
    w.GetWindowRect(&window);
    RECT adjusted = client;
    ASSERT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle));
    EXPECT_EQ(CRect(adjusted), window);
    // Ends the window while w still exists, and leaves the host without a child of id 1 before the
    // next case makes one.
    w.DestroyWindow();
  }
}

TEST(Windows, MonitorsAreTheScreensAndAPlaceOutsideFindsNoneTheNearestOrThePrimary) {
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  const QRect g = primary->geometry(), work = primary->availableGeometry();
  const HMONITOR screen = MonitorFromPoint(POINT{g.center().x(), g.center().y()}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(screen, nullptr);
  MONITORINFO info{sizeof info, {}, {}, 0};
  ASSERT_TRUE(GetMonitorInfo(screen, &info));
  // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past it. A
  // screen 1920 wide at 0 has right() 1919 and rcMonitor.right 1920.
  EXPECT_EQ(CRect(info.rcMonitor), CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1));
  EXPECT_EQ(CRect(info.rcWork), CRect(work.left(), work.top(), work.right() + 1, work.bottom() + 1));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_FALSE(GetMonitorInfo(nullptr, &info));

  // Far enough past the primary screen to lie on none, so the three flags give three separate
  // answers: nothing, the nearest and the primary.
  const POINT far{g.right() + 5000, g.bottom() + 5000};
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST), screen);
  EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTOPRIMARY), screen);
  // Starts 10 pixels before the screen's last column and ends far outside. A small overlap is
  // enough to count as being on the screen, even with MONITOR_DEFAULTTONULL.
  const RECT across{g.right() - 10, g.top(), g.right() + 500, g.top() + 10};
  EXPECT_EQ(MonitorFromRect(&across, MONITOR_DEFAULTTONULL), screen);
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(20, 20, 220, 120), 0, WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(MonitorFromWindow(top.m_hWnd, MONITOR_DEFAULTTONULL), screen);
  EXPECT_EQ(MonitorFromWindow(0, MONITOR_DEFAULTTONULL), nullptr);
}

TEST(Windows, MaximisingAsksTheWindowWhereAndARestoreGivesItsNormalPlaceBack) {
  MONITORINFO screen{sizeof screen, {}, {}, 0};
  ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &screen));
  const CRect work(screen.rcWork);
  struct Case {
    const char* name;
    // Plays the part of the window's own WM_GETMINMAXINFO handler, changing the limits it is
    // handed.
    std::function<void(MINMAXINFO*)> answer;
    CSize size;  // empty: the desktop's choice
    bool pastEdges;
  };
  const Case cases[] = {
      {"the defaults: the desktop maximises", [](MINMAXINFO*) {}, CSize(), false},
      {"a place past the screen's edges",
       [&](MINMAXINFO* m) {
         // Moves the corner 6 left and 30 up and makes the size 12 wider and 40 higher than the
         // work area. The window then passes its right edge by 6 and its bottom edge by 10, so all
         // four edges lie outside.
         m->ptMaxPosition = POINT{work.left - 6, work.top - 30};
         // The tracking limit is raised together with the size, because the size is cut to that
         // limit, as the next case shows.
         m->ptMaxSize = m->ptMaxTrackSize = POINT{work.Width() + 12, work.Height() + 40};
       },
       CSize(work.Width() + 12, work.Height() + 40), true},
      {"a size beyond the largest tracking size",
       [](MINMAXINFO* m) {
         // The wanted 5000 by 5000 is cut to the largest tracking size, so the window becomes 600
         // by 400.
         m->ptMaxSize = POINT{5000, 5000};
         m->ptMaxTrackSize = POINT{600, 400};
       },
       CSize(600, 400), false},
      {"a size below the smallest tracking size",
       [](MINMAXINFO* m) {
         // Here the smallest tracking size wins over the wanted one: 50 by 50 grows to 300 by 200.
         m->ptMaxSize = POINT{50, 50};
         m->ptMinTrackSize = POINT{300, 200};
       },
       CSize(300, 200), false},
  };
  const CRect normal(40, 50, 340, 250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder top;
    ASSERT_TRUE(top.Make(nullptr, normal, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    Pump();
    MINMAXINFO handed{};
    top.MapMessage(WM_GETMINMAXINFO, [&](WPARAM, LPARAM lParam) -> LRESULT {
      auto* m = reinterpret_cast<MINMAXINFO*>(lParam);
      // Copied before the answer changes the structure, so handed shows the defaults the window
      // was offered: the work area's corner and size.
      handed = *m;
      c.answer(m);
      return 0;
    });
    top.seen.clear();
    // Goes the way of the title bar's command rather than through ShowWindow, so the question
    // about the limits is tested along with it.
    top.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    EXPECT_EQ(CPoint(handed.ptMaxPosition), work.TopLeft());
    EXPECT_EQ(CPoint(handed.ptMaxSize), CPoint(work.Width(), work.Height()));
    EXPECT_TRUE(top.IsZoomed());
    EXPECT_TRUE(Count(top.seen, WM_SIZE));
    CRect r;
    top.GetWindowRect(&r);
    // An empty size means the desktop chose it, and there is no fixed number to compare with.
    if (c.size.cx) EXPECT_EQ(r.Size(), c.size);
    if (c.pastEdges) {
      EXPECT_LT(r.left, work.left);
      EXPECT_LT(r.top, work.top);
    }
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(top.GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    // Read while the window is still maximised: the normal place has to be remembered separately
    // from the current rectangle, since the restore below goes back to it.
    EXPECT_EQ(CRect(placement.rcNormalPosition), normal);

    top.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_FALSE(top.IsZoomed());
    top.GetWindowRect(&r);
    EXPECT_EQ(r, normal);
  }
}

TEST(Windows, MouseInputArrivesAsMessagesWithClientCoordinatesAndKeyState) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(50, 20, 150, 80), 1, WS_CHILD | WS_VISIBLE | WS_BORDER));
  Pump();
  QWidget* w = wp::ui::WidgetOf(child.m_hWnd);
  SHORT ctrlSeen = 0;
  // The key state is read inside the handler, since it belongs to the message being handled; after
  // the click it would say nothing about the press. GetKeyState marks a held key with the top bit,
  // which makes the SHORT negative.
  child.MapMessage(WM_LBUTTONDOWN, [&](WPARAM, LPARAM) -> LRESULT {
    ctrlSeen = GetKeyState(VK_CONTROL);
    return 0;
  });
  QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, QPoint(11, 21));
  Pump();
  ASSERT_GE(child.mouse.size(), 2u);
  // Counted from the end, because mouse moves may stand ahead of the pair. The press is the last
  // but one entry and the release the last.
  const MSG& down = child.mouse[child.mouse.size() - 2];
  EXPECT_EQ(down.message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(CPoint(down.lParam), CPoint(10, 20));  // one border pixel in
  EXPECT_TRUE(down.wParam & MK_CONTROL);
  EXPECT_TRUE(down.wParam & MK_LBUTTON);
  EXPECT_LT(ctrlSeen, 0);
  EXPECT_EQ(child.mouse.back().message, UINT(WM_LBUTTONUP));
  // A double click becomes WM_LBUTTONDBLCLK with CS_DBLCLKS.
  child.mouse.clear();
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  Pump();
  bool dbl = false;
  for (const MSG& m : child.mouse) dbl |= m.message == WM_LBUTTONDBLCLK;
  EXPECT_TRUE(dbl);
}

TEST(Windows, KeysGoToTheFocusWindowAndFocusChangesAreSentInOrder) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Recorder a, b;
  ASSERT_TRUE(a.Make(&top, CRect(0, 0, 50, 50), 1));
  ASSERT_TRUE(b.Make(&top, CRect(60, 0, 110, 50), 2));
  a.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &a);
  a.seen.clear();
  b.SetFocus();
  // There is no Pump() between SetFocus and these checks: both focus messages are sent directly,
  // not posted.
  EXPECT_EQ(Count(a.seen, WM_KILLFOCUS), 1u);
  EXPECT_EQ(Count(b.seen, WM_SETFOCUS), 1u);
  // The key is given to the top window's widget, though the focus is on its child b. Where it
  // arrives is decided by the focus window and not by the widget that Qt delivered it to.
  QTest::keyClick(wp::ui::WidgetOf(top.m_hWnd), Qt::Key_A);
  Pump();
  std::vector<UINT> keys;
  WPARAM vk = 0, ch = 0;
  for (const MSG& m : b.mouse) {
    keys.push_back(m.message);
    if (m.message == WM_KEYDOWN) vk = m.wParam;
    if (m.message == WM_CHAR) ch = m.wParam;
  }
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  // The key-down carries the virtual key, which is the capital letter whatever Shift does; the
  // character shows that Shift was up.
  EXPECT_EQ(vk, WPARAM('A'));
  EXPECT_EQ(ch, WPARAM('a'));
}

TEST(Windows, ACaptureLoopReadsTheDragMessagesAndTimersItselfAndRepostsAQuit) {
  class Dragger : public Recorder {
   public:
    std::vector<CPoint> moves;
    int timers = 0;
    bool upSeen = false;
    bool quit = false;
    // Runs a message loop of its own inside the handler of the press. It keeps the moves, the
    // timer and the release for itself and dispatches everything else, so other windows go on
    // working during the drag.
    void OnLButtonDown(UINT, CPoint) override {
      SetCapture();
      SetTimer(77, 10);
      wp::ui::CaptureLoop loop(m_hWnd);
      MSG msg;
      while (loop.Next(msg)) {
        if (msg.hwnd == m_hWnd && msg.message == WM_MOUSEMOVE) moves.push_back(CPoint(msg.lParam));
        else if (msg.hwnd == m_hWnd && msg.message == WM_TIMER && msg.wParam == 77) ++timers;
        else if (msg.hwnd == m_hWnd && msg.message == WM_LBUTTONUP) {
          upSeen = true;
          ReleaseCapture();
        } else {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
        // Leaves as soon as the release is seen; another call of Next would wait for a message
        // after the drag is over.
        if (upSeen) break;
      }
      quit = loop.QuitSeen();
      KillTimer(77);
      // Needed when the loop ends by a quit: no release was seen then, so the capture is still
      // held here.
      if (GetCapture() == this) ReleaseCapture();
    }
  };
  Dragger d;
  ASSERT_TRUE(d.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  QWidget* w = wp::ui::WidgetOf(d.m_hWnd);
  // The whole drag is queued before the press is handled: the loop must
  // still see every move and the release.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(w, QPoint(20, 12));
  QTest::mouseMove(w, QPoint(30, 14));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
  // One pass is enough. It dispatches the press, and the loop inside that handler takes the queued
  // moves and the release before the pass goes on.
  wp::PumpMessages();
  EXPECT_TRUE(d.upSeen);
  ASSERT_GE(d.moves.size(), 2u);
  EXPECT_EQ(d.moves.back(), CPoint(30, 14));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // A quit inside the loop ends it and reaches the outer loop.
  Dragger q;
  ASSERT_TRUE(q.Make(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  // Fires from a Qt timer while the capture loop is waiting, so that loop has to serve Qt's events
  // as well. At 20 ms it leaves room for the 10 ms timer to tick at least once before the end.
  QTimer::singleShot(20, [] { PostQuitMessage(3); });
  QTest::mousePress(wp::ui::WidgetOf(q.m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  wp::PumpMessages();
  EXPECT_TRUE(q.quit);
  EXPECT_GE(q.timers, 1);  // the loop's own timer came through GetMessage
  MSG msg;
  // Shows that the loop put the quit back with its exit code 3. PM_REMOVE also takes it off the
  // queue, so it does not end a loop of a later test in this process.
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST(Windows, MouseTrackingReportsLeavingAndHovering) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(10, 10, 60, 60), 1));
  Pump();
  QWidget* cw = wp::ui::WidgetOf(child.m_hWnd);
  // Puts the pointer over the child first, so that there is something to leave and a place to
  // hover.
  QTest::mouseMove(cw, QPoint(5, 5));
  Pump();
  // The last field is the hover time, 1 ms; the wait of 20 ms below is well beyond it.
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, child.m_hWnd, 1};
  ASSERT_TRUE(_TrackMouseEvent(&tme));
  QTest::qWait(20);
  Pump();
  EXPECT_EQ(Count(child.seen, WM_MOUSEHOVER), 1u);
  // Made by hand and sent directly to the widget, so the test does not depend on a real pointer
  // crossing the edge.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(cw, &leave);
  Pump();
  EXPECT_EQ(Count(child.seen, WM_MOUSELEAVE), 1u);
  // Tracking ends with the notice: leaving again says nothing.
  QApplication::sendEvent(cw, &leave);
  Pump();
  EXPECT_EQ(Count(child.seen, WM_MOUSELEAVE), 1u);
}

TEST(Windows, CursorsComeFromTheClassOrTheSetCursorHandler) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  QWidget* w = wp::ui::WidgetOf(top.m_hWnd);
  QTest::mouseMove(w, QPoint(20, 20));
  Pump();
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
  // Returning TRUE says the cursor is settled. Otherwise the default handling would go on to the
  // class cursor, which here is the cross.
  top.MapMessage(WM_SETCURSOR, [](WPARAM, LPARAM) -> LRESULT {
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    return TRUE;
  });
  // The point differs from the earlier one so that it is a real move; the cursor is asked for
  // again as the mouse moves.
  QTest::mouseMove(w, QPoint(25, 20));
  Pump();
  EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(LoadCursor(nullptr, IDC_SIZEWE), LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(9999)), nullptr);
}

TEST(Windows, ResourceCursorsComeFromTheirPicturesWithTheirHotSpots) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(QColor(200, 30, 30));
  const std::string path = (dir.path() + "/drag.png").toStdString();
  ASSERT_TRUE(picture.save(QString::fromStdString(path)));
  HINSTANCE module = AfxGetResourceHandle();
  wp::ui::RegisterCursor(module, 3301, path, 3, 4);
  // Registers a picture that does not exist. The lookup below has to give null for it and not an
  // empty cursor.
  wp::ui::RegisterCursor(module, 3302, (dir.path() + "/missing.png").toStdString(), 0, 0);
  HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(3301));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(AfxLoadCursor(3301), cursor);  // one handle per resource
  EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(3302)), nullptr);
  EXPECT_FALSE(DestroyCursor(cursor));  // resource cursors are shared

  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Pump();
  top.MapMessage(WM_SETCURSOR, [cursor](WPARAM, LPARAM) -> LRESULT {
    SetCursor(cursor);
    return TRUE;
  });
  QWidget* w = wp::ui::WidgetOf(top.m_hWnd);
  QTest::mouseMove(w, QPoint(30, 30));
  Pump();
  EXPECT_EQ(GetCursor(), cursor);
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(3, 4));
  // The picture is also what the cursor draws.
  CClientDC dc(&top);
  // The white ground makes the picture's extent visible. Drawn at (2, 2) and 16 pixels wide, it
  // covers 2 to 17, so (10, 10) is red and (19, 19) stays white. A cursor stretched to 32 pixels
  // would colour both.
  dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
  EXPECT_TRUE(dc.DrawIcon(2, 2, cursor));
  EXPECT_EQ(dc.GetPixel(10, 10), RGB(200, 30, 30));
  EXPECT_EQ(dc.GetPixel(19, 19), RGB(255, 255, 255));
}

TEST(Windows, ChildNotificationsAreReflectedAndMappedCommandsRun) {
  class Reflecting : public Recorder {
   public:
    UINT reflected = 0;
    // The answer decides who handles the notification: TRUE keeps it in the child, FALSE lets it
    // go on to the parent's own map.
    BOOL OnReflectedCommand(UINT code) override {
      reflected = code;
      return code == 5;
    }
  };
  Recorder parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 100), 0, WS_POPUP));
  Reflecting child;
  ASSERT_TRUE(child.Make(&parent, CRect(0, 0, 10, 10), 44));
  int mapped = 0;
  // Bound to id 44 together with code 6. The code 5 sent below would not match it in any case, so
  // for that one the child's reflected value is the telling check.
  parent.MapCommand(44, [&] { ++mapped; }, 6);
  // Code 5: the child takes it; code 6: it goes on to the parent's map.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(44, 5), LPARAM(child.m_hWnd));
  EXPECT_EQ(child.reflected, 5u);
  EXPECT_EQ(mapped, 0);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(44, 6), LPARAM(child.m_hWnd));
  EXPECT_EQ(mapped, 1);
  // The number is handed out at run time, so the handler is mapped by the returned value and not
  // by a constant.
  UINT registered = RegisterWindowMessage("QUILL_TEST_CUSTOM");
  parent.MapMessage(registered, [](WPARAM w, LPARAM l) -> LRESULT { return LRESULT(w + l); });
  EXPECT_EQ(parent.SendMessage(registered, 40, 2), 42);
}

TEST(Windows, AncestorsPreTranslatePostedKeysAndClicks) {
  class Eater : public Recorder {
   public:
    int eaten = 0;
    // Asked before the message is dispatched to the focused child. TRUE ends the message there, so
    // the child does not even see the key-down; FALSE lets it pass, as the B further down does.
    BOOL PreTranslateMessage(MSG* msg) override {
      if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        ++eaten;
        return TRUE;
      }
      return FALSE;
    }
  };
  Eater top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(0, 0, 50, 50), 1));
  child.SetFocus();
  QTest::keyClick(wp::ui::WidgetOf(top.m_hWnd), Qt::Key_Escape);
  Pump();
  EXPECT_EQ(top.eaten, 1);
  EXPECT_EQ(Count(child.seen, WM_KEYDOWN), 0u);
  QTest::keyClick(wp::ui::WidgetOf(top.m_hWnd), Qt::Key_B);
  Pump();
  EXPECT_EQ(Count(child.seen, WM_KEYDOWN), 1u);
}

TEST(Windows, ScrollBarControlsSendScrollMessagesToTheirParent) {
  Recorder parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 200), 0, WS_POPUP | WS_VISIBLE));
  std::vector<UINT> codes;
  parent.MapMessage(WM_VSCROLL, [&](WPARAM w, LPARAM) -> LRESULT {
    codes.push_back(LOWORD(w));
    return 0;
  });
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 17, 150), &parent, 9));
  // Range 0 to 99, page 10, position 50. Starting in the middle leaves room to scroll both ways,
  // so neither arrow click is stopped at an end.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 50, 0};
  bar.SetScrollInfo(&si);
  EXPECT_EQ(bar.GetScrollPos(), 50);
  Pump();
  QWidget* w = wp::ui::WidgetOf(bar.m_hWnd);
  // The bar is 17 wide and 150 high, so (8, 3) hits the arrow at the top and (8, 146) below the
  // one at the bottom. The checks look at the first and last code only, as repeats of a held arrow
  // may come between.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, 3));
  Pump();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), UINT(SB_LINEUP));
  EXPECT_EQ(codes.back(), UINT(SB_ENDSCROLL));
  codes.clear();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, 146));
  Pump();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), UINT(SB_LINEDOWN));
}

namespace {

// A top-level window whose pre-translation takes the digits it is given,
// as a search pop-up takes the keys it types itself.
class DigitTaker : public Recorder {
 public:
  std::string taken;
  BOOL PreTranslateMessage(MSG* msg) override {
    // The virtual keys of the digits are equal to their characters, which is why the code can be
    // appended as a char below. A key taken here does not reach WindowProc and so is missing from
    // mouse.
    if (msg->message == WM_KEYDOWN && msg->wParam >= '0' && msg->wParam <= '9') {
      taken += char(msg->wParam);
      return TRUE;
    }
    return FALSE;
  }
};

// Picks the characters out of mouse, where Recorder keeps the key messages too.
std::string CharsOf(const Recorder& r) {
  std::string s;
  for (const MSG& m : r.mouse)
    if (m.message == WM_CHAR) s += char(m.wParam);
  return s;
}

}  // namespace

TEST(Windows, AKeyDownThatAPreTranslationTakesMakesNoCharacterAndTheOthersKeepTheirOrder) {
  DigitTaker top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  top.SetFocus();
  QWidget* w = wp::ui::WidgetOf(top.m_hWnd);
  // Typed faster than the queue is read: every key is in before the first
  // is handled.
  QTest::keyClicks(w, "a1b22c");
  Pump();
  // Of a, 1, b, 2, 2, c the three digits are taken and the three letters pass. A character is made
  // only once its key-down has been let through; made earlier, the digits' characters would
  // already be in the queue.
  EXPECT_EQ(top.taken, "122");
  EXPECT_EQ(CharsOf(top), "abc") << "the characters of the keys not taken, none of the digits";
  std::vector<UINT> order;
  for (const MSG& m : top.mouse) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR}))
      << "each character right after its key";
}

namespace {
// Notes the modifiers GetKeyState gives while each key-down is handled.
class ModifierRecorder : public Recorder {
 public:
  std::vector<std::pair<WPARAM, int>> downs;  // key, 1 shift | 2 control
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The key-downs of Shift and Control themselves are skipped, so downs holds just the keys
    // pressed along with them.
    if (message == WM_KEYDOWN && wParam != VK_SHIFT && wParam != VK_CONTROL)
      downs.push_back({wParam, (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0)});
    return Recorder::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

TEST(Windows, AKeyIsHandledWithTheModifiersOfItsMomentHoweverLateTheQueueIsRead) {
  ModifierRecorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  top.SetFocus();
  QWidget* w = wp::ui::WidgetOf(top.m_hWnd);
  // Shift pressed, Left typed, Shift let go, then a plain Left and a
  // Left with Control: all of it in before the first key is read.
  QTest::keyPress(w, Qt::Key_Shift);
  QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyRelease(w, Qt::Key_Shift);
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
  // GetAsyncKeyState follows the keyboard as it is now, while GetKeyState follows the messages
  // read so far. This check proves the two have drifted apart: Shift is up, yet the first Left
  // still has to be handled with it.
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0) << "the desktop's Shift is up already";
  Pump();
  // The three Lefts in order: with Shift (1), plain (0) and with Control (2). If the state were
  // taken when the queue is read, they could not differ.
  EXPECT_EQ(top.downs, (std::vector<std::pair<WPARAM, int>>{{VK_LEFT, 1}, {VK_LEFT, 0}, {VK_LEFT, 2}}));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

namespace {
// Notes the context menus asked of a window: the window that asked and
// the point.
class MenuRecorder : public Recorder {
 public:
  std::vector<std::pair<HWND, LPARAM>> menus;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // wParam names the window that asked, which need not be the one that receives the message, so
    // both values are kept.
    if (message == WM_CONTEXTMENU) menus.push_back({HWND(wParam), lParam});
    return Recorder::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

TEST(Windows, TheMenuKeyAndShiftF10AskForTheContextMenuFromTheKeyboard) {
  MenuRecorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  Recorder child;
  ASSERT_TRUE(child.Make(&top, CRect(10, 10, 110, 60), 5));
  child.SetFocus();
  QWidget* w = wp::ui::WidgetOf(child.m_hWnd);
  QTest::keyClick(w, Qt::Key_Menu);
  Pump();
  // The child does not take it: the request goes up to its parent, with
  // the point (-1, -1) of a menu asked for from the keyboard.
  ASSERT_EQ(top.menus.size(), 1u);
  EXPECT_EQ(top.menus[0].first, child.m_hWnd);
  // The point is packed into two 16-bit halves, and -1 in both gives an lParam of -1.
  EXPECT_EQ(top.menus[0].second, LPARAM(-1));
  QTest::keyPress(w, Qt::Key_Shift);
  QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
  QTest::keyRelease(w, Qt::Key_Shift);
  Pump();
  ASSERT_EQ(top.menus.size(), 2u);
  EXPECT_EQ(top.menus[1].second, LPARAM(-1));
  // F10 alone and Control+Shift+F10 ask for nothing.
  QTest::keyClick(w, Qt::Key_F10);
  QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
  Pump();
  // The count is still two, so both F10 presses were silent; the second shows that an extra
  // Control rules the shortcut out.
  EXPECT_EQ(top.menus.size(), 2u);
}

TEST(Windows, KeysComeToTheFocusWindowOfTheActiveWindowWhereverTheDesktopDeliversThem) {
  Recorder first;
  ASSERT_TRUE(first.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  first.SetFocus();
  // A second window shown and activated, its child focused: the window
  // manager may still hand the next key to the first window.
  Recorder second, field;
  ASSERT_TRUE(second.Make(nullptr, CRect(300, 0, 500, 100), 0, WS_POPUP));
  ASSERT_TRUE(field.Make(&second, CRect(0, 0, 100, 30), 1));
  second.ShowWindow(SW_SHOW);
  field.SetFocus();
  ASSERT_EQ(CWnd::GetActiveWindow(), &second);
  first.mouse.clear();
  // Delivered to the first window's widget on purpose, although the second window is active and
  // its field has the focus.
  QTest::keyClick(wp::ui::WidgetOf(first.m_hWnd), Qt::Key_7);
  Pump();
  EXPECT_EQ(CharsOf(field), "7");
  EXPECT_TRUE(first.mouse.empty());
  // Hidden again, the second window no longer draws the keys.
  second.ShowWindow(SW_HIDE);
  first.SetActiveWindow();
  first.SetFocus();
  QTest::keyClick(wp::ui::WidgetOf(first.m_hWnd), Qt::Key_8);
  Pump();
  EXPECT_EQ(CharsOf(first), "8");
  // The field still holds only the 7 from before: the 8 did not follow the old focus into the
  // hidden window.
  EXPECT_EQ(CharsOf(field), "7");
}

TEST(Windows, AChildCreatedHiddenStaysHiddenWhenItsParentIsShown) {
  Recorder top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP));
  Recorder hidden, shown;
  // WS_VISIBLE is left out here and set on its sibling; that is the one difference in style
  // between the two.
  ASSERT_TRUE(hidden.Make(&top, CRect(0, 0, 50, 50), 1, WS_CHILD));
  ASSERT_TRUE(shown.Make(&top, CRect(60, 0, 110, 50), 2, WS_CHILD | WS_VISIBLE));
  top.ShowWindow(SW_SHOW);
  Pump();
  EXPECT_FALSE(hidden.IsWindowVisible());
  // Qt shows child widgets along with their parent unless they were hidden explicitly, so the
  // widget is checked as well as the style that IsWindowVisible goes by.
  EXPECT_FALSE(wp::ui::WidgetOf(hidden.m_hWnd)->isVisible()) << "not drawn either";
  EXPECT_TRUE(wp::ui::WidgetOf(shown.m_hWnd)->isVisible());
  hidden.ShowWindow(SW_SHOW);
  EXPECT_TRUE(wp::ui::WidgetOf(hidden.m_hWnd)->isVisible());
}

TEST(Windows, TheMessageFontIsTheDialogFontAndARecordOfAnotherSizeIsRefused) {
  NONCLIENTMETRICS m{};
  m.cbSize = sizeof m;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_STREQ(m.lfMessageFont.lfFaceName, "宋体");
  // A negative height gives the size of the characters themselves, here 12 pixels, without the
  // line's inner spacing.
  EXPECT_EQ(m.lfMessageFont.lfHeight, -12);
  EXPECT_GT(m.lfCaptionFont.lfWeight, m.lfMessageFont.lfWeight);
  NONCLIENTMETRICS wrong{};
  // The size field tells which layout the caller has. One that does not match is refused, rather
  // than writing a record of another shape into the caller's memory.
  wrong.cbSize = 500;
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &wrong, 0));
  EXPECT_EQ(std::string(wp::ui::MappedFaceName("@宋体")), std::string(wp::ui::MappedFaceName("宋体"))) << "the vertical face is the face";
}

TEST(Windows, AWindowThatNeverActivatesStaysInactiveShownAndClicked) {
  struct Refusing : CWnd {
    // Covers the click; WS_EX_NOACTIVATE and SW_SHOWNOACTIVATE below cover the showing. The test
    // checks the active window after each of the two.
    int OnMouseActivate(CWnd*, UINT, UINT) override { return MA_NOACTIVATE; }
  };
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "AfxWnd", "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
  owner.SetActiveWindow();
  QApplication::processEvents();
  Refusing popup;
  ASSERT_TRUE(popup.CreateEx(WS_EX_NOACTIVATE, "AfxWnd", "", WS_POPUP | WS_BORDER, CRect(20, 20, 120, 60), &owner, 0));
  popup.ShowWindow(SW_SHOWNOACTIVATE);
  // Several rounds, because an activation by the desktop would arrive later as an event; a check
  // right after ShowWindow could pass too early.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(GetActiveWindow(), owner.m_hWnd);
  QWidget* w = wp::ui::WidgetOf(popup.m_hWnd);
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
  EXPECT_EQ(GetActiveWindow(), owner.m_hWnd);
  // The pop-up goes first: it is owned, and destroying the owner would take it along.
  popup.DestroyWindow();
  owner.DestroyWindow();
}

TEST(Windows, AKeyQueuedBehindOneThatMovesTheFocusFollowsTheFocus) {
  // The first key opens a second window and focuses its field, as the
  // quick search's pop-up opens on the first digit; the next key was
  // already queued for the first window when that happened.
  class Opener : public Recorder {
   public:
    Recorder* popup = nullptr;
    Recorder* field = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override {
      // Takes one key only: a key-down for this window while the pop-up is still hidden. Once the
      // pop-up shows, FALSE lets the following keys pass to wherever the focus is.
      if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd || popup->IsWindowVisible()) return FALSE;
      popup->ShowWindow(SW_SHOW);
      field->SetFocus();
      return TRUE;
    }
  };
  Opener first;
  Recorder popup, field;
  first.popup = &popup;
  first.field = &field;
  ASSERT_TRUE(first.Make(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP | WS_VISIBLE));
  ASSERT_TRUE(popup.Make(&first, CRect(300, 0, 500, 100), 0, WS_POPUP));
  ASSERT_TRUE(field.Make(&popup, CRect(0, 0, 100, 30), 1));
  first.SetFocus();
  // Both keys are queued before Pump() reads the first, so the 2 was addressed to the first window
  // when it came in. It has to be directed again when it is read, after the 1 has moved the focus.
  QTest::keyClicks(wp::ui::WidgetOf(first.m_hWnd), "12");
  Pump();
  EXPECT_EQ(CharsOf(field), "2");
  EXPECT_EQ(CharsOf(first), "") << "the first key was taken, the second went on";
}
