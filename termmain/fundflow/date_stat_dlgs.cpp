// The statistics of an interval of K-line bars: each button asks the
// service again for the days of the interval.
#include <algorithm>
#include <cstring>

#include "fund_figures.h"
#include "interval_stat_dlgs.h"
#include "database.h"
#include "kline_dialogs.h"
#include "kline_helpers.h"
#include "kline_records.h"
#include "net_async_request.h"
#include "profile.h"
#include "stock_objects.h"
#include "string_printf.h"
#include "tech_parameters.h"
#include "terminal_globals.h"

using quill::StringPrintf;

namespace {

std::string DateText(const char* label, uint32_t date) {
  // Splits a date kept as yyyymmdd: for 20240315 the year is 2024, the month 315 / 100 = 3 and the
  // day 15.
  return StringPrintf("%s%04d-%02d-%02d", label, int(date / 10000), int(date % 10000 / 100), int(date % 100));
}

const kdata_t* Bar(IKDataObject* kdata, int i) {
  // An index outside the data gives null, so callers can probe neighbours and failed lookups
  // without checking the range first.
  return i >= 0 && i < kdata->GetSize() ? kdata->ElementAt(i) : nullptr;
}

// The close of the bar before the first one, or its open for the first bar.
float BaseOf(IKDataObject* kdata, int first) {
  const kdata_t* bar = Bar(kdata, first);
  // With no bar at all the base stays 0, which the callers turn into a change of 0 instead of
  // dividing by it.
  float base = bar ? bar->m_fOpen : 0;
  if (const kdata_t* before = first > 0 ? Bar(kdata, first - 1) : nullptr) base = before->m_fClose;
  return base;
}

}  // namespace

// ---- CDateStatDlg ----

CDateStatDlg::CDateStatDlg(UINT templateId, KLineIntervalContext* context, CWnd* parent)
    : CIntervalStatDlg(templateId, parent), context_(context) {}

const char* CDateStatDlg::MarketCode() const {
  // Each link of the chain may be missing; an empty code or a stock id of 0 then stands for no
  // stock.
  IStockObject* stock = context_ && context_->context ? context_->context->stock : nullptr;
  return stock ? stock->GetStockMarketCode() : "";
}

uint32_t CDateStatDlg::StockId() const {
  IStockObject* stock = context_ && context_->context ? context_->context->stock : nullptr;
  return stock ? stock->GetStkID() : 0;
}

bool CDateStatDlg::HasSink() const { return context_ && context_->sink; }

void CDateStatDlg::RequestRedraw() {
  if (HasSink()) context_->sink->RequestRedraw();
}

// Returned by reference, so writing to a bound moves the interval in the shared context itself.
// Without a context the writes land in none_ and affect nothing else.
int& CDateStatDlg::StartBound() { return context_ ? context_->first : none_; }
int& CDateStatDlg::EndBound() { return context_ ? context_->last : none_; }

bool CDateStatDlg::EndCanGrow() const {
  IKDataObject* kdata = context_ && context_->context ? context_->context->kdata : nullptr;
  // The last bar may move on only while another follows it: with 100 bars, 98 can grow and 99
  // cannot.
  return kdata && context_->last <= kdata->GetSize() - 2;
}

bool CDateStatDlg::IntervalDates(uint32_t* first, uint32_t* last, int* lo, int* hi) const {
  if (!context_ || !context_->context || !context_->context->stock || !context_->context->kdata) return false;
  IKDataObject* kdata = context_->context->kdata;
  // Callers use lo and hi from here on, not the context's own bounds, and may read the four
  // results only when true is returned.
  if (!OrderedBarInterval(context_->first, context_->last, kdata->GetSize(), lo, hi)) return false;
  *first = kdata->GetDate(*lo);
  *last = kdata->GetDate(*hi);
  return true;
}

void CDateStatDlg::RequestDays(std::initializer_list<int> kinds) {
  // Earlier requests are dropped first, even if no new one can be made, so that their replies are
  // not taken for the new interval.
  CancelPending();
  uint32_t first = 0, last = 0;
  int lo = 0, hi = 0;
  INetAsyncRequest* net = Net();
  if (!net || !IntervalDates(&first, &last, &lo, &hi)) return;
  for (int kind : kinds)
    KeepRequest(kind, net->RequestData(MarketCode(), kind, int(first), int(last), 1000000, 1, 1000000));
}

template <class Record>
std::vector<Record> CDateStatDlg::StockRecords(const RcvDataPacket* packet) const {
  std::vector<Record> out;
  const auto* records = static_cast<const Record*>(packet->m_pRecords);
  const uint32_t id = StockId();
  // Keeps the records of this stock in the order of the reply, so front and back are its first and
  // last days only if the reply runs by date. A packet without records gives an empty list.
  for (uint32_t i = 0; records && i < packet->m_nCount; ++i)
    if (records[i].m_dwStockId == id) out.push_back(records[i]);
  return out;
}

