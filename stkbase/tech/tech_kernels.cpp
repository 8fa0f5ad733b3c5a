#include "tech_kernels.h"

// GCC 12 takes the undefined upper lanes inside some AVX-512 intrinsics
// for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quill::tech {

namespace {

std::atomic<bool> wideAllowed{true}, widestAllowed{true};

bool UseAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && wideAllowed.load(std::memory_order_relaxed);
}

// Eight bars an instruction where the processor has it: the same
// operations as four, in fewer instructions.
bool UseAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has && wideAllowed.load(std::memory_order_relaxed) &&
         widestAllowed.load(std::memory_order_relaxed);
}

// Outputs of this many bars or more are written with streaming stores where
// they are aligned: they are far larger than the caches, so the stores need
// not fetch the lines they fill, nor push other data out on their way.
constexpr int kStreamBars = int(kLargeSeriesBytes / sizeof(double));

bool Aligned32(const double* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }
bool Aligned64(const double* p) { return (reinterpret_cast<uintptr_t>(p) & 63) == 0; }

// A wide store, streamed or not.
template <bool kStream>
[[gnu::target("avx2"), gnu::always_inline]] inline void Put(double* p, __m256d v) {
  if constexpr (kStream)
    _mm256_stream_pd(p, v);
  else
    _mm256_storeu_pd(p, v);
}

template <bool kStream>
[[gnu::target("avx512f"), gnu::always_inline]] inline void Put(double* p, __m512d v) {
  if constexpr (kStream)
    _mm512_stream_pd(p, v);
  else
    _mm512_storeu_pd(p, v);
}

}  // namespace

void AllowWideKernels(bool allow) { wideAllowed.store(allow, std::memory_order_relaxed); }
void AllowWidestKernels(bool allow) { widestAllowed.store(allow, std::memory_order_relaxed); }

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

// Y = a X + (1 - a) Y' in four lanes: with b = 1 - a, four steps of the
// recurrence make
//   Y_k = b^4 Y_(k-4) + ((a X_k + ab X_(k-1)) + (ab^2 X_(k-2) + ab^3 X_(k-3))),
// so a bar waits only on the bar four before, one multiply and one add,
// and four bars in a row are four independent lanes whose sums come from
// the inputs alone. A bar takes this form once four bars have passed since
// the first value and its own value and the three before it are there;
// otherwise one step of the recurrence, a missing value carrying Y on. EMA
// and MACD's pass, in their wide and narrow paths, do these operations, so
// their values agree to the bit.
struct LaneAverage {
  double a, b, b4, c1, c2, c3;
  explicit LaneAverage(double alpha) : a(alpha), b(1 - alpha) {
    const double b2 = b * b;
    b4 = b2 * b2;
    c1 = a * b;
    c2 = a * b2;
    c3 = c2 * b;
  }
  double Lane(const double* v, const double* out, int k) const {
    return b4 * out[k - 4] + ((a * v[k] + c1 * v[k - 1]) + (c2 * v[k - 2] + c3 * v[k - 3]));
  }
  double Step(const double* v, const double* out, int k) const { return b * out[k - 1] + a * v[k]; }
  // Bar k of the average of v that starts at bar `start` (with v's value
  // there), from the averages of the bars before it in out.
  double Bar(const double* v, const double* out, int k, int start) const {
    if (k - start >= 4 && HasValue(v[k]) && HasValue(v[k - 1]) && HasValue(v[k - 2]) &&
        HasValue(v[k - 3]))
      return Lane(v, out, k);
    return HasValue(v[k]) ? Step(v, out, k) : out[k - 1];
  }
  // The same where v has no missing values, or where one may spread.
  double WholeBar(const double* v, const double* out, int k, int start) const {
    return k - start >= 4 ? Lane(v, out, k) : Step(v, out, k);
  }
};

struct WideLanes {
  __m256d a, c1, c2, c3, b4;
};

[[gnu::target("avx2")]] inline WideLanes WideOf(const LaneAverage& avg) {
  return {_mm256_set1_pd(avg.a), _mm256_set1_pd(avg.c1), _mm256_set1_pd(avg.c2),
          _mm256_set1_pd(avg.c3), _mm256_set1_pd(avg.b4)};
}

