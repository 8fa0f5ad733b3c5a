// The workers' routines over small series whose results can be worked out
// by hand: fund-flow nets, the lists' sort against std::sort, crossings,
// the least-squares fit, the trend and its change, the stochastic series,
// the day's money figures and the fund decision. The numpy reference over
// three long fixtures is in test_analysis_reference.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

#include "byte_io.h"
#include "flow_analysis.h"
#include "flow_stock_doubles.h"

namespace {

using quill::StoreU32LE;
using quill::StoreU64LE;

// The dates are the first date plus the position, with no calendar: ten bars from 100 are dated
// 100 to 109, and long series run through numbers that are no real days. The tests rely on them
// rising by 1, so that a date tells its bar. Open, high, low and close are the same.
std::vector<Bar> BarsOfCloses(const std::vector<float>& closes, uint32_t firstDate = 20240101) {
  std::vector<Bar> bars;
  for (size_t i = 0; i < closes.size(); ++i) {
    const float c = closes[i];
    bars.push_back({firstDate + uint32_t(i), c, c, c, c, 1000, 10000});
  }
  return bars;
}

TEST(FundFlowAmount, SumsTheNetsOfTheClassesOfEachType) {
  // The nets of the seven pairs are 70, -20, 5, 7, 0, 0 and 30. So 50 is 70 - 20, 12 is 5 + 7 and
  // 30 is the last net alone. The unknown type -7 gives the same 50 as types 0 and 4.
  const std::string r = Wav2Cj(20240102, {{100, 30}, {50, 70}, {9, 4}, {8, 1}, {5, 5}, {6, 6}, {40, 10}});
  const auto* p = reinterpret_cast<const uint8_t*>(r.data());
  const struct {
    int type;
    double expected;
  } cases[] = {{0, 50}, {4, 50}, {1, 30}, {2, 20}, {3, 12}, {-7, 50}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CalcFundFlowAmount(p, c.type), c.expected) << c.type;
  // Each pair takes in what it gives out, so the result is 0 whichever classes a type adds up.
  const std::string even = Wav2Cj(1, {{7, 7}, {8, 8}, {9, 9}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  for (int type = 0; type <= 4; ++type)
    EXPECT_DOUBLE_EQ(CalcFundFlowAmount(reinterpret_cast<const uint8_t*>(even.data()), type), 0.0) << type;
  // 2^40 less -2^40 is 2^41, far beyond 32 bits yet exact in a double: a sum kept in 32 bits on
  // the way would show here.
  const std::string big = Wav2Cj(1, {{int64_t(1) << 40, -(int64_t(1) << 40)}});
  EXPECT_DOUBLE_EQ(CalcFundFlowAmount(reinterpret_cast<const uint8_t*>(big.data()), 4), double(int64_t(1) << 41));
}

// ---- the sort ----------------------------------------------------------------

struct SortProbe {
  // One object serves both callbacks, since the sort passes the same user pointer to the
  // comparison and to the swap notice.
  int compares = 0;
  std::vector<int> order;  // the original position now at each place, kept by the swap notices
};

int CompareInts(const void* a, const void* b, void* user) {
  ++static_cast<SortProbe*>(user)->compares;
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}
// Repeats the exchange on order, which therefore has to start as 0, 1, 2 and so on, with one entry
// for each element.
void FollowSwap(int i, int j, void* user) {
  auto& order = static_cast<SortProbe*>(user)->order;
  std::swap(order[size_t(i)], order[size_t(j)]);
}

TEST(QuickSortByCallback, AgreesWithStdSortAndReportsEveryExchange) {
  std::mt19937 random(7);
  // 12, 13 and 14 lie around the size up to which the sort works by exchange alone; 0 and 1 have
  // nothing to sort. The fixed seed makes a failure repeatable.
  for (int n : {0, 1, 2, 5, 12, 13, 14, 40, 257, 2000}) {
    const size_t count = static_cast<size_t>(n);
    std::vector<int> randomKeys(count), equal(count, 4), sorted(count), reversed(count), few(count);
    for (int i = 0; i < n; ++i) {
      randomKeys[size_t(i)] = int(random() % 100000);
      sorted[size_t(i)] = i;
      reversed[size_t(i)] = n - i;
      few[size_t(i)] = int(random() % 3);
    }
    // Equal keys, few different keys and keys already in order or reversed are the inputs on which
    // a partition can run out of bounds or split badly, so each size is tried with them as well as
    // with random keys.
    for (const auto& [name, keys] : {std::pair<const char*, std::vector<int>>{"random", randomKeys},
                                     {"equal", equal}, {"sorted", sorted}, {"reversed", reversed}, {"few", few}}) {
      std::vector<int> ours = keys, theirs = keys;
      SortProbe probe;
      probe.order.resize(size_t(n));
      std::iota(probe.order.begin(), probe.order.end(), 0);
      QuickSortByCallback(ours.data(), n, sizeof(int), &CompareInts, &probe, &FollowSwap);
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(ours, theirs) << name << " " << n;
      // Applying the notices to the original order gives the result.
      for (int i = 0; i < n; ++i) ASSERT_EQ(keys[size_t(probe.order[size_t(i)])], ours[size_t(i)]) << name << n;
      // With fewer than two elements the comparison must not be called at all, since there may be
      // no element to point it at.
      if (n < 2) EXPECT_EQ(probe.compares, 0) << name << " " << n;
    }
  }
}

TEST(QuickSortByCallback, TwelveOrFewerAreSortedByExchangeAlone) {
  std::vector<int> keys = {5, 3, 9, 1, 7, 3, 8, 2, 6, 4, 0, 11};
  // The exchange pass over all pairs b < j, as a model.
  std::vector<int> model = keys;
  // The exact sequence of exchanges is checked, not only the result, because the notices carry it
  // to the caller. For b = 0 the model swaps (0,1), (0,3) and (0,10), which brings 3, then 1, then
  // 0 to the front. The test is strict, so the two 3s are not exchanged for being equal.
  std::vector<std::pair<int, int>> modelSwaps;
  for (int b = 0; b < 11; ++b)
    for (int j = b + 1; j < 12; ++j)
      if (model[size_t(b)] > model[size_t(j)]) {
        std::swap(model[size_t(b)], model[size_t(j)]);
        modelSwaps.emplace_back(b, j);
      }
  std::vector<std::pair<int, int>> swaps;
  QuickSortByCallback(
      keys.data(), 12, sizeof(int),
      [](const void* a, const void* b, void*) {
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
      },
      &swaps, [](int i, int j, void* user) { static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(i, j); });
  EXPECT_EQ(keys, model);
  EXPECT_EQ(swaps, modelSwaps);
}

// ---- crossings ------------------------------------------------------------------

TEST(ScanMACrossings, RecordsEachCrossingWithTheExtremeOfItsWindow) {
  // Averages of 2 less averages of 4, from date 103 on: 0.5, -0.5, -1, -0.5, 0.75, 1.25, 0.375.
  // The sign turns at 104 and at 107.
  FlowKData k(BarsOfCloses({10, 11, 12, 11, 10, 9, 10, 12, 12, 11.5f}, 100));
  // Starts with a stale record: the size of 2 below holds only if the scan empties the list first.
  std::vector<CrossingRecord> out = {{1, 2, 3, 4}};
  ScanMACrossings(&k, 2, 4, 3, out);
  ASSERT_EQ(out.size(), 2u);
  // Direction 1 is the fall of the short average below the long one, and its extreme is the
  // highest bar of the three ending at the crossing: 12, 11, 10 at 102 to 104. The price is kept
  // in hundredths, 12 as 1200.
  EXPECT_EQ(out[0].extremeDate, 102u);
  EXPECT_EQ(out[0].crossDate, 104u);
  EXPECT_EQ(out[0].direction, 1);
  EXPECT_EQ(out[0].extremePrice, 1200);
  // Direction 0 is the rise, and its extreme is the lowest of 9, 10, 12 at dates 105 to 107.
  EXPECT_EQ(out[1].extremeDate, 105u);
  EXPECT_EQ(out[1].crossDate, 107u);
  EXPECT_EQ(out[1].direction, 0);
  EXPECT_EQ(out[1].extremePrice, 900);

  // A length or window of 0 gives no crossings. The first round also shows that the two records
  // found above are dropped.
  for (auto [s, l, w] : {std::array<int, 3>{0, 4, 3}, {2, 0, 3}, {2, 4, 0}}) {
    ScanMACrossings(&k, s, l, w, out);
    EXPECT_TRUE(out.empty());
  }
  ScanMACrossings(nullptr, 2, 4, 3, out);
  EXPECT_TRUE(out.empty());
}

TEST(ScanMACrossings, ATouchOfDifferenceZeroIsNoCrossingAndEqualHighsTakeTheEarlierBar) {
  // Short 1 and long 2: the difference is half the last step, so a flat
  // step gives exactly 0 between a rise and a fall.
  FlowKData touch(BarsOfCloses({10, 11, 11, 10}, 200));
  std::vector<CrossingRecord> out;
  ScanMACrossings(&touch, 1, 2, 3, out);
  EXPECT_TRUE(out.empty()) << "+0.5, 0, -0.5: the crossing passes through 0 on a bar of its own";

  FlowKData highs(BarsOfCloses({10, 12, 11, 12, 9}, 300));
  // For the last crossing the window of 4 covers dates 301 to 304 with closes 12, 11, 12, 9, so
  // the highest close occurs twice in it.
  ScanMACrossings(&highs, 1, 2, 4, out);
  // Differences: +1, -0.5 (down at 302), +0.5 (up at 303), -1.5 (down at 304).
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].crossDate, 304u);
  EXPECT_EQ(out[2].extremeDate, 301u) << "the earlier of the two highest closes";
}

// ---- the fit ------------------------------------------------------------------------

TEST(PolyFit, FitsLeastSquaresAndReplacesTheYsByTheFit) {
  // The points lie on y = 1 + 2x. Coefficients come lowest power first, degree + 1 of them, and
  // the ys stay as they were because the line passes through each point.
  std::vector<FitPoint> line = {{0, 1}, {1, 3}, {2, 5}};
  std::vector<float> c;
  PolyFit(line, 1, c);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 2);
  EXPECT_FLOAT_EQ(line[2].y, 5);

