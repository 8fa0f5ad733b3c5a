// Helpers of the charts that need no window: the end-of-day reset of a
// stock's real-time data, the grouping of indicator ids, the packed minute
// times of minute K-lines and the building of minute bars from the day's
// quote records. The intraday charts link them too.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "kdata.h"
#include "packet_records.h"

class CStock;

// Empties the day's reports, minutes, trades, tick-by-tick trades, order
// queues, intraday fund flow, signal and Lt/forecast/Cj series and the
// trade waves, then gives the stock its information record from the
// security list with the day's quote cleared (end of the trading day).
void ClearStockRealtimeData(CStock* stock);

// The stored K-line kind of a period: 66 for the 1- and 5-minute bars, 67
// for 15 to 60 minutes, 2 (days) for the rest.
int KLineKindOfPeriod(int period);

// Page of the indicator selection sheet: 1 trend, 2 volume, 3 swing, 4 and
// 5 the system's own indicators, 0 the rest.
int GetTechGroup(int id);

// (year - 1990) * 100,000,000 + month * 1,000,000 + day * 10,000 + hhmm into
// yyyymmdd and hhmm.
void SplitPackedDateTime(unsigned packed, int* date, int* time);
// The packed minute time of the bar of the period that the calendar time
// falls in: the clock clamped into the sessions, then rounded up to the
// end of its 5-, 15-, 30- or 60-minute bar.
unsigned ClampSessionTime(time_t t, int period);
// Bars of a minute period from the day's quote records (cumulative volume
// and amount) into out; out's bar count, or -1 without records or for a
// day period.
int MinutesToKData(const report_t* records, int count, CKData* out, int period);

// The date label of the cursor: "2005-03-15 二" for day bars, "03-15 10:35 二"
// for minute bars; empty for a bar without a date.
std::string FormatBarDate(const kdata_t& bar, int period);

// The price scale's lines from the base price (the latest close): upwards
// in steps of x1.1 while below max, downwards in steps of x0.9 while above
// min, a downward line only when it lies at least a pixel below the last
// one drawn (toY maps a price to its y). Empty when the base is not inside
// the range by at least 0.001.
std::vector<double> PriceScaleLevels(double base, double min, double max, const std::function<int(double)>& toY);
