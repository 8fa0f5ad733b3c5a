// The figures and passes of 行业龙头 and the position-word decoding that
// 操盘精灵监控 shares with it, over a small market of doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "leader_calc.h"
#include "leader_table.h"
#include "pool_doubles.h"

using namespace pool_test;

namespace {

// Checks the calculations behind the leader table from the bottom up: first the decoding of a
// position word, then the single figures of a stock, then the two passes over a whole market. The
// stocks are doubles with hand-made bars, turnover, leader values and ex-rights records, small
// enough to work the results out by hand. The passes reach them through a LeaderScanHost, which
// carries the boards, the receiver, the weights and optional callbacks. Status places a five-bit
// status for a horizon above the lowest five bits, so Status(2, 5) is 5 << 15.
uint32_t Status(int horizon, uint32_t s) { return s << (5 + 5 * horizon); }

TEST(PositionWord, DecodesEachHorizonsStatus) {
  struct Case {
    uint32_t status;
    uint32_t a, b;  // for 波段
    const char* name;
  } cases[] = {
      {0b00101, 4, 3, "turned red and holding"},
      {0b00001, 8, 1, "turned green, no holding"},
      {0b00111, 4, 1, "turned red, bit 1 takes the holding away"},
      {0b00100, 0, 3, "holding without a turn"},
      {0b00000, 0, 1, "nothing but the always-set bit"},
  };
  // In these cases bit 0 marks a turn, red when bit 2 is set and green when it is not; bit 2 also
  // means holding unless bit 1 is set. The table gives the codes of horizon 0, and the checks
  // translate them for the other two.
  for (const Case& c : cases) {
    for (int h = 0; h < 3; ++h) {
      const SignalFlags f = DecodeSignalFlags(Status(h, c.status));
      EXPECT_EQ(f.a, h == 0 ? c.a : c.a == 4 ? TurnRedCode(h) : c.a == 8 ? TurnGreenCode(h) : 0) << c.name << h;
      EXPECT_EQ(f.b, c.b == 3 ? 1 | HoldingBit(h) : 1u) << c.name << h;
      EXPECT_EQ(PositionFlags(Status(h, c.status)), f.b) << c.name;
    }
  }
  // The lowest group never adds a bit; the horizons combine.
  EXPECT_EQ(PositionFlags(0b00101), 1u);
  // The middle horizon turned green, so it adds 32 to the turns and nothing to the holdings. The
  // other two add 4 and 64 to the turns and 2 and 8 to the holdings.
  const SignalFlags all = DecodeSignalFlags(Status(0, 5) | Status(1, 1) | Status(2, 5));
  EXPECT_EQ(all.a, 4u | 32u | 64u);
  EXPECT_EQ(all.b, 1u | 2u | 8u);
}

TEST(LeaderFigures, ValuationPriceOfADate) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->AddValuation(20240105, 12.0f);  // stored out of order: sorted once
  s->AddValuation(20240102, 10.0f);
  CStockRecords records(s);
  struct Case {
    uint32_t date;
    float expect;
  } cases[] = {{20240105, 12}, {20240104, 10}, {20240101, 10}, {0, 12}};
  // A date takes the latest record up to it, so 20240104 gives 10. A date before all records falls
  // back to the earliest, and date 0 asks for the newest.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ValuationPriceAt(records, c.date), c.expect) << c.date;
  // Four queries, one load: the records object keeps what it has read.
  EXPECT_EQ(s->loads, 1);
  PoolStock* none = market.Add("SHHQ600001");
  CStockRecords empty(none);
  EXPECT_EQ(ValuationPriceAt(empty, 20240105), 0.0f);
}

