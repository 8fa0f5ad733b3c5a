/*
 * Prepares what indicators need from their chart: it hands the chart's stock and bars, with the
 * issue price, to the chip-cost builder, fills unset data sources with the terminal's, and picks a
 * legend's bar and a price factor.
 */
#include "chart_series.h"

#include "chip_series.h"
#include "kline_records.h"
#include "stock.h"
#include "stock_holder.h"
#include "stock_objects.h"
#include "terminal_globals.h"

void BuildChipCostSeries(IStockHolder* holder, DrawContext* context, std::vector<ChipCostPoint>& out, int n) {
  out.clear();
  if (!holder || !context || !context->kdata || !context->stock) return;
  CStock* stock = holder->GetStock();
  if (!stock) return;
  BuildChipCostSeries(context->stock, context->kdata, stock->GetStockInfo().GetIssuePrice(), GetStkReceiver(), n,
                      out);
}

ChartSources WithTerminalSources(ChartSources s) {
  if (!s.receiver) s.receiver = GetStkReceiver();
  if (!s.boards) s.boards = GetBoardData();
  if (!s.collector) s.collector = GetSubscriptionCollector();
  if (!s.request) s.request = GetNetRequest();
  return s;
}

// Bar 0 can be marked as well, hence >= 0.
int LegendBar(const ChartViewState& view) { return view.locked >= 0 ? view.locked : view.cursor; }

float BarFactor(IKDataObject* data, int i, bool format3) {
  if (format3 || !data) return 1.0f;
  const float f = data->GetDR(i);
  // A factor of 0 or 0.8 gives 1, while 1.5 stays 1.5.
  return f < 1 ? 1.0f : f;
}
