/*
 * Turns K-line data into the per-bar arrays behind the long/short marks and the chip panes. The
 * builders size their outputs first, so a bar that is skipped keeps 0 and an index in the output
 * is that of its bar. For the marks, prices and means are copied into plain arrays, and Compute
 * then works from these alone. The CYW, CYD and CYQK figures read the data object directly; the
 * last two turn prices into chip shares through ChipPercentBelow.
 */
#include "indicator_series.h"

#include <algorithm>
#include <cmath>

#include "chip_series.h"
#include "stock_objects.h"

// Compute takes its length from close and indexes the other arrays by it, so they must be sized
// together.
void LongShortSeries::Resize(int n) {
  for (auto* v : {&close, &high, &low, &open, &ma18, &factor, &ema12, &ema26, &dif, &dea})
    v->assign(size_t(std::max(n, 0)), 0.0f);
  signal.assign(size_t(std::max(n, 0)), LongShortSignal{0, 0});
}

void LongShortSeries::Compute() {
  const int n = Size();
  if (n <= 0) return;
  // Both averages start at the first close, so dif and dea start at 0. The multipliers below are
  // 1/13, 1/27 and 1/11, the divisors of 12-, 26- and 9-bar exponential means.
  ema12[0] = ema26[0] = close[0];
  dif[0] = dea[0] = 0;
  for (int i = 1; i < n; ++i) {
    ema12[i] = (2 * close[i] + 11 * ema12[i - 1]) * 0.07692308f;
    ema26[i] = (2 * close[i] + 25 * ema26[i - 1]) * 0.037037037f;
    dif[i] = ema12[i] - ema26[i];
    dea[i] = (2 * dif[i] + 9 * dea[i - 1]) * 0.09090909f;
  }
  for (auto& s : signal) s = LongShortSignal{0, 0};

  // state is 0 while flat and 2 while holding; kind 1 is an entry with the trend, 3 one on a sharp
  // rise.
  int state = 0, kind = 0, entry = 0, blockedUntil = 0;
  auto x = [&](int j) { return dif[j] - dea[j]; };
  auto kindOneSell = [&](int i) { return x(i) < 0 && close[i] < ma18[i]; };
  for (int i = 18; i < n; ++i) {
    const float c = close[i], h = high[i], o = open[i], m = ma18[i];
    LongShortSignal& s = signal[i];
    if (state == 0) {
      const float before = close[i - 1];
      // Only this entry waits for blockedUntil: after a trailing stop at bar 30 it can return at
      // bar 36 at the earliest, while the sharp rise below may buy sooner.
      if (blockedUntil < i && x(i) >= 0 && c >= m) {
        kind = 1;
        s.buy = 1;
      } else if (c >= o && (h - c) * 3 <= c - o && before != 0 && (c - before) / before * 100 >= 4.9f) {
        // For example open 10, high 10.7 and close 10.6 after a close of 10.1: the shadow of 0.1
        // is under a third of the 0.6 body and the rise is 4.95%.
        kind = 3;
        s.buy = 1;
      }
      if (s.buy) {
        state = 2;
        entry = i;
      }
      continue;
    }
    // Holding: a trailing stop after a wide swing first.
    float lowest = 9999, highest = -9999;
    // At most ten bars, none before the entry. A lowest close of 10 and a highest high of 11.6
    // make a swing of 16%, which arms the stop.
    for (int j = i; j >= entry && i - j <= 9; --j) {
      lowest = std::min(lowest, close[j]);
      highest = std::max(highest, high[j]);
    }
    if (lowest != 0 && (highest - lowest) / lowest * 100 > 15) {
      // The stop is the lowest of up to three closes before this bar; the tests against entry keep
      // out closes from before the purchase.
      float t = std::min(99999.0f, close[i - 1]);
      if (i - entry > 1) t = std::min(t, close[i - 2]);
      if (i - entry > 2) t = std::min(t, close[i - 3]);
      if (c <= t) {
        s.sell = 1;
        state = 0;
        blockedUntil = i + 5;
        continue;
      }
    }
    if (kind == 3) {
      // One of the last five bars since the entry with dif at or above dea, or a close at or above
      // the mean, turns the position into kind 1, which is then judged by its own rule on this
      // same bar.
      for (int j = i; j >= entry && i - j < 5; --j)
        if (x(j) >= 0 || close[j] >= ma18[j]) {
          kind = 1;
          break;
        }
      if (kind == 3) {
        if (c < std::min({close[i - 1], close[i - 2], close[i - 3]})) {
          s.sell = 1;
          state = 0;
        }
        continue;
      }
    }
    if (kindOneSell(i)) {
      s.sell = 1;
      state = 0;
    }
  }
}

