#include "tech_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quill::tech {

namespace {

std::atomic<bool> wideAllowed{true};

bool UseAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has && wideAllowed.load(std::memory_order_relaxed);
}

}  // namespace

void AllowWideKernels(bool allow) { wideAllowed.store(allow, std::memory_order_relaxed); }

namespace {

void FillNoValue(double* out, int n) { std::fill(out, out + std::max(n, 0), kNoValue); }

// A window longer than the series has no value anywhere; checked first so
// that a day count from a damaged setting never sizes a buffer.
bool NoWindow(int n, int days) { return days <= 0 || n <= 0 || days > n; }

bool AnyMissing(const double* x, int n) {
  bool missing = false;
  for (int i = 0; i < n; ++i) missing |= !HasValue(x[i]);
  return missing;
}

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

// The running extreme of van Herk and Gil-Werman: with the series cut into
// blocks of `days`, the window ending at i is the tail of one block and the
// head of the next, so its extreme is the better of a suffix extreme and a
// prefix extreme. Three branch-free passes, whatever the data; `worst`
// stands in for missing values, whose windows get no value at the end.
template <class Pick>
void RunningExtreme(const double* x, int n, int days, double* out, double worst, Pick pick) {
  if (NoWindow(n, days)) {
    FillNoValue(out, n);
    return;
  }
  auto value = [&](int i) { return HasValue(x[i]) ? x[i] : worst; };
  Series suffix = Sized(n);
  for (int start = 0; start < n; start += days) {
    const int end = std::min(n, start + days);
    out[start] = value(start);
    for (int i = start + 1; i < end; ++i) out[i] = pick(out[i - 1], value(i));
    suffix[size_t(end - 1)] = value(end - 1);
    for (int i = end - 2; i >= start; --i) suffix[size_t(i)] = pick(suffix[size_t(i) + 1], value(i));
  }
  int lastMissing = -1;
  for (int i = 0; i < n; ++i) {
    if (!HasValue(x[i])) lastMissing = i;
    const bool full = i >= days - 1 && i - lastMissing >= days;
    out[i] = full ? pick(suffix[size_t(i - days + 1)], out[i]) : kNoValue;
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
  {
    // The usual case first, as if nothing were missing: a missing value
    // would leave the running sum NaN for good, and then the careful pass
    // below does it again.
    for (int i = 0; i < days - 1; ++i) {
      sum += x[i];
      out[i] = kNoValue;
    }
    sum += x[days - 1];
    out[days - 1] = sum * inv;
    int i = days;
    for (; i + 1 < n; i += 2) {
      double d1 = x[i] - x[i - days], d2 = x[i + 1] - x[i + 1 - days];
      out[i] = (sum + d1) * inv;
      sum += d1 + d2;
      out[i + 1] = sum * inv;
    }
    if (i < n) out[i] = (sum += x[i] - x[i - days]) * inv;
    if (HasValue(sum)) return;
    sum = 0;
  }
  int lastMissing = -1;
  auto in = [&](int i) {
    double v = x[i];
    bool missing = !HasValue(v);
    lastMissing = missing ? i : lastMissing;
    return missing ? 0.0 : v;
  };
  int i = 0;
  for (; i < days; ++i) {
    sum += in(i);
    out[i] = i == days - 1 && lastMissing < 0 ? sum * inv : kNoValue;
  }
  auto leaving = [&](int i) {
    double old = x[i - days];
    return HasValue(old) ? old : 0.0;
  };
  // One add on the running sum per two bars: what enters and what leaves
  // over both bars is combined off that chain.
  for (; i + 1 < n; i += 2) {
    double d1 = in(i) - leaving(i);
    int missing1 = lastMissing;
    double d2 = in(i + 1) - leaving(i + 1);
    out[i] = i - missing1 >= days ? (sum + d1) * inv : kNoValue;
    sum += d1 + d2;
    out[i + 1] = i + 1 - lastMissing >= days ? sum * inv : kNoValue;
  }
  for (; i < n; ++i) {
    sum += in(i) - leaving(i);
    out[i] = i - lastMissing >= days ? sum * inv : kNoValue;
  }
}

namespace {

// Y = a X + (1 - a) Y' two bars a step: the pair waits on one multiply and
// one add of the chain. Recursive and the fused passes share it, so their
// values agree to the bit.
struct PairedAverage {
  double a, b, b2, y;
  PairedAverage(double alpha, double first) : a(alpha), b(1 - alpha), b2((1 - alpha) * (1 - alpha)), y(first) {}
  // The values of two bars; y is the second.
  double Pair(double v1, double v2) {
    const double av1 = a * v1;
    const double first = b * y + av1;
    y = b2 * y + (b * av1 + a * v2);
    return first;
  }
  double One(double v) { return y = b * y + a * v; }
};

// Y = a X + (1 - a) Y' from the first value of X (or from seed), two bars
// a step; a missing value carries Y on.
void Recursive(const double* x, int n, double a, double seed, double* out) {
  int i = 0;
  for (; i < n && !HasValue(x[i]); ++i) out[i] = kNoValue;
  if (i == n) return;
  PairedAverage avg(a, 0);
  avg.y = HasValue(seed) ? avg.b * seed + a * x[i] : x[i];
  out[i++] = avg.y;
  for (; i + 1 < n; i += 2) {
    double v1 = x[i], v2 = x[i + 1];
    if (HasValue(v1) && HasValue(v2)) {
      out[i] = avg.Pair(v1, v2);
      out[i + 1] = avg.y;
    } else {
      if (HasValue(v1)) avg.One(v1);
      out[i] = avg.y;
      if (HasValue(v2)) avg.One(v2);
      out[i + 1] = avg.y;
    }
  }
  if (i < n) {
    if (HasValue(x[i])) avg.One(x[i]);
    out[i] = avg.y;
  }
}

}  // namespace

void ExpMovingAverage(const double* x, int n, int days, double* out) {
  if (days <= 0) {
    FillNoValue(out, n);
    return;
  }
  Recursive(x, n, 2.0 / (days + 1.0), kNoValue, out);
}

void SmoothedAverage(const double* x, int n, int days, int weight, double* out, double seed) {
  if (days <= 0 || weight <= 0) {
    FillNoValue(out, n);
    return;
  }
  Recursive(x, n, std::min(1.0, double(weight) / days), seed, out);
}

void Highest(const double* x, int n, int days, double* out) {
  RunningExtreme(x, n, days, out, -std::numeric_limits<double>::infinity(),
                 [](double a, double b) { return a < b ? b : a; });
}

void Lowest(const double* x, int n, int days, double* out) {
  RunningExtreme(x, n, days, out, std::numeric_limits<double>::infinity(),
                 [](double a, double b) { return b < a ? b : a; });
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

namespace {

template <bool kHistogram>
void MacdPass(const double* x, int n, int fast, int slow, int signal, double* outFast,
              double* outSlow, double* outDif, double* outDea, double* outHist) {
  // Three recursions side by side, each as EMA steps it, so that the lines
  // are those of the composed kernels; DEA's input is formed off its chain.
  PairedAverage e1(2.0 / (fast + 1.0), x[0]), e2(2.0 / (slow + 1.0), x[0]), dea(2.0 / (signal + 1.0), 0);
  outFast[0] = x[0];
  outSlow[0] = x[0];
  outDif[0] = 0;
  outDea[0] = 0;
  if constexpr (kHistogram) outHist[0] = 0;
  auto put = [&](int i, double f, double s, double d, double e) {
    outFast[i] = f;
    outSlow[i] = s;
    outDif[i] = d;
    outDea[i] = e;
    if constexpr (kHistogram) outHist[i] = 2 * (d - e);
  };
  int i = 1;
  for (; i + 1 < n; i += 2) {
    const double v1 = x[i], v2 = x[i + 1];
    const double f1 = e1.Pair(v1, v2), s1 = e2.Pair(v1, v2);
    const double d1 = f1 - s1, d2 = e1.y - e2.y;
    const double g1 = dea.Pair(d1, d2);
    put(i, f1, s1, d1, g1);
    put(i + 1, e1.y, e2.y, d2, dea.y);
  }
  if (i < n) {
    const double f = e1.One(x[i]), s = e2.One(x[i]);
    const double d = f - s;
    put(i, f, s, d, dea.One(d));
  }
}

}  // namespace

bool FusedMacd(const double* x, int n, int fast, int slow, int signal, double* outFast,
               double* outSlow, double* outDif, double* outDea, double* outHist) {
  if (fast <= 0 || slow <= 0 || signal <= 0) return false;
  if (n <= 0) return true;
  if (outHist)
    MacdPass<true>(x, n, fast, slow, signal, outFast, outSlow, outDif, outDea, outHist);
  else
    MacdPass<false>(x, n, fast, slow, signal, outFast, outSlow, outDif, outDea, nullptr);
  // A missing value leaves the averages NaN from there on.
  return HasValue(outFast[n - 1]) && HasValue(x[0]);
}

bool FusedRsi(const double* x, int n, int days, double* out) {
  if (days <= 0) return false;
  const double a = std::min(1.0, 1.0 / days), b = 1 - a;
  double g = 0, m = 0;
  for (int i = 0; i < n; ++i) {
    if (i == 0) {
      out[0] = kNoValue;
      continue;
    }
    double d = x[i] - x[i - 1];
    double gain = d > 0 ? d : 0.0, move = std::fabs(d);
    if (i == 1) {
      g = gain;
      m = move;
    } else {
      g = b * g + a * gain;
      m = b * m + a * move;
    }
    double r = m == 0 ? 50.0 : g / m * 100;
    out[i] = i >= days ? r : kNoValue;
  }
  return n < 2 || (HasValue(m) && HasValue(x[0]));
}

namespace {

// BOLL's window sums restart from the window itself every block, around a
// shift taken from the block's first bar: the running sums cannot drift,
// and the squares stay small whatever the price level. Within a block the
// sums of deviations and of their squares travel as one pair of lanes.
struct BollBands {
  const double* x;
  int days;
  double inv, invDf, up, down;
  double *mid, *upper, *lower;

  // The sums (deviations, squares) of the window that ends at bar i.
  __m128d Window(int i, double shift) const {
    double s = 0, s2 = 0;
    for (int k = i - days + 1; k <= i; ++k) {
      double d = x[k] - shift;
      s += d;
      s2 += d * d;
    }
    return _mm_set_pd(s2, s);
  }

  // Below this share of the squared price (the block's first) a variance
  // is within the running sums' rounding: such a window (a flat stretch, a
  // suspended share) takes its bands from the window itself, so that a flat
  // window has no width.
  static constexpr double kTinyVariance = 1e-12;

  void Exact(int i) const {
    const double ref = x[i];
    double s = 0;
    for (int k = i - days + 1; k <= i; ++k) s += x[k] - ref;
    const double mean = ref + s / days;
    double ss = 0;
    for (int k = i - days + 1; k <= i; ++k) ss += (x[k] - mean) * (x[k] - mean);
    const double sd = std::sqrt(ss * invDf);
    mid[i] = mean;
    upper[i] = mean + up * sd;
    lower[i] = mean - down * sd;
  }

  // The bands of bars i and i + 1 from their sums (s_i, s_i+1), (q_i, q_i+1).
  // With `seen`, windows with a tiny variance are only noted there (the
  // block is then done again without it); without, they are made exact.
  void Emit2(int i, __m128d s, __m128d q, __m128d shift, __m128d tinyBelow, __m128d* seen) const {
    const __m128d mean = _mm_mul_pd(s, _mm_set1_pd(inv));
    const __m128d var = _mm_mul_pd(_mm_sub_pd(q, _mm_mul_pd(s, mean)), _mm_set1_pd(invDf));
    const __m128d sd = _mm_sqrt_pd(_mm_max_pd(var, _mm_setzero_pd()));
    const __m128d m = _mm_add_pd(mean, shift);
    _mm_storeu_pd(mid + i, m);
    _mm_storeu_pd(upper + i, _mm_add_pd(m, _mm_mul_pd(_mm_set1_pd(up), sd)));
    _mm_storeu_pd(lower + i, _mm_sub_pd(m, _mm_mul_pd(_mm_set1_pd(down), sd)));
    const __m128d tiny = _mm_cmplt_pd(var, tinyBelow);
    if (seen) {
      *seen = _mm_or_pd(*seen, tiny);
    } else if (const int lanes = _mm_movemask_pd(tiny)) {
      if (lanes & 1) Exact(i);
      if (lanes & 2) Exact(i + 1);
    }
  }

  void Emit1(int i, __m128d sums, __m128d shift, __m128d tinyBelow, __m128d* seen) const {
    const __m128d s = _mm_unpacklo_pd(sums, sums), q = _mm_unpackhi_pd(sums, sums);
    const __m128d mean = _mm_mul_sd(s, _mm_set1_pd(inv));
    const __m128d var = _mm_mul_sd(_mm_sub_sd(q, _mm_mul_sd(s, mean)), _mm_set1_pd(invDf));
    const __m128d sd = _mm_sqrt_sd(var, _mm_max_sd(var, _mm_setzero_pd()));
    const __m128d m = _mm_add_sd(mean, shift);
    _mm_store_sd(mid + i, m);
    _mm_store_sd(upper + i, _mm_add_sd(m, _mm_mul_sd(_mm_set1_pd(up), sd)));
    _mm_store_sd(lower + i, _mm_sub_sd(m, _mm_mul_sd(_mm_set1_pd(down), sd)));
    const __m128d tiny = _mm_cmplt_sd(var, tinyBelow);
    if (seen)
      *seen = _mm_or_pd(*seen, _mm_unpacklo_pd(tiny, tiny));
    else if (_mm_movemask_pd(tiny) & 1)
      Exact(i);
  }

  // Bars i and i + 1: the sums (s, q) of bar i returned, those of bar
  // i + 1 left in `sums`. One add on the chain per pair.
  [[gnu::always_inline]] __m128d PairStep(int i, __m128d shift, __m128d& sums) const {
    const __m128d in = _mm_sub_pd(_mm_loadu_pd(x + i), shift);
    const __m128d out = _mm_sub_pd(_mm_loadu_pd(x + i - days), shift);
    const __m128d dd = _mm_sub_pd(in, out);
    const __m128d dq = _mm_sub_pd(_mm_mul_pd(in, in), _mm_mul_pd(out, out));
    const __m128d p1 = _mm_unpacklo_pd(dd, dq), p2 = _mm_unpackhi_pd(dd, dq);
    const __m128d first = _mm_add_pd(sums, p1);
    sums = _mm_add_pd(sums, _mm_add_pd(p1, p2));
    return first;
  }

  // Four bars a step from bar i while four remain before `to`, with the
  // square roots four at a time: the same sums and the same operations on
  // each bar as the pairs, so the same bits. Returns the next bar.
  [[gnu::target("avx")]] int Quads(int i, int to, __m128d shift, __m128d tinyBelow,
                                   __m128d& sumsInOut, __m128d* seen) const {
    // Locals, so that the chain stays in registers and the stores cannot
    // be taken to change the fields.
    __m128d sums = sumsInOut;
    const double* const in = x;
    const int back = days;
    double *const outMid = mid, *const outUpper = upper, *const outLower = lower;
    const __m256d inv4 = _mm256_set1_pd(inv), invDf4 = _mm256_set1_pd(invDf);
    const __m256d up4 = _mm256_set1_pd(up), down4 = _mm256_set1_pd(down);
    const __m256d shift4 = _mm256_set_m128d(shift, shift);
    const __m256d tiny4 = _mm256_set_m128d(tinyBelow, tinyBelow);
    __m256d seen4 = _mm256_setzero_pd();
    for (; i + 3 < to; i += 4) {
      // The differences of four bars at once, then the pairs' steps.
      const __m256d vin = _mm256_sub_pd(_mm256_loadu_pd(in + i), shift4);
      const __m256d vout = _mm256_sub_pd(_mm256_loadu_pd(in + i - back), shift4);
      const __m256d dd = _mm256_sub_pd(vin, vout);
      const __m256d dq = _mm256_sub_pd(_mm256_mul_pd(vin, vin), _mm256_mul_pd(vout, vout));
      const __m256d p13 = _mm256_unpacklo_pd(dd, dq), p24 = _mm256_unpackhi_pd(dd, dq);
      const __m256d pairs = _mm256_add_pd(p13, p24);
      const __m128d f1 = _mm_add_pd(sums, _mm256_castpd256_pd128(p13));
      const __m128d s1 = _mm_add_pd(sums, _mm256_castpd256_pd128(pairs));
      const __m128d f2 = _mm_add_pd(s1, _mm256_extractf128_pd(p13, 1));
      sums = _mm_add_pd(s1, _mm256_extractf128_pd(pairs, 1));
      const __m256d f = _mm256_set_m128d(f2, f1), g = _mm256_set_m128d(sums, s1);
      const __m256d s = _mm256_unpacklo_pd(f, g), q = _mm256_unpackhi_pd(f, g);
      const __m256d mean = _mm256_mul_pd(s, inv4);
      const __m256d var = _mm256_mul_pd(_mm256_sub_pd(q, _mm256_mul_pd(s, mean)), invDf4);
      const __m256d sd = _mm256_sqrt_pd(_mm256_max_pd(var, _mm256_setzero_pd()));
      const __m256d m = _mm256_add_pd(mean, shift4);
      _mm256_storeu_pd(outMid + i, m);
      _mm256_storeu_pd(outUpper + i, _mm256_add_pd(m, _mm256_mul_pd(up4, sd)));
      _mm256_storeu_pd(outLower + i, _mm256_sub_pd(m, _mm256_mul_pd(down4, sd)));
      const __m256d tiny = _mm256_cmp_pd(var, tiny4, _CMP_LT_OQ);
      if (seen) {
        seen4 = _mm256_or_pd(seen4, tiny);
      } else if (const int lanes = _mm256_movemask_pd(tiny)) {
        for (int lane = 0; lane < 4; ++lane)
          if (lanes & (1 << lane)) Exact(i + lane);
      }
    }
    if (seen)
      *seen = _mm_or_pd(*seen, _mm_or_pd(_mm256_castpd256_pd128(seen4), _mm256_extractf128_pd(seen4, 1)));
    sumsInOut = sums;
    return i;
  }

  // Bars from..to-1; false when a value in their windows is missing (a
  // NaN stays in the sums to the block's end).
  bool Block(int from, int to, bool exact = false) const {
    const double base = x[from];
    const __m128d shift = _mm_set1_pd(base);
    const __m128d tinyBelow = _mm_set1_pd(kTinyVariance * base * base);
    __m128d tinySeen = _mm_setzero_pd();
    __m128d* seen = exact ? nullptr : &tinySeen;
    __m128d sums = Window(from, base);
    Emit1(from, sums, shift, tinyBelow, seen);
    int i = from + 1;
    if (UseAvx()) i = Quads(i, to, shift, tinyBelow, sums, seen);
    for (; i + 1 < to; i += 2) {
      const __m128d first = PairStep(i, shift, sums);
      Emit2(i, _mm_unpacklo_pd(first, sums), _mm_unpackhi_pd(first, sums), shift, tinyBelow, seen);
    }
    if (i < to) {
      const double in = x[i] - base, out = x[i - days] - base;
      sums = _mm_add_pd(sums, _mm_set_pd(in * in - out * out, in - out));
      Emit1(i, sums, shift, tinyBelow, seen);
    }
    // Rare (a flat stretch): the block again, with its tiny windows exact.
    if (seen && _mm_movemask_pd(tinySeen) != 0) return Block(from, to, true);
    return _mm_movemask_pd(_mm_cmpunord_pd(sums, sums)) == 0;
  }
};

}  // namespace

bool FusedBoll(const double* x, int n, int days, double up, double down, double* mid,
               double* upper, double* lower) {
  if (days < 2 || NoWindow(n, days)) {
    if (AnyMissing(x, n)) return false;
    FillNoValue(mid, n);
    FillNoValue(upper, n);
    FillNoValue(lower, n);
    return true;
  }
  FillNoValue(mid, days - 1);
  FillNoValue(upper, days - 1);
  FillNoValue(lower, days - 1);
  const BollBands bands{x, days, 1.0 / days, 1.0 / (days - 1), up, down, mid, upper, lower};
  // A fresh window every block costs `days` adds; long windows get longer
  // blocks.
  const int block = std::max(1024, 4 * days);
  bool complete = true;
  for (int from = days - 1; from < n; from += block) complete &= bands.Block(from, std::min(n, from + block));
  return complete;
}

namespace {

// The highest high and the lowest low of the windows of `days` bars that
// end at bars from..from+count-1, as (HHV, -LLV) pairs: with the lows
// negated one maximum takes both. The running extreme above, over a
// stretch that stays in the first-level cache; `scratch` holds
// 3 x (count + days) pairs.
// False when a high or a low of the stretch is missing.
bool StretchRange(const double* high, const double* low, int from, int count, int days,
                  __m128d* scratch, __m128d* out) {
  const int start = from - days + 1, len = count + days - 1;
  __m128d *both = scratch, *prefix = scratch + len, *suffix = prefix + len;
  const __m128d negateLow = _mm_set_pd(-0.0, 0.0);
  __m128d bad = _mm_setzero_pd();
  for (int i = 0; i < len; ++i) {
    both[i] = _mm_xor_pd(_mm_loadh_pd(_mm_load_sd(high + start + i), low + start + i), negateLow);
    bad = _mm_or_pd(bad, _mm_cmpunord_pd(both[i], both[i]));
  }
  for (int chunk = 0; chunk < len; chunk += days) {
    const int end = std::min(len, chunk + days);
    prefix[chunk] = both[chunk];
    for (int i = chunk + 1; i < end; ++i) prefix[i] = _mm_max_pd(both[i], prefix[i - 1]);
    suffix[end - 1] = both[end - 1];
    for (int i = end - 2; i >= chunk; --i) suffix[i] = _mm_max_pd(both[i], suffix[i + 1]);
  }
  for (int i = 0; i < count; ++i) out[i] = _mm_max_pd(prefix[i + days - 1], suffix[i]);
  return _mm_movemask_pd(bad) == 0;
}

// RSV of two bars from their (HHV, -LLV) pairs and closes; 50 where the
// range is nothing.
__m128d RsvPair(__m128d range1, __m128d range2, __m128d close) {
  const __m128d h = _mm_unpacklo_pd(range1, range2);
  const __m128d l = _mm_xor_pd(_mm_unpackhi_pd(range1, range2), _mm_set1_pd(-0.0));
  const __m128d r = _mm_mul_pd(_mm_div_pd(_mm_sub_pd(close, l), _mm_sub_pd(h, l)), _mm_set1_pd(100.0));
  const __m128d flat = _mm_cmpeq_pd(h, l);
  return _mm_or_pd(_mm_and_pd(flat, _mm_set1_pd(50.0)), _mm_andnot_pd(flat, r));
}

double Rsv(__m128d range, double close) {
  const double h = _mm_cvtsd_f64(range), l = -_mm_cvtsd_f64(_mm_unpackhi_pd(range, range));
  return h == l ? 50.0 : (close - l) / (h - l) * 100;
}

}  // namespace

bool FusedKdj(const double* high, const double* low, const double* close, int n, int days,
              int kDays, int dDays, bool jFromD, double* outK, double* outD, double* outJ) {
  // Windows past a thousand bars (beyond any valid setting) take the
  // composed kernels, whose memory does not grow with the window.
  if (days <= 0 || days > 1024 || kDays <= 0 || dDays <= 0) return false;
  if (n <= 0) return true;
  const int first = days - 1;
  if (first >= n) {
    // No bar has a whole window; a missing price still goes the composed way.
    if (AnyMissing(high, n) || AnyMissing(low, n)) return false;
    FillNoValue(outK, n);
    FillNoValue(outD, n);
    FillNoValue(outJ, n);
    return true;
  }
  FillNoValue(outK, first);
  FillNoValue(outD, first);
  FillNoValue(outJ, first);
  // Blocks of bars that stay in the first-level cache: the window extremes,
  // then RSV, the two averages (stepped as SMA steps them, in pairs from the
  // bar after the first value on, so that the lines are those of the
  // composed kernels) and J in one loop. A block re-reads the days - 1 bars
  // before it, so long windows get longer blocks.
  const int block = std::max(256, 2 * days);
  // Two doubles a pair; operator new aligns them as __m128d wants.
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= alignof(__m128d));
  std::vector<double> work(2 * size_t(3 * (block + days) + block));
  __m128d* scratch = reinterpret_cast<__m128d*>(work.data());
  __m128d* range = scratch + 3 * (block + days);
  const double ka = std::min(1.0, 1.0 / kDays), da = std::min(1.0, 1.0 / dDays);
  PairedAverage k(ka, 0), d(da, 0);
  // J = 3K - 2D, or 3D - 2K.
  auto j = [jFromD](__m128d kv, __m128d dv) {
    const __m128d p = jFromD ? dv : kv, q = jFromD ? kv : dv;
    return _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(3.0), p), _mm_mul_pd(_mm_set1_pd(2.0), q));
  };
  auto one = [&](int i, double r) {
    outK[i] = k.One(r);
    outD[i] = d.One(k.y);
    _mm_store_sd(outJ + i, j(_mm_set_sd(k.y), _mm_set_sd(d.y)));
  };
  if (!StretchRange(high, low, first, 1, days, scratch, range) || AnyMissing(close, days)) return false;
  k.y = k.b * 50.0 + ka * Rsv(range[0], close[first]);
  d.y = d.b * 50.0 + da * k.y;
  outK[first] = k.y;
  outD[first] = d.y;
  _mm_store_sd(outJ + first, j(_mm_set_sd(k.y), _mm_set_sd(d.y)));
  for (int from = first + 1; from < n; from += block) {
    const int count = std::min(block, n - from);
    if (!StretchRange(high, low, from, count, days, scratch, range)) return false;
    __m128d bad = _mm_setzero_pd();
    int at = 0;
    for (; at + 1 < count; at += 2) {
      const int i = from + at;
      const __m128d c = _mm_loadu_pd(close + i);
      bad = _mm_or_pd(bad, _mm_cmpunord_pd(c, c));
      const __m128d r = RsvPair(range[at], range[at + 1], c);
      const double k1 = k.Pair(_mm_cvtsd_f64(r), _mm_cvtsd_f64(_mm_unpackhi_pd(r, r)));
      const double d1 = d.Pair(k1, k.y);
      const __m128d kv = _mm_set_pd(k.y, k1), dv = _mm_set_pd(d.y, d1);
      _mm_storeu_pd(outK + i, kv);
      _mm_storeu_pd(outD + i, dv);
      _mm_storeu_pd(outJ + i, j(kv, dv));
    }
    if (at < count) {
      if (!HasValue(close[from + at])) return false;
      one(from + at, Rsv(range[at], close[from + at]));
    }
    if (_mm_movemask_pd(bad) != 0) return false;
  }
  return true;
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
