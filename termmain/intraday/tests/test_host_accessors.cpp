// The host's board service and subscription collector as the panels reach
// them: null without a host, kept once given, the services of the host that
// is set; and the level-2 question without a market-data service.
#include <gtest/gtest.h>

#include "panel_feeds.h"
#include "panel_host_fixture.h"

using namespace quotetest;

namespace {

class HostAccessors : public PanelHostTest {};

TEST_F(HostAccessors, TheServicesComeFromTheHostThatIsSetAndAreKept) {
  SetHost(nullptr);
  EXPECT_EQ(GetBoardData(), nullptr);
  EXPECT_EQ(GetSubscriptionCollector(), nullptr);
  SetHost(host.get());
  IBoardData* boards = GetBoardData();
  ISubscriptionCollector* collector = GetSubscriptionCollector();
  ASSERT_NE(boards, nullptr) << "asked again once the host is there";
  ASSERT_NE(collector, nullptr);
  EXPECT_EQ(GetBoardData(), boards);
  EXPECT_EQ(GetSubscriptionCollector(), collector);
  char board[256] = {};
  EXPECT_TRUE(boards->GetTradeBoardByStockCode("SHHQ600000", board));
  EXPECT_EQ(wp::FromCodePage(board), "银行");

  // Another host: its own services, not the ones kept from the first.
  CHostServices other;
  SetHost(&other);
  ISubscriptionCollector* second = GetSubscriptionCollector();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, collector);
  EXPECT_EQ(GetSubscriptionCollector(), second);
  SetHost(host.get());
}

TEST_F(HostAccessors, NoMarketOffersLevel2WithoutTheMarketDataService) {
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByStkID(kBankShare, &info));
  EXPECT_FALSE(HasMarketDynInfo(&info));
  EXPECT_FALSE(HasMarketDynInfo(nullptr));
  SetHost(nullptr);
  EXPECT_FALSE(HasMarketDynInfo(&info));
  SetHost(host.get());
}

}  // namespace