TEST(LeaderFigures, MeansOverThirtyFiveRecords) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  // Adding k gives numbers up to 20240140, which are no calendar dates; their order is all that
  // counts here. The values are hundredths.
  for (int k = 0; k < 40; ++k) s->AddLeader(20240101 + uint32_t(k), 50 * k, 100 * k);
  CStockRecords records(s);
  // Left uninitialized, so the checks below rely on each call writing its results, even when no
  // record applies.
  float vsIndustry, vsMarket, dragon;
  ComputeLeaderIndices(records, 20240101 + 39, &vsIndustry, &vsMarket, &dragon);
  // The last 35 records are k = 5 to 39, whose mean k is 22. That makes 2200 hundredths against
  // the market and half of it against the industry.
  EXPECT_FLOAT_EQ(vsMarket, 22.0f);
  EXPECT_FLOAT_EQ(vsIndustry, 11.0f);
  EXPECT_NEAR(dragon, 1.0f, 1e-5);
  // A date between records takes the one before it; before them all, nothing.
  ComputeLeaderIndices(records, 20240101 + 45, &vsIndustry, &vsMarket, &dragon);
  EXPECT_FLOAT_EQ(vsMarket, 22.0f);
  ComputeLeaderIndices(records, 20231231, &vsIndustry, &vsMarket, &dragon);
  EXPECT_EQ(vsMarket, 0.0f);
  EXPECT_EQ(dragon, 0.0f);
  // The first record alone has no dragon index.
  ComputeLeaderIndices(records, 20240101, &vsIndustry, &vsMarket, &dragon);
  EXPECT_EQ(dragon, 0.0f);

  PoolStock* shortHistory = market.Add("SHHQ600001");
  // With fewer than 35 records the mean is over those there are: 100 to 1000 average 550
  // hundredths, which is 5.5. Dividing by 35 would give about 1.57.
  for (int k = 0; k < 10; ++k) shortHistory->AddLeader(20240101 + uint32_t(k), 0, 100 * (k + 1));
  CStockRecords ten(shortHistory);
  EXPECT_FLOAT_EQ(LeaderIndexMean(ten, 20240110, true), 5.5f);
  EXPECT_EQ(LeaderIndexMean(ten, 20240110, false), 0.0f);
  EXPECT_EQ(LeaderIndexMean(ten, 20231201, true), 0.0f);
}

TEST(LeaderFigures, ExRightsFactorUpToTheDate) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->AddExRights(20240105, 1000, 0.5f);
  s->AddExRights(20240301, 1000, 0.8f);
  struct Case {
    uint32_t date;
    float expect;
  } cases[] = {{20240201, 0.5f}, {20240301, 0.4f}, {20240401, 1.0f}, {20240101, 1.0f}};
  // The factors dated up to the day are multiplied: 0.5 on 20240201, and 0.5 * 0.8 = 0.4 on
  // 20240301. Before the first record there is nothing to multiply, and after the last one the
  // factor is 1 again.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ExRightsFactor(s, c.date), c.expect) << c.date;
  s->hasExRights = false;
  EXPECT_EQ(ExRightsFactor(s, 20240201), 1.0f);
  EXPECT_EQ(ExRightsFactor(nullptr, 20240201), 1.0f);
}

TEST(LeaderFigures, TurnoverOfTheSharesInForce) {
  PoolReceiver market;
  PoolStock* s = market.Add("SHHQ600000");
  s->AddExRights(20240105, 100, 1.0f);   // 1,000,000 shares
  s->AddExRights(20240301, 200, 1.0f);   // 2,000,000
  // 50,000 of 1,000,000 shares are 5 %. Unlike the ex-rights factor, the share count of the last
  // record stays in force after its date, hence 2.5 % in April.
  EXPECT_FLOAT_EQ(TurnoverAt(s, 20240201, 50000), 5.0f);
  EXPECT_FLOAT_EQ(TurnoverAt(s, 20240401, 50000), 2.5f);
  EXPECT_EQ(TurnoverAt(s, 20240101, 50000), 0.0f);  // before every record
  s->hasExRights = false;
  // A stock without ex-rights data gives 1, whereas no stock at all gives 0.
  EXPECT_EQ(TurnoverAt(s, 20240201, 50000), 1.0f);
  EXPECT_EQ(TurnoverAt(nullptr, 20240201, 50000), 0.0f);
}

