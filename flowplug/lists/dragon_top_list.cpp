/*
 * Shows ranked stocks or boards in a grid under a title or a pair of tabs and reports the chosen
 * stock to its owner. all_ holds the records received and rows_ those on show; SetRows, SelectTab
 * and ApplyPattern rebuild rows_ from all_, after which the grid is resized and its current row
 * settled again. UpdateQuotes writes new figures into both. Column ids tie together widths, cell
 * texts and comparisons. SaveState and LoadState carry the tab, scroll position, stock, sorting
 * and title through a tagged buffer.
 */
#include "dragon_top_list.h"

#include "dc.h"
#include "fund_flow_plugin.h"
#include "pool_list_state.h"
#include "text_codec.h"

namespace {

constexpr int kTabTop = 5;
constexpr int kTabHeight = 24;
constexpr int kTabLeft = 10;

// Field 16's position texts, joined without the first comma.
CString PositionText(uint32_t flags) {
  // Each text brings its own leading comma, so flags 0x6 build \",波段,中线\" and lose the first
  // character at the end. The empty case is split off because substr(1) throws on an empty string.
  std::string text;
  if (flags & 0x2) text += ",波段";
  if (flags & 0x4) text += ",中线";
  if (flags & 0x8) text += ",价值";
  return CString(text.empty() ? text : text.substr(1));
}

// 估值空间 as a ratio, 0 unless both prices are there.
float ValuationRatio(const LeaderRecord& r) {
  // A price of 10 against a valuation of 12.5 gives 0.25. Rows without both prices sort as 0
  // although their cell shows \"--\".
  return r.price > 0.0001f && r.valuationPrice > 0 ? (r.valuationPrice - r.price) / r.price : 0.0f;
}

// The colour of a leader index by the list's two thresholds; exactly on a
// threshold the plain colour.
COLORREF LeaderColour(float v, float low, float high) {
  if (v < low) return PoolColour(kColourFall);
  if (v > low && v < high) return PoolColour(kColourHighlight);
  if (v > high) return PoolColour(kColourRise);
  return PoolColour(kColourText);
}

// Both bounds are inclusive, and a disabled condition lets every value through.
bool Passes(const PatternCondition& c, float value) { return !c.enabled || (c.min <= value && value <= c.max); }

}  // namespace

CDragonTopList::CDragonTopList(DragonListOwner* owner, int kind, int titleStrip, int marketIndex)
    : owner_(owner), kind_(kind), titleStrip_(titleStrip), marketIndex_(marketIndex) {
  // Indexes into BuildColumns' lists, not column ids: 2 in the board list and 3 in the stock list
  // both land on a leader index column. Reordering those lists means changing these too.
  sortColumn_ = kind == kBoardList ? 2 : 3;
  sortOrder_ = 0;
  groupMenu_ = &menu_;
}

void CDragonTopList::BuildColumns(std::vector<uint32_t>* ids) {
  if (kind_ == kBoardList) {
    *ids = {1, 31, 16, 17, 19, 8, 3, 12, 32775, 32776};
  } else if (kind_ == kStockList) {
    *ids = {1, 6, 2, marketIndex_ ? 16u : 32774u, 19, 8, 3, 14, 12, 15, 80, 32775, 32776};
  } else {
    *ids = {32775, 32776};
  }
}

// Counts the leading ids of BuildColumns that stay fixed: 1 and 31 for boards; 1, 6 and 2 for
// stocks. The two must be changed together.
int CDragonTopList::GetFixedColumnCount() { return kind_ == kBoardList ? 2 : kind_ == kStockList ? 3 : 1; }

int CDragonTopList::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 1: return 40;
    case 2: case 6: case 13: case 17: case 19: case 43: return 90;
    case 3: case 12: case 14: case 15: return 70;
    case 8: return 60;
    case 16: case 32774: return 170;
    case 31: return 120;
    case 80: return 140;
    case 32775: return 100;
    case 32776: return 180;
    default: return 80;
  }
}

