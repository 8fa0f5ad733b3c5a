// The streaming building blocks of the technical indicators, over plain
// arrays of doubles. Every kernel is one O(n) pass (AveDev is O(n * days)).
// A value that does not exist (warm-up, a ratio with nothing under it) is
// NaN: window kernels give NaN while their window holds one, the recursive
// averages skip it and carry their last value on.
//
// The averages are those of the Chinese terminals' formula languages:
//   MovingAverage      MA(X,N)    mean of the last N values
//   ExpMovingAverage   EMA(X,N)   Y = (2X + (N-1)Y') / (N+1)
//   SmoothedAverage    SMA(X,N,M) Y = (M X + (N-M) Y') / N
// both recursive ones seeded with the first value of X unless a seed is
// given (KDJ seeds with 50).
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "stkbase_export.h"

namespace quill::tech {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline bool HasValue(double v) { return v == v; }

// Series of at least this many bytes come from whole 2 MB blocks backed by
// huge pages where the system offers them: a pass over several such series
// otherwise spends much of its time walking page tables. Each series starts
// a little way into its block, a different way for the next one. Freed blocks wait
// in a small bounded cache, so that recomputing the same lines reuses their
// pages instead of having the kernel fault in and zero fresh ones. Smaller
// series (a chart's few thousand bars) take the ordinary heap.
inline constexpr size_t kLargeSeriesBytes = size_t(2) << 20;
STKBASE_API void* AllocateLargeSeries(size_t bytes);
STKBASE_API void ReleaseLargeSeries(void* p, size_t bytes) noexcept;

struct LargeSeriesCacheState {
  size_t blocks = 0;
  size_t bytes = 0;
};
// What the cache of free large blocks holds now, and its bounds.
STKBASE_API LargeSeriesCacheState LargeSeriesCache();
inline constexpr size_t kLargeSeriesCacheBlocks = 16;
inline constexpr size_t kLargeSeriesCacheBytes = size_t(128) << 20;
// Gives every cached block back to the system.
STKBASE_API void TrimLargeSeriesCache();

// Leaves new elements uninitialised: every kernel writes each element of
// its output, and zeroing 8 MB series first would cost as much as a pass.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n < kLargeSeriesBytes / sizeof(T)) return std::allocator<T>::allocate(n);
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLargeSeries(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n < kLargeSeriesBytes / sizeof(T)) return std::allocator<T>::deallocate(p, n);
    ReleaseLargeSeries(p, n * sizeof(T));
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

using Series = std::vector<double, NoInitAllocator<double>>;

// A series of n places for a kernel to fill.
inline Series Sized(int n) { return Series(n > 0 ? size_t(n) : 0); }

// The same for output `k` of the `count` series that a pass writes while it
// reads `input` at the bar it computes and `lookback` bars before. A store
// waits a while before it reaches the cache, and a later load whose address
// agrees with it in the low 12 bits waits for it; so a large output starts at
// an offset within its page (relative to the input's) that the pass's loads
// of the bars ahead and of the bars looked back do not reach while its
// stores wait. Small series are as Sized gives them.
STKBASE_API Series SizedBeside(int n, const Series& input, int lookback, int k, int count);
// The offset within a page (a multiple of 64) that SizedBeside gives output
// k of count beside an input at page offset `inputOffset`.
STKBASE_API size_t OffsetBeside(size_t inputOffset, int lookback, int k, int count);

// out may alias x only where noted.
STKBASE_API void MovingAverage(const double* x, int n, int days, double* out);
// days 0: the running total from the first value on.
STKBASE_API void MovingSum(const double* x, int n, int days, double* out);
STKBASE_API void ExpMovingAverage(const double* x, int n, int days, double* out);          // may alias
STKBASE_API void SmoothedAverage(const double* x, int n, int days, int weight, double* out,
                     double seed = kNoValue);                                    // may alias
STKBASE_API void Highest(const double* x, int n, int days, double* out);
STKBASE_API void Lowest(const double* x, int n, int days, double* out);
// Sample standard deviation (N - 1 below), as the terminals' STD.
STKBASE_API void StdDevSample(const double* x, int n, int days, double* out);
// Mean absolute deviation from the window's mean (AVEDEV).
STKBASE_API void MeanAbsDev(const double* x, int n, int days, double* out);
// REF(X,k): out[i] = x[i - k].
STKBASE_API void Shift(const double* x, int n, int k, double* out);

// Fused passes for the busiest indicators, over a series without missing
// values (FALSE when it has one, the outputs then partly written: the
// caller composes the kernels above instead, with the same results).
// MACD: EMA(fast), EMA(slow), DIF = their difference, DEA = EMA(DIF,signal),
// and 2 (DIF - DEA) unless outHist is null.
STKBASE_API bool FusedMacd(const double* x, int n, int fast, int slow, int signal, double* outFast,
                           double* outSlow, double* outDif, double* outDea, double* outHist);
// RSI: SMA(MAX(dX,0),N,1) / SMA(|dX|,N,1) x 100 from bar N on, 50 while
// nothing moved.
STKBASE_API bool FusedRsi(const double* x, int n, int days, double* out);
// BOLL: MA(X,N) and MA +/- k x STD(X,N).
STKBASE_API bool FusedBoll(const double* x, int n, int days, double up, double down, double* mid,
                           double* upper, double* lower);

// KDJ: RSV = (X - LLV(L,N)) / (HHV(H,N) - LLV(L,N)) x 100, 50 where the
// range is nothing; K = SMA(RSV,kDays,1), D = SMA(K,dDays,1), both seeded
// with 50; J = 3K - 2D, or 3D - 2K with jFromD.
STKBASE_API bool FusedKdj(const double* high, const double* low, const double* close, int n,
                          int days, int kDays, int dDays, bool jFromD, double* outK, double* outD,
                          double* outJ);

// Whether the kernels may take their AVX paths where the processor has
// them (on by default; the results are the same to the bit either way).
STKBASE_API void AllowWideKernels(bool allow);
// Whether those may be the AVX-512 ones (on by default); off leaves AVX2.
STKBASE_API void AllowWidestKernels(bool allow);

// Series forms of the same, for the indicator classes.
STKBASE_API Series MA(const Series& x, int days);
STKBASE_API Series SUM(const Series& x, int days);
STKBASE_API Series EMA(const Series& x, int days);
STKBASE_API Series SMA(const Series& x, int days, int weight, double seed = kNoValue);
STKBASE_API Series HHV(const Series& x, int days);
STKBASE_API Series LLV(const Series& x, int days);
STKBASE_API Series STD(const Series& x, int days);
STKBASE_API Series AVEDEV(const Series& x, int days);
STKBASE_API Series REF(const Series& x, int k);

// a / b, no value where b is 0.
inline double Div(double a, double b) { return b == 0 ? kNoValue : a / b; }
// a / b, or `neutral` where nothing moved at all (a and b both 0).
inline double Ratio(double a, double b, double neutral) {
  if (b == 0) return a == 0 ? neutral : kNoValue;
  return a / b;
}

}  // namespace quill::tech