// Two bars (open, close, turnover %): (10, 10, 10) and (9, 8, 20).
PoolStock* CostStock(PoolReceiver& market, const char* code) {
  PoolStock* s = market.Add(code);
  // A bar is date, open, high, low, close and volume. Turnover is set apart from it, in percent by
  // date.
  s->SetBars({{20240102, 10, 10, 10, 10, 1000}, {20240103, 9, 9, 8, 8, 2000}});
  s->turnover = {{20240102, 10}, {20240103, 20}};
  return s;
}

TEST(LeaderFigures, CostDeviationOfTheClose) {
  PoolReceiver market;
  PoolStock* s = CostStock(market, "SHHQ600000");
  // The deviation is (close - cost) / cost in percent, so the close of 8 means a cost of about
  // 9.59: the turnover has pulled it down from 10.
  EXPECT_NEAR(CostDeviation(s, s->kdata.get(), 5, 20240103), -16.55f, 0.01f);
  EXPECT_NEAR(CostDeviation(s, s->kdata.get(), 5, 20240102), 0.0f, 1e-4);
  EXPECT_EQ(CostDeviation(s, s->kdata.get(), 5, 20240104), 0.0f);  // no bar of that date
  EXPECT_EQ(CostDeviation(s, nullptr, 5, 20240103), 0.0f);
  // The market indexes ignore turnover: the cost stays the first open.
  PoolStock* index = CostStock(market, "SHHQ000001");
  // With the cost left at 10, the close of 8 gives (8 - 10) / 10 = -20 %.
  EXPECT_NEAR(CostDeviation(index, index->kdata.get(), 5, 20240103), -20.0f, 1e-4);
}

TEST(LeaderFigures, ZeroExRightsFactorGivesNoDeviation) {
  PoolReceiver market;
  PoolStock* s = CostStock(market, "SHHQ600000");
  s->AddExRights(20240102, 100, 0.0f);
  // This later record is needed. Past the last record the factor is 1, and the zero would not take
  // effect on 20240103.
  s->AddExRights(20240201, 100, 1.0f);
  ASSERT_EQ(ExRightsFactor(s, 20240103), 0.0f);
  // Divided through, the cost would be infinite and the deviation -100 %.
  EXPECT_EQ(CostDeviation(s, s->kdata.get(), 5, 20240103), 0.0f);
}

// Three bars whose last falls 16 % below the holding cost, with leader
// values (against the market, hundredths) per bar.
PoolStock* OversoldStock(PoolReceiver& market, const std::string& code, int32_t last) {
  PoolStock* s = market.Add(code);
  s->SetBars({{20240102, 10, 10, 10, 10, 1000}, {20240103, 10, 10, 10, 10, 1000}, {20240104, 9, 9, 8, 8, 2000}});
  s->turnover = {{20240102, 10}, {20240103, 10}, {20240104, 20}};
  s->AddLeader(20240102, 0, 500);
  s->AddLeader(20240103, 0, 100);
  s->AddLeader(20240104, 0, last);
  return s;
}

// The host keeps plain pointers, so boards, market and weights must outlive it. The cast in dayK
// holds because the stocks come from PoolReceiver::Add. Progress and cancel stay unset, and a pass
// has to run without them.
LeaderScanHost ScanHost(PoolBoards& boards, PoolReceiver& market, const float* weights) {
  LeaderScanHost host;
  host.board = &boards;
  host.receiver = &market;
  host.dayK = [](IStockObject* s) { return static_cast<PoolStock*>(s)->GetKData(6); };
  host.weights = weights;
  return host;
}

const float kWeights[6] = {1, 1, 1, 1, 1, 1};

