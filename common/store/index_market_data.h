// The market-wide series of the two headline indices (a value a day, such
// as the market's turnover), kept by the store as the kind-65 records of a
// stock of their own: "Z_SADAPAN2" for SHHQ000001 and "Z_SAGRPS" for
// SZHQ399001. The chips of an index are spread by it, since an index has
// no shares of its own.
#pragma once

#include <cstdint>
#include <vector>

struct IStockObject;
struct IStkReceiver;

struct IndexMarketValue {
  uint32_t date;
  float value;
};
using IndexMarketSeries = std::vector<IndexMarketValue>;

// Empties out; for the two indices fills it with their series from the
// receiver, sorted by date. Other stocks, or no series, leave it empty.
void LoadIndexMarketData(IStockObject* stock, IndexMarketSeries& out, IStkReceiver* receiver);
// The value at date, or at the last date before it; 0 when there is none.
double LookupIndexMarketValue(uint32_t date, const IndexMarketSeries& values);
// Whether the market code is one of the two indices that have a series.
bool IsIndexWithMarketSeries(const char* marketCode);