int CDragonTopList::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  // Row and column are grid positions, so row 0 is the header and record n sits in row n + 1.
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= ColumnCount()) return kCellOutside;
  const uint32_t id = ColumnIdAt(column);
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    *text = ColumnTitle(column);
    return kCellText;
  }
  const LeaderRecord* r = RowAt(row - 1);
  if (!r) return kCellOutside;
  const bool boardList = kind_ == kBoardList;
  // Shared by the change and the price cell: a price is coloured by the day's change, not by its
  // own value.
  auto changeColour = [r] {
    return PoolColour(r->changePercent > 0 ? kColourRise : r->changePercent == 0 ? 20 : kColourFall);
  };
  switch (id) {
    // The number is the grid position, so it stays 1, 2, 3 however the rows are sorted.
    case 1: text->Format("%d", row); break;
    case 2: case 31:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = kAlignLeft;
      break;
    case 6: *text = PoolText(r->stock ? r->stock->GetStockCode() : nullptr); break;
    case 3:
      *text = FormatPoolNumber("%.2f", r->changePercent);
      *colour = changeColour();
      break;
    case 8:
      *text = FormatPoolNumber("%.2f", r->price);
      *colour = changeColour();
      break;
    case 12: *text = FormatPoolAmount(r->volume, "%.0f"); break;
    case 13:
      *text = FormatPoolAmount(r->mainFundNet, "%.0f");
      *colour = PoolSignColour(r->mainFundNet);
      break;
    case 14: *text = FormatPoolNumber("%.2f", r->turnover); break;
    case 15: *text = FormatPoolNumber("%.2f", r->amplitude); break;
    case 16:
      *text = FormatPoolNumber("%.2f", r->leaderVsMarket);
      *colour = boardList ? LeaderColour(r->leaderVsMarket, 40, 50) : LeaderColour(r->leaderVsMarket, 30, 45);
      break;
    case 32774:
      *text = FormatPoolNumber("%.2f", r->leaderVsIndustry);
      *colour = LeaderColour(r->leaderVsIndustry, 30, 45);
      break;
    case 17: *text = FormatPoolNumber("%.02f", r->dragonIndex); break;
    case 19:
      // Repeats ValuationRatio's test instead of calling it, because a ratio of 0 could not tell
      // missing prices from a valuation equal to the price.
      if (r->price > 0.0001f && r->valuationPrice > 0)
        *text = FormatPoolNumber("%.2f%%", (r->valuationPrice - r->price) / r->price * 100);
      else
        *text = "--";
      break;
    case 32775: case 32776: PoolFundCell(id, r->fundBehaviour, r->fundFlowAmount, text, colour); break;
    case 43: case 80:
      *text = PositionText(r->positionFlags);
      *flags = kAlignLeft;
      break;
    default: break;
  }
  return kCellText;
}

int CDragonTopList::CompareRows(const LeaderRecord& a, const LeaderRecord& b, uint32_t id, BOOL ascending) {
  int c = 0;
  switch (id) {
    case 2: case 31: c = ComparePoolNames(a.stock, b.stock); break;
    case 6: c = ComparePoolCodes(a.stock, b.stock); break;
    case 3: c = ComparePoolNumber(a.changePercent, b.changePercent); break;
    case 8: c = ComparePoolNumber(a.price, b.price); break;
    case 12: c = ComparePoolNumber(a.volume, b.volume); break;
    case 13: c = ComparePoolNumber(a.mainFundNet, b.mainFundNet); break;
    case 14: c = ComparePoolNumber(a.turnover, b.turnover); break;
    case 15: c = ComparePoolNumber(a.amplitude, b.amplitude); break;
    case 16: c = ComparePoolNumber(a.leaderVsMarket, b.leaderVsMarket); break;
    case 17: c = ComparePoolNumber(a.dragonIndex, b.dragonIndex); break;
    case 19: c = ComparePoolNumber(ValuationRatio(a), ValuationRatio(b)); break;
    case 32774: c = ComparePoolNumber(a.leaderVsIndustry, b.leaderVsIndustry); break;
    case 32775: c = ComparePoolNumber(a.fundBehaviour, b.fundBehaviour); break;
    case 32776: c = ComparePoolNumber(a.fundFlowAmount, b.fundFlowAmount); break;
    case 43: case 80: c = ComparePoolNumber(a.positionFlags, b.positionFlags); break;
    default: break;
  }
  // Ties fall back to the name, which gives equal figures a settled order. Directed comes last, so
  // the direction applies to the tie-break as well.
  if (c == 0) c = ComparePoolNames(a.stock, b.stock);
  return Directed(c, ascending);
}

void CDragonTopList::SortByColumn(int column, BOOL toggle) { SortRowsBy(column, toggle, nullptr, false); }

void CDragonTopList::NotifySortMovedCurrent(IStockObject*) {
  // The argument is ignored; the current stock is asked for afresh, and nothing is reported
  // without an owner or a stock.
  if (IStockObject* now = GetCurrentStock(); owner_ && now) owner_->ShowItem(now, kind_, 0);
}

