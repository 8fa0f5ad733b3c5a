#include "tech_kernels.h"

#include <algorithm>

namespace quill::tech {

namespace {

void FillNoValue(double* out, int n) { std::fill(out, out + std::max(n, 0), kNoValue); }

// A window longer than the series has no value anywhere; checked first so
// that a day count from a damaged setting never sizes a buffer.
bool NoWindow(int n, int days) { return days <= 0 || n <= 0 || days > n; }

// Window kernels share one rule: bar i has a value once `days` values have
// been seen and none of the last `days` was missing.
template <class Window>
void SlidingWindow(const double* x, int n, int days, double* out, Window&& window) {
  if (NoWindow(n, days)) {
    FillNoValue(out, n);
    return;
  }
  int lastMissing = -1;
  for (int i = 0; i < n; ++i) {
    if (!HasValue(x[i])) lastMissing = i;
    bool full = i >= days - 1 && i - lastMissing >= days;
    out[i] = window(i, full);
  }
}

// Monotonic index queue for the running extreme; `better(a, b)` keeps a.
template <class Better>
void RunningExtreme(const double* x, int n, int days, double* out, Better better) {
  if (NoWindow(n, days)) {
    FillNoValue(out, n);
    return;
  }
  std::vector<int> ring(size_t(days) + 1);
  size_t cap = ring.size(), head = 0, count = 0;
  int lastMissing = -1;
  for (int i = 0; i < n; ++i) {
    double v = x[i];
    if (!HasValue(v)) {
      lastMissing = i;
      count = 0;
    } else {
      while (count && !better(x[ring[(head + count - 1) % cap]], v)) --count;
      ring[(head + count) % cap] = i;
      ++count;
      while (ring[head] <= i - days) {
        head = (head + 1) % cap;
        --count;
      }
    }
    bool full = i >= days - 1 && i - lastMissing >= days;
    out[i] = full ? x[ring[head]] : kNoValue;
  }
}

Series Apply(const Series& x, void (*kernel)(const double*, int, int, double*), int days) {
  Series out(x.size());
  kernel(x.data(), int(x.size()), days, out.data());
  return out;
}

}  // namespace

void MovingSum(const double* x, int n, int days, double* out) {
  if (days == 0) {
    double sum = 0;
    bool started = false;
    for (int i = 0; i < n; ++i) {
      if (HasValue(x[i])) {
        sum += x[i];
        started = true;
      }
      out[i] = started && HasValue(x[i]) ? sum : kNoValue;
    }
    return;
  }
  double sum = 0;
  SlidingWindow(x, n, days, out, [&](int i, bool full) {
    // Missing values count as 0 in the running sum; `full` keeps them out
    // of every answer.
    double v = x[i];
    sum += HasValue(v) ? v : 0.0;
    if (i >= days) {
      double old = x[i - days];
      sum -= HasValue(old) ? old : 0.0;
    }
    return full ? sum : kNoValue;
  });
}

void MovingAverage(const double* x, int n, int days, double* out) {
  if (NoWindow(n, days)) {
    FillNoValue(out, n);
    return;
  }
  const double inv = 1.0 / days;
  double sum = 0;
  int lastMissing = -1;
  for (int i = 0; i < n; ++i) {
    double v = x[i];
    bool missing = !HasValue(v);
    if (missing) lastMissing = i;
    sum += missing ? 0.0 : v;
    if (i >= days) {
      double old = x[i - days];
      sum -= HasValue(old) ? old : 0.0;
    }
    out[i] = (i >= days - 1 && i - lastMissing >= days) ? sum * inv : kNoValue;
  }
}

void ExpMovingAverage(const double* x, int n, int days, double* out) {
  if (days <= 0) {
    FillNoValue(out, n);
    return;
  }
  const double a = 2.0 / (days + 1.0);
  double y = kNoValue;
  int i = 0;
  for (; i < n && !HasValue(x[i]); ++i) out[i] = kNoValue;
  if (i < n) {
    y = x[i];
    out[i++] = y;
  }
  for (; i < n; ++i) {
    double v = x[i];
    if (HasValue(v)) y += a * (v - y);
    out[i] = y;
  }
}

void SmoothedAverage(const double* x, int n, int days, int weight, double* out, double seed) {
  if (days <= 0 || weight <= 0) {
    FillNoValue(out, n);
    return;
  }
  const double a = std::min(1.0, double(weight) / days);
  double y = seed;
  int i = 0;
  for (; i < n && !HasValue(x[i]); ++i) out[i] = kNoValue;
  if (i < n) {
    y = HasValue(seed) ? seed + a * (x[i] - seed) : x[i];
    out[i++] = y;
  }
  for (; i < n; ++i) {
    double v = x[i];
    if (HasValue(v)) y += a * (v - y);
    out[i] = y;
  }
}

void Highest(const double* x, int n, int days, double* out) {
  RunningExtreme(x, n, days, out, [](double kept, double v) { return kept > v; });
}

void Lowest(const double* x, int n, int days, double* out) {
  RunningExtreme(x, n, days, out, [](double kept, double v) { return kept < v; });
}

void StdDevSample(const double* x, int n, int days, double* out) {
  if (days < 2 || NoWindow(n, days)) {
    FillNoValue(out, n);
    return;
  }
  // Sums of the values less a shift close to them, so that the squares
  // keep their precision for prices in the thousands; recomputed from the
  // window now and then so the running sums cannot drift.
  double shift = 0;
  for (int i = 0; i < n; ++i)
    if (HasValue(x[i])) {
      shift = x[i];
      break;
    }
  auto dev = [&](int i) { return HasValue(x[i]) ? x[i] - shift : 0.0; };
  double s = 0, s2 = 0;
  int sinceExact = 0;
  SlidingWindow(x, n, days, out, [&](int i, bool full) {
    double d = dev(i);
    s += d;
    s2 += d * d;
    if (i >= days) {
      double o = dev(i - days);
      s -= o;
      s2 -= o * o;
    }
    if (++sinceExact >= 1024 && i >= days - 1) {
      s = s2 = 0;
      for (int k = i - days + 1; k <= i; ++k) {
        double e = dev(k);
        s += e;
        s2 += e * e;
      }
      sinceExact = 0;
    }
    if (!full) return kNoValue;
    double var = (s2 - s * s / days) / (days - 1);
    return std::sqrt(std::max(var, 0.0));
  });
}

void MeanAbsDev(const double* x, int n, int days, double* out) {
  SlidingWindow(x, n, days, out, [&](int i, bool full) {
    if (!full) return kNoValue;
    double mean = 0;
    for (int k = i - days + 1; k <= i; ++k) mean += x[k];
    mean /= days;
    double dev = 0;
    for (int k = i - days + 1; k <= i; ++k) dev += std::fabs(x[k] - mean);
    return dev / days;
  });
}

void Shift(const double* x, int n, int k, double* out) {
  for (int i = n - 1; i >= 0; --i) {
    int j = i - k;
    out[i] = (j >= 0 && j < n) ? x[j] : kNoValue;
  }
}

Series MA(const Series& x, int days) { return Apply(x, MovingAverage, days); }
Series SUM(const Series& x, int days) { return Apply(x, MovingSum, days); }
Series EMA(const Series& x, int days) { return Apply(x, ExpMovingAverage, days); }
Series HHV(const Series& x, int days) { return Apply(x, Highest, days); }
Series LLV(const Series& x, int days) { return Apply(x, Lowest, days); }
Series STD(const Series& x, int days) { return Apply(x, StdDevSample, days); }
Series AVEDEV(const Series& x, int days) { return Apply(x, MeanAbsDev, days); }
Series REF(const Series& x, int k) { return Apply(x, Shift, k); }

Series SMA(const Series& x, int days, int weight, double seed) {
  Series out(x.size());
  SmoothedAverage(x.data(), int(x.size()), days, weight, out.data(), seed);
  return out;
}

}  // namespace quill::tech
