/*
 * Lists stocks with forecasts for one direction in a grid above a line of notice text. The
 * direction decides two of the column ids, and cells and comparisons switch on the id. Rows arrive
 * as a whole set, as a single replacement or as a merge; the set and the merge remember the
 * current stock, sort, and select it again, because a sort moves the row numbers. A restored state
 * is applied at once, and its top row and stock are also held for the next SetRows that does not
 * keep the view.
 */
#include "zjls_pool_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "dc.h"
#include "message_box.h"
#include "messages.h"
#include "profile.h"
#include "text_codec.h"

namespace {

constexpr char kRiskNotice[] = "股市有风险，投资需谨慎！";
// A COLORREF holds blue, green and red from the high byte down, so this is yellow and the next one
// a blue.
constexpr COLORREF kNoticeOnBlack = 0x0000FFFF;
constexpr COLORREF kNoticeOnLight = 0x00FF8000;
constexpr int kNoticeInset = 20;

// Decides both whether the gated cells show a number and whether the row sorts among the priced
// ones. A NaN price counts as none.
bool HasPrice(const PoolRow& r) { return r.price >= 0.01f; }

// 17 above 0, 19 at 0, 18 below 0.
template <class T>
COLORREF ThreeWay(T v) {
  return PoolColour(v > 0 ? kColourRise : v == 0 ? 19 : kColourFall);
}

// Every part brings its own leading blank, so two flags give " 波段 价值" and no flag gives an empty
// text. The sort of column 80 compares this same text.
std::string PoolFlagsText(int32_t flags) {
  std::string text;
  if (flags & PoolRow::kWaveFlag) text += " 波段";
  if (flags & PoolRow::kMiddleFlag) text += " 中线";
  if (flags & PoolRow::kValueFlag) text += " 价值";
  return text;
}

UINT SelectionMessage() {
  static const UINT message = RegisterWindowMessage("SelStkChanged");
  return message;
}

}  // namespace

CZJLSPoolList::CZJLSPoolList(CWnd* owner, int direction) : owner_(owner), direction_(direction) {
  sortColumn_ = 1;
  sortOrder_ = 1;
  // The base keeps a pointer to a member of this class. Members go before the base does, so the
  // base's destructor must not use it.
  groupMenu_ = &menu_;
}

// The ids of the two directions take the same places, 5 and 7, so a sort column held as an index
// still points at the matching column after a change of direction.
void CZJLSPoolList::BuildColumns(std::vector<uint32_t>* ids) {
  *ids = {1, 6, 2, 9, 3, Falling() ? 37u : 36u, 38, Falling() ? 25u : 23u, 39, 80, 32775, 32776};
}

int CZJLSPoolList::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 1: return 40;
    case 2: case 6: return 90;
    case 3: return 70;
    case 9: return 60;
    case 23: case 25: case 36: case 37: case 39: return 120;
    case 38: return 115;
    case 80: return 200;
    case 32776: return 170;
    default: return 80;
  }
}

int CZJLSPoolList::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= ColumnCount()) return kCellOutside;
  const uint32_t id = ColumnIdAt(column);
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    *text = ColumnTitle(column);
    return kCellText;
  }
  const PoolRow* r = RowAt(row - 1);
  if (!r) return kCellOutside;
  const bool priced = HasPrice(*r);
  switch (id) {
    case 1: text->Format("%d", row); break;
    case 2:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = kAlignLeft;
      break;
    case 6:
      *text = PoolFieldText(r->code, sizeof r->code);
      *flags = kAlignLeft;
      break;
    case 9:
      // A row without a price leaves the cell empty, though its colour is still set from the
      // change.
      if (priced) *text = FormatPoolNumber("%.2f", r->price);
      *colour = ThreeWay(r->changePercent);
      break;
    case 3:
      if (priced) *text = FormatPoolNumber("%.2f", r->changePercent);
      *colour = ThreeWay(r->changePercent);
      break;
    case 36: case 37:
      // The forecast is held in tenths: 25 shows as 2.50.
      if (priced) *text = FormatPoolNumber("%.2f", r->forecast15 * 0.1);
      *colour = ThreeWay(r->forecast15);
      break;
    case 38:
      if (priced) *text = FormatBookLevel(r->grade5);
      *colour = ThreeWay(r->grade5);
      break;
    case 23: case 25:
      // The sign is dropped from the text and shows in the colour alone.
      if (priced) *text = FormatPoolNumber("%.2f", std::fabs(r->probability15));
      *colour = ThreeWay(r->probability15);
      break;
    case 39:
      *text = " " + PoolFieldText(r->industry, sizeof r->industry);
      *flags = kAlignLeft;
      break;
    case 80:
      *text = PoolFlagsText(r->signalFlagsB);
      *flags = kAlignLeft;
      break;
    // The fund cells do not depend on a price, and their sort below does not either.
    case 32775: case 32776: PoolFundCell(id, r->supplyDemand, r->mainFunds, text, colour); break;
    default: break;
  }
  return kCellText;
}

