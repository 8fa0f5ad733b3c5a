// 板块轮值表's computation: the day rule, a board's groups over its days with
// days the index lacks, today's value from pushes, re-running the trade
// date, and the family's counts per day.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "flow_analysis.h"
#include "plate_duty.h"
#include "row_doubles.h"

namespace {

using quill::StoreU16LE;
using quill::StoreU32LE;
using quill::StoreU64LE;

// A field-170 server-sort item: the change in thousandths of a percent.
void PutItem(std::vector<uint8_t>& out, uint32_t id, int64_t raw, uint8_t scale = 3) {
  uint8_t item[19] = {};
  StoreU16LE(item, 170);
  StoreU32LE(item + 6, id);
  item[10] = scale;
  StoreU64LE(item + 11, uint64_t(raw));
  out.insert(out.end(), item, item + sizeof item);
}

TEST(ClassifyDay, TheFourRulesInOrder) {
  struct Case {
    float c, p, i;
    uint32_t g, group;
  } const cases[] = {
      {2.0f, 0, 1.9f, 0, kDutyRest},       // 2.0 is not above 2, 0.1 not above 0.2
      {3, 0, 5, 0, kDutyOn},               // above 2 whatever the index did
      {1, 0, 1.5f, 1, kDutyOvertime},      // 当值 lagging the index
      {3, 4, 1, 1, kDutyOvertime},         // 当值 lagging the day before comes first
      {-0.5f, 1, 0, 2, kDutyRest},         // 加班 falling
      {0.6f, 0, 0.3f, 0, kDutyOn},         // above 0.5 and 0.3 over the index
      {0.6f, 0, 0.45f, 0, kDutyRest},      // not 0.2 over the index
      {0, 0, -1, 1, kDutyRest},            // no rise is always 轮休
      {1, 0.5f, 0.5f, 2, kDutyOn},         // 加班 leading again
      {1, 2, 0.5f, 3, kDutyOn},            // 轮休 has no 加班
  };
  for (const Case& k : cases)
    EXPECT_EQ(ClassifyDay(k.c, k.p, k.i, k.g), k.group) << k.c << " " << k.p << " " << k.i << " " << k.g;
}

class PlateDuty : public ::testing::Test {
 protected:
  PlateDuty() {
    index_ = receiver_.Add("SHHQ000001", 1);
    board_ = receiver_.Add("BARD880301", 2);
    other_ = receiver_.Add("BARD880302", 3);
    duty_.SetIndex(index_);
  }
  // The index's change of each day, from field-170 pushes on those days.
  void IndexDays(const std::vector<std::pair<uint32_t, float>>& days) {
    for (const auto& [date, change] : days) {
      std::vector<uint8_t> items;
      PutItem(items, 9, 999);  // another index of the market
      PutItem(items, 1, int64_t(change * 1000));
      duty_.ApplyIndexFieldPush(items, date, 1);
    }
  }
  void BoardDays(IStockObject* board, const std::vector<std::pair<uint32_t, float>>& days) {
    for (const auto& [date, change] : days) duty_.MergeLiveChanges({{board, change}}, date);
  }
  uint32_t GroupAt(IStockObject* board, uint32_t date) {
    uint32_t g = 99;
    duty_.LookupGroupAt(board, date, &g);
    return g;
  }
  RowReceiver receiver_;
  RowStock* index_;
  RowStock* board_;
  RowStock* other_;
  CPlateDutySeries duty_;
};

TEST_F(PlateDuty, ADayWithoutTheIndexGetsNoGroupAndKeepsTheBase) {
  IndexDays({{20240102, 1.0f}, {20240104, 0.3f}, {20240105, 0.0f}});
  BoardDays(board_, {{20240102, 3.0f}, {20240103, 1.0f}, {20240104, 0.6f}, {20240105, -0.2f}});
  duty_.ClassifyBoard(board_);
  EXPECT_EQ(GroupAt(board_, 20240102), kDutyOn);
  uint32_t g = 7;
  EXPECT_FALSE(duty_.LookupGroupAt(board_, 20240103, &g));
  EXPECT_EQ(g, kDutyNone);
  // 当值 stays the base, and the missing day's 1.0 is the day before: 0.6
  // lags it, so 加班 (from no group it would have been 当值).
  EXPECT_EQ(GroupAt(board_, 20240104), kDutyOvertime);
  EXPECT_EQ(GroupAt(board_, 20240105), kDutyRest);
  ASSERT_NE(duty_.GroupsOf(board_), nullptr);
  EXPECT_EQ(duty_.GroupsOf(board_)->size(), 3u);
  // Never classified: no group.
  EXPECT_FALSE(duty_.LookupGroupAt(other_, 20240102, &g));
  EXPECT_EQ(g, kDutyNone);
}

TEST_F(PlateDuty, TodaysValueFromPushesAZeroNeverOverwrites) {
  CPlateDutySeries::Series s{{20240102, 1.0f}, {20240104, 2.0f}};
  CPlateDutySeries::SetDayValue(s, 20240104, 0.0f, true, true);
  EXPECT_FLOAT_EQ(s[1].value, 2.0f);
  CPlateDutySeries::SetDayValue(s, 20240104, -1.5f, false, false);
  EXPECT_FLOAT_EQ(s[1].value, -1.5f);
  // Missing: appended, sorted when asked.
  CPlateDutySeries::SetDayValue(s, 20240103, 0.5f, true, true);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].date, 20240103u);
  CPlateDutySeries::SetDayValue(s, 20240101, 0.7f, false, false);
  EXPECT_EQ(s.back().date, 20240101u);

  // Board pushes: raw × 0.001 whatever the scale byte, unknown stocks
  // skipped, a 0 keeping the pushed value.
  std::vector<uint8_t> items;
  PutItem(items, 2, 1250, 0);
  PutItem(items, 77, 5000);
  duty_.ApplyBoardFieldPush(items, 20240105, &receiver_);
  items.clear();
  PutItem(items, 2, 0);
  duty_.ApplyBoardFieldPush(items, 20240105, &receiver_);
  const CPlateDutySeries::Series* series = duty_.SeriesOf(board_);
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->size(), 1u);
  EXPECT_EQ((*series)[0].date, 20240105u);
  EXPECT_FLOAT_EQ((*series)[0].value, 1.25f);
  EXPECT_EQ(receiver_.GetStockById(77), nullptr);
  // A short tail of an item is not read.
  items.assign(10, 0xFF);
  duty_.ApplyBoardFieldPush(items, 20240105, &receiver_);
  EXPECT_EQ(duty_.SeriesOf(board_)->size(), 1u);
}

