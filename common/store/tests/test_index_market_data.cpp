// Which stocks spread their chips by a market-wide series (the lookups are
// tested with the receiver that keeps the series).
#include "index_market_data.h"

#include <gtest/gtest.h>

namespace {

TEST(IndexMarketData, OnlyTheTwoHeadlineIndicesHaveASeries) {
  EXPECT_TRUE(IsIndexWithMarketSeries("SHHQ000001"));
  EXPECT_TRUE(IsIndexWithMarketSeries("szhq399001"));
  EXPECT_FALSE(IsIndexWithMarketSeries("SHHQ600000"));
  EXPECT_FALSE(IsIndexWithMarketSeries(nullptr));
}

}  // namespace
