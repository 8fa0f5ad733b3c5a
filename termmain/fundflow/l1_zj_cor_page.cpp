/*
 * Paints one day's fund flow as bars over a table and takes the day from one of three places: the
 * newest live record in current_, the daily records in history_, or the owner's stock series while
 * a past day is shown. Stock changes reset and reload these, data packets move them forward, and
 * the chart's cursor picks the bar. Those handlers only store state and invalidate; the summary is
 * worked out afresh at every full paint, so it follows whatever the state is by then.
 */
#include "l1_zj_cor_page.h"

#include <algorithm>
#include <cstring>

#include "back_buffer_dc.h"
#include "fund_table_draw.h"
#include "fundflow_resources.h"
#include "kline_helpers.h"
#include "kline_records.h"
#include "luopan_zj_wnd.h"
#include "profile.h"
#include "stock.h"
#include "stock_objects.h"
#include "string_printf.h"
#include "terminal_globals.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Strictly later by date, then by time. Equal stamps give false, so a repeat of the record already
// shown does not cause a repaint.
bool Later(const SWav2CjData& a, const SWav2CjData& b) {
  return a.m_dwDate != b.m_dwDate ? a.m_dwDate > b.m_dwDate : a.m_dwTime > b.m_dwTime;
}

// The day of a bar: minute periods pack the time into the date.
uint32_t BarDay(IKDataObject* kdata, int bar) {
  int date = int(kdata->GetDate(bar));
  const int type = kdata->GetKType();
  // The split leaves the bare date, the form in which the cursor's day is handed to the summary.
  if (type >= 1 && type <= 5) SplitPackedDateTime(unsigned(date), &date, nullptr);
  return uint32_t(date);
}

}  // namespace

CL1ZJCorPage::CL1ZJCorPage(IStockHolder* owner, DrawContext* chartLink, BOOL noChartLink)
    : CStockWnd(owner), chartLink_(chartLink), noChartLink_(noChartLink) {
  RegisterFundFlowResources();
  font_.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
}

void CL1ZJCorPage::RecalcLayout() {
  if (::IsWindow(m_hWnd)) GetClientRect(&client_);
}

void CL1ZJCorPage::OnStockChanged(BOOL force) {
  CStock* stock = GetStock();
  const int id = stock ? int(stock->GetStkID()) : -1;
  // The steps below throw away the current record and the cursor, so the same stock is passed over
  // unless forced. Having no stock counts as id -1.
  if (!force && id == GetLastStockId()) return;
  SetLastStockId(id);
  // -1 stands for no bar chosen yet; BuildSummary turns it into the last bar.
  cursor_ = -1;
  std::memset(static_cast<void*>(&current_), 0, sizeof current_);
  // A past day's stock is built up by its holder alone: the live store's
  // latest record belongs to another day and must not enter it.
  IStkReceiver* receiver = ShowsPastDay() ? nullptr : GetStkReceiver();
  // The object comes with a reference that the Release below gives back; latest is read before
  // that point.
  if (IStockObject* object = stock && receiver ? receiver->GetStockById(stock->GetStkID()) : nullptr) {
    int found = 0;
    const auto* latest = static_cast<const SWav2CjData*>(
        object->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, int(sizeof(SWav2CjData)), &found));
    if (latest && found > 0) {
      // The last of the found records is used, so with 3 found it is latest[2]. It goes into the
      // stock's minute series as well as into current_.
      stock->GetKDataWav2CJFenshi().InsertSort(latest[found - 1]);
      current_ = latest[found - 1];
    }
    object->Release();
  }
  if (chartLink_) LoadHistory();
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CL1ZJCorPage::SubscribeData(ISubscriptionCollector* collector, int param) {
  CStock* stock = GetStock();
  IStkReceiver* receiver = GetStkReceiver();
  // While a past day is shown nothing is subscribed, just as OnData takes no minute records then.
  if (!collector || !stock || !receiver || ShowsPastDay()) return;
  if (IStockObject* object = receiver->GetStockById(stock->GetStkID())) {
    collector->AddStock(param, object, DATAKIND_FUNDFLOW_MIN, 0);
    object->Release();
  }
}

