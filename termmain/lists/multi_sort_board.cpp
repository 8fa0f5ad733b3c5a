/*
 * Ranks the stocks of one market in nine tables and paints them as a 3 x 3 grid. OnData turns a
 * record into an entry under its StkID and marks the board dirty; Refresh then picks the market's
 * members, ranks them and invalidates the tables that changed. Paint sets the rectangles, the
 * glyph size and the header height, which hit testing and highlighting rely on. Tables are
 * addressed by id, with kLayout mapping grid cells to ids; a hit is stored as id + 1, so that 0
 * means none.
 */
#include "multi_sort_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app_fonts.h"
#include "dc.h"
#include "doc_view.h"
#include "names.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "stock_container.h"
#include "text_codec.h"
#include "trading_minutes.h"

namespace {

// The tables in the order of the 3 x 3 grid, column by column.
constexpr int kLayout[CMultiSortBoard::kTables] = {0, 1, 6, 2, 3, 7, 4, 5, 8};

// Indexed by table id, not by grid position, so the order must match kTableDefs.
const char* const kTitles[CMultiSortBoard::kTables] = {
    "今日涨幅%排名",   "今日跌幅%排名",   "5分钟涨幅%排名", "5分钟跌幅%排名",      "今日委比%前六名",
    "今日委比%后六名", "今日振幅%排名",   "今日量比排名",   "今日总金额排名(千元)",
};

// The keys of the entry the tables rank by.
enum Key { kChange, kChange5, kOrderRatio, kRange, kVolumeRatio, kTurnover, kKeys };

// Two tables can share a key and take opposite ends of it: ids 0 and 1 both rank by kChange, the
// second from the smallest up.
struct TableDef {
  Key key;
  bool smallest;
};
// By table id.
constexpr TableDef kTableDefs[CMultiSortBoard::kTables] = {
    {kChange, false},     {kChange, true},       {kChange5, false},
    {kChange5, true},     {kOrderRatio, false},  {kOrderRatio, true},
    {kRange, false},      {kVolumeRatio, false}, {kTurnover, false},
};

float KeyOf(const MultiSortEntry& e, Key k) {
  switch (k) {
    case kChange: return e.change;
    case kChange5: return e.change5;
    case kOrderRatio: return e.orderRatio;
    case kRange: return e.range;
    case kVolumeRatio: return e.volumeRatio;
    // A float holds about seven significant digits, so a large turnover is ranked and shown
    // rounded.
    case kTurnover: return float(e.turnover);
    default: return 0;
  }
}

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

bool EmptyRow(const MultiSortRow& r) { return r.stkId == 0 && r.price == 0; }

}  // namespace

// prev and base are compared with the scaled price and volume. Where a divisor is missing or
// almost zero, the ratio stays 0 from the initialisation, so a stock without static data still
// gets an entry.
MultiSortEntry MakeMultiSortEntry(const SortRecord& r, double prev, double base) {
  MultiSortEntry e{};
  e.stkId = r.m_header.m_dwStockId;
  // The low three bits give the scale, and the divisor is 10 to the power s - 2: s = 3 gives 10, s
  // = 2 gives 1 and s = 0 gives 0.01. All the raw prices below go through the same divisor.
  const int s = r.m_header.m_wPriceWord & 7;
  double d = 1;
  for (int i = 2; i < s; ++i) d *= 10;
  for (int i = s; i < 2; ++i) d /= 10;
  const double price = r.m_nPrice / d;
  // Kept in thousandths, so 12.34 is stored as 12340; PaintTable divides by 1000 again.
  e.price = float(price * 1000);
  if (prev > 0.00001) e.change = float((price - prev) / prev * 100);
  const double p5 = r.m_nRecent[4] / d;
  if (p5 > 0.00001) e.change5 = float((price - p5) / p5 * 100);
  const int64_t buy = r.m_nValue1, sell = r.m_nValue2;
  // Runs from -100 to 100 for non-negative amounts: buy 300 against sell 100 gives 200 / 400, or
  // 50.
  if (buy + sell > 0) e.orderRatio = float(double(buy - sell) / double(buy + sell) * 100);
  const double high = r.m_nRising / d, low = r.m_nFalling / d;
  if (low > 0.00001) e.range = float((high - low) / low * 100);
  if (base > 0.00001) {
    const int m = TradedMinutesAt(r.m_header.m_dwTime);
    // Volume per minute so far over the average per minute, 0.004166667 being 1/240. A base of
    // 240000 is 1000 a minute, so 60000 traded at m = 29 is 2000 a minute and a ratio of 2. The +
    // 1 keeps the divisor above zero at minute 0.
    e.volumeRatio = float(double(r.m_nVolume) / (m + 1) / (base * 0.004166667));
  }
  e.turnover = r.m_nAmount / 1000;
  return e;
}

