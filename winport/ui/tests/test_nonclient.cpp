// The non-client area of a window that sums and paints it itself: the
// rectangles of WM_NCCALCSIZE, the window manager's frame given up and
// taken back, the border codes of the hit test with their cursors, the
// paint of the frame, and the moves and sizes by the mouse on the caption
// and the border (our own loop here: the offscreen platform has no window
// system that moves windows).
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <vector>

#include "dc.h"
#include "ui_qt.h"
#include "ui_test_util.h"
#include "wnd.h"

using uitest::Pump;
using uitest::SendMouse;

namespace {

constexpr COLORREF kBorder = RGB(200, 20, 20);
constexpr COLORREF kClient = RGB(20, 20, 200);
constexpr int kCaption = 20;

// A frame of 4 pixels all round (and a strip of 20 above when the sum is
// asked without valid rectangles, as at creation); the top 20 pixels of
// the client play the caption. With own off it leaves everything to the
// default.
class OwnFrame : public CWnd {
 public:
  bool own = true;
  std::vector<BOOL> sums;
  std::vector<UINT> seen;
  int ncPaints = 0;

  BOOL Make(DWORD style, const CRect& r) { return CreateEx(0, "AfxWnd", "own", style, r, nullptr, 0); }
  // Made, placed again (so the sum comes with valid rectangles) and shown.
  BOOL MakeShown(DWORD style, const CRect& r) {
    if (!Make(style, r)) return FALSE;
    MoveWindow(&r);
    ShowWindow(SW_SHOWNORMAL);
    Pump();
    return TRUE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnNcCalcSize(BOOL valid, void* params) override {
    sums.push_back(valid);
    if (!own) {
      CWnd::OnNcCalcSize(valid, params);
      return;
    }
    RECT* r = valid ? &static_cast<NCCALCSIZE_PARAMS*>(params)->rgrc[0] : static_cast<RECT*>(params);
    ::InflateRect(r, -4, -4);
    if (!valid) r->top += 20;
  }
  void OnNcPaint() override {
    if (!own) {
      CWnd::OnNcPaint();
      return;
    }
    ++ncPaints;
    CWindowDC dc(this);
    CRect r;
    GetWindowRect(&r);
    r.OffsetRect(-r.left, -r.top);
    for (int i = 0; i < 4; ++i, r.DeflateRect(1, 1)) dc.Draw3dRect(&r, kBorder, kBorder);
  }
  LRESULT OnNcHitTest(CPoint point) override {
    CPoint p = point;
    ScreenToClient(&p);
    if (own && p.y >= 0 && p.y < kCaption) {
      CRect client;
      GetClientRect(&client);
      if (p.x >= 0 && p.x < client.right) return HTCAPTION;
    }
    return CWnd::OnNcHitTest(point);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, kClient);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

bool Frameless(const CWnd& w) {
  QWidget* widget = uitest::WidgetOf(w);
  return widget && (widget->windowFlags() & Qt::FramelessWindowHint);
}

CRect WindowRect(const CWnd& w) {
  CRect r;
  w.GetWindowRect(&r);
  return r;
}

// The answer of WM_NCHITTEST at a point of the window (window coordinates).
LRESULT HitAt(const CWnd& w, CPoint at) {
  const CRect r = WindowRect(w);
  return w.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(WORD(r.left + at.x), WORD(r.top + at.y)));
}

// A press at a point of the window, moves by `by` in two steps and the
// release, all given before the press is handled: the loop that the press
// starts must still see every move and the release.
void Drag(CWnd& w, QPoint from, QPoint by) {
  QWidget* widget = uitest::WidgetOf(w);
  SendMouse(widget, QEvent::MouseButtonPress, from);
  SendMouse(widget, QEvent::MouseMove, from + by / 2, Qt::NoButton);
  SendMouse(widget, QEvent::MouseMove, from + by, Qt::NoButton);
  SendMouse(widget, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
  Pump();
}

}  // namespace

TEST(NonClient, AWindowThatSumsItsFrameHasNoFrameOfTheDesktopsAndItsClientWithin) {
  OwnFrame w;
  ASSERT_TRUE(w.Make(WS_OVERLAPPEDWINDOW, CRect(50, 60, 450, 360)));
  // At creation the sum comes without valid rectangles, between the
  // non-client creation and the creation.
  ASSERT_FALSE(w.sums.empty());
  EXPECT_EQ(w.sums.front(), FALSE);
  auto at = [&](UINT m) { return std::find(w.seen.begin(), w.seen.end(), m) - w.seen.begin(); };
  EXPECT_LT(at(WM_NCCREATE), at(WM_NCCALCSIZE));
  EXPECT_LT(at(WM_NCCALCSIZE), at(WM_CREATE));
  CRect client;
  w.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 392, 272));
  EXPECT_TRUE(Frameless(w));

  // A new size asks again, with valid rectangles.
  w.MoveWindow(50, 60, 500, 400);
  EXPECT_EQ(w.sums.back(), TRUE);
  w.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 492, 392));
  CPoint origin(0, 0);
  w.ClientToScreen(&origin);
  EXPECT_EQ(origin, WindowRect(w).TopLeft() + CPoint(4, 4));
  EXPECT_EQ(WindowRect(w).Size(), CSize(500, 400));

  // Left to the default, the window takes the desktop's frame again and its
  // client is the whole window.
  w.own = false;
  w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_FALSE(Frameless(w));
  w.GetClientRect(&client);
  EXPECT_EQ(client.Size(), WindowRect(w).Size());

  // A window that never sums its frame keeps the desktop's.
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, "AfxWnd", "plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  EXPECT_FALSE(Frameless(plain));
  plain.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 100));
}