namespace {

// The codes' order as the lists' text order gives it; plain ASCII codes,
// all a market's codes, are compared in place, folded to lower case.
int CompareCodeFields(const char* a, const char* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // A byte beyond ASCII may be half of a character, so the whole fields are compared anew as
    // text instead of byte by byte.
    if (x >= 0x80 || y >= 0x80)
      return ComparePoolText(PoolFieldBytes(a, size).c_str(), PoolFieldBytes(b, size).c_str());
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 'a' - 'A');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 'a' - 'A');
    // A code that ends early has a 0 here and sorts first: "6000" comes before "600000".
    if (x != y) return x < y ? -1 : 1;
    // Both codes ended together; what lies behind the terminator does not count.
    if (!x) return 0;
  }
  return 0;
}

}  // namespace

int CZJLSPoolList::CompareRows(const PoolRow& a, const PoolRow& b, uint32_t id, BOOL ascending) {
  const auto byCode = [&] { return CompareCodeFields(a.code, b.code, sizeof a.code); };
  // A price-gated column: rows with a price first, whichever the order;
  // two rows without one by code, ascending.
  const auto gated = [&](int c, bool reversed) {
    // Returned without Directed, so the order cannot turn it: prices 0, 5 and 9 sort as 5, 9, 0
    // one way and 9, 5, 0 the other.
    if (HasPrice(a) != HasPrice(b)) return HasPrice(a) ? -1 : 1;
    if (!HasPrice(a)) return byCode();
    // Equal values are settled by code before the direction is applied, so the codes turn with the
    // column.
    if (c == 0) c = byCode();
    return reversed ? Directed(c, !ascending) : Directed(c, ascending);
  };
  switch (id) {
    case 2: return Directed(ComparePoolNames(a.stock, b.stock), ascending);
    case 6: return Directed(byCode(), ascending);
    case 39: {
      // The industry is compared as the whole field's text; stocks of one industry follow by code.
      int c = ComparePoolText(PoolFieldBytes(a.industry, sizeof a.industry).c_str(),
                              PoolFieldBytes(b.industry, sizeof b.industry).c_str());
      return Directed(c ? c : byCode(), ascending);
    }
    case 80: {
      const int c = ComparePoolTextCase(PoolFlagsText(a.signalFlagsB).c_str(), PoolFlagsText(b.signalFlagsB).c_str());
      return Directed(c ? c : byCode(), ascending);
    }
    case 32775: {
      const int c = ComparePoolNumber(a.supplyDemand, b.supplyDemand);
      return Directed(c ? c : byCode(), ascending);
    }
    case 32776: {
      const int c = ComparePoolNumber(a.mainFunds, b.mainFunds);
      return Directed(c ? c : byCode(), ascending);
    }
    case 9: return gated(ComparePoolNumber(a.price, b.price), false);
    case 3: return gated(ComparePoolNumber(a.changePercent, b.changePercent), false);
    case 23: return gated(ComparePoolNumber(a.probability15, b.probability15), false);
    case 36: return gated(ComparePoolNumber(a.forecast15, b.forecast15), false);
    case 38: return gated(ComparePoolNumber(a.grade5, b.grade5), false);
    // So that "↑" puts the largest fall first.
    case 25: return gated(ComparePoolNumber(a.probability15, b.probability15), true);
    case 37: return gated(ComparePoolNumber(float(a.forecast15), float(b.forecast15)), true);
    default: return 0;
  }
}

void CZJLSPoolList::SortByColumn(int column, BOOL toggle) { SortRowsBy(column, toggle, nullptr, false); }

void CZJLSPoolList::OnSelChanged(int row) {
  // Sent, not posted, so the owner has dealt with the change before this returns. The message
  // carries no stock, and the owner has to ask the list for it.
  if (RowAt(row - grid_.GetFixedRowCount()) && owner_ && owner_->m_hWnd)
    owner_->SendMessage(SelectionMessage(), 0, 0);
}

