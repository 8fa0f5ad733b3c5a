// The shape and scroll state of the owner-drawn grid, without a window: row
// and column counts, fixed rows at the top and fixed columns at the left,
// column widths and row heights, the top row and left column of the page,
// the current row and the per-row selection. Every rectangle is in client
// pixels unless a name says otherwise. The grid window derives from it; the
// geometry is tested here without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "ui_rect.h"

// Style bits of the grid.
enum : DWORD {
  GVS_GRIDLINES = 0x1,
  GVS_SCROLLBARS = 0x2,
  GVS_FOCUSFRAME = 0x4,
  GVS_NOERASE = 0x8,
  GVS_HSCROLL = 0x10,
  GVS_KEYBOARD = 0x20,
  GVS_KEYUPDEFAULT = 0x40,
  GVS_DBLCLK = 0x80,
  GVS_LBUTTONDOWN = 0x100,
  GVS_LBUTTONUP = 0x200,
  GVS_CLICKFOCUS = 0x400,
  GVS_MOUSEMOVE = 0x800,
  GVS_PAINT = 0x1000,
  GVS_SIZE = 0x2000,
  GVS_VSCROLL = 0x4000,
  GVS_BORDER = 0x8000,
  GVS_AUTOROWHEIGHT = 0x10000,
  GVS_RBUTTONDOWN = 0x20000,
  GVS_RBUTTONUP = 0x40000,
  GVS_MULTISELECT = 0x80000,
  GVS_LINESFROMFIXED = 0x100000,
  GVS_LIVERESIZE = 0x200000,
  GVS_ROWSFROMLEFT = 0x400000,
  GVS_CLICKDATAROW = 0x800000,
  GVS_RESIZECOLUMNS = 0x1000000,
  GVS_VARROWHEIGHTS = 0x2000000,
  GVS_DEFAULT = 0x107FFFF,
};

struct GridCell {
  int row = -1;
  int column = -1;
};

class GridModel {
 public:
  GridModel();
  virtual ~GridModel() = default;

  // ---- shape ----
  // 0 when both counts are unchanged; else resizes the width, height and
  // selection arrays (the selection is cleared but for the current row).
  int SetSize(int rows, int columns);
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return columns_; }
  // The page never starts inside the fixed area.
  void SetFixedRowCount(int n);
  void SetFixedColumnCount(int n);
  int GetFixedRowCount() const { return fixedRows_; }
  int GetFixedColumnCount() const { return fixedColumns_; }
  // Column -1 sets every column; the width also becomes the default.
  void SetColWidth(int column, int width);
  int GetColWidth(int column) const;
  int GetDefColWidth() const { return defColumnWidth_; }
  void SetHeaderRowHeight(int height) { headerRowHeight_ = height; }
  int GetHeaderRowHeight() const { return headerRowHeight_; }
  void SetDefRowHeight(int height) { defRowHeight_ = height; }
  int GetDefRowHeight() const { return defRowHeight_; }
  // With variable heights (GVS_VARROWHEIGHTS) a data row's own height.
  void SetRowHeightAt(int row, int height);
  BOOL IsCellValid(int row, int column) const;

  DWORD GetGridStyle() const { return style_; }
  void SetGridStyle(DWORD style) { style_ = style; }
  bool HasStyle(DWORD bits) const { return (style_ & bits) != 0; }

  // ---- scroll state ----
  int GetTopRow() const { return topRow_; }
  int GetLeftCol() const { return leftColumn_; }
  int GetDataWidth() const { return dataWidth_; }
  int GetDataHeight() const { return dataHeight_; }
  int GetScrollWidth() const { return scrollWidth_; }
  int GetScrollHeight() const { return scrollHeight_; }

  // ---- selection ----
  // Makes the row current; without multiple selection it is the only one
  // selected. A row at or past the row count is ignored.
  void SelectRow(int row);
  int GetSelCount() const;
  bool IsRowSelected(int row) const;
  void SetRowSelected(int row, bool selected);
  int GetCurRow() const { return currentRow_; }
  int GetShownCurRow() const { return shownCurrentRow_; }

  // ---- geometry ----
  int GetRowHeight(int row) const;
  int GetFixedRowsHeight() const;
  int GetFixedColsWidth() const;
  // The height of the rows a + 1 to n (0 when n <= a).
  int GetRowsHeight(int n, int a) const;
  RECT GetDataRect() const { return RECT{0, 0, dataWidth_, dataHeight_}; }
  int GetPageRows() const;
  int GetPageCols() const;
  int GetLastTopRow() const;
  int GetLastLeftCol() const;
  int GetRowsAbove() const;
  int GetColsLeft() const;
  // Whole-grid coordinates, without scrolling.
  RECT GetCellRect(int row, int column) const;
  // Client coordinates; (0, 0, -1, -1) for a cell off the page.
  RECT GetCellClientRect(int row, int column) const;
  RECT GetRowsRect(int row, int count) const;
  RECT GetColsRect(int column, int count) const;
  RECT GetScrollExtent() const;
  // Scroll extents, and the data area of a client area of that size.
  void RecalcSizes(int clientWidth, int clientHeight);
  int HitRow(int y, int* edge = nullptr) const;
  int HitCol(int x, int* edge = nullptr) const;
  GridCell CellAtScrollPos(int xPos, int yPos) const;
  void AutoRowHeight();

  // Pixel sums used by scrolling: the heights of the data rows from the
  // first data row up to (not including) row, and likewise for columns.
  int DataRowsTop(int row) const;
  int ScrollColsLeft(int column) const;
  // The widths of count columns from column on.
  int ColsWidth(int column, int count) const;
  // The heights of count rows from row on.
  int RowsSpan(int row, int count) const;

 protected:
  int RowTop(int row) const;  // whole-grid top of a row
  int ColLeft(int column) const;
  int PageRowTop(int row) const;  // client top of a fixed row or a row from the top row on
  int PageColLeft(int column) const;
  bool RowOnPage(int row) const;
  bool ColOnPage(int column) const;
  bool VariableHeights() const { return (style_ & GVS_VARROWHEIGHTS) != 0; }
  void ClearSelectionBytes();

  int currentRow_ = -1;
  DWORD style_ = GVS_DEFAULT;
  int headerRowHeight_ = 25;
  int defRowHeight_ = 25;
  int shownCurrentRow_ = -1;
  int rows_ = 20;
  int columns_ = 14;
  int scrollWidth_ = 0;
  int scrollHeight_ = 0;
  int dataHeight_ = 0;
  int dataWidth_ = 0;
  int fixedRows_ = 1;
  int fixedColumns_ = 1;
  int defColumnWidth_ = 70;
  std::vector<DWORD> widths_;
  std::vector<DWORD> heights_;
  int topRow_ = 1;
  int leftColumn_ = 1;
  std::vector<uint8_t> selection_;
};
