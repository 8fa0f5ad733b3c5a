/*
 * Computes numbers and texts for the fund-flow pages and statistics dialogs without drawing
 * anything. BuildFundFlowSummary chooses a day and has SumFundGroups fold its four order classes
 * into two groups, whose amounts FormatFundCell turns into table text. The interval functions
 * first bring the bounds into order and then scan a day's minutes or records in one pass, relying
 * on ascending times. The behaviour functions go together as well: BehaviourBarRange yields the
 * limits that BehaviourBarY maps values against.
 */
#include "fund_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "string_printf.h"

using quill::StringPrintf;

void SumFundGroups(const SWav2CjData& record, FundFlowEntry& main, FundFlowEntry& retail, const SWav2CjData* base) {
  FundFlowEntry* groups[2] = {&main, &retail};
  for (int g = 0; g < 2; ++g) {
    FundFlowEntry& e = *groups[g];
    // Clearing comes first because the loop below accumulates; it also sets the change fields to
    // zero, which only BuildFundFlowSummary fills.
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    // Group 0 adds classes 0 and 1, group 1 adds classes 2 and 3.
    for (int k = 2 * g; k < 2 * g + 2; ++k) {
      const SFundFlowGroup& c = record.m_groups[k];
      e.buyQty += c.m_nVolume1;
      e.buyAmount += c.m_nAmount1;
      e.sellQty += c.m_nVolume2;
      e.sellAmount += c.m_nAmount2;
      if (base) {
        const SFundFlowGroup& b = base->m_groups[k];
        e.buyQty -= b.m_nVolume1;
        e.buyAmount -= b.m_nAmount1;
        e.sellQty -= b.m_nVolume2;
        e.sellAmount -= b.m_nAmount2;
      }
    }
  }
}

FundFlowSummary BuildFundFlowSummary(const std::vector<SWav2CjData>& history, const SWav2CjData& current,
                                     const SummaryQuery& query) {
  FundFlowSummary s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  if (query.chartMode && !query.hasChartData) return s;
  if (query.chartMode && query.cursorDate != query.tradeDate) {
    // The cursor's day, or the last stored day before it; its change needs
    // the day before, so the first stored day never shows.
    const auto at = std::lower_bound(history.begin(), history.end(), query.cursorDate,
                                     [](const SWav2CjData& r, uint32_t d) { return r.m_dwDate < d; });
    // With days 20240102, 20240103 and 20240105, cursor 20240104 finds index 2 and steps back to
    // 1, so the 3rd is shown against the 2nd. A cursor before the first day ends at -1 and leaves
    // the summary zeroed.
    int c = int(at - history.begin());
    if (at == history.end() || at->m_dwDate != query.cursorDate) --c;
    if (c < 1) return s;
    const SWav2CjData& day = history[size_t(c)];
    FundFlowEntry before[2];
    SumFundGroups(day, s.main, s.retail);
    SumFundGroups(history[size_t(c - 1)], before[0], before[1]);
    s.date = day.m_dwDate;
    s.time = 0;
    for (auto [e, b] : {std::pair{&s.main, &before[0]}, std::pair{&s.retail, &before[1]}}) {
      e->buyChange = e->buyAmount - b->buyAmount;
      e->sellChange = e->sellAmount - b->sellAmount;
    }
    return s;
  }
  // The current record has no day to compare with here, so both changes stay zero.
  s.date = current.m_dwDate;
  s.time = current.m_dwTime;
  SumFundGroups(current, s.main, s.retail);
  return s;
}

std::string FormatFundAmount(int64_t v) {
  // The limits are tested on the magnitude and exclude equality: 10000 prints in full, -250000 as
  // "-25万".
  const int64_t magnitude = v < 0 ? -v : v;
  if (magnitude > 100000000) return StringPrintf("%.02f亿", double(v) * 0.00000001);
  if (magnitude > 10000) return StringPrintf("%.0f万", double(v) * 0.0001);
  return StringPrintf("%lld", static_cast<long long>(v));
}

std::string FormatFundCell(int row, const FundFlowEntry& group, const FundFlowEntry& main,
                           const FundFlowEntry& retail) {
  switch (row) {
    case 0: return FormatFundAmount(group.buyAmount - group.sellAmount);
    case 1: return FormatFundAmount(group.buyAmount);
    case 2: return FormatFundAmount(group.sellAmount);
    default: break;
  }
  // Buys and sells of both groups make up the total. With 300 + 200 for one group and 400 + 100
  // for the other, each share is "50.00"; without any trade the guard gives "0.00".
  const float total =
      float(main.buyAmount) + float(main.sellAmount) + float(retail.buyAmount) + float(retail.sellAmount);
  const double share = total > 0.0001f ? (double(group.buyAmount) + double(group.sellAmount)) * 100.0 / total : 0.0;
  return StringPrintf("%.02f", share);
}