TEST(OversoldPass, TestsInOrderAndKeepsTheHundredBest) {
  PoolReceiver market;
  PoolBoards boards;
  // The last leader value rises from 400 to 519, so the best stock is number 119, and 20 of the
  // 120 must drop out at the limit of 100.
  for (int i = 0; i < 120; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "SHHQ600%03d", i);
    OversoldStock(market, code, 400 + i);
    boards.aShares.push_back(code);
  }
  // Rising on the day: never listed.
  PoolStock* rising = OversoldStock(market, "SHHQ601000", 900);
  // It closes at 10.5 after 10. Its leader value of 900 is above that of the other stocks, so it
  // is not a low figure that keeps it out.
  rising->SetBars({{20240102, 10, 10, 10, 10, 1000}, {20240103, 10, 10, 10, 10, 1000}, {20240104, 9, 11, 9, 10.5f, 2000}});
  boards.aShares.push_back("SHHQ601000");
  std::vector<int> positions;
  int range = 0;
  LeaderScanHost host = ScanHost(boards, market, kWeights);
  host.showProgress = [&](int r) { range = r; };
  host.progress = [&](int p) { positions.push_back(p); };
  std::vector<LeaderRecord> rows;
  ASSERT_TRUE(CalcOversoldLeaders(host, 20240104, &rows));
  EXPECT_EQ(range, 121);
  EXPECT_EQ(positions.size(), 121u);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_STREQ(rows.front().stock->GetStockMarketCode(), "SHHQ600119");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].dragonIndex, rows[i].dragonIndex);
  EXPECT_NEAR(rows.front().costDeviation, -16.08f, 0.01f);
  EXPECT_LT(rows.front().changePercent, 0.0f);
  // The count has to be back at zero once a pass ends, and the cancelled pass below is held to the
  // same rule.
  EXPECT_EQ(boards.outstanding, 0);
}

TEST(OversoldPass, EdgesOfTheTests) {
  PoolReceiver market;
  PoolStock* s = OversoldStock(market, "SHHQ600000", 400);
  IKDataObject* k = s->GetKData(6);
  LeaderDayBar bar;
  ASSERT_TRUE(LeaderDayBarOf(k, 20240104, &bar));
  struct Case {
    float change;
    bool passes;
  } cases[] = {{0.00005f, true}, {0.0001f, true}, {0.0002f, false}, {-3.0f, true}};
  // A rise of up to 0.0001 still passes as no rise, while 0.0002 is too much. The records and the
  // row are new for each case, so nothing is carried over from the one before.
  for (const Case& c : cases) {
    CStockRecords records(s);
    LeaderRecord row{s};
    row.changePercent = c.change;
    EXPECT_EQ(PassesOversold(s, k, records, 20240104, bar, &row), c.passes) << c.change;
  }
  // The day bar must be at least the third.
  LeaderDayBar second;
  ASSERT_TRUE(LeaderDayBarOf(k, 20240103, &second));
  CStockRecords records(s);
  LeaderRecord row{s};
  // Cuts the history to two bars. The index counts from zero, so the same day moves from index 2,
  // which is enough, to index 1, which is not.
  s->SetBars({{20240103, 10, 10, 10, 10, 1000}, {20240104, 9, 9, 8, 8, 2000}});
  s->turnover = {{20240103, 10}, {20240104, 20}};
  ASSERT_TRUE(LeaderDayBarOf(s->GetKData(6), 20240104, &bar));
  EXPECT_EQ(bar.index, 1);
  EXPECT_FALSE(PassesOversold(s, s->GetKData(6), records, 20240104, bar, &row));
}

TEST(OversoldPass, CancelSendsNothing) {
  PoolReceiver market;
  PoolBoards boards;
  OversoldStock(market, "SHHQ600000", 400);
  boards.aShares = {"SHHQ600000"};
  // Set before the pass starts, so the result does not depend on timing.
  std::atomic<int> cancel{1};
  LeaderScanHost host = ScanHost(boards, market, kWeights);
  host.cancel = &cancel;
  std::vector<LeaderRecord> rows;
  EXPECT_FALSE(CalcOversoldLeaders(host, 20240104, &rows));
  EXPECT_EQ(boards.outstanding, 0);
}

