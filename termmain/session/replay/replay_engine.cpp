/*
 * Keeps a stock's series at the state the replayed day had at cursor_, merging stored records on
 * the way forward and cutting series tails on the way back. Moves by seconds or by the slider go
 * through AdvanceTo or RewindTo; a single trade forward goes through MergeStep, a single trade
 * back through RewindTo. These moves share the store's last tick index: tick copies and tick steps
 * set it, and RewindTo sets it back after its cuts. A window move starts from the old cursor, so
 * cursor_ takes the new clock after the merge or cut.
 */
#include "replay_engine.h"

#include <cstring>

#include "market_time.h"
#include "replay_clock.h"
#include "stock.h"
#include "stock_info.h"

namespace {

// A window may open with a record the previous move already merged, so the same record can reach
// InsertSort twice.
template <class Series, class Record>
void InsertAll(Series& series, const std::vector<Record>& records) {
  for (const Record& r : records) series.InsertSort(r);
}

// Cuts a series after the last record whose key passes the limit, walking
// back from its end.
template <class Series, class Later>
void CutAfter(Series& series, Later later) {
  // The walk stops at the first record that is not later, so the cut is complete when the series
  // is in ascending order.
  int n = series.GetSize();
  while (n > 0 && later(series.ElementAt(n - 1))) --n;
  series.Truncate(n);
}

}  // namespace

// Keeps the pointer without taking ownership; the store and the cursor stay as they are.
void CReplayEngine::Bind(CStock* stock, bool level2) {
  stock_ = stock;
  level2_ = level2;
}

int32_t CReplayEngine::CalendarOf(unsigned clock) const {
  return int32_t(quill::mkt::TimeFromCstDateHms(int(store_.GetDate()), int(clock)));
}

unsigned CReplayEngine::NextTime(int step) { return replay::NextTime(cursor_, step); }

void CReplayEngine::AdvanceTo(unsigned fromClock, unsigned toClock) {
  if (!stock_) return;
  const int32_t t0 = CalendarOf(fromClock), t1 = CalendarOf(toClock);
  CMinute& minute = stock_->GetMinute();
  store_.CopyMinutes(t0, t1, minutes_);
  InsertAll(minute, minutes_);
  // With no stored minute in the window this is 0, and every report below is offered for
  // conversion.
  const int32_t lastMinute = minutes_.empty() ? 0 : minutes_.back().m_time;

  store_.CopyReports(t0, t1, reports_);
  CReport& report = stock_->GetReport();
  for (const report_t& r : reports_) {
    report.InsertReportSort(r);
    minute_t derived;
    // Reports past the last stored minute supply a provisional one: with that minute at 10:05:00,
    // a report of 10:05:20 is converted and one of 10:04:50 is not.
    if (r.m_time > lastMinute && convert_REPORT_to_MINUTE(&r, &derived)) minute.InsertMinuteSort(derived);
  }
  // The window reaches back to the last report before t0, so a quiet second applies that report
  // again. With no report up to t1 the stock info stays as it was.
  if (!reports_.empty()) UpdateStockInfoByREPORT(stock_->GetStockInfo(), &reports_.back());

  store_.CopyTrades(t0, t1, trades_);
  InsertAll(stock_->GetTrade(), trades_);

  if (level2_) {
    // Ticks resume by index because a single-trade step can stop inside a second. With ticks 10 to
    // 12 in one second and 11 merged last, the copy starts at 12.
    store_.CopyTicks(t0, t1, ticks_, true);
    InsertAll(stock_->GetBSDetail(), ticks_);
    top50bs_t first, second;
    // Queues are a snapshot at t1, not a window; a side without one arrives zeroed and is still
    // handed on.
    store_.GetQueuesAt(t1, &first, &second);
    stock_->GetTop50BS().SetData(first);
    stock_->GetTop50BS().SetData(second);
    store_.CopyFundFlow(t0, t1, flow_);
    InsertAll(stock_->GetKDataWav2CJFenshi(), flow_);
    store_.CopyTransData(t0, t1, trans_);
    InsertAll(stock_->GetQuillTransData(), trans_);
  }
  store_.CopyForecast(t0, t1, forecast_);
  InsertAll(stock_->GetQuillForestData(), forecast_);
  store_.CopyFundAction(t0, t1, action_);
  InsertAll(stock_->GetQuillCjData(), action_);
  store_.CopyLtData(t0, t1, lt_);
  InsertAll(stock_->GetQuillLtData(), lt_);
}

