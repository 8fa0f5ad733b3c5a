// EMA, MACD and BOLL as their passes compute them now (four-bar lanes,
// eight bars an instruction where the processor allows, streaming stores
// for long series) against the recursions and running sums they replaced,
// over the reference fixtures and long random series; and every path of
// them, narrow and wide, streamed or not, giving the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tech_fixture.h"
#include "tech_kernels.h"

using namespace quill::tech;

namespace {

// ---- The formulas before the lanes -----------------------------------------

// Y = a X + (1 - a) Y' two bars a step from the first value, a missing
// value carrying Y on: EMA as it was computed.
Series OldEma(const Series& x, int days) {
  const double a = 2.0 / (days + 1.0), b = 1 - a, b2 = b * b;
  Series out(x.size(), kNoValue);
  size_t i = 0;
  while (i < x.size() && !HasValue(x[i])) ++i;
  if (i == x.size()) return out;
  double y = x[i];
  out[i++] = y;
  auto one = [&](double v) {
    if (HasValue(v)) y = b * y + a * v;
    return y;
  };
  for (; i + 1 < x.size(); i += 2) {
    const double v1 = x[i], v2 = x[i + 1];
    if (HasValue(v1) && HasValue(v2)) {
      const double av1 = a * v1;
      out[i] = b * y + av1;
      y = b2 * y + (b * av1 + a * v2);
      out[i + 1] = y;
    } else {
      out[i] = one(v1);
      out[i + 1] = one(v2);
    }
  }
  if (i < x.size()) out[i] = one(x[i]);
  return out;
}

struct Macd {
  Series fast, slow, dif, dea;
};

Macd OldMacd(const Series& x, int fast, int slow, int signal) {
  Macd m{OldEma(x, fast), OldEma(x, slow), Series(x.size()), {}};
  for (size_t i = 0; i < x.size(); ++i) m.dif[i] = m.fast[i] - m.slow[i];
  m.dea = OldEma(m.dif, signal);
  return m;
}

struct Bands {
  Series mid, upper, lower;
};

// Running sums of the deviations from a block's first price and of their
// squares, restarted from the window every 1,024 bars; a window whose
// variance is within the sums' rounding taken from its prices.
Bands OldBoll(const Series& x, int days, double up, double down) {
  const int n = int(x.size());
  Bands b{Series(x.size(), kNoValue), Series(x.size(), kNoValue), Series(x.size(), kNoValue)};
  auto put = [&](int i, double mean, double sd) {
    b.mid[size_t(i)] = mean;
    b.upper[size_t(i)] = mean + up * sd;
    b.lower[size_t(i)] = mean - down * sd;
  };
  auto exact = [&](int i) {
    double s = 0, ss = 0;
    for (int k = i - days + 1; k <= i; ++k) s += x[size_t(k)];
    const double mean = s / days;
    for (int k = i - days + 1; k <= i; ++k) ss += (x[size_t(k)] - mean) * (x[size_t(k)] - mean);
    put(i, mean, std::sqrt(ss / (days - 1)));
  };
  const int block = std::max(1024, 4 * days);
  for (int from = days - 1; from < n; from += block) {
    const double shift = x[size_t(from)];
    double s = 0, q = 0;
    for (int k = from - days + 1; k <= from; ++k) {
      s += x[size_t(k)] - shift;
      q += (x[size_t(k)] - shift) * (x[size_t(k)] - shift);
    }
    for (int i = from; i < std::min(n, from + block); ++i) {
      if (i > from) {
        const double in = x[size_t(i)] - shift, out = x[size_t(i - days)] - shift;
        s += in - out;
        q += in * in - out * out;
      }
      const double mean = s / days, var = (q - s * mean) / (days - 1);
      if (var < 1e-12 * shift * shift)
        exact(i);
      else
        put(i, mean + shift, std::sqrt(var));
    }
  }
  return b;
}

// ---- Comparisons ------------------------------------------------------------

// The largest |new - old| / max(|old|, |scale|) over the bars, where both
// have a value; a bar with a value on one side only counts as 1. The
// differences of two averages (DIF, DEA) and a band's width are measured
// against the price they come from.
double WorstDifference(const Series& now, const Series& old, const Series& scale) {
  double worst = 0;
  for (size_t i = 0; i < old.size(); ++i) {
    if (HasValue(now[i]) != HasValue(old[i])) return 1;
    if (!HasValue(old[i])) continue;
    const double d = std::fabs(now[i] - old[i]);
    if (d == 0) continue;
    worst = std::max(worst, d / std::max(std::fabs(old[i]), std::fabs(scale[i])));
  }
  return worst;
}

constexpr double kTolerance = 1e-9;

void ExpectCloseToTheOldFormulas(const Series& x, const std::string& what,
                                 std::initializer_list<int> bollDays) {
  const int n = int(x.size());
  for (int days : {5, 12, 26, 60}) {
    Series e = EMA(x, days);
    EXPECT_LE(WorstDifference(e, OldEma(x, days), x), kTolerance) << what << " EMA " << days;
  }
  Series f = Sized(n), s = Sized(n), d = Sized(n), e = Sized(n);
  if (FusedMacd(x.data(), n, 12, 26, 9, f.data(), s.data(), d.data(), e.data(), nullptr)) {
    const Macd old = OldMacd(x, 12, 26, 9);
    EXPECT_LE(WorstDifference(f, old.fast, x), kTolerance) << what << " MACD fast";
    EXPECT_LE(WorstDifference(s, old.slow, x), kTolerance) << what << " MACD slow";
    EXPECT_LE(WorstDifference(d, old.dif, x), kTolerance) << what << " MACD DIF";
    EXPECT_LE(WorstDifference(e, old.dea, x), kTolerance) << what << " MACD DEA";
  } else {
    ADD_FAILURE() << what << ": MACD declined";
  }
  // Bands of different widths, and even ones (their width from one root).
  const std::pair<double, double> widths[] = {{2, 1.5}, {2, 2}, {2.5, 2.5}};
  for (int days : bollDays) {
    if (days > n) continue;
    for (auto [up, down] : widths) {
      Series m = Sized(n), u = Sized(n), l = Sized(n);
      ASSERT_TRUE(FusedBoll(x.data(), n, days, up, down, m.data(), u.data(), l.data())) << what;
      const Bands old = OldBoll(x, days, up, down);
      SCOPED_TRACE(::testing::Message() << what << " BOLL " << days << ", " << up << "/" << down);
      EXPECT_LE(WorstDifference(m, old.mid, x), kTolerance) << "mid";
      EXPECT_LE(WorstDifference(u, old.upper, x), kTolerance) << "upper";
      EXPECT_LE(WorstDifference(l, old.lower, x), kTolerance) << "lower";
    }
  }
}

// The numeric columns of a fixture, each as a series (rows without a
// number in it end the column).
std::vector<std::pair<std::string, Series>> Columns(const char* file) {
  std::ifstream in(techtest::DataPath(file));
  std::string line;
  std::vector<std::pair<std::string, Series>> columns;
  if (!std::getline(in, line)) return columns;
  std::vector<bool> open;
  for (const std::string& name : techtest::SplitCsv(line)) {
    columns.push_back({std::string(file) + ":" + name, Series()});
    open.push_back(true);
  }
  while (std::getline(in, line)) {
    const auto cells = techtest::SplitCsv(line);
    for (size_t c = 0; c < columns.size(); ++c) {
      if (!open[c]) continue;
      char* end = nullptr;
      const double v = c < cells.size() ? std::strtod(cells[c].c_str(), &end) : 0;
      if (c >= cells.size() || end == cells[c].c_str() || *end) {
        open[c] = false;
        continue;
      }
      columns[c].second.push_back(v);
    }
  }
  return columns;
}

TEST(TechKernelPaths, TheReferenceFixturesKeepTheirValuesWithinABillionth) {
  int checked = 0;
  for (const char* file : {"kline_daily.csv", "index_daily.csv", "minute_1min.csv"}) {
    for (auto& [name, x] : Columns(file)) {
      // Dates and counters are not prices; a column that never moves has
      // nothing to average.
      if (name.find("date") != std::string::npos || name.find("time") != std::string::npos) continue;
      if (x.size() < 30 || std::all_of(x.begin(), x.end(), [&](double v) { return v == x[0]; })) continue;
      ExpectCloseToTheOldFormulas(x, name, {2, 5, 20, 26, 301});
      ++checked;
    }
  }
  // The fixtures' prices and volumes were read.
  EXPECT_GE(checked, 6);
}

// A walk of n bars from `level`, with flat stretches (a suspended share)
// and a jump of the price level by 10^4 halfway.
Series RandomWalk(int n, double level, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0.0002, 0.02);
  std::uniform_int_distribution<int> flat(0, 4000);
  Series x = Sized(n);
  double p = level;
  for (int i = 0; i < n; ++i) {
    if (i == n / 2) p *= 1e4;
    if (flat(rng) == 0) {
      for (int k = 0; k < 40 && i < n; ++k) x[size_t(i++)] = p;
      --i;
      continue;
    }
    p = std::max(0.01 * level, p * std::exp(step(rng)));
    x[size_t(i)] = p;
  }
  return x;
}

