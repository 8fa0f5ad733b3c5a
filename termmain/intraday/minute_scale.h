// The arithmetic of the minute line chart without a window: the price and
// volume scale of a day, the labels of the scale, the clock text of a
// trading minute and its tag on the time axis, and the minute-cursor
// message that the intraday windows pass between them.
#pragma once

#include <string>

#include "packet_records.h"
#include "ui_rect.h"

// What the scale is measured on.
struct MinuteScaleInput {
  double reference = 0;  // the previous close, or the reference of a past day
  // The last quote's high and low, used when it has a price (live data only).
  bool fromReport = false;
  double reportHigh = 0, reportLow = 0;
  const minute_t* minutes = nullptr;
  int count = 0;
  int limitThousandths = 0;  // the daily price limit, 0 for none
  bool simple = false;       // steps of one tick instead of five
};

struct MinuteScale {
  double reference = 0;
  double bottom = 0, top = 0;
  double volumeMax = 10;  // the largest volume of one minute, in shares
};

// The range is symmetric around the reference: the farther of the day's
// high and low is mirrored. Inside the limit band (or without a limit) it
// is widened to whole steps of 5 ticks (1 when simple); a day at its limit
// keeps the mirrored range. A price below 0.0001 counts as the reference,
// as it is drawn, and prices that are not finite are left out.
MinuteScale ComputeMinuteScale(const MinuteScaleInput& in);

// The volume of minute i: its cumulative volume less the one before.
double MinuteVolumeAt(const minute_t* minutes, int i);

// A price label: decimals places, a small negative value that would read
// as minus zero reads as zero.
std::string PriceLabelText(double value, int decimals);
// "%.2f%%" of the distance to the reference in percent, without sign; 0
// without a reference.
std::string PercentLabelText(double value, double reference);

// "09:30" for minute 0 ... "11:30" for 120, "13:01" for 121, "14:59" for 239.
std::string MinuteTimeText(int minute);
// The tag of the minute on a time axis strip: centred on the minute's x,
// as wide as its text, kept inside the strip; empty for -1.
RECT MinuteTagRect(const RECT& strip, int minute, int digitWidth);

// lParam of the minute-cursor message (WM_USER+510): an absolute minute
// (relative 0, clamped to -1..239) or a step (relative 1, passed as it
// is), the step's 16 bits in the low word.
LPARAM MinuteCursorParam(int relative, int value);
// The minute a receiver takes from such a message: an absolute one as it
// is, a step from the current minute. Without a current minute a step
// back goes to the last minute and a step on to the first, as the chart's
// cursor keys do. Never above 239.
int MinuteFromCursorParam(LPARAM lParam, int current, int lastMinute, int firstMinute);

// The trading minute (0..239) under x of an area 240 minutes wide; -1
// outside it. The area's width need not divide by 240.
int MinuteAtX(const RECT& area, int x);
