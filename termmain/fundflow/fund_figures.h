// The figures of the fund-flow windows, without windows: the 主力/散户 sums
// of a fund-flow record and the T+0 page's summary, the texts of their
// cells and of the statistics dialogs, the trading minutes as times, the
// interval bounds and the scans of a day's minutes and records that the
// statistics dialogs make, and the value mapping of the behaviour bars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet_records.h"

#pragma pack(push, 1)

// One group's sums: 主力 are order classes 0 and 1, 散户 classes 2 and 3.
struct FundFlowEntry {
  uint32_t reserved1;
  int64_t buyQty;
  int64_t buyAmount;
  uint32_t reserved2;
  int64_t sellQty;
  int64_t sellAmount;
  int64_t buyChange;   // buyAmount against the day before (history only)
  int64_t sellChange;  // sellAmount against the day before (history only)
};
static_assert(sizeof(FundFlowEntry) == 56);

// What the T+0 page paints of one day.
struct FundFlowSummary {
  uint32_t date;  // YYYYMMDD
  uint32_t time;  // HHMMSS, 0 for a daily record
  FundFlowEntry main;
  FundFlowEntry retail;
};
static_assert(sizeof(FundFlowSummary) == 120);

#pragma pack(pop)

// The two groups of a record (changes 0); with a base, the base's sums are
// taken off.
void SumFundGroups(const SWav2CjData& record, FundFlowEntry& main, FundFlowEntry& retail,
                   const SWav2CjData* base = nullptr);

// Where the T+0 page takes its day from.
struct SummaryQuery {
  bool chartMode = false;       // the page follows a K-line chart
  bool hasChartData = false;    // that chart has its link and K-line data
  uint32_t cursorDate = 0;      // date of the chart's bar under the cursor
  uint32_t tradeDate = 0;       // the market's trade date
};

// The day of the page: in chart mode off the trade date, the history's
// record of the cursor date (or the last one before it) with its change
// against the record before; else the current record. Zero when the
// record has no record before it, or in chart mode without chart data.
// The history is sorted by date ascending.
FundFlowSummary BuildFundFlowSummary(const std::vector<SWav2CjData>& history, const SWav2CjData& current,
                                     const SummaryQuery& query);

// An amount as the fund tables write it: "%.02f亿" above 100,000,000 in
// magnitude, "%.0f万" above 10,000, else the whole number.
std::string FormatFundAmount(int64_t value);
// The cell of a table row for one group: 0 净买额, 1 买入金额, 2 卖出金额,
// 3 成交占比 (the group's share of what both groups traded, "%.02f").
std::string FormatFundCell(int row, const FundFlowEntry& group, const FundFlowEntry& main,
                           const FundFlowEntry& retail);

// Minute index 0..240 of the trading day as HHMMSS (0 is 093000, 119 is
// 112900, 120 is 130000, 240 is 150000).
int MinuteIndexToTime(int m);

// The statistics dialogs' value texts: 亿 beyond 100,000,000, 万 beyond
// 10,000, else two decimals; 10,000 itself is plain.
std::string FormatStatValue(float x);

// A K-line interval as the date dialogs read it: lo and hi ordered, lo at
// least 0 and hi at most the last bar; false when nothing is left.
bool OrderedBarInterval(int start, int end, int barCount, int* lo, int* hi);

// One minute of the day as the minute dialogs read it.
struct MinutePoint {
  int hms;       // HHMMSS
  float price;
  float volume;  // cumulative
  float amount;  // cumulative
};

// The day's minutes over the interval [t1, t2] (HHMMSS). Before the
// interval (only when t1 is after 09:30) each minute sets the base and
// the volume and amount before; inside it the first price is the open, the
// last one the close, with the highest and lowest prices. The base starts
// at the previous close.
struct MinuteScan {
  float base = 0;
  float volumeBefore = 0, amountBefore = 0;
  float open = 0, close = 0, high = 0, low = 0;
  float volumeEnd = 0, amountEnd = 0;
  bool inside = false;  // at least one minute in the interval
};
MinuteScan ScanMinutes(const std::vector<MinutePoint>& minutes, float previousClose, int t1, int t2);

// Of a day's records sorted by time: the base is the last one before t1
// (none when t1 is 09:30 or earlier); the end is the first one after t2,
// or, when none lies after t2, the last one not before t1. -1 for none.
void ScanIntervalRecords(const std::vector<uint32_t>& times, int t1, int t2, int* base, int* end);

// Change, turnover and amplitude quotients: 0 when the divisor is not
// above 0.0001.
double GuardedRatio(double numerator, double divisor);

// The six behaviour bars: their balance and the range the bars take.
float BehaviourBalance(const float values[6]);
void BehaviourBarRange(const float values[6], float* hi, float* lo);
// y of a value in the plot [top, bottom] over [lo, hi]: the top without
// height, the middle for a range under 0.00001, clipped at both ends.
int BehaviourBarY(float value, float lo, float hi, int top, int bottom);
