/*
 * Keeps one pool's records in two copies, all_ with what was received and rows_ with what the grid
 * shows, and paints the strip above the grid. UpsertSignals tests and merges records into both;
 * SetRows replaces everything and lets RebuildShown pick the rows by filter_. Clicks on the
 * strip's boxes end in RebuildShown too. LoadState remembers the scroll position and stock it
 * restored, so that SetRows can apply them again. SetMode empties both copies, so records must be
 * supplied again after it.
 */
#include "signal_list.h"

#include <algorithm>

#include "dc.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "resources.h"
#include "text_codec.h"

namespace {

constexpr int kStripInset = 10;
constexpr int kBoxSize = 16;
constexpr int kCounterGap = 5;

// RegisterWindowMessage gives the same number for the same string throughout a session, so the
// parent must register this exact text to recognise the message.
UINT ZoomMessage() {
  static const UINT message = RegisterWindowMessage("WM_CHILD_ZOOM");
  return message;
}

bool Inside(const RECT& r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CJLSignalList::CJLSignalList(SignalListOwner* owner, const char* title, int pool)
    : owner_(owner), title_(title ? title : ""), pool_(pool) {
  // The sort column is a position, not a column id: position 1 is id 47 (the signal kind) in
  // signal mode and id 6 (the code) in holding mode.
  sortColumn_ = 1;
  sortOrder_ = 0;
  sortsFirstColumn_ = true;
  refreshKeepsRowNumbers_ = true;
  zoomIcon_ = LoadIcon(FlowModule(), MAKEINTRESOURCE(kZoomIcon));
}

// ---- records ----

bool CJLSignalList::KindFromFlags(InfoSignalRecord* record) const {
  if (pool_ < 1 || pool_ > 3) return false;
  // Each pool owns two neighbouring bits, red below green: 4 and 8 for pool 1, 16 and 32 for pool
  // 2, 64 and 128 for pool 3. Testing green first lets it win when both are set.
  const int shift = 2 * (pool_ - 1);
  if (record->signalFlags & (8u << shift)) {
    record->kind = InfoSignalRecord::kTurnGreen;
    return true;
  }
  if (record->signalFlags & (4u << shift)) {
    record->kind = InfoSignalRecord::kTurnRed;
    return true;
  }
  return false;
}

// Pools 1, 2 and 3 give the bits 2, 4 and 8. Another pool gives 0, which matches no record.
uint32_t CJLSignalList::HoldingBit() const { return pool_ >= 1 && pool_ <= 3 ? 2u << (pool_ - 1) : 0u; }

void CJLSignalList::UpsertSignal(const InfoSignalRecord& record) { UpsertSignals(&record, 1); }

void CJLSignalList::UpsertSignals(const InfoSignalRecord* records, int count) {
  bool added = false, any = false;
  for (int i = 0; i < count; ++i) {
    InfoSignalRecord r = records[i];
    if (mode_ == kSignalMode) {
      if (!KindFromFlags(&r)) continue;
    } else if (!(r.holdingFlags & HoldingBit())) {
      continue;
    }
    any = true;
    added |= StoreSignal(r);
  }
  if (!any) return;
  // Only new rows change the grid's size and call for a sort; a record that replaces a shown row
  // keeps its place until the next sort.
  if (added) {
    RowsChanged();
    grid_.SetSize(grid_.GetFixedRowCount() + RowCount(), grid_.GetColumnCount());
    grid_.RecalcSizes();
    SortRowsBy(sortColumn_, FALSE, nullptr, false);
  }
  InvalidateStrip();
  InvalidateGrid();
}

bool CJLSignalList::StoreSignal(const InfoSignalRecord& r) {
  if (const auto it = allIndex_.find(r.stock); it != allIndex_.end()) {
    all_[it->second] = r;
  } else {
    // The new position is all_.size() before the push_back, so these two statements must keep
    // their order.
    allIndex_.emplace(r.stock, all_.size());
    all_.push_back(r);
  }

  // rows_ holds copies, so the shown row is replaced as well as the entry in all_. A change
  // between red and green moves one from one counter to the other.
  if (const int at = FindStockRow(r.stock); at >= 0) {
    const int was = rows_[size_t(at)].kind;
    rows_[size_t(at)] = r;
    if (mode_ == kSignalMode && was != r.kind) {
      if (was == InfoSignalRecord::kTurnGreen && r.kind == InfoSignalRecord::kTurnRed) {
        --turnGreenCount_;
        ++turnRedCount_;
      } else if (was == InfoSignalRecord::kTurnRed && r.kind == InfoSignalRecord::kTurnGreen) {
        --turnRedCount_;
        ++turnGreenCount_;
      }
    }
    return false;
  }
  if (r.kind == InfoSignalRecord::kTurnRed) ++turnRedCount_;
  if (r.kind == InfoSignalRecord::kTurnGreen) ++turnGreenCount_;
  // Shown whatever the boxes say, until the next rebuild.
  rows_.push_back(r);
  RowAppended();
  return true;
}

void CJLSignalList::SetRows(const InfoSignalRecord* records, int count) {
  all_.assign(records, records + std::max(count, 0));
  allIndex_.clear();
  for (size_t i = 0; i < all_.size(); ++i) {
    KindFromFlags(&all_[i]);
    // emplace does not overwrite, so if a stock occurs twice the index keeps its first position.
    allIndex_.emplace(all_[i].stock, i);
  }
  RebuildShown();
  if (!PoolChatLinked()) return;
  // RebuildShown scrolled to the top left, so the position kept by LoadState is set after it; -1
  // stands for a value the state did not have.
  if (savedLeftColumn_ != -1) grid_.SetLeftCol(savedLeftColumn_);
  if (savedTopRow_ != -1) grid_.SetTopRow(savedTopRow_);
  if (const int at = FindStockRow(PoolStockById(savedStockId_)); at >= 0) {
    grid_.ClearSelection(FALSE);
    grid_.SelectRow(grid_.GetFixedRowCount() + at);
  }
  InvalidateGrid();
}

void CJLSignalList::RebuildShown() {
  turnRedCount_ = 0;
  turnGreenCount_ = 0;
  rows_.clear();
  if (mode_ == kHoldingMode) {
    rows_ = all_;
  } else if (filter_ != kShowNone) {
    for (const InfoSignalRecord& r : all_) {
      // Counting comes before the filter, so a box that is off still shows its number while the
      // other is on. With both off the loop is skipped and both counters read 0.
      if (r.kind == InfoSignalRecord::kTurnRed) ++turnRedCount_;
      if (r.kind == InfoSignalRecord::kTurnGreen) ++turnGreenCount_;
      // filter_ is compared with the kind directly, so kShowTurnRed and kShowTurnGreen must keep
      // the same numbers as the record's kTurnRed and kTurnGreen.
      if (filter_ == kShowBoth || filter_ == r.kind) rows_.push_back(r);
    }
  }
  RowsChanged();
  if (grid_.m_hWnd) {
    grid_.SetSize(grid_.GetFixedRowCount() + RowCount(), grid_.GetColumnCount());
    grid_.RecalcSizes();
    grid_.SetTopRow(grid_.GetFixedRowCount());
    grid_.SetLeftCol(0);
  }
  SortRowsBy(sortColumn_, FALSE, nullptr, false);
  InvalidateGrid();
  InvalidateStrip();
}

void CJLSignalList::UpdateQuotes(const StockMap<float>& values, int field) {
  auto apply = [&values, field](std::vector<InfoSignalRecord>& records) {
    for (InfoSignalRecord& r : records) {
      if (const auto it = values.find(r.stock); it != values.end()) {
        switch (field) {
          case 1: r.changePercent = it->second; break;
          case 2: r.price = it->second; break;
          case 3: r.supplyDemand = it->second; break;
          case 4: r.mainFunds = it->second; break;
          default: break;
        }
      }
      if (field == 2 && r.industry)
        if (const auto it = values.find(r.industry); it != values.end()) r.industryCurrent = it->second;
    }
  };
  // Both copies need the value: with only rows_ changed, the next RebuildShown would bring the old
  // quote back from all_.
  apply(all_);
  apply(rows_);
  InvalidateGrid();
}

void CJLSignalList::SetMode(int displayMode) {
  if (displayMode == mode_) return;
  all_.clear();
  allIndex_.clear();
  rows_.clear();
  RowsChanged();
  // mode_ is set before the columns are reset, because BuildColumns chooses the ids by it.
  mode_ = displayMode;
  ResetColumns();
  if (grid_.m_hWnd) {
    grid_.SetSize(grid_.GetFixedRowCount(), ColumnCount());
    grid_.SetSize(1, ColumnCount());
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(0);
    ApplyColumnWidths();
    grid_.SetLeftCol(0);
    grid_.SetTopRow(0);
  }
  RebuildShown();
  if (m_hWnd) Invalidate(FALSE);
}

void CJLSignalList::SelectStock(IStockObject* stock) {
  const int at = FindStockRow(stock);
  if (at < 0) return;
  // The grid is multi-select, so without this the earlier rows would stay selected beside the new
  // one.
  grid_.ClearSelection(FALSE);
  grid_.SelectRow(grid_.GetFixedRowCount() + at);
  InvalidateGrid();
}

// ---- columns and cells ----

void CJLSignalList::BuildColumns(std::vector<uint32_t>* ids) {
  if (mode_ == kSignalMode)
    *ids = {1, 47, 6, 2, 9, 3, 53, 54, 32775, 32776};
  else if (mode_ == kHoldingMode)
    *ids = {1, 6, 2, 73, 9, 3, 53, 74, 54, 32775, 32776};
  else
    *ids = {32775, 32776};
}

int CJLSignalList::GetColumnWidth(uint32_t id) {
  switch (id) {
    case 2: case 3: case 6: case 9: case 47: return 80;
    case 53: return 120;
    case 54: return 160;
    case 74: return 90;
    case 73: case 32775: return 100;
    case 32776: return 180;
    default: return 60;
  }
}

// No valuation of the industry (a target of 0) is no room rather than a
// fall of 100 %.
float CJLSignalList::IndustryRoom(const InfoSignalRecord& r) const {
  // Values up to 0.0001 count as missing, which also keeps the division away from zero. A current
  // value of 20 and a target of 25 give 5 / 20 * 100 = 25 %.
  if (r.industryCurrent <= 0.0001f || r.industryTarget <= 0.0001f) return 0.0f;
  return (r.industryTarget - r.industryCurrent) / r.industryCurrent * 100.0f;
}

float CJLSignalList::FloatingProfit(const InfoSignalRecord& r) const {
  // The cost is the turn-red price of this pool; a cost of 10 and a price of 12 give 20 %. A pool
  // outside 1 to 3 has no array entry and yields 0.
  const float cost = pool_ >= 1 && pool_ <= 3 ? r.turnRedPrice[pool_ - 1] : 0.0f;
  return cost > 0.0001f ? (r.price - cost) / cost * 100.0f : 0.0f;
}

uint32_t CJLSignalList::LastTurnRed(const InfoSignalRecord& r) const {
  return pool_ >= 1 && pool_ <= 3 ? r.turnRedDate[pool_ - 1] : 0u;
}

int CJLSignalList::GetCellText(int row, int column, CString* text, COLORREF* colour, int* isText, UINT* flags) {
  *isText = 1;
  if (row < 0 || row >= grid_.GetRowCount() || column < 0 || column >= ColumnCount()) return kCellOutside;
  *colour = PoolColour(kColourText);
  *flags = kAlignRight;
  if (row == 0) {
    *flags = kAlignCentre;
    *text = ColumnTitle(column);
    return kCellText;
  }
  const InfoSignalRecord* r = RowAt(row - 1);
  if (!r) return kCellOutside;
  const COLORREF change = PoolSignColour(r->changePercent);
  const uint32_t id = ColumnIdAt(column);
  switch (id) {
    case 1: text->Format("%d", row); break;
    case 2:
      *text = PoolText(r->stock ? r->stock->GetStockName() : nullptr);
      *flags = kAlignLeft;
      break;
    case 6: *text = PoolText(r->stock ? r->stock->GetStockCode() : nullptr); break;
    case 47:
      *isText = 0;
      // The icon id is returned in place of kCellText, with *isText at 0.
      if (r->kind == InfoSignalRecord::kTurnRed) return CELL_ICON_TURN_RED;
      if (r->kind == InfoSignalRecord::kTurnGreen) return CELL_ICON_TURN_GREEN;
      break;
    case 9:
      *text = FormatPoolNumber("%.02f", r->price);
      *colour = change;
      break;
    case 3:
      *text = FormatPoolNumber("%.02f", r->changePercent);
      *colour = change;
      break;
    case 53: *text = FormatPoolNumber("%.02f", IndustryRoom(*r)); break;
    case 54:
      *text = PoolText(r->industry ? r->industry->GetStockName() : nullptr);
      *flags = kAlignLeft;
      break;
    case 73:
      if (const uint32_t t = LastTurnRed(*r)) text->Format("%d", int(t));
      *flags = kAlignCentre;
      break;
    case 74: {
      const float profit = FloatingProfit(*r);
      *text = FormatPoolNumber("%.02f", profit);
      *colour = PoolSignColour(profit);
      break;
    }
    case 32775: case 32776: PoolFundCell(id, r->supplyDemand, r->mainFunds, text, colour); break;
    default: break;
  }
  return kCellText;
}

int CJLSignalList::CompareRows(const InfoSignalRecord& a, const InfoSignalRecord& b, uint32_t id, BOOL ascending) {
  int c = 0;
  switch (id) {
    case 2: c = ComparePoolNames(a.stock, b.stock); break;
    case 6: c = ComparePoolCodes(a.stock, b.stock); break;
    case 3: c = ComparePoolNumber(a.changePercent, b.changePercent); break;
    case 9: c = ComparePoolNumber(a.price, b.price); break;
    case 47: c = ComparePoolNumber(uint32_t(a.kind), uint32_t(b.kind)); break;
    case 53: c = ComparePoolNumber(IndustryRoom(a), IndustryRoom(b)); break;
    case 54:
      // The order comes from the name stored in the record, while the cell shows the name of the
      // industry object.
      c = ComparePoolTextCase(PoolFieldBytes(a.industryName, sizeof a.industryName).c_str(),
                              PoolFieldBytes(b.industryName, sizeof b.industryName).c_str());
      break;
    case 73: c = ComparePoolNumber(LastTurnRed(a), LastTurnRed(b)); break;
    case 74: c = ComparePoolNumber(FloatingProfit(a), FloatingProfit(b)); break;
    case 32775: c = ComparePoolNumber(a.supplyDemand, b.supplyDemand); break;
    case 32776: c = ComparePoolNumber(a.mainFunds, b.mainFunds); break;
    default: break;
  }
  return Directed(c, ascending);
}

void CJLSignalList::SortByColumn(int column, BOOL toggle) { SortRowsBy(column, toggle, nullptr, false); }

void CJLSignalList::OnSelChanged(int row) {
  const InfoSignalRecord* r = RowAt(row - grid_.GetFixedRowCount());
  if (r && owner_) owner_->ShowStock(r->stock, pool_);
  InvalidateGrid();
}

// ---- the window ----

RECT CJLSignalList::GridArea(const RECT& client) {
  RECT grid = client;
  grid.top = std::min(client.top + kStripHeight, client.bottom);
  return grid;
}

void CJLSignalList::OnSize(UINT type, int cx, int cy) {
  RECT client{};
  GetClientRect(&client);
  CClientDC dc(this);
  CFont* old = dc.SelectObject(PoolListFont());
  // The width of one Chinese character in the list font is the unit: the title gets five of them,
  // the zoom area two and 2 pixels more.
  const int w = dc.GetTextExtent("中", -1).cx;
  dc.SelectObject(old);
  const int top = client.top;
  stripRect_ = {client.left + kStripInset, top + 2, client.right - kStripInset, top + kStripHeight};
  titleRect_ = {client.left + kStripInset, top + 2, client.left + kStripInset + 5 * w, top + kStripHeight};
  zoomRect_ = {client.right - 2 * w - 14, top + 2, client.right - 12, top + kStripHeight};
  const int x0 = titleRect_.right + 10;
  // The space between title and zoom icon is cut into fifths; the red box starts after one, the
  // green after three. With a client width of 600 and w = 16, x0 is 100, c is 444 / 5 = 88, and
  // the boxes start at 188 and 364.
  const int c = (zoomRect_.left - x0 - 10) / 5;
  redBox_ = {x0 + c, top + 5, x0 + c + kBoxSize, top + 29};
  greenBox_ = {x0 + 3 * c, top + 5, x0 + 3 * c + kBoxSize, top + 29};
  CPoolList::OnSize(type, cx, cy);
}

void CJLSignalList::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, PoolColour(kColourBackground));
  CPen line(PS_SOLID, 1, PoolColour(kColourSeparator));
  CPen* oldPen = dc.SelectObject(&line);
  dc.MoveTo(client.left, titleRect_.bottom - 1);
  dc.LineTo(client.right, titleRect_.bottom - 1);
  dc.SelectObject(oldPen);

