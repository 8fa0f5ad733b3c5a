/*
 * Drives a scroll strip window with mouse and timer messages and checks the position notices its
 * parent receives. Strip builds the parent and the strip together. Messages from Post wait in the
 * queue until Pump runs, while SendMessage acts at once, so the strip's state and the notices are
 * read only after one of these.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "panel_fixture.h"
#include "profile.h"
#include "scroll_wnd.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

// Notes the strip's position notices.
class Owner : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  Owner() {
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 300}, nullptr, 0);
    // wParam carries the strip's control id, 42 in these tests, and lParam the new position.
    MapMessage(WM_SCROLLSTRIP_POS, [this](WPARAM w, LPARAM l) -> LRESULT {
      notices.push_back({w, l});
      return 0;
    });
  }
};

// The owner is declared first, so it is constructed before the strip and destroyed after it. At
// the default height the arrows cover 0 to 20 and 200 to 220, with a track of 180 pixels between
// them.
struct Strip {
  Owner owner;
  CScrollWnd strip;
  explicit Strip(int nMax, int nPos = 0, int height = 220) {
    // The range is written straight into the record before the window exists, so the first paint
    // already shows it.
    SCROLLINFO& si = strip.ScrollRecord();
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMax = nMax;
    si.nPage = 10;
    si.nPos = nPos;
    strip.CreateChild(RECT{0, 0, 16, height}, &owner, 42, TRUE);
    strip.UpdateWindow();
    Pump();
  }
  // x 8 is the middle of the strip. A button-up carries no MK_LBUTTON, as the button is no longer
  // held.
  void Post(UINT message, int y) { strip.PostMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(8, y)); }
};

TEST(ScrollWnd, ArrowsStepAndNotifyTheParent) {
  Strip s(99, 5);
  s.Post(WM_LBUTTONDOWN, 210);  // down arrow
  s.Post(WM_LBUTTONUP, 210);
  s.Post(WM_LBUTTONDOWN, 5);  // up arrow
  s.Post(WM_LBUTTONUP, 5);
  Pump();
  ASSERT_EQ(s.owner.notices.size(), 2u);
  EXPECT_EQ(s.owner.notices[0], std::make_pair(WPARAM(42), LPARAM(6)));
  EXPECT_EQ(s.owner.notices[1], std::make_pair(WPARAM(42), LPARAM(5)));
  EXPECT_FALSE(s.strip.IsPressed());
}

TEST(ScrollWnd, HoldingTheDownArrowAtTheEndSendsNothing) {
  Strip s(99, 99);
  s.Post(WM_LBUTTONDOWN, 210);
  Pump();
  EXPECT_TRUE(s.strip.IsPressed());  // the repeat timer runs
  // Delivers one repeat tick without waiting for the timer. Position 99 is the last, so the step
  // changes nothing and no notice goes out.
  s.strip.SendMessage(WM_TIMER, 1, 0);
  EXPECT_TRUE(s.owner.notices.empty());
  s.strip.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(s.strip.IsPressed());
}

TEST(ScrollWnd, TrackClickJumpsAndTheThumbDrags) {
  Strip s(99, 0);
  s.Post(WM_LBUTTONDOWN, 110);  // the track below the thumb: to the position there
  s.Post(WM_LBUTTONUP, 110);
  Pump();
  ASSERT_EQ(s.owner.notices.size(), 1u);
  EXPECT_EQ(s.owner.notices[0].second, 50);
  const RECT thumb = s.strip.Parts()[kStripThumb];
  // Grabbing the middle of the thumb makes the next press start a drag; a press beside it would
  // jump again.
  const int y = (thumb.top + thumb.bottom) / 2;
  s.Post(WM_LBUTTONDOWN, y);
  // 200 is where the track ends and the down arrow begins, so the thumb is dragged to the last
  // position, 99.
  s.Post(WM_MOUSEMOVE, 200);
  Pump();
  EXPECT_TRUE(s.strip.IsDragging());
  EXPECT_EQ(s.strip.ScrollRecord().nPos, 99);
  EXPECT_EQ(s.owner.notices.back().second, 99);
  s.strip.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(s.strip.IsDragging());  // leaving does not end a drag
  s.Post(WM_LBUTTONUP, 200);
  Pump();
  EXPECT_FALSE(s.strip.IsDragging());
}

TEST(ScrollWnd, PaintsArrowsAndThumbInTheContrastColour) {
  // With one position the thumb fills the whole track, so the strip's middle pixel is sure to
  // belong to it.
  Strip s(0, 0, 100);
  QImage image = wp::ui::GrabWindow(s.strip.m_hWnd);
  const COLORREF arrow = ScrollStripArrowColour(AfxGetProfile().GetColor(15));
  const QColor expected(GetRValue(arrow), GetGValue(arrow), GetBValue(arrow));
  EXPECT_EQ(image.pixelColor(8, 50), expected);  // the thumb spans 20..80
  EXPECT_EQ(image.pixelColor(8, 9), expected);   // inside the up arrow's triangle (8,6)-(5,10)-(11,10)
}

}  // namespace
