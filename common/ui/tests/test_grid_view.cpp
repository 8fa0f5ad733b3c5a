#include <gtest/gtest.h>

#include <QTest>

#include "grid_fixture.h"
#include "ui_qt.h"

using gridtest::GridWindow;
using gridtest::Pump;

namespace {

TEST(GridView, PaintsOnlyTheCellsOfThePage) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  ASSERT_GT(g.GetPageRows(), 0);
  const int pageRows = g.GetPageRows();
  const int pageCols = g.GetPageCols();
  EXPECT_LT(pageRows, 30);
  std::set<int> rows = w.rec.PaintedRows();
  EXPECT_EQ(*rows.rbegin(), g.GetTopRow() + pageRows - 1);
  EXPECT_EQ(int(rows.size()), 1 + pageRows);
  EXPECT_EQ(int(w.rec.painted.size()), (1 + pageRows) * (1 + pageCols));
  // Fixed cells are marked fixed, data cells are not.
  for (const auto& p : w.rec.painted) EXPECT_EQ((p.state & GVCS_FIXED) != 0, p.row == 0 || p.column == 0);
  // The vertical scroll range covers every data row in pixels.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  g.GetScrollInfo(SB_VERT, &si, SIF_ALL);
  EXPECT_EQ(si.nMax, 4999 * g.GetDefRowHeight());
  EXPECT_EQ(int(si.nPage), g.GetDataHeight());
}

// Rows invalidated apart, as the pushes of one frame leave them, are
// painted alone: the rows between them and the header keep their pixels.
TEST(GridView, RowsInvalidatedApartArePaintedWithoutTheRowsBetween) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  ASSERT_GT(g.GetPageRows(), 10);
  w.Paint();
  const int top = g.GetTopRow();
  for (int row : {top + 1, top + 7}) {
    const RECT band = g.GetRowsRect(row, 1);
    g.InvalidateRect(&band, FALSE);
  }
  w.rec.painted.clear();
  g.UpdateWindow();
  EXPECT_EQ(w.rec.PaintedRows(), (std::set<int>{top + 1, top + 7}));
  EXPECT_GE(int(w.rec.painted.size()), 2 * g.GetPageCols()) << "the cells across both rows";
}

// Cells invalidated alone, as an owner leaves the cells a push changed, are
// painted alone: their row's other cells keep their pixels.
TEST(GridView, CellsInvalidatedApartArePaintedWithoutTheCellsBetween) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  ASSERT_GT(g.GetPageCols(), 6);
  w.Paint();
  const int top = g.GetTopRow(), left = g.GetLeftCol();
  const std::set<std::pair<int, int>> invalidated = {{top + 1, 0}, {top + 1, left + 4}, {top + 3, left + 1}};
  for (const auto& [row, column] : invalidated) g.InvalidateCell(row, column);
  g.InvalidateCell(0, -1);             // no such cell
  g.InvalidateCell(top + 900, left);   // off the page
  w.rec.painted.clear();
  g.UpdateWindow();
  std::set<std::pair<int, int>> painted;
  for (const auto& p : w.rec.painted) {
    painted.insert({p.row, p.column});
    EXPECT_EQ(p.state, g.GetCellState(p.row, p.column));
  }
  EXPECT_EQ(painted, invalidated);
}

// The states the page paints with: the header and the fixed columns are
// fixed, the current row is current and selected, selected rows selected.
TEST(GridView, CellStatesMarkTheFixedTheCurrentAndTheSelected) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  const int top = g.GetTopRow(), left = g.GetLeftCol();
  g.SetCurRow(top + 2, FALSE);
  struct Case {
    int row, column;
    UINT state;
  };
  for (const Case& k : {Case{0, 0, GVCS_FIXED}, Case{0, left + 1, GVCS_FIXED}, Case{top, 0, GVCS_FIXED},
                        Case{top, left, 0}, Case{top + 2, 0, GVCS_FIXED | GVCS_SELECTED | GVCS_CURRENT},
                        Case{top + 2, left + 3, GVCS_SELECTED | GVCS_CURRENT}})
    EXPECT_EQ(g.GetCellState(k.row, k.column), k.state) << k.row << "," << k.column;
  w.Paint();
  for (const auto& p : w.rec.painted) EXPECT_EQ(p.state, g.GetCellState(p.row, p.column)) << p.row << "," << p.column;
}