TEST_F(PlateDuty, BarsReplaceOldValuesOfTheirDatesAndKeepTheRest) {
  BoardDays(board_, {{20240103, 9.0f}, {20240110, 4.0f}});
  board_->SetBars({{20240102, 10, 10, 10, 10, 100}, {20240103, 10, 11, 10, 11, 100}, {20240104, 11, 12, 11, 12, 100}});
  duty_.LoadSeries(board_, board_->kdata.get());
  std::vector<float> change;
  CalcPercentChangeSeries(board_->kdata.get(), change);
  const CPlateDutySeries::Series& s = *duty_.SeriesOf(board_);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].date, 20240102u);
  EXPECT_FLOAT_EQ(s[1].value, change[1]);
  EXPECT_FLOAT_EQ(s[2].value, change[2]);
  EXPECT_EQ(s[3].date, 20240110u);
  EXPECT_FLOAT_EQ(s[3].value, 4.0f);
  // Without K-data nothing changes.
  duty_.LoadSeries(other_, nullptr);
  EXPECT_EQ(duty_.SeriesOf(other_), nullptr);
}

TEST_F(PlateDuty, ComputingTheTradeDateTwiceCountsEachBoardOnce) {
  IndexDays({{20240102, 0.5f}, {20240103, 0.5f}});
  BoardDays(board_, {{20240102, 3.0f}, {20240103, 1.0f}});
  BoardDays(other_, {{20240102, -1.0f}, {20240103, 0.9f}});
  const std::vector<IStockObject*> boards = {board_, other_, nullptr};
  for (IStockObject* b : boards) duty_.ClassifyBoard(b);
  DutyDistributionMap map;
  int steps = 0;
  ASSERT_TRUE(duty_.BuildDistribution(boards, map, nullptr, [&] { ++steps; }));
  EXPECT_EQ(steps, 2 + 2);  // two boards with groups, two days
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[20240103].onDuty, 1u);    // the other board, 0.4 over the index
  EXPECT_EQ(map[20240103].overtime, 1u);  // the board, lagging its 3 %

  // The trade date moves on: today's pushes, then the day again, twice.
  IndexDays({{20240104, 1.5f}});
  for (int run = 0; run < 2; ++run) {
    BoardDays(board_, {{20240104, 1.0f}});
    BoardDays(other_, {{20240104, 3.0f}});
    for (IStockObject* b : boards) duty_.ReclassifyDay(b, 20240104);
    duty_.RefreshDistributionDay(boards, map, 20240104);
    const DutyDistribution& r = map[20240104];
    EXPECT_EQ(r.date, 20240104u);
    EXPECT_EQ(r.onDuty, 1u) << run;
    EXPECT_EQ(r.overtime, 1u) << run;
    EXPECT_EQ(r.resting + r.ungrouped, 0u) << run;
    EXPECT_FLOAT_EQ(r.onDutyShare, 0.5f);
    EXPECT_EQ(duty_.GroupsOf(board_)->size(), 3u) << "one entry of the day";
  }
  EXPECT_EQ(GroupAt(board_, 20240104), kDutyOvertime);
  EXPECT_EQ(GroupAt(other_, 20240104), kDutyOn);

  // A cancelled build says so.
  std::atomic<int> cancel{1};
  DutyDistributionMap cut;
  EXPECT_FALSE(duty_.BuildDistribution(boards, cut, &cancel, nullptr));
}

