// The chip-cost series of a stock's daily bars: per bar the turnover-
// weighted average cost of the chips bought in a window of N days (N = 0:
// all of them), the close's distance from it and the accumulated turnover.
// The cost lines, the CYS and CYF panes and the plug-in's analyses read it.
#pragma once

#include <cstdint>
#include <vector>

#include "index_market_data.h"

struct IKDataObject;

struct ChipCostPoint {
  float profit;  // (close / cost - 1) x 100; 0 without a cost (CYS)
  float energy;  // accumulated turnover (CYF); in percent from the daily builder
  float cost;    // average cost (CYC); only the daily builder fills it
};
static_assert(sizeof(ChipCostPoint) == 12);

// The decay of the chips held over one bar of a window of n days.
double ChipCostDecay(int n);

// One point per bar of the daily data. The turnover of a bar is its volume
// over its share base, or for the two headline indices (by market code)
// 0.6 of the market's turnover in the series W, which is in percent.
void BuildDailyChipCost(IKDataObject* daily, const char* marketCode, int n, const IndexMarketSeries& market,
                        std::vector<ChipCostPoint>& out);