  std::vector<FitPoint> none;
  // Without points the coefficients are still delivered, four zeros for degree 3, and replace the
  // two left in c by the fit above.
  PolyFit(none, 3, c);
  EXPECT_EQ(c, std::vector<float>(4, 0.0f));

  // y = 2 - x + 0.5 x^2, and a scattered line whose fit is 1 + x.
  std::vector<FitPoint> parabola;
  for (float x : {0.f, 1.f, 2.f, 3.f, 4.f}) parabola.push_back({x, 2 - x + 0.5f * x * x});
  PolyFit(parabola, 2, c);
  EXPECT_NEAR(c[0], 2, 1e-4);
  EXPECT_NEAR(c[1], -1, 1e-4);
  EXPECT_NEAR(c[2], 0.5, 1e-4);
  // The ys at x = 0 average 1 and those at x = 2 average 3, so the line is 1 + x. The first
  // point's y moves from 0 to 1 and the last one's from 4 to 3.
  std::vector<FitPoint> scattered = {{0, 0}, {0, 2}, {2, 2}, {2, 4}};
  PolyFit(scattered, 1, c);
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 1);
  EXPECT_FLOAT_EQ(scattered[0].y, 1);
  EXPECT_FLOAT_EQ(scattered[3].y, 3);

  // One x only: the slope's pivot vanishes and gives 0.
  std::vector<FitPoint> vertical = {{3, 1}, {3, 5}};
  PolyFit(vertical, 1, c);
  EXPECT_FLOAT_EQ(c[1], 0);
}