TEST(GridView, NothingIsPaintedWithoutUserData) {
  // Two columns leave a strip of background on the right.
  GridWindow w(300, 200, 5, 2);
  const QColor background(200, 0, 200);
  w.grid.SetColors(RGB(200, 0, 200), RGB(0x7F, 0x7F, 0x7F), 0, 0);
  w.Paint();
  EXPECT_EQ(wp::ui::GrabWindow(w.grid.m_hWnd).pixelColor(250, 100), background);
  // The same grid once more, its colours set after the first paint, then
  // repainted without user data: not even the background appears.
  GridWindow bare(300, 200, 5, 2);
  bare.grid.SetColors(RGB(200, 0, 200), RGB(0x7F, 0x7F, 0x7F), 0, 0);
  bare.grid.SetUserData(0);
  bare.Paint();
  EXPECT_TRUE(bare.rec.painted.empty());
  const QImage image = wp::ui::GrabWindow(bare.grid.m_hWnd);
  for (int x = 0; x < image.width(); x += 7)
    for (int y = 0; y < image.height(); y += 7) ASSERT_NE(image.pixelColor(x, y), background) << x << "," << y;
}

TEST(GridView, WheelScrollsThreeRowsPerNotch) {
  GridWindow w(800, 600);
  w.grid.SetWheelLines(3);
  w.grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(w.grid.GetTopRow(), 1);  // the steps are posted, not run at once
  Pump();
  EXPECT_EQ(w.grid.GetTopRow(), 4);
  EXPECT_EQ(w.grid.GetScrollPos(SB_VERT), 3 * w.grid.GetDefRowHeight());
  EXPECT_EQ(w.rec.scrolled, 3);
  w.grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), 0);
  Pump();
  EXPECT_EQ(w.grid.GetTopRow(), 1);
  w.grid.SetWheelLines(-1);  // a page per notch
  w.grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), 0);
  Pump();
  EXPECT_EQ(w.grid.GetTopRow(), 1 + 2 * (w.grid.GetPageRows() - 1));
}

TEST(GridView, ArrowKeysMoveTheCurrentRowAndScrollAtThePageEnd) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  g.SetCurRow(1, TRUE);
  EXPECT_TRUE(w.rec.Saw("current 1"));
  const int page = g.GetPageRows();
  w.Key(VK_UP);  // on the first data row: nothing
  EXPECT_EQ(g.GetCurRow(), 1);
  for (int i = 0; i < page - 2; ++i) {
    w.Key(VK_DOWN);
    w.Paint();
  }
  EXPECT_EQ(g.GetCurRow(), page - 1);
  EXPECT_EQ(g.GetTopRow(), 1);
  w.Key(VK_DOWN);  // from the second-last row of the page: the page moves
  w.Paint();
  EXPECT_EQ(g.GetCurRow(), page);
  EXPECT_EQ(g.GetTopRow(), 2);
  EXPECT_TRUE(w.rec.Saw("current " + std::to_string(page)));
  EXPECT_EQ(g.GetSelCount(), 1);
}

// The menu key asks for the context menu at the current row: inside it,
// near its left end, in screen coordinates, for the owner's callback or,
// without one, for the parent.
class MenuParent : public CWnd {
 public:
  std::vector<std::pair<HWND, CPoint>> menus;
  void OnContextMenu(CWnd* wnd, CPoint point) override { menus.push_back({wnd ? wnd->m_hWnd : HWND{}, point}); }
};