// 0 stands for a mode without a list type; Refresh does not fill the container for it.
int CMultiSortBoard::ListTypeOfMode(int mode) {
  switch (mode) {
    case 0: return CStockContainer::typeShA;
    case 1: return CStockContainer::typeShB;
    case 2: return CStockContainer::typeSzA;
    case 3: return CStockContainer::typeSzB;
    case 6: return CStockContainer::typeShBond;
    case 7: return CStockContainer::typeSzBond;
    case 9: return CStockContainer::typeA;
    default: return 0;
  }
}

// Mode 9 answers true here and for Shenzhen, since it covers both markets.
bool CMultiSortBoard::ModeHasShanghai(int mode) { return mode == 0 || mode == 1 || mode == 6 || mode == 9; }
bool CMultiSortBoard::ModeHasShenzhen(int mode) { return mode == 2 || mode == 3 || mode == 7 || mode == 9; }

CMultiSortBoard::CMultiSortBoard() = default;
CMultiSortBoard::~CMultiSortBoard() = default;

const MultiSortEntry* CMultiSortBoard::FindEntry(uint32_t stkId) const {
  auto it = entries_.find(stkId);
  return it == entries_.end() ? nullptr : &it->second;
}

void CMultiSortBoard::SetBounds(int left, int top, int right, int bottom) {
  bounds_ = RECT{left, top, right, bottom};
  const int w = right - left, h = bottom - top;
  // Each edge is computed from the full width, so neighbours share edges without gaps and the last
  // column takes the rounding: a width of 100 gives 0, 33, 66 and 100.
  const int xs[4] = {left, left + w / 3, left + w * 2 / 3, right};
  const int ys[4] = {top, top + h / 3, top + h * 2 / 3, bottom};
  for (int k = 0; k < kTables; ++k) {
    const int c = k / 3, r = k % 3;
    // Cells run down each column: k = 2 is column 0, row 2, and holds table 6.
    rects_[size_t(kLayout[k])] = RECT{xs[c], ys[r], xs[c + 1], ys[r + 1]};
  }
}

int CMultiSortBoard::OnData(int kind, RcvDataPacket* packet) {
  if (kind == DATAKIND_RESET) {
    tables_ = {};
    membersLoaded_ = false;  // a new day's static data
    if (owner_ && ::IsWindow(owner_->m_hWnd)) owner_->Invalidate(FALSE);
    return 0;
  }
  if (kind != DATAKIND_SORTBOARD || !packet || packet->m_nCount != 1 || !packet->m_pRecords) return 0;
  const auto& record = *static_cast<const SortRecord*>(packet->m_pRecords);
  double prev = 0, base = 0;
  CStockContainer& stocks = AfxGetStockContainer();
  // The index and the element reference are valid only under the lock, so the two values are
  // copied out before it is released.
  stocks.Lock();
  int index = -1;
  if (stocks.GetStockInfoByStkID(record.m_header.m_dwStockId, nullptr, &index)) {
    const CStockInfo& info = stocks.ElementAt(index);
    prev = info.m_fLast;
    base = info.m_fVolumeAverage;
  }
  stocks.UnLock();
  // Replaces the stock's earlier entry. Ranking is left to Refresh, so a burst of records costs
  // one rebuild.
  entries_[record.m_header.m_dwStockId] = MakeMultiSortEntry(record, prev, base);
  dirty_ = true;
  return 0;
}