// The least squares written out for any degree: each sum of the normal
// equations over the points in turn, in extended precision, then the
// elimination and the substitution in single precision.
void GeneralFit(std::vector<FitPoint>& points, int d, std::vector<float>& c) {
  const int m = int(points.size()), rows = d + 1, cols = d + 2;
  // One row for each coefficient, with the right-hand side as the last column, all in a single
  // row-major block.
  std::vector<float> a(size_t(rows * cols));
  auto at = [&](int r, int col) -> float& { return a[size_t(r * cols + col)]; };
  // Multiplies step by step in float. The comparison is bit for bit, so a power taken another way
  // could round differently and fail it.
  auto power = [](float x, int p) {
    float v = 1;
    for (int i = 0; i < p; ++i) v *= x;
    return v;
  };
  for (int p = 0; p < rows; ++p) {
    for (int q = 0; q < rows; ++q) {
      long double sum = 0;
      for (int i = 0; i < m; ++i) sum += (long double)(power(points[size_t(i)].x, p)) * power(points[size_t(i)].x, q);
      // Summed wide and narrowed once at the end; narrowing after each point would give other last
      // bits.
      at(p, q) = float(sum);
    }
    long double sum = 0;
    for (int i = 0; i < m; ++i) sum += (long double)(power(points[size_t(i)].x, p)) * points[size_t(i)].y;
    at(p, d + 1) = float(sum);
  }
  bool stopped = false;
  for (int col = 0; col < d && !stopped; ++col) {
    for (int r = col + 1; r <= d; ++r) {
      // Rows are exchanged only when the pivot is exactly 0, not to find the largest one. If the
      // column is 0 all the way down, the elimination ends for the later columns too. With no
      // points at all this happens at the first column, and the substitution then yields zeros.
      if (at(col, col) == 0) {
        int k = col + 1;
        while (k <= d && at(k, col) == 0) ++k;
        if (k > d) {
          stopped = true;
          break;
        }
        for (int j = 0; j < cols; ++j) std::swap(at(k, j), at(col, j));
      }
      const float factor = at(r, col) / at(col, col);
      for (int j = col; j < cols; ++j) {
        float v = at(r, j) - factor * at(col, j);
        // What is left of a cancelled value is set to exactly 0, because the pivot test above
        // compares with 0 and would otherwise divide by rounding noise.
        if (std::fabs(v) <= 0.00001f) v = 0;
        at(r, j) = v;
      }
    }
  }
  c.assign(size_t(rows), 0.0f);
  // Goes from the highest power down, since each row needs the coefficients after it. A pivot
  // smaller than 0.00001 gives a coefficient of 0, as for points that share one x.
  for (int r = d; r >= 0; --r) {
    long double sum = at(r, d + 1);
    for (int j = r + 1; j <= d; ++j) sum -= (long double)(at(r, j)) * c[size_t(j)];
    c[size_t(r)] = std::fabs(at(r, r)) >= 0.00001f ? float(sum / at(r, r)) : 0.0f;
  }
  for (FitPoint& point : points) {
    // Builds the powers as a running product and adds from the lowest up. The order matters for
    // the last bit of each y.
    float y = c[0], xp = 1;
    for (int p = 1; p <= d; ++p) {
      xp *= point.x;
      y += c[size_t(p)] * xp;
    }
    point.y = y;
  }
}

TEST(PolyFit, EachDegreeIsTheLeastSquaresWrittenOutBitForBit) {
  std::mt19937 random(3);
  int compared = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    // 0 to 17 points for degrees 1 to 3, so there are also empty sets and sets with fewer points
    // than coefficients.
    const int m = int(random() % 18), d = 1 + trial % 3;
    std::vector<FitPoint> points;
    const float first = float(random() % 7000);
    for (int i = 0; i < m; ++i) {
      // Bar numbers going back with closes in cents, as the trend fits
      // them; now and then arbitrary values, repeated x and big prices.
      const float x = trial % 5 == 4 ? float(int(random() % 2000) - 1000) / 7.0f : first - float(i);
      float y = float(random() % 300000) / 100.0f;
      if (trial % 11 == 0) y *= 1.0e4f;
      points.push_back({trial % 13 == 0 ? first : x, y});
    }
    // Both fits overwrite the ys, so each gets a copy of its own and points keeps the input.
    std::vector<FitPoint> fitted = points, written = points;
    std::vector<float> c, want;
    PolyFit(fitted, d, c);
    GeneralFit(written, d, want);
    ASSERT_EQ(c.size(), want.size());
    // Compares bytes instead of values, so that even 0 and -0 count as different.
    ASSERT_EQ(std::memcmp(c.data(), want.data(), c.size() * sizeof(float)), 0) << "trial " << trial << " degree " << d;
    for (size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(std::memcmp(&fitted[i].y, &written[i].y, sizeof(float)), 0) << "trial " << trial << " point " << i;
    ++compared;
  }
  EXPECT_EQ(compared, 4000);
}

