/*
 * Checks the grid's arithmetic without a window: sizes, paging, selection, rectangles, hit tests
 * and scroll positions. A test sets the row and column counts, then calls RecalcSizes with a
 * client size, from which the data area and the page follow. Rows and columns count from 0 with
 * the fixed ones first, so with one fixed row the data starts at row 1. Unless a test changes
 * them, columns are 70 wide and rows 25 high, and the expected numbers build on that.
 */
#include "grid_model.h"

#include <gtest/gtest.h>

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The parentheses around RECT{...} are needed: braces do not protect commas from the preprocessor,
// which would otherwise split the rectangle into several macro arguments.
#define EXPECT_RECT(actual, l, t, r, b) EXPECT_PRED2(SameRect, actual, (RECT{l, t, r, b}))

// A grid as it comes, laid out for a client area of 300 x 200.
GridModel NewGrid(int width = 300, int height = 200) {
  GridModel grid;
  grid.RecalcSizes(width, height);
  return grid;
}

// Sets the scroll position directly, with no range check or recalculation, so tests must pass a
// row and column that exist.
struct ScrolledGrid : GridModel {
  void ScrollTo(int top, int left) {
    topRow_ = top;
    leftColumn_ = left;
  }
};

TEST(GridModel, NewGridHasItsShapeAndPage) {
  GridModel grid = NewGrid();
  EXPECT_EQ(grid.GetRowCount(), 20);
  EXPECT_EQ(grid.GetColumnCount(), 14);
  EXPECT_EQ(grid.GetFixedRowCount(), 1);
  EXPECT_EQ(grid.GetFixedColumnCount(), 1);
  EXPECT_EQ(grid.GetColWidth(13), 70);
  EXPECT_EQ(grid.GetRowHeight(5), 25);
  EXPECT_EQ(grid.GetDataWidth(), 230);
  EXPECT_EQ(grid.GetDataHeight(), 175);
  // A partly visible column counts: three columns take 210 of the 230 pixels and the fourth is cut
  // off. The seven rows fill 175 exactly.
  EXPECT_EQ(grid.GetPageCols(), 4);
  EXPECT_EQ(grid.GetPageRows(), 7);
  EXPECT_EQ(grid.GetScrollWidth(), 13 * 70);
  EXPECT_EQ(grid.GetScrollHeight(), 19 * 25);
  EXPECT_EQ(grid.GetTopRow(), 1);
  EXPECT_EQ(grid.GetLeftCol(), 1);
}

TEST(GridModel, EmptyDataAreaHasNoPage) {
  GridModel grid = NewGrid(60, 200);  // narrower than the fixed column
  // The data width is 60 - 70 = -10. One missing dimension is enough to make both page counts -1,
  // although there is height for seven rows.
  EXPECT_EQ(grid.GetPageCols(), -1);
  EXPECT_EQ(grid.GetPageRows(), -1);
  EXPECT_RECT(grid.GetCellClientRect(1, 1), 0, 0, -1, -1);
  // Fixed cells stay where they are.
  EXPECT_RECT(grid.GetCellClientRect(0, 0), 0, 0, 70, 25);
}

// The remainder compared is the fraction of (height - 1) / i, not the whole-number remainder: 174
// leaves 6 for both 21 and 24, but 7.25 has a smaller fraction than 8.29, so 24 wins.
TEST(GridModel, AutoRowHeightPicksSmallestRemainder) {
  struct Case {
    int dataHeight;
    int expected;
  } cases[] = {
      {175, 24},  // 174 / 24 = 7.25
      {201, 20},  // 200 divides by 20 and 25: the smaller wins
      {1, 20},    // 0 / i: every remainder is 0
      {0, 0},     // no room at all
  };
  for (const Case& c : cases) {
    // The fixed row takes 25 of the client height, which leaves exactly c.dataHeight for the data.
    GridModel grid = NewGrid(300, 25 + c.dataHeight);
    grid.AutoRowHeight();
    EXPECT_EQ(grid.GetDefRowHeight(), c.expected) << c.dataHeight;
  }
}