void BuildLongShortSeries(IKDataObject* data, LongShortSeries& out) {
  const int n = data ? data->GetSize() : 0;
  out.Resize(n);
  for (int i = 0; i < n; ++i) {
    if (const kdata_t* k = data->ElementAt(i)) {
      out.close[i] = k->m_fClose;
      out.high[i] = k->m_fHigh;
      out.low[i] = k->m_fLow;
      out.open[i] = k->m_fOpen;
    }
    double ma = 0;
    out.ma18[i] = data->GetMA(&ma, i, 18) ? float(ma) : 0.0f;
    const float f = data->GetDR(i);
    out.factor[i] = f < 1 ? 1.0f : f;
  }
  out.Compute();
}

void BuildCywSeries(IKDataObject* data, std::vector<float>& out) {
  const int n = data ? data->GetSize() : 0;
  out.assign(size_t(std::max(n, 0)), 0.0f);
  // a and b gather the turnover that closed towards the high and towards the low, fading by 20/21
  // per bar and by the share traded; sa and sb are their slower means with a weight of 1/58.
  double a = 0, b = 0, sa = 0, sb = 0, r = 0, previous = 0;
  constexpr double kKeep = 0.9523809523809523;
  for (int i = 0; i < n; ++i) {
    const kdata_t* k = data->ElementAt(i);
    if (!k) continue;
    const double h = k->m_fHigh, l = k->m_fLow, c = k->m_fClose;
    const double base = data->GetHCTQ(i);
    const double w = base > 0 ? k->m_fVolume / base : 0;
    if (base > 0 && (w < 0 || w > 1)) {
      // A turnover past the whole float is a data fault: the value before stands.
      out[size_t(i)] = float(r * 100);
      previous = c;
      continue;
    }
    // Taken before a and b change, so these means run one bar behind and the first bar's output is
    // 0.
    sa = sa * 0.9827586206896551 + a * 0.017241379310344827;
    sb = sb * 0.9827586206896551 + b * 0.017241379310344827;
    if (std::fabs(h - l) >= 0.01) {
      // With high 11, low 10, close 10.75 and a turnover of 0.02, a gains 0.015 and b 0.005.
      a = w * (c - l) / (h - l) + (1 - w) * a * kKeep;
      b = w * (h - c) / (h - l) + (1 - w) * b * kKeep;
    } else if (i > 0 && c > previous) {
      // Without a range to divide by, the whole turnover goes to one side: to a on a rise,
      // otherwise to b, also when the close is unchanged.
      a = (1 - w) * a * kKeep + w;
      b = (1 - w) * b * kKeep;
    } else {
      a = (1 - w) * a * kKeep;
      b = (1 - w) * b * kKeep + w;
    }
    if (sa > 0) {
      r = std::min(1.0, sb / sa) * a - b;
      out[size_t(i)] = float(r * 100);
    } else {
      r = 0;
      out[size_t(i)] = 0;
    }
    previous = c;
  }
}

void BuildCydSeries(IKDataObject* data, const std::vector<ChipCostPoint>& cost13, std::vector<float>& s,
                    std::vector<float>& n) {
  const int count = data ? data->GetSize() : 0;
  s.assign(size_t(std::max(count, 0)), 0.0f);
  n.assign(size_t(std::max(count, 0)), 0.0f);
  for (int i = 0; i < count && i < int(cost13.size()); ++i) {
    const kdata_t* k = data->ElementAt(i);
    if (!k) continue;
    const double e = cost13[size_t(i)].energy;
    const double base = data->GetHCTQ(i);
    const double t = base > 0 ? k->m_fVolume / base : 0;
    // Energy and turnover are divisors below, so a bar with next to none of either stays 0.
    if (std::fabs(e * 0.08368200836820083) < 0.01 || t < 1e-6) continue;
    const CostDistribution* chips = data->GetCostDistribution(i);
    if (!chips) continue;
    const double pct = ChipPercentBelow(k->m_fClose, chips);
    // With 60% of the chips below the close, a turnover of 0.03 gives S 20 and an energy of 23.9
    // gives N 30.
    s[size_t(i)] = float(pct / t * 0.01);
    n[size_t(i)] = float(pct * 11.95 / e);
  }
}

CyqRecord ComputeCyqRecord(IKDataObject* data, int i) {
  CyqRecord r{0, 0, 0, 0, 0};
  if (!data || i <= 0 || i >= data->GetSize()) return r;
  const kdata_t* k = data->ElementAt(i);
  const CostDistribution* before = data->GetCostDistribution(i - 1);
  if (!k || !before) return r;
  // The chips may live in a slot the next call overwrites: read them once.
  const CostDistribution chips = *before;
  r.computed = 1;
  r.open = float(ChipPercentBelow(k->m_fOpen, &chips));
  r.high = float(ChipPercentBelow(k->m_fHigh, &chips));
  r.low = float(ChipPercentBelow(k->m_fLow, &chips));
  r.close = float(ChipPercentBelow(k->m_fClose, &chips));
  return r;
}