TEST(TechKernelPaths, LongRandomSeriesKeepTheirValuesWithinABillionth) {
  // Not BOLL over two bars here: where the two prices nearly agree, its
  // variance is what is left of the running sums' cancellation, and both
  // forms lie up to some 1e-8 of the price from the exact bands (and so
  // from each other) over a thousand random bars.
  ExpectCloseToTheOldFormulas(RandomWalk(1000003, 12.0, 5), "walk from 12", {5, 20, 26, 301});
  ExpectCloseToTheOldFormulas(RandomWalk(300001, 3000.0, 6), "walk from 3000", {5, 20, 26, 301});
  Series noise(200000);
  std::mt19937_64 rng(8);
  std::lognormal_distribution<double> volume(15, 1);
  for (double& v : noise) v = volume(rng);
  ExpectCloseToTheOldFormulas(noise, "volumes", {5, 20, 26, 301});
}

// ---- Paths ------------------------------------------------------------------

enum class Path { kNarrow, kAvx2, kWidest };

void Take(Path p) {
  AllowWideKernels(p != Path::kNarrow);
  AllowWidestKernels(p == Path::kWidest);
}

struct AllPaths : ::testing::Test {
  void TearDown() override { Take(Path::kWidest); }
};

bool Same(double a, double b) { return HasValue(a) ? a == b : !HasValue(b); }

