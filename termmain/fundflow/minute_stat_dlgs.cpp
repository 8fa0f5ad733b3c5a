// The statistics of an interval of the trading day's minutes: the dialogs
// ask once for the day's series and work out every move of a bound from
// what the chart's stock holds.
#include <algorithm>
#include <cstring>

#include "fund_figures.h"
#include "intraday_services.h"
#include "interval_stat_dlgs.h"
#include "market_time.h"
#include "merge_packet.h"
#include "minute_line_ctrl.h"
#include "net_async_request.h"
#include "profile.h"
#include "stock.h"
#include "stock_container.h"
#include "string_printf.h"
#include "tech_parameters.h"

using quill::StringPrintf;

namespace {

// Converts the stock's raw minutes into the points ScanMinutes takes, with the time as an hhmmss
// number. A count of zero or below gives an empty list.
std::vector<MinutePoint> MinutePoints(const minute_t* minutes, int count) {
  std::vector<MinutePoint> out;
  out.reserve(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const minute_t& m = minutes[i];
    out.push_back({quill::mkt::CstHms(m.m_time), m.m_fNew, m.m_fVolume, m.m_fAmount});
  }
  return out;
}

// Seconds are dropped: 93100 gives 9 and 3100 / 100 = 31, so the text ends in 09:31.
std::string TimeText(const char* label, int hms) {
  return StringPrintf("%s%02d:%02d", label, hms / 10000, hms % 10000 / 100);
}

const float* Weights() { return AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights; }

}  // namespace

// ---- CMinuteStatDlg ----

CMinuteStatDlg::CMinuteStatDlg(UINT templateId, MinuteStatContext* context, CWnd* parent)
    : CIntervalStatDlg(templateId, parent), context_(context) {}

// A dialog may have no context or a context without a stock. Both give null here, and the helpers
// below then answer with an empty code or an id of 0.
CStock* CMinuteStatDlg::Stock() const { return context_ ? context_->stock : nullptr; }

const char* CMinuteStatDlg::MarketCode() const { return Stock() ? Stock()->GetStockMarketCode() : ""; }
uint32_t CMinuteStatDlg::StockId() const { return Stock() ? Stock()->GetStkID() : 0; }
bool CMinuteStatDlg::HasSink() const { return context_ && context_->sink; }

void CMinuteStatDlg::RequestRedraw() {
  if (HasSink()) context_->sink->RequestRedraw();
}

// Returned by reference, so that moving a bound writes straight into the chart's context. Without
// a context both bounds share none_, which takes the writes harmlessly.
int& CMinuteStatDlg::StartBound() { return context_ ? context_->rangeStart : none_; }
int& CMinuteStatDlg::EndBound() { return context_ ? context_->rangeEnd : none_; }
// An end at index 239 can still move on, one at 240 cannot.
bool CMinuteStatDlg::EndCanGrow() const { return context_ && context_->rangeEnd < 240; }

int CMinuteStatDlg::T1() const { return MinuteIndexToTime(context_ ? context_->rangeStart : 0); }
int CMinuteStatDlg::T2() const { return MinuteIndexToTime(context_ ? context_->rangeEnd : 0); }

// Pulls out the times alone, so that one interval scan serves series with different record types.
// Positions are kept, which is why an index found in the result can be used on the series itself.
template <class Series>
std::vector<uint32_t> CMinuteStatDlg::TimesOf(const Series& series) {
  std::vector<uint32_t> times;
  times.reserve(size_t(series.GetSize()));
  for (int i = 0; i < series.GetSize(); ++i) times.push_back(series.ElementAt(i).m_dwTime);
  return times;
}

void CMinuteStatDlg::MergeAndCompute(int kind, RcvDataPacket* packet) {
  // The merge has to come first, because Compute reads the stock's series and never the packet.
  MergePacketIntoStock(Stock(), kind, packet);
  Compute();
  Invalidate(FALSE);
}

