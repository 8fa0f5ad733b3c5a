/*
 * Turns row and column indexes into pixels and back for a grid with fixed rows and columns and a
 * page that starts at a chosen row and column. Setters change the shape; RecalcSizes then derives
 * the data area and scroll extents, on which page counts, hit tests and client rectangles depend,
 * so it has to run after a change of shape or client size. Whole-grid rectangles build on RowTop
 * and ColLeft, client ones on PageRowTop and PageColLeft, which leave out what is scrolled away.
 */
#include "grid_model.h"

#include <algorithm>

namespace {
constexpr RECT kOffPage{0, 0, -1, -1};
constexpr RECT kNoRect{0, 0, 0, 0};
}  // namespace

GridModel::GridModel() {
  widths_.assign(size_t(columns_), DWORD(defColumnWidth_));
  selection_.assign(size_t(rows_), 0);
  topRow_ = fixedRows_;
  leftColumn_ = fixedColumns_;
}

// ---- shape ----

int GridModel::SetSize(int rows, int columns) {
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  if (rows == rows_ && columns == columns_) return 0;
  const bool shrinks = rows < rows_ || columns < columns_;
  if (topRow_ == -1 || (shrinks && (topRow_ > columns || topRow_ > rows))) {
    topRow_ = fixedRows_;
    leftColumn_ = fixedColumns_;
  }
  rows_ = rows;
  columns_ = columns;
  // Existing columns keep their widths and added ones take the default. Row heights and selection
  // marks start afresh, so heights set with SetRowHeightAt have to be set again after a change of
  // size.
  widths_.resize(size_t(columns), DWORD(defColumnWidth_));
  if (VariableHeights())
    heights_.assign(size_t(rows), DWORD(defRowHeight_));
  else
    heights_.clear();
  selection_.assign(size_t(rows), 0);
  if (currentRow_ >= fixedRows_ && currentRow_ < rows_) selection_[size_t(currentRow_)] = 1;
  return 1;
}

void GridModel::SetFixedRowCount(int n) {
  fixedRows_ = std::max(n, 0);
  topRow_ = std::max(topRow_, fixedRows_);
}

void GridModel::SetFixedColumnCount(int n) {
  fixedColumns_ = std::max(n, 0);
  leftColumn_ = std::max(leftColumn_, fixedColumns_);
}

// The default changes even when the column does not exist, and SetSize later gives it to new
// columns.
void GridModel::SetColWidth(int column, int width) {
  defColumnWidth_ = width;
  if (column == -1) {
    widths_.assign(size_t(columns_), DWORD(width));
  } else if (column >= 0 && column < int(widths_.size())) {
    widths_[size_t(column)] = DWORD(width);
  }
}

int GridModel::GetColWidth(int column) const {
  if (column < 0 || column >= int(widths_.size())) return 0;
  return int(widths_[size_t(column)]);
}

void GridModel::SetRowHeightAt(int row, int height) {
  if (row < 0 || row >= rows_) return;
  // The array is filled on first use, so rows without a height of their own hold the default of
  // that moment. GetRowHeight reads it only in the variable height style.
  if (heights_.size() < size_t(rows_)) heights_.resize(size_t(rows_), DWORD(defRowHeight_));
  heights_[size_t(row)] = DWORD(height);
}

BOOL GridModel::IsCellValid(int row, int column) const {
  return row >= 0 && row < rows_ && column >= 0 && column < columns_;
}

// ---- selection ----

void GridModel::ClearSelectionBytes() { std::fill(selection_.begin(), selection_.end(), uint8_t(0)); }

// A negative row leaves the grid without a current row. In multiple selection the other marks
// stay, so a caller that wants a single row clears them first.
void GridModel::SelectRow(int row) {
  if (row >= rows_) return;
  currentRow_ = row;
  if (!HasStyle(GVS_MULTISELECT)) ClearSelectionBytes();
  if (row >= 0) SetRowSelected(row, true);
}

int GridModel::GetSelCount() const {
  return int(std::count_if(selection_.begin(), selection_.end(), [](uint8_t b) { return b != 0; }));
}

bool GridModel::IsRowSelected(int row) const {
  return row >= 0 && row < int(selection_.size()) && selection_[size_t(row)] != 0;
}

void GridModel::SetRowSelected(int row, bool selected) {
  if (row < 0) return;
  if (size_t(row) >= selection_.size()) {
    if (row >= rows_) return;
    selection_.resize(size_t(rows_), 0);
  }
  selection_[size_t(row)] = selected ? 1 : 0;
}

// ---- heights and widths ----