TEST(DutyShares, CountsOverTheirSum) {
  DutyDistribution r;
  r.onDuty = 3, r.overtime = 2, r.resting = 4, r.ungrouped = 1;
  ComputeDutyShares(r);
  EXPECT_FLOAT_EQ(r.onDutyShare, 0.3f);
  EXPECT_FLOAT_EQ(r.overtimeShare, 0.2f);
  EXPECT_FLOAT_EQ(r.restingShare, 0.4f);
  EXPECT_FLOAT_EQ(r.ungroupedShare, 0.1f);
  DutyDistribution none;
  ComputeDutyShares(none);
  EXPECT_EQ(none.onDutyShare + none.overtimeShare + none.restingShare + none.ungroupedShare, 0.0f);
}

// A family of three boards with day bars (and one code without a stock), the
// index, and the trade date the day after the last bar.
class PlateDutyRun : public ::testing::Test {
 protected:
  PlateDutyRun() {
    index_ = receiver_.Add("SHHQ000001", 1);
    index_->SetBars(Bars(0.3f));
    for (int b = 0; b < 3; ++b) {
      RowStock* s = receiver_.Add("BARD88030" + std::to_string(b), uint32_t(10 + b));
      s->SetBars(Bars(float(b) - 0.5f));
      boards_.push_back(s);
    }
    in_.family = 0;
    in_.boards[0] = {boards_[0], nullptr, boards_[1], boards_[2]};
    in_.boards[1] = {boards_[2]};
    in_.receiver = &receiver_;
    in_.index = index_;
    in_.indexId = 1;
    in_.tradeDate = in_.calcDate = 20240131;
    in_.rowBoards = boards_;
    in_.kdataOf = [](IStockObject* s) { return static_cast<RowStock*>(s)->GetKData(6); };
  }
  // 30 days from 20240101 whose close moves by a daily step around a wave.
  static std::vector<Bar> Bars(float drift) {
    std::vector<Bar> bars;
    float close = 10;
    for (uint32_t i = 0; i < 30; ++i) {
      close *= 1 + (drift + float(int(i % 5) - 2)) * 0.01f;
      bars.push_back({20240101 + i, close, close, close, close, 1000});
    }
    return bars;
  }
  bool Run(DutyRunResult* out, int* bound = nullptr, int* steps = nullptr, const std::atomic<int>* cancel = nullptr) {
    return calc_.Run(in_, &live_, cancel, [&](int b) { if (bound) *bound = b; }, [&] { if (steps) ++*steps; }, out);
  }
  RowReceiver receiver_;
  RowStock* index_;
  std::vector<IStockObject*> boards_;
  DutyRunInputs in_;
  LiveChanges live_;
  CPlateDutyCalc calc_;
};

