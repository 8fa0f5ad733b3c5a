/*
 * Shows stocks with their fund figures in a grid whose columns depend on the list kind and the day
 * span. BuildColumns chooses column ids, and drawing and sorting both look up the id at a position
 * and switch on it, so a column keeps its meaning wherever it stands. SetRows replaces the
 * records, while UpdateQuotes lays new quotes over them in place and sorts again only when needed.
 * A selection, a click or a new set of rows ends in Notify, which posts the stock to the owner.
 * The fund type picks the same array element for the cell and for its sort.
 */
#include "zj_stock_list.h"

#include <cfloat>
#include <cstring>

#include "messages.h"
#include "pool_list_state.h"

namespace {

// The system gives one number for the same text, so the owner recognises the message by
// registering that text too. The number is fetched once and kept.
UINT StockChangedMessage() {
  static const UINT message = RegisterWindowMessage("WM_CURRENT_STOCK_CHANGED");
  return message;
}

// Colour of a value that rises above 0.0001, else falls.
COLORREF RiseFall(float v) { return PoolColour(v > 0.0001f ? kColourRise : kColourFall); }
// Colour by the value's sign, plain at 0.

const float* SpanValues(const FundFlowRow& r, uint32_t id) {
  // Any id but the first two falls through to fund5, which is meant for 32793, so callers pass
  // only the three span ids.
  if (id == 32785) return r.fund1;
  if (id == 32789) return r.fund3;
  return r.fund5;
}

}  // namespace

// For the named kinds BuildColumns replaces this starting sort with column 1 and order 1.
CZJStockList::CZJStockList(CWnd* owner, int kind) : kind_(kind), owner_(owner) {
  sortColumn_ = 2;
  sortOrder_ = 0;
}

// These kinds have no day-span columns. The range test relies on 32805 to 32807 standing next to
// each other.
bool CZJStockList::NamedKind() const {
  return kind_ == kIndexList || kind_ == kMemberList || (kind_ >= kOnDutyList && kind_ <= kRestList);
}

void CZJStockList::BuildColumns(std::vector<uint32_t>* ids) {
  switch (kind_) {
    case kIndexList: *ids = {1, 2, 8, 3}; break;
    case kMemberList: *ids = {1, 6, 2, 8, 3, 32775, 32776}; break;
    case kOnDutyList: *ids = {1, 2, 8, 3, 32775, 32776, 32798}; break;
    case kOvertimeList: *ids = {1, 2, 8, 3, 32775, 32776, 32799}; break;
    case kRestList: *ids = {1, 2, 8, 3, 32775, 32776, 32800}; break;
    case kFlowStockList: *ids = {1, 6, 2, 8, 3, 14}; break;
    default: *ids = {1, 2, 8, 3, 14}; break;
  }
  // Index 1 is the name, except in the member list, where it is the code. The sort is set anew on
  // each run, and the return leaves out the span columns.
  if (NamedKind()) {
    sortColumn_ = 1;
    sortOrder_ = 1;
    return;
  }
  // The one-day span has no day-count columns: the stocks of kind 1 get 6 + 3 = 9 columns for one
  // day and 6 + 5 = 11 for three or five.
  switch (days_) {
    case 1: ids->insert(ids->end(), {32785, 32801, 32810}); break;
    case 3: ids->insert(ids->end(), {32789, 32802, 32811, 32797, 32804}); break;
    case 5: ids->insert(ids->end(), {32793, 32803, 32812, 32797, 32804}); break;
    default: break;
  }
}

// The fixed columns are the leading ones of BuildColumns: number, code and name for kind 1, number
// and name for kind 4, the number alone otherwise. A change of the order there has to be followed
// here.
int CZJStockList::GetFixedColumnCount() {
  if (NamedKind()) return 1;
  if (kind_ == kFlowStockList) return 3;
  if (kind_ == kFlowBoardList) return 2;
  return 1;
}

int CZJStockList::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 2: case 3: case 6: case 8: case 14: return 70;
    case 32775: return 80;
    case 32776: return 170;
    case 32797: case 32804: return 160;
    case 32785: case 32789: case 32793: case 32810: case 32811: case 32812: return 120;
    // The range takes in the three duty columns and the three main-fund columns; 50 is left for
    // the row number and unknown ids.
    default: return id >= 32798 && id <= 32803 ? 120 : 50;
  }
}