void CMultiSortBoard::Refresh() {
  // Copied before the rebuild, so that the end of this method can tell which tables changed.
  const std::array<MultiSortTable, kTables> before = tables_;
  CStProfile& profile = AfxGetProfile();
  if (!dirty_ && profile.GetMultiSortMode() == builtMode_) return;
  builtMode_ = profile.GetMultiSortMode();
  dirty_ = false;
  // The market's members change with the market and with the day's
  // static data only, so the container is filled again then, and its
  // StkIDs are kept for the builds between.
  if (builtMode_ != membersMode_ || !membersLoaded_ || members_.empty()) {
    CStockContainer& members = AfxGetMultiSortContainer();
    if (const int type = ListTypeOfMode(builtMode_)) members.RetrieveFromStatic(type, "", 0, 0);
    members.Lock();
    members_.clear();
    for (int i = 0; i < members.GetSize(); ++i) members_.insert(members.ElementAt(i).GetStkID());
    members.UnLock();
    membersMode_ = builtMode_;
    membersLoaded_ = true;
  }

  // Only the six largest and six smallest of each key reach a table, so a
  // partial sort of each end stands for sorting the whole array.
  std::array<std::vector<MultiSortRow>, kKeys>& rows = rows_;
  for (auto& r : rows) {
    // clear keeps the capacity, so later builds reuse the memory of rows_.
    r.clear();
    r.reserve(entries_.size());
  }
  for (const auto& [id, e] : entries_) {
    // Goes through int64_t because converting a negative float straight to an unsigned type is
    // undefined. A price below one thousandth becomes 0 and is left out.
    const auto price = uint32_t(int64_t(e.price));
    if (price == 0 || !members_.count(id)) continue;
    for (int k = 0; k < kKeys; ++k) rows[size_t(k)].push_back(MultiSortRow{id, price, KeyOf(e, Key(k))});
  }
  for (int id = 0; id < kTables; ++id) {
    std::vector<MultiSortRow>& a = rows[size_t(kTableDefs[id].key)];
    MultiSortTable& t = tables_[size_t(id)];
    t.id = id;
    const size_t n = std::min<size_t>(a.size(), kRows);
    if (n == 0) continue;
    // Tables with the same key reorder the same vector in turn. That does no harm: partial_sort
    // accepts any starting order, and the earlier table's rows have already been copied out.
    if (kTableDefs[id].smallest) {
      std::partial_sort(a.begin(), a.begin() + long(n), a.end(),
                        [](const MultiSortRow& x, const MultiSortRow& y) { return x.key < y.key; });
    } else {
      std::partial_sort(a.begin(), a.begin() + long(n), a.end(),
                        [](const MultiSortRow& x, const MultiSortRow& y) { return x.key > y.key; });
    }
    std::copy(a.begin(), a.begin() + long(n), t.rows);
  }
  // The tables are up to date by now even without a window; just the repainting is skipped.
  if (!owner_ || !::IsWindow(owner_->m_hWnd)) return;
  for (int id = 0; id < kTables; ++id)
    if (std::memcmp(&before[size_t(id)], &tables_[size_t(id)], sizeof(MultiSortTable)) != 0)
      owner_->InvalidateRect(&rects_[size_t(id)], FALSE);
  owner_->UpdateWindow();
}