void CZJLSPoolList::SetRows(const PoolRow* rows, int count, BOOL keepView) {
  // Taken before TakeRows replaces the records that the current row refers to.
  IStockObject* kept = GetCurrentStock();
  TakeRows(rows, count, 0);
  if (!keepView) {
    // The saved values serve once: -1 and 0 mark them as used, so a later call does not jump back
    // to an old view. A saved stock takes the place of the current one.
    if (savedTopRow_ != -1) grid_.SetTopRow(savedTopRow_);
    if (savedStockId_ != 0) kept = PoolStockById(savedStockId_);
    savedTopRow_ = -1;
    savedStockId_ = 0;
  }
  // Column 0 is the row number, which has nothing to compare, so -1 is passed for it.
  SortAll(sortColumn_ >= 1 ? sortColumn_ : -1);
  // Selected after the sort, when the stock has its final row.
  SelectKeptRow(kept);
  InvalidateGrid();
}

// The row keeps its place even if its sort value changed; sorting again is left to OnKindUpdated
// or a later merge. An unknown stock is ignored.
void CZJLSPoolList::UpdateRow(const PoolRow& row) {
  const int at = FindStockRow(row.stock);
  if (at < 0) return;
  rows_[size_t(at)] = row;
  const int gridRow = grid_.GetFixedRowCount() + at;
  const int top = grid_.GetTopRow();
  // Repaints only when the row is on the page: with top row 1 and 20 page rows, grid rows 1 to 20
  // qualify.
  if (grid_.m_hWnd && gridRow >= top && gridRow < top + grid_.GetPageRows()) {
    const RECT r = grid_.GetRowsRect(gridRow, 1);
    grid_.InvalidateRect(&r, FALSE);
  }
}

void CZJLSPoolList::MergeRows(const PoolRow* rows, int count, const std::vector<IStockObject*>& removed) {
  // Remembered as a stock, since additions, removals and the sort all change row numbers.
  IStockObject* kept = GetCurrentStock();
  bool changed = count > 0;
  // The pointers lead into the caller's array, so growing rows_ does not upset them.
  std::vector<const PoolRow*> fresh;
  for (int i = 0; i < count; ++i) {
    const int at = FindStockRow(rows[i].stock);
    if (at >= 0)
      rows_[size_t(at)] = rows[i];
    else
      fresh.push_back(&rows[i]);
  }
  // Appended after the look-ups, which the stock index serves meanwhile.
  for (const PoolRow* r : fresh) rows_.push_back(*r);
  // The look-up by stock has to learn of the new rows; replaced rows keep both stock and place and
  // need no such call.
  if (!fresh.empty()) RowsChanged();
  if (!removed.empty()) {
    const size_t before = rows_.size();
    // A set lets one pass over the rows find all leavers. Removal comes after the additions, so a
    // stock given in both lists ends up removed.
    std::unordered_set<IStockObject*> gone(removed.begin(), removed.end());
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const PoolRow& r) { return gone.count(r.stock) != 0; }),
                rows_.end());
    if (rows_.size() != before) {
      RowsChanged();
      changed = true;
    }
  }
  // Stocks to remove that were not in the list leave everything as it was, without a sort or
  // repaint.
  if (!changed) return;
  // The grid is sized for the title row and the new number of records before the sort and the
  // selection work on it.
  grid_.SetSize(grid_.GetFixedRowCount() + RowCount(), grid_.GetColumnCount());
  grid_.RecalcSizes();
  SortAll(sortColumn_ >= 1 ? sortColumn_ : -1);
  SelectKeptRow(kept);
  InvalidateGrid();
}

int CZJLSPoolList::SetPool(int direction) {
  if (direction == direction_) return 0;
  direction_ = direction;
  // Comes after the direction is stored, because BuildColumns reads it.
  ResetColumns();
  if (grid_.m_hWnd) {
    // Leaves room for the titles and one row. The records themselves are not touched here.
    grid_.SetSize(2, ColumnCount());
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(0);
    ApplyColumnWidths();
    grid_.SetLeftCol(0);
    grid_.SetTopRow(0);
    grid_.Invalidate(FALSE);
  }
  return 1;
}

// Columns that no kind feeds, such as name, code and industry, give -1.
int CZJLSPoolList::GetSortKind() const {
  switch (ColumnIdAt(sortColumn_)) {
    case 3: return 127;
    case 9: return 123;
    case 23: case 25: case 36: case 37: return 161;
    case 38: return 160;
    default: return -1;
  }
}

