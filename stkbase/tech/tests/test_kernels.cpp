// The streaming kernels' rules for missing values, short series and day
// counts that a damaged setting may carry; the values themselves are
// checked line by line in test_reference.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "tech_kernels.h"

using namespace quill::tech;

namespace {

const double N = kNoValue;

void ExpectSeries(const Series& got, const Series& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    if (!HasValue(want[i])) {
      EXPECT_FALSE(HasValue(got[i])) << what << " bar " << i << " = " << got[i];
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-12) << what << " bar " << i;
    }
  }
}

TEST(TechKernels, WindowsSkipEveryWindowThatHoldsAMissingValue) {
  const Series x = {1, 2, 3, N, 5, 6, 7, 8};
  struct Case {
    const char* name;
    Series got, want;
  } cases[] = {
      {"MA", MA(x, 2), {N, 1.5, 2.5, N, N, 5.5, 6.5, 7.5}},
      {"SUM", SUM(x, 3), {N, N, 6, N, N, N, 18, 21}},
      {"HHV", HHV(x, 2), {N, 2, 3, N, N, 6, 7, 8}},
      {"LLV", LLV(x, 3), {N, N, 1, N, N, N, 5, 6}},
      {"REF", REF(x, 2), {N, N, 1, 2, 3, N, 5, 6}},
      {"cumulative SUM", SUM(x, 0), {1, 3, 6, N, 11, 17, 24, 32}},
  };
  for (const Case& c : cases) ExpectSeries(c.got, c.want, c.name);
}

TEST(TechKernels, RecursiveAveragesSeedWithTheFirstValueAndCarryOverGaps) {
  const Series x = {N, 4, N, 10};
  // EMA(X,2): a = 2/3.
  ExpectSeries(EMA(x, 2), {N, 4, 4, 4 + 2.0 / 3 * 6}, "EMA");
  // SMA(X,3,1): a = 1/3; with a seed of 50 the first value is already smoothed.
  ExpectSeries(SMA(x, 3, 1), {N, 4, 4, 6}, "SMA");
  ExpectSeries(SMA(x, 3, 1, 50.0), {N, 50 - 46.0 / 3, 50 - 46.0 / 3, (50 - 46.0 / 3) * 2 / 3 + 10.0 / 3},
               "SMA seeded");
}

TEST(TechKernels, DayCountsOutsideTheSeriesGiveNoValueWithoutSizingABuffer) {
  const Series x = {1, 2, 3};
  for (int days : {0, -5, 4, 1000000000}) {
    // SUM with 0 days is the running total; any other day count here has no window.
    Series sum = days == 0 ? Series(3, kNoValue) : SUM(x, days);
    for (const Series& s : {MA(x, days), sum, HHV(x, days), LLV(x, days), STD(x, days),
                            AVEDEV(x, days)})
      for (double v : s) EXPECT_FALSE(HasValue(v)) << "days " << days;
  }
  for (double v : EMA(x, 0)) EXPECT_FALSE(HasValue(v));
  for (double v : SMA(x, 3, 0)) EXPECT_FALSE(HasValue(v));
  EXPECT_TRUE(MA(Series{}, 5).empty());
}

TEST(TechKernels, RunningExtremesFollowALongSeries) {
  // A saw-tooth with a few missing values, checked against a plain scan of
  // every window; the day counts cut the series into whole and partial
  // blocks.
  Series x(2003);
  for (size_t i = 0; i < x.size(); ++i) x[i] = double((i * 7919) % 101) - 50;
  for (size_t i : {size_t(0), size_t(500), size_t(501), size_t(1333), x.size() - 1}) x[i] = N;
  for (int days : {1, 2, 7, 9, 64, 2003}) {
    Series hi = HHV(x, days), lo = LLV(x, days);
    for (size_t i = 0; i < x.size(); ++i) {
      bool whole = i + 1 >= size_t(days);
      double h = -1e300, l = 1e300;
      for (size_t k = whole ? i + 1 - size_t(days) : 0; whole && k <= i; ++k) {
        whole = HasValue(x[k]);
        h = std::max(h, x[k]);
        l = std::min(l, x[k]);
      }
      if (!whole) {
        ASSERT_FALSE(HasValue(hi[i]) || HasValue(lo[i])) << days << " " << i;
        continue;
      }
      ASSERT_EQ(hi[i], h) << days << " " << i;
      ASSERT_EQ(lo[i], l) << days << " " << i;
    }
  }
}