// Bar's operations on four bars in a row: v0 holds their values, v1 to v3
// those one to three bars earlier, y the averages of the four bars before
// them, which it comes back with the bars' own.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d WideBars(const WideLanes& c, __m256d v0,
                                                                    __m256d v1, __m256d v2,
                                                                    __m256d v3, __m256d& y) {
  const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c.a, v0), _mm256_mul_pd(c.c1, v1)),
                                  _mm256_add_pd(_mm256_mul_pd(c.c2, v2), _mm256_mul_pd(c.c3, v3)));
  return y = _mm256_add_pd(_mm256_mul_pd(c.b4, y), w);
}

struct WideLanes8 {
  __m512d a, c1, c2, c3;
  __m256d b4;
};

[[gnu::target("avx512f")]] inline WideLanes8 WideOf8(const LaneAverage& avg) {
  return {_mm512_set1_pd(avg.a), _mm512_set1_pd(avg.c1), _mm512_set1_pd(avg.c2),
          _mm512_set1_pd(avg.c3), _mm256_set1_pd(avg.b4)};
}

// WideBars on eight bars in a row: the lower four from the four before
// them in y, the upper four from the lower four; y comes back with the
// upper four.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d WideBars8(const WideLanes8& c,
                                                                        __m512d v0, __m512d v1,
                                                                        __m512d v2, __m512d v3,
                                                                        __m256d& y) {
  const __m512d w = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(c.a, v0), _mm512_mul_pd(c.c1, v1)),
                                  _mm512_add_pd(_mm512_mul_pd(c.c2, v2), _mm512_mul_pd(c.c3, v3)));
  const __m256d low = _mm256_add_pd(_mm256_mul_pd(c.b4, y), _mm512_castpd512_pd256(w));
  y = _mm256_add_pd(_mm256_mul_pd(c.b4, low), _mm512_extractf64x4_pd(w, 1));
  return _mm512_insertf64x4(_mm512_zextpd256_pd512(low), y, 1);
}

// EMA's bars from i (at least four past `start`) four at a time while four
// remain; returns the next bar.
[[gnu::target("avx2")]] int LaneRunWide(const LaneAverage& avg, const double* x, int n, int i,
                                        int start, double* out) {
  const WideLanes lanes = WideOf(avg);
  __m256d y = _mm256_loadu_pd(out + i - 4);
  for (; i + 3 < n; i += 4) {
    const __m256d v0 = _mm256_loadu_pd(x + i), v3 = _mm256_loadu_pd(x + i - 3);
    if (_mm256_movemask_pd(_mm256_cmp_pd(v0, v3, _CMP_UNORD_Q))) {
      if (_mm256_movemask_pd(_mm256_cmp_pd(v0, v0, _CMP_UNORD_Q)) == 15) {
        // Four missing values carry the last average on.
        y = _mm256_set1_pd(out[i - 1]);
        _mm256_storeu_pd(out + i, y);
        continue;
      }
      // A missing value among the seven: these bars one at a time.
      for (int k = i; k < i + 4; ++k) out[k] = avg.Bar(x, out, k, start);
      y = _mm256_loadu_pd(out + i);
      continue;
    }
    const __m256d v1 = _mm256_loadu_pd(x + i - 1), v2 = _mm256_loadu_pd(x + i - 2);
    _mm256_storeu_pd(out + i, WideBars(lanes, v0, v1, v2, v3, y));
  }
  return i;
}

}  // namespace

