/*
 * Runs through the day bars once, carrying accumulated turnover and average cost from bar to bar;
 * a missing bar keeps its zero point and leaves both unchanged.
 */
#include "chip_cost_series.h"

#include <strings.h>

#include "stock_objects.h"

bool IsMarketWideIndex(const char* marketCode) {
  return marketCode && (strcasecmp(marketCode, "SHHQ000001") == 0 || strcasecmp(marketCode, "SZHQ399001") == 0);
}

void BuildDailyChipCostSeries(IKDataObject* bars, const char* marketCode, int n, const IndexMarketSeries& wide,
                              std::vector<ChipCostPoint>& out) {
  out.clear();
  if (!bars) return;
  const int size = bars->GetSize();
  if (size <= 0) return;
  out.assign(size_t(size), ChipCostPoint{0, 0, 0});
  // A window of 0 days never forgets.
  const float d = n == 0 ? 1.0f : float(n - 1) / float(n);
  const bool index = IsMarketWideIndex(marketCode);
  float previous = 0;
  float cost = 0;
  for (int i = 0; i < size; ++i) {
    const kdata_t* k = bars->ElementAt(i);
    if (!k) continue;
    float t = 0;
    if (index) {
      t = float(LookupIndexMarketValue(bars->GetDate(i), wide) * 0.6 * 0.01);
    } else {
      const float base = bars->GetHCTQ(i);
      t = base > 0 ? k->m_fVolume / base : 0.0f;
    }
    // With n = 5, d is 0.8; a previous value of 0.5 and a turnover of 0.1 give 0.1 + 0.9 * 0.8 *
    // 0.5 = 0.46. The cost below uses the same weights, 0.1 for the bar's open-close midpoint and
    // 0.36 for the old cost.
    const float e = t > 0 ? t + (1 - t) * d * previous : previous;
    if (e <= 0) {
      cost = k->m_fClose;
    } else if (t > 0) {
      cost = ((k->m_fOpen + k->m_fClose) * 0.5f * t + (1 - t) * d * previous * cost) / e;
    }
    previous = e;
    ChipCostPoint& p = out[size_t(i)];
    p.energy = e * 100;
    p.cost = cost;
    p.profit = cost > 0 ? (k->m_fClose / cost - 1) * 100 : 0.0f;
  }
}