TEST(TechKernels, StandardDeviationKeepsItsPrecisionOverALongHighPricedSeries) {
  // Prices near 3000 moving by cents: the running sums are resynchronised,
  // so the last window still gives the exact sample deviation.
  Series x(200000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 3000 + 0.01 * double((i * 31) % 17);
  Series sd = STD(x, 20);
  for (size_t i : {size_t(19), size_t(100000), x.size() - 1}) {
    double mean = 0, ss = 0;
    for (size_t k = i - 19; k <= i; ++k) mean += x[k];
    mean /= 20;
    for (size_t k = i - 19; k <= i; ++k) ss += (x[k] - mean) * (x[k] - mean);
    EXPECT_NEAR(sd[i], std::sqrt(ss / 19), 1e-9) << i;
  }
}

TEST(TechKernels, RatiosTellNothingMovedFromUndefined) {
  EXPECT_EQ(Ratio(0, 0, 0.5), 0.5);
  EXPECT_FALSE(HasValue(Ratio(1, 0, 0.5)));
  EXPECT_EQ(Ratio(1, 4, 0.5), 0.25);
  EXPECT_FALSE(HasValue(Div(3, 0)));
}

}  // namespace

namespace {

TEST(TechKernels, FusedPassesAgreeWithTheComposedKernelsAndStepAsideForGaps) {
  Series x(3000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 20 + 5 * std::sin(double(i) * 0.05) + 0.01 * double(i % 7);
  int n = int(x.size());
  Series f = Sized(n), s = Sized(n), d = Sized(n), e = Sized(n), h = Sized(n);
  ASSERT_TRUE(FusedMacd(x.data(), n, 12, 26, 9, f.data(), s.data(), d.data(), e.data(), h.data()));
  Series fast = EMA(x, 12), slow = EMA(x, 26), dif(x.size());
  for (size_t i = 0; i < x.size(); ++i) dif[i] = fast[i] - slow[i];
  Series dea = EMA(dif, 9);
  // MACD steps its averages as EMA does: the same values to the bit.
  int differ = 0;
  for (size_t i = 0; i < x.size(); ++i)
    differ += f[i] != fast[i] || s[i] != slow[i] || d[i] != dif[i] || e[i] != dea[i] || h[i] != 2 * (dif[i] - dea[i]);
  EXPECT_EQ(differ, 0);
  for (int odd : {1, 2, 3}) {
    Series g = Sized(odd), t = Sized(odd), u = Sized(odd), v = Sized(odd);
    ASSERT_TRUE(FusedMacd(x.data(), odd, 12, 26, 9, g.data(), t.data(), u.data(), v.data(), nullptr));
    Series part(x.begin(), x.begin() + odd);
    EXPECT_EQ(g[size_t(odd - 1)], EMA(part, 12)[size_t(odd - 1)]) << odd << " bars";
  }

  Series r = Sized(n);
  ASSERT_TRUE(FusedRsi(x.data(), n, 6, r.data()));
  Series gain(x.size()), move(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double dx = i ? x[i] - x[i - 1] : kNoValue;
    gain[i] = i ? std::max(dx, 0.0) : kNoValue;
    move[i] = std::fabs(dx);
  }
  Series g = SMA(gain, 6, 1), m = SMA(move, 6, 1);
  for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(HasValue(r[i]));
  for (size_t i = 6; i < x.size(); i += 7) EXPECT_NEAR(r[i], g[i] / m[i] * 100, 1e-9);

  Series mid = Sized(n), up = Sized(n), down = Sized(n);
  ASSERT_TRUE(FusedBoll(x.data(), n, 20, 2, 1.5, mid.data(), up.data(), down.data()));
  Series ma = MA(x, 20), sd = STD(x, 20);
  for (size_t i = 0; i < 19; ++i) EXPECT_FALSE(HasValue(mid[i]));
  for (size_t i = 19; i < x.size(); i += 7) {
    EXPECT_NEAR(mid[i], ma[i], 1e-9);
    EXPECT_NEAR(up[i], ma[i] + 2 * sd[i], 1e-9);
    EXPECT_NEAR(down[i], ma[i] - 1.5 * sd[i], 1e-9);
  }

  // One missing value anywhere: the fused passes decline.
  for (size_t at : {size_t(0), size_t(10), x.size() - 1}) {
    Series y = x;
    y[at] = kNoValue;
    EXPECT_FALSE(FusedMacd(y.data(), n, 12, 26, 9, f.data(), s.data(), d.data(), e.data(), h.data()));
    EXPECT_FALSE(FusedRsi(y.data(), n, 6, r.data())) << at;
    EXPECT_FALSE(FusedBoll(y.data(), n, 20, 2, 2, mid.data(), up.data(), down.data())) << at;
    // And the moving average's careful pass leaves exactly the windows with it.
    Series a = MA(y, 5);
    for (size_t i = 4; i < y.size(); ++i)
      EXPECT_EQ(HasValue(a[i]), i < at || i >= at + 5) << at << " " << i;
  }
}

}  // namespace

namespace {

// KDJ composed from the kernels, as the indicator did before its fused pass.
void ComposedKdj(const Series& h, const Series& l, const Series& c, int days, int kDays, int dDays,
                 bool jFromD, Series& k, Series& d, Series& j) {
  Series hv = HHV(h, days), lv = LLV(l, days), rsv(c.size());
  for (size_t i = 0; i < c.size(); ++i)
    rsv[i] = !HasValue(hv[i]) || !HasValue(lv[i]) ? kNoValue
             : hv[i] == lv[i]                     ? 50.0
                                                  : (c[i] - lv[i]) / (hv[i] - lv[i]) * 100;
  k = SMA(rsv, kDays, 1, 50.0);
  d = SMA(k, dDays, 1, 50.0);
  j.assign(c.size(), 0);
  for (size_t i = 0; i < c.size(); ++i) j[i] = jFromD ? 3 * d[i] - 2 * k[i] : 3 * k[i] - 2 * d[i];
}

TEST(TechKernels, FusedKdjMatchesTheComposedKernelsToTheBit) {
  // Blocks of the fused pass are 256 bars after the first value (twice
  // the window for long ones): lengths around them, flat stretches (a range
  // of nothing), windows of one bar, of 300 and longer than the series.
  const int total = 2100;
  Series h(total), l(total), c(total);
  for (size_t i = 0; i < h.size(); ++i) {
    bool flat = i >= 700 && i < 760;
    double mid = flat ? 30 : 30 + 6 * std::sin(double(i) * 0.031) + 0.3 * double(i % 5);
    c[i] = flat ? mid : mid + 0.4 * std::cos(double(i) * 0.7);
    h[i] = flat ? mid : std::max(mid, c[i]) + 0.2 + 0.1 * double(i % 3);
    l[i] = flat ? mid : std::min(mid, c[i]) - 0.25;
  }
  struct Case {
    int n, days, kDays, dDays;
    bool jFromD;
  } cases[] = {{total, 9, 3, 3, false}, {total, 9, 3, 3, true},  {265, 9, 3, 3, false},
               {521, 1, 1, 2, false},   {total, 37, 5, 4, true}, {8, 9, 3, 3, false},
               {9, 9, 3, 3, false},     {10, 9, 3, 3, true},     {1, 1, 3, 3, false},
               {266, 9, 3, 3, true},    {total, 300, 3, 3, false}};
  for (const Case& t : cases) {
    Series hh(h.begin(), h.begin() + t.n), ll(l.begin(), l.begin() + t.n), cc(c.begin(), c.begin() + t.n);
    Series k = Sized(t.n), d = Sized(t.n), j = Sized(t.n), wk, wd, wj;
    ASSERT_TRUE(FusedKdj(hh.data(), ll.data(), cc.data(), t.n, t.days, t.kDays, t.dDays, t.jFromD,
                         k.data(), d.data(), j.data()));
    ComposedKdj(hh, ll, cc, t.days, t.kDays, t.dDays, t.jFromD, wk, wd, wj);
    int differ = 0;
    auto same = [](double a, double b) { return HasValue(a) ? a == b : !HasValue(b); };
    for (size_t i = 0; i < size_t(t.n); ++i) differ += !same(k[i], wk[i]) || !same(d[i], wd[i]) || !same(j[i], wj[i]);
    EXPECT_EQ(differ, 0) << t.n << " bars, " << t.days << " days";
  }
  // A window longer than any setting allows goes the composed way.
  {
    Series k = Sized(total), d = Sized(total), j = Sized(total);
    EXPECT_FALSE(FusedKdj(h.data(), l.data(), c.data(), total, 2000, 3, 3, false, k.data(), d.data(), j.data()));
  }
  // A missing value in any column or in the warm-up: the fused pass declines.
  for (Series* col : {&h, &l, &c})
    for (size_t at : {size_t(3), size_t(1500)}) {
      Series keep = *col;
      (*col)[at] = kNoValue;
      Series k = Sized(total), d = Sized(total), j = Sized(total);
      EXPECT_FALSE(FusedKdj(h.data(), l.data(), c.data(), total, 9, 3, 3, false, k.data(), d.data(), j.data())) << at;
      *col = keep;
    }
}

}  // namespace

namespace {

TEST(TechKernels, WideBollingerPathGivesTheBaselineBits) {
  // Lengths around the four-bar steps and the 1,024-bar blocks, a price
  // level far from the first bar, a flat stretch in the middle of a block
  // (variances about 0), and windows of two and of 300.
  Series x(5000);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = i >= 2500 && i < 2600 ? 800.0 : 12 + 0.2 * double(i) + 3 * std::sin(double(i) * 0.37);
  struct Case {
    int n, days;
  } cases[] = {{int(x.size()), 20}, {1047, 20}, {1048, 20}, {1049, 20}, {22, 20}, {23, 20}, {4999, 2}, {3000, 300}};
  for (const Case& t : cases) {
    Series m[2] = {Sized(t.n), Sized(t.n)}, u[2] = {Sized(t.n), Sized(t.n)}, d[2] = {Sized(t.n), Sized(t.n)};
    for (int wide = 0; wide < 2; ++wide) {
      AllowWideKernels(wide == 1);
      ASSERT_TRUE(FusedBoll(x.data(), t.n, t.days, 2, 2, m[wide].data(), u[wide].data(), d[wide].data()));
    }
    AllowWideKernels(true);
    int differ = 0;
    auto same = [](double a, double b) { return HasValue(a) ? a == b : !HasValue(b); };
    for (size_t i = 0; i < size_t(t.n); ++i) differ += !same(m[0][i], m[1][i]) || !same(u[0][i], u[1][i]) || !same(d[0][i], d[1][i]);
    EXPECT_EQ(differ, 0) << t.n << " bars, " << t.days << " days";
    // A flat window far from the block's first price has no width.
    if (t.n > 2600 && t.days == 20) {
      for (size_t i : {size_t(2519), size_t(2550), size_t(2599)})
        for (int wide = 0; wide < 2; ++wide)
          EXPECT_TRUE(m[wide][i] == 800 && u[wide][i] == 800 && d[wide][i] == 800) << i << " " << u[wide][i] - d[wide][i];
    }
  }
}

}  // namespace