void CZJLSPoolList::OnKindUpdated(int kind) {
  const uint32_t id = ColumnIdAt(sortColumn_);
  // Follows the pairs of GetSortKind, and the probability columns also answer to 123. A new
  // sortable column with a kind belongs in both places.
  const bool concerns = (id == 3 && kind == 127) || (id == 9 && kind == 123) ||
                        ((id == 23 || id == 25) && (kind == 161 || kind == 123)) ||
                        ((id == 36 || id == 37) && kind == 161) || (id == 38 && kind == 160);
  if (concerns) SortRowsBy(sortColumn_, FALSE, nullptr, false);
}

void CZJLSPoolList::ExecCommand(ICommandItem* item) {
  if (!item) return;
  const int id = item->GetCommandId();
  if (id == 0) MessageBox(m_hWnd, "加入自选股", nullptr, MB_OK);
  if (id == 1) MessageBox(m_hWnd, "从自选股中删除", nullptr, MB_OK);
}

// ---- the window ----

RECT CZJLSPoolList::GridArea(const RECT& client) {
  RECT grid = client;
  // A client area lower than the notice gives an empty grid area, not one turned upside down: at
  // height 20, 20 - 30 is raised to 0.
  grid.bottom = std::max(grid.top, grid.bottom - kNoticeHeight);
  return grid;
}

void CZJLSPoolList::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, PoolColour(kColourBackground));
  CFont* old = dc.SelectObject(PoolListFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(AfxGetProfile().IsBlackGround() ? kNoticeOnBlack : kNoticeOnLight);
  // Uses the same height that GridArea leaves free, so the text stands just below the grid.
  RECT notice{client.left + kNoticeInset, client.bottom - kNoticeHeight, client.right, client.bottom};
  dc.DrawText(kRiskNotice, -1, &notice, DT_SINGLELINE | DT_VCENTER);
  // The former font goes back before the paint context ends, since a context must not be released
  // with a foreign font selected.
  dc.SelectObject(old);
}

// ---- state ----

int CZJLSPoolList::SaveState(BYTE* buffer, int size) {
  int at = 0;
  IStockObject* current = GetCurrentStock();
  // The column is saved by id, not by index, so it can be found again if the columns stand in
  // another order. 0 stands for no usable sort column.
  const uint32_t column = sortColumn_ > 0 && sortColumn_ < ColumnCount() ? ColumnIdAt(sortColumn_) : 0;
  // Without a current stock tag 255 is left out, and LoadState then finds none. A buffer that is
  // too small gives -1.
  if (current && !PutStateWord(buffer, size, &at, 255, current->GetStkID())) return -1;
  if (!PutStateWord(buffer, size, &at, 254, uint32_t(grid_.GetLeftCol())) ||
      !PutStateWord(buffer, size, &at, 253, uint32_t(grid_.GetTopRow())) ||
      !PutStateWord(buffer, size, &at, 252, column) ||
      !PutStateWord(buffer, size, &at, 251, uint32_t(sortOrder_)))
    return -1;
  return at;
}

BOOL CZJLSPoolList::LoadState(const BYTE* data, int size, BOOL apply) {
  // An empty state is accepted and changes nothing. Unreadable data gives 0 before anything is
  // touched, and without apply the data is only checked.
  if (size == 0) return 1;
  TaggedWords w;
  if (!data || !ReadTaggedWords(data, size, 251, &w)) return 0;
  if (!apply) return 1;
  if (w.Has(254)) grid_.SetLeftCol(w.GetInt(254));
  if (w.Has(253)) grid_.SetTopRow(w.GetInt(253));
  // The saved id may belong to the other direction's columns, so a missing one is expected and the
  // branches below carry on without it.
  const int column = w.Has(252) ? ColumnIndexOf(w.Get(252)) : -1;
  if (column >= 0) {
    sortColumn_ = column;
    // Any value but 0 becomes 1, so sortOrder_ holds only 0 or 1.
    if (w.Has(251)) sortOrder_ = w.Get(251) ? 1 : 0;
    SortRowsBy(column, FALSE, nullptr, false);
  } else if (w.Has(251)) {
    sortOrder_ = w.Get(251) ? 1 : 0;
    SortRowsBy(sortColumn_, FALSE, nullptr, false);
  } else if (const int at = FindStockRow(w.Has(255) ? PoolStockById(w.Get(255)) : nullptr); at >= 0) {
    grid_.ClearSelection(FALSE);
    grid_.SelectRow(grid_.GetFixedRowCount() + at);
  }
  // Kept besides being applied above, because the rows may arrive later; SetRows then uses both
  // values.
  if (w.Has(253)) savedTopRow_ = w.GetInt(253);
  if (w.Has(255)) savedStockId_ = w.Get(255);
  InvalidateGrid();
  return 1;
}