void CDragonTopList::OnSelChanged(int row) {
  // The grid counts its fixed rows and rows_ does not, hence the subtraction; a position without a
  // record is passed over.
  const LeaderRecord* r = RowAt(row - grid_.GetFixedRowCount());
  if (r && owner_) owner_->ShowItem(r->stock, kind_, marketIndex_);
}

void CDragonTopList::ShowFirstSelected() {
  const int fixed = grid_.GetFixedRowCount();
  for (int r = fixed; r < grid_.GetRowCount(); ++r) {
    if (!grid_.IsRowSelected(r)) continue;
    if (const LeaderRecord* row = RowAt(r - fixed); row && owner_) owner_->ShowItem(row->stock, kind_, 0);
    // Returns after the first selected row even if it has no record, so a multiple selection
    // reports one stock at most.
    return;
  }
}

void CDragonTopList::ShowCurrent() {
  if (IStockObject* stock = GetCurrentStock(); owner_ && stock) owner_->ShowItem(stock, kind_, marketIndex_);
}

int CDragonTopList::GetSortKind() const {
  // Works on the column's id, not its position. -1 marks a column without a sort kind, the leader
  // indices among them.
  switch (ColumnIdAt(sortColumn_)) {
    case 3: return 127;
    case 8: return 123;
    case 12: return 124;
    case 13: return 186;
    case 15: return 128;
    default: return -1;
  }
}

void CDragonTopList::SizeToShown() {
  // Has to follow each change of rows_: GetCellText checks its row against the grid's count, so a
  // stale count would hide new rows or leave empty ones.
  grid_.SetSize(grid_.GetFixedRowCount() + RowCount(), grid_.GetColumnCount());
  grid_.RecalcSizes();
}

void CDragonTopList::InvalidateTitle() {
  // A title can be set before the window exists, and the board list draws tabs in place of a
  // title; neither case has anything to repaint.
  if (m_hWnd && kind_ != kBoardList) InvalidateRect(&titleRect_, FALSE);
}

void CDragonTopList::SetTitle(const std::string& text) {
  title_ = text;
  InvalidateTitle();
}

void CDragonTopList::SelectTab(int id) {
  // Choosing the current tab again does nothing, so selection and scroll position survive it.
  if (id == currentTab_) return;
  currentTab_ = id;
  rows_.clear();
  for (const LeaderRecord& r : all_)
    if (r.group == id) rows_.push_back(r);
  RowsChanged();
  SizeToShown();
  // Column 0 holds the running number and is no sort key, so -1 is passed in its place.
  SortAll(sortColumn_ >= 1 ? sortColumn_ : -1);
  grid_.ClearSelection(FALSE);
  if (RowCount() > 0) {
    grid_.SelectRow(grid_.GetFixedRowCount());
    grid_.SetTopRow(grid_.GetFixedRowCount());
  }
  InvalidateGrid();
  IStockObject* show = GetCurrentStock();
  if (PoolChatLinked()) {
    // Runs after the jump to the first row so that a restored scroll position wins. It is skipped
    // when it is negative or the list is now too short for it.
    if (savedTopRow_ >= 0 && RowCount() >= savedTopRow_) grid_.SetTopRow(savedTopRow_);
    if (IStockObject* saved = SavedStock()) show = saved;
  }
  if (show && owner_) owner_->ShowItem(show, kind_, 0);
}

// The stock of a view the chat program restored; without one the list's
// own current stock stays the stock to show and to keep.
IStockObject* CDragonTopList::SavedStock() const { return savedStockId_ ? PoolStockById(savedStockId_) : nullptr; }

void CDragonTopList::SetRows(const LeaderRecord* rows, int count, int) {
  const bool linked = PoolChatLinked();
  IStockObject* saved = linked ? SavedStock() : nullptr;
  // Must be settled before rows_ is replaced, because the current stock belongs to the old rows. A
  // restored stock takes precedence over it.
  IStockObject* kept = saved ? saved : GetCurrentStock();
  // A negative count is taken as 0. rows must not point into all_, which is overwritten here.
  all_.assign(rows, rows + std::max(count, 0));
  rows_.clear();
  for (const LeaderRecord& r : all_)
    if (kind_ != kBoardList || r.group == currentTab_) rows_.push_back(r);
  RowsChanged();
  SizeToShown();
  PlaceNewRows(linked, kept);
  InvalidateTitle();
}

