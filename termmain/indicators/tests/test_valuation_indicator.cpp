// The valuation lines: the records found by date, the centre of an index
// and of a share, the legend's percentage at a level of 0, and which
// stock's records and prices each id reads on share and index charts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "indicator_chart.h"
#include "names.h"
#include "store_doubles.h"
#include "profile.h"
#include "session_services.h"
#include "text_codec.h"
#include "valuation_indicator.h"

namespace {

using indtest::Chart;
using indtest::PeriodStock;
using indtest::Boards;
using indtest::Collector;
using indtest::Receiver;

// FindValuationRecord picks the last record not after the date: 20240101 precedes both records and
// gives -1, 20240104 still falls under the one of 20240102, and 20240301 stays with the last. An
// empty list gives -1 as well.
TEST(ValuationRecords, TheRecordInForceAndThePointsOfIt) {
  const std::vector<ValuationRecord> records = {{20240102, 20, 10}, {20240105, 30, 12}};
  struct Find {
    uint32_t date;
    int at;
  } finds[] = {{20240101, -1}, {20240102, 0}, {20240104, 0}, {20240105, 1}, {20240301, 1}};
  for (const Find& f : finds) EXPECT_EQ(FindValuationRecord(records, f.date), f.at) << f.date;
  EXPECT_EQ(FindValuationRecord({}, 20240102), -1);

  // Each case feeds the same record, risk 20 and safety 10, and a price of 15, so only the flags
  // and the factor move the result. With format 3 and a factor of 2 the levels become 10, 7.325
  // and 5 while the price stays 15; without it the price becomes 30 and the levels stay.
  struct Case {
    const char* name;
    bool index, scaled, format3;
    float factor;
    ValuationPoint expected;
  } cases[] = {
      {"a share", false, false, false, 1, {15, 20, 10 + 10 * 0.465f, 10}},
      {"an index", true, false, false, 1, {15, 20, 20 * 0.64f, 10}},
      {"own stock: price by the factor", false, true, false, 2, {30, 20, 10 + 10 * 0.465f, 10}},
      {"own stock, format 3: levels over it", false, true, true, 2, {15, 10, (10 + 10 * 0.465f) / 2, 5}},
      {"a factor below 1 counts 1", false, true, false, 0.5f, {15, 20, 10 + 10 * 0.465f, 10}},
  };
  const ValuationRecord r{20240102, 20, 10};
  for (const Case& c : cases) {
    const ValuationPoint p = MakeValuationPoint(&r, c.index, 15, c.scaled, c.factor, c.format3);
    EXPECT_FLOAT_EQ(p.price, c.expected.price) << c.name;
    EXPECT_FLOAT_EQ(p.risk, c.expected.risk) << c.name;
    EXPECT_FLOAT_EQ(p.centre, c.expected.centre) << c.name;
    EXPECT_FLOAT_EQ(p.safety, c.expected.safety) << c.name;
  }
  // Without a record the price is zeroed too, even though 15 and a factor of 2 were passed in.
  const ValuationPoint none = MakeValuationPoint(nullptr, false, 15, true, 2, false);
  EXPECT_EQ(none.price + none.risk + none.centre + none.safety, 0.0f);

  // The divisor is the smaller of the two values, so twice the price gives 100 and half the price
  // gives -100, not -50.
  EXPECT_DOUBLE_EQ(ValuationPercent(20, 10), 100);
  EXPECT_DOUBLE_EQ(ValuationPercent(5, 10), -100);
  EXPECT_DOUBLE_EQ(ValuationPercent(0, 10), 0) << "a level of 0 divides by nothing";
}

// Packs records the way ReadValuationRecords unpacks them: date at +4, risk at +16, safety at +20,
// the other bytes zero. The order of the list is kept, so a test can hand over unsorted records.
std::vector<uint8_t> ValuationBlock(std::initializer_list<ValuationRecord> records) {
  std::vector<uint8_t> block;
  for (const ValuationRecord& r : records) {
    uint8_t bytes[kValuationRecordSize] = {};
    std::memcpy(bytes + 4, &r.date, 4);
    std::memcpy(bytes + 16, &r.risk, 4);
    std::memcpy(bytes + 20, &r.safety, 4);
    block.insert(block.end(), bytes, bytes + sizeof bytes);
  }
  return block;
}

// A share SHHQ600000 in board BARDZ0101 and the Shanghai index, each with
// ten days and its own valuation records.
class ValuationLines : public ::testing::Test {
 protected:
  // All three series share the dates 20240102 to 20240111, so bar i has the same date in each, but
  // the closes are 10 + 0.1 i, 1000 + i and 3000 + i. A price read from the wrong series therefore
  // shows at once.
  void SetUp() override {
    AfxGetProfile().SetDefaults();
    for (int i = 0; i < 10; ++i) {
      chart.data.Add(20240102 + i, 10, 11, 9, 10 + i * 0.1f, 1000, 100000);
      board.Add(20240102 + i, 1000, 1010, 990, 1000 + i, 1000);
      index.Add(20240102 + i, 3000, 3010, 2990, 3000 + i, 1000);
    }
    chart.Show(0, 9);
    // The later record comes first on purpose, so that the sorting is exercised. Slot 34 is the
    // kind LoadValuationRecords asks for, and periods[6] below is the one RelatedClose reads.
    chart.stock.records[34] = ValuationBlock({{20240105, 16, 8}, {20240103, 15, 7}});
    chart.stock.recordSizes[34] = kValuationRecordSize;
    boardStock.records[34] = ValuationBlock({{20240101, 1200, 900}});
    boardStock.recordSizes[34] = kValuationRecordSize;
    boardStock.periods[6] = &board;
    indexStock.records[34] = ValuationBlock({{20240101, 3500, 2800}});
    indexStock.recordSizes[34] = kValuationRecordSize;
    indexStock.periods[6] = &index;
    indexStock.index = true;
    receiver.stocks = {{"BARDZ0101", &boardStock}, {"SHHQ000001", &indexStock}};
    boards.boardOf["SHHQ600000"] = "BARDZ0101";
  }
  // Loads the records directly, since otherwise only Draw does so and GetValuationPoint computes
  // nothing from an empty list. The sources point into the fixture, so the indicator must not
  // outlive the test.
  std::unique_ptr<CValuationIndicator> Make(int id) {
    auto t = std::make_unique<CValuationIndicator>(nullptr, &chart.holder, &chart.context, id);
    t->UseSources(ChartSources{&receiver, &boards, &collector, nullptr});
    t->LoadValuationRecords();
    return t;
  }
  // Shows the index instead: its own data and stock object.
  void ShowIndex() {
    // Call this before Make: which stock's records are loaded is decided from the context's stock
    // at that moment.
    chart.context.stock = &indexStock;
    chart.context.kdata = &index;
  }
  Chart chart;
  FakeKData board, index;
  // Names as the store keeps them, in the exchange's code page.
  PeriodStock boardStock{90, "BARDZ0101", wp::ToCodePage("银行")};
  PeriodStock indexStock{1, "SHHQ000001", wp::ToCodePage("上证指数")};
  Receiver receiver;
  Boards boards;
  Collector collector;
};

TEST_F(ValuationLines, EachIdReadsItsStocksRecordsAndPrices) {
  ValuationPoint p{};
  auto own = Make(59);
  ASSERT_EQ(own->Records().size(), 2u);
  EXPECT_EQ(own->Records()[0].date, 20240103u) << "sorted by date";
  // Bar 0 is 20240102 and the first record is of 20240103, so the point is computed without a
  // record. It still enters the cache, which is why the next call succeeds without loading.
  ASSERT_TRUE(own->GetValuationPoint(0, &p, TRUE));
  EXPECT_EQ(p.price + p.risk + p.centre + p.safety, 0.0f) << "a date before the first record: zeros";
  EXPECT_TRUE(own->GetValuationPoint(0, &p, FALSE)) << "and kept";
  EXPECT_FALSE(own->GetValuationPoint(2, &p, FALSE)) << "not kept yet, and no loading";
  // Bar 4 is 20240106, under the record of 20240105 with risk 16 and safety 8, so the centre is 8
  // + 3.72 = 11.72.
  ASSERT_TRUE(own->GetValuationPoint(4, &p, TRUE));
  EXPECT_FLOAT_EQ(p.risk, 16);
  EXPECT_FLOAT_EQ(p.price, 10.4f) << "the bar's own close";
  EXPECT_FLOAT_EQ(p.centre, 8 + 8 * 0.465f);

  auto industry = Make(60);
  // Bar 3 is 20240105, where the board closed at 1003; its only record, of 20240101, is still in
  // force.
  ASSERT_TRUE(industry->GetValuationPoint(3, &p, TRUE));
  EXPECT_FLOAT_EQ(p.price, 1003) << "the board's close of the day";
  EXPECT_FLOAT_EQ(p.risk, 1200);
  EXPECT_EQ(industry->LegendTitle(), std::string(AfxGetSTTName(60).c_str()) + "(银行)")
      << "the board's name in the display's text";
  EXPECT_EQ(own->LegendTitle(), AfxGetSTTName(59).c_str());
  auto market = Make(61);
  ASSERT_TRUE(market->GetValuationPoint(3, &p, TRUE));
  EXPECT_FLOAT_EQ(p.price, 3003);
  // The records are the index's, but the chart shows a share, so the centre lies between safety
  // and risk: 2800 + 325.5 = 3125.5, not 0.64 of 3500.
  EXPECT_FLOAT_EQ(p.centre, 2800 + 700 * 0.465f) << "the centre goes by the chart's stock";
}

TEST_F(ValuationLines, AnIndexChartHasNoOwnPointsAndIndustryOnlyForTheShanghaiIndex) {
  ShowIndex();
  ValuationPoint p{};
  EXPECT_FALSE(Make(59)->GetValuationPoint(3, &p, TRUE)) << "id 59 on an index chart";
  auto industry = Make(60);
  ASSERT_TRUE(industry->GetValuationPoint(3, &p, TRUE)) << "the Shanghai index itself";
  EXPECT_FLOAT_EQ(p.price, 3003);
  EXPECT_FLOAT_EQ(p.centre, 3500 * 0.64f) << "an index chart's centre";
  // For another index no branch of GetValuationPoint sets a price for id 60, so it stays 0 and the
  // point is refused.
  PeriodStock other{2, "SZHQ399001", "深证成指"};
  other.index = true;
  other.records[34] = indexStock.records[34];
  other.recordSizes[34] = kValuationRecordSize;
  chart.context.stock = &other;
  EXPECT_FALSE(Make(60)->GetValuationPoint(3, &p, TRUE)) << "another index";
}

// Two separate ways to end without records: the set is not available, or the share has no board
// and so no stock to read from. The set is put back in between so that the second check depends on
// the board alone.
TEST_F(ValuationLines, WithoutTheSetOrABoardThereAreNoRecords) {
  collector.available.clear();
  EXPECT_TRUE(Make(59)->Records().empty());
  collector.available = {90};
  boards.boardOf.clear();
  EXPECT_TRUE(Make(60)->Records().empty());
}

TEST_F(ValuationLines, TheRangeReachesZeroAndThePaneDrawsItsLines) {
  auto t = Make(59);
  chart.graph.left = 110;
  chart.graph.pitch = 20;
  t->SetRect(110, 10, 410, 250);
  Canvas canvas(420, 260, RGB(1, 2, 3));
  t->DrawLegendBar(&canvas.dc);
  float lo = 1, hi = 0;
  ASSERT_TRUE(t->GetRange(0, &lo, &hi));
  // The highest value is the risk of 16 and the lowest is held at 0 although every level is
  // positive; the margin of 1.6 then puts the lower end at -1.6.
  EXPECT_LE(lo, 0.0f);
  const QImage image = canvas.Image();
  // The risk line between bars 5 and 6, both at 16.
  const int y = t->ValueToY(16);
  bool red = false;
  // Bars 5 and 6 both fall under the record of 20240105, so the risk line is level there and one
  // column is enough to sample. A row either way allows for rounding.
  for (int dy = -1; dy <= 1; ++dy) red = red || indtest::PixelAt(image, 110 + 5 * 20 + 10, y + dy) == RGB(255, 0, 0);
  EXPECT_TRUE(red);
}

}  // namespace
