// What the indicators take from the chart they draw in: its chip-cost
// series, the bar a legend shows and a bar's price factor.
#pragma once

#include <vector>

#include "chip_cost.h"

class IStockHolder;
struct DrawContext;
struct ChartViewState;
struct IBoardData;
struct IStkReceiver;
struct ISubscriptionCollector;
struct INetAsyncRequest;

// Where the indicators that read other stocks find the store, the boards,
// the subscriptions and the requests; the terminal's own for what is not
// set.
struct ChartSources {
  IStkReceiver* receiver = nullptr;
  IBoardData* boards = nullptr;
  ISubscriptionCollector* collector = nullptr;
  INetAsyncRequest* request = nullptr;
};
ChartSources WithTerminalSources(ChartSources sources);

// The chip-cost series of the chart's shown data for a window of n days;
// empty without a stock or data.
void BuildChipCostSeries(IStockHolder* holder, DrawContext* context, std::vector<ChipCostPoint>& out, int n);

// The marked bar, else the current one (-1: none).
int LegendBar(const ChartViewState& view);

// The factor prices of bar i are shown with: 1 while the chart shows its
// format 3, else the data's factor raised to 1.
float BarFactor(IKDataObject* data, int i, bool format3);