// n boards, each with its index and two members, leader figures rising
// with the board's number.
void IndustryMarket(PoolReceiver& market, PoolBoards& boards, int n) {
  for (int b = 0; b < n; ++b) {
    char index[16], m1[16], m2[16];
    std::snprintf(index, sizeof index, "BARDZ01%03d", b + 1);
    std::snprintf(m1, sizeof m1, "SHHQ600%03d", 2 * b);
    std::snprintf(m2, sizeof m2, "SHHQ600%03d", 2 * b + 1);
    const std::string name = "行业" + std::to_string(b);
    PoolStock* board = market.Add(index, name);
    board->SetBars({{20240103, 1000, 1000, 1000, 1000, 1}, {20240104, 1000, 1010, 990, 1005, 2}});
    // The two figures order the other boards in opposite ways. With 8 boards the last value grows
    // from 400 for board 0 to 700 for board 6, while the rise over the day before shrinks from 400
    // to 100.
    board->AddLeader(20240103, 0, 100 * b);
    // The last board is first by both figures.
    board->AddLeader(20240104, 0, b == n - 1 ? 10000 : 100 * b + 50 * (n - b));
    for (const char* code : {m1, m2}) {
      PoolStock* s = market.Add(code);
      s->SetBars({{20240104, 10, 11, 9, 10.5f, 100}});
      // A red turn with a holding at horizon 0, which decodes to position flags 1 | 2 = 3.
      s->AddPosition(20240104, 0b00101 << 5);
    }
    boards.boards.push_back({name, index, {m1, m2}});
  }
}

TEST(IndustryPass, TopBoardsAndTheirMembers) {
  PoolReceiver market;
  PoolBoards boards;
  IndustryMarket(market, boards, 8);
  std::vector<int> positions;
  int range = 0;
  LeaderScanHost host = ScanHost(boards, market, kWeights);
  host.showProgress = [&](int r) { range = r; };
  host.progress = [&](int p) { positions.push_back(p); };
  IndustryResult result;
  ASSERT_TRUE(CalcIndustryLeaders(host, 20240104, &result));
  // Twice the 8 boards: the first half of the range is for the boards, the second for their
  // members.
  EXPECT_EQ(range, 16);
  ASSERT_EQ(result.tops.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(result.tops[size_t(i)].group, kLeaderTopGroup);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(result.tops[size_t(i)].group, kDragonTopGroup);
  // The board first by both is in both sets; its members are listed once.
  EXPECT_STREQ(result.tops[0].stock->GetStockMarketCode(), "BARDZ01008");
  EXPECT_STREQ(result.tops[5].stock->GetStockMarketCode(), "BARDZ01008");
  std::set<IStockObject*> members;
  // insert reports false for a stock already in the set, so a member listed under both groups
  // would fail here.
  for (const LeaderRecord& r : result.members) EXPECT_TRUE(members.insert(r.stock).second);
  // One group alone has five different boards with two members each.
  EXPECT_GE(members.size(), 10u);
  EXPECT_EQ(result.members.front().positionFlags, 3u);
  EXPECT_NEAR(result.members.front().amplitude, 20.0f, 1e-4);  // its only bar: (11 - 9) / open 10
  // The member loop goes on from n, within 2n.
  EXPECT_EQ(positions[7], 8);
  EXPECT_EQ(positions[8], 9);
  EXPECT_LE(positions.back(), 16);
  EXPECT_EQ(boards.outstanding, 0);
}

TEST(IndustryPass, FewerThanFiveBoardsAreListedTwice) {
  PoolReceiver market;
  PoolBoards boards;
  IndustryMarket(market, boards, 3);
  IndustryResult result;
  ASSERT_TRUE(CalcIndustryLeaders(ScanHost(boards, market, kWeights), 20240104, &result));
  ASSERT_EQ(result.tops.size(), 6u);
  std::multiset<IStockObject*> seen;
  for (const LeaderRecord& r : result.tops) seen.insert(r.stock);
  // Both groups take all three boards, so each board occurs exactly twice among the six.
  for (IStockObject* s : seen) EXPECT_EQ(seen.count(s), 2u);

  // The live table's selection does the same.
  std::vector<const LeaderRecord*> pointers;
  for (const LeaderRecord& r : result.tops) pointers.push_back(&r);
  // The first group comes first in the result, so these three are the different boards, each once.
  // The pointers refer into result.tops, which must not change while they are in use.
  pointers.resize(3);
  EXPECT_EQ(TopBoards(pointers).size(), 6u);
}

}  // namespace
