// The 240 trading minutes of a day (9:30-11:30 and 13:00-15:00) on the
// intraday panels' x axis, and the small calculations that the single-stock
// panels share.
#pragma once

#include <vector>

#include "panel_rect.h"

class CStock;
class CTop50BS;

constexpr int kTradeMinutes = 240;

// Index 0..239 of a clock time: 0 for 9:30 and before, 120 for both 11:30
// and 13:00, 239 for 14:59 and after.
int TradeMinuteIndex(int hour, int minute);
// The trading minute under pixel x of an intraday plot area, or -1 outside
// it (and for an area without width).
int XToMinuteIndex(const RECT* area, int x);
// The point at x on the line from (x1, y1) to (x2, y2), or with forward 0
// on the line from (x1, y2) to (x2, y1); the midpoint when x1 equals x2.
float LinearInterpolate(float x1, float x2, float x, float y1, float y2, BOOL forward);

// One side of the best-price order queues, in hands.
struct OrderQueue {
  OrderQueue();
  int32_t time;  // calendar time; a new record holds the current time
  float price;
  DWORD volumes[50];
  int count;  // valid volumes, at most 50
};

// Copies the stock's two queue halves: the first (buy) into first, the
// second (sell) into second, volumes divided by 100.
void CopyOrderQueues(const CTop50BS& queues, OrderQueue* first, OrderQueue* second);
// Per trading minute, the day's average volume per minute so far over the
// average volume per minute of the reference period: one place per minute
// with records (several records of one minute count once), 0 for a minute
// without a record. Empty without records or without a reference volume.
void BuildVolumeRatio(const CStock& stock, std::vector<float>& ratio);
