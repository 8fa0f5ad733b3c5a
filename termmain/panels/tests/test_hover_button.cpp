/*
 * Tests the hover button's choice between its four looks and the way it draws them. Looks supplies
 * one image with a plain colour for each look, so a single pixel shows which one was drawn. The
 * tests ask LookFor directly, send hover and leave messages to a live button, and call DrawItem on
 * a memory bitmap.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "dc.h"
#include "dib_section_lite.h"
#include "hover_button.h"
#include "panel_fixture.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

// One image with four 40 x 20 looks side by side in four colours.
struct Looks {
  CDIBSectionLite image;
  const RECT rects[4] = {{0, 0, 40, 20}, {40, 0, 80, 20}, {80, 0, 120, 20}, {120, 0, 160, 20}};
  const COLORREF colours[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
  Looks() {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap drawn;
    drawn.CreateCompatibleBitmap(&dc, 160, 20);
    CGdiObject* old = dc.SelectObject(&drawn);
    for (int i = 0; i < 4; ++i) dc.FillSolidRect(&rects[i], colours[i]);
    // The bitmap is taken out of the device context before its handle is handed on, because GDI
    // does not allow reading the bits of a bitmap that is still selected.
    dc.SelectObject(old);
    image.SetBitmap(HBITMAP(drawn.GetSafeHandle()));
  }
};

// COLORREF keeps red in the low byte while Qt's packed colours keep blue there, so the channels
// are passed one by one.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The first part needs no window, since the item state alone decides there. The hover flag comes
// from WM_MOUSEHOVER and counts only when neither the disabled nor the selected bit is set.
TEST(HoverButton, DisabledBeatsPressedAndPressedBeatsHover) {
  CHoverButton button;
  struct Case {
    UINT state;
    int look;
  } cases[] = {
      {0, CHoverButton::kNormal},
      {ODS_SELECTED, CHoverButton::kPressed},
      {ODS_DISABLED, CHoverButton::kDisabled},
      {ODS_DISABLED | ODS_SELECTED, CHoverButton::kDisabled},
  };
  for (const Case& c : cases) EXPECT_EQ(button.LookFor(c.state), c.look) << c.state;
  Frame frame;
  button.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, &frame.wnd, 1);
  button.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(button.LookFor(0), CHoverButton::kHover);
  EXPECT_EQ(button.LookFor(ODS_SELECTED), CHoverButton::kPressed);
}

TEST(HoverButton, ShowsItsLooksAndLeavingClearsBothFlags) {
  Looks looks;
  Frame frame;
  CHoverButton button;
  button.SetImages(&looks.image, looks.rects[0], looks.rects[1], looks.rects[2], looks.rects[3]);
  // The button is 40 by 20, the same as one look, so (20, 10) is the centre of whichever look is
  // drawn.
  button.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 30}, &frame.wnd, 1);
  Pump();
  EXPECT_EQ(wp::ui::GrabWindow(button.m_hWnd).pixelColor(20, 10), Q(looks.colours[0]));
  button.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(wp::ui::GrabWindow(button.m_hWnd).pixelColor(20, 10), Q(looks.colours[1]));
  button.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(button.IsHovering());
  EXPECT_FALSE(button.IsTracking());
  button.EnableWindow(FALSE);
  button.Invalidate(TRUE);
  EXPECT_EQ(wp::ui::GrabWindow(button.m_hWnd).pixelColor(20, 10), Q(looks.colours[3]));
}

TEST(HoverButton, WithoutAnImageNothingIsDrawnOverTheFace) {
  Frame frame;
  CHoverButton button;
  button.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 30}, &frame.wnd, 1);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap target;
  target.CreateCompatibleBitmap(&dc, 40, 20);
  CGdiObject* old = dc.SelectObject(&target);
  // The fill is a colour that no look uses, so any painting by DrawItem over the centre would
  // show. SetImages is never called in this test.
  dc.FillSolidRect(0, 0, 40, 20, RGB(1, 2, 3));
  DRAWITEMSTRUCT item{};
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, 40, 20};
  button.DrawItem(&item);
  dc.SelectObject(old);
  EXPECT_EQ(wp::ui::ImageOfBitmap(target).pixelColor(20, 10), QColor(1, 2, 3));
}

}  // namespace
