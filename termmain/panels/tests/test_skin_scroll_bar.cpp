#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <functional>

#include "clock.h"
#include "panel_fixture.h"
#include "skin_scroll_bar.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

struct Skin : CScrollBarSkin {
  COLORREF GetPartColor(int part) override {
    switch (part) {
      case 1: return RGB(10, 10, 10);    // background
      case 2: return RGB(200, 0, 0);     // frame
      case 3: return RGB(0, 0, 200);     // thumb
      case 5: return RGB(0, 90, 0);      // arrow fill
      case 6: return RGB(250, 250, 0);   // glyph
      case 7: return RGB(0, 200, 200);   // held arrow
      default: return RGB(90, 90, 90);
    }
  }
  BOOL GetPartFlag(int) override { return raised; }
  BOOL raised = FALSE;
};

// Runs f once the window holds the mouse capture, that is from inside its
// capture loop.
void WhenCaptured(HWND hwnd, std::function<void()> f) {
  QTimer::singleShot(0, [hwnd, f] {
    if (::GetCapture() != hwnd)
      WhenCaptured(hwnd, f);
    else
      f();
  });
}

struct Requests {
  std::vector<std::pair<UINT, int>> scrolls;
  std::vector<std::pair<int, int>> moves;
};

struct Bar {
  Frame frame;
  CSkinScrollBar bar;
  Skin skin;
  Requests log;
  explicit Bar(DWORD orientation = SBS_VERT, RECT rect = RECT{0, 0, 17, 100}) {
    bar.m_autoDelete = 0;
    bar.Create(WS_CHILD | WS_VISIBLE | orientation, rect, &frame.wnd, 300);
    bar.SetSkin(&skin);
    bar.m_userData = reinterpret_cast<LONG_PTR>(&log);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 0, 0};
    bar.SetScrollInfo(&si, TRUE);
    Pump();
  }
  void RecordScrolls() {
    bar.m_onScroll = [](LONG_PTR d, CSkinScrollBar*, UINT code, int pos) {
      reinterpret_cast<Requests*>(d)->scrolls.push_back({code, pos});
    };
  }
  void RecordMoves() {
    bar.m_onPositionChanged = [](LONG_PTR d, CSkinScrollBar*, int from, int to) {
      reinterpret_cast<Requests*>(d)->moves.push_back({from, to});
    };
  }
  void Post(UINT message, WPARAM wParam, int x, int y) {
    bar.PostMessage(message, wParam, LPARAM(MAKELPARAM(WORD(x), WORD(y))));
  }
  int Pos() { return bar.GetScrollPos(); }
};

TEST(SkinScrollBar, ArrowClickReleasedAtOnceSendsNothing) {
  Bar b;
  b.RecordScrolls();
  b.Post(WM_LBUTTONDOWN, MK_LBUTTON, 8, 5);
  b.Post(WM_LBUTTONUP, 0, 8, 5);
  Pump();
  EXPECT_TRUE(b.log.scrolls.empty());
  EXPECT_EQ(b.bar.GetPressedParts(), 0);
}

TEST(SkinScrollBar, HeldArrowStepsOnEveryTick) {
  wp::ScopedVirtualClock clock;
  Bar b;
  b.RecordScrolls();
  b.Post(WM_LBUTTONDOWN, MK_LBUTTON, 8, 95);  // the down arrow
  // While the bar's loop waits: three ticks pass, each read by the loop
  // before the next (ticks nobody read come as one message, as the
  // system's timers do), then the button comes up.
  std::function<void(int)> tick = [&](int left) {
    if (left == 0) {
      clock->Advance(50);
      b.Post(WM_LBUTTONUP, 0, 8, 95);
      return;
    }
    clock->Advance(100);
    QTimer::singleShot(0, [&tick, left] { tick(left - 1); });
  };
  WhenCaptured(b.bar.m_hWnd, [&] { tick(3); });
  Pump();
  ASSERT_EQ(b.log.scrolls.size(), 3u);
  for (auto& s : b.log.scrolls) EXPECT_EQ(s.first, UINT(SB_LINEDOWN));
  EXPECT_EQ(b.bar.GetPressedParts(), 0);
}

