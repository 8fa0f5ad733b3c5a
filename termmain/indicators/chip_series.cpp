/*
 * Computes the chips' profit and energy for each bar of a chart, by a path that depends on its
 * period. Daily bars are computed directly, while 1 and 15 minute bars start from the daily result
 * of the day before and add the day's volume so far. The other periods are computed on a finer one
 * and carried over by date in MapChipCostSeries. BuildChipCostSeries picks the path and holds the
 * extra data only while it is needed. Apart from this, ChipPercentBelow reads the share of chips
 * below a price out of a cost distribution.
 */
#include "chip_series.h"

#include "series_objects.h"
#include "stk_receiver.h"
#include "stock_objects.h"

namespace {

constexpr int kMin1 = 1, kMin5 = 2, kMin15 = 3, kMin30 = 4, kMin60 = 5, kDay = 6, kWeek = 7, kLastDerived = 12;

// A period's data of the stock, released when it goes.
struct PeriodData {
  IKDataObject* data = nullptr;
  PeriodData(IStockObject* stock, int period) : data(stock ? stock->GetKData(period) : nullptr) {}
  ~PeriodData() {
    if (data) data->Release();
  }
  // A copy would release the same data a second time.
  PeriodData(const PeriodData&) = delete;
  PeriodData& operator=(const PeriodData&) = delete;
};

}  // namespace

// Splits low to high into 100 bands, adds those wholly below the price and a linear part of the
// one it falls in. From 10 to 20 a band is 0.1 wide, so a price of 12.55 takes bands 0 to 24 and
// half of band 25.
double ChipPercentBelow(float price, const CostDistribution* d) {
  if (!d) return 0;
  if (d->high < 0.01f && d->low < 0.01f) return 0;
  const double step = (double(d->high) - d->low) * 0.01;
  // Nearly equal low and high would make the division below blow up.
  if (step < 1e-8) return 0;
  if (price < d->low) return 0;
  const double offset = double(price) - d->low;
  const double at = offset / step;
  // Prices at or above the top leave here, which keeps k at 99 or less.
  if (at >= 100) return 100;
  const int k = int(at);
  if (k < 0) return 0;
  double sum = 0;
  for (int i = 0; i < k; ++i) sum += d->bands[i];
  sum += d->bands[k] * (offset - k * step) / step;
  sum *= 100;
  return sum < 0 ? 0 : sum > 100 ? 100 : sum;
}

void BuildIntradayChipCost(IKDataObject* intraday, IKDataObject* daily, const char* marketCode, int n,
                           const IndexMarketSeries& market, float issuePrice, std::vector<ChipCostPoint>& out) {
  out.clear();
  if (!intraday) return;
  const int count = intraday->GetSize();
  if (count <= 0) return;
  // Bars passed over below, being missing or without a volume share, keep these zeros.
  out.assign(size_t(count), ChipCostPoint{0, 0, 0});
  std::vector<ChipCostPoint> days;
  BuildDailyChipCost(daily, marketCode, n, market, days);
  const double d = ChipCostDecay(n);
  int e = -1;
  uint32_t lastDay = 0;
  bool first = true;
  double p = 0, c = 0;
  // The day's volume up to the bar, as CalcDayVolumePercent sums it back
  // to the day's first bar or to a bar without volume, kept as we go.
  double dayVolume = 0;
  for (int i = 0; i < count; ++i) {
    const kdata_t* k = intraday->ElementAt(i);
    if (!k) {
      dayVolume = 0;
      continue;
    }
    const uint32_t day = intraday->GetDateDay(i);
    // The daily bar is looked up once per day, as the bars of one day share it.
    if (first || day != lastDay) {
      e = daily ? daily->GetAboutIndexByDate(day) : -1;
      lastDay = day;
      first = false;
      dayVolume = 0;
    }
    dayVolume = k->m_fVolume > 0 ? dayVolume + k->m_fVolume : 0;
    const double t = DayVolumePercent(dayVolume, daily, e);
    ChipCostPoint& point = out[size_t(i)];
    if (t == 0) continue;
    const double m = t * 0.01;
    // Each bar starts from the close of the day before, not from the bar before it. Both values
    // are set again every time because c is overwritten below with the bar's own cost.
    if (e > 0 && e < int(days.size())) {
      p = days[size_t(e - 1)].energy * 0.01;
      c = days[size_t(e - 1)].cost;
    } else if (e == 0) {
      // The first daily bar has no day before it, so the chips start whole at the issue price,
      // divided by that day's factor: 20 with a factor of 2 gives 10.
      if (issuePrice > 0) {
        double g = daily->GetDR(0);
        if (g < 0.01) g = 1.0;
        p = 1;
        c = issuePrice / g;
      } else {
        p = c = 0;
      }
    }
    // With m = 0.1, p = 0.5 and d = 0.9 the energy is 0.1 + 0.9 * 0.5 * 0.9 = 0.505, kept as 50.5.
    const double energy = m + (1 - m) * p * d;
    // Kept in percent as the daily series keeps it, so CYF reads the same
    // on every period.
    point.energy = float(energy * 100);
    // A mean weighted by the two parts of the energy. Continuing those numbers, a bar middle of 11
    // and an old cost of 10 give (1.1 + 4.05) / 0.505, about 10.20; a close of 11 is then a profit
    // of about 7.9 percent.
    if (energy > 0) c = ((double(k->m_fOpen) + k->m_fClose) * 0.5 * m + c * p * (1 - m) * d) / energy;
    point.profit = c > 0 ? float((k->m_fClose / c - 1) * 100) : 0.0f;
  }
}

