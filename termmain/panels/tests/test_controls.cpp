/*
 * Tests four small controls as children of a Host window: the splitter bar, the flat combo box,
 * the transparent check box and the colour edit. The tests send or post window messages, or call a
 * control's drawing handler directly. Results come back in three ways: notices and erase counts
 * kept by Host, child rectangles in Host's client coordinates, and pixels from grabbed windows or
 * bitmaps. Host paints a different colour for each of its two background messages, so a pixel
 * tells which one a child used.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "colour_edit.h"
#include "dc.h"
#include "flat_combo_box.h"
#include "panel_fixture.h"
#include "splitter_bar.h"
#include "transparent_check.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

// A dialog-like parent that paints one colour and notes notices and erases.
class Host : public CWnd {
 public:
  std::vector<std::pair<UINT, int>> notices;  // code, delta or wParam
  int erases = 0;
  bool answerEraseEx = false;
  COLORREF colour = RGB(0, 0, 120);
  Host() {
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0);
    // The message carries a device context in wParam. Returning 0 means it was not handled, which
    // sends the child on to the ordinary erase message; returning 1 means the background is done.
    MapMessage(EraseBkgndExMessage(), [this](WPARAM w, LPARAM) -> LRESULT {
      if (!answerEraseEx) return 0;
      PaintInto(reinterpret_cast<HDC>(w), RGB(120, 0, 0));
      return 1;
    });
  }
  void PaintInto(HDC hdc, COLORREF c) {
    if (CDC* dc = CDC::FromHandle(hdc)) {
      RECT r{};
      GetClientRect(&r);
      dc->FillSolidRect(&r, c);
    }
  }
  BOOL OnEraseBkgnd(CDC* dc) override {
    ++erases;
    if (dc) PaintInto(dc->GetSafeHdc(), colour);
    return TRUE;
  }
  // A splitter notice is a larger structure that begins with NMHDR, so the cast to SplitterNotify
  // may happen only after the code has been checked. For other notices wParam is kept, which for
  // the combo box is the selected index.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT*) override {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    if (h->code == CSplitterBar::kMovedCode)
      notices.push_back({h->code, reinterpret_cast<SplitterNotify*>(lParam)->delta});
    else
      notices.push_back({h->code, int(wParam)});
    return TRUE;
  }
  RECT ChildRect(CWnd& child) {
    RECT r{};
    child.GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
  }
};

// ---- splitter bar ----

TEST(SplitterBar, OrientationFromTheShape) {
  // A bar is vertical only when it is taller than wide, so the square one becomes horizontal. The
  // thickness is then set to 5 whatever was asked for: the 20 by 20 square shrinks to 20 by 5, and
  // the bar 4 wide grows to 5.
  Host host;
  CSplitterBar square, narrow;
  square.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 30}, &host, 1);
  narrow.Create(WS_CHILD | WS_VISIBLE, RECT{100, 10, 104, 150}, &host, 2);
  EXPECT_EQ(square.GetOrientation(), CSplitterBar::kHorizontal);
  EXPECT_PRED2(SameRect, host.ChildRect(square), (RECT{10, 10, 30, 15}));
  EXPECT_EQ(narrow.GetOrientation(), CSplitterBar::kVertical);
  EXPECT_PRED2(SameRect, host.ChildRect(narrow), (RECT{100, 10, 105, 150}));
}

// Here before and after are the limits given to SetRange, moveBy is how far the pointer travels,
// and delta is how far the bar should go.
struct DragCase {
  const char* name;
  int before, after;
  int moveBy;
  int delta;
};

TEST(SplitterBar, DragMovesWithinTheRangeAndTellsTheOwner) {
  const DragCase cases[] = {
      {"default range: no movement", 0, 0, 40, 0},
      {"inside the range", 50, 50, 30, 30},
      {"past the range", 50, 20, 40, 20},
      {"to the left", 50, 20, -35, -35},
  };
  for (const DragCase& c : cases) {
    Host host;
    CSplitterBar bar;
    bar.Create(WS_CHILD | WS_VISIBLE, RECT{100, 10, 104, 150}, &host, 7);
    // When both limits are 0, SetRange is not called, so the first case tests the range a new bar
    // starts with.
    if (c.before || c.after) bar.SetRange(c.before, c.after);
    bar.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
    // Pointer positions are relative to the bar and turn negative to its left. In the last case 2
    // - 35 = -33 travels as the word 0xFFDF, so the bar must read it as a signed value.
    bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(2 + c.moveBy), 50));
    bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(2 + c.moveBy), 50));
    Pump();
    // The owner gets exactly one notice per drag, even when the bar did not move and delta is 0.
    // In the third case a move of 40 is cut to the limit of 20, and the bar ends at 120.
    ASSERT_EQ(host.notices.size(), 1u) << c.name;
    EXPECT_EQ(host.notices[0].second, c.delta) << c.name;
    EXPECT_EQ(host.ChildRect(bar).left, 100 + c.delta) << c.name;
    EXPECT_EQ(::GetCapture(), HWND(0)) << c.name;
  }
}

TEST(SplitterBar, TheTrackingLineFollowsThePointerAndLeavesNothingBehind) {
  Host host;
  CSplitterBar bar;
  bar.Create(WS_CHILD | WS_VISIBLE, RECT{100, 10, 104, 150}, &host, 7);  // centre x 102
  bar.SetRange(60, 60);
  Pump();
  const QColor ground = wp::ui::GrabWindow(host.m_hWnd).pixelColor(140, 80);
  // The line is recognised by its dotted pattern at height 80: the pixels on both sides of x
  // differ from the ground while x itself matches it. For 132 that means reading 131, 132 and 133.
  auto lineAt = [&](int x) {
    const QImage image = wp::ui::GrabWindow(host.m_hWnd);
    return image.pixelColor(x - 1, 80) != ground && image.pixelColor(x + 1, 80) != ground &&
           image.pixelColor(x, 80) == ground;
  };
  bar.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 + 30, 50));
  Pump();
  EXPECT_TRUE(lineAt(132));
  // Moving back within the same drag makes the bar remove the line at 132 before it draws the one
  // at 112.
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 + 10, 50));
  Pump();
  EXPECT_TRUE(lineAt(112));
  EXPECT_FALSE(lineAt(132));
  // A false lineAt(132) could also come from a half-erased line, so one of the pixels that had
  // been changed is compared with the ground by itself.
  EXPECT_EQ(wp::ui::GrabWindow(host.m_hWnd).pixelColor(131, 80), ground);  // drawn twice: gone
  bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(2 + 10, 50));
  Pump();
  EXPECT_EQ(wp::ui::GrabWindow(host.m_hWnd).pixelColor(131, 80), ground);
  EXPECT_EQ(host.ChildRect(bar).left, 110);
}

TEST(SplitterBar, ReleaseWithoutPressOnlyReleasesTheCapture) {
  Host host;
  CSplitterBar bar;
  bar.Create(WS_CHILD | WS_VISIBLE, RECT{100, 10, 104, 150}, &host, 7);
  // The capture is taken by hand, without a button press, so no drag is in progress when the
  // release arrives.
  bar.SetCapture();
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(host.notices.empty());
  EXPECT_EQ(::GetCapture(), HWND(0));
}

// The amount pushes an edge outwards: code 3 adds 15 to the bottom, 120 to 135, and code 4 takes
// 15 from the top, 20 to 5. Code 1 leaves the rectangle as it is, and so the last two expectations
// are equal.
TEST(SplitterBar, MoveWindowEdge) {
  Host host;
  CWnd list;
  list.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT{10, 20, 110, 120}, &host, 3);
  MoveWindowEdge(&list, 15, 3);
  EXPECT_PRED2(SameRect, host.ChildRect(list), (RECT{10, 20, 110, 135}));
  MoveWindowEdge(&list, 15, 4);
  EXPECT_PRED2(SameRect, host.ChildRect(list), (RECT{10, 5, 110, 135}));
  MoveWindowEdge(&list, 15, 1);
  EXPECT_PRED2(SameRect, host.ChildRect(list), (RECT{10, 5, 110, 135}));
  MoveWindowEdge(nullptr, 15, 3);  // nothing to move
}

TEST(SplitterBar, PaintsARaisedBar) {
  Host host;
  CSplitterBar bar;
  // The shape is wide, so the bar is horizontal and cut to 5 rows. Rows 1 and 2 are read because
  // they lie inside it and differ in colour.
  bar.Create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 200, 60}, &host, 1);
  QImage image = wp::ui::GrabWindow(bar.m_hWnd);
  EXPECT_EQ(image.pixelColor(50, 2), QColor(0xC8, 0xDC, 0xDC));  // 0xDCDCC8 as a colour reference
  EXPECT_EQ(image.pixelColor(50, 1), QColor(0xC8, 0xC8, 0xC8));
}

// ---- flat combo box ----

struct Combo {
  // The host comes first so that it outlives the combo box, its child.
  Host host;
  CFlatComboBox combo;
  Combo() {
    // CBS_HASSTRINGS makes the control keep the texts although its items are owner-drawn, so an
    // item can be drawn from its index alone. The height of 190 covers the drop-down list as well
    // as the closed box.
    combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                 RECT{10, 10, 160, 200}, &host, 12);
    combo.AddString("今日");
    combo.AddString("五日");
    combo.SetCurSel(0);
    Pump();
  }
};

TEST(FlatComboBox, FramesTextAreaAndButtonInTheAccentColour) {
  Combo c;
  QImage image = wp::ui::GrabWindow(c.combo.m_hWnd);
  // A colour reference holds red in its lowest byte, so 0x00AAC8 reads as red C8, green AA and
  // blue 00.
  const QColor accent(0xC8, 0xAA, 0x00);  // 0x00AAC8
  EXPECT_EQ(image.pixelColor(0, 5), accent);
  EXPECT_EQ(image.pixelColor(1, 5), accent);
  EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2 - 4), accent);  // the button
  EXPECT_EQ(image.pixelColor(4, 3), QColor(0, 0, 0));                            // the text area
  c.combo.SetBorderColour(RGB(255, 0, 0));
  image = wp::ui::GrabWindow(c.combo.m_hWnd);
  EXPECT_EQ(image.pixelColor(0, 5), QColor(255, 0, 0));
}

TEST(FlatComboBox, DisabledKeepsOnlyTheFramesOfItsOwn) {
  Combo c;
  // This is the same sample point as in the enabled state, where it shows the accent colour.
  c.combo.EnableWindow(FALSE);
  c.combo.Invalidate(TRUE);
  QImage image = wp::ui::GrabWindow(c.combo.m_hWnd);
  EXPECT_EQ(image.pixelColor(0, 5), QColor(0xC8, 0xAA, 0x00));
  // No accent button and no black triangle over the control's own arrow.
  const QColor button = image.pixelColor(image.width() - 6, image.height() / 2 - 4);
  EXPECT_NE(button, QColor(0xC8, 0xAA, 0x00));
  EXPECT_NE(button, QColor(0, 0, 0));
}

// Calls DrawItem directly with hand-made items in a memory bitmap, the plain one in rows 0 to 19
// and the selected one in rows 20 to 39. The samples at x = 95 lie to the right of the short texts
// and so show the item's background.
TEST(FlatComboBox, ItemsAreAccentOnBlackAndBlackOnAccentWhenSelected) {
  Combo c;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 100, 40);
  CGdiObject* old = dc.SelectObject(&bitmap);
  DRAWITEMSTRUCT item{};
  item.itemID = 0;
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, 100, 20};
  c.combo.DrawItem(&item);
  item.itemID = 1;
  item.itemState = ODS_SELECTED;
  item.rcItem = RECT{0, 20, 100, 40};
  c.combo.DrawItem(&item);
  // An item number of -1 means there is no item. The rectangle now covers both rows and the state
  // is still selected, so a fill here would turn the black sample at row 10 into the accent
  // colour.
  item.itemID = UINT(-1);
  item.rcItem = RECT{0, 0, 100, 40};
  c.combo.DrawItem(&item);  // no item: nothing drawn
  dc.SelectObject(old);
  QImage image = wp::ui::ImageOfBitmap(bitmap);
  EXPECT_EQ(image.pixelColor(95, 10), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(95, 30), QColor(0xC8, 0xAA, 0x00));
}

TEST(FlatComboBox, SelectionChangeCarriesTheIndex) {
  Combo c;
  // SetCurSel does not notify the parent, so the next line sends the notice that a user's choice
  // would cause. The single entry in the log is then the combo box's own translation of it, with
  // the new index in wParam.
  c.combo.SetCurSel(1);
  c.host.SendMessage(WM_COMMAND, MAKEWPARAM(12, CBN_SELCHANGE), LPARAM(c.combo.m_hWnd));
  ASSERT_EQ(c.host.notices.size(), 1u);
  EXPECT_EQ(c.host.notices[0], std::make_pair(CFlatComboBox::kSelChangeCode, 1));
}

// ---- transparent check box ----

TEST(TransparentCheck, CaptionPlaces) {
  // A check box leaves 16 pixels for its mark. Push-like buttons keep 2 from the edge, so
  // right-aligned text starts at 100 - 30 - 2 = 68 and centred text at (100 - 30) / 2 = 35.
  // Vertically, 21 - 13 halves to exactly 4, while 20 - 13 halves to 3 and the expected place is
  // 2.
  struct Case {
    const char* name;
    DWORD style;
    RECT item;
    SIZE text;
    POINT at;
  } cases[] = {
      {"check box, even height", BS_AUTOCHECKBOX, {0, 0, 100, 20}, {30, 13}, {16, 2}},
      {"check box, odd height", BS_AUTOCHECKBOX, {0, 0, 100, 21}, {30, 13}, {16, 4}},
      {"push-like, left", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_LEFT, {0, 0, 100, 21}, {30, 13}, {2, 4}},
      {"push-like, right", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_RIGHT, {0, 0, 100, 21}, {30, 13}, {68, 4}},
      {"push-like, centred", BS_AUTOCHECKBOX | BS_PUSHLIKE, {0, 0, 100, 21}, {30, 13}, {35, 4}},
  };
  for (const Case& c : cases) {
    const POINT p = TransparentCheckTextPos(c.style, c.item, c.text);
    EXPECT_EQ(p.x, c.at.x) << c.name;
    EXPECT_EQ(p.y, c.at.y) << c.name;
  }
}

TEST(TransparentCheck, ParentPaintsTheBackgroundThroughEitherMessage) {
  for (bool answersEx : {false, true}) {
    Host host;
    host.answerEraseEx = answersEx;
    CTransparentCheck check;
    check.Create("记住密码", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{50, 50, 200, 70}, &host, 5);
    // Creating and showing the windows may already have erased the host, so the count starts again
    // just before the grab.
    host.erases = 0;
    QImage image = wp::ui::GrabWindow(check.m_hWnd);
    const QColor expected = answersEx ? QColor(120, 0, 0) : QColor(0, 0, 120);
    EXPECT_EQ(image.pixelColor(140, 3), expected) << answersEx;
    // The ordinary erase must be used when the first message goes unanswered and must not be used
    // when it was answered.
    EXPECT_EQ(host.erases > 0, !answersEx);
  }
}

// Calls the custom-draw handler by hand at the prepaint stage. A push button must ask for default
// drawing, while a check box paints itself and suppresses it. Only the returned codes are
// compared, so both calls can share one device context.
TEST(TransparentCheck, PushButtonsPaintTheirOwnFace) {
  Host host;
  CTransparentCheck push, box;
  push.Create("确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 90, 34}, &host, 6);
  box.Create("选项", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, RECT{10, 40, 90, 60}, &host, 7);
  CClientDC dc(&push);
  NMCUSTOMDRAW draw{};
  draw.hdc = dc.GetSafeHdc();
  draw.rc = RECT{0, 0, 80, 24};
  draw.dwDrawStage = CDDS_PREPAINT;
  // Starts at a value that neither expected answer has, so the handler must really write its
  // result.
  LRESULT result = -1;
  push.OnCustomDraw(&draw, &result);
  EXPECT_EQ(result, LRESULT(CDRF_DODEFAULT));
  box.OnCustomDraw(&draw, &result);
  EXPECT_EQ(result, LRESULT(CDRF_SKIPDEFAULT));
}

// ---- colour edit ----

TEST(ColourEdit, ColoursTakeEffectAtTheNextColourRequest) {
  Host host;
  CColourEdit edit;
  edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 40}, &host, 8);
  edit.SetBkColour(RGB(0, 64, 0));
  // Each setter returns the colour it replaces, and this holds without any painting in between.
  // The text colour starts as black.
  EXPECT_EQ(edit.SetBkColour(RGB(0, 90, 0)), RGB(0, 64, 0));
  EXPECT_EQ(edit.SetTextColour(RGB(255, 255, 0)), RGB(0, 0, 0));
  LOGFONT font{};
  font.lfHeight = 16;
  edit.SetFont(&font);
  // A null record is ignored and leaves the font set just before in place.
  edit.SetFont(static_cast<const LOGFONT*>(nullptr));  // nothing
  EXPECT_NE(edit.GetFont(), nullptr);
  QImage image = wp::ui::GrabWindow(edit.m_hWnd);
  EXPECT_EQ(image.pixelColor(image.width() - 10, image.height() / 2), QColor(0, 90, 0));
}

}  // namespace
