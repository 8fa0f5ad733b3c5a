/*
 * Carries two running values from bar to bar, the accumulated turnover and the average cost, and
 * writes them out as points. What earlier bars left is shrunk by the decay, then a bar's own
 * turnover is blended in at the middle of its open and close.
 */
#include "chip_cost.h"

#include "stock_objects.h"

double ChipCostDecay(int n) { return n == 0 ? 1.0 : double(n - 1) / double(n); }

void BuildDailyChipCost(IKDataObject* daily, const char* marketCode, int n, const IndexMarketSeries& market,
                        std::vector<ChipCostPoint>& out) {
  out.clear();
  if (!daily) return;
  const int count = daily->GetSize();
  if (count <= 0) return;
  out.assign(size_t(count), ChipCostPoint{0, 0, 0});
  const double d = ChipCostDecay(n);
  const bool index = IsIndexWithMarketSeries(marketCode);
  double before = 0, cost = 0;
  for (int i = 0; i < count; ++i) {
    const kdata_t* k = daily->ElementAt(i);
    // A null bar leaves its point at zero and the running values untouched.
    if (!k) continue;
    double t = 0;
    if (index) {
      t = LookupIndexMarketValue(k->m_date, market) * 0.6 * 0.01;
    } else {
      const double base = daily->GetHCTQ(i);
      if (base > 0) t = double(k->m_fVolume) / base;
    }
    // With n = 5, before = 1 and t = 0.1, e is 0.1 + 0.9 * 0.8 * 1 = 0.82. A bar without turnover
    // carries before over undecayed.
    const double e = t > 0 ? t + (1 - t) * d * before : before;
    if (e <= 0)
      cost = k->m_fClose;
    else if (t > 0)
      cost = ((double(k->m_fOpen) + k->m_fClose) * 0.5 * t + (1 - t) * d * before * cost) / e;
    before = e;
    ChipCostPoint& p = out[size_t(i)];
    p.energy = float(e * 100);
    p.cost = float(cost);
    p.profit = cost > 0 ? float((k->m_fClose / cost - 1) * 100) : 0.0f;
  }
}