TEST(SkinScrollBar, ThumbDragTracksAndTheReflectedRequestAppliesIt) {
  Bar b;
  b.RecordMoves();
  const RECT thumb = b.bar.GetLayout().thumb;
  const int y = thumb.top + 3;
  b.Post(WM_LBUTTONDOWN, MK_LBUTTON, 8, y);
  b.Post(WM_MOUSEMOVE, MK_LBUTTON, 8, y + 32);  // half of the 64-pixel scale
  b.Post(WM_LBUTTONUP, 0, 8, y + 32);
  Pump();
  EXPECT_EQ(b.bar.GetTrackPos(), 49);
  ASSERT_EQ(b.log.moves.size(), 1u);
  EXPECT_EQ(b.log.moves[0], std::make_pair(0, 49));
  EXPECT_EQ(b.Pos(), 49);
  SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  b.bar.GetScrollInfo(&si, SIF_TRACKPOS);
  EXPECT_EQ(si.nTrackPos, 49);
}

TEST(SkinScrollBar, TrackPressPagesUntilTheThumbReachesIt) {
  Bar b;
  b.RecordMoves();
  b.Post(WM_LBUTTONDOWN, MK_LBUTTON, 8, 75);  // below the thumb
  // The repeat timer's ticks, more than the paging needs; no button-up.
  for (int i = 0; i < 20; ++i) b.bar.PostMessage(WM_TIMER, 1001, 0);
  Pump();
  // Pages of 10 until the thumb covers y 75; the loop then ends by itself.
  ASSERT_FALSE(b.log.moves.empty());
  const RECT thumb = b.bar.GetLayout().thumb;
  EXPECT_TRUE(75 >= thumb.top && 75 < thumb.bottom) << thumb.top << ".." << thumb.bottom;
  EXPECT_EQ(b.log.moves.back().second, 90);
  EXPECT_EQ(b.log.moves.size(), 9u);
  EXPECT_EQ(::GetCapture(), HWND(0));
}

TEST(SkinScrollBar, ReflectedRequestsMoveTheBar) {
  Bar b;
  b.RecordMoves();
  struct Case {
    UINT code;
    int from, to;
  } cases[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 1, 11}, {SB_BOTTOM, 11, 90}, {SB_LINEDOWN, 90, 90},
               {SB_PAGEUP, 90, 80}, {SB_TOP, 80, 0}};
  for (const Case& c : cases) {
    b.frame.wnd.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, 0), LPARAM(b.bar.m_hWnd));
    ASSERT_FALSE(b.log.moves.empty());
    EXPECT_EQ(b.log.moves.back(), std::make_pair(c.from, c.to)) << c.code;
    EXPECT_EQ(b.Pos(), c.to);
  }
}

TEST(SkinScrollBar, PaintsInTheSkinsColours) {
  Bar b;
  QImage image = wp::ui::GrabWindow(b.bar.m_hWnd);
  ASSERT_FALSE(image.isNull());
  const RECT thumb = b.bar.GetLayout().thumb;
  EXPECT_EQ(image.pixelColor(0, 50), QColor(200, 0, 0));  // frame
  EXPECT_EQ(image.pixelColor(8, (thumb.top + thumb.bottom) / 2 + 1), QColor(0, 0, 200));
  EXPECT_EQ(image.pixelColor(8, 60), QColor(10, 10, 10));  // the track
  EXPECT_EQ(image.pixelColor(3, 3), QColor(0, 90, 0));     // the up arrow's fill
}