int GridModel::GetRowHeight(int row) const {
  if (row < fixedRows_) return headerRowHeight_;
  if (VariableHeights() && row >= 0 && size_t(row) < heights_.size()) return int(heights_[size_t(row)]);
  return defRowHeight_;
}

int GridModel::GetFixedRowsHeight() const { return fixedRows_ * headerRowHeight_; }

int GridModel::GetFixedColsWidth() const {
  const int n = std::min(fixedColumns_, int(widths_.size()));
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += int(widths_[size_t(i)]);
  return sum;
}

// Row a is left out and row n counted: n = 5 and a = 2 with uniform rows of 25 give rows 3, 4 and
// 5, that is 75 pixels.
int GridModel::GetRowsHeight(int n, int a) const {
  if (n <= a) return 0;
  if (!VariableHeights()) return (n - a) * defRowHeight_;
  int sum = 0;
  for (int row = a + 1; row <= n; ++row)
    sum += (row >= 0 && size_t(row) < heights_.size()) ? int(heights_[size_t(row)]) : defRowHeight_;
  return sum;
}

int GridModel::RowsSpan(int row, int count) const {
  if (count <= 0) return 0;
  // The product is right only from the first data row on, because fixed rows use the header
  // height; other spans are summed row by row.
  if (!VariableHeights() && row >= fixedRows_) return count * defRowHeight_;
  int sum = 0;
  for (int r = row; r < row + count; ++r) sum += GetRowHeight(r);
  return sum;
}

int GridModel::ColsWidth(int column, int count) const {
  int sum = 0;
  const int end = std::min(column + count, int(widths_.size()));
  for (int c = std::max(column, 0); c < end; ++c) sum += int(widths_[size_t(c)]);
  return sum;
}

int GridModel::RowTop(int row) const {
  if (row <= fixedRows_) return std::max(row, 0) * headerRowHeight_;
  return GetFixedRowsHeight() + RowsSpan(fixedRows_, row - fixedRows_);
}

int GridModel::ColLeft(int column) const { return ColsWidth(0, column); }

// This is the scroll bar position of a page starting at row, so the first data row is at 0.
int GridModel::DataRowsTop(int row) const { return row <= fixedRows_ ? 0 : RowsSpan(fixedRows_, row - fixedRows_); }

int GridModel::ScrollColsLeft(int column) const {
  return column <= fixedColumns_ ? 0 : ColsWidth(fixedColumns_, column - fixedColumns_);
}

// ---- pages ----

namespace {

// The rules of rows and columns are the same along either axis: a fixed
// count, a first scrolling index, a count and the size of each index.
template <class SizeOf>
int PageCount(int first, int count, int room, SizeOf sizeOf) {
  // An index that only partly fits is counted too: sizes of 20 in a room of 50 reach 20, 40 and
  // 60, which makes 3. The result is at least 1, even when first lies past the end.
  int n = 0;
  int sum = 0;
  for (int i = first; i < count && sum < room; ++i) {
    sum += sizeOf(i);
    ++n;
  }
  return std::max(n, 1);
}

template <class SizeOf>
int LastFirst(int fixed, int count, int room, SizeOf sizeOf) {
  // Sums sizes back from the end and returns the index after the one that reaches the room, so
  // that the last index shows whole. Ten rows of 20 in 50 pixels: rows 9, 8 and 7 make 60, and the
  // result is 8. If the last index alone fills the room, the result equals count.
  int sum = 0;
  for (int i = count - 1; i >= fixed; --i) {
    sum += sizeOf(i);
    if (sum >= room) return i + 1;
  }
  return fixed;
}

template <class SizeOf>
int CountBefore(int fixed, int first, int room, SizeOf sizeOf) {
  // The sum begins with first itself, so a page back keeps the old first index in view: from row
  // 10, with rows of 20 and a room of 50, rows 10 and 9 make 40, row 8 reaches 60, and the result
  // is 2. The lower bound of 1 keeps a page step from standing still.
  int k = 0;
  int sum = 0;
  for (;; ++k) {
    if (first - k <= fixed) break;
    sum += sizeOf(first - k);
    if (sum >= room) break;
  }
  return std::max(k, 1);
}

}  // namespace

// Until both sides of the data area are positive the answer is -1, and RowOnPage then finds no
// scrolling row.
int GridModel::GetPageRows() const {
  if (dataWidth_ <= 0 || dataHeight_ <= 0) return -1;
  return PageCount(topRow_, rows_, dataHeight_, [this](int r) { return GetRowHeight(r); });
}