TEST(NonClient, TheBorderOfASizableFrameAnswersTheSizingCodesAndTheirCursors) {
  OwnFrame w;
  ASSERT_TRUE(w.MakeShown(WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400)));
  struct Case {
    CPoint at;
    LRESULT hit;
  };
  const Case cases[] = {
      {{1, 150}, HTLEFT},       {{398, 150}, HTRIGHT},      {{200, 1}, HTTOP},         {{200, 298}, HTBOTTOM},
      {{1, 1}, HTTOPLEFT},      {{12, 2}, HTTOPLEFT},       {{2, 12}, HTTOPLEFT},      {{398, 1}, HTTOPRIGHT},
      {{1, 298}, HTBOTTOMLEFT}, {{398, 298}, HTBOTTOMRIGHT}, {{390, 297}, HTBOTTOMRIGHT}, {{30, 2}, HTTOP},
      {{200, 150}, HTCLIENT},   {{200, 10}, HTCAPTION},
  };
  for (const Case& c : cases) EXPECT_EQ(HitAt(w, c.at), c.hit) << c.at.x << "," << c.at.y;

  // The pointer over a border shows the arrows that size that way.
  QWidget* widget = uitest::WidgetOf(w);
  SendMouse(widget, QEvent::MouseMove, QPoint(398, 150), Qt::NoButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(widget->cursor().shape(), Qt::SizeHorCursor);
  SendMouse(widget, QEvent::MouseMove, QPoint(398, 298), Qt::NoButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(widget->cursor().shape(), Qt::SizeFDiagCursor);

  // Maximised, or without a thick frame, the border sizes nothing.
  w.ShowWindow(SW_SHOWMAXIMIZED);
  Pump();
  ASSERT_TRUE(w.IsZoomed());
  EXPECT_EQ(HitAt(w, CPoint(1, 150)), HTBORDER);
  OwnFrame fixed;
  ASSERT_TRUE(fixed.Make(WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(0, 0, 200, 100)));
  fixed.MoveWindow(0, 0, 200, 100);
  EXPECT_EQ(HitAt(fixed, CPoint(1, 50)), HTBORDER);
}

TEST(NonClient, TheFramePaintsItsBorderWhereItsSumsPutIt) {
  OwnFrame w;
  ASSERT_TRUE(w.MakeShown(WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  QImage shot = uitest::Grab(w);
  ASSERT_EQ(shot.size(), QSize(300, 200));
  const QColor border = QColor(GetRValue(kBorder), GetGValue(kBorder), GetBValue(kBorder));
  const QColor client = QColor(GetRValue(kClient), GetGValue(kClient), GetBValue(kClient));
  for (QPoint p : {QPoint(0, 100), QPoint(3, 100), QPoint(150, 0), QPoint(150, 3), QPoint(299, 199), QPoint(296, 50)})
    EXPECT_EQ(shot.pixelColor(p), border) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(4, 100), QPoint(150, 4), QPoint(295, 195)})
    EXPECT_EQ(shot.pixelColor(p), client) << p.x() << "," << p.y();

  // Grown, the border is painted again along the new edges.
  const int before = w.ncPaints;
  w.MoveWindow(0, 0, 360, 240);
  Pump();
  shot = uitest::Grab(w);
  EXPECT_GT(w.ncPaints, before);
  EXPECT_EQ(shot.pixelColor(358, 120), border);
  EXPECT_EQ(shot.pixelColor(180, 238), border);
  EXPECT_EQ(shot.pixelColor(354, 120), client);
}

TEST(NonClient, TheCaptionMovesTheWindowTheBorderSizesItAndADoubleClickMaximises) {
  OwnFrame w;
  ASSERT_TRUE(w.MakeShown(WS_OVERLAPPEDWINDOW, CRect(100, 100, 500, 400)));
  const CRect start = WindowRect(w);

  Drag(w, QPoint(200, 12), QPoint(60, 40));
  CRect moved = start;
  moved.OffsetRect(60, 40);
  EXPECT_EQ(WindowRect(w), moved);
  EXPECT_EQ(std::count(w.seen.begin(), w.seen.end(), UINT(WM_EXITSIZEMOVE)), 1);

  CRect now = WindowRect(w);
  Drag(w, QPoint(398, 150), QPoint(50, 0));
  EXPECT_EQ(WindowRect(w), CRect(now.left, now.top, now.right + 50, now.bottom));

  now = WindowRect(w);
  Drag(w, QPoint(1, 1), QPoint(-20, -30));
  EXPECT_EQ(WindowRect(w), CRect(now.left - 20, now.top - 30, now.right, now.bottom));

  // Never below the smallest size a window has.
  now = WindowRect(w);
  Drag(w, QPoint(now.Width() - 2, now.Height() / 2), QPoint(-1000, 0));
  EXPECT_EQ(WindowRect(w).Width(), ::GetSystemMetrics(SM_CXMIN));
  EXPECT_EQ(WindowRect(w).left, now.left);

  // Two clicks on the caption maximise, two more restore; maximised, the
  // caption moves nothing.
  QWidget* widget = uitest::WidgetOf(w);
  const QPoint caption(60, 12);
  auto doubleClick = [&] {
    SendMouse(widget, QEvent::MouseButtonDblClick, caption);
    SendMouse(widget, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);
    Pump();
  };
  doubleClick();
  EXPECT_TRUE(w.IsZoomed());
  const CRect zoomed = WindowRect(w);
  SendMouse(widget, QEvent::MouseButtonPress, caption);
  Pump();
  EXPECT_EQ(::GetCapture(), HWND(0));
  SendMouse(widget, QEvent::MouseButtonRelease, caption, Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(WindowRect(w), zoomed);
  doubleClick();
  EXPECT_FALSE(w.IsZoomed());
}