void ExpMovingAverage(const double* x, int n, int days, double* out) {
  if (days <= 0) {
    FillNoValue(out, n);
    return;
  }
  if (out < x + n && x < out + n) {
    // A bar reads the three inputs before it, which an output written in
    // place of them would have replaced.
    const std::vector<double> in(x, x + n);
    return ExpMovingAverage(in.data(), n, days, out);
  }
  int i = 0;
  for (; i < n && !HasValue(x[i]); ++i) out[i] = kNoValue;
  if (i == n) return;
  const int start = i;
  const LaneAverage avg(2.0 / (days + 1.0));
  out[i++] = x[start];
  // One at a time up to a multiple of four at least four bars on, so that
  // the wide steps store whole aligned places.
  const int to = std::min(n, (start + 7) / 4 * 4);
  for (; i < to; ++i) out[i] = avg.Bar(x, out, i, start);
  if (UseAvx2() && n - i >= 4) i = LaneRunWide(avg, x, n, i, start, out);
  for (; i < n; ++i) out[i] = avg.Bar(x, out, i, start);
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

// MACD's three averages through EMA's lanes, so that its lines are those of
// the composed kernels; DEA's lanes take the differences. A missing value
// spreads to the end in every lane.
struct MacdLanes {
  LaneAverage fast, slow, dea;
  double *outFast, *outSlow, *outDif, *outDea, *outHist;

  void Bar(const double* x, int k) const {
    outFast[k] = fast.WholeBar(x, outFast, k, 0);
    outSlow[k] = slow.WholeBar(x, outSlow, k, 0);
    outDif[k] = outFast[k] - outSlow[k];
    outDea[k] = dea.WholeBar(outDif, outDea, k, 0);
    if (outHist) outHist[k] = 2 * (outDif[k] - outDea[k]);
  }
};

// Bars from i (at least 4) four at a time while four remain; returns the
// next bar.
template <bool kStream, bool kHistogram>
[[gnu::target("avx2")]] int MacdWide(const MacdLanes& m, const double* x, int n, int i) {
  const WideLanes fast = WideOf(m.fast), slow = WideOf(m.slow), dea = WideOf(m.dea);
  double *const outFast = m.outFast, *const outSlow = m.outSlow, *const outDif = m.outDif;
  double *const outDea = m.outDea, *const outHist = m.outHist;
  __m256d yf = _mm256_loadu_pd(outFast + i - 4), ys = _mm256_loadu_pd(outSlow + i - 4);
  __m256d ye = _mm256_loadu_pd(outDea + i - 4), before = _mm256_loadu_pd(outDif + i - 4);
  for (; i + 3 < n; i += 4) {
    const __m256d v0 = _mm256_loadu_pd(x + i), v1 = _mm256_loadu_pd(x + i - 1);
    const __m256d v2 = _mm256_loadu_pd(x + i - 2), v3 = _mm256_loadu_pd(x + i - 3);
    const __m256d f = WideBars(fast, v0, v1, v2, v3, yf), s = WideBars(slow, v0, v1, v2, v3, ys);
    const __m256d d = _mm256_sub_pd(f, s);
    // The differences one to three bars earlier, from these and the four
    // before: [b2 b3 d0 d1] gives [b3 d0 d1 d2] and [b1 b2 b3 d0].
    const __m256d half = _mm256_permute2f128_pd(before, d, 0x21);
    const __m256d e = WideBars(dea, d, _mm256_shuffle_pd(half, d, 0x5), half,
                               _mm256_shuffle_pd(before, half, 0x5), ye);
    before = d;
    Put<kStream>(outFast + i, f);
    Put<kStream>(outSlow + i, s);
    Put<kStream>(outDif + i, d);
    Put<kStream>(outDea + i, e);
    if constexpr (kHistogram) Put<kStream>(outHist + i, _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_sub_pd(d, e)));
  }
  if constexpr (kStream) _mm_sfence();
  return i;
}

