// The routines against the numpy model over the three fixture stocks of
// tests/data (make_flow_reference.py): crossings and signal bits exactly,
// prices to 1e-5 relative, K, D and percents to 1e-3; rows the model flags
// as near-ties are not held to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "byte_io.h"
#include "chip_cost.h"
#include "flow_analysis.h"
#include "flow_stock_doubles.h"

namespace {

using quill::StoreU32LE;
using quill::StoreU64LE;

// Splits on commas with no quoting, and passes over blank lines and those starting with '#'. A
// file that cannot be opened gives no rows rather than an error, which the two assertions at the
// end of SetUp catch.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

struct FixtureStock {
  std::string code;
  // Gathered row by row and handed to the stock by SetBars in one go, after the whole file is
  // read.
  std::vector<Bar> bars;
  std::unique_ptr<FlowStock> stock;
  std::string wide;  // kind-65 records of the index's market-wide series
};

// The store's market-wide series stock of the index.
class WideReceiver final : public qn_test::ReceiverDouble {
 public:
  FlowStock series{"Z_SADAPAN2", 99};
  IStockObject* GetStockByCode(const char* code) override {
    return std::string(code) == "Z_SADAPAN2" ? &series : nullptr;
  }
};

class NumpyReference : public ::testing::Test {
 protected:
  // The order of the rows matters: a "stock" row opens a stock and the rows below it belong to
  // that stock until the next one, so the file has to begin with a "stock" row for stocks_.back()
  // to exist.
  void SetUp() override {
    for (const auto& row : ReadCsv(QUILL_TEST_DATA "/flow_stocks.csv")) {
      if (row[0] == "stock") {
        stocks_.push_back({row[1], {}, std::make_unique<FlowStock>(row[1]), {}});
        continue;
      }
      // Good for this row alone: the push_back of a later "stock" row can move the vector's
      // elements.
      FixtureStock& s = stocks_.back();
      const uint32_t date = uint32_t(std::stoul(row[1]));
      if (row[0] == "bar") {
        s.bars.push_back({date, std::stof(row[2]), std::stof(row[3]), std::stof(row[4]), std::stof(row[5]),
                          std::stof(row[6]), std::stof(row[7])});
      } else if (row[0] == "wide") {
        // 38 bytes with the date at 4 and the float in the last four, 34 to 37.
        std::string r(38, '\0');
        auto* p = reinterpret_cast<uint8_t*>(r.data());
        StoreU32LE(p + 4, date);
        const float v = std::stof(row[2]);
        std::memcpy(p + 34, &v, 4);
        s.wide += r;
      } else if (row[0] == "k33") {
        std::string r(kWav2CjSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(r.data());
        StoreU32LE(p + 4, date);
        for (int k = 0; k < 2; ++k) {
          // Two groups of 40 bytes follow a head of 12. Group 0 takes cells 2 and 3 at bytes 24
          // and 44, group 1 cells 4 and 5 at bytes 64 and 84. Reading through stoll keeps the bit
          // pattern of a negative amount.
          StoreU64LE(p + 12 + 40 * k + 12, uint64_t(std::stoll(row[2 + 2 * k])));
          StoreU64LE(p + 12 + 40 * k + 32, uint64_t(std::stoll(row[3 + 2 * k])));
        }
        s.stock->records[33] += r;
      } else if (row[0] == "k49") {
        std::string r(kQuillCjSize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(r.data());
        StoreU32LE(p + 4, date);
        // Cells 2 to 7 go to bytes 12, 16, up to 32.
        for (int i = 0; i < 6; ++i) StoreU32LE(p + 12 + 4 * i, uint32_t(std::stoi(row[2 + size_t(i)])));
        s.stock->records[49] += r;
      }
    }
    for (FixtureStock& s : stocks_) s.stock->SetBars(s.bars);
    reference_ = ReadCsv(QUILL_TEST_DATA "/flow_reference.csv");
    ASSERT_EQ(stocks_.size(), 3u);
    ASSERT_FALSE(reference_.empty());
  }
  FixtureStock& Stock(const std::string& code) {
    for (FixtureStock& s : stocks_)
      if (s.code == code) return s;
    // The failure is recorded and the first stock returned, so that the caller still holds a valid
    // reference.
    ADD_FAILURE() << code;
    return stocks_.front();
  }
  static void ExpectRelative(double got, double want, double tolerance, const std::string& what) {
    // The scale never falls below 1, so wanted values near zero are held to an absolute tolerance.
    // At 1e-5 a wanted 2000 may be off by 0.02, a wanted 0.2 by 0.00001.
    EXPECT_LE(std::fabs(got - want), tolerance * std::max(std::fabs(want), 1.0)) << what << ": " << got << " vs " << want;
  }

  std::vector<FixtureStock> stocks_;
  std::vector<std::vector<std::string>> reference_;
};

TEST_F(NumpyReference, CrossingsAgreeExactly) {
  std::map<std::string, std::vector<std::vector<std::string>>> want;
  for (const auto& row : reference_)
    if (row[0] == "cross") want[row[1]].push_back(row);
  for (FixtureStock& s : stocks_) {
    CrossTable table;
    BuildCrossTable(s.stock->kdata.get(), table);
    // The crossings are turned into the text cells of a reference row and compared as text. The
    // order counts too: list 0 to 7, and within a list the table's own order.
    std::vector<std::vector<std::string>> got;
    for (int list = 0; list < 8; ++list)
      for (const CrossingRecord& r : table.lists[list])
        got.push_back({"cross", s.code, std::to_string(list), std::to_string(r.extremeDate),
                       std::to_string(r.crossDate), std::to_string(r.direction), std::to_string(r.extremePrice), "0"});
    EXPECT_EQ(got, want[s.code]) << s.code;
    // want[s.code] makes an empty entry for a code the reference lacks, so two empty tables would
    // compare equal without this floor.
    EXPECT_GT(got.size(), 20u) << "crossings of every pair: " << s.code;
  }
}

TEST_F(NumpyReference, TheTrendItsSmoothingAndItsChangeAgree) {
  std::map<std::string, std::vector<float>> values, smooth, change;
  for (FixtureStock& s : stocks_) {
    IKDataObject* k = s.stock->kdata.get();
    CrossTable table;
    BuildCrossTable(k, table);
    // Position i in each of the three vectors is bar i, the index the reference gives in its third
    // cell.
    for (int i = 0; i < k->GetSize(); ++i) values[s.code].push_back(TrendValueAt(k, i, table));
    BuildTrendSeries(k, 5, smooth[s.code]);
    CalcPercentChangeSeries(k, change[s.code]);
  }
  int rows = 0;
  for (const auto& row : reference_) {
    if (row[0] != "trend" || row.back() == "1") continue;
    const size_t i = std::stoul(row[2]);
    const std::string at = row[1] + " bar " + row[2];
    ExpectRelative(values[row[1]][i], std::stod(row[3]), 1e-5, "trend value, " + at);
    ExpectRelative(smooth[row[1]][i], std::stod(row[4]), 1e-5, "smoothed, " + at);
    EXPECT_NEAR(change[row[1]][i], std::stod(row[5]), 1e-3) << "change, " << at;
    ++rows;
  }
  // Near-ties are left out above, so this floor keeps the test from passing on a handful of rows.
  EXPECT_GT(rows, 850);
}

TEST_F(NumpyReference, TheStochasticSeriesSignalBitsAndChipCostAgree) {
  WideReceiver receiver;
  // The market-wide records were read under SHHQ000001 but are asked for under the series' own
  // code, so they are moved to the stock the receiver answers with.
  receiver.series.records[65] = Stock("SHHQ000001").wide;
  std::map<std::string, std::vector<TechSignalRecord>> series;
  std::map<std::string, std::vector<ChipCostPoint>> chips;
  for (FixtureStock& s : stocks_) {
    CTechAnalyzer().BuildIndexRelativeSeries(s.stock.get(), series[s.code], &receiver, s.stock->kdata.get());
    IndexMarketSeries wide;
    LoadIndexMarketData(s.stock.get(), wide, &receiver);
    BuildDailyChipCost(s.stock->kdata.get(), s.code.c_str(), 13, wide, chips[s.code]);
  }
  int bits = 0;
  for (const auto& row : reference_) {
    if (row[0] != "kd") continue;
    const size_t i = std::stoul(row[2]);
    // at() throws when the series is shorter than the reference, before the unchecked chips index
    // below is reached.
    const TechSignalRecord& r = series[row[1]].at(i);
    const std::string at = row[1] + " bar " + row[2];
    EXPECT_NEAR(r.k, std::stod(row[3]), 1e-3) << "K, " << at;
    EXPECT_NEAR(r.d, std::stod(row[4]), 1e-3) << "D, " << at;
    EXPECT_NEAR(r.meanD, std::stod(row[5]), 1e-3) << "mean D, " << at;
    ExpectRelative(chips[row[1]][i].cost, std::stod(row[8]), 1e-5, "cost, " + at);
    EXPECT_NEAR(chips[row[1]][i].profit, std::stod(row[9]), 1e-3) << "profit, " << at;
    // A near-tie can tip a comparison but hardly moves a value, so the numbers above are checked
    // on these rows as well and just the surge and the bits are skipped.
    if (row.back() == "1") continue;
    EXPECT_EQ(r.surge, std::stoi(row[6])) << at;
    EXPECT_EQ(r.bits, uint32_t(std::stoul(row[7]))) << at;
    bits += r.bits != 0;
  }
  EXPECT_GE(bits, 10) << "the fixture reaches both signal bits";
}

TEST_F(NumpyReference, TheDaysMoneyFiguresAgree) {
  int rows = 0;
  for (const auto& row : reference_) {
    if (row[0] != "day") continue;
    const uint32_t date = uint32_t(std::stoul(row[2]));
    IStockObject* stock = Stock(row[1]).stock.get();
    // These routines look the day up by date, not by bar index. The flow is held to a relative
    // tolerance, the score to an absolute one.
    ExpectRelative(CalcDayFundFlowAt(date, stock), std::stod(row[3]), 1e-6, "flow " + row[1] + " " + row[2]);
    EXPECT_NEAR(CalcFundActionScoreAt(date, stock), std::stod(row[4]), 1e-3) << row[1] << " " << row[2];
    ++rows;
  }
  EXPECT_GT(rows, 500);
}

}  // namespace
