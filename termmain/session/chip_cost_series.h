// The chip-cost series of a stock's day bars for a window of N days: per
// bar the turnover-weighted average holding cost, the accumulated turnover
// and the close's distance from the cost. The cost-average overlay, the
// chip panes and the plug-in's technical decision read it.
#pragma once

#include <cstdint>
#include <vector>

#include "index_market_data.h"

struct IKDataObject;

struct ChipCostPoint {
  float profit;  // (close / cost - 1) x 100, 0 without a cost
  float energy;  // accumulated turnover, in percent
  float cost;
};
static_assert(sizeof(ChipCostPoint) == 12);

// True for the two indices whose turnover comes from their market-wide
// series (case-insensitive).
bool IsMarketWideIndex(const char* marketCode);

// One point per bar of the day bars; empties out first. The turnover of a
// bar is its volume over the share base (GetHCTQ), or for the two indices
// the market-wide series' value at the bar's date x 0.6%.
void BuildDailyChipCostSeries(IKDataObject* bars, const char* marketCode, int n, const IndexMarketSeries& wide,
                              std::vector<ChipCostPoint>& out);
