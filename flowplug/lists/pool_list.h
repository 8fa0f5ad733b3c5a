// What every member of the pool-list family does alike with its own row
// record: the window with the grid over its client area, the current
// stock, the stock sequence of the page keys, the double click, the
// visible stocks, the sort that keeps a stock or puts several selected
// rows first, and the saved top row and stock that a restored view
// brings. A member derives from CPoolList<its row record>, answers the
// operations of CPoolListBase and adds its own.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "command_item.h"
#include "flow_analysis.h"
#include "pool_list_base.h"
#include "pool_list_state.h"
#include "session_services.h"
#include "stock_group_menu.h"

// The host's side of the lists (null-safe when a service is missing).
BOOL PoolChatLinked();
IStockObject* PoolStockById(uint32_t stkId);
void PoolShowInTerminal(IStockObject* stock, IStockSequence* sequence);
void PoolLeaveNavigator(IStockSequence* sequence);
int PoolRegisterWithHost(HWND window, ICommandHandler* handler);
uint32_t PoolStkIdOf(IStockObject* stock);

template <class Row>
class CPoolList : public CWnd, public IStockSequence, public ICommandHandler, public CPoolListBase {
 public:
  // IUnknown of both faces: only the stock sequence is offered, and the
  // owner, not a reference count, ends the list.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_NOINTERFACE;
    if (iid == IID_IStockSequence) {
      *out = static_cast<IStockSequence*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }

  // IStockSequence: the neighbour row's stock, cur itself at an edge or
  // when cur is not listed.
  IStockObject* GetPrevStock(IStockObject* cur) override {
    const int i = FindStockRow(cur);
    return i > 0 ? rows_[size_t(i - 1)].stock : cur;
  }
  IStockObject* GetNextStock(IStockObject* cur) override {
    const int i = FindStockRow(cur);
    return i >= 0 && i + 1 < RowCount() ? rows_[size_t(i + 1)].stock : cur;
  }