void CReplayEngine::RewindTo(int32_t t, const bsdetail_t* tick) {
  if (!stock_) return;
  CReport& report = stock_->GetReport();
  CutAfter(report, [t](const report_t& r) { return r.m_time > t; });
  // When no report survives, a zeroed one is applied so that the stock info does not keep figures
  // from after the cut.
  report_t none;
  std::memset(&none, 0, sizeof none);
  UpdateStockInfoByREPORT(stock_->GetStockInfo(), report.GetSize() ? &report.ElementAt(report.GetSize() - 1) : &none);
  CutAfter(stock_->GetMinute(), [t](const minute_t& m) { return m.m_time > t; });
  CutAfter(stock_->GetTrade(), [t](const trade_t& r) { return r.m_time > t; });
  // Time 0 means an emptied day, not a moment, so it becomes clock 0 directly and every series
  // record with a clock above 0 goes.
  const uint32_t clock = t > 0 ? ReplayClockOf(t) : 0;
  if (level2_) {
    CBSDetail& ticks = stock_->GetBSDetail();
    const int before = ticks.GetSize();
    CutAfter(ticks, [t](const bsdetail_t& b) { return b.m_time > t; });
    // If the time cut removed nothing, the step back stays within one second and the sequence
    // number decides: with 7 and 8 in that second and tick 7 given, only 8 goes.
    if (ticks.GetSize() == before && tick) {
      const bsdetail_t key = *tick;
      CutAfter(ticks, [&key](const bsdetail_t& b) { return b.m_time == key.m_time && b.m_nSeq > key.m_nSeq; });
    }
    top50bs_t first, second;
    store_.GetQueuesAt(t, &first, &second);
    stock_->GetTop50BS().SetData(first);
    stock_->GetTop50BS().SetData(second);
    CutAfter(stock_->GetKDataWav2CJFenshi(), [clock](const SWav2CjData& r) { return r.m_dwTime > clock; });
    CutAfter(stock_->GetQuillTransData(), [clock](const SDds_I_Dyn_Wav_Trans& r) { return r.m_dwTime1 > clock; });
  }
  CutAfter(stock_->GetQuillForestData(), [clock](const SQuillForecastData& r) { return r.m_dwTime > clock; });
  CutAfter(stock_->GetQuillCjData(), [clock](const SQuillCjData& r) { return r.m_dwTime > clock; });
  CutAfter(stock_->GetQuillLtData(), [clock](const SQuillLtData& r) { return r.m_dwTime > clock; });
  ResumeTicksAfterStock();
}

// Without this the index would still stand past the cut and the next AdvanceTo would skip the
// removed ticks. If the store's first 30 ticks remain, the index is 29 and the copy starts at 30.
void CReplayEngine::ResumeTicksAfterStock() {
  const CBSDetail& ticks = stock_->GetBSDetail();
  store_.SetLastTickIndex(ticks.GetSize() ? store_.TickIndexAtOrBefore(ticks.ElementAt(ticks.GetSize() - 1)) : -1);
}

void CReplayEngine::RewindToClock(unsigned clock) { RewindTo(CalendarOf(clock), nullptr); }

bool CReplayEngine::StepForward(int seconds) {
  if (!Ready()) return false;
  const unsigned next = NextTime(seconds);
  if (next == replay::kNoTime) return false;
  // Up to the open the window starts at kStartCursor, so the first step past it also brings in the
  // opening call.
  AdvanceTo(cursor_ <= replay::kOpen ? replay::kStartCursor : cursor_, next);
  cursor_ = next;
  return true;
}

bool CReplayEngine::OnPlayTimer(int speed) { return StepForward(replay::TimerStep(speed)); }

bool CReplayEngine::StepNextSecond() { return StepForward(1); }

bool CReplayEngine::StepPrevSecond() {
  if (!Ready()) return false;
  unsigned prev = NextTime(-1);
  if (prev == replay::kNoTime) return false;
  // Reaching the open on the way back drops to the start of the opening call, which the next
  // forward step merges again as one window.
  if (prev <= replay::kOpen) prev = replay::kStartCursor;
  RewindToClock(prev);
  cursor_ = prev;
  return true;
}

void CReplayEngine::MergeStep(const ReplayStepRecords& s) {
  CMinute& minute = stock_->GetMinute();
  if (s.minute.m_time > 0) minute.InsertMinuteSort(s.minute);
  if (s.report.m_time > 0) {
    stock_->GetReport().InsertReportSort(s.report);
    minute_t derived;
    // A step without a stored minute has minute time 0, so its report is converted.
    if (s.report.m_time > s.minute.m_time && convert_REPORT_to_MINUTE(&s.report, &derived))
      minute.InsertMinuteSort(derived);
    UpdateStockInfoByREPORT(stock_->GetStockInfo(), &s.report);
  }
  if (s.trade.m_time > 0) stock_->GetTrade().InsertSort(s.trade);
  if (level2_) {
    if (s.tick.m_time > 0) stock_->GetBSDetail().InsertSort(s.tick);
    for (const top50bs_t& q : s.queues)
      if (q.m_time > 0) stock_->GetTop50BS().SetData(q);
    if (s.fundFlow.m_dwTime > 0) stock_->GetKDataWav2CJFenshi().InsertSort(s.fundFlow);
    if (s.trans.m_dwTime1 > 0) stock_->GetQuillTransData().InsertSort(s.trans);
  }
  if (s.forecast.m_dwTime > 0) stock_->GetQuillForestData().InsertSort(s.forecast);
  if (s.fundAction.m_dwTime > 0) stock_->GetQuillCjData().InsertSort(s.fundAction);
  if (s.lt.m_dwTime > 0) stock_->GetQuillLtData().InsertSort(s.lt);
}