TEST(GridView, AMenuAskedForFromTheKeyboardComesUpAtTheCurrentRow) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  std::vector<CPoint> asked;
  static std::vector<CPoint>* sink = nullptr;
  sink = &asked;
  g.m_callbacks.contextMenu = [](LONG_PTR, CWnd*, int x, int y) { sink->push_back(CPoint(x, y)); };
  g.SetCurRow(1, TRUE);
  for (int i = 0; i < 4; ++i) w.Key(VK_DOWN);
  ASSERT_EQ(g.GetCurRow(), 5);
  w.Key(VK_APPS);
  ASSERT_EQ(asked.size(), 1u);
  RECT row = g.GetRowsRect(5, 1);
  g.ClientToScreen(&row);
  EXPECT_GT(asked[0].y, row.top);
  EXPECT_LT(asked[0].y, row.bottom);
  EXPECT_GE(asked[0].x, row.left);
  EXPECT_LT(asked[0].x, row.left + 40);
  // A right click keeps its own point.
  g.SendMessage(WM_CONTEXTMENU, WPARAM(g.m_hWnd), MAKELPARAM(300, 200));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], CPoint(300, 200));
  sink = nullptr;

  // Without the callback the parent gets the row's point.
  MenuParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
  CGridView plain;
  plain.SetSize(50, 4);
  plain.CreateGrid(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent, 7);
  Pump();
  plain.SetCurRow(3, FALSE);
  plain.SendMessage(WM_CONTEXTMENU, WPARAM(plain.m_hWnd), LPARAM(-1));
  ASSERT_EQ(parent.menus.size(), 1u);
  EXPECT_EQ(parent.menus[0].first, plain.m_hWnd);
  row = plain.GetRowsRect(3, 1);
  plain.ClientToScreen(&row);
  EXPECT_GT(parent.menus[0].second.y, row.top);
  EXPECT_LT(parent.menus[0].second.y, row.bottom);
}

TEST(GridView, PageHomeAndEndKeys) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  g.SetCurRow(1, TRUE);
  w.Key(VK_NEXT);
  w.Paint();
  const int step = g.GetPageRows() - 1;
  EXPECT_EQ(g.GetTopRow(), 1 + step);
  EXPECT_EQ(g.GetCurRow(), 1 + step);
  w.Key(VK_END);
  w.Paint();
  EXPECT_EQ(g.GetCurRow(), 4999);
  EXPECT_EQ(g.GetTopRow(), g.GetLastTopRow());
  EXPECT_TRUE(w.rec.PaintedRows().count(4999));
  w.Key(VK_HOME);
  w.Paint();
  EXPECT_EQ(g.GetCurRow(), 1);
  EXPECT_EQ(g.GetTopRow(), 1);
  EXPECT_EQ(g.GetScrollPos(SB_VERT), 0);
  w.Key(VK_RETURN);
  EXPECT_TRUE(w.rec.Saw("dblclk 1 0"));
}

TEST(GridView, ThumbTrackJumpsToTheRowUnderThePosition) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  const int h = g.GetDefRowHeight();
  g.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2000 * h), 0);
  EXPECT_EQ(g.GetTopRow(), 1 + 2000);
  EXPECT_EQ(g.GetScrollPos(SB_VERT), 2000 * h);
  w.Paint();
  std::set<int> rows = w.rec.PaintedRows();
  EXPECT_EQ(*std::next(rows.begin()), 2001);  // row 0 is the header
  EXPECT_GE(w.rec.scrolled, 1);
}

TEST(GridView, ShiftAndControlClicksSelect) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  g.SetGridStyle(g.GetGridStyle() | GVS_MULTISELECT);
  QWidget* widget = wp::ui::WidgetOf(g.m_hWnd);
  ASSERT_NE(widget, nullptr);
  auto rowY = [&](int row) {
    return g.GetFixedRowsHeight() + (row - g.GetTopRow()) * g.GetDefRowHeight() + g.GetDefRowHeight() / 2;
  };
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(200, rowY(2)));
  Pump();
  w.Paint();
  EXPECT_EQ(g.GetCurRow(), 2);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, rowY(6)));
  Pump();
  EXPECT_EQ(g.GetSelCount(), 5);  // rows 2 to 6
  EXPECT_EQ(g.GetCurRow(), 2);    // the current row stays
  QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(200, rowY(4)));
  Pump();
  EXPECT_EQ(g.GetSelCount(), 4);
  EXPECT_FALSE(g.IsRowSelected(4));
  QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(200, rowY(9)));
  Pump();
  EXPECT_TRUE(g.IsRowSelected(9));
  w.Paint();
  int selectedCells = 0;
  for (const auto& p : w.rec.painted) selectedCells += (p.state & GVCS_SELECTED) && p.column > 0 ? 1 : 0;
  EXPECT_EQ(selectedCells, 5 * g.GetPageCols());
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(200, rowY(3)));
  Pump();
  EXPECT_EQ(g.GetSelCount(), 1);
  EXPECT_EQ(g.GetCurRow(), 3);
}

