// The quick-list menu grid hosted in a view: what its items carry, the
// cursor moves and paging over its columns, mouse selection, and what it
// draws in its host.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ql_menu_ctrl.h"
#include "resources.h"
#include "skin_test_util.h"
#include "ui_test_util.h"

using skintest::CountNear;
using uitest::Grab;
using uitest::Pump;

namespace {

constexpr int kRows = 5;
// A host area of exactly five rows and room for three columns.
constexpr int kWidth = 800;
constexpr int kHeight = CQLMenuCtrl::kCaptionHeight + CQLMenuCtrl::kFooterHeight + kRows * CQLMenuCtrl::kRowHeight;
constexpr COLORREF kCurrentBack = RGB(232, 162, 36);

// The menu view in miniature: the control draws into the client area and
// takes the mouse.
class MenuView : public CWnd {
 public:
  CQLMenuCtrl menu;
  // Makes the host window first and then the menu in it, since the menu's Create refuses a parent
  // without a window.
  BOOL Make() {
    if (!CreateEx(0, "AfxWnd", "menu", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0)) return FALSE;
    return menu.Create(this);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    menu.Draw(&dc, r);
  }
  // Reports the background as erased, so that the base class fills nothing and OnPaint does the
  // drawing alone.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnMouseMove(UINT flags, CPoint p) override { menu.OnMouseMove(flags, p); }
  void OnLButtonDown(UINT flags, CPoint p) override { menu.OnLButtonDown(flags, p); }
};

// Starts a new list of the count given and puts the cursor on item 0. The values follow from the
// index so that the tests can work them out: i = 9 gives the text "10. 项目10", data 109, type 33,
// resource 34009 and "sh600009".
void Fill(CQLMenuCtrl& menu, int count) {
  menu.SetCaptionText("证券投资分析系统");
  menu.SetItemCount(count);
  for (int i = 0; i < count; ++i) {
    CString text;
    text.Format(i + 1 < 10 ? " %d. 项目%d" : "%d. 项目%d", i + 1, i + 1);
    menu.AddMenuItem(text, 100 + i, i % 2 ? 33 : 16, UINT(34000 + i), ("sh60000" + std::to_string(i)).c_str());
  }
  menu.SetCurCell(0, 0);
}

TEST(QLMenuCtrl, CreationNeedsALiveHost) {
  CQLMenuCtrl menu;
  EXPECT_FALSE(menu.Create(nullptr));
  CWnd gone;
  EXPECT_FALSE(menu.Create(&gone));
  MenuView view;
  EXPECT_TRUE(view.Make());
  EXPECT_EQ(view.menu.GetParent(), &view);
}

TEST(QLMenuCtrl, GivesBackWhatEachItemCarries) {
  MenuView view;
  ASSERT_TRUE(view.Make());
  Fill(view.menu, 12);
  EXPECT_EQ(view.menu.GetItemCount(), 12);
  EXPECT_EQ(view.menu.GetCaptionText(), CString("证券投资分析系统"));
  struct Case {
    int item;
    const char* text;
    int data, type;
    UINT resource;
    const char* sparam;
  } cases[] = {
      {0, " 1. 项目1", 100, 16, 34000, "sh600000"},
      {8, " 9. 项目9", 108, 16, 34008, "sh600008"},
      {9, "10. 项目10", 109, 33, 34009, "sh600009"},
      {12, "", 0, 0, 0, ""},   // past the end
      {-2, "", 0, 0, 0, ""},
  };
  // With 12 items the valid indexes are 0 to 11, so 12 and -2 must give an empty text and zeros
  // from each getter.
  for (const Case& c : cases) {
    EXPECT_EQ(view.menu.GetMenuItemText(c.item), CString(c.text)) << c.item;
    EXPECT_EQ(view.menu.GetMenuItemData(c.item), c.data) << c.item;
    EXPECT_EQ(view.menu.GetMenuItemType(c.item), c.type) << c.item;
    EXPECT_EQ(view.menu.GetMenuItemResourceID(c.item), c.resource) << c.item;
    EXPECT_EQ(view.menu.GetSParam(c.item), CString(c.sparam)) << c.item;
  }
  // Without an index: the current item's.
  view.menu.MoveDown();
  EXPECT_EQ(view.menu.GetCurDataCell(), 1);
  EXPECT_EQ(view.menu.GetMenuItemData(), 101);
  EXPECT_EQ(view.menu.GetMenuItemType(), 33);
  EXPECT_EQ(view.menu.GetMenuItemResourceID(), 34001u);
  EXPECT_EQ(view.menu.GetSParam(), CString("sh600001"));
  // A new list starts over at its first page; an empty one has no current item.
  view.menu.SetItemCount(0);
  EXPECT_EQ(view.menu.GetCurDataCell(), -1);
  EXPECT_FALSE(view.menu.SetCurCell(0, 0));
  EXPECT_EQ(view.menu.GetMenuItemData(), 0);
  EXPECT_FALSE(view.menu.MoveDown());
}

// Items run down the columns: with 5 rows and 3 columns, items 0 to 14 fill the first page and 15
// to 19 the first column of the second. In this list Up and Down change the index by 1, Left and
// Right by 5 and the page keys by 15, crossing to the other page where the target lies there. A
// move without a target returns false and leaves the cursor.
TEST(QLMenuCtrl, KeysMoveDownTheColumnsAcrossAndPageByPage) {
  MenuView view;
  ASSERT_TRUE(view.Make());
  Pump();
  Fill(view.menu, 20);
  ASSERT_EQ(view.menu.GetRows(), kRows);
  ASSERT_EQ(view.menu.GetColumns(), 3);
  ASSERT_EQ(view.menu.GetPageCount(), 2);  // 15 items a page
  enum Key { Up, Down, Left, Right, PgUp, PgDn };
  struct Step {
    Key key;
    bool moved;
    int current, page;
  } steps[] = {
      {Up, false, 0, 0},     {Left, false, 0, 0},   {PgUp, false, 0, 0},  {Down, true, 1, 0},
      {Right, true, 6, 0},   {Right, true, 11, 0},  {Left, true, 6, 0},   {Right, true, 11, 0},
      {Right, true, 16, 1},  {Down, true, 17, 1},   {Right, false, 17, 1}, {PgDn, false, 17, 1},
      {PgUp, true, 2, 0},    {Down, true, 3, 0},    {Down, true, 4, 0},   {Down, true, 5, 0},
      {Up, true, 4, 0},      {PgDn, true, 19, 1},   {Down, false, 19, 1}, {Left, true, 14, 0},
      {Down, true, 15, 1},   {Up, true, 14, 0},
  };
  int i = 0;
  // Each step starts where the one before it left the cursor, so the order of the table matters.
  for (const Step& s : steps) {
    CQLMenuCtrl& m = view.menu;
    BOOL moved = s.key == Up ? m.MoveUp() : s.key == Down ? m.MoveDown() : s.key == Left ? m.MoveLeft()
                 : s.key == Right ? m.MoveRight() : s.key == PgUp ? m.PageUp() : m.PageDown();
    EXPECT_EQ(moved != FALSE, s.moved) << "step " << i;
    EXPECT_EQ(m.GetCurDataCell(), s.current) << "step " << i;
    EXPECT_EQ(m.GetCurPage(), s.page) << "step " << i;
    ++i;
  }
  // Right from a column with no item beside it goes to the last item of a
  // shorter next column.
  Fill(view.menu, 18);
  // Row 3 of column 2 on the first page is 2 * 5 + 3 = 13. Right would reach 18, which a list of
  // 18 items does not have, so the cursor lands on 17 instead.
  ASSERT_TRUE(view.menu.SetCurCell(3, 2));  // item 13
  EXPECT_TRUE(view.menu.MoveRight());
  EXPECT_EQ(view.menu.GetCurDataCell(), 17);
  int row = -1, column = -1;
  ASSERT_TRUE(view.menu.GetCurCell(row, column));
  // The second page starts at item 15, so item 17 is in row 17 - 15 = 2 of its column 0.
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  // Cells address the page shown.
  EXPECT_TRUE(view.menu.SetCurCell(0, 0));
  EXPECT_EQ(view.menu.GetCurDataCell(), 15);
  // 15 + 3 = 18 is one past the last item, 17; the two calls after it go past the rows and the
  // columns. None of the refused calls moves the cursor.
  EXPECT_FALSE(view.menu.SetCurCell(3, 0)) << "no item there";
  EXPECT_FALSE(view.menu.SetCurCell(kRows, 0));
  EXPECT_FALSE(view.menu.SetCurCell(0, 3));
  EXPECT_EQ(view.menu.GetCurDataCell(), 15);
}

// Three items fit in one column of five rows, so the menu drops to one column and Right has
// nowhere to go.
TEST(QLMenuCtrl, AFewItemsMakeOneCentredColumn) {
  MenuView view;
  ASSERT_TRUE(view.Make());
  Fill(view.menu, 3);
  EXPECT_EQ(view.menu.GetColumns(), 1);
  EXPECT_EQ(view.menu.GetPageCount(), 1);
  CRect first = view.menu.GetItemRect(0);
  // Allows half a column either way, so the column has to cover the middle of the host but need
  // not be centred to the pixel.
  EXPECT_NEAR(first.CenterPoint().x, kWidth / 2, CQLMenuCtrl::kColumnWidth / 2);
  EXPECT_FALSE(view.menu.MoveRight());
}

TEST(QLMenuCtrl, TheMouseLightsAndSelectsTheItemUnderIt) {
  MenuView view;
  ASSERT_TRUE(view.Make());
  Fill(view.menu, 20);
  Pump();
  // Item 7 is in row 2 of the second column (5 + 2), away from the cursor on item 0, so lighting
  // and selecting can be told apart.
  CRect seventh = view.menu.GetItemRect(7);
  ASSERT_FALSE(seventh.IsRectEmpty());
  EXPECT_EQ(view.menu.ItemFromPoint(seventh.CenterPoint()), 7);
  EXPECT_EQ(view.menu.ItemFromPoint(CPoint(2, 2)), -1) << "the caption";
  EXPECT_TRUE(view.menu.GetItemRect(16).IsRectEmpty()) << "not on the page shown";

  // The move is sent to the window with its point packed into the lParam and reaches the menu
  // through the host's OnMouseMove. It lights item 7 but leaves the cursor on item 0 until the
  // click.
  view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(seventh.CenterPoint().x), WORD(seventh.CenterPoint().y)));
  EXPECT_EQ(view.menu.GetHotItem(), 7);
  EXPECT_EQ(view.menu.GetCurDataCell(), 0);
  QTest::mouseClick(uitest::WidgetOf(view), Qt::LeftButton, Qt::NoModifier,
                    QPoint(seventh.CenterPoint().x, seventh.CenterPoint().y));
  Pump();
  EXPECT_EQ(view.menu.GetCurDataCell(), 7);
  // A click between cells or below the items changes nothing.
  QTest::mouseClick(uitest::WidgetOf(view), Qt::LeftButton, Qt::NoModifier, QPoint(seventh.right + 2, seventh.top + 3));
  QTest::mouseClick(uitest::WidgetOf(view), Qt::LeftButton, Qt::NoModifier, QPoint(kWidth / 2, kHeight - 3));
  Pump();
  EXPECT_EQ(view.menu.GetCurDataCell(), 7);
}

