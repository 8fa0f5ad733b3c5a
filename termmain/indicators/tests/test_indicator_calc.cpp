// The cases of the indicators' computations that catch faults: the chips
// below a price at and past the bands, the long/short rules around a stop,
// CYW on a turnover past the float, the first CYQK bar and the indicators'
// state blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "chip_series.h"
#include "fake_kdata.h"
#include "indicator_series.h"
#include "indicator_state.h"

namespace {

CostDistribution Even(float low, float high) {
  CostDistribution d{};
  d.low = low;
  d.high = high;
  for (float& b : d.bands) b = 0.01f;
  return d;
}

TEST(ChipPercentBelow, AtAndPastTheBands) {
  const CostDistribution even = Even(10, 20);
  CostDistribution empty{};
  CostDistribution flat = Even(10, 10);
  struct Case {
    const char* name;
    float price;
    const CostDistribution* chips;
    double expected;
  } cases[] = {
      {"above the top", 25, &even, 100},
      {"at the top", 20, &even, 100},
      {"below the bottom", 5, &even, 0},
      {"at the bottom", 10, &even, 0},
      {"half way", 15, &even, 50},
      {"inside a band", 10.25f, &even, 2.5},
      {"no chips", 15, nullptr, 0},
      {"an empty distribution", 15, &empty, 0},
      {"top equal to bottom", 10, &flat, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ChipPercentBelow(c.price, c.chips), c.expected, 1e-4) << c.name;
}

// Closes of a run-up after 18 flat bars: a kind-1 buy at 18, a swing over
// 15 % and the trailing stop at 22; the mean stays 0 so only the stop sells.
LongShortSeries RunUp(int bars = 29) {
  const float closes[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                          10.5f, 11.5f, 12.0f, 12.5f, 11.4f, 11.4f, 11.4f, 11.4f, 11.4f, 11.4f, 11.4f};
  LongShortSeries s;
  s.Resize(bars);
  for (int i = 0; i < bars; ++i) {
    s.close[i] = s.high[i] = s.low[i] = s.open[i] = closes[i];
    s.factor[i] = 1;
  }
  return s;
}

std::vector<int> Marks(const LongShortSeries& s, bool buy) {
  std::vector<int> at;
  for (int i = 0; i < s.Size(); ++i)
    if (buy ? s.signal[i].buy : s.signal[i].sell) at.push_back(i);
  return at;
}

TEST(LongShort, TheRulesAroundATrailingStop) {
  LongShortSeries s = RunUp();
  s.Compute();
  EXPECT_EQ(Marks(s, true), (std::vector<int>{18, 28})) << "after the stop no kind-1 buy for five bars";
  EXPECT_EQ(Marks(s, false), (std::vector<int>{22}));

  LongShortSeries up = RunUp();
  up.open[25] = 11.4f;
  up.close[25] = up.high[25] = 12.0f;  // +5.3 % without an upper shadow
  up.Compute();
  EXPECT_EQ(Marks(up, true)[1], 25) << "a kind-3 buy is taken while kind 1 is blocked";

  LongShortSeries few = RunUp(18);
  few.Compute();
  EXPECT_TRUE(Marks(few, true).empty() && Marks(few, false).empty()) << "18 bars show no marks";

  // A zero close before a strong bar does not meet the kind-3 rule.
  LongShortSeries zero = RunUp(19);
  zero.close[17] = 0;
  zero.open[18] = 1;
  zero.close[18] = zero.high[18] = 2;
  zero.ma18[18] = 100;  // no kind-1 entry
  zero.Compute();
  EXPECT_TRUE(Marks(zero, true).empty());
}

TEST(Cyw, ATurnoverPastTheFloatRepeatsTheValueBefore) {
  FakeKData k;
  for (int i = 0; i < 40; ++i) k.Add(20240101 + i, 10, 11, 9, 10 + (i % 3) * 0.3f, 1000, 10000);
  k.bars[30].m_fVolume = 20000;  // 200 %
  std::vector<float> cyw;
  BuildCywSeries(&k, cyw);
  EXPECT_EQ(cyw[0], 0.0f) << "0 until the smoothed A is positive";
  ASSERT_NE(cyw[29], 0.0f);
  EXPECT_EQ(cyw[30], cyw[29]);
  EXPECT_NE(cyw[31], cyw[30]);
}

TEST(Cyq, TheFirstBarAndABarAfterMissingChipsHaveNoCandle) {
  FakeKData k;
  for (int i = 0; i < 4; ++i) k.Add(20240101 + i, 12, 18, 11, 15, 1000, 10000);
  k.chips.assign(4, Even(10, 20));
  k.hasChips = {true, false, true, true};
  EXPECT_EQ(ComputeCyqRecord(&k, 0).computed, 0u);
  EXPECT_EQ(ComputeCyqRecord(&k, 2).computed, 0u);
  const CyqRecord r = ComputeCyqRecord(&k, 3);
  ASSERT_EQ(r.computed, 1u);
  EXPECT_NEAR(r.open, 20, 1e-4);
  EXPECT_NEAR(r.high, 80, 1e-4);
  EXPECT_NEAR(r.low, 10, 1e-4);
  EXPECT_NEAR(r.close, 50, 1e-4);
}

TEST(IndicatorState, ValueBlocksReadBackAndRefuseWhatIsNotTheirs) {
  uint8_t buffer[64];
  const int values[4] = {5, 13, 34, 0};
  const int written = SaveIndicatorValues(buffer, sizeof buffer, values, 4);
  ASSERT_EQ(written, 5 * 7);
  EXPECT_EQ(SaveIndicatorValues(buffer, written - 1, values, 4), -1) << "too little room";
  int back[4] = {};
  EXPECT_TRUE(LoadIndicatorValues(buffer, written, back, 4));
  EXPECT_EQ(std::vector<int>(back, back + 4), std::vector<int>(values, values + 4));
  EXPECT_FALSE(LoadIndicatorValues(buffer, written, back, 3)) << "wrong count";
  EXPECT_FALSE(LoadIndicatorValues(buffer, written - 7, back, 4)) << "a missing record";
  EXPECT_EQ(SaveIndicatorValues(buffer, sizeof buffer, nullptr, 0), 7) << "the shared empty block";
  EXPECT_TRUE(LoadIndicatorValues(buffer, 7, nullptr, 0));
}

TEST(IndicatorState, ASeriesThatDoesNotFitIsWrittenEmpty) {
  const std::vector<float> small = {1, 2, 3};
  const std::vector<float> large(20000, 1.5f);  // 80,000 bytes: past the 16-bit length
  std::vector<uint8_t> buffer(200000);
  const int written = SaveIndicatorSeries(buffer.data(), int(buffer.size()), {&large, &small});
  ASSERT_EQ(written, 7 + 3 + 3 + 12);
  std::vector<float> a = {9}, b;
  ASSERT_TRUE(LoadIndicatorSeries(buffer.data(), written, {&a, &b}));
  EXPECT_TRUE(a.empty()) << "the load sees another length than the bars and computes again";
  EXPECT_EQ(b, small);

  // Too little room for the small one either: both empty, the block still made.
  const int tight = SaveIndicatorSeries(buffer.data(), 7 + 3 + 3 + 5, {&small, &small});
  EXPECT_EQ(tight, 13);
  EXPECT_EQ(SaveIndicatorSeries(buffer.data(), 12, {&small, &small}), -1);
  EXPECT_FALSE(LoadIndicatorSeries(buffer.data(), written, {&a})) << "wrong count";
  EXPECT_FALSE(LoadIndicatorSeries(buffer.data(), written - 15, {&a, &b})) << "a missing record";
}

}  // namespace
