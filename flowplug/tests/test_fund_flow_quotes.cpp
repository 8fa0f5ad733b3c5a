// The quote entries of 板块轮值表 and 资金流向 from pushes: which server-sort
// fields each tool maps, field 170 into the live-change map only, reports of
// unknown codes skipped, kind 32 for 板块轮值表 only, and when the lists are
// to be refreshed.
#include <gtest/gtest.h>

#include <cstring>

#include "fund_flow_quotes.h"
#include "row_doubles.h"

namespace {

std::string Report(const std::string& code, float price) {
  std::string r(sizeof(report_t), '\0');
  std::memcpy(r.data(), code.data(), std::min<size_t>(code.size(), kStockKeySize));
  std::memcpy(r.data() + offsetof(report_t, m_fNew), &price, sizeof price);
  return r;
}

class FundFlowQuotes : public ::testing::Test {
 protected:
  FundFlowQuotes() {
    stock_ = receiver_.Add("SHHQ600000", 7);
    stock_->previousClose = 10.0f;
    board_ = receiver_.Add("BARD880301", 8);
  }
  bool Merge(FundFlowTool tool, unsigned kind, const TestPacket& p) {
    return MergeFundFlowPacket(tool, kind, p.get(), &receiver_, quotes_, &live_);
  }
  RowReceiver receiver_;
  RowStock* stock_;
  RowStock* board_;
  StockMap<FundFlowQuote> quotes_;
  LiveChanges live_;
};

TEST_F(FundFlowQuotes, ServerSortFieldsOfEachTool) {
  std::string items;
  for (uint16_t field : {123, 127, 129, 166, 167, 168, 169, 185, 124, 230}) items += SortItem(field, 7, 2, field);
  items += SortItem(185, 99, 2, 1);  // an unknown stock
  const TestPacket packet(DATAKIND_SERVERSORT, items, 19);

  EXPECT_TRUE(Merge(FundFlowTool::kPlateDuty, DATAKIND_SERVERSORT, packet));
  const FundFlowQuote q = quotes_.at(stock_);
  EXPECT_EQ(q.price, 0.0f);  // 123 and 127 are not 板块轮值表's
  EXPECT_EQ(q.changePercent, 0.0f);
  EXPECT_FLOAT_EQ(q.turnover, 129.0f);
  EXPECT_FLOAT_EQ(q.lift, 166.0f);
  EXPECT_FLOAT_EQ(q.follow, 167.0f);
  EXPECT_FLOAT_EQ(q.bottom, 168.0f);
  EXPECT_FLOAT_EQ(q.supplyDemand, 169.0f);
  EXPECT_FLOAT_EQ(q.mainFund, 185.0f);
  EXPECT_EQ(q.unused2 + q.unused9 + q.unused10, 0.0f);
  EXPECT_EQ(quotes_.size(), 1u);

  quotes_.clear();
  EXPECT_TRUE(Merge(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, packet));
  EXPECT_FLOAT_EQ(quotes_.at(stock_).price, 123.0f);
  EXPECT_FLOAT_EQ(quotes_.at(stock_).changePercent, 127.0f);
  // Scale 4: raw × 0.01.
  quotes_.clear();
  EXPECT_TRUE(Merge(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, TestPacket(DATAKIND_SERVERSORT, SortItem(129, 7, 4, 250), 19)));
  EXPECT_FLOAT_EQ(quotes_.at(stock_).turnover, 2.5f);
  // Fields none of them reads change nothing; an empty packet asks for no refresh.
  quotes_.clear();
  EXPECT_TRUE(Merge(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, TestPacket(DATAKIND_SERVERSORT, SortItem(124, 7, 2, 5), 19)));
  EXPECT_TRUE(quotes_.empty());
  EXPECT_FALSE(Merge(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, TestPacket(DATAKIND_SERVERSORT, "", 19)));
}

TEST_F(FundFlowQuotes, Field170FeedsOnlyThePlateDutysLiveChanges) {
  const TestPacket packet(DATAKIND_SERVERSORT, SortItem(170, 8, 0, 1250) + SortItem(170, 99, 0, 1), 19);
  EXPECT_TRUE(Merge(FundFlowTool::kPlateDuty, DATAKIND_SERVERSORT, packet));
  EXPECT_TRUE(quotes_.empty());
  ASSERT_EQ(live_.changes.size(), 1u);
  EXPECT_FLOAT_EQ(live_.changes.at(board_), 1.25f);  // raw × 0.001, scale not used
  live_.changes.clear();
  EXPECT_TRUE(Merge(FundFlowTool::kFundFlow, DATAKIND_SERVERSORT, packet));
  EXPECT_TRUE(live_.changes.empty());
  EXPECT_TRUE(quotes_.empty());
}

TEST_F(FundFlowQuotes, ReportsFundFlowAndBehaviour) {
  const TestPacket reports(DATAKIND_REPORT, Report("SHHQ600000", 11.0f) + Report("SHHQ699999", 5.0f), sizeof(report_t));
  EXPECT_TRUE(Merge(FundFlowTool::kPlateDuty, DATAKIND_REPORT, reports));
  ASSERT_EQ(quotes_.size(), 1u);
  EXPECT_FLOAT_EQ(quotes_.at(stock_).price, 11.0f);
  EXPECT_NEAR(quotes_.at(stock_).changePercent, 10.0f, 1e-4);

  // Kind 32: 板块轮值表 only, and only from a packet of its own kind.
  std::string flow(292, '\0');
  quill::StoreU32LE(reinterpret_cast<uint8_t*>(flow.data()), 7);
  quill::StoreU64LE(reinterpret_cast<uint8_t*>(flow.data()) + 24, 5000);
  const TestPacket flows(DATAKIND_FUNDFLOW_MIN, flow, 292);
  EXPECT_FALSE(Merge(FundFlowTool::kFundFlow, DATAKIND_FUNDFLOW_MIN, flows));
  EXPECT_EQ(quotes_.at(stock_).mainFund, 0.0f);
  EXPECT_TRUE(Merge(FundFlowTool::kPlateDuty, DATAKIND_FUNDFLOW_MIN, flows));
  EXPECT_FLOAT_EQ(quotes_.at(stock_).mainFund, 5000.0f);
  EXPECT_FALSE(Merge(FundFlowTool::kPlateDuty, DATAKIND_FUNDFLOW_MIN, TestPacket(DATAKIND_FUNDACTION, flow, 292)));

  // Kind 48: the weighted values and their sum.
  const TestPacket behaviour(DATAKIND_FUNDACTION, BehaviourRecord(7, 20240102, {100, 100, 100, 0, 0, 20}), 52);
  EXPECT_TRUE(Merge(FundFlowTool::kFundFlow, DATAKIND_FUNDACTION, behaviour));
  const FundFlowQuote& q = quotes_.at(stock_);
  EXPECT_FLOAT_EQ(q.lift, 10.0f);
  EXPECT_FLOAT_EQ(q.follow, 8.0f);
  EXPECT_FLOAT_EQ(q.bottom, 4.0f);
  EXPECT_FLOAT_EQ(q.supplyDemand, 22.0f);
  EXPECT_FLOAT_EQ(q.price, 11.0f) << "other fields stay";
  // Other kinds are not read.
  EXPECT_FALSE(Merge(FundFlowTool::kFundFlow, DATAKIND_WAV2ZN, behaviour));
}

}  // namespace