int GridModel::GetPageCols() const {
  if (dataWidth_ <= 0 || dataHeight_ <= 0) return -1;
  return PageCount(leftColumn_, columns_, dataWidth_, [this](int c) { return GetColWidth(c); });
}

int GridModel::GetLastTopRow() const {
  // One past the row count, so that a caller taking the minimum keeps its row while the height is
  // unknown.
  if (dataHeight_ <= 0) return rows_ + 1;
  if (!VariableHeights() && defRowHeight_ > 0) {
    // Uniform rows: as many rows as it takes to reach the data height.
    const int row = rows_ - (dataHeight_ + defRowHeight_ - 1) / defRowHeight_;
    // With 100 rows of 25 in 110 pixels, five rows are needed, row is 95 and the result 96, the
    // same as LastFirst finds by summing.
    return row >= fixedRows_ ? row + 1 : fixedRows_;
  }
  return LastFirst(fixedRows_, rows_, dataHeight_, [this](int r) { return GetRowHeight(r); });
}

int GridModel::GetLastLeftCol() const {
  if (dataWidth_ <= 0) return columns_ + 1;
  return LastFirst(fixedColumns_, columns_, dataWidth_, [this](int c) { return GetColWidth(c); });
}

int GridModel::GetRowsAbove() const {
  if (dataHeight_ <= 0) return 1;
  return CountBefore(fixedRows_, topRow_, dataHeight_, [this](int r) { return GetRowHeight(r); });
}

int GridModel::GetColsLeft() const {
  if (dataWidth_ <= 0) return 1;
  return CountBefore(fixedColumns_, leftColumn_, dataWidth_, [this](int c) { return GetColWidth(c); });
}

bool GridModel::RowOnPage(int row) const {
  if (row < fixedRows_) return row >= 0;
  const int page = GetPageRows();
  return row >= topRow_ && row <= topRow_ + page - 1;
}

bool GridModel::ColOnPage(int column) const {
  if (column < fixedColumns_) return column >= 0;
  const int page = GetPageCols();
  return column >= leftColumn_ && column <= leftColumn_ + page - 1;
}

int GridModel::PageRowTop(int row) const {
  if (row < fixedRows_) return row * headerRowHeight_;
  return GetFixedRowsHeight() + RowsSpan(topRow_, row - topRow_);
}

int GridModel::PageColLeft(int column) const {
  if (column < fixedColumns_) return ColsWidth(0, column);
  return GetFixedColsWidth() + ColsWidth(leftColumn_, column - leftColumn_);
}

// ---- rectangles ----

RECT GridModel::GetCellRect(int row, int column) const {
  const int left = ColLeft(column);
  const int top = RowTop(row);
  return RECT{left, top, left + GetColWidth(column), top + GetRowHeight(row)};
}

RECT GridModel::GetCellClientRect(int row, int column) const {
  if (!RowOnPage(row) || !ColOnPage(column)) return kOffPage;
  const int left = PageColLeft(column);
  const int top = PageRowTop(row);
  return RECT{left, top, left + GetColWidth(column), top + GetRowHeight(row)};
}

RECT GridModel::GetRowsRect(int row, int count) const {
  if (row < 0 || row >= rows_ || row + count > rows_) return kNoRect;
  const int page = GetPageRows();
  const int lastOnPage = topRow_ + page - 1;
  if (row > lastOnPage) return kNoRect;
  RECT r;
  r.left = HasStyle(GVS_ROWSFROMLEFT) ? 0 : GetFixedColsWidth();
  const int pageCols = std::max(GetPageCols(), 0);
  r.right = GetFixedColsWidth() + ColsWidth(leftColumn_, pageCols);
  if (row >= topRow_) {
    r.top = GetFixedRowsHeight() + RowsSpan(topRow_, row - topRow_);
  } else if (row + count <= topRow_) {
    r.top = row * headerRowHeight_;
  } else {
    r.top = GetFixedRowsHeight() + GetRowsHeight(row, fixedRows_);
  }
  r.bottom = r.top + RowsSpan(row, count);
  return r;
}

RECT GridModel::GetColsRect(int column, int count) const {
  if (column < 0 || count <= 0) return kOffPage;
  if (column + count <= fixedColumns_) {
    const int left = ColsWidth(0, column);
    return RECT{left, 0, left + ColsWidth(column, count), GetFixedRowsHeight()};
  }
  // A range that straddles the fixed edge has no single client rectangle, since scrolled columns
  // may lie between its parts. Just the first column is checked against the page.
  if (column < fixedColumns_ || !ColOnPage(column)) return kOffPage;
  const int left = PageColLeft(column);
  const int pageRows = std::max(GetPageRows(), 0);
  const int visibleRows = std::min(pageRows, std::max(rows_ - topRow_, 0));
  return RECT{left, GetFixedRowsHeight(), left + ColsWidth(column, count),
              GetFixedRowsHeight() + RowsSpan(topRow_, visibleRows)};
}

