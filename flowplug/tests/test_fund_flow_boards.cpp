// The boards and stocks of 板块轮值表 and 资金流向: the containers' boards
// resolved through the receiver in order, the code list after them, each
// stock once.
#include <gtest/gtest.h>

#include "domain.h"
#include "fund_flow_boards.h"
#include "row_doubles.h"

namespace {

// The pairs are written name first, while CDomain takes the code before the name. The boards are
// added in the order written, which the test relies on.
CDomainContainer Boards(std::initializer_list<std::pair<const char*, const char*>> boards, int type) {
  CDomainContainer c;
  for (const auto& [name, code] : boards) c.AddDomain(CDomain(0, code, name, type));
  return c;
}

TEST(FundFlowBoards, EntriesInOrderEachOnce) {
  RowReceiver receiver;
  IStockObject* bank = receiver.Add("BARD880301", 1);
  IStockObject* east = receiver.Add("BARD880401", 2);
  IStockObject* chips = receiver.Add("BARD880501", 3);
  IStockObject* composite = receiver.Add("SHHQ000001", 4);
  IStockObject* share = receiver.Add("SHHQ600000", 5);
  const CDomainContainer trade = Boards({{"银行", "BARD880301"}, {"未知", "BARD889999"}}, CDomain::typeTrade);
  const CDomainContainer region = Boards({{"华东", "BARD880401"}}, CDomain::typeAddr);
  const CDomainContainer notion = Boards({{"芯片", "BARD880501"}, {"银行概念", "BARD880301"}}, CDomain::typeNotion);
  const CDomainContainer index = Boards({{"上证指数", "SHHQ000001"}}, CDomain::typeIndex);

  // 未知 has a code the receiver doesn't know. Its place is kept as null, so result i still belongs
  // to board i.
  const std::vector<IStockObject*> boards = BoardStocksOf(trade, &receiver);
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0], bank);
  EXPECT_EQ(boards[1], nullptr) << "a board without a stock keeps its place";

  BoardDouble list;
  // One new share, one code already present as the index board, and one the receiver doesn't know:
  // only the first adds an entry.
  list.codes = {"SHHQ600000", "SHHQ000001", "SZHQ000002"};
  const std::vector<IStockObject*> entries = FundFlowEntries(trade, region, notion, index, &list, &receiver);
  // 银行概念 shares its code with 银行 and adds nothing, and the unknown board is dropped here. That
  // leaves four boards and one share.
  const std::vector<IStockObject*> expected = {bank, east, chips, composite, share};
  EXPECT_EQ(entries, expected);
  // Without a code list the boards alone.
  EXPECT_EQ(FundFlowEntries(trade, region, notion, index, nullptr, &receiver).size(), 4u);
  // A count of 1 is the receiver's own reference: every one taken during the lookups was given
  // back.
  for (auto& s : receiver.stocks) EXPECT_EQ(s->refs(), 1) << s->GetStockMarketCode();
}

}  // namespace