void CMinuteStatDlg::WritePriceTexts() {
  CStock* stock = Stock();
  if (!stock) return;
  CMinute& minutes = stock->GetMinute();
  const MinuteScan s = ScanMinutes(MinutePoints(minutes.GetData(), minutes.GetSize()),
                                   stock->GetStockInfo().m_fLast, T1(), T2());
  // The volumes are running totals, so the interval's share is their difference: 5000 at the end
  // and 1200 before the start give 3800.
  const double volume = double(s.volumeEnd) - double(s.volumeBefore);
  // Without a minute in the interval there is no close to compare.
  const double change = s.inside && s.base > 0.0001f ? (double(s.close) / s.base - 1.0) * 100.0 : 0.0;
  // A volume of 3800 on 1000000 tradable shares is 0.38 percent.
  const double turnover = GuardedRatio(volume, stock->GetStockInfo().m_fShareTradable) * 100.0;
  SetText(IDC_STAT_START, TimeText("起始时间：  ", T1()));
  SetText(IDC_STAT_END, TimeText("截止时间：  ", T2()));
  SetText(IDC_STAT_VOLUME, FormatStatValue(float(volume)));
  SetText(IDC_STAT_TURNOVER_VALUE, FormatStatValue(float(turnover)) + "%");
  SetText(IDC_STAT_CHANGE, FormatStatValue(float(change)) + "%");
}

void CMinuteStatDlg::FillFundPie() {
  CStock* stock = Stock();
  if (!stock || !Pie()) return;
  const CKDataWav2CJ& flow = stock->GetKDataWav2CJFenshi();
  int base = -1, end = -1;
  // Both indexes stay at -1 when the scan finds no record for them.
  ScanIntervalRecords(TimesOf(flow), T1(), T2(), &base, &end);
  SWav2CjData zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  // With no record before the interval there is nothing to take off, so the subtraction is
  // switched off. The zero record is still handed over, which keeps a base from an earlier
  // position of the bounds from lingering in the pie.
  Pie()->SetSubtractBase(base >= 0 ? TRUE : FALSE);
  Pie()->SetBase(base >= 0 ? flow.ElementAt(base) : zero);
  Pie()->SetData(end >= 0 ? flow.ElementAt(end) : zero);
}

// ---- 464 主力资金统计 ----

CMainFundMinuteStatDlg::CMainFundMinuteStatDlg(MinuteStatContext* context, CWnd* parent)
    : CMinuteStatDlg(IDD_MAIN_FUND_MINUTE_STAT, context, parent) {}

void CMainFundMinuteStatDlg::Start() {
  // Requests left from an earlier start are given up before the new one is kept.
  CancelPending();
  if (INetAsyncRequest* net = Net(); net && Stock())
    KeepRequest(DATAKIND_FUNDFLOW_MIN, net->RequestHistory(DATAKIND_FUNDFLOW_MIN, MarketCode(), 0, 0, 1, -1));
}

void CMainFundMinuteStatDlg::Compute() {
  WritePriceTexts();
  FillFundPie();
}

void CMainFundMinuteStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  // A packet that TakeReply turns down changes neither the stock nor the figures.
  if (TakeReply(kind, packet)) MergeAndCompute(kind, packet);
}

// ---- 465 供求资金统计 ----

CSupplyDemandMinuteStatDlg::CSupplyDemandMinuteStatDlg(MinuteStatContext* context, CWnd* parent)
    : CMinuteStatDlg(IDD_SUPPLY_DEMAND_MINUTE_STAT, context, parent) {}

void CSupplyDemandMinuteStatDlg::Start() {
  CancelPending();
  if (INetAsyncRequest* net = Net(); net && Stock())
    KeepRequest(DATAKIND_FUNDACTION, net->RequestHistory(DATAKIND_FUNDACTION, MarketCode(), 0, 0, 1, -1));
}

