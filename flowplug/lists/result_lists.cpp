/*
 * Fills, sorts and restores two lists of result stocks that share one template and differ in
 * record layout and in how they tell their owner of a selection. FieldsOf hides the layout: it
 * points at a record's five quote fields, through which UpdateQuotes writes and ValuesOf reads for
 * painting and comparing. New rows come in through SetRows, which settles the stock to keep before
 * TakeRows and then calls PlaceNewRows. LoadState leaves a stock id and a top row behind for a
 * later SetRows.
 */
#include "result_lists.h"

#include <type_traits>

#include "messages.h"

namespace {

// The five quote fields of a row, by record.
struct Fields {
  float* price;
  float* change;
  float* volume;
  float* main;
  float* supply;
};

Fields FieldsOf(InfoResultRecord& r) { return {&r.price, &r.changePercent, &r.volume, &r.mainFunds, &r.supplyDemand}; }
Fields FieldsOf(DecisionResultRecord& r) {
  // The field numbers count from 1, so field n is words[n - 1]. The word is viewed as a float in
  // place, which lets a write through the pointer change the record itself.
  auto at = [&r](int field) { return reinterpret_cast<float*>(&r.words[field - 1]); };
  return {at(DecisionResultRecord::kPrice), at(DecisionResultRecord::kChangePercent),
          at(DecisionResultRecord::kVolume), at(DecisionResultRecord::kMainFunds),
          at(DecisionResultRecord::kSupplyDemand)};
}

struct Values {
  float price, change, volume, main, supply;
};
template <class Row>
Values ValuesOf(const Row& row) {
  // The cast only serves to reach FieldsOf, which takes a mutable record; the fields are copied
  // out and not written.
  Fields f = FieldsOf(const_cast<Row&>(row));
  return {*f.price, *f.change, *f.volume, *f.main, *f.supply};
}

// There is no neutral colour here: zero, and a rise of up to 0.0001, takes the fall colour.
COLORREF RiseFall(float v) { return PoolColour(v > 0.0001f ? kColourRise : kColourFall); }

const char* InfoKindText(int32_t kind) {
  // Only the low byte decides the kind, and CompareRows masks it the same way so that sorting
  // agrees with the text shown.
  switch (uint8_t(kind & 0xFF)) {
    case InfoResultRecord::kBlockTrade: return " 大宗交易";
    case InfoResultRecord::kBonus: return " 分红转增";
    case InfoResultRecord::kLargeReduction: return " 高额减持";
    case InfoResultRecord::kProfitForecast: return " 业绩预增";
    default: return "";
  }
}

UINT SelectionMessage() {
  static const UINT message = RegisterWindowMessage("SelStkChanged");
  return message;
}

}  // namespace

// ---- the shared part ----

template <class Row>
CResultList<Row>::CResultList() {
  // This is a column index, not an id: with the order set in BuildColumns, index 3 is id 8, the
  // price.
  sortColumn_ = 3;
  sortOrder_ = 0;
}

template <class Row>
void CResultList<Row>::BuildColumns(std::vector<uint32_t>* ids) {
  *ids = {1, 6, 2, 8, 3, 12, 32775, 32776};
  // The two extra columns go at the end, so the indexes of the first eight are the same in both
  // lists.
  if (IsInformationList()) ids->insert(ids->end(), {32808, 32809});
}

template <class Row>
int CResultList<Row>::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 2: case 3: case 6: case 8: return 70;
    case 12: return IsInformationList() ? 90 : 70;
    case 32775: return 100;
    case 32776: return 160;
    case 32808: return 80;
    case 32809: return 110;
    default: return 50;
  }
}

template <class Row>
int CResultList<Row>::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= this->ColumnCount()) return kCellOutside;
  const uint32_t id = this->ColumnIdAt(column);
  const bool info = IsInformationList();
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    *text = this->ColumnTitle(column);
    return kCellText;
  }
  // An empty list answers this for each column of grid row 1. The range check above comes first,
  // so the grid must count that row even when there is no data.
  if (this->RowCount() == 0 && row == 1) return CELL_NO_SIGNAL_ROW;
  const Row* r = this->RowAt(row - 1);
  if (!r) return kCellOutside;
  const Values v = ValuesOf(*r);
  switch (id) {
    // The number is the grid row, so it shows the place in the current order and does not travel
    // with the stock when sorting.
    case 1: text->Format("%d", row); break;
    case 2:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = info ? kAlignLeft : kAlignCentre;
      break;
    case 3:
      *text = FormatPoolNumber("%.02f", v.change);
      *colour = RiseFall(v.change);
      break;
    case 6:
      *text = PoolText(r->stock ? r->stock->GetStockCode() : nullptr);
      *flags = info ? kAlignLeft : kAlignRight;
      break;
    // The price takes its colour from the change, since its own sign says nothing about rise or
    // fall.
    case 8:
      *text = FormatPoolNumber("%.02f", v.price);
      *colour = RiseFall(v.change);
      break;
    // A volume of 25000 shows as "2.50万", while 9000 keeps the plain format and shows as "9000".
    case 12: *text = FormatPoolAmount(v.volume, "%.0f"); break;
    case 32775:
      *text = FormatPoolNumber("%.02f", v.supply);
      *colour = RiseFall(v.supply);
      break;
    case 32776:
      *text = FormatPoolAmount(v.main, "%.0f");
      *colour = RiseFall(v.main);
      break;
    default:
      // The branch is dropped at compile time for the other record, so infoKind and infoDate need
      // to exist in InfoResultRecord only.
      if constexpr (std::is_same_v<Row, InfoResultRecord>) {
        if (id == 32808) {
          *text = InfoKindText(r->infoKind);
          *flags = kAlignLeft;
        } else if (id == 32809) {
          text->Format("%d", r->infoDate);
        }
      }
      break;
  }
  return kCellText;
}