TEST(GridView, ClicksReportTheirCells) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  g.SetGridStyle(g.GetGridStyle() | GVS_CLICKDATAROW);
  w.Post(WM_LBUTTONUP, 0, 10, 10);  // the corner
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 100, 40);
  w.Post(WM_LBUTTONUP, 0, 100, 40);
  w.Post(WM_RBUTTONUP, 0, 150, 60);
  Pump();
  EXPECT_TRUE(w.rec.Saw("click 0 0"));
  EXPECT_TRUE(w.rec.Saw("down 1 1"));
  EXPECT_TRUE(w.rec.Saw("click 1 1"));
  EXPECT_TRUE(w.rec.Saw("rup 2 2"));
}

TEST(GridView, HeaderCellPressedAndReleasedIsAClick) {
  GridWindow w(800, 600);
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 100, 10);
  w.Post(WM_MOUSEMOVE, MK_LBUTTON, 102, 10);  // not more than 2 pixels
  w.Post(WM_LBUTTONUP, 0, 102, 10);
  Pump();
  EXPECT_TRUE(w.rec.Saw("header 0 1"));
  EXPECT_FALSE(w.rec.Saw("moved"));
  bool pressedDrawn = false;
  for (const auto& p : w.rec.painted) pressedDrawn |= p.state == 5 && p.column == 1;
  EXPECT_TRUE(pressedDrawn);
}

TEST(GridView, ColumnsResizeByTheMouseButNotBelowThirty) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  // The right edge of column 2 is at 210.
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 208, 10);
  w.Post(WM_MOUSEMOVE, MK_LBUTTON, 230, 10);
  w.Post(WM_LBUTTONUP, 0, 248, 10);
  Pump();
  EXPECT_EQ(g.GetColWidth(2), 110);
  EXPECT_EQ(w.rec.Count("resized 2"), 1);
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 248, 10);  // right edge of column 2, now at 250
  w.Post(WM_LBUTTONUP, 0, 0, 10);
  Pump();
  EXPECT_EQ(g.GetColWidth(2), 30);
  // The left edge of the first column resizes that column itself.
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 1, 10);
  w.Post(WM_LBUTTONUP, 0, 21, 10);
  Pump();
  EXPECT_EQ(g.GetColWidth(0), 90);
}

TEST(GridView, LiveResizeReportsEveryMove) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  g.SetGridStyle(g.GetGridStyle() | GVS_LIVERESIZE);
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 138, 10);  // right edge of column 1
  w.Post(WM_MOUSEMOVE, MK_LBUTTON, 148, 10);
  w.Post(WM_MOUSEMOVE, MK_LBUTTON, 158, 10);
  w.Post(WM_LBUTTONUP, 0, 158, 10);
  Pump();
  EXPECT_EQ(g.GetColWidth(1), 90);
  EXPECT_EQ(w.rec.Count("resized 1"), 3);
}

TEST(GridView, HeaderDragReportsTheInsertionPlace) {
  struct Case {
    const char* name;
    int toX;
    bool allow;
    const char* expected;
  } cases[] = {
      // Column 4 spans 280..350.
      {"dropped on the right half of column 4", 330, true, "moved 0 2 5"},
      {"dropped on the left half of column 4", 300, true, "moved 0 2 4"},
      {"dropped on the fixed column", 20, true, "moved 0 2 0"},
      {"refused by the owner", 330, false, nullptr},
  };
  for (const Case& c : cases) {
    GridWindow w(800, 600);
    if (!c.allow) w.grid.m_callbacks.canDrop = [](LONG_PTR, int, int, int) { return FALSE; };
    // Column 2 spans 140..210, its centre 175: the ghost centre follows the pointer.
    w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 175, 10);
    w.Post(WM_MOUSEMOVE, MK_LBUTTON, 190, 10);
    w.Post(WM_MOUSEMOVE, MK_LBUTTON, c.toX, 10);
    w.Post(WM_LBUTTONUP, 0, c.toX, 10);
    Pump();
    if (c.expected)
      EXPECT_TRUE(w.rec.Saw(c.expected)) << c.name << ": " << (w.rec.events.empty() ? "" : w.rec.events.back());
    else
      EXPECT_FALSE(w.rec.Saw("moved")) << c.name;
    EXPECT_FALSE(w.rec.Saw("header")) << c.name;
  }
}