  CFont* oldFont = dc.SelectObject(PoolListFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(PoolColour(kColourHighlight));
  RECT title = titleRect_;
  dc.DrawText(title_, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (zoomIcon_) dc.DrawIcon(zoomRect_.left, zoomRect_.top, zoomIcon_);
  if (mode_ == kSignalMode) {
    // Each box, then its counter up to the next box's place.
    const int c = (greenBox_.left - redBox_.left) / 2;
    struct Box {
      RECT box;
      bool ticked;
      const char* label;
      int count;
      int colour;
    };
    for (const Box& b : {Box{redBox_, showTurnRed_, "翻红", turnRedCount_, kColourRise},
                         Box{greenBox_, showTurnGreen_, "翻绿", turnGreenCount_, kColourFall}}) {
      RECT box{b.box.left, (b.box.top + b.box.bottom - kBoxSize) / 2, b.box.right,
               (b.box.top + b.box.bottom + kBoxSize) / 2};
      dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (b.ticked ? DFCS_CHECKED : 0));
      CString text;
      text.Format("%s %d", b.label, b.count);
      dc.SetTextColor(PoolColour(b.colour));
      // The label ends two fifths after its box begins, for red exactly where the green box
      // starts. In a narrow window max keeps the right edge from passing left of the label's
      // start.
      RECT label{b.box.right + kCounterGap, stripRect_.top, std::max(b.box.left + 2 * c, b.box.right + kCounterGap),
                 stripRect_.bottom};
      dc.DrawText(text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  dc.SelectObject(oldFont);
}

void CJLSignalList::InvalidateStrip() {
  if (!m_hWnd) return;
  RECT strip{};
  GetClientRect(&strip);
  strip.bottom = std::min(strip.bottom, strip.top + kStripHeight);
  InvalidateRect(&strip, FALSE);
}

void CJLSignalList::ToggleKind(bool turnRed) {
  bool& shown = turnRed ? showTurnRed_ : showTurnGreen_;
  shown = !shown;
  ShowFlagsChanged();
}

void CJLSignalList::ShowFlagsChanged() {
  filter_ = showTurnRed_ && showTurnGreen_ ? kShowBoth
            : showTurnRed_                 ? kShowTurnRed
            : showTurnGreen_               ? kShowTurnGreen
                                           : kShowNone;
  RebuildShown();
}

void CJLSignalList::OnLButtonDown(UINT flags, CPoint point) {
  if (Inside(zoomRect_, point)) {
    // The state flips before the message is sent, so a parent that asks IsZoomed while handling it
    // gets the new value. lParam carries this window when zooming in, 0 when going back.
    zoomed_ = !zoomed_;
    if (CWnd* parent = GetParent())
      parent->SendMessage(ZoomMessage(), 0, zoomed_ ? LPARAM(m_hWnd) : 0);
  } else if (mode_ == kSignalMode && Inside(redBox_, point)) {
    ToggleKind(true);
  } else if (mode_ == kSignalMode && Inside(greenBox_, point)) {
    ToggleKind(false);
  }
  CWnd::OnLButtonDown(flags, point);
}

BOOL CJLSignalList::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == kTurnRedBox || id == kTurnGreenBox) {
    ToggleKind(id == kTurnRedBox);
    return TRUE;
  }
  return CPoolList::OnCommand(wParam, lParam);
}

HBRUSH CJLSignalList::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  const int id = wnd ? wnd->GetDlgCtrlID() : 0;
  if (id != int(kTurnRedBox) && id != int(kTurnGreenBox)) return CPoolList::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(PoolColour(kColourText));
  const COLORREF colour = PoolColour(kColourBackground);
  // The returned brush is used after this handler ends, so it has to be a member. The old handle
  // is deleted first because a CBrush that still holds one cannot take another.
  if (!ctlBrush_.GetSafeHandle() || colour != ctlBrushColour_) {
    ctlBrush_.DeleteObject();
    ctlBrush_.CreateSolidBrush(colour);
    ctlBrushColour_ = colour;
  }
  return ctlBrush_;
}

// ---- state ----

int CJLSignalList::SaveState(BYTE* buffer, int size) {
  int at = 0;
  IStockObject* current = GetCurrentStock();
  // The column is saved by id because its position depends on the mode: id 6 is at 2 in signal
  // mode and at 1 in holding mode. Position 0 or one out of range is saved as 0.
  const uint32_t column = sortColumn_ > 0 && sortColumn_ < ColumnCount() ? ColumnIdAt(sortColumn_) : 0;
  // Without a current stock tag 251 is left out, and LoadState then selects nothing.
  if (current && !PutStateWord(buffer, size, &at, 251, current->GetStkID())) return -1;
  if (!PutStateWord(buffer, size, &at, 255, showTurnRed_ ? 1 : 0) ||
      !PutStateWord(buffer, size, &at, 254, showTurnGreen_ ? 1 : 0) ||
      !PutStateWord(buffer, size, &at, 253, uint32_t(grid_.GetLeftCol())) ||
      !PutStateWord(buffer, size, &at, 252, uint32_t(grid_.GetTopRow())) ||
      !PutStateWord(buffer, size, &at, 250, column) ||
      !PutStateWord(buffer, size, &at, 249, uint32_t(sortOrder_)))
    return -1;
  return at;
}

BOOL CJLSignalList::LoadState(const BYTE* data, int size, BOOL apply) {
  if (size == 0) return 1;
  TaggedWords w;
  if (!data || !ReadTaggedWords(data, size, 249, &w)) return 0;
  if (!apply) return 1;
  IStockObject* stock = w.Has(251) ? PoolStockById(w.Get(251)) : nullptr;
  bool rebuild = false;
  if (w.Has(255) && (w.Get(255) != 0) != showTurnRed_) {
    showTurnRed_ = w.Get(255) != 0;
    rebuild = true;
  }
  if (w.Has(254) && (w.Get(254) != 0) != showTurnGreen_) {
    showTurnGreen_ = w.Get(254) != 0;
    rebuild = true;
  }
  // This comes before the scroll position is set, because the rebuild scrolls to the top left.
  if (rebuild) ShowFlagsChanged();
  if (w.Has(253)) grid_.SetLeftCol(w.GetInt(253));
  if (w.Has(252)) grid_.SetTopRow(w.GetInt(252));
  // A missing tag gives -1, and a negative index keeps the sort column as it is.
  const int column = w.Has(250) ? ColumnIndexOf(w.Get(250)) : -1;
  if (w.Has(249)) sortOrder_ = w.Get(249) ? 1 : 0;
  SortRowsBy(column >= 0 ? column : sortColumn_, FALSE, nullptr, false);
  if (const int at = FindStockRow(stock); stock && at >= 0) {
    grid_.ClearSelection(FALSE);
    grid_.SelectRow(grid_.GetFixedRowCount() + at);
  }
  InvalidateGrid();
  // Kept for rows that arrive later: SetRows applies these three after each refill while
  // PoolChatLinked() holds.
  savedLeftColumn_ = w.Has(253) ? w.GetInt(253) : -1;
  savedTopRow_ = w.Has(252) ? w.GetInt(252) : -1;
  savedStockId_ = w.Has(251) ? w.Get(251) : 0;
  return 1;
}