bool CReplayEngine::StepNextTrade() {
  if (!Ready()) return false;
  ReplayStepRecords step;
  if (level2_) {
    const CBSDetail& ticks = stock_->GetBSDetail();
    bsdetail_t key;
    // The step starts from the last tick the stock holds, not from the cursor; a zeroed key stands
    // for no tick yet.
    std::memset(&key, 0, sizeof key);
    if (ticks.GetSize()) key = ticks.ElementAt(ticks.GetSize() - 1);
    if (store_.StepTick(+1, key, &step) != 0) return false;
    cursor_ = ReplayClockOf(step.tick.m_time);
  } else {
    const CReport& reports = stock_->GetReport();
    const int32_t last = reports.GetSize() ? reports.ElementAt(reports.GetSize() - 1).m_time : 0;
    if (store_.StepReport(+1, last, &step) != 0) return false;
    cursor_ = ReplayClockOf(step.report.m_time);
  }
  MergeStep(step);
  return true;
}

bool CReplayEngine::StepPrevTrade() {
  if (!Ready()) return false;
  ReplayStepRecords step;
  std::memset(static_cast<void*>(&step), 0, sizeof step);
  if (level2_) {
    const CBSDetail& ticks = stock_->GetBSDetail();
    bsdetail_t key;
    std::memset(&key, 0, sizeof key);
    if (ticks.GetSize()) key = ticks.ElementAt(ticks.GetSize() - 1);
    // A failed step is not an error here: it leaves the records zeroed, so t below becomes 0 and
    // the stock is emptied to before its first trade.
    store_.StepTick(-1, key, &step);
  } else {
    const CReport& reports = stock_->GetReport();
    const int32_t last = reports.GetSize() ? reports.ElementAt(reports.GetSize() - 1).m_time : 0;
    store_.StepReport(-1, last, &step);
  }
  const int32_t t = step.tick.m_time > 0 ? step.tick.m_time : step.report.m_time > 0 ? step.report.m_time : 0;
  RewindTo(t, step.tick.m_time > 0 ? &step.tick : nullptr);
  // Before the day's first trade the cursor waits at the opening call.
  cursor_ = t > 0 ? ReplayClockOf(t) : replay::kStartCursor;
  return true;
}

bool CReplayEngine::OnSliderReleased(unsigned clock) {
  if (!Ready()) return false;
  if (clock > cursor_)
    AdvanceTo(cursor_ <= replay::kOpen ? replay::kStartCursor : cursor_, clock);
  else if (clock < cursor_)
    RewindToClock(clock <= replay::kOpen ? replay::kStartCursor : clock);
  else
    return false;
  // The cursor keeps the released clock even when the rewind went to kStartCursor; forward moves
  // from any cursor up to kOpen start there as well.
  cursor_ = clock;
  return true;
}

bool CReplayEngine::TakePreviousClose(const RcvDataPacket* packet) {
  if (!stock_ || !packet || packet->m_nKind != DATAKIND_KDATA || !packet->m_pRecords) return false;
  float close = 0;
  if (!ReplayPreviousClose(static_cast<const kdata_t*>(packet->m_pRecords), int(packet->m_nCount),
                           stock_->GetStockMarketCode(), store_.GetDate(), stock_->GetDrTqData(), &close))
    return false;
  stock_->GetStockInfo().m_fLast = close;
  return true;
}

bool ReplayPreviousClose(const kdata_t* bars, int count, const char* marketCode, uint32_t replayDate,
                         const CDrTqData& dr, float* close) {
  if (!bars || count <= 0 || !marketCode || !close) return false;
  const std::string_view code = marketCode;
  const auto* bytes = reinterpret_cast<const uint8_t*>(bars);
  // Walks from the end, so the bars are expected oldest first for the first match to be the
  // newest.
  for (int i = count - 1; i >= 0; --i) {
    kdata_t bar;
    // Each bar is copied out because the packet's bytes need not be aligned for kdata_t.
    std::memcpy(&bar, bytes + size_t(i) * sizeof bar, sizeof bar);
    if (StockKeyView(bar.m_szCode) != code || bar.m_date == replayDate) continue;
    const double day = dr.GetDR(replayDate);
    // With DR 2 on the bar's day and 1 on the replay day, r is 2 and a close of 20 becomes 10.
    double r = day > 0 ? dr.GetDR(bar.m_date) / day : 1.0;
    if (day <= 0 || r < 0.00001) r = 1.0;
    *close = float(bar.m_fClose / r);
    return true;
  }
  return false;
}