// MacdWide eight bars at a time, from i (at least 8).
template <bool kStream, bool kHistogram>
[[gnu::target("avx512f")]] int MacdWide8(const MacdLanes& m, const double* x, int n, int i) {
  const WideLanes8 fast = WideOf8(m.fast), slow = WideOf8(m.slow), dea = WideOf8(m.dea);
  double *const outFast = m.outFast, *const outSlow = m.outSlow, *const outDif = m.outDif;
  double *const outDea = m.outDea, *const outHist = m.outHist;
  __m256d yf = _mm256_loadu_pd(outFast + i - 4), ys = _mm256_loadu_pd(outSlow + i - 4);
  __m256d ye = _mm256_loadu_pd(outDea + i - 4);
  __m512i before = _mm512_castpd_si512(_mm512_loadu_pd(outDif + i - 8));
  for (; i + 7 < n; i += 8) {
    const __m512d v0 = _mm512_loadu_pd(x + i), v1 = _mm512_loadu_pd(x + i - 1);
    const __m512d v2 = _mm512_loadu_pd(x + i - 2), v3 = _mm512_loadu_pd(x + i - 3);
    const __m512d f = WideBars8(fast, v0, v1, v2, v3, yf), s = WideBars8(slow, v0, v1, v2, v3, ys);
    const __m512d d = _mm512_sub_pd(f, s);
    // The differences one to three bars earlier, from these and the eight
    // before.
    const __m512i di = _mm512_castpd_si512(d);
    const __m512d e = WideBars8(dea, d, _mm512_castsi512_pd(_mm512_alignr_epi64(di, before, 7)),
                                _mm512_castsi512_pd(_mm512_alignr_epi64(di, before, 6)),
                                _mm512_castsi512_pd(_mm512_alignr_epi64(di, before, 5)), ye);
    before = di;
    Put<kStream>(outFast + i, f);
    Put<kStream>(outSlow + i, s);
    Put<kStream>(outDif + i, d);
    Put<kStream>(outDea + i, e);
    if constexpr (kHistogram) Put<kStream>(outHist + i, _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_sub_pd(d, e)));
  }
  if constexpr (kStream) _mm_sfence();
  return i;
}

}  // namespace

