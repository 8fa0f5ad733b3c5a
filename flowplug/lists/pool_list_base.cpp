/*
 * Runs the grid inside a pool list: it creates the grid, turns grid callbacks into calls of the
 * list's virtual methods, and paints each cell from what GetCellText answers. columns_ and titles_
 * run in parallel by display position, and the sort column is a position in them too, so a column
 * drag has to move them together. Painting only notes which columns are too narrow; they are
 * widened once the paint is over. ResetColumns and parent_ must come before CreateGrid. The free
 * functions format, compare and colour values for the lists and reach the host's services, with a
 * fallback when a service is absent.
 */
#include "pool_list_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "dc.h"
#include "fund_flow_plugin.h"
#include "gdi.h"
#include "host_services.h"
#include "profile.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "resources.h"
#include "text_codec.h"

namespace {

constexpr COLORREF kGridLine = 0x404040;
// CreateGrid takes the Cleared bits out of the grid style before it adds the Set bits, one pair
// for single and one for multiple selection.
constexpr DWORD kSingleCleared = 0x18001;
constexpr DWORD kSingleSet = 0x480000;
constexpr DWORD kMultiCleared = 0x18000;
constexpr DWORD kMultiSet = 0x180000;
constexpr DWORD kGridWindowStyle = 0x52010000;
constexpr int kTipWidth = 150;
constexpr int kTitleBuffer = 256;
// Applied at both sides of a text, so DrawCell counts it twice when it works out the width a
// column needs.
constexpr int kTextInset = 5;
// A text wider than its column keeps its start and ends in "…": a number
// cut at the left would read as another number.
constexpr UINT kHeaderFlags = 0x24 | DT_END_ELLIPSIS;  // vertical centre, one line
constexpr UINT kCellFlags = 0x824 | DT_END_ELLIPSIS;   // and no prefix
constexpr UINT kStripFlags = 37;     // centred both ways, one line
constexpr char kNoSignalText[] = "无出击股票";

// The number must come from a CPoolListBase pointer. The lists have several bases, so the address
// of a derived object may differ from that of this base.
CPoolListBase* BaseOf(LONG_PTR data) { return reinterpret_cast<CPoolListBase*>(data); }

}  // namespace

// ---- shared helpers ----

const CString& PoolColumnTitle(uint32_t id) {
  // Titles are loaded once per id, and a failed load is remembered as an empty title. Map elements
  // do not move when the map grows, so returned references stay valid. Nothing locks the map.
  static std::unordered_map<uint32_t, CString> titles;
  auto it = titles.find(id);
  if (it != titles.end()) return it->second;
  char buffer[kTitleBuffer] = {};
  LoadString(FlowModule(), id, buffer, kTitleBuffer);
  return titles.emplace(id, CString(buffer)).first->second;
}