void CDragonTopList::LoadPattern(const std::string& name) {
  const std::string path = PatternPathOf(PatternFolderOf(FlowPluginFolder()), name);
  PatternRecord pattern;
  // An unreadable pattern leaves the list as it is.
  if (!ReadPatternFile(path, &pattern)) return;
  ApplyPattern(pattern);
}

void CDragonTopList::ApplyPattern(const PatternRecord& p) {
  const PatternCondition* c = p.conditions;
  std::vector<LeaderRecord> shown;
  // Filters all_, not rows_, so a second pattern replaces the first instead of narrowing it
  // further.
  for (const LeaderRecord& r : all_) {
    // Turned into percent for the comparison: 0.25 becomes 25. A row without both prices counts as
    // 0 and passes a range that includes 0.
    const float valuation = ValuationRatio(r) * 100;
    const bool pass = Passes(c[kPatternLeader], r.leaderVsIndustry) && Passes(c[kPatternValuation], valuation) &&
                      Passes(c[kPatternPrice], r.price) && Passes(c[kPatternChange], r.changePercent) &&
                      Passes(c[kPatternTurnover], r.turnover) && Passes(c[kPatternVolume], r.volume) &&
                      Passes(c[kPatternAmplitude], r.amplitude) &&
                      (!c[kPatternPosition].enabled || (r.positionFlags & 0xFF) != 0);
    if (pass) shown.push_back(r);
  }
  // The grid's current row number is kept, now over the filtered rows.
  const int current = grid_.GetCurRow() - grid_.GetFixedRowCount();
  // Read before shown is moved away and before sorting. If the fourth row was current, the stock
  // now fourth among the filtered rows is kept, and SelectKeptRow is given it once the sort has
  // placed it. A shorter list keeps none.
  IStockObject* kept = current >= 0 && current < int(shown.size()) ? shown[size_t(current)].stock : nullptr;
  rows_ = std::move(shown);
  RowsChanged();
  SizeToShown();
  grid_.SetTopRow(grid_.GetFixedRowCount());
  grid_.SetLeftCol(0);
  SortAll(sortColumn_ >= 1 ? sortColumn_ : -1);
  SelectKeptRow(kept);
  InvalidateGrid();
  InvalidateTitle();
}

void CDragonTopList::UpdateQuotes(const StockMap<LeaderRecord>& table) {
  auto copy = [&table](std::vector<LeaderRecord>& rows) {
    for (LeaderRecord& r : rows) {
      // Rows are matched by stock pointer; a stock missing from the table keeps its old figures.
      const auto it = table.find(r.stock);
      if (it == table.end()) continue;
      const LeaderRecord& q = it->second;
      // Only quote figures are copied. The group and the valuation price stay, so the valuation
      // gap still moves with the price.
      r.leaderVsIndustry = q.leaderVsIndustry;
      r.leaderVsMarket = q.leaderVsMarket;
      r.dragonIndex = q.dragonIndex;
      r.price = q.price;
      r.changePercent = q.changePercent;
      r.volume = q.volume;
      r.mainFundNet = q.mainFundNet;
      r.turnover = q.turnover;
      r.amplitude = q.amplitude;
      r.positionFlags = q.positionFlags;
      r.fundBehaviour = q.fundBehaviour;
      r.fundFlowAmount = q.fundFlowAmount;
    }
  };
  // rows_ and all_ hold separate copies, so both need the figures: rows_ before the sort that
  // reads them, all_ so that a later tab change or pattern does not bring old ones back.
  copy(rows_);
  SortRowsBy(sortColumn_, FALSE, nullptr, false);
  copy(all_);
  InvalidateGrid();
}

// ---- the window ----

int CDragonTopList::OnCreate(LPCREATESTRUCT cs) {
  // The base class goes first, since SelectTab already works on the grid; its failure is passed
  // on.
  if (CPoolList::OnCreate(cs) == -1) return -1;
  if (kind_ == kBoardList) {
    tabCount_ = 2;
    SelectTab(kLeaderTab);
  }
  return 0;
}

RECT CDragonTopList::GridArea(const RECT& client) {
  RECT grid = client;
  if (kind_ == kBoardList || titleStrip_) grid.top += kTitleHeight;
  // Also records where the title goes, which OnPaint and InvalidateTitle read later. The strip
  // stops one pixel above the grid.
  if (kind_ != kBoardList && titleStrip_)
    titleRect_ = RECT{client.left, grid.top - kTitleHeight, client.right, grid.top - 1};
  return grid;
}