void CSupplyDemandMinuteStatDlg::Compute() {
  WritePriceTexts();
  CStock* stock = Stock();
  if (!stock || !Bars()) return;
  const CQuillCjData& day = stock->GetQuillCjData();
  int base = -1, end = -1;
  ScanIntervalRecords(TimesOf(day), T1(), T2(), &base, &end);
  float values[6] = {};
  const float* w = Weights();
  // Each value is the end record less the base record, in tenths, times its weight. An end of 300,
  // a base of 100 and a weight of 1.5 give (30 - 10) * 1.5 = 30. Without a base the end counts in
  // full; without an end all six stay 0.
  if (end >= 0)
    for (int k = 0; k < 6; ++k) {
      float v = float(day.ElementAt(end).m_nValues[k]) * 0.1f;
      if (base >= 0) v -= float(day.ElementAt(base).m_nValues[k]) * 0.1f;
      values[k] = v * w[k];
    }
  Bars()->SetScale(15.0f);
  Bars()->SetData(values);
}

void CSupplyDemandMinuteStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  if (TakeReply(kind, packet)) MergeAndCompute(kind, packet);
}

// ---- 466 区域统计 ----

CRangeMinuteStatDlg::CRangeMinuteStatDlg(MinuteStatContext* context, CWnd* parent)
    : CMinuteStatDlg(IDD_RANGE_STAT, context, parent) {}

void CRangeMinuteStatDlg::Start() {
  // Written before Compute, which may return early for want of a price and would then leave this
  // field without its caption.
  SetText(IDC_STAT_FIRST_PRICE, "开 盘 价:");
  for (UINT hidden : {IDC_STAT_PERSONAL, IDC_STAT_INSTITUTIONAL})
    if (CWnd* w = GetDlgItem(int(hidden))) w->ShowWindow(SW_HIDE);
  CancelPending();
  INetAsyncRequest* net = Net();
  if (net && Stock()) {
    // A stock with no index code sends no index request; the index line then shows its label
    // without a figure.
    const std::string index = IndexCodeOf(MarketCode());
    if (!index.empty()) KeepRequest(DATAKIND_MINUTE, net->RequestHistory(DATAKIND_MINUTE, index.c_str(), 0, 0, 1, -1));
    KeepRequest(DATAKIND_FUNDFLOW_MIN, net->RequestHistory(DATAKIND_FUNDFLOW_MIN, MarketCode(), 0, 0, 1, -1));
    KeepRequest(DATAKIND_FUNDACTION, net->RequestHistory(DATAKIND_FUNDACTION, MarketCode(), 0, 0, 1, -1));
  }
  // Shows at once what the stock already holds; each accepted reply computes again.
  Compute();
}

void CRangeMinuteStatDlg::OnStatData(int kind, RcvDataPacket* packet) {
  if (!TakeReply(kind, packet)) return;
  // The index's minutes stay in the dialog. Merging them as the other kinds are would put them
  // into the series of the chart's own stock.
  if (kind == int(DATAKIND_MINUTE)) {
    const auto* records = static_cast<const minute_t*>(packet->m_pRecords);
    indexMinutes_.assign(records, records ? records + packet->m_nCount : records);
    Compute();
    Invalidate(FALSE);
    return;
  }
  MergeAndCompute(kind, packet);
}