int CMultiSortBoard::RowHeight(int id) const {
  const RECT& t = rects_[size_t(id)];
  // The 23 is 20 pixels above the rows, as in RowTop, and 3 below. A table 300 high with a header
  // of 28 gives (300 - 28 - 23) / 6 = 41. A very small table gives zero or less, which callers
  // have to test for.
  return (t.bottom - header_ - t.top - 23) / kRows;
}

int CMultiSortBoard::RowTop(int id, int row) const {
  return rects_[size_t(id)].top + header_ + 20 + row * RowHeight(id);
}

// Takes a hit (id + 1), so callers must rule out 0 first, which would index before the array. The
// 36 is RowTop's 20 plus 16: with a glyph 16 high the frame runs from 5 above the row's top to 21
// below it.
RECT CMultiSortBoard::HighlightRect(int hit, int row) const {
  const RECT& t = rects_[size_t(hit - 1)];
  const int y = t.top + header_ + 36 + row * RowHeight(hit - 1);
  return RECT{t.left + 2, y - glyph_.cy - 5, t.right - 2, y + 5};
}

void CMultiSortBoard::Paint(CDC* dc, int left, int top, int right, int bottom) {
  // Comes first, because the highlight and the tables read the rectangles it sets.
  SetBounds(left, top, right, bottom);
  CFont* old = SelectFaceFont(dc, 16, "宋体");
  glyph_ = dc->GetTextExtent(CString("牛"));
  dc->SelectObject(old);
  // The header height comes from the title font, which the highlight and
  // the rows below it need first.
  old = SelectFaceFont(dc, 18, "宋体");
  header_ = dc->GetTextExtent(CString(kTitles[0])).cy + 10;
  dc->SelectObject(old);
  // Drawn ahead of the tables, so their text goes over the frame.
  if (hit_ > 0) {
    const RECT h = HighlightRect(hit_, row_);
    dc->Draw3dRect(&h, RGB(255, 255, 255), RGB(255, 255, 255));
  }
  for (int k = 0; k < kTables; ++k) PaintTable(dc, kLayout[k]);
}