  // ICommandHandler: the terminal never calls it.
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem*) override {}
  void ExecCommand(ICommandItem*) override {}

  int RegisterWithHost() override { return PoolRegisterWithHost(m_hWnd, this); }

  // A double click shows the row's stock in the terminal, whose page keys
  // then walk this list.
  void OnRowDblClk(int row) override {
    const Row* r = RowAt(row - 1);
    if (!r || !r->stock) return;
    PoolShowInTerminal(r->stock, this);
  }

  int RowCount() const { return int(rows_.size()); }
  const std::vector<Row>& Rows() const { return rows_; }
  // The row of a data index, or null.
  const Row* RowAt(int index) const { return index >= 0 && index < RowCount() ? &rows_[size_t(index)] : nullptr; }
  // The stock of the grid's current row, or null.
  IStockObject* GetCurrentStock() const {
    const Row* r = RowAt(grid_.GetCurRow() - grid_.GetFixedRowCount());
    return r ? r->stock : nullptr;
  }
  // The data index of the first row of the stock, or -1.
  int FindStockRow(IStockObject* stock) const {
    if (!stock) return -1;
    if (indexStale_) {
      index_.clear();
      for (int i = 0; i < RowCount(); ++i) index_.emplace(rows_[size_t(i)].stock, i);
      indexStale_ = false;
    }
    const auto it = index_.find(stock);
    return it == index_.end() ? -1 : it->second;
  }
  // The stocks of the rows on the page (and the one after it), in order.
  void GetVisibleStocks(std::vector<IStockObject*>* out) const {
    if (!out) return;
    out->clear();
    const int first = std::max(0, grid_.GetTopRow() - grid_.GetFixedRowCount());
    const int last = std::min(RowCount() - 1, first + grid_.GetPageRows());
    for (int i = first; i <= last; ++i) out->push_back(rows_[size_t(i)].stock);
  }
  // The stocks of the selected rows from the last one up; the current
  // stock alone when none is selected (orCurrent).
  std::vector<IStockObject*> ChosenStocks(bool orCurrent = true) const {
    std::vector<IStockObject*> stocks;
    const int fixed = grid_.GetFixedRowCount();
    for (int r = grid_.GetRowCount() - 1; r >= fixed; --r)
      if (grid_.IsRowSelected(r))
        if (const Row* row = RowAt(r - fixed)) stocks.push_back(row->stock);
    if (stocks.empty() && orCurrent)
      if (IStockObject* current = GetCurrentStock()) stocks.push_back(current);
    return stocks;
  }

 protected:
  // ---- the window ----
  int OnCreate(LPCREATESTRUCT cs) override {
    if (CWnd::OnCreate(cs) == -1) return -1;
    parent_ = m_hWnd;
    ResetColumns();
    CreateGrid();
    return 0;
  }
  void OnSize(UINT type, int cx, int cy) override {
    if (grid_.m_hWnd) {
      RECT client{};
      GetClientRect(&client);
      const RECT r = GridArea(client);
      grid_.MoveWindow(r.left, r.top, std::max(int(r.right - r.left), 0), std::max(int(r.bottom - r.top), 0), TRUE);
    }
    CWnd::OnSize(type, cx, cy);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, PoolColour(kColourBackground));
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnDestroy() override {
    // Once its tool closes, the terminal's page keys must not reach a list
    // that is gone.
    PoolLeaveNavigator(this);
    CWnd::OnDestroy();
  }
  // The grid's rectangle within the client area.
  virtual RECT GridArea(const RECT& client) { return client; }

  // The stock-group menu of the members that set groupMenu_: offered for
  // the chosen stocks, its commands run on them.
  void OnContextMenu(CWnd* wnd, CPoint point) override {
    if (!groupMenu_) return CWnd::OnContextMenu(wnd, point);
    if (!ChosenStocks().empty()) groupMenu_->Track(this, point.x, point.y);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (groupMenu_ && CStockGroupMenu::IsCommand(id)) {
      groupMenu_->Run(id, this, ChosenStocks());
      return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
  }

  // ---- sorting ----
  // The comparison of two rows by a column id, with the order flag
  // applied (members with rules of their own apply it their way).
  virtual int CompareRows(const Row& a, const Row& b, uint32_t columnId, BOOL ascending) = 0;
  // The owner's notice after a sort that did not find the stock to keep:
  // asked is the stock the caller asked to keep (null: the current one).
  virtual void NotifySortMovedCurrent(IStockObject* asked) { (void)asked; }

  static int Directed(int c, BOOL ascending) { return ascending ? c : -c; }

  // Orders rows [first, first + count) in place by a column index; false
  // when the index names no column.
  bool SortSpan(int column, int first, int count) {
    const uint32_t id = ColumnIdAt(column);
    if (column < 0 || column >= ColumnCount() || count < 2) return column >= 0 && column < ColumnCount();
    SortContext ctx{this, id, sortOrder_};
    QuickSortByCallback(rows_.data() + first, count, sizeof(Row), &CompareThunk, &ctx, nullptr);
    indexStale_ = true;
    return true;
  }
  bool SortAll(int column) { return SortSpan(column, 0, RowCount()); }

  // The sort of a header click (toggle) or a refresh: see the class note.
  // keepGiven: the caller named the stock to keep (keep), else the
  // current stock is kept.
  void SortRowsBy(int index, BOOL toggle, IStockObject* keep, bool keepGiven) {
    const int lowest = sortsFirstColumn_ ? 0 : 1;
    if (index < lowest || index >= ColumnCount()) return;
    if (index != sortColumn_)
      sortOrder_ = 0;
    else if (toggle)
      sortOrder_ = !sortOrder_;
    IStockObject* asked = keepGiven ? keep : nullptr;
    IStockObject* kept = keepGiven ? keep : GetCurrentStock();
    if (refreshKeepsRowNumbers_) {
      if (!toggle) {
        sortColumn_ = index;
        SortAll(index);
        InvalidateGrid();
        return;
      }
      kept = nullptr;
    }
    // The selected rows, taken out from the last one up.
    const int fixed = grid_.GetFixedRowCount();
    std::vector<Row> side;
    for (int r = grid_.GetRowCount() - 1; r >= fixed; --r) {
      const int i = r - fixed;
      if (i < RowCount() && grid_.IsRowSelected(r)) {
        side.push_back(rows_[size_t(i)]);
        rows_.erase(rows_.begin() + i);
      }
    }
    sortColumn_ = index;
    const int picked = int(side.size());
    if (picked < 2) {
      rows_.insert(rows_.end(), side.begin(), side.end());
      SortAll(index);
      const int at = FindStockRow(kept);
      grid_.ClearSelection(FALSE);
      if (RowCount() > 0) grid_.SelectRow(fixed + std::max(at, 0));
      if (at < 0 && RowCount() > 0 && GetCurrentStock() != asked) NotifySortMovedCurrent(asked);
    } else {
      std::swap(rows_, side);
      SortAll(index);
      rows_.insert(rows_.end(), side.begin(), side.end());
      indexStale_ = true;
      grid_.ClearSelection(FALSE);
      for (int i = 0; i < picked; ++i) grid_.SetRowSelected(fixed + i, true);
      grid_.SelectRow(fixed);
    }
    InvalidateGrid();
  }

  // The kept stock's row, else the first data row, becomes the current and
  // selected row (the selection is cleared unless that row was selected).
  void SelectKeptRow(IStockObject* kept) {
    if (RowCount() == 0) return;
    const int fixed = grid_.GetFixedRowCount();
    const int row = fixed + std::max(FindStockRow(kept), 0);
    if (!grid_.IsRowSelected(row)) grid_.ClearSelection(FALSE);
    grid_.SelectRow(row);
  }

  // Rows in, the grid sized to them (at least minimumRows data rows).
  void TakeRows(const Row* rows, int count, int minimumRows) {
    rows_.assign(rows, rows + std::max(count, 0));
    indexStale_ = true;
    grid_.SetSize(grid_.GetFixedRowCount() + std::max(RowCount(), minimumRows), grid_.GetColumnCount());
    grid_.RecalcSizes();
  }
  void RowsChanged() { indexStale_ = true; }
  // A row was pushed at the end: the stock index stays usable.
  void RowAppended() {
    if (!indexStale_ && !rows_.empty()) index_.emplace(rows_.back().stock, RowCount() - 1);
  }

  // The end of a row replacement: with the chat link the saved top row
  // (when the rows reach it), else the first row and column; the sort
  // redone, and the kept stock's row current.
  void PlaceNewRows(bool linked, IStockObject* kept) {
    if (linked && savedTopRow_ >= 0 && RowCount() >= savedTopRow_) {
      grid_.SetTopRow(savedTopRow_);
    } else {
      grid_.SetTopRow(grid_.GetFixedRowCount());
      grid_.SetLeftCol(0);
    }
    SortAll(sortColumn_ >= 1 ? sortColumn_ : -1);
    SelectKeptRow(kept);
    InvalidateGrid();
  }

  // The five-item state (tags 255 to 251) of the lists that restore their
  // top row and stock with the next rows of a restored view.
  int SaveFiveItems(BYTE* buffer, int size, BYTE firstTag = 255) {
    FiveItemState s;
    s.topRow = uint32_t(grid_.GetTopRow());
    s.leftColumn = uint32_t(grid_.GetLeftCol());
    s.stockId = PoolStkIdOf(GetCurrentStock());
    s.sortColumn = uint32_t(sortColumn_);
    s.sortOrder = uint32_t(sortOrder_);
    return WriteFiveItemState(buffer, size, firstTag, s);
  }
  BOOL LoadFiveItems(const BYTE* data, int size, BOOL apply) {
    if (size == 0) return 1;
    FiveItemState s;
    if (!data || !ReadFiveItemState(data, size, 255, &s)) return 0;
    if (!apply) return 1;
    savedTopRow_ = int(s.topRow);
    savedStockId_ = s.stockId;
    grid_.SetLeftCol(int(s.leftColumn));
    sortColumn_ = int(s.sortColumn);
    sortOrder_ = s.sortOrder ? 1 : 0;
    SortRowsBy(sortColumn_, FALSE, nullptr, false);
    InvalidateGrid();
    return 1;
  }

  void InvalidateGrid() {
    if (grid_.m_hWnd) grid_.Invalidate(FALSE);
  }

  std::vector<Row> rows_;
  int savedTopRow_ = -1;
  uint32_t savedStockId_ = 0;
  // Index 0 sorts too (the favourites and signal lists).
  bool sortsFirstColumn_ = false;
  // A refresh sorts every row and leaves the current row and selection at
  // their row numbers; a header click keeps no stock.
  bool refreshKeepsRowNumbers_ = false;
  CStockGroupMenu* groupMenu_ = nullptr;

 private:
  struct SortContext {
    CPoolList* list;
    uint32_t id;
    BOOL ascending;
  };
  static int CompareThunk(const void* a, const void* b, void* user) {
    auto* ctx = static_cast<SortContext*>(user);
    return ctx->list->CompareRows(*static_cast<const Row*>(a), *static_cast<const Row*>(b), ctx->id, ctx->ascending);
  }

  mutable std::unordered_map<IStockObject*, int> index_;
  mutable bool indexStale_ = true;
};