namespace {

// The days' flow summed class by class, as one record of the close.
SWav2CjData SumDays(const std::vector<SWav2CjData>& days) {
  SWav2CjData sum;
  // Fields that are not summed, such as the date, stay zero in the result.
  std::memset(static_cast<void*>(&sum), 0, sizeof sum);
  sum.m_dwTime = 150000;
  for (const SWav2CjData& d : days)
    for (int k = 0; k < 7; ++k) {
      SFundFlowGroup& s = sum.m_groups[k];
      const SFundFlowGroup& g = d.m_groups[k];
      // The counts are added as unsigned numbers because signed overflow is undefined in C++; a
      // sum that is too large wraps round.
      s.m_nCount1 = int32_t(uint32_t(s.m_nCount1) + uint32_t(g.m_nCount1));
      s.m_nVolume1 += g.m_nVolume1;
      s.m_nAmount1 += g.m_nAmount1;
      s.m_nCount2 = int32_t(uint32_t(s.m_nCount2) + uint32_t(g.m_nCount2));
      s.m_nVolume2 += g.m_nVolume2;
      s.m_nAmount2 += g.m_nAmount2;
    }
  return sum;
}

const float* Weights() { return AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights; }

}  // namespace

// The price figures of 455 and 463 over the days the reply holds.
void CDateStatDlg::WriteDayPriceTexts(uint32_t firstDate, uint32_t lastDate) {
  IKDataObject* kdata = context_ && context_->context ? context_->context->kdata : nullptr;
  if (!kdata) return;
  // The reply's dates are turned into positions in the chart's data, as the prices come from the
  // bars and not from the reply.
  const int i = kdata->GetAboutIndexByDate(firstDate);
  const int j = kdata->GetAboutIndexByDate(lastDate);
  if (!Bar(kdata, i)) return;
  const float base = BaseOf(kdata, i);
  const kdata_t* end = Bar(kdata, j);
  // A missing end bar gives a close of 0 and so a change of 0. With a base of 10.00 and a close of
  // 10.50 the change is 5%.
  const float close = end ? end->m_fClose : 0;
  // A zero base price gives 0, as a zero close does.
  const double change = close > 0.0001f && base > 0.0001f ? (close / base - 1.0) * 100.0 : 0.0;
  double volume = 0;
  for (int b = i; b <= j; ++b)
    if (const kdata_t* k = Bar(kdata, b)) volume += k->m_fVolume;
  // The whole volume is set against the figure of the last bar alone: 2,000,000 over 50,000,000
  // gives 4%. CRangeStatDlg adds up a quotient for each bar instead, so the two can differ for the
  // same interval.
  const double shares = end ? kdata->GetTQ(j) : 0;
  const double turnover = GuardedRatio(volume, shares) * 100.0;
  SetText(IDC_STAT_START, DateText("起始日期： ", firstDate));
  SetText(IDC_STAT_END, DateText("截止日期： ", lastDate));
  SetText(IDC_STAT_VOLUME, FormatStatValue(float(volume)));
  SetText(IDC_STAT_TURNOVER_VALUE, FormatStatValue(float(turnover)) + "%");
  SetText(IDC_STAT_CHANGE, FormatStatValue(float(change)) + "%");
}

// ---- 455 主力资金统计 ----

CMainFundStatDlg::CMainFundStatDlg(KLineIntervalContext* context, CWnd* parent)
    : CDateStatDlg(IDD_MAIN_FUND_STAT, context, parent) {}

void CMainFundStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  if (!TakeReply(kind, packet)) return;
  const std::vector<SWav2CjData> days = StockRecords<SWav2CjData>(packet);
  if (days.empty()) return;
  // The dates come from the records, so the texts cover the days that were actually delivered,
  // even if the interval asked for is longer.
  WriteDayPriceTexts(days.front().m_dwDate, days.back().m_dwDate);
  if (Pie()) Pie()->SetData(SumDays(days));
  Invalidate(FALSE);
}

// ---- 463 供求资金统计 ----

CSupplyDemandStatDlg::CSupplyDemandStatDlg(KLineIntervalContext* context, CWnd* parent)
    : CDateStatDlg(IDD_SUPPLY_DEMAND_STAT, context, parent) {}

void CSupplyDemandStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  if (!TakeReply(kind, packet)) return;
  const std::vector<SQuillCjData> days = StockRecords<SQuillCjData>(packet);
  if (days.empty()) return;
  WriteDayPriceTexts(days.front().m_dwDate, days.back().m_dwDate);
  float sums[6] = {};
  for (const SQuillCjData& d : days)
    for (int k = 0; k < 6; ++k) sums[k] += float(d.m_nValues[k]) * 0.1f;
  const float* w = Weights();
  // Weighting after the sum gives the same figure as weighting each day, apart from rounding.
  // Daily values of 250 and 150 become 25 + 15 = 40, and a weight of 1.5 makes that 60.
  for (int k = 0; k < 6; ++k) sums[k] *= w[k];
  if (Bars()) Bars()->SetData(sums);
  Invalidate(FALSE);
}

// ---- 466 区域统计 ----

CRangeStatDlg::CRangeStatDlg(KLineIntervalContext* context, CWnd* parent)
    : CDateStatDlg(IDD_RANGE_STAT, context, parent) {}

void CRangeStatDlg::Start() {
  // The order of these three calls matters. ComputePrices finds out whether index bars are
  // lacking, and RequestDays cancels what is pending, so an index request made before it would be
  // lost.
  ComputePrices();
  RequestDays({DATAKIND_FUNDFLOW_DAY, DATAKIND_FUNDACTION_DAY});
  if (indexMissing_) RequestIndexBars();
}

void CRangeStatDlg::RequestIndexBars() {
  const std::string code = IndexCodeOf(MarketCode());
  INetAsyncRequest* net = Net();
  IKDataObject* chart = context_ && context_->context ? context_->context->kdata : nullptr;
  if (code.empty() || !net || !chart) return;
  // The whole reply ends the index's history in the database, where the
  // index's stock object reads its bars from.
  const int kind = KLineKindOfPeriod(chart->GetKType());
  CStDatabase* db = AfxGetDB();
  // Asks only from the last date stored for this index and period, or from 0 when there is no
  // database.
  const int from = db ? int(db->GetLastDate(kind, code.c_str())) : 0;
  KeepRequest(kind, net->RequestItem(code.c_str(), kind, from, -1, 1, 1000000));
}

void CRangeStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  if (!TakeReply(kind, packet)) return;
  if (kind != int(DATAKIND_FUNDFLOW_DAY) && kind != int(DATAKIND_FUNDACTION_DAY)) {
    // The index's bars.
    uint32_t first = 0, last = 0;
    int lo = 0, hi = 0;
    // Only the index text is worked out again. Even if the index still ends too early, nothing
    // more is requested here, so a short reply cannot start a loop of requests.
    if (IntervalDates(&first, &last, &lo, &hi)) SetText(IDC_STAT_INDEX, IndexChangeText(lo, hi));
    return;
  }
  if (kind == int(DATAKIND_FUNDFLOW_DAY)) {
    const std::vector<SWav2CjData> days = StockRecords<SWav2CjData>(packet);
    if (days.empty()) return;
    if (Pie()) Pie()->SetData(SumDays(days));
  } else {
    const std::vector<SQuillCjData> days = StockRecords<SQuillCjData>(packet);
    if (days.empty()) return;
    SQuillCjData sum;
    std::memset(static_cast<void*>(&sum), 0, sizeof sum);
    // Added as unsigned for the same reason as the counts in SumDays. The raw sums are passed on,
    // without the weights the supply and demand dialog applies.
    for (const SQuillCjData& d : days)
      for (int k = 0; k < 6; ++k) sum.m_nValues[k] = int32_t(uint32_t(sum.m_nValues[k]) + uint32_t(d.m_nValues[k]));
    if (Wheel()) Wheel()->SetRecord(sum);
  }
  Invalidate(FALSE);
}