TEST(GridModel, ZeroRowHeightKeepsPagingFinite) {
  GridModel grid = NewGrid(300, 25);  // data height 0
  grid.AutoRowHeight();
  ASSERT_EQ(grid.GetDefRowHeight(), 0);
  grid.RecalcSizes(300, 200);
  // Rows of height 0 never fill the data area, so the page must stop at the 19 data rows and a
  // scroll position must end at the last row instead of dividing by zero.
  EXPECT_EQ(grid.GetPageRows(), 19);
  EXPECT_EQ(grid.GetLastTopRow(), 1);
  EXPECT_EQ(grid.CellAtScrollPos(0, 500).row, 19);
}

TEST(GridModel, SetSizeKeepsSelectionOnlyWhenUnchanged) {
  GridModel grid = NewGrid();
  grid.SetGridStyle(GVS_DEFAULT | GVS_MULTISELECT);
  grid.SelectRow(3);
  grid.SelectRow(5);
  EXPECT_EQ(grid.GetSelCount(), 2);
  EXPECT_EQ(grid.SetSize(20, 14), 0);
  EXPECT_EQ(grid.GetSelCount(), 2);

  // A real change of size returns 1 and drops the selection of row 3; row 5 was selected last and
  // is therefore current.
  EXPECT_EQ(grid.SetSize(30, 14), 1);
  EXPECT_EQ(grid.GetSelCount(), 1);
  EXPECT_TRUE(grid.IsRowSelected(5));  // the current row keeps its mark
  EXPECT_EQ(grid.GetColWidth(13), 70);
}

TEST(GridModel, SetSizeGivesNewColumnsTheDefaultWidth) {
  GridModel grid = NewGrid();
  // Column -1 sets the existing columns as well as the default, which is why column 1 is 50 below.
  grid.SetColWidth(-1, 50);
  grid.SetColWidth(2, 90);  // also the new default
  grid.SetSize(20, 16);
  EXPECT_EQ(grid.GetColWidth(1), 50);
  EXPECT_EQ(grid.GetColWidth(2), 90);
  EXPECT_EQ(grid.GetColWidth(15), 90);
  grid.SetColWidth(99, 10);  // outside the columns: only the default changes
  EXPECT_EQ(grid.GetDefColWidth(), 10);
}

TEST(GridModel, ShrinkingBelowTheTopRowReturnsToTheStart) {
  ScrolledGrid grid;
  grid.SetSize(100, 14);
  grid.ScrollTo(60, 3);
  // Row 60 no longer exists among 50 rows. The left column goes back to 1 too, although the column
  // count did not change.
  grid.SetSize(50, 14);
  EXPECT_EQ(grid.GetTopRow(), 1);
  EXPECT_EQ(grid.GetLeftCol(), 1);
}

TEST(GridModel, SingleSelectionReplacesMultipleAdds) {
  GridModel grid = NewGrid();
  grid.SelectRow(2);
  grid.SelectRow(4);
  EXPECT_EQ(grid.GetSelCount(), 1);
  EXPECT_EQ(grid.GetCurRow(), 4);
  grid.SelectRow(20);  // past the rows: ignored
  EXPECT_EQ(grid.GetCurRow(), 4);
  grid.SelectRow(-1);
  EXPECT_EQ(grid.GetCurRow(), -1);
  EXPECT_EQ(grid.GetSelCount(), 0);
}

// Heights are added from the last row upwards until they reach the data height, and the result is
// the row after the one that reaches it. For 175 that is row 13, so 14 is returned and a page from
// there shows six rows and 25 empty pixels. With no data height the result, 21, is past the last
// row.
TEST(GridModel, LastTopRowLeavesPartOfAPageEmpty) {
  struct Case {
    const char* name;
    int rows;
    int clientHeight;
    int expected;
  } cases[] = {
      {"rows fill the data area exactly", 20, 200, 14},  // 7 rows of 25 fill 175
      {"partial last row", 20, 170, 15},              // 145: six rows reach it
      {"everything fits", 5, 200, 1},
      {"no data area", 20, 25, 21},
  };
  for (const Case& c : cases) {
    GridModel grid;
    grid.SetSize(c.rows, 14);
    grid.RecalcSizes(300, c.clientHeight);
    EXPECT_EQ(grid.GetLastTopRow(), c.expected) << c.name;
  }
}

