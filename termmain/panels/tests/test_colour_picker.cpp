/*
 * Checks the palette arithmetic on its own and then the colour picker as a live control. The first
 * group calls the layout, hit-test, placement and key functions with fixed numbers and needs no
 * window. The second group builds a Picker, in which a Dialog owns the control and records each
 * CPN message with its colour. Clicks and keys are followed by a pump, after which the tests read
 * the pop-up, the picker's colour, the recorded messages and grabbed pixels.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "colour_picker.h"
#include "panel_fixture.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

// With margin 2 and text 13 high, the text box is 13 + 8 + 2 = 23 high and the window measures 208
// by 161. The first cell starts at x = 2 + 6 = 8. Its top is 8 + 25 = 33, where 25 is the text box
// height plus one margin.
TEST(PaletteGeometry, CellsSitBelowTheTextBox) {
  const PaletteLayout l = LayoutPalette(2, SIZE{40, 13}, true);
  EXPECT_EQ(l.box, 24);
  EXPECT_EQ(l.textBoxHeight, 13 + 8 + 2);
  EXPECT_EQ(l.window.cx, 24 * 8 + 2 * (2 + 6));
  EXPECT_EQ(l.window.cy, 24 * 5 + 2 * (2 + 6) + 2 + 23);
  EXPECT_PRED2(SameRect, l.textBox, (RECT{2, 2, l.window.cx - 2, 25}));
  EXPECT_PRED2(SameRect, PaletteCellRect(l, 0, 0), (RECT{8, 8 + 25, 32, 32 + 25}));
  EXPECT_PRED2(SameRect, PaletteCellRect(l, 4, 7), (RECT{8 + 7 * 24, 33 + 4 * 24, 8 + 8 * 24, 33 + 5 * 24}));
  // A wide text widens the pop-up; a large margin enlarges the boxes.
  EXPECT_EQ(LayoutPalette(2, SIZE{400, 13}, true).window.cx, 404);
  // The text is as narrow as in the first layout, so the margin of 10 alone takes the box from 24
  // to 27.
  EXPECT_EQ(LayoutPalette(10, SIZE{40, 13}, false).box, 27);
}

// Cells include their left and top edges but not their right and bottom ones. Cell (0, 0) spans 8
// to 32 by 33 to 57, so (31, 56) is its last pixel and (32, 57) already belongs to cell (1, 1).
TEST(PaletteGeometry, HitTestMatchesTheCells) {
  const PaletteLayout l = LayoutPalette(2, SIZE{40, 13}, true);
  struct Case {
    POINT p;
    bool hit;
    int row, column;
  } cases[] = {
      {{10, 10}, true, kTextBoxCell, kTextBoxCell},
      {{8, 33}, true, 0, 0},
      {{31, 56}, true, 0, 0},
      {{32, 57}, true, 1, 1},
      {{8 + 8 * 24 - 1, 33 + 5 * 24 - 1}, true, 4, 7},
      {{7, 40}, false, 0, 0},   // left of the grid
      {{10, 30}, false, 0, 0},  // between the text box and the first row
      {{8 + 8 * 24, 40}, false, 0, 0},
  };
  for (const Case& c : cases) {
    int row = 99, column = 99;
    EXPECT_EQ(PaletteHitTest(l, c.p, &row, &column), c.hit) << c.p.x << "," << c.p.y;
    // Row and column are compared only for a hit. What a miss leaves in them is not part of the
    // check.
    if (!c.hit) continue;
    EXPECT_EQ(row, c.row) << c.p.x << "," << c.p.y;
    EXPECT_EQ(column, c.column) << c.p.x << "," << c.p.y;
  }
}

// Sideways the palette slides just far enough: a right edge of 1200 is 176 past 1024, so left
// becomes 824. At the bottom it jumps above its old top by its own height plus the last argument,
// 700 - 200 - 20 = 480, which leaves a strip 20 high uncovered between the two.
TEST(PaletteGeometry, StaysOnTheScreenAndOpensAboveNearTheBottom) {
  const RECT screen{0, 0, 1024, 768};
  EXPECT_PRED2(SameRect, KeepPaletteOnScreen({1000, 100, 1200, 300}, screen, 20), (RECT{824, 100, 1024, 300}));
  EXPECT_PRED2(SameRect, KeepPaletteOnScreen({-50, 100, 150, 300}, screen, 20), (RECT{0, 100, 200, 300}));
  EXPECT_PRED2(SameRect, KeepPaletteOnScreen({100, 700, 300, 900}, screen, 20), (RECT{100, 480, 300, 680}));
}

// Left and Right wrap inside their row, while Up and Down pass through the text box between the
// last and first rows. The text box keeps no column, so leaving it lands in column 0 whichever
// column was left before. The pair -1, -1 stands for no hot cell, from which Left goes to the last
// cell. Keys that do not move must leave row and column as they were.
TEST(PaletteKeys, ArrowsWrapInRowsAndPassThroughTheTextBox) {
  struct Case {
    UINT key;
    int row, column;
    int toRow, toColumn;
    PaletteKeyResult result;
  } cases[] = {
      {VK_LEFT, -1, -1, 4, 7, PaletteKeyResult::kMoved},
      {VK_LEFT, 2, 0, 2, 7, PaletteKeyResult::kMoved},
      {VK_RIGHT, 2, 7, 2, 0, PaletteKeyResult::kMoved},
      {VK_RIGHT, kTextBoxCell, kTextBoxCell, 0, 0, PaletteKeyResult::kMoved},
      {VK_UP, 0, 3, kTextBoxCell, kTextBoxCell, PaletteKeyResult::kMoved},
      {VK_UP, kTextBoxCell, kTextBoxCell, 4, 0, PaletteKeyResult::kMoved},
      {VK_DOWN, 4, 5, kTextBoxCell, kTextBoxCell, PaletteKeyResult::kMoved},
      {VK_DOWN, kTextBoxCell, kTextBoxCell, 0, 0, PaletteKeyResult::kMoved},
      {VK_DOWN, 1, 5, 2, 5, PaletteKeyResult::kMoved},
      {VK_RETURN, 1, 5, 1, 5, PaletteKeyResult::kAccept},
      {VK_SPACE, 1, 5, 1, 5, PaletteKeyResult::kCancel},
      {VK_ESCAPE, 1, 5, 1, 5, PaletteKeyResult::kCancel},
      {'A', 1, 5, 1, 5, PaletteKeyResult::kNone},
  };
  for (const Case& c : cases) {
    int row = c.row, column = c.column;
    EXPECT_EQ(PaletteKey(c.key, &row, &column), c.result) << c.key << " at " << c.row << "," << c.column;
    EXPECT_EQ(row, c.toRow) << c.key << " at " << c.row << "," << c.column;
    EXPECT_EQ(column, c.toColumn) << c.key << " at " << c.row << "," << c.column;
  }
}

// A dialog that notes the picker's messages.
class Dialog : public CWnd {
 public:
  std::vector<std::pair<UINT, COLORREF>> messages;
  Dialog() {
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300}, nullptr, 0);
    // One handler is mapped for each code in the range, and m is captured by value so that each
    // handler records its own code. The message carries the colour in wParam and the control's id,
    // 21, in lParam.
    for (UINT m = CPN_SELCHANGE; m <= CPN_SELENDCANCEL; ++m)
      MapMessage(m, [this, m](WPARAM w, LPARAM l) -> LRESULT {
        EXPECT_EQ(l, 21);
        messages.push_back({m, COLORREF(w)});
        return 0;
      });
  }
};

// The dialog is declared before the picker, so it is built first and destroyed last, and the
// picker has a living parent throughout.
struct Picker {
  Dialog dialog;
  CColourPicker picker;
  explicit Picker(COLORREF colour) {
    picker.SetColour(colour);
    picker.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 90, 30}, &dialog, 21);
    Pump();
  }
  // Sends the parent the notice a pressed button would give it, so opening the pop-up also tests
  // the way from the dialog back to the picker.
  void Click() {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(21, BN_CLICKED), LPARAM(picker.m_hWnd));
    Pump();
  }
  // The key is posted to the picker and not to the pop-up, so an open pop-up has to get it by way
  // of the picker or the message loop.
  void Key(UINT vk) {
    picker.PostMessage(WM_KEYDOWN, vk, 1);
    Pump();
  }
  std::vector<UINT> Kinds() const {
    std::vector<UINT> kinds;
    for (auto& m : dialog.messages) kinds.push_back(m.first);
    return kinds;
  }
};

// Cells are numbered along the rows of eight: index 13 is 1 * 8 + 5, hence row 1 and column 5, and
// index 18 is row 2, column 2.
TEST(ColourPicker, OpensWithTheColoursCellChosen) {
  Picker p(RGB(0, 0, 255));  // "Blue", index 13
  p.Click();
  CColourPaletteWnd* popup = p.picker.GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->ChosenRow(), 1);
  EXPECT_EQ(popup->ChosenColumn(), 5);
  EXPECT_EQ(p.Kinds(), (std::vector<UINT>{CPN_DROPDOWN}));
  RECT button{}, pop{};
  p.picker.GetWindowRect(&button);
  popup->GetWindowRect(&pop);
  EXPECT_EQ(pop.left, button.left);  // under the button
  EXPECT_EQ(pop.top, button.bottom);
  EXPECT_EQ(popup->ToolTips().GetToolCount(), kPaletteColours);  // each colour's name
  QImage image = wp::ui::GrabWindow(popup->m_hWnd);
  const RECT cell = PaletteCellRect(popup->Layout(), 2, 2);  // "Lime", index 18
  EXPECT_EQ(image.pixelColor((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), QColor(50, 205, 50));
  p.Key(VK_ESCAPE);
  EXPECT_EQ(p.picker.GetPopup(), nullptr);
}

TEST(ColourPicker, ColourOutsideTheTableChoosesMore) {
  Picker p(RGB(1, 2, 3));
  p.Click();
  ASSERT_NE(p.picker.GetPopup(), nullptr);
  // A colour that matches no cell marks the text box as the chosen place, so the pop-up still
  // opens with a choice.
  EXPECT_EQ(p.picker.GetPopup()->ChosenRow(), kTextBoxCell);
  p.Key(VK_ESCAPE);
}

// The colour is black, the first cell's own, yet the first Right lands on that cell instead of
// passing it, because nothing is hot when the pop-up opens. Each move reports CPN_SELCHANGE.
// Accepting closes the pop-up before CPN_SELENDOK, and a last CPN_SELCHANGE follows with the new
// colour.
TEST(ColourPicker, KeysPickAndTheParentHearsEveryStep) {
  Picker p(RGB(0, 0, 0));
  p.Click();
  p.Key(VK_RIGHT);  // the first cell: black
  p.Key(VK_RIGHT);  // brown
  p.Key(VK_RETURN);
  EXPECT_EQ(p.picker.GetPopup(), nullptr);
  EXPECT_EQ(p.picker.GetColour(), RGB(165, 42, 0));
  EXPECT_EQ(p.Kinds(), (std::vector<UINT>{CPN_DROPDOWN, CPN_SELCHANGE, CPN_SELCHANGE, CPN_CLOSEUP, CPN_SELENDOK,
                                          CPN_SELCHANGE}));
  EXPECT_EQ(p.dialog.messages.back().second, RGB(165, 42, 0));
}

// With tracking on, moving to a cell changes the picker's colour at once. Escape must therefore
// put red back, and the cancel notice must already carry the restored colour.
TEST(ColourPicker, CancelRestoresTheColourTrackingHadChanged) {
  Picker p(RGB(255, 0, 0));
  p.picker.SetTrackSelection(TRUE);
  p.Click();
  p.Key(VK_DOWN);  // nothing hot yet: the first cell
  EXPECT_EQ(p.picker.GetColour(), RGB(0, 0, 0));  // previewed into the button
  p.Key(VK_ESCAPE);
  EXPECT_EQ(p.picker.GetColour(), RGB(255, 0, 0));
  EXPECT_EQ(p.Kinds().back(), UINT(CPN_SELENDCANCEL));
  EXPECT_EQ(p.dialog.messages.back().second, RGB(255, 0, 0));
}

TEST(ColourPicker, MoreOpensTheColourDialog) {
  for (bool ok : {true, false}) {
    // The runner replaces the real dialog, which would wait for a user. It writes a colour even
    // when it returns FALSE, so the second round proves that the picker ignores the result of a
    // cancelled dialog.
    SetColourDialogRunner([ok](CWnd*, COLORREF initial, COLORREF* chosen) {
      EXPECT_EQ(initial, RGB(0, 0, 255));
      *chosen = RGB(12, 34, 56);
      return BOOL(ok);
    });
    Picker p(RGB(0, 0, 255));
    p.Click();
    p.Key(VK_DOWN);  // the first cell, then up into the text box
    p.Key(VK_UP);
    ASSERT_EQ(p.picker.GetPopup()->HotRow(), kTextBoxCell);
    p.Key(VK_RETURN);
    EXPECT_EQ(p.picker.GetColour(), ok ? RGB(12, 34, 56) : RGB(0, 0, 255)) << ok;
  }
  // The runner is shared by the whole program, so it is reset here to keep later tests from
  // getting this one.
  SetColourDialogRunner(nullptr);
}

TEST(ColourPicker, ButtonShowsItsColour) {
  Picker p(RGB(0, 160, 0));
  // Half of arrow.left is the middle of the colour field to the left of the arrow, clear of its
  // edges.
  const RECT arrow = p.picker.ArrowRect();
  QImage image = wp::ui::GrabWindow(p.picker.m_hWnd);
  EXPECT_EQ(image.pixelColor(arrow.left / 2, image.height() / 2), QColor(0, 160, 0));
  p.picker.EnableWindow(FALSE);
  p.picker.Invalidate(TRUE);
  image = wp::ui::GrabWindow(p.picker.m_hWnd);
  EXPECT_NE(image.pixelColor(arrow.left / 2, image.height() / 2), QColor(0, 160, 0));
}

}  // namespace