void CL1ZJCorPage::OnData(int kind, RcvDataPacket* packet) {
  // The reset is handled before the packet is tested because it needs none. The zeroed record has
  // date 0, so the next record with a real date counts as later and is accepted.
  if (kind == int(DATAKIND_RESET)) {
    std::memset(static_cast<void*>(&current_), 0, sizeof current_);
    if (::IsWindow(m_hWnd)) Invalidate(FALSE);
    return;
  }
  // The packet must carry the announced kind itself, since its records are cast below to that
  // kind's structure.
  if (!packet || packet->m_nKind != uint32_t(kind)) return;
  // A daily packet serves only as a signal: its records are not read here, the history is loaded
  // again through the chart's stock.
  if (kind == int(DATAKIND_FUNDFLOW_DAY)) {
    if (chartLink_) {
      LoadHistory();
      if (::IsWindow(m_hWnd)) Invalidate(FALSE);
    }
    return;
  }
  if (kind != int(DATAKIND_FUNDFLOW_MIN) || !packet->m_pRecords || ShowsPastDay()) return;
  // The id -1 for no stock becomes 4294967295 in this unsigned comparison.
  const uint32_t id = uint32_t(GetLastStockId());
  const auto* records = static_cast<const SWav2CjData*>(packet->m_pRecords);
  bool changed = false;
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    // The page follows the day forward only: an older record is a late
    // one, never a correction.
    if (records[i].m_dwStockId != id || !Later(records[i], current_)) continue;
    // Each accepted record is the mark for the next one. Times 93100, 93000 and 93200 of one day
    // end on 93200, with the middle one skipped.
    current_ = records[i];
    changed = true;
  }
  if (changed && ::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CL1ZJCorPage::OnChartCursorChanged() {
  if (!chartLink_) return;
  cursor_ = ChartSelectedBar(chartLink_);
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CL1ZJCorPage::LoadHistory() {
  // Cleared first, so that an early return leaves an empty history and not the one of the previous
  // stock.
  history_.clear();
  if (!chartLink_ || !chartLink_->stock) return;
  ISubscriptionCollector* collector = GetSubscriptionCollector();
  if (!collector || !collector->IsKindAvailable(chartLink_->stock->GetStockMarketCode(), 104)) return;
  int count = 0;
  const auto* stored = static_cast<const SWav2CjData*>(
      chartLink_->stock->LoadData(DATAKIND_FUNDFLOW_DAY, int(sizeof(SWav2CjData)), &count));
  if (stored && count > 0) history_.assign(stored, stored + count);
  // Ordered by date alone; the stable sort keeps records of the same date in their stored order.
  std::stable_sort(history_.begin(), history_.end(),
                   [](const SWav2CjData& a, const SWav2CjData& b) { return a.m_dwDate < b.m_dwDate; });
}

FundFlowSummary CL1ZJCorPage::BuildSummary() {
  SummaryQuery q;
  q.chartMode = !noChartLink_;
  IKDataObject* kdata = chartLink_ ? chartLink_->kdata : nullptr;
  q.hasChartData = kdata != nullptr;
  if (q.chartMode && kdata) {
    // A paint before any cursor move settles on the last bar and keeps it, which is why this
    // method is not const. An empty series gives 0 - 1 = -1 again, and the cursor's date is then
    // 0.
    if (cursor_ == -1) cursor_ = kdata->GetSize() - 1;
    q.cursorDate = cursor_ >= 0 ? BarDay(kdata, cursor_) : 0;
    IStkReceiver* receiver = GetStkReceiver();
    q.tradeDate = receiver ? receiver->GetTradeDate() : 0;
  }
  return BuildFundFlowSummary(history_, CurrentRecord(), q);
}

bool CL1ZJCorPage::ShowsPastDay() const {
  IStockHolder* owner = GetOwnerHolder();
  return !chartLink_ && owner && owner->IsHistoryMode();
}

SWav2CjData CL1ZJCorPage::CurrentRecord() const {
  if (!ShowsPastDay()) return current_;
  // The holder moves its stock's series through the day (a replay cuts it
  // back as well as forward): its last record is the day as shown.
  SWav2CjData last{};
  // The owner needs no test here, because ShowsPastDay has just found it to be non-null. A missing
  // stock or an empty series leaves the zeroed record.
  CStock* stock = GetOwnerHolder()->GetStock();
  if (stock && stock->GetKDataWav2CJFenshi().GetSize() > 0) {
    const CKDataWav2CJ& series = stock->GetKDataWav2CJFenshi();
    last = series.ElementAt(series.GetSize() - 1);
  }
  return last;
}

std::string CL1ZJCorPage::FormatCell(int row, int group, const FundFlowSummary& s) const {
  return FormatFundCell(row, group == 0 ? s.main : s.retail, s.main, s.retail);
}

void CL1ZJCorPage::Draw(CDC* dc) {
  // Reading the client size here keeps the paint independent of an earlier layout call.
  RecalcLayout();
  const RECT& r = client_;
  if (r.right <= r.left || r.bottom <= r.top) return;
  dc->FillSolidRect(&r, Colour(15));
  CFont* oldFont = dc->SelectObject(&font_);
  DrawLine(dc, r.left, r.top + 25, r.right, r.top + 25, Colour(17), 1, PS_DOT);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(42));
  RECT title{r.left, r.top, r.right, r.top + 25};
  dc->DrawText("成交资金流向分析（T+0）", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // A page that needs a chart but has none shows its title only. The old font goes back first, as
  // font_ must not stay selected in the device context.
  if (!noChartLink_ && !chartLink_) {
    dc->SelectObject(oldFont);
    return;
  }
  DrawLine(dc, r.left, r.top + 1, r.right, r.top + 1, Colour(17), 1, PS_SOLID);

  const FundFlowSummary s = BuildSummary();
  // A date of 0 leaves the row blank, and a time of 0 leaves the date alone. A time of 93005
  // splits into 9, 30 and 5 and reads 09:30:05.
  if (s.date) {
    std::string text = quill::StringPrintf("%04d年%02d月%02d日", int(s.date / 10000), int(s.date % 10000 / 100),
                                           int(s.date % 100));
    if (s.time)
      text = quill::StringPrintf("%s %02d:%02d:%02d", text.c_str(), int(s.time / 10000), int(s.time % 10000 / 100),
                                 int(s.time % 100));
    RECT dateRow{r.left, r.top + 26, r.right, r.top + 51};
    dc->DrawText(text.c_str(), -1, &dateRow, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }

  // The table's measures follow from the font: text 12 high gives rows of 16, and four rows take
  // up the bottom 64.
  const int rowH = dc->GetTextExtent("中", -1).cy + 4;
  const int tableTop = r.bottom - 4 * rowH;
  const int x0 = r.left + dc->GetTextExtent("买入金额金额", -1).cx + 14;
  const FundColumns columns = PageColumns(x0, r.right - 10, dc->GetTextExtent("果中", -1).cx);
  // The bars stand on the names' row just above the table and may reach
  // the date row.
  const int baseY = tableTop - rowH;
  // For a client from 0 to 300 with rows of 16, the table starts at 236, the bars stand on 220 and
  // may be 220 - 51 = 169 high.
  const int height = baseY - (r.top + 51);
  // Both groups share one scale, which also covers each amount before its change. An amount of 500
  // with a change of -80 was 580 before, so 580 has to fit.
  double max = 0;
  for (const FundFlowEntry* e : {&s.main, &s.retail})
    for (int64_t v : {e->buyAmount, e->sellAmount, e->buyAmount - e->buyChange, e->sellAmount - e->sellChange})
      max = std::max(max, double(v));
  DrawFundBars(dc, columns, baseY, height, max, rowH, s.main, s.retail, 1);
  DrawFundTable(dc, r.left, r.right, tableTop, rowH, columns, s.main, s.retail);
  dc->SelectObject(oldFont);
}

void CL1ZJCorPage::OnMouseMove(UINT flags, CPoint point) {
  Invalidate(FALSE);
  CStockWnd::OnMouseMove(flags, point);
}

BOOL CL1ZJCorPage::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return CStockWnd::OnSetCursor(wnd, hitTest, message);
}