void CDragonTopList::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, PoolColour(kColourBackground));
  CFont* old = dc.SelectObject(PoolListFont());
  dc.SetBkMode(TRANSPARENT);
  if (kind_ != kBoardList) {
    const CString text(title_);
    const int width = dc.GetTextExtent(text).cx;
    RECT r{titleRect_.left + 5, titleRect_.top, titleRect_.left + width + 10, titleRect_.bottom};
    dc.SetTextColor(PoolColour(kColourTitle));
    dc.DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  } else {
    // One sample text sets the width of both tabs, so they keep their places when the mark moves
    // from one to the other.
    const int w = dc.GetTextExtent(CString(" 龙头指数TOP5 ")).cx + 10;
    int left = client.left + kTabLeft;
    for (int i = 0; i < tabCount_; ++i) {
      Tab& tab = tabs_[i];
      // Kept in the tab because OnLButtonDown tests clicks against the rectangles last painted.
      tab.rect = RECT{left, client.top + kTabTop, left + w, client.top + kTabTop + kTabHeight};
      left += w;
      const bool current = tab.id == currentTab_;
      CString text = PoolColumnTitle(uint32_t(tab.id));
      if (current) text = "·" + text;
      dc.SetTextColor(PoolColour(current ? kColourHighlight : kColourTitle));
      dc.DrawText(text, &tab.rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
  }
  // The old font goes back in before dc is destroyed, so the list font is not left selected in it.
  dc.SelectObject(old);
}

void CDragonTopList::OnLButtonDown(UINT flags, CPoint point) {
  if (kind_ == kBoardList) {
    for (int i = 0; i < tabCount_; ++i) {
      if (!PtInRect(&tabs_[i].rect, point)) continue;
      if (tabs_[i].id != currentTab_) {
        SelectTab(tabs_[i].id);
        // Both tabs are repainted, since one loses the mark and highlight colour and the other
        // gains them.
        InvalidateRect(&tabs_[0].rect, FALSE);
        InvalidateRect(&tabs_[1].rect, FALSE);
      }
      break;
    }
  }
  CWnd::OnLButtonDown(flags, point);
}

// ---- state ----

int CDragonTopList::SaveState(BYTE* buffer, int size) {
  // The fields are copied into 32-bit locals because the writer takes their addresses. Tags and
  // sizes must match LoadState's list.
  uint32_t tab = uint32_t(currentTab_), top = uint32_t(grid_.GetTopRow()), left = uint32_t(grid_.GetLeftCol());
  uint32_t stock = PoolStkIdOf(GetCurrentStock()), column = uint32_t(sortColumn_), order = uint32_t(sortOrder_);
  const int fixed = WriteFixedState(buffer, size, {{255, 4, &tab}, {254, 4, &top}, {253, 4, &left}, {252, 4, &stock},
                                                   {251, 4, &column}, {250, 1, &order}});
  if (fixed < 0) return -1;
  int at = fixed;
  // Cut to 255 bytes after conversion, so the limit counts code-page bytes rather than characters
  // of title_.
  if (!PutStateText(buffer, size, &at, 249, wp::TruncateBytes(wp::ToCodePage(title_), 255))) return -1;
  return at;
}

BOOL CDragonTopList::LoadState(const BYTE* data, int size, BOOL apply) {
  // An empty state is accepted and changes nothing.
  if (size == 0) return 1;
  // The zeros matter for order: one byte is read into it, and the other three must already be 0.
  uint32_t tab = 0, top = 0, left = 0, stock = 0, column = 0, order = 0;
  int at = 0;
  std::string title;
  if (!data || !ReadFixedState(data, size,
                               {{255, 4, &tab}, {254, 4, &top}, {253, 4, &left}, {252, 4, &stock}, {251, 4, &column},
                                {250, 1, &order}},
                               &at) ||
      !ReadStateTitle(data, size, at, &title))
    return 0;
  // All parsing is done by now, so a bad state changes no member, and apply FALSE serves as a pure
  // check.
  if (!apply) return 1;
  // The saved row, stock and sort column are set ahead of SelectTab, which reads them while it
  // rebuilds the rows. If the saved tab is already current, SelectTab returns at once.
  savedTopRow_ = int(top);
  grid_.SetLeftCol(int(left));
  savedStockId_ = stock;
  SetTitle(wp::FromCodePage(title));
  sortColumn_ = int(column);
  sortOrder_ = order ? 1 : 0;
  SortByColumn(sortColumn_, FALSE);
  SelectTab(int(tab));
  InvalidateGrid();
  if (m_hWnd) CWnd::Invalidate(FALSE);
  return 1;
}