TEST(FittedClose, FitsTheClosesOfTheBarsAndFallsBackToTheClose) {
  FlowKData k(BarsOfCloses({10, 11, 13, 12, 14}));
  // The arguments are first bar, last bar and degree. Bars 2 to 4 have the mean 13 at bar 3 and
  // the slope 0.5, hence 13.5 at bar 4.
  EXPECT_FLOAT_EQ(FittedCloseAt(&k, 2, 4, 1), 13.5f) << "13, 12, 14: the line through them at bar 4";
  EXPECT_FLOAT_EQ(FittedCloseAt(&k, 4, 3, 1), 12) << "no bars to fit: bar b's close";
  // Bars 5 to 9 do not exist, but their number counts: five points are taken back from bar 4.
  // Their mean is 12 at bar 2 and the slope 0.9, which gives 13.8.
  EXPECT_FLOAT_EQ(FittedCloseAt(&k, 5, 9, 1), 13.8f) << "past the end the fit starts at the last bar";
  EXPECT_FLOAT_EQ(FittedCloseAt(&k, 7, 9, 1), 13.5f) << "three points from the last bar";
  // Three old coefficients, to show that c is resized to the two of a line.
  std::vector<float> c = {9, 9, 9};
  std::vector<FitPoint> points;
  FitRecentCloses(9, 3, 1, &k, c, points);
  ASSERT_EQ(points.size(), 3u) << "past the end: from the last bar";
  // The points run backwards in time, the newest bar first, with the bar number as x.
  EXPECT_FLOAT_EQ(points[0].x, 4);
  EXPECT_EQ(c.size(), 2u);
}

// ---- trend and change -------------------------------------------------------------

TEST(Trend, StartsAtTheFirstCloseAndItsChangeFollowsTheSmoothedSeries) {
  FlowKData k(BarsOfCloses({10, 10.5f, 11, 11.5f, 12, 12.5f, 13, 12, 11, 10, 11, 12}));
  CrossTable table;
  // The table holds the crossings of this very series, and TrendValueAt reads it together with the
  // bars, so it has to be built first and from the same k.
  BuildCrossTable(&k, table);
  EXPECT_FLOAT_EQ(TrendValueAt(&k, 0, table), 10);
  EXPECT_FLOAT_EQ(TrendValueAt(&k, 3, table), 11.5f) << "a straight rise fits itself";
  std::vector<float> trend, change;
  BuildTrendSeries(&k, 1, trend);
  ASSERT_EQ(trend.size(), 12u);
  EXPECT_FLOAT_EQ(trend[0], 10);
  std::vector<float> smooth;
  BuildTrendSeries(&k, 5, smooth);
  // The smoothing averages up to five values ending at the bar. Near the start it takes those
  // there are: two at bar 1, and the full five, bars 2 to 6, at bar 6.
  EXPECT_FLOAT_EQ(smooth[1], (trend[0] + trend[1]) / 2);
  EXPECT_NEAR(smooth[6], (trend[2] + trend[3] + trend[4] + trend[5] + trend[6]) / 5, 1e-5);
  CalcPercentChangeSeries(&k, change);
  ASSERT_EQ(change.size(), 12u);
  EXPECT_FLOAT_EQ(change[0], 0);
  // The change is taken from the series smoothed over five, not from the raw trend, as a
  // percentage of the bar before. TrendChangeAt finds the same value by date: 20240106 is bar 5.
  EXPECT_NEAR(change[5], (smooth[5] - smooth[4]) / smooth[4] * 100, 1e-4);
  EXPECT_FLOAT_EQ(TrendChangeAt(20240106, &k), change[5]);
  EXPECT_FLOAT_EQ(TrendChangeAt(20230101, &k), 0) << "a date without its bar";

  FlowKData zeroFirst(BarsOfCloses({0, 10, 11, 12}));
  CalcPercentChangeSeries(&zeroFirst, change);
  // The value of bar 0 is the divisor here, so a percentage cannot be formed and 0 stands for it.
  // Bar 2 divides by a value other than 0 again.
  EXPECT_FLOAT_EQ(change[1], 0) << "after a value of 0 the change stays 0";
  EXPECT_NE(change[2], 0);
}

