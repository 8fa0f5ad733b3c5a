// The common base of the plug-in's stock-pool lists. It is not a window:
// it owns the owner-drawn grid that the member list (a window of its own)
// creates as its child, the column ids, the sort state, the cell tips and
// the 翻红/翻绿 icons; it wires the grid's callbacks to its virtual
// operations and paints every cell. The members answer the operations
// (texts, widths, comparisons, states) for their own rows.
//
// Grid rows: row 0 is the header, data row i is grid row i + 1.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commctrl.h"
#include "grid_view.h"
#include "win_string.h"

class CFont;

// What GetCellText asks DrawCell to draw.
enum PoolCellCode : int {
  kCellText = 0,
  kCellOutside = -1,  // only the background
  CELL_ICON_TURN_RED = 1003,
  CELL_ICON_TURN_GREEN = 1004,
  CELL_NO_SIGNAL_ROW = 1011,  // "无出击股票" across the first data row
};

// DrawText alignments the members give.
enum : UINT { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// Profile colours the lists use.
enum : int {
  kColourBackground = 15,
  kColourSeparator = 16,
  kColourRise = 17,
  kColourFall = 18,
  kColourSelection = 12,
  kColourText = 25,
  kColourHighlight = 42,
  kColourTitle = 43,
};

class CPoolListBase {
 public:
  static constexpr int kGridId = 2;
  static constexpr UINT kTurnRedIcon = 1018;
  static constexpr UINT kTurnGreenIcon = 1019;
  static constexpr UINT kZoomIcon = 1011;
  static constexpr int kIconSize = 18;

  CPoolListBase();
  CPoolListBase(const CPoolListBase&) = delete;
  CPoolListBase& operator=(const CPoolListBase&) = delete;
  virtual ~CPoolListBase();

  // The operations, in their order; the defaults are the base's answers.
  virtual void SortByColumn(int column, BOOL toggle);
  virtual int GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* drawFlags);
  virtual void OnSelChanged(int row);
  virtual void BuildColumns(std::vector<uint32_t>* ids);
  virtual void OnRowDblClk(int row);
  virtual int RegisterWithHost();
  virtual int OnThemeChanged(BOOL redraw);
  virtual int GetColumnWidth(uint32_t id);
  virtual BOOL IsMultiSelect();
  virtual BOOL AllowColumnMove();
  virtual int GetFixedColumnCount();
  virtual BOOL GetEmptyText(CString* text);
  virtual int GetTipRowCount();
  virtual int SaveState(BYTE* buffer, int size);
  virtual BOOL LoadState(const BYTE* data, int size, BOOL apply);
  virtual void OnLButtonDown(int row, int column);

  // Creates and wires the grid under the member's window (after
  // ResetColumns); the member calls it from its WM_CREATE.
  void CreateGrid();
  // Builds the column ids anew (BuildColumns) and loads their titles.
  void ResetColumns();

  CGridView& Grid() { return grid_; }
  const CGridView& Grid() const { return grid_; }
  int GetSortColumn() const { return sortColumn_; }
  BOOL GetSortOrder() const { return sortOrder_; }
  int ColumnCount() const { return int(columns_.size()); }
  const std::vector<uint32_t>& ColumnIds() const { return columns_; }
  // The id at a column index, 0 outside the columns.
  uint32_t ColumnIdAt(int index) const;
  // The index of an id among the columns, or -1.
  int ColumnIndexOf(uint32_t id) const;
  // The title loaded for the column when the columns were built.
  const CString& ColumnTitle(int index) const;
  // The tip the cell under the pointer asked for last.
  const CString& CellTip() const { return tipText_; }

 protected:
  // The grid's callbacks.
  void DrawCell(CDC* dc, int row, int column, UINT state, const RECT& cell);
  BOOL OnRButtonDownCell(int row, int column, int x, int y);
  void UpdateCellTip(int row, int column, int x, int y);
  void OnColumnDragged(int from, int to);

  // Sizes every column by GetColumnWidth and lets the grid recompute.
  void ApplyColumnWidths();
  // After a paint: a column whose text did not fit between the insets of a
  // cell grows to hold it (never narrower than its own width), unless the
  // user sized it.
  void WidenCutColumns();
  // The visible part of the first data row across the columns.
  RECT FirstRowStrip() const;

  CGridView grid_;
  std::vector<uint32_t> columns_;
  std::vector<CString> titles_;
  int sortColumn_ = 0;
  BOOL sortOrder_ = 1;
  HWND parent_{};
  CToolTipCtrl tip_;
  HICON turnRedIcon_ = nullptr;
  HICON turnGreenIcon_ = nullptr;
  CPen linePen_;
  CString tipText_;
  // The widths the texts painted last asked for, by column index; the ids
  // of the columns the user sized.
  std::vector<std::pair<int, int>> wantedWidths_;
  std::unordered_set<uint32_t> userSized_;
};

// The plug-in's string-table text of a column id, loaded once per id.
const CString& PoolColumnTitle(uint32_t id);
// The lists' font: the plug-in object's first font (宋体, 14, weight 500),
// or one of the same make when no plug-in object is up.
CFont* PoolListFont();
// A profile colour of the current scheme.
COLORREF PoolColour(int index);
// Colour 17 above 0, 18 below 0, else 25.
COLORREF PoolSignColour(float value);
// The 供求资金 (id 32775: "%.02f") and 主力资金 (32776: the amount format)
// cells of the lists, coloured by sign; false for another id.
bool PoolFundCell(uint32_t id, float supplyDemand, float mainFunds, CString* text, COLORREF* colour);
// The display form of a code-page text (a stock's name or code).
CString PoolText(const char* codePageText);
// A fixed text field of a record: at most its size, ending on a whole
// character, as code-page bytes or as display text.
std::string PoolFieldBytes(const char* field, size_t size);
CString PoolFieldText(const char* field, size_t size);

// A number of the lists in a printf format; a value that rounds to zero
// shows without a minus sign ("0.000%", never "-0.000%").
CString FormatPoolNumber(const char* format, double value);

// The amount format of the lists: "%.02f亿" above 1e8 in magnitude,
// "%.02f万" above 10000, else the plain format given.
CString FormatPoolAmount(double value, const char* plainFormat);

// Comparisons of the lists' sort: 1 greater, 0 equal, -1 less (so a NaN
// compares less).
template <class T>
int ComparePoolNumber(T a, T b) {
  return a > b ? 1 : a == b ? 0 : -1;
}
// Code-page texts, without regard to the case of single-byte letters; a
// null text compares as empty.
int ComparePoolText(const char* a, const char* b);
int ComparePoolTextCase(const char* a, const char* b);
// Two rows' stocks by name or by code, as above; a row without a stock
// compares as an empty text.
struct IStockObject;
int ComparePoolNames(IStockObject* a, IStockObject* b);
int ComparePoolCodes(IStockObject* a, IStockObject* b);

// A predicted order-book level (times ten) as text: n = level / 10; "--"
// for |n| up to 1, else "卖" (n > 0) or "买" and the numeral 二 to 十, or
// just the number above ten. The fund-speed gauge shows its grade with it.
std::string FormatBookLevel(int level);
inline constexpr auto& FormatBuySellGrade = FormatBookLevel;
