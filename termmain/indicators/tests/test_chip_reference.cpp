// The chip-cost builders, the long/short marks and the chip panes' series
// against the values make_chip_reference.py computes beside the indicator
// fixture: daily windows 5, 13, 34 and all days, the index form over a
// market-wide series, the weekly mapping, the 1-minute builder, MACD in
// single precision with its marks, CYW, CYQK, CYD and the chips below a
// price over a chip fixture of the script's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chip_series.h"
#include "fake_kdata.h"
#include "indicator_series.h"

namespace {

// Checks the series builders against reference values kept as CSV files in the source tree. Read
// and Split turn a file into text cells, Daily makes a FakeKData of the daily bars and their
// chips, and each test runs a builder on it and compares the result with the reference row by row.
// Columns are found by name, apart from the chip bands, which go by position. Row counts are
// asserted before rows are compared, because the cells are indexed without a bounds check. Most
// values may differ by a small tolerance, but the long/short lines and marks must match exactly.
std::string DataPath(const char* name) {
  return std::string(QUILL_SOURCE_DIR) + "/stkbase/tech/tests/data/indicators/" + name;
}

// A CSV with a header: column name -> cells, empty cells kept as "".
struct Csv {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  int Column(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return int(i);
    // A missing column fails the test but returns index 0, so the run goes on with values from the
    // first column and the message above names the real cause.
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  // std::stod throws on an empty cell, so columns that may have gaps have to be tested with Empty
  // first. Each row needs as many cells as the header.
  double At(size_t row, const std::string& name) const { return std::stod(rows[row][size_t(Column(name))]); }
  bool Empty(size_t row, const std::string& name) const { return rows[row][size_t(Column(name))].empty(); }
};

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  // getline gives no cell after a final comma, so it is added here: "a,b," yields a, b and an
  // empty cell. Without it, a row with a blank last column would be too short to index.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

Csv Read(const char* name) {
  Csv csv;
  std::ifstream in(DataPath(name));
  // A file that cannot be opened records a failure and gives a Csv with no rows.
  EXPECT_TRUE(in) << name;
  std::string line;
  if (std::getline(in, line)) csv.names = Split(line);
  while (std::getline(in, line))
    if (!line.empty()) csv.rows.push_back(Split(line));
  return csv;
}

// The daily fixture with its share base, and the script's chips per bar.
FakeKData Daily() {
  FakeKData k;
  const Csv csv = Read("kline_daily.csv");
  for (size_t i = 0; i < csv.rows.size(); ++i)
    k.Add(uint32_t(csv.At(i, "date")), float(csv.At(i, "open")), float(csv.At(i, "high")), float(csv.At(i, "low")),
          float(csv.At(i, "close")), float(csv.At(i, "volume")), float(csv.At(i, "float_shares")));
  const Csv chips = Read("bar_chips.csv");
  k.chips.resize(k.bars.size());
  // Bars start without chips, and a flag is set further down once the bar's distribution has been
  // filled.
  k.hasChips.assign(k.bars.size(), false);
  for (size_t i = 0; i < chips.rows.size() && i < k.bars.size(); ++i) {
    // Rows pair with bars by position. A 0 in this column leaves the bar without chips, which the
    // CYQK test needs for its gaps.
    if (!chips.At(i, "has")) continue;
    CostDistribution& d = k.chips[i];
    d.low = float(chips.At(i, "bottom"));
    d.high = float(chips.At(i, "top"));
    // The bands are read by position from the fifth cell on, as whole ten-thousandths: a cell of
    // 100 becomes 0.01. The four columns before them must therefore stay four.
    for (int b = 0; b < 100; ++b) d.bands[b] = float(std::stoi(chips.rows[i][size_t(4 + b)])) / 10000.0f;
    k.hasChips[i] = true;
  }
  return k;
}

void ExpectNear(double actual, double expected, const std::string& what) {
  // The tolerance is relative above 1 and absolute below it: an expected 2500 allows 0.25, an
  // expected 0.5 allows 0.0001.
  EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(ChipReference, DailyBuilderForEachWindow) {
  FakeKData daily = Daily();
  const Csv ref = Read("chip_cost_daily.csv");
  ASSERT_EQ(ref.rows.size(), daily.bars.size());
  for (int n : {5, 13, 34, 0}) {
    std::vector<ChipCostPoint> out;
    BuildDailyChipCost(&daily, "SHHQ600000", n, {}, out);
    ASSERT_EQ(out.size(), daily.bars.size());
    // The window's number picks the reference columns, so the all-days window 0 reads cost0,
    // profit0 and energy0.
    const std::string suffix = std::to_string(n);
    for (size_t i = 0; i < out.size(); ++i) {
      const std::string at = "N " + suffix + " bar " + std::to_string(i);
      ExpectNear(out[i].cost, ref.At(i, "cost" + suffix), at + " cost");
      ExpectNear(out[i].profit, ref.At(i, "profit" + suffix), at + " profit");
      ExpectNear(out[i].energy, ref.At(i, "energy" + suffix), at + " energy");
    }
  }
}

TEST(ChipReference, AnIndexTurnsOverPartOfItsMarketsSeries) {
  FakeKData daily = Daily();
  const Csv market = Read("market_wide.csv");
  IndexMarketSeries series;
  for (size_t i = 0; i < market.rows.size(); ++i)
    series.push_back({uint32_t(market.At(i, "date")), float(market.At(i, "value"))});
  const Csv ref = Read("chip_cost_index.csv");
  std::vector<ChipCostPoint> out;
  // Takes the same daily bars as the stock test, so the index code and the market series are what
  // makes the result differ.
  BuildDailyChipCost(&daily, "shhq000001", 13, series, out);
  ASSERT_EQ(out.size(), ref.rows.size());
  for (size_t i = 0; i < out.size(); ++i) {
    ExpectNear(out[i].cost, ref.At(i, "cost"), "cost " + std::to_string(i));
    ExpectNear(out[i].profit, ref.At(i, "profit"), "profit " + std::to_string(i));
    ExpectNear(out[i].energy, ref.At(i, "energy"), "energy " + std::to_string(i));
  }
  // Before the series starts the index turns over nothing: the cost is the close.
  EXPECT_EQ(out[0].energy, 0.0f);
  // Exact, since with no turnover the close should be passed through without arithmetic.
  EXPECT_EQ(out[0].cost, daily.bars[0].m_fClose);
}

TEST(ChipReference, WeeklyBarsTakeTheirLastDaysPoint) {
  FakeKData daily = Daily();
  std::vector<ChipCostPoint> days;
  BuildDailyChipCost(&daily, "SHHQ600000", 13, {}, days);
  const Csv ref = Read("chip_cost_weekly.csv");
  FakeKData weekly;
  weekly.ktype = 7;
  // The bars are matched to days by date, so the prices and volume are mere fillers of 1.
  for (size_t i = 0; i < ref.rows.size(); ++i) weekly.Add(uint32_t(ref.At(i, "date")), 1, 1, 1, 1, 1);
  std::vector<ChipCostPoint> out;
  MapChipCostSeries(&weekly, &daily, days, out);
  ASSERT_EQ(out.size(), ref.rows.size());
  for (size_t i = 0; i < out.size(); ++i) {
    ExpectNear(out[i].profit, ref.At(i, "profit"), "profit week " + std::to_string(i));
    ExpectNear(out[i].energy, ref.At(i, "energy"), "energy week " + std::to_string(i));
    // The mapping carries over profit and energy but leaves the cost at 0, although the daily
    // points do have one.
    EXPECT_EQ(out[i].cost, 0.0f);
  }
  // A base series that does not belong to the base data maps nothing.
  days.pop_back();
  // The output still holds the weeks from the call before, so this also shows that a refused
  // mapping clears it.
  MapChipCostSeries(&weekly, &daily, days, out);
  EXPECT_TRUE(out.empty());
}

TEST(ChipReference, OneMinuteBarsCarryOnFromTheDayBefore) {
  FakeKData daily = Daily();
  const Csv minutes = Read("minute_1min.csv");
  FakeKData intraday;
  intraday.ktype = 1;
  for (size_t i = 0; i < minutes.rows.size(); ++i) {
    const uint32_t day = uint32_t(minutes.At(i, "date"));
    // The key is built from the date and the minute, and the plain date goes into a parallel list
    // that must get one entry for each bar.
    intraday.Add(day * 10000 + uint32_t(minutes.At(i, "minute")), float(minutes.At(i, "open")),
                 float(minutes.At(i, "high")), float(minutes.At(i, "low")), float(minutes.At(i, "close")),
                 float(minutes.At(i, "volume")));
    intraday.days.push_back(day);
  }
  std::vector<ChipCostPoint> out;
  // The daily bars go in beside the minutes because the first minute of a day continues from the
  // state that the earlier days left.
  BuildIntradayChipCost(&intraday, &daily, "SHHQ600000", 13, {}, 0, out);
  const Csv ref = Read("chip_cost_intraday.csv");
  ASSERT_EQ(out.size(), ref.rows.size());
  for (size_t i = 0; i < out.size(); ++i) {
    ExpectNear(out[i].profit, ref.At(i, "profit"), "profit minute " + std::to_string(i));
    ExpectNear(out[i].energy, ref.At(i, "energy"), "energy minute " + std::to_string(i));
    EXPECT_EQ(out[i].cost, 0.0f) << "the intraday cost is not kept";
  }
}

TEST(ChipReference, LongShortLinesAndMarksAgreeExactly) {
  FakeKData daily = Daily();
  LongShortSeries series;
  BuildLongShortSeries(&daily, series);
  const Csv ref = Read("long_short.csv");
  ASSERT_EQ(size_t(series.Size()), ref.rows.size());
  int marks = 0;
  for (size_t i = 0; i < ref.rows.size(); ++i) {
    // The reference text is rounded to float before comparing, so the file must carry enough
    // digits to give back the same single-precision value.
    EXPECT_EQ(series.dif[i], float(ref.At(i, "dif"))) << "DIF bar " << i;
    EXPECT_EQ(series.dea[i], float(ref.At(i, "dea"))) << "DEA bar " << i;
    EXPECT_EQ(series.signal[i].buy, uint32_t(ref.At(i, "buy"))) << "buy bar " << i;
    EXPECT_EQ(series.signal[i].sell, uint32_t(ref.At(i, "sell"))) << "sell bar " << i;
    marks += int(series.signal[i].buy + series.signal[i].sell);
  }
  // Without this check, a fixture that never triggers a rule would pass by comparing zeros with
  // zeros.
  EXPECT_GT(marks, 4) << "the fixture should show marks";
}

TEST(ChipReference, ChipPanesOverTheScriptsChips) {
  FakeKData daily = Daily();
  const Csv ref = Read("chip_panes.csv");
  ASSERT_EQ(ref.rows.size(), daily.bars.size());
  std::vector<float> cyw;
  BuildCywSeries(&daily, cyw);
  std::vector<ChipCostPoint> cost13;
  // CYD is built from the 13-day cost series, so that series has to exist before BuildCydSeries is
  // called.
  BuildDailyChipCost(&daily, "SHHQ600000", 13, {}, cost13);
  std::vector<float> s, n;
  BuildCydSeries(&daily, cost13, s, n);
  for (size_t i = 0; i < ref.rows.size(); ++i) {
    const std::string at = " bar " + std::to_string(i);
    ExpectNear(cyw[i], ref.At(i, "cyw"), "CYW" + at);
    ExpectNear(s[i], ref.At(i, "cyd_s"), "CYD S" + at);
    ExpectNear(n[i], ref.At(i, "cyd_n"), "CYD N" + at);
    ExpectNear(ChipPercentBelow(daily.bars[i].m_fClose, daily.GetCostDistribution(int(i))), ref.At(i, "below"),
               "chips below" + at);
    const CyqRecord r = ComputeCyqRecord(&daily, int(i));
    // An empty open cell means that the reference has no candle for this bar. The loop must move
    // on before reading the other CYQK cells, because converting a blank would throw.
    if (ref.Empty(i, "cyq_open")) {
      EXPECT_EQ(r.computed, 0u) << "CYQK" << at << " has no candle";
      continue;
    }
    ASSERT_EQ(r.computed, 1u) << "CYQK" << at;
    ExpectNear(r.open, ref.At(i, "cyq_open"), "CYQK open" + at);
    ExpectNear(r.high, ref.At(i, "cyq_high"), "CYQK high" + at);
    ExpectNear(r.low, ref.At(i, "cyq_low"), "CYQK low" + at);
    ExpectNear(r.close, ref.At(i, "cyq_close"), "CYQK close" + at);
  }
}

}  // namespace