// The trend of a whole series, made in one walk over the crossing lists,
// is each bar's TrendValueAt bit for bit: over years of a wandering price
// with crossings of every pair, and over bars whose dates do not rise.
TEST(Trend, TheWholeSeriesIsEachBarsTrendBitForBit) {
  std::mt19937 random(5);
  std::vector<float> closes;
  float c = 20;
  for (int i = 0; i < 4000; ++i) {
    // Each step moves by -6% to +6%, is rounded to hundredths and is kept at 0.5 or more, so the
    // price wanders without reaching 0.
    c = std::max(0.5f, std::round((c * (1 + float(int(random() % 121) - 60) / 1000)) * 100) / 100);
    closes.push_back(c);
  }
  std::vector<Bar> bars = BarsOfCloses(closes);
  std::vector<Bar> repeated = bars;
  repeated[2000].date = repeated[1999].date;  // not rising: read bar by bar
  // Closes far apart in size, and some of 0, among the ordinary ones.
  std::vector<Bar> spread = bars;
  // Bars 0, 7 and 14 get the factors 1.0e-6, 1.0e5 and 0, and so on in turn. Only the close is
  // changed, which strains the rounding and the tests for 0.
  for (size_t i = 0; i < spread.size(); i += 7) spread[i].close *= i % 3 == 0 ? 1.0e-6f : i % 3 == 1 ? 1.0e5f : 0.0f;
  for (const std::vector<Bar>* series : {&bars, &repeated, &spread}) {
    FlowKData k(*series);
    CrossTable table;
    BuildCrossTable(&k, table);
    size_t crossings = 0;
    for (const auto& list : table.lists) crossings += list.size();
    // Guards the test itself: with few crossings the walk and the single reads could agree without
    // the lists having mattered.
    EXPECT_GT(crossings, 400u);
    std::vector<float> trend;
    BuildTrendSeries(&k, 1, trend);
    ASSERT_EQ(trend.size(), closes.size());
    int differing = 0;
    for (int i = 0; i < k.GetSize(); ++i) {
      const float one = TrendValueAt(&k, i, table);
      // Differences are counted rather than asserted one by one, so that a failure tells how many
      // bars are affected.
      differing += std::memcmp(&one, &trend[size_t(i)], sizeof one) != 0;
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(Trend, WithoutKDataOrBarsThereIsNothingToReadAndNoBarMinusOne) {
  FlowKData empty({});
  // Filled beforehand, so an output left untouched would show as one stale value.
  std::vector<float> out = {1};
  EXPECT_FLOAT_EQ(TrendChangeAt(20240101, nullptr), 0);
  EXPECT_FLOAT_EQ(TrendChangeAt(20240101, &empty), 0);
  BuildTrendSeries(&empty, 5, out);
  EXPECT_TRUE(out.empty());
  CalcPercentChangeSeries(nullptr, out);
  EXPECT_TRUE(out.empty());
}

TEST(Window, HighAndLowOverTheLastBarsUpToTheIndex) {
  std::vector<Bar> bars = {{1, 5, 6, 4, 5, 1}, {2, 5, 9, 3, 5, 1}, {3, 5, 7, 2, 5, 1}, {4, 5, 8, 4.5f, 5, 1}};
  FlowKData k(bars);
  const struct {
    int index, count;
    float high, low;
  } cases[] = {{3, 2, 8, 2}, {3, 0, 9, 2}, {0, 9, 6, 4}, {3, 1, 8, 4.5f}, {4, 2, 0, 0}, {-1, 2, 0, 0}};
  // A count of 2 at bar 3 takes bars 2 and 3: high 8, low 2. A count of 0 means all bars up to the
  // index, and a count of 9 at bar 0 is cut to the one bar there is. An index outside the series
  // gives 0 for both.
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(WindowHigh(&k, c.index, c.count), c.high) << c.index << "/" << c.count;
    EXPECT_FLOAT_EQ(WindowLow(&k, c.index, c.count), c.low) << c.index << "/" << c.count;
  }
  EXPECT_FLOAT_EQ(WindowHigh(nullptr, 0, 1), 0);
}

// ---- the stochastic series ---------------------------------------------------------

TEST(IndexRelativeSeries, AFlatWindowRepeatsTheRsvAndTheBitsNeedAFreshSurgeBelowTheCost) {
  // Bars 0-2 rise, 3-12 stay flat at the high: RSV 100 is repeated.
  std::vector<Bar> bars;
  // The window is nine bars. Up to bar 9 it still holds a lower close from the rise, so the RSV is
  // 100 by calculation; from bar 10 on it holds only 12s and the last RSV has to be carried on.
  for (int i = 0; i < 13; ++i) {
    const float c = i < 3 ? 10.0f + float(i) : 12.0f;
    bars.push_back({20240101 + uint32_t(i), c, c, c, c, 1000, 10000});
  }
  FlowKData k(bars);
  FlowStock stock("SHHQ600000");
  std::vector<TechSignalRecord> out;
  CTechAnalyzer().BuildIndexRelativeSeries(&stock, out, nullptr, &k);
  ASSERT_EQ(out.size(), 13u);
  EXPECT_FLOAT_EQ(out[0].k, 0) << "one bar: high - low is 0, RSV keeps 0";
  EXPECT_FLOAT_EQ(out[1].k, 50);
  // The same recurrence by hand: K runs 0, 50, 75 and D 0, 25, 50, each halfway from its last
  // value to the new input. The mean of D at bar 2 is therefore 25.
  float k_ = 0, d = 0;
  for (int i = 0; i < 13; ++i) {
    const float rsv = i == 0 ? 0 : 100;
    k_ = (rsv + k_) / 2;
    d = (d + k_) / 2;
    EXPECT_FLOAT_EQ(out[size_t(i)].k, k_) << i;
    EXPECT_FLOAT_EQ(out[size_t(i)].d, d) << i;
    EXPECT_EQ(out[size_t(i)].date, 20240101u + uint32_t(i));
  }
  EXPECT_FLOAT_EQ(out[2].meanD, (out[0].d + out[1].d + out[2].d) / 3);
  EXPECT_EQ(out[1].surge, 1) << "D 25 over its mean 15";
  for (const TechSignalRecord& r : out) EXPECT_EQ(r.bits, 0u) << "closes above their cost give no bits";

  std::vector<TechSignalRecord> none = {TechSignalRecord{}};
  CTechAnalyzer().BuildIndexRelativeSeries(&stock, none, nullptr, nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(IndexRelativeSeries, AFreshSurgeFarBelowTheCostSetsBitFourAndNearerSetsBitZero) {
  // A long fall far below the cost, then a rebound that makes D surge.
  std::vector<Bar> bars;
  float c = 20;
  for (int i = 0; i < 30; ++i) {
    // Falls by 0.5 a bar from 20 to 7 at bar 25, then rises by 0.75 to 10 at bar 29.
    c = i < 26 ? c - 0.5f : c + 0.75f;
    bars.push_back({20240101 + uint32_t(i), c, c + 0.25f, c - 0.25f, c, 100, 100000});
  }
  FlowKData k(bars);
  FlowStock stock("SZHQ000002");
  std::vector<TechSignalRecord> out;
  CTechAnalyzer().BuildIndexRelativeSeries(&stock, out, nullptr, &k);
  ASSERT_EQ(out.size(), 30u);
  int firstSurge = -1;
  // The bar of the first surge is searched for, not fixed, but it must lie in the rebound; the
  // bits are then judged relative to it.
  for (int i = 26; i < 30 && firstSurge < 0; ++i)
    if (out[size_t(i)].surge) firstSurge = i;
  ASSERT_GE(firstSurge, 26);
  EXPECT_EQ(out[size_t(firstSurge)].bits, 0x10u) << "the close is more than 10% below its 13-day cost";
  for (int i = firstSurge + 1; i < std::min(firstSurge + 4, 30); ++i)
    EXPECT_EQ(out[size_t(i)].bits, 0u) << "a surge three bars after another is not fresh";
}

TEST(IndexRelativeSeries, BarsSideBySideGiveTheSeriesOfBarsReadOneByOne) {
  std::mt19937 random(9);
  std::vector<Bar> bars;
  float c = 12;
  for (int i = 0; i < 3000; ++i) {
    c = std::max(0.5f, std::round(c * (1 + float(int(random() % 101) - 50) / 1000) * 100) / 100);
    const float spread = float(random() % 40) / 100;
    bars.push_back({20100101 + uint32_t(i), c, c + spread, c - spread / 2, c, float(1000 + random() % 9000),
                    float(100000 + random() % 50000)});
  }
  FlowKData together(bars), apart(bars);
  // With sideBySide off GetData answers null, which leaves the analyser only the access bar by
  // bar. The two assertions below make sure that both ways are really taken.
  apart.sideBySide = false;
  ASSERT_NE(together.GetData(), nullptr);
  ASSERT_EQ(apart.GetData(), nullptr);
  FlowStock stock("SZHQ000002");
  std::vector<TechSignalRecord> a, b;
  CTechAnalyzer().BuildIndexRelativeSeries(&stock, a, nullptr, &together);
  CTechAnalyzer().BuildIndexRelativeSeries(&stock, b, nullptr, &apart);
  ASSERT_EQ(a.size(), bars.size());
  ASSERT_EQ(b.size(), bars.size());
  // Whole records are compared as bytes, so dates, means, surges and bits have to agree as well as
  // K and D.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(TechSignalRecord)), 0);
  int signals = 0;
  for (const TechSignalRecord& r : a) signals += r.bits != 0;
  EXPECT_GT(signals, 0) << "some bars give a signal";
  // Each bar's K and D as WindowLow and WindowHigh of nine bars give them.
  float rsv = 0, kv = 0;
  for (int i = 0; i < apart.GetSize(); ++i) {
    const float low = WindowLow(&apart, i, 9), high = WindowHigh(&apart, i, 9);
    // In a window whose range is 0.0001 or less the division is skipped and rsv keeps the value of
    // the bar before, starting from 0. K then moves halfway towards it.
    if (high - low > 0.0001f) rsv = (bars[size_t(i)].close - low) / (high - low) * 100;
    kv = (rsv + kv) / 2;
    ASSERT_EQ(std::memcmp(&kv, &a[size_t(i)].k, sizeof kv), 0) << i;
  }
}

// ---- the day's money figures and the fund decision -----------------------------------

TEST(DayFigures, OnlyARecordOfThatVeryDateCounts) {
  FlowStock stock;
  // Kind 33 holds the money records and kind 49 the behaviour records. The nets are 70 - 20 = 50
  // on the 2nd and 500 - 100 = 400 on the 4th.
  stock.records[33] = Wav2Cj(20240102, {{100, 30}, {50, 70}}) + Wav2Cj(20240104, {{500, 0}, {0, 100}});
  stock.records[49] = QuillCj(20240102, {100, 50, 20, 30, 10, 40}) + QuillCj(20240104, {10, 0, 0, 0, 0, 0});
  const struct {
    uint32_t date;
    float flow, score;
  } cases[] = {{20240102, 50, 0.1f * (100 + 40 + 10) - 0.1f * (30 + 8 + 20)},
               {20240103, 0, 0},
               {20240104, 400, 1},
               {20240105, 0, 0},
               {20240101, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(CalcDayFundFlowAt(c.date, &stock), c.flow) << c.date;
    EXPECT_NEAR(CalcFundActionScoreAt(c.date, &stock), c.score, 1e-5) << c.date;
  }
  EXPECT_FLOAT_EQ(CalcDayFundFlowAt(20240102, nullptr), 0);
}

TEST(DayFigures, ReadOnlyTheRecordOfTheDayAndGiveTheSame) {
  FlowStock stock;
  stock.records[33] = Wav2Cj(20240102, {{100, 30}, {50, 70}}) + Wav2Cj(20240104, {{500, 0}, {0, 100}});
  stock.records[49] = QuillCj(20240102, {100, 50, 20, 30, 10, 40}) + QuillCj(20240104, {10, 0, 0, 0, 0, 0});
  for (uint32_t date = 20240101; date <= 20240105; ++date) {
    // The first pass reads the stored records whole and sets the expected values; the second asks
    // for single days and must give the same.
    stock.readsDays = false;
    const float flow = CalcDayFundFlowAt(date, &stock), score = CalcFundActionScoreAt(date, &stock);
    stock.readsDays = true;
    // The counter runs on over the loop, so each date is measured by its difference.
    const int copied = stock.days.recordsCopied;
    EXPECT_EQ(CalcDayFundFlowAt(date, &stock), flow) << date;
    EXPECT_EQ(CalcFundActionScoreAt(date, &stock), score) << date;
    EXPECT_LE(stock.days.recordsCopied - copied, 2) << "one record of each kind at most: " << date;
  }
  // Five dates with two kinds each. Days without a record are asked for too, and the passes with
  // readsDays off add nothing.
  EXPECT_EQ(stock.days.asked, 10);
}

class FundDecision : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<float> closes;
    // Bar i closes at 10 + 0.25 i and is dated 20240101 + i, so the 15th is bar 14 with 13.5,
    // after 13.25 on the day before.
    for (int i = 0; i < 30; ++i) closes.push_back(10 + 0.25f * float(i));
    stock_.SetBars(BarsOfCloses(closes));
  }
  FlowStock stock_;
  CFundAnalyzer analyzer_;
  DecisionResultRecord r_;
};

TEST_F(FundDecision, NeedsTwoEarlierRecordsAndForAPastDateOneOfThatDate) {
  stock_.records[49] = QuillCj(20240110, {400, 0, 0, 0, 0, 0});
  // The first date is the one to decide and the second the cut-off. Equal dates mean today; a
  // later cut-off makes the first a past date, which needs a record of its own. Here one earlier
  // record is too few.
  EXPECT_FALSE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240115, stock_.kdata.get()));
  EXPECT_EQ(r_.stock, &stock_);
  EXPECT_FLOAT_EQ(r_.Float(5), 13.5f) << "the day's close is filled all the same";
  EXPECT_NEAR(r_.Float(6), 0.25f / 13.25f * 100, 1e-4);
  EXPECT_FLOAT_EQ(r_.Float(7), 1000);

  // Now there are two earlier records, which would do for today, but the cut-off of the 20th makes
  // the 15th a past date.
  stock_.records[49] += QuillCj(20240111, {400, 0, 0, 0, 0, 0});
  EXPECT_FALSE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240120, stock_.kdata.get()))
      << "a past date without its own record";
}

