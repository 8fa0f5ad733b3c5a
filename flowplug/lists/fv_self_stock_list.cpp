/*
 * Shows a small quote table and passes what the user does in it to the owner or to the stock-group
 * service. SetRows brings a new set of rows, sorts them and selects the first; UpdateFromMap
 * overwrites rows in place and sorts again. Both rely on the sort column and order that
 * BuildColumns or LoadState left behind. Grid rows count the header, so an index into rows_ is the
 * grid row less the fixed rows.
 */
#include "fv_self_stock_list.h"

#include "fund_flow_plugin.h"
#include "menu.h"
#include "session_services.h"
#include "text_codec.h"

namespace {

COLORREF ChangeColour(float changePercent) {
  return PoolColour(changePercent > 0 ? kColourRise : changePercent < 0 ? kColourFall : kColourText);
}

}  // namespace

CFVSelfStockList::CFVSelfStockList(BoardListOwner* owner, int number) : owner_(owner), number_(number) {
  // Creating the window runs BuildColumns, which replaces both of these sort values.
  sortColumn_ = 1;
  sortOrder_ = 0;
  sortsFirstColumn_ = true;
  refreshKeepsRowNumbers_ = true;
}

void CFVSelfStockList::BuildColumns(std::vector<uint32_t>* ids) {
  if (number_ == kGroupList) {
    *ids = {1, 6, 2, 8, 3, 14};
  } else {
    *ids = {1, 2, 8, 3};
  }
  // List 0 shows no sort mark until the user sorts it.
  sortColumn_ = number_ == 0 ? -1 : 1;
  // 1 means ascending. A click on a column other than the sort column starts at 0, descending, so
  // the first click on list 0 puts the highest values on top.
  sortOrder_ = 1;
}

int CFVSelfStockList::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 2: return 80;
    case 3: case 6: return 60;
    case 8: return 65;
    case 14: return 70;
    default: return 50;
  }
}

int CFVSelfStockList::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= ColumnCount()) return kCellOutside;
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    *text = ColumnTitle(column);
    return kCellText;
  }
  // An empty list still has one data row in the grid, which has no record behind it.
  const FVStockRow* r = RowAt(row - 1);
  if (!r) return kCellOutside;
  switch (ColumnIdAt(column)) {
    // The number is the grid row itself, so it still runs 1, 2, 3 after a sort.
    case 1: text->Format("%d", row); break;
    case 2:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = kAlignLeft;
      break;
    case 6: *text = PoolText(r->stock ? r->stock->GetStockCode() : nullptr); break;
    // The price takes its colour from the change, not from its own sign.
    case 8:
      *text = FormatPoolNumber("%.02f", r->price);
      *colour = ChangeColour(r->changePercent);
      break;
    case 3:
      *text = FormatPoolNumber("%.02f", r->changePercent);
      *colour = ChangeColour(r->changePercent);
      break;
    case 14: *text = FormatPoolNumber("%.02f%%", r->turnover); break;
    default: break;
  }
  return kCellText;
}

int CFVSelfStockList::CompareRows(const FVStockRow& a, const FVStockRow& b, uint32_t id, BOOL ascending) {
  int c = 0;
  switch (id) {
    case 2: c = ComparePoolNames(a.stock, b.stock); break;
    case 6: c = ComparePoolCodes(a.stock, b.stock); break;
    case 8: c = ComparePoolNumber(a.price, b.price); break;
    case 3: c = ComparePoolNumber(a.changePercent, b.changePercent); break;
    case 14: c = ComparePoolNumber(a.turnover, b.turnover); break;
    // Other ids, such as the row number, compare as equal.
    default: break;
  }
  return Directed(c, ascending);
}

void CFVSelfStockList::SortByColumn(int column, BOOL toggle) { SortRowsBy(column, toggle, nullptr, false); }

void CFVSelfStockList::OnSelChanged(int row) {
  // The header gives a negative index here, for which RowAt returns null.
  const FVStockRow* r = RowAt(row - grid_.GetFixedRowCount());
  if (r && owner_) owner_->ShowStock(r->stock, number_);
}