TEST(GridModel, VariableHeightsFollowTheArray) {
  GridModel grid;
  grid.SetGridStyle(GVS_DEFAULT | GVS_VARROWHEIGHTS);
  grid.SetSize(10, 3);
  grid.SetRowHeightAt(9, 100);
  grid.RecalcSizes(300, 125);  // data height 100
  EXPECT_EQ(grid.GetRowHeight(9), 100);
  EXPECT_EQ(grid.GetRowsHeight(9, 7), 125);  // rows 8 and 9
  EXPECT_EQ(grid.GetLastTopRow(), 10);       // the tall last row alone reaches the data height
  EXPECT_EQ(grid.GetScrollHeight(), 8 * 25 + 100);
}

TEST(GridModel, RowsAboveMakesTheOldTopTheLastRowOfThePage) {
  ScrolledGrid grid;
  grid.SetSize(100, 14);
  grid.RecalcSizes(300, 200);
  grid.ScrollTo(20, 1);
  // Going up 6 from row 20 puts row 14 on top, and a page of seven then ends at row 20.
  EXPECT_EQ(grid.GetRowsAbove(), 6);
  grid.ScrollTo(3, 1);
  EXPECT_EQ(grid.GetRowsAbove(), 2);
  grid.ScrollTo(1, 1);
  // The step stays 1 even with no data row above the top.
  EXPECT_EQ(grid.GetRowsAbove(), 1);
  grid.ScrollTo(1, 6);
  EXPECT_EQ(grid.GetColsLeft(), 3);  // 3 columns of 70 reach the 230 data width
}

TEST(GridModel, CellRectanglesOnAndOffThePage) {
  ScrolledGrid grid;
  grid.SetSize(100, 14);
  grid.RecalcSizes(300, 200);
  grid.ScrollTo(10, 3);
  // GetCellRect ignores scrolling: 3 * 70 = 210 and 10 * 25 = 250. GetCellClientRect places row 12
  // at 25 + (12 - 10) * 25 = 75.
  EXPECT_RECT(grid.GetCellRect(10, 3), 210, 250, 280, 275);
  EXPECT_RECT(grid.GetCellClientRect(0, 0), 0, 0, 70, 25);
  EXPECT_RECT(grid.GetCellClientRect(0, 3), 70, 0, 140, 25);
  EXPECT_RECT(grid.GetCellClientRect(10, 0), 0, 25, 70, 50);
  EXPECT_RECT(grid.GetCellClientRect(12, 4), 140, 75, 210, 100);
  EXPECT_RECT(grid.GetCellClientRect(9, 3), 0, 0, -1, -1);   // data row above the top
  EXPECT_RECT(grid.GetCellClientRect(17, 3), 0, 0, -1, -1);  // below the page
  EXPECT_RECT(grid.GetCellClientRect(10, 2), 0, 0, -1, -1);  // scrolled off to the left
  EXPECT_RECT(grid.GetCellClientRect(16, 6), 280, 175, 350, 200);  // last partly visible cells
}

TEST(GridModel, RowsRectangles) {
  ScrolledGrid grid;
  grid.SetSize(100, 14);
  grid.RecalcSizes(300, 200);
  grid.ScrollTo(10, 1);
  // The page's columns end at 70 + 4 * 70.
  EXPECT_RECT(grid.GetRowsRect(11, 2), 70, 50, 350, 100);
  EXPECT_RECT(grid.GetRowsRect(0, 1), 70, 0, 350, 25);
  EXPECT_RECT(grid.GetRowsRect(8, 3), 70, 200, 350, 275);  // reaches into the page: unscrolled place
  EXPECT_RECT(grid.GetRowsRect(17, 1), 0, 0, 0, 0);        // below the page
  EXPECT_RECT(grid.GetRowsRect(-1, 1), 0, 0, 0, 0);
  EXPECT_RECT(grid.GetRowsRect(99, 2), 0, 0, 0, 0);  // past the last row
  grid.SetGridStyle(GVS_DEFAULT | GVS_ROWSFROMLEFT);
  EXPECT_EQ(grid.GetRowsRect(11, 1).left, 0);
}