void CRangeMinuteStatDlg::Compute() {
  CStock* stock = Stock();
  if (!stock || !context_) return;
  CMinute& minutes = stock->GetMinute();
  const int t1 = T1(), t2 = T2();
  const MinuteScan s =
      ScanMinutes(MinutePoints(minutes.GetData(), minutes.GetSize()), stock->GetStockInfo().m_fLast, t1, t2);
  // Without a usable close nothing below runs, so the texts, the wheel and the pie keep what they
  // showed before.
  if (s.close <= 0.01f) return;
  // Both bounds count: from index 10 to 14 there are 5 minutes.
  const int n = context_->rangeEnd - context_->rangeStart + 1;
  const double volume = double(s.volumeEnd) - s.volumeBefore;
  const double amount = double(s.amountEnd) - s.amountBefore;
  const double change = s.base > 0.0001f ? (double(s.close) / s.base - 1.0) * 100.0 : 0.0;
  // The spread is measured against the base price: a high of 10.60, a low of 10.10 and a base of
  // 10.00 give 5 percent.
  const double amplitude = GuardedRatio(double(s.high) - s.low, s.base) * 100.0;
  const double shares = stock->GetStockInfo().m_fShareTradable;
  const double turnover = GuardedRatio(volume, shares) * 100.0;
  // The average price is amount over volume; an interval without trades gives 0 instead of a
  // division by zero.
  const double average = volume > 0 ? amount / volume : 0.0;
  SetText(IDC_STAT_START, TimeText("起始时间:", t1));
  SetText(IDC_STAT_END, TimeText("截止时间:", t2));
  SetText(IDC_STAT_COUNT, StringPrintf("统计个数:%d", n));
  SetText(IDC_STAT_FIRST_PRICE, StringPrintf("开 盘 价:%.2f", double(s.open)));
  WritePriceFigures({double(s.high), double(s.low), double(s.close), average, change, volume, shares, turnover, amount,
                     amplitude});
  SetText(IDC_STAT_INDEX, IndexChangeText());

  const CQuillCjData& day = stock->GetQuillCjData();
  int base = -1, end = -1;
  ScanIntervalRecords(TimesOf(day), t1, t2, &base, &end);
  SQuillCjData behaviour;
  std::memset(static_cast<void*>(&behaviour), 0, sizeof behaviour);
  // The subtraction works on a copy, so the stock's own record keeps its running totals. Unlike
  // the bars of the supply and demand dialog, these values are passed on without scaling or
  // weights. With no end record the wheel gets zeros.
  if (end >= 0) {
    behaviour = day.ElementAt(end);
    if (base >= 0)
      for (int k = 0; k < 6; ++k) behaviour.m_nValues[k] -= day.ElementAt(base).m_nValues[k];
  }
  if (Wheel()) Wheel()->SetRecord(behaviour);
  FillFundPie();
}

std::string CRangeMinuteStatDlg::IndexChangeText() {
  const std::string label = "同期大盘涨跌幅:";
  if (indexMinutes_.empty()) return label;
  const int t1 = T1(), t2 = T2();
  CStockInfo info;
  float base = 0;
  const std::string code = IndexCodeOf(MarketCode());
  // The index's own m_fLast is the starting base. It stays in use when the interval begins by
  // 93000 or when no index minute lies before its start.
  if (AfxGetStockContainer().GetStockInfoByMarketStkCode(code.c_str(), &info)) base = info.m_fLast;
  float end = 0;
  bool ended = false;
  for (const minute_t& m : indexMinutes_) {
    const int t = quill::mkt::CstHms(m.m_time);
    // Each earlier minute overwrites the base, so the last one before the start wins: for a start
    // at 100000 that may be 95900. This and the end price below rely on the minutes being in time
    // order.
    if (t1 > 93000 && t < t1) base = m.m_fNew;
    if (t <= t2) {
      end = m.m_fNew;
      ended = true;
    }
  }
  // Without an index minute up to the end there is nothing to compare.
  if (base <= 0 || !ended) return label;
  // A base of 3000 and an end of 3030 give 1.00.
  return StringPrintf("%s%.2f％", label.c_str(), (double(end) - base) / base * 100.0);
}

// The dialogs work on the caller's context through a pointer, and their bounds refer into it, so
// an interval moved in a dialog stays moved after it closes. An unknown command opens nothing and
// reports a cancel.
INT_PTR RunMinuteIntervalStat(int command, MinuteStatContext& context, CWnd* parent) {
  switch (command) {
    case 1000: {
      CRangeMinuteStatDlg dialog(&context, parent);
      return dialog.DoModal();
    }
    case 1001: {
      CMainFundMinuteStatDlg dialog(&context, parent);
      return dialog.DoModal();
    }
    case 1002: {
      CSupplyDemandMinuteStatDlg dialog(&context, parent);
      return dialog.DoModal();
    }
    default: return IDCANCEL;
  }
}