BOOL CFVSelfStockList::GetEmptyText(CString* text) {
  if (number_ != kGroupList || RowCount() > 0) return 0;
  *text = "请添加自选股信息!";
  return 1;
}

void CFVSelfStockList::SetRows(const FVStockRow* rows, int count) {
  // At least one data row is kept so that the empty hint has a cell to be painted from.
  TakeRows(rows, count, 1);
  grid_.SetTopRow(grid_.GetFixedRowCount());
  grid_.SetLeftCol(0);
  // Sorting comes before selecting, so the selected row is the first in sorted order. With sort
  // column -1 the rows stay as delivered.
  SortAll(sortColumn_);
  grid_.ClearSelection(FALSE);
  if (RowCount() > 0) grid_.SelectRow(grid_.GetFixedRowCount());
  InvalidateGrid();
}

void CFVSelfStockList::UpdateFromMap(const StockMap<FVStockRow>& table) {
  for (FVStockRow& r : rows_) {
    const auto it = table.find(r.stock);
    if (it != table.end()) r = it->second;
  }
  // The whole record was replaced, its stock pointer included, so the stock index must be rebuilt.
  RowsChanged();
  // Without toggle the order is kept and the selection is not touched: if row 3 was highlighted it
  // still is, though another stock may now stand there.
  SortRowsBy(sortColumn_, FALSE, nullptr, false);
  InvalidateGrid();
}

void CFVSelfStockList::OnContextMenu(CWnd*, CPoint point) {
  // Only selected rows count here; the current row is no substitute.
  if (number_ != kGroupList || ChosenStocks(false).empty()) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const bool favourites = !owner_ || owner_->GetCurrentTab() == 0;
  if (favourites)
    menu.AppendMenu(MF_STRING, kRemoveFavourite, "从自选股删除");
  else
    menu.AppendMenu(MF_STRING, kRemoveFromPlate, "从列表删除");
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

BOOL CFVSelfStockList::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Ids from 1000 to 2000 end here even when neither branch below knows them.
  if (id < 1000 || id > 2000) return CPoolList::OnCommand(wParam, lParam);
  std::vector<IStockObject*> stocks = ChosenStocks(false);
  IStockGroups* groups = Flow().groups;
  if (!groups || stocks.empty()) return TRUE;
  if (id == kRemoveFavourite) groups->RemoveStocksFromFavourites(stocks.data(), int(stocks.size()));
  if (id == kRemoveFromPlate && owner_) {
    CString plate;
    owner_->GetCurrentBoardName(&plate);
    // The temporary string lives until the call returns, which keeps its c_str() valid. The method
    // leaves rows_ as it is.
    groups->RemoveStocksFromPlate(wp::ToCodePage(plate.str()).c_str(), stocks.data(), int(stocks.size()));
  }
  return TRUE;
}

// The first tag, 254, must equal the one LoadState reads with.
int CFVSelfStockList::SaveState(BYTE* buffer, int size) { return SaveFiveItems(buffer, size, 254); }

BOOL CFVSelfStockList::LoadState(const BYTE* data, int size, BOOL apply) {
  if (size == 0) return 1;
  FiveItemState s;
  if (!data || !ReadFiveItemState(data, size, 254, &s)) return 0;
  // Without apply the data is only checked.
  if (!apply) return 1;
  grid_.SetTopRow(int(s.topRow));
  grid_.SetLeftCol(int(s.leftColumn));
  sortColumn_ = int(s.sortColumn);
  sortOrder_ = s.sortOrder ? 1 : 0;
  SortRowsBy(sortColumn_, FALSE, nullptr, false);
  InvalidateGrid();
  // The look-up needs the sorted order, so it follows the sort. A stock that is found becomes the
  // top row in place of the saved one; otherwise the saved top row stands.
  if (const int at = FindStockRow(PoolStockById(s.stockId)); at >= 0) {
    grid_.ClearSelection(FALSE);
    grid_.SelectRow(grid_.GetFixedRowCount() + at);
    grid_.SetTopRow(grid_.GetFixedRowCount() + at);
  }
  return 1;
}