// Built from width and height, because a QRect's own right and bottom are the last pixels inside
// while a CRect's are one past them.
QRect Q(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

TEST(QLMenuCtrl, DrawsTheCaptionIconItemsCursorAndPageAndRepaintsItsHostOnMoves) {
  QTemporaryDir dir;
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(QColor(255, 0, 255));
  QString iconPath = dir.filePath("menu.png");
  ASSERT_TRUE(icon.save(iconPath));
  wp::ui::RegisterImage(AfxGetResourceHandle(), 300, iconPath.toStdString());

  MenuView view;
  ASSERT_TRUE(view.Make());
  Fill(view.menu, 20);
  view.menu.SetMenuICON(300);
  ASSERT_TRUE(view.menu.GetMenuICON());
  QImage shot = Grab(view);
  const QRect caption(0, 0, kWidth, CQLMenuCtrl::kCaptionHeight);
  EXPECT_GT(CountNear(shot, caption, RGB(255, 255, 0), 60), 0) << "the caption text";
  // More than 512 of the icon's 1024 pixels have to be exactly magenta.
  EXPECT_GT(CountNear(shot, caption, RGB(255, 0, 255), 0), 32 * 32 / 2) << "the icon";
  // The rectangles are taken while the first page shows, since GetItemRect is empty for an item on
  // another page. After paging they serve again as fixed places in the image.
  const QRect first = Q(view.menu.GetItemRect(0)), second = Q(view.menu.GetItemRect(1));
  const QRect thirdColumn = Q(view.menu.GetItemRect(10));
  EXPECT_GT(CountNear(shot, first, kCurrentBack, 0), first.width() * first.height() / 2);
  EXPECT_EQ(CountNear(shot, second, kCurrentBack, 0), 0);
  EXPECT_GT(CountNear(shot, second, RGB(210, 210, 210), 60), 0) << "an item's text";
  const QRect footer(0, kHeight - CQLMenuCtrl::kFooterHeight, kWidth, CQLMenuCtrl::kFooterHeight);
  EXPECT_GT(CountNear(shot, footer, RGB(128, 128, 128), 40), 0) << "the page number";

  // The host is repainted by the move alone.
  view.menu.MoveDown();
  QImage moved = Grab(view);
  EXPECT_EQ(CountNear(moved, first, kCurrentBack, 0), 0);
  EXPECT_GT(CountNear(moved, second, kCurrentBack, 0), second.width() * second.height() / 2);
  // Page down takes the cursor from item 1 to 1 + 15 = 16, whose rectangle can be had only once
  // its page shows.
  view.menu.PageDown();
  QImage paged = Grab(view);
  const QRect on = Q(view.menu.GetItemRect(16));
  EXPECT_GT(CountNear(paged, on, kCurrentBack, 0), on.width() * on.height() / 2);
  EXPECT_GT(CountNear(paged, first, RGB(210, 210, 210), 60), 0) << "item 16 where item 1 was";
  EXPECT_EQ(CountNear(paged, thirdColumn, RGB(210, 210, 210), 60), 0) << "the second page fills one column";

  // A single page shows no page number.
  Fill(view.menu, 4);
  EXPECT_EQ(CountNear(Grab(view), footer, RGB(128, 128, 128), 40), 0);
}

}  // namespace