void CMultiSortBoard::PaintTable(CDC* dc, int id) {
  const RECT t = rects_[size_t(id)];
  CFont* old = SelectFaceFont(dc, 18, "宋体");
  const CString title(kTitles[id]);
  header_ = dc->GetTextExtent(title).cy + 10;
  RECT band{t.left, t.top, t.right, t.top + header_};
  dc->Draw3dRect(&t, Colour(16), Colour(16));
  dc->Draw3dRect(&band, Colour(16), Colour(16));
  dc->SetBkColor(Colour(15));
  // Stays in force for the row texts too, which therefore fill their own background.
  dc->SetBkMode(OPAQUE);
  dc->SetTextColor(Colour(1));
  dc->DrawText(title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SelectObject(old);

  const int r = RowHeight(id);
  if (r < 1) return;
  old = SelectFaceFont(dc, 16, "宋体");
  const int priceRight = t.left + int(0.56 * (t.right - t.left));
  CStockContainer& stocks = AfxGetStockContainer();
  const MultiSortTable& table = tables_[size_t(id)];
  for (int i = 0; i < kRows; ++i) {
    const int y = RowTop(id, i);
    const MultiSortRow& row = table.rows[i];
    if (EmptyRow(row)) {
      dc->SetTextColor(Colour(25));
      dc->SetTextAlign(TA_LEFT);
      dc->TextOut(t.left + 8, y, "-");
      dc->SetTextAlign(TA_RIGHT);
      dc->TextOut(priceRight, y, "-");
      dc->TextOut(t.right - 8, y, "-");
      dc->SetTextAlign(TA_LEFT);
      continue;
    }
    CStockInfo info;
    // Held just long enough to copy the stock's info, not while drawing.
    stocks.Lock();
    const BOOL known = stocks.GetStockInfoByStkID(row.stkId, &info);
    stocks.UnLock();
    if (!known) continue;
    // The board subscribes no quotes: the price is the row's own, shown
    // and coloured as the stock's.
    info.m_fClose = float(row.price / 1000.0);
    dc->SetTextAlign(TA_LEFT);
    dc->SetTextColor(AfxGetVariantColor(2, info));
    dc->TextOut(t.left + 8, y, CString(wp::FromCodePage(info.GetStockName()).c_str()));
    dc->SetTextAlign(TA_RIGHT);
    dc->SetTextColor(AfxGetVariantColor(4, info));
    dc->TextOut(priceRight, y, CString(AfxGetVariantDispString(4, info, nullptr, FALSE).c_str()));
    char key[32];
    // Id 7 is a plain ratio and id 8 an amount in thousands; the others are percentages, so 3.456
    // prints as 3.46%.
    const char* format = id == 7 ? "%.2f" : id == 8 ? "%.0f" : "%.2f%%";
    std::snprintf(key, sizeof key, format, double(row.key));
    dc->SetTextColor(Colour(row.key >= 0 ? 17 : 18));
    dc->TextOut(t.right - 8, y, CString(key));
    dc->SetTextAlign(TA_LEFT);
  }
  dc->SelectObject(old);
}

void CMultiSortBoard::InvalidateRow(int hit, int row) {
  if (hit <= 0 || !owner_ || !::IsWindow(owner_->m_hWnd)) return;
  RECT r = HighlightRect(hit, row);
  // The frame's pixels of Draw3dRect reach the rectangle's right and
  // bottom edges less one; the band is invalidated whole.
  owner_->InvalidateRect(&r, FALSE);
}

// Finds the table and row under the point and makes them the selection; a point outside the rows
// clears it. The previous selection is saved first, so both the old and the new frame can be
// invalidated.
void CMultiSortBoard::HitTest(int x, int y) {
  previousHit_ = hit_;
  previousRow_ = row_;
  int hit = 0, row = 0;
  for (int k = 0; k < kTables && !hit; ++k) {
    const int id = kLayout[k];
    const RECT& t = rects_[size_t(id)];
    // Right and bottom edges are excluded, so a point on a shared edge belongs to one table.
    if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) continue;
    const int r = RowHeight(id);
    if (r <= 0) continue;
    for (int i = 0; i < kRows; ++i) {
      const int top = RowTop(id, i);
      if (y >= top && y < top + r) {
        hit = id + 1;
        row = i;
        break;
      }
    }
  }
  hit_ = hit;
  row_ = row;
  // A click that clears the selection still takes the old highlight off.
  InvalidateRow(previousHit_, previousRow_);
  InvalidateRow(hit_, row_);
}

void CMultiSortBoard::OpenSelected(int x, int y) {
  HitTest(x, y);
  if (hit_ <= 0 || row_ > kRows - 1) return;
  const MultiSortRow& row = tables_[size_t(hit_ - 1)].rows[row_];
  // An empty row or a StkID with its top bit set opens nothing, though HitTest has already moved
  // the highlight.
  if (EmptyRow(row) || int32_t(row.stkId) < 0) return;
  CStockInfo info;
  CStockContainer& stocks = AfxGetStockContainer();
  stocks.Lock();
  const BOOL known = stocks.GetStockInfoByStkID(row.stkId, &info);
  stocks.UnLock();
  if (!known) return;
  auto* view = dynamic_cast<CView*>(owner_);
  CDocument* doc = view ? view->GetDocument() : nullptr;
  // Only a stock that opens leaves the board in the history.
  if (view) QuoteListShell().AppendViewHistory(doc, view->GetRuntimeClass());
  CStProfile& profile = AfxGetProfile();
  // The chart call receives just the document, so the current stock and the chart count are set in
  // the profile beforehand.
  profile.SetCurrentStockByMarketStkCode(info.GetStockMarketCode(), FALSE);
  profile.SetRealTimeChartCount(1);
  QuoteListShell().ShowIntradayMinuteChart(doc);
}