int MinuteIndexToTime(int m) {
  // Minutes after midnight: 570 is 09:30, and 660 adds the 90-minute midday break. Index 150
  // becomes 810, hence 133000.
  const int minutes = m < 120 ? m + 570 : m + 660;
  return (minutes / 60) * 10000 + (minutes % 60) * 100;
}

std::string FormatStatValue(float x) {
  if (x > 100000000.0f) return StringPrintf("%.2f亿", double(x) * 0.00000001);
  if (x > 10000.0f) return StringPrintf("%.2f万", double(x) * 0.0001);
  if (x >= -10000.0f) return StringPrintf("%.2f", double(x));
  if (x >= -100000000.0f) return StringPrintf("%.2f万", double(x) * 0.0001);
  return StringPrintf("%.2f亿", double(x) * 0.00000001);
}

bool OrderedBarInterval(int start, int end, int barCount, int* lo, int* hi) {
  int a = std::min(start, end), b = std::max(start, end);
  if (a < 0) a = 0;
  // Without bars b becomes -1, falls below a and the call fails, leaving lo and hi untouched. With
  // 10 bars, 12 and -3 give 0 to 9.
  if (b > barCount - 1) b = barCount - 1;
  if (b < a) return false;
  *lo = a;
  *hi = b;
  return true;
}

MinuteScan ScanMinutes(const std::vector<MinutePoint>& minutes, float previousClose, int t1, int t2) {
  MinuteScan s;
  s.base = previousClose;
  for (const MinutePoint& m : minutes) {
    // Volume and amount are running totals, so the last minute before the interval is what a
    // caller subtracts: 1000 before and 1800 at the end mean 800 traded inside.
    if (t1 > 93000 && m.hms < t1) {
      s.base = m.price;
      s.volumeBefore = m.volume;
      s.amountBefore = m.amount;
      continue;
    }
    // Stopping here is correct only for minutes sorted by time.
    if (m.hms > t2) break;
    if (!s.inside) {
      s.open = s.high = s.low = m.price;
      s.inside = true;
    }
    s.close = m.price;
    s.high = std::max(s.high, m.price);
    s.low = std::min(s.low, m.price);
    s.volumeEnd = m.volume;
    s.amountEnd = m.amount;
  }
  // Without a minute inside, nothing traded in the interval.
  if (!s.inside) s.volumeEnd = s.volumeBefore, s.amountEnd = s.amountBefore;
  return s;
}

void ScanIntervalRecords(const std::vector<uint32_t>& times, int t1, int t2, int* base, int* end) {
  *base = -1;
  *end = -1;
  for (int i = 0; i < int(times.size()); ++i) {
    const int t = int(times[size_t(i)]);
    if (t1 > 93000 && t < t1) {
      *base = i;
      continue;
    }
    *end = i;
    // The test follows the assignment so that the first record past t2 is kept as the end. For
    // times 93100, 94000, 95000 and 100500 with t1 = 94000 and t2 = 95500, base is 0 and end is 3.
    if (t > t2) break;
  }
}

double GuardedRatio(double numerator, double divisor) { return divisor > 0.0001 ? numerator / divisor : 0.0; }

float BehaviourBalance(const float v[6]) { return v[0] + v[1] + v[2] - v[3] - v[4] - v[5]; }

void BehaviourBarRange(const float v[6], float* hi, float* lo) {
  float h = BehaviourBalance(v), l = h;
  for (int k = 0; k < 6; ++k) {
    h = std::max(h, v[k]);
    l = std::min(l, v[k]);
  }
  // The larger magnitude is used on both sides, which keeps zero in the middle. Values 5, 3, 2, 4,
  // 1, 1 have a balance of 4 and a range of -5.5 to 5.5.
  const float a = std::max(std::fabs(h), std::fabs(l));
  *hi = 1.1f * a;
  *lo = -1.1f * a;
}

int BehaviourBarY(float value, float lo, float hi, int top, int bottom) {
  const int height = bottom - top;
  if (height <= 0) return top;
  if (hi - lo < 0.00001f) return top + height / 2;
  if (value > hi) return top;
  if (value < lo) return bottom;
  // Screen y grows downwards, so the share of the height is taken off the bottom: 0 in -5.5 to 5.5
  // over a plot from 100 to 200 gives 150.
  return bottom - int((value - lo) / (hi - lo) * float(height));
}