// The bars where two series differ in their bits (or in having a value).
int Differing(const double* a, const double* b, int n) {
  int differ = 0;
  for (int i = 0; i < n; ++i) differ += !Same(a[i], b[i]);
  return differ;
}

// Outputs at `shift` doubles into series of n + 8: shift 1 leaves them off
// every alignment the wide paths store whole lines at.
struct Outputs {
  std::vector<Series> held;
  std::vector<double*> at;
  Outputs(int count, int n, int shift) {
    for (int k = 0; k < count; ++k) {
      held.push_back(Sized(n + 8));
      std::fill(held.back().begin(), held.back().end(), -1.0);
      at.push_back(held.back().data() + shift);
    }
  }
};

TEST_F(AllPaths, EmaGivesTheSameBitsOnEveryPathAndInPlace) {
  Series x = RandomWalk(5000, 20.0, 11);
  // Gaps: a lone missing value, one at a step's edge, a stretch longer than
  // a step, missing values at the start.
  for (int i : {0, 1, 2, 700, 1003, 1004}) x[size_t(i)] = kNoValue;
  for (int i = 2001; i < 2011; ++i) x[size_t(i)] = kNoValue;
  for (int n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1003, 1004, 1005, 5000}) {
    for (int days : {1, 5, 12}) {
      Series ref = Sized(n);
      Take(Path::kNarrow);
      ExpMovingAverage(x.data(), n, days, ref.data());
      for (Path p : {Path::kAvx2, Path::kWidest}) {
        Take(p);
        Series out = Sized(n);
        ExpMovingAverage(x.data(), n, days, out.data());
        EXPECT_EQ(Differing(out.data(), ref.data(), n), 0) << n << " bars, " << days << " days";
        Series inPlace(x.begin(), x.begin() + n);
        ExpMovingAverage(inPlace.data(), n, days, inPlace.data());
        EXPECT_EQ(Differing(inPlace.data(), ref.data(), n), 0) << "in place, " << n << " bars";
      }
    }
  }
  // A missing stretch carries the average on; the lanes pick up after it.
  Take(Path::kWidest);
  Series e = EMA(x, 12);
  for (int i = 2001; i < 2011; ++i) EXPECT_EQ(e[size_t(i)], e[2000]) << i;
  EXPECT_NE(e[2011], e[2000]);
  EXPECT_FALSE(HasValue(e[2]));
  EXPECT_EQ(e[3], x[3]);
}