int CZJStockList::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= ColumnCount()) return kCellOutside;
  const uint32_t id = ColumnIdAt(column);
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    // The span ids lie four apart, so adding a fund type of 0 to 3 never reaches the next span:
    // type 2 on 32789 asks for title 32791.
    if (id == 32785 || id == 32789 || id == 32793) {
      *text = PoolColumnTitle(id + uint32_t(fundType_));
    } else if (id == 32797) {
      // GetString passes a plain character pointer, which is what %s reads from a variable
      // argument list.
      text->Format("%d日%s翻红天数", days1_, PoolColumnTitle(32797 + uint32_t(fundType_)).GetString());
    } else if (id == 32804) {
      text->Format("%d日主力资金翻红天数", days2_);
    } else {
      *text = ColumnTitle(column);
    }
    return kCellText;
  }
  // Grid row 0 holds the titles, so grid row 5 shows record 4.
  const FundFlowRow* r = RowAt(row - 1);
  if (!r) return kCellOutside;
  switch (id) {
    case 1: text->Format("%d", row); break;
    case 2:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = kAlignCentre;
      break;
    case 3:
      *text = FormatPoolNumber("%.02f", r->changePercent);
      *colour = RiseFall(r->changePercent);
      break;
    case 6: *text = PoolText(r->stock ? r->stock->GetStockCode() : nullptr); break;
    // A price has no direction of its own, so it takes the colour of the day's change.
    case 8:
      *text = FormatPoolNumber("%.02f", r->price);
      *colour = RiseFall(r->changePercent);
      break;
    case 14: *text = FormatPoolNumber("%.02f", r->turnover); break;
    case 32775: case 32776:
      PoolFundCell(id, r->fund1[0], r->mainFund1, text, colour);
      *isText = id == 32775;  // 主力资金 is drawn as a bar
      break;
    case 32785: case 32789: case 32793: {
      const float v = SpanValues(*r, id)[fundType_];
      *text = FormatPoolAmount(v, "%.01f");
      *colour = RiseFall(v);
      break;
    }
    case 32797: text->Format("%d", r->turnRedDays[fundType_]); break;
    case 32798: case 32799: case 32800: {
      // Ids 32798, 32799 and 32800 become elements 1, 2 and 3 of fund1, whatever the fund type is
      // set to.
      const float v = r->fund1[id - 32797];
      *text = FormatPoolNumber("%.02f", v);
      *colour = PoolSignColour(v);
      break;
    }
    case 32801: case 32802: case 32803: {
      const float v = id == 32801 ? r->mainFund1 : id == 32802 ? r->mainFund3 : r->mainFund5;
      *text = FormatPoolAmount(v, "%.0f");
      *colour = RiseFall(v);
      break;
    }
    case 32804: text->Format("%d", r->mainTurnRedDays); break;
    case 32810: case 32811: case 32812: {
      const float v = id == 32810 ? r->mainPercent1 : id == 32811 ? r->mainPercent3 : r->mainPercent5;
      // FLT_MAX marks a percentage that is not known. The test is for exact equality, so the
      // marker must reach the row unchanged.
      if (v == FLT_MAX)
        *text = "--";
      else
        *text = FormatPoolNumber("%.3f%%", v);
      break;
    }
    default: break;
  }
  return kCellText;
}

// UpdateQuotes uses this too, to see whether a quote moved the sort column. Ids without a float
// value give 0.
float CZJStockList::SortValue(const FundFlowRow& r, uint32_t id) const {
  switch (id) {
    case 3: return r.changePercent;
    case 8: return r.price;
    case 14: return r.turnover;
    case 32775: return r.fund1[0];
    case 32776: case 32801: return r.mainFund1;
    case 32785: case 32789: case 32793: return SpanValues(r, id)[fundType_];
    case 32798: case 32799: case 32800: return r.fund1[id - 32797];
    case 32802: return r.mainFund3;
    case 32803: return r.mainFund5;
    case 32810: return r.mainPercent1;
    case 32811: return r.mainPercent3;
    case 32812: return r.mainPercent5;
    default: return 0;
  }
}

int CZJStockList::CompareRows(const FundFlowRow& a, const FundFlowRow& b, uint32_t id, BOOL ascending) {
  int c = 0;
  switch (id) {
    case 2: c = ComparePoolNames(a.stock, b.stock); break;
    case 6: c = ComparePoolCodes(a.stock, b.stock); break;
    case 32797: c = ComparePoolNumber(a.turnRedDays[fundType_], b.turnRedDays[fundType_]); break;
    case 32804: c = ComparePoolNumber(a.mainTurnRedDays, b.mainTurnRedDays); break;
    case 3: case 8: case 14: case 32775: case 32776: case 32785: case 32789: case 32793: case 32798:
    case 32799: case 32800: case 32801: case 32802: case 32803: case 32810: case 32811: case 32812:
      c = ComparePoolNumber(SortValue(a, id), SortValue(b, id));
      break;
    default: break;
  }
  // Equal values, and ids that the switch does not know, fall back to the names, which then follow
  // the chosen direction as well.
  if (c == 0) c = ComparePoolNames(a.stock, b.stock);
  return Directed(c, ascending);
}

