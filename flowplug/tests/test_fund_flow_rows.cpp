// 资金流向's rows: the walk back from the end date over the daily records
// with its stop rule and 翻红 counts, the 3日 and 5日 sums, the share change
// without a share base, and today's report and behaviour over the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "fund_flow_rows.h"
#include "row_doubles.h"

namespace {

using quill::StoreU32LE;
using quill::StoreU64LE;

// A daily fund-flow record: the share sums at 16/36/56/76 and the amount
// sums at 24/44/64/84 (net = first − second + third − fourth).
std::string FlowRecord(uint32_t date, int64_t shares, int64_t amount) {
  std::string r(292, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  StoreU32LE(p + 4, date);
  StoreU64LE(p + 16, uint64_t(shares));
  StoreU64LE(p + 24, uint64_t(amount));
  return r;
}

class FundFlowRows : public ::testing::Test {
 protected:
  FundFlowRows() : stock_(receiver_.Add("SHHQ600000", 7)) {
    // 30 days, 20240101 + i; behaviour alternating up (拉升 100) and down
    // (打压 100), fund flow alternating +amount and −amount.
    for (uint32_t i = 0; i < 30; ++i) {
      const uint32_t date = 20240101 + i;
      const bool up = i % 2 == 0;
      stock_->records[DATAKIND_FUNDACTION_DAY] +=
          BehaviourRecord(7, date, up ? std::array<int32_t, 6>{100, 0, 0, 0, 0, 0} : std::array<int32_t, 6>{0, 0, 0, 100, 0, 0});
      stock_->records[DATAKIND_FUNDFLOW_DAY] += FlowRecord(date, up ? 50 : -50, up ? 1000 : -1000);
    }
    stock_->SetBars({{20240124, 10, 11, 9, 10, 500, 1000}, {20240125, 10, 11, 9, 11, 600, 1000}});
  }
  FundFlowRow Row(uint32_t d, int n, int a, int b, uint32_t trade = 20250101) {
    FundFlowInputs in;
    in.endDate = d, in.days = n, in.turnRedA = a, in.turnRedB = b, in.tradeDate = trade;
    FundFlowRow row;
    ComputeFundFlowRow(stock_, stock_->kdata.get(), in, &row);
    return row;
  }
  RowReceiver receiver_;
  RowStock* stock_;
};

TEST_F(FundFlowRows, OneDayUsesTheEndDatesRecordOnly) {
  // 20240125 is i = 24: up.
  const FundFlowRow r = Row(20240125, 1, 20, 20);
  EXPECT_FLOAT_EQ(r.fund1[0], 10.0f);  // (100 × 1) × 0.1
  EXPECT_FLOAT_EQ(r.fund1[1], 10.0f);
  EXPECT_FLOAT_EQ(r.mainFund1, 1000.0f);
  EXPECT_FLOAT_EQ(r.mainPercent1, 5.0f);  // 50 × 100 / 1000
  for (int t = 0; t < 4; ++t) EXPECT_LE(r.turnRedDays[t], 1);
  EXPECT_EQ(r.turnRedDays[0], 1);
  EXPECT_EQ(r.turnRedDays[2], 0);  // 跟风&杀跌 is 0, not above
  EXPECT_EQ(r.mainTurnRedDays, 1);
  // The bar of the day: close 11 over the previous close 10.
  EXPECT_FLOAT_EQ(r.price, 11.0f);
  EXPECT_FLOAT_EQ(r.changePercent, 10.0f);
  EXPECT_EQ(r.stock, stock_);
}

TEST_F(FundFlowRows, ThreeDaysWithTwentyCountsTheTwentyNewestUpToTheEndDate) {
  // Up to i = 24: the 20 newest are i = 5..24, of which 10 are up.
  const FundFlowRow r = Row(20240125, 3, 20, 20);
  EXPECT_EQ(r.turnRedDays[0], 10);
  EXPECT_EQ(r.turnRedDays[1], 10);
  EXPECT_EQ(r.mainTurnRedDays, 10);
  // 3日: i = 24, 23, 22 (up, down, up); 5日: five of them.
  EXPECT_FLOAT_EQ(r.fund3[0], 10.0f);
  EXPECT_FLOAT_EQ(r.fund5[0], 10.0f);
  EXPECT_FLOAT_EQ(r.mainFund3, 1000.0f);
  EXPECT_FLOAT_EQ(r.mainPercent3, 5.0f);
  // Records after the end date never count, even with more of them up.
  const FundFlowRow early = Row(20240110, 3, 20, 5);
  EXPECT_EQ(early.turnRedDays[0], 5);   // i = 0..9
  EXPECT_EQ(early.mainTurnRedDays, 2);  // B = 5: i = 5..9, of which 6 and 8 are up
}

TEST_F(FundFlowRows, ARecordOfTheDayBeforeServesAsTheEndDatesAndNoShareBaseShowsTheMarker) {
  stock_->records[DATAKIND_FUNDACTION_DAY].resize(52 * 20);  // up to i = 19 (20240120)
  stock_->records[DATAKIND_FUNDFLOW_DAY].resize(292 * 20);
  const FundFlowRow r = Row(20240122, 1, 5, 5);
  EXPECT_FLOAT_EQ(r.fund1[0], -10.0f);  // i = 19, down
  EXPECT_FLOAT_EQ(r.mainFund1, -1000.0f);
  EXPECT_FLOAT_EQ(r.mainPercent1, -5.0f);
  EXPECT_EQ(r.turnRedDays[0] + r.mainTurnRedDays, 0);
  // Without day bars there is no share base.
  stock_->kdata.reset();
  const FundFlowRow none = Row(20240122, 5, 5, 5);
  EXPECT_EQ(none.mainPercent1, kNoShareChange);
  EXPECT_EQ(none.mainPercent5, kNoShareChange);
  EXPECT_FLOAT_EQ(none.mainFund5, -1000.0f);  // i = 19..15: down, up, down, up, down
  EXPECT_FLOAT_EQ(none.price, 0.0f);
}

TEST_F(FundFlowRows, ReadingOnlyTheDaysTheWalkNeedsGivesTheSameRows) {
  // Every field up to the last one, the padding after it aside.
  const size_t fields = offsetof(FundFlowRow, mainTurnRedDays) + sizeof(int32_t);
  for (uint32_t d : {20231231u, 20240101u, 20240110u, 20240125u, 20240130u, 20240210u})
    for (int n : {0, 1, 3, 5, 10})
      for (int a : {0, 1, 5, 20, 40})
        for (int b : {0, 2, 20}) {
          SCOPED_TRACE(testing::Message() << "end " << d << " days " << n << " A " << a << " B " << b);
          stock_->readsDays = false;
          const FundFlowRow whole = Row(d, n, a, b);
          stock_->readsDays = true;
          const int copied = stock_->days.recordsCopied, asked = stock_->days.asked;
          const FundFlowRow days = Row(d, n, a, b);
          EXPECT_EQ(std::memcmp(&whole, &days, fields), 0);
          // The records each walk reads at most, asked of the face.
          const int walkA = n == 1 ? 1 : std::max({n, a, 0}), walkB = n == 1 ? 1 : std::max({n, b, 0});
          EXPECT_EQ(stock_->days.asked - asked, (walkA > 0) + (walkB > 0));
          EXPECT_LE(stock_->days.recordsCopied - copied, walkA + walkB);
        }
}

TEST_F(FundFlowRows, TodayTheReportAndTheIntradayBehaviourTakeTheDay) {
  std::string report(260, '\0');
  const float price = 12.1f;
  std::memcpy(report.data() + 48, &price, sizeof price);
  stock_->latest[DATAKIND_REPORT] = report;
  stock_->latest[DATAKIND_FUNDACTION] = BehaviourRecord(7, 20240126, {0, 0, 50, 0, 0, 0});
  stock_->previousClose = 11.0f;
  const FundFlowRow r = Row(20240126, 3, 20, 20, 20240126);
  EXPECT_FLOAT_EQ(r.price, 12.1f);
  EXPECT_NEAR(r.changePercent, 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.fund1[0], 5.0f);
  EXPECT_FLOAT_EQ(r.fund1[3], 5.0f);  // 抄底&抛压
  // The counts keep what the daily records gave (i = 6..25: 10 up).
  EXPECT_EQ(r.turnRedDays[0], 10);
  // A past end date keeps the bar's price.
  EXPECT_FLOAT_EQ(Row(20240125, 1, 1, 1, 20240126).price, 11.0f);
}

TEST_F(FundFlowRows, DutyRowOfAPastDayTakesTheRecordsOfThatDay) {
  // A second record of 20240125 after the first: the last one decides.
  stock_->records[DATAKIND_FUNDACTION_DAY] += BehaviourRecord(7, 20240125, {0, 0, 0, 0, 200, 0});
  stock_->records[DATAKIND_FUNDFLOW_DAY] += FlowRecord(20240125, 0, 300);
  const float w[6] = {1, 1, 1, 1, 1, 1};
  FundFlowRow r;
  ComputeDutyRow(stock_, stock_->kdata.get(), 20240125, 20240125, 20240126, w, &r);
  EXPECT_FLOAT_EQ(r.price, 11.0f);
  EXPECT_FLOAT_EQ(r.changePercent, 10.0f);
  EXPECT_FLOAT_EQ(r.fund1[0], -20.0f);
  EXPECT_FLOAT_EQ(r.fund1[2], -20.0f);  // 跟风&杀跌
  EXPECT_FLOAT_EQ(r.mainFund1, 300.0f);
  EXPECT_EQ(r.fund3[0] + r.mainFund3 + float(r.turnRedDays[0]), 0.0f) << "only the day's fields";
  // The first bar has no reference: its change stays 0.
  ComputeDutyRow(stock_, stock_->kdata.get(), 20240124, 20240124, 20240126, w, &r);
  EXPECT_FLOAT_EQ(r.price, 10.0f);
  EXPECT_EQ(r.changePercent, 0.0f);
  // A day without records leaves the fund fields 0.
  ComputeDutyRow(stock_, stock_->kdata.get(), 20240301, 20240301, 20240302, w, &r);
  EXPECT_EQ(r.fund1[0] + r.mainFund1, 0.0f);
}

TEST_F(FundFlowRows, DutyRowOfTodayTakesTheReportAndTheFloatShares) {
  std::string report(260, '\0');
  const float price = 11.0f, volume = 2000.0f;
  std::memcpy(report.data() + 48, &price, sizeof price);
  std::memcpy(report.data() + 52, &volume, sizeof volume);
  stock_->latest[DATAKIND_REPORT] = report;
  stock_->latest[DATAKIND_FUNDACTION] = BehaviourRecord(7, 20240126, {30, 0, 0, 10, 0, 0});
  std::string flow(292, '\0');
  quill::StoreU64LE(reinterpret_cast<uint8_t*>(flow.data()) + 64, 700);
  stock_->latest[DATAKIND_FUNDFLOW_MIN] = flow;
  stock_->previousClose = 10.0f;
  drdata_t older{}, last{};
  older.m_fRatio1 = 1.0f;
  last.m_fRatio1 = 4.0f;  // 40,000 float shares
  stock_->exRights = {older, last};
  const float w[6] = {1, 1, 1, 1, 1, 1};
  FundFlowRow r;
  ComputeDutyRow(stock_, stock_->kdata.get(), 20240126, 20240126, 20240126, w, &r);
  EXPECT_FLOAT_EQ(r.price, 11.0f);
  EXPECT_NEAR(r.changePercent, 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.turnover, 5.0f);  // 2000 / 40000 × 100
  EXPECT_FLOAT_EQ(r.fund1[0], 2.0f);
  EXPECT_FLOAT_EQ(r.fund1[1], 2.0f);
  EXPECT_FLOAT_EQ(r.mainFund1, 700.0f);
  // An index shows no turnover.
  stock_->index = true;
  ComputeDutyRow(stock_, stock_->kdata.get(), 20240126, 20240126, 20240126, w, &r);
  EXPECT_EQ(r.turnover, 0.0f);
  // A null stock leaves the row alone.
  r.price = 42;
  ComputeDutyRow(nullptr, nullptr, 20240126, 20240126, 20240126, w, &r);
  EXPECT_EQ(r.price, 42.0f);
}

}  // namespace