TEST_F(AllPaths, MacdGivesTheSameBitsOnEveryPathStreamedOrNot) {
  // Past the length from which outputs are streamed, and lengths around
  // the steps of four and eight.
  const int longest = int(kLargeSeriesBytes / sizeof(double)) + 1021;
  const Series x = RandomWalk(longest, 15.0, 12);
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 20, 23, 24, 25, 1001, longest}) {
    for (bool hist : {false, true}) {
      Outputs ref(5, n, 0);
      Take(Path::kNarrow);
      ASSERT_TRUE(FusedMacd(x.data(), n, 12, 26, 9, ref.at[0], ref.at[1], ref.at[2], ref.at[3],
                            hist ? ref.at[4] : nullptr));
      for (Path p : {Path::kAvx2, Path::kWidest})
        for (int shift : {0, 1}) {
          Take(p);
          Outputs got(5, n, shift);
          ASSERT_TRUE(FusedMacd(x.data(), n, 12, 26, 9, got.at[0], got.at[1], got.at[2], got.at[3],
                                hist ? got.at[4] : nullptr));
          for (int k = 0; k < (hist ? 5 : 4); ++k)
            EXPECT_EQ(Differing(got.at[k], ref.at[k], n), 0)
                << "line " << k << ", " << n << " bars, path " << int(p) << ", shift " << shift;
          // Nothing written past the series.
          for (int k = 0; k < 5; ++k) EXPECT_EQ(got.at[k][n], -1.0) << k;
        }
      if (hist) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(ref.at[4][i], 2 * (ref.at[2][i] - ref.at[3][i])) << i;
      }
    }
  }
  // A missing value spreads on every path, and the pass declines.
  Series gap = x;
  gap[size_t(longest / 2)] = kNoValue;
  for (Path p : {Path::kNarrow, Path::kAvx2, Path::kWidest}) {
    Take(p);
    Outputs got(4, longest, 0);
    EXPECT_FALSE(FusedMacd(gap.data(), longest, 12, 26, 9, got.at[0], got.at[1], got.at[2],
                           got.at[3], nullptr))
        << int(p);
  }
  for (int at : {1, 5, 1000}) {
    Series near(x.begin(), x.begin() + 1003);
    near[size_t(at)] = kNoValue;
    for (Path p : {Path::kNarrow, Path::kAvx2, Path::kWidest}) {
      Take(p);
      Outputs got(4, 1003, 0);
      EXPECT_FALSE(FusedMacd(near.data(), 1003, 12, 26, 9, got.at[0], got.at[1], got.at[2],
                             got.at[3], nullptr))
          << at << " " << int(p);
    }
  }
}