RECT GridModel::GetScrollExtent() const {
  const int width = ColsWidth(fixedColumns_, columns_ - fixedColumns_);
  const int height = rows_ > fixedRows_ ? RowsSpan(fixedRows_, rows_ - fixedRows_) : 0;
  return RECT{0, 0, width, height};
}

void GridModel::RecalcSizes(int clientWidth, int clientHeight) {
  if (rows_ < 1 || columns_ < 1) return;
  const RECT extent = GetScrollExtent();
  scrollWidth_ = extent.right;
  scrollHeight_ = extent.bottom;
  // The data area turns negative when the client area is smaller than the fixed part; the page
  // functions check for that.
  dataWidth_ = clientWidth - GetFixedColsWidth();
  dataHeight_ = clientHeight - GetFixedRowsHeight();
}

// ---- hit tests ----

namespace {

// The index under pos among the fixed indexes and then the page's, with
// the edge flag: 1 within 4 pixels before the far edge, -1 within 4 pixels
// after the near edge, else 0.
template <class SizeOf>
int HitAxis(int pos, int fixed, int first, int pageEnd, int* edge, SizeOf sizeOf) {
  int found = -1;
  int nearEdge = 0;
  int farEdge = 0;
  // The position carries over from the first scan to the second, which puts the page right behind
  // the fixed part. An index of size 0 is never hit.
  int at = 0;
  auto scan = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const int next = at + sizeOf(i);
      if (pos >= at && pos < next) {
        found = i;
        nearEdge = at;
        farEdge = next;
        return true;
      }
      at = next;
    }
    return false;
  };
  if (!scan(0, fixed)) scan(first, pageEnd);
  if (edge) {
    *edge = 0;
    // The far edge is tested first and wins in a narrow cell. For a cell from 0 to 70, position 66
    // gives 1, 3 gives -1 and 4 gives 0.
    if (found >= 0) *edge = farEdge - pos <= 4 ? 1 : (pos - nearEdge < 4 ? -1 : 0);
  }
  return found;
}

}  // namespace

int GridModel::HitRow(int y, int* edge) const {
  const int pageEnd = std::min(rows_, topRow_ + GetPageRows());
  return HitAxis(y, std::min(fixedRows_, rows_), topRow_, pageEnd, edge,
                 [this](int r) { return GetRowHeight(r); });
}

int GridModel::HitCol(int x, int* edge) const {
  const int pageEnd = std::min(columns_, leftColumn_ + GetPageCols());
  return HitAxis(x, std::min(fixedColumns_, columns_), leftColumn_, pageEnd, edge,
                 [this](int c) { return GetColWidth(c); });
}

GridCell GridModel::CellAtScrollPos(int xPos, int yPos) const {
  GridCell cell;
  int n = 0;
  int sum = 0;
  // A position inside a column moves on to the next one: with columns of 70, position 70 passes
  // one column and 100 passes two.
  while (sum < xPos && fixedColumns_ + n < columns_) {
    sum += GetColWidth(fixedColumns_ + n);
    ++n;
  }
  cell.column = std::min(fixedColumns_ + n, std::max(columns_ - 1, 0));
  n = 0;
  if (yPos > 0 && !VariableHeights() && defRowHeight_ > 0) {
    n = (yPos + defRowHeight_ - 1) / defRowHeight_;
  } else {
    sum = 0;
    while (sum < yPos && fixedRows_ + n < rows_) {
      ++n;
      sum += GetRowHeight(fixedRows_ + n);
    }
  }
  cell.row = std::min(fixedRows_ + n, std::max(rows_ - 1, 0));
  return cell;
}

void GridModel::AutoRowHeight() {
  const int h = dataHeight_ - 1;
  if (h < 0) {
    // GetLastTopRow and CellAtScrollPos test for this zero before they divide by the row height.
    defRowHeight_ = 0;
    return;
  }
  // The smallest fractional part of h / i, compared as fractions exactly.
  int best = 20;
  // Looks for the height that leaves the smallest part of a row over at the bottom; ties keep the
  // smaller height. For h = 130, 21 leaves 4 and 25 leaves 5, but 5 * 21 is not below 4 * 25, so
  // 21 stays until 26 leaves nothing and wins.
  for (int i = 21; i <= 27; ++i)
    if ((h % i) * best < (h % best) * i) best = i;
  defRowHeight_ = best;
}