TEST_F(PlateDutyRun, FirstRunBuildsTheFamilyAndReRunsOfTheTradeDateRedoOnlyThatDay) {
  // Today's change of each board and of the index come from pushes.
  std::vector<uint8_t> items;
  PutItem(items, 1, 500);
  in_.indexField170 = items;
  live_.changes[boards_[0]] = 3.0f;
  live_.changes[boards_[1]] = 0.8f;
  live_.changes[boards_[2]] = -1.0f;
  DutyRunResult first;
  int bound = 0, steps = 0;
  ASSERT_TRUE(Run(&first, &bound, &steps));
  EXPECT_EQ(bound, 4 + 1 + 4 + 8 + 3);
  // Boards (series, groups, counts), each day's record and the rows.
  EXPECT_EQ(steps, 4 + 3 + 3 + int(calc_.Distribution(0).size()) + 3);
  EXPECT_TRUE(live_.changes.empty()) << "the worker empties the live changes";
  ASSERT_EQ(first.pairs.size(), 3u);
  ASSERT_EQ(first.rows.size(), 3u);
  EXPECT_EQ(first.pairs[0].board, boards_[0]);
  EXPECT_EQ(first.pairs[0].group, kDutyOn);    // 3 % is above 2
  EXPECT_EQ(first.pairs[2].group, kDutyRest);  // falling
  EXPECT_EQ(first.rows[1].stock, boards_[1]);
  const DutyDistribution day = calc_.Distribution(0).at(20240131);
  EXPECT_EQ(day.onDuty + day.overtime + day.resting + day.ungrouped, 3u);
  EXPECT_GT(calc_.Distribution(0).size(), 20u) << "every day of the bars";

  // Again on the trade date: the same record, a smaller bound (series,
  // index and counts are built), each board counted once.
  DutyRunResult second;
  bound = 0;
  ASSERT_TRUE(Run(&second, &bound));
  EXPECT_EQ(bound, 4 + 3);
  const DutyDistribution again = calc_.Distribution(0).at(20240131);
  EXPECT_EQ(std::memcmp(&day, &again, sizeof day), 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second.pairs[i].group, first.pairs[i].group);
  // A zero push keeps today's value.
  items.clear();
  PutItem(items, 1, 0);
  in_.indexField170 = items;
  live_.changes[boards_[0]] = 0.0f;
  ASSERT_TRUE(Run(&second));
  EXPECT_EQ(second.pairs[0].group, kDutyOn);
}

TEST_F(PlateDutyRun, APastDateKeepsTheGroupsAndACancelledRunRedoesItsStep) {
  std::atomic<int> cancel{1};
  DutyRunResult result;
  result.pairs.push_back({nullptr, 9});
  EXPECT_FALSE(Run(&result, nullptr, nullptr, &cancel));
  EXPECT_EQ(result.pairs.size(), 1u) << "no result from a cancelled run";
  int bound = 0;
  in_.calcDate = 20240115;
  ASSERT_TRUE(Run(&result, &bound));
  EXPECT_EQ(bound, 4 + 1 + 4 + 8 + 3) << "nothing was built by the cancelled run";
  const auto before = calc_.Distribution(0);
  uint32_t g = 0;
  ASSERT_TRUE(calc_.Series().LookupGroupAt(boards_[0], 20240115, &g));
  EXPECT_EQ(result.pairs[0].group, g);
  // The rows are the past day's: its bar's close.
  EXPECT_FLOAT_EQ(result.rows[0].price, boards_[0] ? static_cast<RowStock*>(boards_[0])->kdata->ElementAt(14)->m_fClose : 0);
  // A later past run changes neither groups nor counts.
  ASSERT_TRUE(Run(&result));
  EXPECT_EQ(calc_.Distribution(0).size(), before.size());
  // Another family builds its own.
  in_.family = 1;
  ASSERT_TRUE(Run(&result, &bound));
  EXPECT_EQ(bound, 1 + 0 + 1 + 2 + 3);
  EXPECT_FALSE(calc_.Distribution(1).empty());
}

TEST(DutyListOf, GroupZeroGoesWithTheResting) {
  EXPECT_EQ(DutyListOf(kDutyNone), kDutyRest);
  EXPECT_EQ(DutyListOf(kDutyOn), kDutyOn);
  EXPECT_EQ(DutyListOf(kDutyOvertime), kDutyOvertime);
  EXPECT_EQ(DutyListOf(kDutyRest), kDutyRest);
  EXPECT_EQ(DutyListOf(7), 0u);
}

}  // namespace