TEST_F(AllPaths, BollGivesTheSameBitsOnEveryPathStreamedOrNot) {
  const int longest = int(kLargeSeriesBytes / sizeof(double)) + 1027;
  Series x = RandomWalk(longest, 40.0, 13);
  // A flat stretch inside a block, far from the block's first price.
  for (int i = 5000; i < 5100; ++i) x[size_t(i)] = 900.0;
  struct Case {
    int n, days;
  } cases[] = {{longest, 20}, {longest, 301}, {6000, 2},  {6000, 3},   {2100, 257},
               {21, 20},      {28, 20},       {29, 20},   {36, 20},    {37, 20},
               {40, 20},      {43, 20},       {1060, 20}, {1061, 20},  {1063, 20},
               {1064, 20},    {1068, 20},     {1071, 20}, {1072, 20},  {5200, 20}};
  // Bands of different widths, and even ones, which take their width from
  // one square root.
  const std::pair<double, double> widths[] = {{2, 1.5}, {2, 2}, {2.5, 2.5}};
  for (const Case& t : cases)
    for (auto [up, down] : widths) {
      Outputs ref(3, t.n, 0);
      Take(Path::kNarrow);
      ASSERT_TRUE(FusedBoll(x.data(), t.n, t.days, up, down, ref.at[0], ref.at[1], ref.at[2]));
      for (Path p : {Path::kAvx2, Path::kWidest})
        for (int shift : {0, 1}) {
          Take(p);
          Outputs got(3, t.n, shift);
          ASSERT_TRUE(
              FusedBoll(x.data(), t.n, t.days, up, down, got.at[0], got.at[1], got.at[2]));
          for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Differing(got.at[k], ref.at[k], t.n), 0)
                << "line " << k << ", " << t.n << " bars, " << t.days << " days, bands " << up
                << "/" << down << ", path " << int(p) << ", shift " << shift;
          for (int k = 0; k < 3; ++k) EXPECT_EQ(got.at[k][t.n], -1.0) << k;
        }
      // The flat windows have no width.
      if (t.n >= 5100 && t.days == 20) {
        for (int i = 5019; i < 5100; ++i)
          ASSERT_TRUE(ref.at[0][i] == 900 && ref.at[1][i] == 900 && ref.at[2][i] == 900)
              << i << ", bands " << up << "/" << down;
      }
    }
  // Even bands of 2 are the bits of 2 x the deviation: the upper band of
  // 2 and 1.5, the lower of 1.5 and 2; on every path, streamed or not.
  for (Path p : {Path::kNarrow, Path::kAvx2, Path::kWidest})
    for (int n : {longest, 6000}) {
      Take(p);
      Outputs even(3, n, 0), upper(3, n, 0), lower(3, n, 0);
      ASSERT_TRUE(FusedBoll(x.data(), n, 20, 2, 2, even.at[0], even.at[1], even.at[2]));
      ASSERT_TRUE(FusedBoll(x.data(), n, 20, 2, 1.5, upper.at[0], upper.at[1], upper.at[2]));
      ASSERT_TRUE(FusedBoll(x.data(), n, 20, 1.5, 2, lower.at[0], lower.at[1], lower.at[2]));
      EXPECT_EQ(Differing(even.at[0], upper.at[0], n), 0) << int(p) << " " << n;
      EXPECT_EQ(Differing(even.at[1], upper.at[1], n), 0) << int(p) << " " << n;
      EXPECT_EQ(Differing(even.at[2], lower.at[2], n), 0) << int(p) << " " << n;
    }
  // A missing value in any window: every path declines.
  Series gap = x;
  gap[size_t(longest - 3)] = kNoValue;
  for (Path p : {Path::kNarrow, Path::kAvx2, Path::kWidest}) {
    Take(p);
    Outputs got(3, longest, 0);
    EXPECT_FALSE(FusedBoll(gap.data(), longest, 20, 2, 2, got.at[0], got.at[1], got.at[2]))
        << int(p);
  }
}

}  // namespace