TEST_F(FundDecision, TodayQualifiesOnTheSecondEarlierLiftAboveItsThreshold) {
  // 拉升 - 打压 of 400 tenths: G = 40 > 30 on both earlier records.
  stock_.records[49] = QuillCj(20240110, {400, 0, 0, 0, 0, 0}) + QuillCj(20240111, {400, 0, 0, 0, 0, 0}) +
                       QuillCj(20240120, {900, 0, 0, 0, 0, 0});
  ASSERT_TRUE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240115, stock_.kdata.get()));
  EXPECT_EQ(r_.Flags(), DecisionResultRecord::kLiftFlag);
  EXPECT_FLOAT_EQ(r_.Float(2), 40);
  EXPECT_FLOAT_EQ(r_.Float(3), 0);
  // The change is read on the day of the newer earlier record, the 11th, not on the day decided.
  EXPECT_FLOAT_EQ(r_.Float(1), TrendChangeAt(20240111, stock_.kdata.get()));
  EXPECT_GT(r_.Float(1), 0);

  stock_.records[49] = QuillCj(20240110, {200, 0, 0, 0, 0, 0}) + QuillCj(20240111, {400, 0, 0, 0, 0, 0});
  EXPECT_FALSE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240115, stock_.kdata.get()))
      << "the second earlier record's 20 is below the threshold";
  // The flag is set although the answer is false, because the newer record still passes with 40. A
  // caller has to go by the returned value.
  EXPECT_EQ(r_.Flags(), DecisionResultRecord::kLiftFlag);

  // 跟风 - 杀跌: F = 0.08 x 500 = 40 on both.
  stock_.records[49] = QuillCj(20240110, {0, 500, 0, 0, 0, 0}) + QuillCj(20240111, {0, 500, 0, 0, 0, 0});
  ASSERT_TRUE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240115, stock_.kdata.get()));
  EXPECT_EQ(r_.Flags(), DecisionResultRecord::kFollowFlag);
  EXPECT_FLOAT_EQ(r_.Float(3), 40);
}