TEST(GridModel, ColumnsRectangles) {
  ScrolledGrid grid;
  grid.SetFixedColumnCount(2);
  grid.SetSize(5, 14);
  grid.RecalcSizes(400, 300);
  // Fixed columns give their header part only, while a scrolling column gives the part below the
  // header, ending at 5 * 25 = 125 rather than at the client height.
  EXPECT_RECT(grid.GetColsRect(0, 2), 0, 0, 140, 25);
  EXPECT_RECT(grid.GetColsRect(2, 1), 140, 25, 210, 125);  // down to the last row
  EXPECT_RECT(grid.GetColsRect(1, 2), 0, 0, -1, -1);      // crosses into the scrolling columns
}

TEST(GridModel, HitTestsWithEdges) {
  ScrolledGrid grid;
  grid.SetSize(100, 14);
  grid.RecalcSizes(300, 200);
  grid.ScrollTo(10, 3);
  // Each position serves as y for the row and as x for the column. The edge is -1 near a cell's
  // start, 1 near its end and 0 between or on a miss: 66 is close to the end of column 0 but
  // inside row 11, which spans 50 to 74.
  struct Case {
    int pos;
    int row, rowEdge;
    int column, columnEdge;
  } cases[] = {
      {0, 0, -1, 0, -1},
      {12, 0, 0, 0, 0},
      {24, 0, 1, 0, 0},
      {25, 10, -1, 0, 0},
      {66, 11, 0, 0, 1},
      {70, 11, 0, 3, -1},
      {139, 14, 0, 3, 1},
      {199, 16, 1, 4, 0},
      {400, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    // 7 is no valid edge, so it shows up if HitRow leaves the value unset.
    int edge = 7;
    EXPECT_EQ(grid.HitRow(c.pos, &edge), c.row) << c.pos;
    EXPECT_EQ(edge, c.rowEdge) << c.pos;
    EXPECT_EQ(grid.HitCol(c.pos, &edge), c.column) << c.pos;
    EXPECT_EQ(edge, c.columnEdge) << c.pos;
  }
}

TEST(GridModel, CellAtScrollPosition) {
  GridModel grid;
  grid.SetSize(5000, 20);
  grid.RecalcSizes(800, 600);
  // Positions are measured from the first data cell and round up to the next cell boundary: y = 10
  // already gives row 2, and 26 gives row 3. Results are clamped to the data cells, 1 to 4999 and
  // 1 to 19.
  struct Case {
    int x, y;
    int row, column;
  } cases[] = {
      {0, 0, 1, 1},      {-5, -5, 1, 1},     {70, 25, 2, 2},    {35, 10, 2, 2},
      {71, 26, 3, 3},    {99999, 1 << 20, 4999, 19},
  };
  for (const Case& c : cases) {
    GridCell cell = grid.CellAtScrollPos(c.x, c.y);
    EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(cell.column, c.column) << c.x << "," << c.y;
  }
}

TEST(GridModel, RowsHeightCountsRowsAfterTheFirst) {
  GridModel grid = NewGrid();
  // Rows 3, 4 and 5 count, 3 * 25 = 75; a reversed range gives 0, not a negative height.
  EXPECT_EQ(grid.GetRowsHeight(5, 2), 75);
  EXPECT_EQ(grid.GetRowsHeight(2, 5), 0);
  EXPECT_EQ(grid.GetFixedRowsHeight(), 25);
  EXPECT_EQ(grid.GetFixedColsWidth(), 70);
}

}  // namespace