TEST(GridView, HeaderDragNearTheRightEdgeScrollsEveryEleventhMove) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  w.Post(WM_LBUTTONDOWN, MK_LBUTTON, 175, 10);
  w.Post(WM_MOUSEMOVE, MK_LBUTTON, 190, 10);  // starts the drag
  for (int i = 0; i < 22; ++i) w.Post(WM_MOUSEMOVE, MK_LBUTTON, 780, 10);
  w.Post(WM_LBUTTONUP, 0, 780, 10);
  Pump();
  EXPECT_EQ(g.GetLeftCol(), 3);
  EXPECT_EQ(w.rec.scrolledH, 2);
}

TEST(GridView, GrabbedImageShowsCurrentAndSelectedRows) {
  GridWindow w(400, 300, 50, 6);
  CGridView& g = w.grid;
  g.SetGridStyle(g.GetGridStyle() | GVS_MULTISELECT);
  g.SetCurRow(3, TRUE);
  g.SetRowSelected(5, true);
  g.Invalidate(FALSE);
  QImage image = wp::ui::GrabWindow(g.m_hWnd);
  ASSERT_FALSE(image.isNull());
  const int h = g.GetDefRowHeight();
  auto at = [&](int row) { return image.pixelColor(150, 25 + (row - 1) * h + h / 2); };
  EXPECT_EQ(at(3), QColor(0, 0, 160));
  EXPECT_EQ(at(5), QColor(0, 120, 0));
  EXPECT_EQ(at(4), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(150, 10), QColor(60, 60, 60));
  // Cell lines at the column edges, the fixed line after the fixed column.
  EXPECT_EQ(image.pixelColor(140, 60), QColor(0x7F, 0x7F, 0x7F));
  EXPECT_EQ(image.pixelColor(70, 60), QColor(0, 0, 0));
}

}  // namespace

namespace {

// The grid's own vertical bar, found under a point at its right edge.
HWND FindVerticalBar(CGridView& grid) {
  RECT window{};
  grid.GetWindowRect(&window);
  CWnd* bar = CWnd::WindowFromPoint(POINT{window.right - 4, (window.top + window.bottom) / 2});
  if (!bar) return 0;
  char cls[32] = {};
  ::GetClassName(bar->m_hWnd, cls, sizeof cls);
  return CString(cls).CompareNoCase("ScrollBar") == 0 ? bar->m_hWnd : 0;
}

// Dragging the thumb of the grid's own bar to the end of 5,000 rows: the
// position is past what a scroll message's 16 bits carry.
TEST(GridView, ThumbDraggedToTheEndReachesTheLastRows) {
  GridWindow w(800, 600);
  CGridView& g = w.grid;
  HWND bar = FindVerticalBar(g);
  ASSERT_NE(bar, HWND(0));
  RECT r{};
  ::GetClientRect(bar, &r);
  const int x = (r.left + r.right) / 2;
  // The thumb starts just below the up arrow.
  const int thumbY = r.left + (r.right - r.left) + 3;
  ::PostMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, thumbY));
  ::PostMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, r.bottom + 50));
  ::PostMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, r.bottom + 50));
  Pump();
  EXPECT_GT(g.GetScrollPos(SB_VERT), 65535);
  EXPECT_GE(g.GetTopRow(), g.GetLastTopRow() - 1);
  w.Paint();
  EXPECT_TRUE(w.rec.PaintedRows().count(4999) || w.rec.PaintedRows().count(4998));
}

}  // namespace