TEST_F(FundDecision, APastDateAlsoNeedsItsOwnBalanceAndARisingChange) {
  // Closes that rise faster and faster, so that the change grows.
  std::vector<float> closes;
  // Steps grow with i: bar 10 closes at 11.00 and bar 14 at 11.96. The assertion below confirms
  // that the change on the 15th exceeds the one on the 11th, which the decision depends on.
  for (int i = 0; i < 30; ++i) closes.push_back(10 + 0.01f * float(i * i));
  stock_.SetBars(BarsOfCloses(closes));
  ASSERT_LT(TrendChangeAt(20240111, stock_.kdata.get()), TrendChangeAt(20240115, stock_.kdata.get()));
  stock_.records[49] = QuillCj(20240110, {400, 0, 0, 0, 0, 0}) + QuillCj(20240111, {400, 0, 0, 0, 0, 0}) +
                       QuillCj(20240115, {100, 0, 0, 0, 0, 0});
  stock_.records[33] = Wav2Cj(20240115, {{700, 200}});
  ASSERT_TRUE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240120, stock_.kdata.get()));
  // Both are the day's own figures: the money net 700 - 200, and the lift balance 0.1 x 100.
  // Float(1) still comes from the 11th.
  EXPECT_FLOAT_EQ(r_.Float(9), 500);
  EXPECT_FLOAT_EQ(r_.Float(10), 10);
  EXPECT_FLOAT_EQ(r_.Float(1), TrendChangeAt(20240111, stock_.kdata.get()));

  // Only the day's own record changes: 100 now stands under 打压, so the balance is -10 while the
  // two earlier days and the closes still pass.
  stock_.records[49] = QuillCj(20240110, {400, 0, 0, 0, 0, 0}) + QuillCj(20240111, {400, 0, 0, 0, 0, 0}) +
                       QuillCj(20240115, {0, 0, 0, 100, 0, 0});
  EXPECT_FALSE(analyzer_.AnalyzeStock(20240115, &stock_, r_, 20240120, stock_.kdata.get()))
      << "the day's own 拉升 balance is negative";
}