void MapChipCostSeries(IKDataObject* shown, IKDataObject* base, const std::vector<ChipCostPoint>& baseSeries,
                       std::vector<ChipCostPoint>& out) {
  out.clear();
  if (!shown || !base) return;
  const int count = shown->GetSize(), baseCount = base->GetSize();
  // Positions in the two must match, so a base series of another length gives an empty result.
  if (count <= 0 || baseCount != int(baseSeries.size())) return;
  out.assign(size_t(count), ChipCostPoint{0, 0, 0});
  // Runs forward once over both series, which therefore must be in ascending order of date.
  int k = 0;
  for (int j = 0; j < count && k < baseCount; ++j) {
    const kdata_t* bar = shown->ElementAt(j);
    if (!bar) continue;
    const uint32_t key = bar->m_date;
    for (; k < baseCount; ++k) {
      const kdata_t* b = base->ElementAt(k);
      if (!b) continue;
      if (b->m_date == key) {
        out[size_t(j)].profit = baseSeries[size_t(k)].profit;
        out[size_t(j)].energy = baseSeries[size_t(k)].energy;
        break;
      }
      // The base has stepped past the date, so the last bar before it counts: for key 5 with base
      // bars 4 and 8, bar 4. k stays there for the next shown bar.
      if (b->m_date > key && k > 0) {
        --k;
        out[size_t(j)].profit = baseSeries[size_t(k)].profit;
        out[size_t(j)].energy = baseSeries[size_t(k)].energy;
        break;
      }
    }
  }
}

void BuildChipCostSeries(IStockObject* stock, IKDataObject* shown, float issuePrice, IStkReceiver* receiver, int n,
                         std::vector<ChipCostPoint>& out) {
  out.clear();
  if (!stock || !shown) return;
  const char* code = stock->GetStockMarketCode();
  IndexMarketSeries market;
  // For other codes the market series is passed on empty.
  if (IsIndexWithMarketSeries(code)) LoadIndexMarketData(stock, market, receiver);
  const int period = shown->GetKType();
  std::vector<ChipCostPoint> base;
  if (period == kDay) {
    BuildDailyChipCost(shown, code, n, market, out);
  } else if (period == kMin1 || period == kMin15) {
    PeriodData daily(stock, kDay);
    BuildIntradayChipCost(shown, daily.data, code, n, market, issuePrice, out);
  } else if (period == kMin5 || period == kMin30 || period == kMin60) {
    // Both periods' data live to the end of this branch, since the mapping still reads the
    // source's dates after the series is built.
    PeriodData source(stock, period == kMin5 ? kMin1 : kMin15);
    PeriodData daily(stock, kDay);
    BuildIntradayChipCost(source.data, daily.data, code, n, market, issuePrice, base);
    MapChipCostSeries(shown, source.data, base, out);
  } else if (period >= kWeek && period <= kLastDerived) {
    // Weekly and longer bars take the daily value at their own date. A period outside the ones
    // handled here leaves the result empty.
    PeriodData daily(stock, kDay);
    BuildDailyChipCost(daily.data, code, n, market, base);
    MapChipCostSeries(shown, daily.data, base, out);
  }
}