void CRangeStatDlg::ComputePrices() {
  for (UINT hidden : {IDC_STAT_PERSONAL, IDC_STAT_INSTITUTIONAL})
    if (CWnd* w = GetDlgItem(int(hidden))) w->ShowWindow(SW_HIDE);
  uint32_t first = 0, last = 0;
  int lo = 0, hi = 0;
  if (!IntervalDates(&first, &last, &lo, &hi)) return;
  IKDataObject* kdata = context_->context->kdata;
  // Both ends count: bars 10 to 14 are 5.
  const int n = hi - lo + 1;
  const float prev = BaseOf(kdata, lo);
  // Read without a null test, as is each bar in the loop, relying on IntervalDates having returned
  // bounds that lie inside the data.
  const float close = Bar(kdata, hi)->m_fClose;
  // The extremes start far outside ordinary prices, so that the first bar replaces both.
  double high = -9999999.0, low = 9999999.0, volume = 0, amount = 0, turnover = 0, weighted = 0;
  for (int b = lo; b <= hi; ++b) {
    const kdata_t* k = Bar(kdata, b);
    high = std::max(high, double(k->m_fHigh));
    low = std::min(low, double(k->m_fLow));
    volume += k->m_fVolume;
    amount += k->m_fAmount;
    // Each bar is measured against its own share figure, so a change of that figure within the
    // interval is taken into account.
    const double barTurnover = GuardedRatio(k->m_fVolume, kdata->GetTQ(b)) * 100.0;
    turnover += barTurnover;
    weighted += barTurnover * k->m_fClose;
  }
  // The mean close weighted by turnover: closes of 10 and 11 with turnovers of 2% and 3% give (20
  // + 33) / 5 = 10.6. With next to no turnover it is 0.
  const double balance = turnover > 0.00001 ? weighted / turnover : 0.0;
  // A zero previous price or volume gives 0, as the other quotients do.
  const double change = prev > 0.0001f ? (close / prev - 1.0) * 100.0 : 0.0;
  const double average = GuardedRatio(amount, volume);
  // The range is set against the price before the interval: a high of 12 and a low of 10 over a
  // base of 10 give 20%.
  const double amplitude = GuardedRatio(high - low, prev) * 100.0;
  const double floatShares = kdata->GetTQ(hi);
  SetText(IDC_STAT_START, DateText("起始日期:", first));
  SetText(IDC_STAT_END, DateText("截止日期:", last));
  SetText(IDC_STAT_COUNT, StringPrintf("统计个数:%d", n));
  SetText(IDC_STAT_FIRST_PRICE, StringPrintf("前 收 价:%.2f", double(prev)));
  // The figures are matched by position, so their order here must not change on its own.
  WritePriceFigures({high, low, double(close), average, change, volume, floatShares, turnover, amount, amplitude});
  SetText(IDC_STAT_BALANCE, StringPrintf("平 衡 价:%.2f", balance));
  SetText(IDC_STAT_INDEX, IndexChangeText(lo, hi));
}

std::string CRangeStatDlg::IndexChangeText(int lo, int hi) {
  const std::string label = "同期大盘涨跌幅:";
  // Cleared first, because the early returns below mean there is no index to ask for; in those
  // cases the label stands without a figure.
  indexMissing_ = false;
  const std::string code = IndexCodeOf(MarketCode());
  IStkReceiver* receiver = GetStkReceiver();
  if (code.empty() || !receiver) return label;
  IStockObject* index = receiver->GetStockByMarketCode(code.c_str());
  if (!index) return label;
  std::string text = label;
  // Assumed missing until bars that reach the interval's end are found, so an index without any
  // data object is requested too.
  indexMissing_ = true;
  IKDataObject* chart = context_->context->kdata;
  index->PrepareData2();
  if (IKDataObject* days = index->GetKData(chart->GetKType())) {
    // Looked up by date, since the index and the stock need not have the same number of bars and a
    // position in one means nothing in the other.
    const int i1 = days->GetAboutIndexByDate(chart->GetDate(lo));
    const int i2 = days->GetAboutIndexByDate(chart->GetDate(hi));
    if (i1 >= 0 && i2 >= 0) {
      const float base = BaseOf(days, i1);
      const kdata_t* end = Bar(days, i2);
      // With a base of 3000 and an end of 3060 this gives 2.00. A missing end bar or a zero base
      // gives 0.
      const double change = end && base > 0.0001f ? (end->m_fClose / base - 1.0) * 100.0 : 0.0;
      text = StringPrintf("%s%.2f％", label.c_str(), change);
    }
    // Bars that end before the interval are asked for; what they give
    // stands meanwhile.
    const int count = days->GetSize();
    indexMissing_ = count == 0 || days->GetDate(count - 1) < chart->GetDate(hi);
    // Both the bars and the stock object are released once the text is made; the early returns
    // above come before either is held.
    days->Release();
  }
  index->Release();
  return text;
}

INT_PTR RunKLineIntervalStat(KLineStatDialog which, KLineIntervalContext& interval, CWnd* parent) {
  // The dialogs run modally on the caller's own interval, so bounds moved in a dialog are still
  // moved when this returns. A value outside the three cases opens nothing and counts as
  // cancelled.
  switch (which) {
    case KLineStatDialog::kRange: {
      CRangeStatDlg dialog(&interval, parent);
      return dialog.DoModal();
    }
    case KLineStatDialog::kMainFund: {
      CMainFundStatDlg dialog(&interval, parent);
      return dialog.DoModal();
    }
    case KLineStatDialog::kSupplyDemand: {
      CSupplyDemandStatDlg dialog(&interval, parent);
      return dialog.DoModal();
    }
  }
  return IDCANCEL;
}