TEST_F(FundDecision, ReadingOnlyTheDaysItNeedsDecidesTheSame) {
  // Behaviour and money on most of the 30 days, some days without, with
  // values that pass and fail each test; closes that rise and fall.
  std::vector<float> closes;
  for (int i = 0; i < 30; ++i) closes.push_back(10 + 0.3f * float((i * 7) % 11) + 0.05f * float(i));
  stock_.SetBars(BarsOfCloses(closes));
  std::mt19937 random(11);
  for (uint32_t d = 20240101; d <= 20240130; ++d) {
    // Leaves out about one day in five, for both kinds alike, so that the earlier records are not
    // simply the two days before.
    if (random() % 5 == 0) continue;
    // Gives -300 to 599. The calls stand in braced lists, which are evaluated from left to right,
    // so the seed yields the same records with each compiler.
    const auto v = [&] { return int32_t(random() % 900) - 300; };
    stock_.records[49] += QuillCj(d, {v(), v(), v(), v(), v(), v()});
    stock_.records[33] += Wav2Cj(d, {{v() + 400, v() + 300}, {v() + 300, v() + 300}});
  }
  int decided = 0, wholeReads = 0;
  for (uint32_t t = 20240101; t <= 20240131; ++t)
    for (uint32_t cutOff : {t, t + 3}) {
      SCOPED_TRACE(testing::Message() << "date " << t << " cut-off " << cutOff);
      stock_.readsDays = false;
      DecisionResultRecord whole;
      const bool wholeSays = analyzer_.AnalyzeStock(t, &stock_, whole, cutOff, stock_.kdata.get());
      stock_.readsDays = true;
      const int copied = stock_.days.recordsCopied;
      // A short copy that reaches back two bars before t. The test owns it and releases it after
      // the analysis. For the 10th the bound below is 2 + 20 + 1 = 23 bars, and for the 31st it is
      // 3.
      IKDataObject* near = CopyDayBarsFrom(&stock_, t, 2);
      ASSERT_NE(near, nullptr);
      EXPECT_LE(near->GetSize(), 2 + int(20240130 - std::min(t, 20240130u)) + 1);
      int wholeAsked = 0;
      DecisionResultRecord days;
      // The callback supplies the whole series when the short copy is not enough. It lends the
      // fixture's own pointer, and it may be called once at most for a decision.
      const bool daysSay = analyzer_.AnalyzeStock(t, &stock_, days, cutOff, near, [&] {
        ++wholeAsked;
        return stock_.kdata.get();
      });
      near->Release();
      EXPECT_EQ(daysSay, wholeSays);
      EXPECT_EQ(days.stock, whole.stock);
      // The words are compared even when the answer is false, so a result left half filled has to
      // be filled alike in both ways.
      EXPECT_EQ(std::memcmp(days.words, whole.words, sizeof days.words), 0);
      EXPECT_LE(wholeAsked, 1);
      wholeReads += wholeAsked;
      // The behaviour days are the two earlier ones and the day itself; its money and lift figures
      // may each copy one record more.
      EXPECT_LE(stock_.days.recordsCopied - copied, 3 + 2) << "three behaviour days and the day's two figures";
      decided += wholeSays;
    }
  // Both bounds keep the comparison meaningful: it would prove little if nearly all of the 62
  // decisions fell the same way.
  EXPECT_GT(decided, 3) << "some days pass the test";
  EXPECT_LT(decided, 50) << "and some do not";
  EXPECT_LT(wholeReads, 40) << "the whole series is read only for a stock whose money passes";
  // A positive decision needs the trend's change from the whole series, so there cannot be fewer
  // whole reads than positive answers.
  EXPECT_GE(wholeReads, decided);
}

}  // namespace