CFont* PoolListFont() {
  // The plugin's font is asked for on each call, so a changed font is picked up at the next paint.
  // The fallback is made once and kept for the life of the process.
  if (CFundFlowPlugin* plugin = Flow().plugin)
    if (CFont* font = plugin->TextFont()) return font;
  static CFont* own = [] {
    auto* f = new CFont;
    f->CreateFont(14, 0, 0, 0, 500, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    return f;
  }();
  return own;
}

COLORREF PoolColour(int index) { return AfxGetProfile().GetColor(index); }

CString PoolText(const char* codePageText) {
  if (!codePageText || !*codePageText) return CString();
  return CString(wp::FromCodePage(codePageText));
}

// Gives a field's text without half a character at its end. Three two-byte characters and a lone
// lead byte make 7 bytes; with the added NUL there are 8, and the cut back to 7 drops the lead
// byte, leaving 6.
std::string PoolFieldBytes(const char* field, size_t size) {
  // A field that ends in the first byte of a character: the cut walks the
  // characters only when there is a byte past the limit, so one is added.
  std::string text(wp::FieldText(field, size));
  // Taken before the NUL is added, so the NUL itself is cut off again.
  const size_t length = text.size();
  text.push_back('\0');
  return wp::TruncateBytes(text, length);
}

CString PoolFieldText(const char* field, size_t size) { return CString(wp::FromCodePage(PoolFieldBytes(field, size))); }

// Zero and NaN both fail the two comparisons and get the plain text colour.
COLORREF PoolSignColour(float v) { return PoolColour(v > 0 ? kColourRise : v < 0 ? kColourFall : kColourText); }

// False means the id is neither of the two fund columns; text and colour are then untouched and
// the caller can go on with its own columns.
bool PoolFundCell(uint32_t id, float supplyDemand, float mainFunds, CString* text, COLORREF* colour) {
  if (id == 32775) {
    *text = FormatPoolNumber("%.02f", supplyDemand);
    *colour = PoolSignColour(supplyDemand);
    return true;
  }
  if (id == 32776) {
    *text = FormatPoolAmount(mainFunds, "%.0f");
    *colour = PoolSignColour(mainFunds);
    return true;
  }
  return false;
}

CString FormatPoolNumber(const char* format, double value) {
  CString text;
  text.Format(format, value);
  // Drops the minus of a value that rounds to zero: -0.004 with "%.02f" prints "-0.00" and becomes
  // "0.00", while "-0.01" has a non-zero digit and keeps its sign. Text without a zero, such as
  // "-inf", is left alone.
  if (text.GetLength() > 1 && text[0] == '-' && text.Find('0') > 0 && text.FindOneOf("123456789") < 0)
    text = text.Mid(1);
  return text;
}

CString FormatPoolAmount(double value, const char* plainFormat) {
  CString text;
  // Both limits are exclusive and are tested before rounding: 123456789 gives "1.23亿", 99999999
  // gives "10000.00万", and exactly 10000 is still printed with the plain format.
  if (std::fabs(value) > 100000000.0) {
    text.Format("%.02f亿", value * 0.00000001);
  } else if (std::fabs(value) > 10000.0) {
    text.Format("%.02f万", value * 0.0001);
  } else {
    text = FormatPoolNumber(plainFormat, value);
  }
  return text;
}

int ComparePoolText(const char* a, const char* b) {
  // Null compares like an empty text. The result is folded to -1, 0 or 1, which a caller can
  // negate for the other direction.
  const int c = wp::MbsICmp(a ? a : "", b ? b : "");
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

int ComparePoolTextCase(const char* a, const char* b) {
  const int c = wp::MbsCmp(a ? a : "", b ? b : "");
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// ---- the base ----

CPoolListBase::CPoolListBase() {
  // Icons from LoadIcon are shared by the system, so the destructor does not release them.
  turnRedIcon_ = LoadIcon(FlowModule(), MAKEINTRESOURCE(kTurnRedIcon));
  turnGreenIcon_ = LoadIcon(FlowModule(), MAKEINTRESOURCE(kTurnGreenIcon));
  linePen_.CreatePen(PS_SOLID, 1, kGridLine);
}

CPoolListBase::~CPoolListBase() {
  // The tooltip has the grid as its tool, so it goes first. A null handle means the window was
  // never created.
  if (tip_.m_hWnd) tip_.DestroyWindow();
  if (grid_.m_hWnd) grid_.DestroyWindow();
}

void CPoolListBase::SortByColumn(int, BOOL) {}
int CPoolListBase::GetCellText(int, int, CString*, COLORREF*, int*, UINT*) { return 0; }
void CPoolListBase::OnSelChanged(int) {}
void CPoolListBase::BuildColumns(std::vector<uint32_t>*) {}
void CPoolListBase::OnRowDblClk(int) {}
int CPoolListBase::RegisterWithHost() { return 0; }
int CPoolListBase::GetColumnWidth(uint32_t) { return 80; }
BOOL CPoolListBase::IsMultiSelect() { return 1; }
BOOL CPoolListBase::AllowColumnMove() { return 0; }
int CPoolListBase::GetFixedColumnCount() { return 0; }
BOOL CPoolListBase::GetEmptyText(CString*) { return 0; }
int CPoolListBase::GetTipRowCount() { return 0; }
// A list without a state of its own answers with failure in both directions.
int CPoolListBase::SaveState(BYTE*, int) { return -1; }
BOOL CPoolListBase::LoadState(const BYTE*, int, BOOL) { return 0; }
void CPoolListBase::OnLButtonDown(int, int) {}

int CPoolListBase::OnThemeChanged(BOOL redraw) {
  // The grid keeps its own copy of these colours and must be told. DrawCell looks its colours up
  // at each paint.
  grid_.SetColors(PoolColour(kColourBackground), kGridLine, kGridLine, PoolColour(kColourSelection));
  if (redraw && grid_.m_hWnd) grid_.Invalidate(TRUE);
  return 1;
}

uint32_t CPoolListBase::ColumnIdAt(int index) const {
  // 0 stands for no column, so callers can pass an index they have not checked.
  return index >= 0 && index < ColumnCount() ? columns_[size_t(index)] : 0;
}

int CPoolListBase::ColumnIndexOf(uint32_t id) const {
  const auto it = std::find(columns_.begin(), columns_.end(), id);
  return it == columns_.end() ? -1 : int(it - columns_.begin());
}

const CString& CPoolListBase::ColumnTitle(int index) const {
  static const CString none;
  return index >= 0 && index < int(titles_.size()) ? titles_[size_t(index)] : none;
}

// Builds ids and titles together so that both have the same length and order. An order the user
// dragged is lost, and a list whose BuildColumns sets the sort column has that reset as well.
void CPoolListBase::ResetColumns() {
  columns_.clear();
  BuildColumns(&columns_);
  titles_.clear();
  for (uint32_t id : columns_) titles_.push_back(PoolColumnTitle(id));
}

void CPoolListBase::ApplyColumnWidths() {
  for (int i = 0; i < ColumnCount(); ++i) grid_.SetColWidth(i, GetColumnWidth(columns_[size_t(i)]));
  grid_.RecalcSizes();
  // With the user's own widths forgotten, these columns may be widened automatically again.
  userSized_.clear();
}

// Runs after a paint, because changing widths during one would shift cells that are still to be
// drawn. Columns only grow here, and a column the user has sized is left alone.
void CPoolListBase::WidenCutColumns() {
  if (wantedWidths_.empty()) return;
  bool changed = false;
  for (const auto& [column, width] : wantedWidths_) {
    if (column >= ColumnCount() || userSized_.count(columns_[size_t(column)])) continue;
    // A column can be listed once per cut cell; comparing with the width set so far leaves the
    // largest.
    if (width > grid_.GetColWidth(column)) {
      grid_.SetColWidth(column, width);
      changed = true;
    }
  }
  // Cleared before the early return, or the entries of user-sized columns would pile up with each
  // paint.
  wantedWidths_.clear();
  // Repainting only after a real change keeps paint and widening from triggering each other
  // without end.
  if (!changed) return;
  grid_.RecalcSizes();
  grid_.Invalidate(FALSE);
}

void CPoolListBase::CreateGrid() {
  // Stored from within the base class, so the value is a CPoolListBase pointer, as BaseOf
  // requires.
  grid_.SetUserData(LONG_PTR(this));
  DWORD style = grid_.GetGridStyle();
  style = IsMultiSelect() ? (style & ~kMultiCleared) | kMultiSet : (style & ~kSingleCleared) | kSingleSet;
  grid_.SetGridStyle(style);
  grid_.SetColors(PoolColour(kColourBackground), kGridLine, kGridLine, PoolColour(kColourSelection));

  // The callbacks are set before the window exists, so its first messages already find them. They
  // capture nothing and reach the list through the user data d.
  GridCallbacks& c = grid_.m_callbacks;
  c.drawCell = [](LONG_PTR d, CDC* dc, int row, int column, UINT state, int l, int t, int r, int b) {
    BaseOf(d)->DrawCell(dc, row, column, state, RECT{l, t, r, b});
  };
  c.doubleClick = [](LONG_PTR d, int row, int) { BaseOf(d)->OnRowDblClk(row); };
  c.headerCellClicked = [](LONG_PTR d, int, int column) { BaseOf(d)->SortByColumn(column, TRUE); };
  c.currentRowChanged = [](LONG_PTR d, int row) { BaseOf(d)->OnSelChanged(row); };
  c.rightButtonDown = [](LONG_PTR d, int row, int column, int x, int y) {
    return BaseOf(d)->OnRButtonDownCell(row, column, x, y);
  };
  c.mouseMove = [](LONG_PTR d, UINT, int x, int y, int row, int column, int) {
    BaseOf(d)->UpdateCellTip(row, column, x, y);
  };
  c.dataButtonDown = [](LONG_PTR d, int row, int column) { BaseOf(d)->OnLButtonDown(row, column); };
  c.afterPainting = [](LONG_PTR d, CDC*) { BaseOf(d)->WidenCutColumns(); };
  c.columnResized = [](LONG_PTR d, int column) {
    CPoolListBase* list = BaseOf(d);
    // The id is stored rather than the position, so the mark stays with the column when it is
    // dragged.
    if (column >= 0 && column < list->ColumnCount()) list->userSized_.insert(list->columns_[size_t(column)]);
  };
  if (AllowColumnMove())
    c.columnMoved = [](LONG_PTR d, int, int from, int to) { BaseOf(d)->OnColumnDragged(from, to); };

  grid_.CreateGrid(kGridWindowStyle, RECT{0, 0, 100, 100},
                   CWnd::FromHandle(parent_), kGridId);
  grid_.SetSize(grid_.GetRowCount(), ColumnCount());
  // One header row and one data row; the data row gives an empty list a cell from which its hint
  // is painted.
  grid_.SetSize(2, grid_.GetColumnCount());
  grid_.SetFixedRowCount(1);
  grid_.SetFixedColumnCount(GetFixedColumnCount());
  ApplyColumnWidths();
  grid_.SetLeftCol(0);
  grid_.SetTopRow(0);

  if (tip_.Create(&grid_)) {
    tip_.Activate(TRUE);
    // The tool starts without text; UpdateCellTip supplies it as the mouse moves.
    tip_.AddTool(&grid_, "");
    tip_.SetMaxTipWidth(kTipWidth);
  }
}

// The full client width at the height of the first data row: under a header of 20 pixels, a row of
// 18 gives a strip from 20 to 38.
RECT CPoolListBase::FirstRowStrip() const {
  RECT client{};
  if (grid_.m_hWnd) grid_.GetClientRect(&client);
  const int top = grid_.GetFixedRowsHeight();
  return RECT{client.left, top, client.right, top + grid_.GetRowHeight(grid_.GetFixedRowCount())};
}

// Paints background, then content, and puts the device context back as it was. cell may be inset
// or shifted on the way, while cellRect keeps the true size for the width check.
void CPoolListBase::DrawCell(CDC* dc, int row, int column, UINT state, const RECT& cellRect) {
  RECT cell = cellRect;
  CFont* oldFont = dc->SelectObject(PoolListFont());
  CPen* oldPen = dc->SelectObject(&linePen_);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const BOOL multi = IsMultiSelect();
  const int fixedRows = grid_.GetFixedRowCount();
  const bool header = row < fixedRows;
  const bool fixed = header || column < grid_.GetFixedColumnCount();
  // A lone selected row is not marked for being selected; only the current row is. From two
  // selected rows on, each of them is marked.
  const bool marked = ((state & GVCS_SELECTED) && grid_.GetSelCount() > 1) || (state & GVCS_CURRENT);

  if (multi && !fixed) {
    cell.left += 1;
    cell.top += 1;
  }
  if (fixed && multi) {
    dc->FillSolidRect(&cell, PoolColour(!header && marked ? kColourSelection : kColourBackground));
    // One pixel larger to the right and below, so that neighbouring frames share a line instead of
    // doubling it.
    RECT frame{cell.left, cell.top, cell.right + 1, cell.bottom + 1};
    dc->Draw3dRect(&frame, kGridLine, kGridLine);
  } else if (header) {
    dc->FillSolidRect(&cell, PoolColour(kColourBackground));
    dc->MoveTo(cell.left, cell.bottom - 1);
    dc->LineTo(cell.right, cell.bottom - 1);
  } else {
    dc->FillSolidRect(&cell, PoolColour(marked ? kColourSelection : kColourBackground));
  }

  CString empty;
  // Each data cell draws the whole strip again, because its background fill above may have wiped
  // part of the hint.
  if (!header && GetEmptyText(&empty)) {
    RECT strip = FirstRowStrip();
    dc->FillSolidRect(&strip, PoolColour(kColourBackground));
    dc->SetTextColor(PoolColour(kColourHighlight));
    dc->DrawText(empty, &strip, kStripFlags);
  } else {
    CString text;
    COLORREF colour = PoolColour(kColourText);
    int isText = 1;
    UINT flags = kAlignRight;
    // The values set above are the defaults for a list that fills in only some of them.
    const int code = GetCellText(row, column, &text, &colour, &isText, &flags);
    dc->SetTextColor(colour);
    if (state & GVCS_PRESSED) OffsetRect(&cell, 1, 1);
    if (code == kCellText && header) {
      // The mark goes by position: ↑ for ascending and ↓ for descending.
      if (column == sortColumn_) text += sortOrder_ ? "↑" : "↓";
      RECT r{cell.left + kTextInset, cell.top, cell.right - kTextInset, cell.bottom};
      dc->DrawText(text, &r, flags | kHeaderFlags);
    } else if (code == CELL_ICON_TURN_RED || code == CELL_ICON_TURN_GREEN) {
      const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
      const HICON icon = code == CELL_ICON_TURN_RED ? turnRedIcon_ : turnGreenIcon_;
      if (icon) dc->DrawIcon(cx - kIconSize / 2, cy - kIconSize / 2, icon);
    } else if (code == CELL_NO_SIGNAL_ROW) {
      RECT strip = FirstRowStrip();
      dc->DrawText(kNoSignalText, -1, &strip, kStripFlags);
    } else if (code == kCellText && isText) {
      RECT r{cell.left + kTextInset, cell.top, cell.right - kTextInset, cell.bottom};
      dc->DrawText(text, &r, flags | kCellFlags);
      // A text of 60 pixels needs 60 + 10 + 1 = 71, so a column of 65 is noted for widening. The
      // extra pixel covers the one that multiple-selection cells lose at the left.
      const int need = dc->GetTextExtent(text, text.GetLength()).cx + 2 * kTextInset + 1;
      if (need > cellRect.right - cellRect.left) wantedWidths_.emplace_back(column, need);
    } else if (code == kCellText) {
      // A bar whose length stands for the amount: a third of the usable
      // width per unit (亿 2, 万 1) plus the number's share of 10000.
      std::string number = text.str();
      double unit = 0;
      if (const size_t yi = number.find("亿"); yi != std::string::npos) {
        number.resize(yi);
        unit = 2;
      } else if (const size_t wan = number.find("万"); wan != std::string::npos) {
        number.resize(wan);
        unit = 1;
      }
      // The fraction and the sign are dropped, so the sign can show only in the colour. A number
      // below 1 gives no bar.
      const long v = std::labs(std::atol(number.c_str()));
      if (v > 0) {
        const int barLeft = cell.left + 3;
        const int w3 = (cell.right - barLeft) / 3;
        // In a cell from 0 to 93, barLeft is 3 and w3 is 30. "5000.00万" gives 0.5 + 1 = 1.5 units,
        // or 45 pixels, so the bar ends at 48; a plain 8000 gives 0.8 units, or 24 pixels.
        const int barRight = int((double(v) * 0.0001 + unit) * w3 + barLeft);
        const int h3 = (cell.bottom - cell.top) / 3;
        const int barTop = cell.top + h3;
        dc->FillSolidRect(barLeft, barTop, barRight - barLeft, h3, colour);
      }
    }
  }
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldFont);
}

BOOL CPoolListBase::OnRButtonDownCell(int row, int, int, int) {
  if (row < grid_.GetFixedRowCount() || row >= grid_.GetRowCount()) return FALSE;
  // A click inside the selection keeps it, so a menu opened next applies to all the selected rows;
  // a click elsewhere replaces it.
  if (!grid_.IsRowSelected(row)) grid_.ClearSelection(FALSE);
  grid_.SelectRow(row);
  grid_.Invalidate(FALSE);
  return FALSE;
}

void CPoolListBase::UpdateCellTip(int row, int column, int x, int y) {
  // The tooltip sees the mouse only through this hand-built message, so it is relayed before the
  // code decides on a text.
  if (tip_.m_hWnd) {
    MSG msg{};
    msg.hwnd = grid_.m_hWnd;
    msg.message = WM_MOUSEMOVE;
    msg.pt = POINT{x, y};
    tip_.RelayEvent(&msg);
  }
  auto setTip = [this](const char* text) {
    // The control is updated only when the text changes, not on each mouse move.
    if (tipText_ == text) return;
    tipText_ = text;
    if (tip_.m_hWnd) tip_.UpdateTipText(text, &grid_);
  };
  const int dataRow = row - grid_.GetFixedRowCount();
  // The default GetTipRowCount of 0 ends here for each row.
  if (dataRow < 0 || dataRow >= GetTipRowCount()) {
    setTip("");
    return;
  }
  const uint32_t id = ColumnIdAt(column);
  if (id != 47) {
    setTip("");
    return;
  }
  CString text;
  COLORREF colour = 0;
  int isText = 1;
  UINT flags = 0;
  // The same call that feeds the painting tells which icon the cell shows.
  const int code = GetCellText(row, column, &text, &colour, &isText, &flags);
  const RECT cell = grid_.GetCellClientRect(row, column);
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  // Must match the icon position in DrawCell, or the tip would answer beside the icon.
  const RECT icon{cx - kIconSize / 2, cy - kIconSize / 2, cx + kIconSize / 2, cy + kIconSize / 2};
  const bool inside = x >= icon.left && x < icon.right && y >= icon.top && y < icon.bottom;
  if (!inside) return;
  if (code == CELL_ICON_TURN_GREEN) setTip("翻绿");
  if (code == CELL_ICON_TURN_RED) setTip("翻红");
}

// to is the gap to drop into, counted before the column is taken out. The sort column is adjusted
// so that it names the same id as before, which is why the rows need no new sort.
void CPoolListBase::OnColumnDragged(int from, int to) {
  const int fixed = grid_.GetFixedColumnCount();
  const int last = ColumnCount() - 1;
  if (from < fixed || from > last || to < fixed || to > last) return;
  // Dropping into the gap on either side of the column itself changes nothing.
  if (from == to || from + 1 == to) return;
  std::vector<int> widths;
  // The grid keeps widths by position, so they are read first, moved like the ids and written back
  // at the end.
  for (int i = 0; i < ColumnCount(); ++i) widths.push_back(grid_.GetColWidth(i));
  auto move = [from](auto& v, int at) {
    auto item = v[size_t(from)];
    v.erase(v.begin() + from);
    v.insert(v.begin() + at, item);
  };
  // Taking the column out shifts the later ones left, hence to - 1: from 3 to 6 it lands at 5, and
  // a sort column at 4 becomes 3.
  if (from + 1 < to) {
    move(columns_, to - 1);
    move(titles_, to - 1);
    move(widths, to - 1);
    if (sortColumn_ == from)
      sortColumn_ = to - 1;
    else if (sortColumn_ > from && sortColumn_ < to)
      --sortColumn_;
  } else {
    move(columns_, to);
    move(titles_, to);
    move(widths, to);
    // Going left there is no such shift: from 5 to 3 it lands at 3, and a sort column at 3 becomes
    // 4.
    if (sortColumn_ == from)
      sortColumn_ = to;
    else if (sortColumn_ >= to && sortColumn_ < from)
      ++sortColumn_;
  }
  for (int i = 0; i < ColumnCount(); ++i) grid_.SetColWidth(i, widths[size_t(i)]);
  grid_.RecalcSizes();
  grid_.Invalidate(FALSE);
}

// ---- the host's side ----

BOOL PoolChatLinked() {
  IHostServices* host = Flow().host;
  return host ? host->IsChatLinked() : FALSE;
}

IStockObject* PoolStockById(uint32_t stkId) {
  IStkReceiver* receiver = Flow().receiver;
  // Id 0 is what PoolStkIdOf gives for no stock, so a state saved without a current stock finds
  // none here.
  if (!receiver || stkId == 0) return nullptr;
  // The receiver's look-up hands out a reference; its objects live as long
  // as the host, so the pointer is kept without it.
  IStockObject* stock = receiver->GetStockById(stkId);
  if (stock) stock->Release();
  return stock;
}

void PoolShowInTerminal(IStockObject* stock, IStockSequence* sequence) {
  IHostServices* host = Flow().host;
  if (!stock || !host) return;
  host->SelectStockByMarketCode(stock->GetStockMarketCode());
  // Without a navigator the stock is still shown, but the page keys are not pointed at this list.
  if (IStockNavigator* navigator = Flow().navigator) navigator->SetActive(sequence);
}

void PoolLeaveNavigator(IStockSequence* sequence) {
  // The lists count no references, so a navigator entry cannot keep one alive; it has to be
  // removed before the list goes.
  if (IStockNavigator* navigator = Flow().navigator) navigator->Remove(sequence);
}

int PoolRegisterWithHost(HWND window, ICommandHandler* handler) {
  IHostServices* host = Flow().host;
  return host ? host->Reserved14(window, handler) : 0;
}

uint32_t PoolStkIdOf(IStockObject* stock) { return stock ? stock->GetStkID() : 0; }

int ComparePoolNames(IStockObject* a, IStockObject* b) {
  // A null stock compares as an empty name and so comes first in ascending order.
  return ComparePoolText(a ? a->GetStockName() : nullptr, b ? b->GetStockName() : nullptr);
}

int ComparePoolCodes(IStockObject* a, IStockObject* b) {
  return ComparePoolText(a ? a->GetStockCode() : nullptr, b ? b->GetStockCode() : nullptr);
}

std::string FormatBookLevel(int level) {
  static const char* const kNumerals[] = {"二", "三", "四", "五", "六", "七", "八", "九", "十"};
  // Division truncates toward zero, and the sign picks the side: 25 gives 2 and "卖二", -30 gives -3
  // and "买三".
  const int n = level / 10;
  const int m = n < 0 ? -n : n;
  // Covers levels from -19 to 19, and keeps the index m - 2 below from going negative.
  if (m <= 1) return "--";
  // The numerals end at ten, so larger levels appear as digits without a side: 120 and -120 both
  // give "12".
  if (m > 10) return std::to_string(m);
  return std::string(n > 0 ? "卖" : "买") + kNumerals[m - 2];
}