template <class Row>
int CResultList<Row>::CompareRows(const Row& a, const Row& b, uint32_t id, BOOL ascending) {
  const Values x = ValuesOf(a), y = ValuesOf(b);
  int c = 0;
  switch (id) {
    case 2: c = ComparePoolNames(a.stock, b.stock); break;
    case 6: c = ComparePoolCodes(a.stock, b.stock); break;
    case 3: c = ComparePoolNumber(x.change, y.change); break;
    case 8: c = ComparePoolNumber(x.price, y.price); break;
    case 12: c = ComparePoolNumber(x.volume, y.volume); break;
    case 32775: c = ComparePoolNumber(x.supply, y.supply); break;
    case 32776: c = ComparePoolNumber(x.main, y.main); break;
    default:
      if constexpr (std::is_same_v<Row, InfoResultRecord>) {
        if (id == 32808) c = ComparePoolNumber(uint8_t(a.infoKind & 0xFF), uint8_t(b.infoKind & 0xFF));
        if (id == 32809) c = ComparePoolNumber(uint32_t(a.infoDate), uint32_t(b.infoDate));
      }
      break;
  }
  // Equal rows fall back to the stock name. Column id 1 has no case above, so sorting by it is
  // sorting by name. The tie-break passes through Directed just as the main key does.
  if (c == 0) c = ComparePoolNames(a.stock, b.stock);
  return this->Directed(c, ascending);
}

template <class Row>
void CResultList<Row>::SortByColumn(int column, BOOL toggle) {
  this->SortRowsBy(column, toggle, nullptr, false);
}

template <class Row>
void CResultList<Row>::UpdateQuotes(const StockMap<DecisionQuote>& quotes) {
  for (Row& r : rows_) {
    const auto it = quotes.find(r.stock);
    // A row whose stock has no quote in the map keeps its former values.
    if (it == quotes.end()) continue;
    const DecisionQuote& q = it->second;
    const Fields f = FieldsOf(r);
    *f.price = q.price;
    *f.change = q.changePercent;
    *f.volume = q.volume;
    *f.main = q.mainFunds;
    *f.supply = q.supplyDemand;
  }
  // Only the columns fed by quotes can have changed their order, so a list sorted by name, code,
  // kind or date is left as it stands. FALSE keeps the sort direction.
  switch (this->ColumnIdAt(sortColumn_)) {
    case 3: case 8: case 12: case 32775: case 32776: this->SortRowsBy(sortColumn_, FALSE, nullptr, false); break;
    default: break;
  }
  this->InvalidateGrid();
}

template <class Row>
void CResultList<Row>::GetVisibleStocksAndSortKind(int* kind, std::vector<IStockObject*>* stocks) const {
  if (stocks) {
    stocks->clear();
    // Grid rows become data indexes by taking off the fixed rows. With top row 5, one fixed row, a
    // page of 10 and 30 rows, the indexes 4 to 13 are given; a short list ends at its last row.
    const int first = std::max(0, grid_.GetTopRow() - grid_.GetFixedRowCount());
    const int end = std::min(this->RowCount(), first + grid_.GetPageRows());
    for (int i = first; i < end; ++i) stocks->push_back(rows_[size_t(i)].stock);
  }
  if (!kind) return;
  switch (this->ColumnIdAt(sortColumn_)) {
    case 3: *kind = 127; break;
    case 8: *kind = 123; break;
    case 12: *kind = 124; break;
    case 32775: *kind = 169; break;
    default: *kind = 0; break;
  }
}

// The template's members are defined in this file, so each record type needs its instantiation
// here, besides a FieldsOf overload of its own.
template class CResultList<InfoResultRecord>;
template class CResultList<DecisionResultRecord>;

// ---- 信息决策 ----

CInfoResultList::CInfoResultList(CWnd* owner) : owner_(owner) {}

void CInfoResultList::Notify() {
  // The message carries neither row nor stock. SendMessage returns only after the owner has
  // handled it, so the owner's handler runs inside the selection change or sort that called
  // Notify.
  if (owner_ && owner_->m_hWnd) owner_->SendMessage(SelectionMessage(), 0, 0);
}