// The owner of a bar sets its range at every paint of its own: the bar
// paints again, at once, only for a range, page, position or tracked
// position that differs from what it shows.
TEST(SkinScrollBar, PaintsAgainAtOnceOnlyWhenWhatItShowsChanged) {
  struct CountingBar : CSkinScrollBar {
    int paints = 0;
    void OnPaint() override {
      ++paints;
      CSkinScrollBar::OnPaint();
    }
  };
  struct Case {
    const char* name;
    SCROLLINFO info;
    int paints;
  } cases[] = {
      {"everything the same", {sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 0, 0}, 0},
      {"the same range and page", {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0}, 0},
      {"a new position", {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 40, 0}, 1},
      {"a new range", {sizeof(SCROLLINFO), SIF_RANGE, 0, 199, 0, 0, 0}, 1},
      {"a new page", {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 30, 0, 0}, 1},
      {"a tracked position", {sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 25}, 1},
  };
  for (const Case& c : cases) {
    Frame frame;
    CountingBar bar;
    bar.m_autoDelete = 0;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{0, 0, 17, 100}, &frame.wnd, 300));
    Skin skin;
    bar.SetSkin(&skin);
    SCROLLINFO first{sizeof first, SIF_ALL, 0, 99, 10, 0, 0};
    bar.SetScrollInfo(&first, TRUE);
    Pump();
    const int before = bar.paints;
    SCROLLINFO next = c.info;
    bar.SetScrollInfo(&next, TRUE);
    EXPECT_EQ(bar.paints - before, c.paints) << c.name;
    const RECT thumb = bar.GetLayout().thumb;
    const QImage image = wp::ui::GrabWindow(bar.m_hWnd);
    EXPECT_EQ(image.pixelColor(8, (thumb.top + thumb.bottom) / 2 + 1), QColor(0, 0, 200)) << c.name;
  }
}

TEST(SkinScrollBar, EmptyThumbWhenThePageCoversTheRange) {
  Bar b;
  b.RecordScrolls();
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 9, 10, 0, 0};
  b.bar.SetScrollInfo(&si, TRUE);
  Pump();
  QImage image = wp::ui::GrabWindow(b.bar.m_hWnd);
  const RECT thumb = b.bar.GetLayout().thumb;
  EXPECT_EQ(thumb.bottom, thumb.top);
  for (int y = 20; y < 80; ++y) EXPECT_NE(image.pixelColor(8, y), QColor(0, 0, 200)) << y;
}

TEST(SkinScrollBar, HeldArrowsAndTheRaisedThumbShowInThePicture) {
  struct Case {
    const char* name;
    DWORD orientation;
    RECT rect;
    POINT press;  // on the second arrow
    POINT fill;   // a pixel of that arrow's fill beside its glyph
    QColor held;
  } cases[] = {
      {"vertical", SBS_VERT, {0, 0, 17, 100}, {8, 95}, {3, 84}, QColor(0, 200, 200)},
      {"horizontal", SBS_HORZ, {0, 0, 100, 17}, {95, 8}, {84, 3}, QColor(0, 0, 128)},  // fixed 0x800000
  };
  for (const Case& c : cases) {
    Bar b(c.orientation, c.rect);
    QColor whileHeld;
    b.Post(WM_LBUTTONDOWN, MK_LBUTTON, c.press.x, c.press.y);
    WhenCaptured(b.bar.m_hWnd, [&] {
      whileHeld = wp::ui::GrabWindow(b.bar.m_hWnd).pixelColor(c.fill.x, c.fill.y);
      b.Post(WM_LBUTTONUP, 0, c.press.x, c.press.y);
    });
    Pump();
    EXPECT_EQ(whileHeld, c.held) << c.name;
    const QImage after = wp::ui::GrabWindow(b.bar.m_hWnd);
    EXPECT_EQ(after.pixelColor(c.fill.x, c.fill.y), QColor(0, 90, 0)) << c.name;
    const RECT& second = b.bar.GetLayout().second;
    EXPECT_EQ(after.pixelColor((second.left + second.right) / 2, (second.top + second.bottom) / 2),
              QColor(250, 250, 0))
        << c.name;  // the glyph
  }
  // The raised thumb is drawn in fixed greys whatever the skin's thumb colour.
  Bar b;
  b.skin.raised = TRUE;
  b.bar.Invalidate(FALSE);
  const QImage image = wp::ui::GrabWindow(b.bar.m_hWnd);
  const RECT& t = b.bar.GetLayout().thumb;
  const int middle = (t.top + t.bottom) / 2;
  EXPECT_EQ(image.pixelColor(t.right - 1, middle), QColor(0x33, 0x33, 0x33));
  EXPECT_EQ(image.pixelColor((t.left + t.right) / 2, middle), QColor(0x4C, 0x4C, 0x4C));
  EXPECT_EQ(image.pixelColor(t.left + 1, middle), QColor(0x66, 0x66, 0x66));  // the highlight edge
}

}  // namespace
