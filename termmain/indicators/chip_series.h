// The chip-cost series of the shown period and the percentile of a price
// in a bar's chip distribution: what the cost lines, the chip panes and
// the chip window compute from. No windows.
#pragma once

#include <vector>

#include "chip_cost.h"

struct IStkReceiver;
struct IStockObject;
struct CostDistribution;

// The percentage (0..100) of the chips below price; 0 without chips.
double ChipPercentBelow(float price, const CostDistribution* chips);

// One point per bar of the intraday data (periods 1 and 3) from its day's
// turnover so far, carried on from the daily series of the day before.
// issuePrice is what a stock's first day starts from (0: nothing). Energy
// in percent, as the daily series has it.
void BuildIntradayChipCost(IKDataObject* intraday, IKDataObject* daily, const char* marketCode, int n,
                           const IndexMarketSeries& market, float issuePrice, std::vector<ChipCostPoint>& out);

// The points of a longer period taken from the series of its base period:
// per shown bar the base point of the same key or the last before it;
// profit and energy only. Nothing when the base series does not match its
// data.
void MapChipCostSeries(IKDataObject* shown, IKDataObject* base, const std::vector<ChipCostPoint>& baseSeries,
                       std::vector<ChipCostPoint>& out);

// The series of the chart's shown data for a window of n days (0: all),
// built from the period the shown one derives from. receiver is where the
// indices' market-wide series is found.
void BuildChipCostSeries(IStockObject* stock, IKDataObject* shown, float issuePrice, IStkReceiver* receiver, int n,
                         std::vector<ChipCostPoint>& out);