bool FusedMacd(const double* x, int n, int fast, int slow, int signal, double* outFast,
               double* outSlow, double* outDif, double* outDea, double* outHist) {
  if (fast <= 0 || slow <= 0 || signal <= 0) return false;
  if (n <= 0) return true;
  const MacdLanes m{LaneAverage(2.0 / (fast + 1.0)),
                    LaneAverage(2.0 / (slow + 1.0)),
                    LaneAverage(2.0 / (signal + 1.0)),
                    outFast,
                    outSlow,
                    outDif,
                    outDea,
                    outHist};
  outFast[0] = outSlow[0] = x[0];
  outDif[0] = outDea[0] = 0;
  if (outHist) outHist[0] = 0;
  // Bars 1 to 3 first (to 7 for eight at a time), so that the wide steps
  // start on aligned outputs.
  const bool octets = UseAvx512() && n >= 16;
  int i = 1;
  for (; i < std::min(n, octets ? 8 : 4); ++i) m.Bar(x, i);
  const auto aligned = [&](bool (*to)(const double*)) {
    return to(outFast + i) && to(outSlow + i) && to(outDif + i) && to(outDea + i) &&
           (!outHist || to(outHist + i));
  };
  if (octets) {
    const bool stream = n >= kStreamBars && aligned(Aligned64);
    if (outHist)
      i = stream ? MacdWide8<true, true>(m, x, n, i) : MacdWide8<false, true>(m, x, n, i);
    else
      i = stream ? MacdWide8<true, false>(m, x, n, i) : MacdWide8<false, false>(m, x, n, i);
  }
  if (UseAvx2() && n - i >= 4 && i >= 4) {
    const bool stream = n >= kStreamBars && aligned(Aligned32);
    if (outHist)
      i = stream ? MacdWide<true, true>(m, x, n, i) : MacdWide<false, true>(m, x, n, i);
    else
      i = stream ? MacdWide<true, false>(m, x, n, i) : MacdWide<false, false>(m, x, n, i);
  }
  for (; i < n; ++i) m.Bar(x, i);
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
// and the squares stay small whatever the price level. A block starts on a
// bar that is a multiple of eight, the sums of the four bars before it
// from their windows; from there a bar's sums are those of the bar four
// before plus the change over the four bars between,
//   dd_k = x_k - x_(k-N),   dq_k = dd_k ((x_k + x_(k-N)) - 2 shift),
//   S_k = S_(k-4) + ((dd_k + dd_(k-1)) + (dd_(k-2) + dd_(k-3))),  Q alike,
// so the four lanes of a step are chains of one add each, and every path
// does the same operations on a bar.
//
// Bands as wide above as below (the usual 2 and 2) take their width whole
// from one square root, k sd = sqrt((Q - S mean) k^2 / (N - 1)): one
// multiply less on each side, and for a k that is a power of two (the
// default 2) the very bits of k x sqrt(...), the scaling being exact.
struct BollBands {
  const double* x;
  int days;
  double inv, invDf, up, down;
  double *mid, *upper, *lower;
  // Whether the bands are even (up and down the same, above 0, with a
  // finite square), and what multiplies Q - S mean: 1 / (N - 1), times up^2
  // for even bands; the tiny-variance bound is scaled alike.
  bool even = up == down && up > 0 && std::isfinite(up * up);
  double scale = even ? invDf * up * up : invDf;
  double tinyScale = even ? up * up : 1.0;

  // Below this share of the squared price (the block's first) a variance
  // is within the running sums' rounding: such a window (a flat stretch, a
  // suspended share) takes its bands from the window itself, so that a flat
  // window has no width.
  static constexpr double kTinyVariance = 1e-12;

  // The scaled variance below which a window counts as tiny, in a block
  // whose first price is `shift`.
  double TinyBelow(double shift) const { return kTinyVariance * shift * shift * tinyScale; }

  // The sums (deviations, squares) of the window that ends at bar i.
  void Window(int i, double shift, double& s, double& q) const {
    s = q = 0;
    for (int k = i - days + 1; k <= i; ++k) {
      const double d = x[k] - shift;
      s += d;
      q += d * d;
    }
  }

  // Window's sums for the four windows that end at bars i to i + 3, two
  // lanes an instruction, each lane doing Window's operations in Window's
  // order: the same bits, without waiting on one add chain after another.
  void Windows4(int i, double shift, double* s4, double* q4) const {
    const __m128d sh = _mm_set1_pd(shift);
    __m128d s0 = _mm_setzero_pd(), s1 = s0, q0 = s0, q1 = s0;
    for (int k = i - days + 1; k <= i; ++k) {
      const __m128d d0 = _mm_sub_pd(_mm_loadu_pd(x + k), sh);
      const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(x + k + 2), sh);
      s0 = _mm_add_pd(s0, d0);
      s1 = _mm_add_pd(s1, d1);
      q0 = _mm_add_pd(q0, _mm_mul_pd(d0, d0));
      q1 = _mm_add_pd(q1, _mm_mul_pd(d1, d1));
    }
    _mm_storeu_pd(s4, s0);
    _mm_storeu_pd(s4 + 2, s1);
    _mm_storeu_pd(q4, q0);
    _mm_storeu_pd(q4 + 2, q1);
  }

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

  // The bands of bar i from its sums; false for a tiny variance, which
  // `exact` makes exact at once.
  bool Bands(int i, double s, double q, double shift, double tinyBelow, bool exact) const {
    const double mean = s * inv, var = (q - s * mean) * scale;
    const double sd = std::sqrt(var), m = mean + shift;
    mid[i] = m;
    upper[i] = even ? m + sd : m + up * sd;
    lower[i] = even ? m - sd : m - down * sd;
    if (var >= tinyBelow) return true;
    if (exact) Exact(i);
    return false;
  }

  void Change(int k, double twoShift, double& dd, double& dq) const {
    dd = x[k] - x[k - days];
    dq = dd * ((x[k] + x[k - days]) - twoShift);
  }

  // Change's operations on the four bars from v.
  [[gnu::target("avx2"), gnu::always_inline]] static __m256d Changes(const double* v, int back,
                                                                     __m256d two, __m256d& dd) {
    const __m256d in = _mm256_loadu_pd(v), out = _mm256_loadu_pd(v - back);
    dd = _mm256_sub_pd(in, out);
    return _mm256_mul_pd(dd, _mm256_sub_pd(_mm256_add_pd(in, out), two));
  }

  // And on the eight bars from v.
  [[gnu::target("avx512f"), gnu::always_inline]] static __m512d Changes(const double* v, int back,
                                                                        __m512d two, __m512d& dd) {
    const __m512d in = _mm512_loadu_pd(v), out = _mm512_loadu_pd(v - back);
    dd = _mm512_sub_pd(in, out);
    return _mm512_mul_pd(dd, _mm512_sub_pd(_mm512_add_pd(in, out), two));
  }

  // Bars i.. in steps of four while four remain before `to`; s4 and q4
  // hold the sums of the four bars before i and come back with those of
  // the four bars before the returned bar. Tiny windows are noted in
  // `tiny`, or made exact with `exact`.
  template <bool kStream, bool kEven>
  [[gnu::target("avx2")]] int Quads(int i, int to, double shift, double* s4, double* q4, bool exact,
                                    bool& tiny) const {
    const double* const in = x;
    const int back = days;
    double *const outMid = mid, *const outUpper = upper, *const outLower = lower;
    const __m256d inv4 = _mm256_set1_pd(inv), scale4 = _mm256_set1_pd(scale);
    const __m256d up4 = _mm256_set1_pd(up), down4 = _mm256_set1_pd(down);
    const __m256d shift4 = _mm256_set1_pd(shift), two = _mm256_set1_pd(2 * shift);
    const __m256i tinyBits = _mm256_castpd_si256(_mm256_set1_pd(TinyBelow(shift)));
    __m256d s = _mm256_loadu_pd(s4), q = _mm256_loadu_pd(q4);
    // The changes of the four bars before i, and their pair sums (lanes 2
    // and 3 are the ones used).
    __m256d prevDd, prevDq = Changes(in + i - 4, back, two, prevDd);
    __m256d prevE = _mm256_add_pd(prevDd, _mm256_permute4x64_pd(prevDd, 0x90));
    __m256d prevE2 = _mm256_add_pd(prevDq, _mm256_permute4x64_pd(prevDq, 0x90));
    __m256i seen = _mm256_setzero_si256();
    for (; i + 3 < to; i += 4) {
      __m256d dd, dq = Changes(in + i, back, two, dd);
      // The same one bar earlier: [previous 3, 0, 1, 2].
      const __m256d ddm = _mm256_shuffle_pd(_mm256_permute2f128_pd(prevDd, dd, 0x21), dd, 0x5);
      const __m256d dqm = _mm256_shuffle_pd(_mm256_permute2f128_pd(prevDq, dq, 0x21), dq, 0x5);
      prevDd = dd;
      prevDq = dq;
      const __m256d e = _mm256_add_pd(dd, ddm), e2 = _mm256_add_pd(dq, dqm);
      s = _mm256_add_pd(s, _mm256_add_pd(e, _mm256_permute2f128_pd(prevE, e, 0x21)));
      q = _mm256_add_pd(q, _mm256_add_pd(e2, _mm256_permute2f128_pd(prevE2, e2, 0x21)));
      prevE = e;
      prevE2 = e2;
      const __m256d mean = _mm256_mul_pd(s, inv4);
      const __m256d var = _mm256_mul_pd(_mm256_sub_pd(q, _mm256_mul_pd(s, mean)), scale4);
      const __m256d sd = _mm256_sqrt_pd(var);
      const __m256d m = _mm256_add_pd(mean, shift4);
      const __m256d u = _mm256_add_pd(m, kEven ? sd : _mm256_mul_pd(up4, sd)),
                    l = _mm256_sub_pd(m, kEven ? sd : _mm256_mul_pd(down4, sd));
      Put<kStream>(outMid + i, m);
      Put<kStream>(outUpper + i, u);
      Put<kStream>(outLower + i, l);
      // Below the bound, or negative: the bit patterns order as integers do.
      const __m256i below = _mm256_cmpgt_epi64(tinyBits, _mm256_castpd_si256(var));
      if (!exact) {
        seen = _mm256_or_si256(seen, below);
      } else if (const int lanes = _mm256_movemask_pd(_mm256_castsi256_pd(below))) {
        for (int lane = 0; lane < 4; ++lane)
          if (lanes & (1 << lane)) Exact(i + lane);
      }
    }
    if (!_mm256_testz_si256(seen, seen)) tiny = true;
    _mm256_storeu_pd(s4, s);
    _mm256_storeu_pd(q4, q);
    return i;
  }

  // The bars of v k bars earlier, with p the eight before v.
  template <int k>
  [[gnu::target("avx512f"), gnu::always_inline]] static __m512d Earlier(__m512d v, __m512d p) {
    return _mm512_castsi512_pd(
        _mm512_alignr_epi64(_mm512_castpd_si512(v), _mm512_castpd_si512(p), 8 - k));
  }

  // Quads' operations eight bars at a time, i a multiple of eight at least
  // `days` + 9: the lower four bars' sums from the four before, the upper
  // four's from the lower four's.
  template <bool kStream, bool kEven>
  [[gnu::target("avx512f")]] int Octets(int i, int to, double shift, double* s4, double* q4,
                                        bool exact, bool& tiny) const {
    const double* const in = x;
    const int back = days;
    double *const outMid = mid, *const outUpper = upper, *const outLower = lower;
    const __m512d inv8 = _mm512_set1_pd(inv), scale8 = _mm512_set1_pd(scale);
    const __m512d up8 = _mm512_set1_pd(up), down8 = _mm512_set1_pd(down);
    const __m512d shift8 = _mm512_set1_pd(shift), two = _mm512_set1_pd(2 * shift);
    const __m512i tinyBits = _mm512_castpd_si512(_mm512_set1_pd(TinyBelow(shift)));
    __m256d s = _mm256_loadu_pd(s4), q = _mm256_loadu_pd(q4);
    // The changes of the eight bars before i, and their pair sums (lanes 6
    // and 7 are the ones used).
    __m512d prevDd, prevDq = Changes(in + i - 8, back, two, prevDd), dd9;
    const __m512d dq9 = Changes(in + i - 9, back, two, dd9);
    __m512d prevE = _mm512_add_pd(prevDd, dd9), prevE2 = _mm512_add_pd(prevDq, dq9);
    __mmask8 seen = 0;
    for (; i + 7 < to; i += 8) {
      __m512d dd, dq = Changes(in + i, back, two, dd);
      const __m512d e = _mm512_add_pd(dd, Earlier<1>(dd, prevDd));
      const __m512d e2 = _mm512_add_pd(dq, Earlier<1>(dq, prevDq));
      prevDd = dd;
      prevDq = dq;
      const __m512d d4 = _mm512_add_pd(e, Earlier<2>(e, prevE)),
                    q4v = _mm512_add_pd(e2, Earlier<2>(e2, prevE2));
      prevE = e;
      prevE2 = e2;
      const __m256d sLow = _mm256_add_pd(s, _mm512_castpd512_pd256(d4));
      const __m256d qLow = _mm256_add_pd(q, _mm512_castpd512_pd256(q4v));
      s = _mm256_add_pd(sLow, _mm512_extractf64x4_pd(d4, 1));
      q = _mm256_add_pd(qLow, _mm512_extractf64x4_pd(q4v, 1));
      const __m512d s8 = _mm512_insertf64x4(_mm512_zextpd256_pd512(sLow), s, 1);
      const __m512d q8 = _mm512_insertf64x4(_mm512_zextpd256_pd512(qLow), q, 1);
      const __m512d mean = _mm512_mul_pd(s8, inv8);
      const __m512d var = _mm512_mul_pd(_mm512_sub_pd(q8, _mm512_mul_pd(s8, mean)), scale8);
      const __m512d sd = _mm512_sqrt_pd(var);
      const __m512d m = _mm512_add_pd(mean, shift8);
      const __m512d u = _mm512_add_pd(m, kEven ? sd : _mm512_mul_pd(up8, sd)),
                    l = _mm512_sub_pd(m, kEven ? sd : _mm512_mul_pd(down8, sd));
      Put<kStream>(outMid + i, m);
      Put<kStream>(outUpper + i, u);
      Put<kStream>(outLower + i, l);
      // As Quads: below the bound, or negative.
      const __mmask8 below = _mm512_cmpgt_epi64_mask(tinyBits, _mm512_castpd_si512(var));
      if (!exact) {
        seen |= below;
      } else if (below) {
        for (int lane = 0; lane < 8; ++lane)
          if (below & (1 << lane)) Exact(i + lane);
      }
    }
    if (seen) tiny = true;
    _mm256_storeu_pd(s4, s);
    _mm256_storeu_pd(q4, q);
    return i;
  }

  // Bars from..to-1 (from a multiple of eight, at least `days` + 9); false
  // when a value in their windows is missing (a NaN stays in the sums to
  // the block's end). The four bars before `from` start the sums, from
  // their windows, but keep the bands the block before gave them.
  bool Block(int from, int to, bool stream, bool exact = false) const {
    const double shift = x[from], twoShift = 2 * shift, tinyBelow = TinyBelow(shift);
    double s4[4], q4[4];
    bool tiny = false;
    Windows4(from - 4, shift, s4, q4);
    int i = from;
    if (to - i >= 8 && UseAvx512()) {
      const bool streamed =
          stream && !exact && Aligned64(mid) && Aligned64(upper) && Aligned64(lower);
      const auto octets = streamed ? (even ? &BollBands::Octets<true, true>
                                           : &BollBands::Octets<true, false>)
                                   : (even ? &BollBands::Octets<false, true>
                                           : &BollBands::Octets<false, false>);
      i = (this->*octets)(i, to, shift, s4, q4, exact, tiny);
    }
    if (to - i >= 4 && UseAvx2()) {
      const bool streamed = stream && !exact;
      const auto quads = streamed ? (even ? &BollBands::Quads<true, true>
                                          : &BollBands::Quads<true, false>)
                                  : (even ? &BollBands::Quads<false, true>
                                          : &BollBands::Quads<false, false>);
      i = (this->*quads)(i, to, shift, s4, q4, exact, tiny);
    }
    if (i < to) {
      // The rest bar by bar, each in its lane; the changes of the three
      // bars before first.
      double dd[4], dq[4];
      for (int k = 1; k <= 3; ++k) Change(i - k, twoShift, dd[(i - k) & 3], dq[(i - k) & 3]);
      for (; i < to; ++i) {
        Change(i, twoShift, dd[i & 3], dq[i & 3]);
        const int lane = (i - from) & 3;
        s4[lane] += (dd[i & 3] + dd[(i - 1) & 3]) + (dd[(i - 2) & 3] + dd[(i - 3) & 3]);
        q4[lane] += (dq[i & 3] + dq[(i - 1) & 3]) + (dq[(i - 2) & 3] + dq[(i - 3) & 3]);
        tiny |= !Bands(i, s4[lane], q4[lane], shift, tinyBelow, exact);
      }
    }
    bool complete = true;
    for (int lane = 0; lane < 4; ++lane) complete &= HasValue(s4[lane] + q4[lane]);
    if (!complete) return false;
    if (tiny && !exact) {
      // Rare (a flat stretch): the block again, with its tiny windows exact.
      if (stream) _mm_sfence();
      return Block(from, to, false, true);
    }
    return true;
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
  // The bars before the first multiple of eight from `days` + 9 on take
  // their windows whole.
  const int first = std::min(n, (days + 16) / 8 * 8);
  bool complete = true;
  for (int i = days - 1; i < first; ++i) {
    double s, q;
    const double shift = x[days - 1];
    bands.Window(i, shift, s, q);
    bands.Bands(i, s, q, shift, bands.TinyBelow(shift), true);
    complete &= HasValue(s + q);
  }
  const bool stream = n >= kStreamBars && Aligned32(mid) && Aligned32(upper) && Aligned32(lower);
  // A fresh window every block costs `days` adds; long windows get longer
  // blocks.
  const int block = std::max(1024, (4 * days + 7) / 8 * 8);
  for (int from = first; from < n && complete; from += block)
    complete &= bands.Block(from, std::min(n, from + block), stream);
  if (stream) _mm_sfence();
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