void CInfoResultList::OnSelChanged(int row) {
  if (RowAt(row - grid_.GetFixedRowCount())) Notify();
}

void CInfoResultList::NotifySortMovedCurrent(IStockObject*) { Notify(); }

void CInfoResultList::SetRows(const InfoResultRecord* rows, int count) {
  const bool linked = PoolChatLinked();
  IStockObject* kept = GetCurrentStock();
  if (linked) {
    // When linked, the stock to keep comes from the restored id instead of the current row, and
    // clearing the id makes it serve a single call. Otherwise the current stock is used, read
    // before TakeRows brings in the new rows.
    kept = PoolStockById(savedStockId_);
    savedStockId_ = 0;
  }
  TakeRows(rows, count, 0);
  PlaceNewRows(linked, kept);
  // The saved top row serves the first rows after a restore only.
  if (linked) savedTopRow_ = -1;
}

int CInfoResultList::SaveState(BYTE* buffer, int size) {
  int at = 0;
  IStockObject* current = GetCurrentStock();
  // The sort column is saved as its id, so index 3 is stored as 8. Index 0 or one outside the
  // columns is stored as 0, which LoadState finds in no column and so leaves its own sort column
  // alone.
  const uint32_t column = sortColumn_ > 0 && sortColumn_ < ColumnCount() ? ColumnIdAt(sortColumn_) : 0;
  // Without a current stock the item is left out, and LoadState then restores no stock. The order
  // flag takes a full word like the rest, because ReadTaggedWords refuses other lengths for these
  // tags.
  if (current && !PutStateWord(buffer, size, &at, 253, current->GetStkID())) return -1;
  if (!PutStateWord(buffer, size, &at, 254, uint32_t(grid_.GetLeftCol())) ||
      !PutStateWord(buffer, size, &at, 255, uint32_t(grid_.GetTopRow())) ||
      !PutStateWord(buffer, size, &at, 252, column) ||
      !PutStateWord(buffer, size, &at, 251, uint32_t(sortOrder_)))
    return -1;
  return at;
}

BOOL CInfoResultList::LoadState(const BYTE* data, int size, BOOL apply) {
  // An empty state counts as valid and changes nothing, even with null data.
  if (size == 0) return 1;
  TaggedWords w;
  if (!data || !ReadTaggedWords(data, size, 251, &w)) return 0;
  // Without apply the call only checks that the state can be read.
  if (!apply) return 1;
  IStockObject* stock = w.Has(253) ? PoolStockById(w.Get(253)) : nullptr;
  if (w.Has(254)) grid_.SetLeftCol(w.GetInt(254));
  if (w.Has(255)) grid_.SetTopRow(w.GetInt(255));
  const int column = w.Has(252) ? ColumnIndexOf(w.Get(252)) : -1;
  // A known column is sorted anew with the saved order. If only the order flag is usable, the
  // present column is sorted with it; with neither, the stock's row is merely selected.
  if (column >= 0) {
    sortColumn_ = column;
    if (w.Has(251)) sortOrder_ = w.Get(251) ? 1 : 0;
    SortRowsBy(column, FALSE, stock, true);
  } else if (w.Has(251)) {
    sortOrder_ = w.Get(251) ? 1 : 0;
    SortRowsBy(sortColumn_, FALSE, stock, true);
  } else if (const int at = FindStockRow(stock); at >= 0) {
    grid_.ClearSelection(FALSE);
    grid_.SelectRow(grid_.GetFixedRowCount() + at);
  }
  // These are kept because the rows may arrive after the restore; SetRows looks up the stock by
  // this id when linked.
  if (w.Has(255)) savedTopRow_ = w.GetInt(255);
  if (w.Has(253)) savedStockId_ = w.Get(253);
  InvalidateGrid();
  return 1;
}

// ---- 技术决策 and 资金决策 ----

CDecisionResultList::CDecisionResultList(DecisionListOwner* owner, int toolFlag) : owner_(owner), toolFlag_(toolFlag) {}

void CDecisionResultList::OnSelChanged(int row) {
  const DecisionResultRecord* r = RowAt(row - grid_.GetFixedRowCount());
  // The stock goes straight to the owner, and a grid row without a record behind it is ignored.
  if (r && owner_) owner_->ShowStock(r->stock);
}

void CDecisionResultList::NotifySortMovedCurrent(IStockObject*) {
  // The argument is ignored; the owner gets the stock that is current at the time of the call, if
  // there is one.
  if (IStockObject* now = GetCurrentStock(); owner_ && now) owner_->ShowStock(now);
}

void CDecisionResultList::SetRows(const DecisionResultRecord* rows, int count) {
  const bool linked = PoolChatLinked();
  // Unlinked, no stock is handed on to be kept. The saved id is read without being cleared, so it
  // also serves later linked calls.
  IStockObject* kept = linked ? PoolStockById(savedStockId_) : nullptr;
  TakeRows(rows, count, 1);
  PlaceNewRows(linked, kept);
}