void CZJStockList::SortByColumn(int column, BOOL toggle) { SortRowsBy(column, toggle, nullptr, false); }

void CZJStockList::Notify(IStockObject* stock) {
  // Posted rather than sent: the owner reads the stock pointer after this call has returned, so
  // the stock has to live until then.
  if (owner_ && owner_->m_hWnd)
    owner_->PostMessage(StockChangedMessage(), WPARAM(stock), LPARAM(kind_));
}

void CZJStockList::NotifySortMovedCurrent(IStockObject* asked) { Notify(asked); }

void CZJStockList::OnSelChanged(int row) {
  if (const FundFlowRow* r = RowAt(row - grid_.GetFixedRowCount())) Notify(r->stock);
}

// Works apart from OnSelChanged, so a click on the row already selected is reported too.
void CZJStockList::OnLButtonDown(int row, int) {
  if (const FundFlowRow* r = RowAt(row - grid_.GetFixedRowCount())) Notify(r->stock);
}

void CZJStockList::SetRows(int days1, int days2, int fundType, const FundFlowRow* rows, int count) {
  days1_ = days1;
  days2_ = days2;
  // The type picks one of four fields; another value would read past them.
  fundType_ = fundType >= 0 && fundType <= 3 ? fundType : 0;
  // The day counts and fund type are stored before this point because the titles and the sort read
  // them. Without a link no stock is asked to be kept.
  IStockObject* kept = nullptr;
  const bool linked = PoolChatLinked();
  if (linked) kept = PoolStockById(savedStockId_);
  TakeRows(rows, count, 0);
  PlaceNewRows(linked, kept);
  // The current row is known only after the new rows are placed, so the owner is told last.
  if (const FundFlowRow* r = RowAt(grid_.GetCurRow() - grid_.GetFixedRowCount())) Notify(r->stock);
}

void CZJStockList::UpdateQuotes(const StockMap<FundFlowQuote>& quotes) {
  // The rows are sorted again only when a value of the sort column moved.
  const bool sorted = sortColumn_ >= 0 && sortColumn_ < ColumnCount();
  const uint32_t sortId = sorted ? ColumnIdAt(sortColumn_) : 0;
  bool moved = false;
  for (FundFlowRow& r : rows_) {
    const auto it = quotes.find(r.stock);
    if (it == quotes.end()) continue;
    const FundFlowQuote& q = it->second;
    // Has to be read before the quote is laid over the row, which overwrites it.
    const float before = sorted ? SortValue(r, sortId) : 0.0f;
    LayQuoteOver(r, q);
    if (sorted && !moved) {
      const float after = SortValue(r, sortId);
      // Compares the bits, so an unchanged NaN counts as unmoved, which a plain != would report as
      // a change every time.
      moved = std::memcmp(&before, &after, sizeof before) != 0;
    }
  }
  // Sorted once after the loop, since a sort inside it would reorder the rows being walked. FALSE
  // keeps the present direction.
  if (moved) SortRowsBy(sortColumn_, FALSE, nullptr, false);
  InvalidateGrid();
}

void CZJStockList::SetMode(int days) {
  days_ = days;
  ResetColumns();
  // Without a window only the column list is rebuilt. With one, the grid gets its new column count
  // before the fixed columns and widths that depend on it.
  if (!grid_.m_hWnd) return;
  grid_.SetSize(grid_.GetRowCount(), ColumnCount());
  grid_.SetFixedColumnCount(GetFixedColumnCount());
  ApplyColumnWidths();
  grid_.Invalidate(FALSE);
}

void CZJStockList::GetVisibleStocksAndSortKind(int* kind, std::vector<IStockObject*>* stocks) const {
  if (stocks) {
    stocks->clear();
    const int first = std::max(0, grid_.GetTopRow() - grid_.GetFixedRowCount());
    // With one title row, top row 1 gives first 0; a page of 20 over 12 stocks then ends at 12. An
    // empty list gives no stocks.
    const int end = std::min(RowCount(), first + grid_.GetPageRows());
    for (int i = first; i < end; ++i) stocks->push_back(rows_[size_t(i)].stock);
  }
  if (!kind) return;
  switch (ColumnIdAt(sortColumn_)) {
    case 3: *kind = 127; break;
    case 8: *kind = 123; break;
    // Types 1, 2 and 3 give 166, 167 and 168, while type 0 gives 169.
    case 32785: *kind = fundType_ == 0 ? 169 : 165 + fundType_; break;
    default: *kind = 0; break;
  }
}

int CZJStockList::SaveState(BYTE* buffer, int size) { return SaveFiveItems(buffer, size); }

BOOL CZJStockList::LoadState(const BYTE* data, int size, BOOL apply) { return LoadFiveItems(data, size, apply); }
