// Element-wise helpers for the indicator formulas (private to the
// indicator sources).
#pragma once

#include <algorithm>
#include <cmath>

#include "tech_kernels.h"

namespace quill::tech {

template <class F>
Series Map(int n, F f) {
  Series s(size_t(n < 0 ? 0 : n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = f(i);
  return s;
}

// x[i], or no value outside the series.
inline double At(const Series& x, int i) {
  return i >= 0 && i < int(x.size()) ? x[size_t(i)] : kNoValue;
}

// Blanks the bars before `first`.
inline Series From(Series x, int first) {
  for (int i = 0; i < first && i < int(x.size()); ++i) x[size_t(i)] = kNoValue;
  return x;
}

inline Series Sub(const Series& a, const Series& b) {
  return Map(int(a.size()), [&](int i) { return a[size_t(i)] - b[size_t(i)]; });
}

// The sign of x - y as -1, 0 or 1; no value when either is missing.
inline double Compare(double x, double y) {
  if (!HasValue(x) || !HasValue(y)) return kNoValue;
  return x > y ? 1.0 : (x < y ? -1.0 : 0.0);
}

}  // namespace quill::tech
