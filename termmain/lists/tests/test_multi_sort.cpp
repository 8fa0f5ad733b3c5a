// The multi-sort board and its view: the entries made from snapshot
// records, the minutes of the trading day, the 3 x 3 layout, the tables
// built from the pushes, the reset, the selection and the opening of a
// stock, the subscription by market and the saved state.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_collector.h"
#include "list_fixture.h"
#include "multi_sort_view.h"
#include "profile.h"
#include "stock_container.h"
#include "stock_info.h"
#include "trading_minutes.h"
#include "view_messages.h"

using namespace listtest;

namespace {

SortRecord Record(uint32_t stkId, int scale, int32_t price) {
  SortRecord r{};
  r.m_header.m_dwStockId = stkId;
  r.m_header.m_wPriceWord = uint16_t(scale);
  r.m_header.m_dwTime = 100000;
  r.m_nPrice = price;
  return r;
}

void Push(CMultiSortBoard& board, const SortRecord& r) {
  // The packet points at this local copy, which is gone when the function returns, so the board
  // has to take what it needs during OnData.
  SortRecord copy = r;
  RcvDataPacket p{};
  std::memcpy(p.m_magic, "RVPK", 4);
  p.m_nKind = DATAKIND_SORTBOARD;
  p.m_nCount = 1;
  p.m_pRecords = &copy;
  board.OnData(DATAKIND_SORTBOARD, &p);
}

TEST(MultiSortEntry, ARecordBecomesTheBoardsFigures) {
  SortRecord r = Record(600000, 4, 1050);
  r.m_nRecent[4] = 1040;
  r.m_nValue1 = 6000;
  r.m_nValue2 = 4000;
  r.m_nRising = 1080;
  r.m_nFalling = 1000;
  r.m_nVolume = 310000;
  r.m_nAmount = 123456789;
  // Worked through: change is 10.50 against 10.00, 5 percent; the five-minute change is 1050 /
  // 1040 - 1, 0.96 percent; the order ratio is (6000 - 4000) / 10000, 20 percent; the range is 80
  // / 1000, 8 percent. For the volume ratio, 310000 over 31 minutes and 2400000 over 240 are both
  // 10000 a minute, giving 1.00. The price is held in thousandths of a yuan, and turnover is the
  // amount divided by 1000 and truncated.
  const MultiSortEntry e = MakeMultiSortEntry(r, 10.00, 2400000);
  EXPECT_EQ(e.stkId, 600000u);
  EXPECT_NEAR(e.price, 10500, 0.01);
  EXPECT_NEAR(e.change, 5.00, 0.001);
  EXPECT_NEAR(e.change5, 0.96, 0.005);
  EXPECT_NEAR(e.orderRatio, 20.00, 0.001);
  EXPECT_NEAR(e.range, 8.00, 0.001);
  EXPECT_NEAR(e.volumeRatio, 1.00, 0.001);
  EXPECT_EQ(e.turnover, 123456);
}

TEST(MultiSortEntry, EachZeroDivisorGivesZero) {
  SortRecord r = Record(1, 4, 1050);
  // Volume, high and price are nonzero, so a division without its zero check would show up as
  // infinity instead of 0.
  r.m_nVolume = 310000;
  r.m_nRising = 1080;
  r.m_nAmount = -1999;
  const MultiSortEntry e = MakeMultiSortEntry(r, 0, 0);
  EXPECT_EQ(e.change, 0) << "no previous close";
  EXPECT_EQ(e.change5, 0) << "no price five minutes ago";
  EXPECT_EQ(e.orderRatio, 0) << "no orders";
  EXPECT_EQ(e.range, 0) << "no low";
  EXPECT_EQ(e.volumeRatio, 0) << "no reference volume";
  // -1999 / 1000 truncates to -1; rounding down would give -2.
  EXPECT_EQ(e.turnover, -1) << "a signed division toward zero";
  EXPECT_EQ(MakeMultiSortEntry(Record(1, 2, 7), 0, 0).price, 7000) << "scale 2 is whole yuan";
}

TEST(MultiSortEntry, MinutesOfTheTradingDay) {
  // Seconds are dropped, so 09:30:59 is still minute 0. The count stands at 120 from 11:30 until
  // trading resumes at 13:00, and stops at 239, which 14:59 already reaches.
  const std::pair<uint32_t, int> cases[] = {{92000, 0},   {93059, 0},   {93100, 1},   {113000, 120},
                                            {113100, 120}, {120000, 120}, {130000, 120}, {145900, 239},
                                            {150000, 239}, {151000, 239}};
  for (const auto& [time, minutes] : cases) EXPECT_EQ(TradedMinutesAt(time), minutes) << time;
}

TEST(MultiSortBoardLayout, NineRectanglesInAThreeByThreeGrid) {
  CMultiSortBoard board;
  board.SetBounds(0, 0, 1020, 586);
  // Column by column: ids 0, 1, 6 | 2, 3, 7 | 4, 5, 8.
  const int order[] = {0, 1, 6, 2, 3, 7, 4, 5, 8};
  // 586 does not divide by three: the first two rows are 195 high and the last takes the remaining
  // 196, so the grid ends exactly on the bottom edge.
  const int xs[] = {0, 340, 680, 1020}, ys[] = {0, 195, 390, 586};
  for (int k = 0; k < 9; ++k) {
    const RECT& r = board.GetTableRect(order[k]);
    EXPECT_EQ(r.left, xs[k / 3]) << k;
    EXPECT_EQ(r.right, xs[k / 3 + 1]) << k;
    EXPECT_EQ(r.top, ys[k % 3]) << k;
    EXPECT_EQ(r.bottom, ys[k % 3 + 1]) << k;
  }
}

class MultiSort : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    FeedMarket(SmallMarket(10, 6));
    // The profile is shared between tests, and one test below changes this mode, so each test
    // starts from 0.
    AfxGetProfile().SetMultiSortMode(0);
  }
  // A Shanghai A share's record with a change of percent (previous close
  // 100.00 + i for the i-th stock of the small market).
  static SortRecord Changed(int i, double percent) {
    // For i = 2 the previous close is 10.20; 3 percent more is 10.506, stored as 1051 hundredths.
    // That rounding makes the real change 3.04 percent, which is why the tests compare the keys
    // with a tolerance of 0.05.
    const double prev = (10000 + 100 * i) / 1000.0;
    return Record(uint32_t(1000 + i), 4, int32_t(std::lround(prev * (1 + percent / 100) * 100)));
  }
  // A row without a stock shows up as id 0.
  static std::vector<uint32_t> Ids(const MultiSortTable& t) {
    std::vector<uint32_t> ids;
    for (const MultiSortRow& r : t.rows) ids.push_back(r.stkId);
    return ids;
  }
};

TEST_F(MultiSort, PushesBuildTheTablesAtTheNextRefreshRisersLargestFirstFallersSmallestFirst) {
  CMultiSortBoard board;
  Push(board, Changed(0, 1));
  Push(board, Changed(1, -2));
  Push(board, Changed(2, 3));
  EXPECT_EQ(Ids(board.GetTable(0)), (std::vector<uint32_t>(6, 0))) << "nothing before the refresh";
  board.Refresh();
  EXPECT_EQ(Ids(board.GetTable(0)), (std::vector<uint32_t>{1002, 1000, 1001, 0, 0, 0}));
  // The fallers' table is the same ranking in ascending order, so with few stocks the risers
  // follow the fallers in it.
  EXPECT_EQ(Ids(board.GetTable(1)), (std::vector<uint32_t>{1001, 1000, 1002, 0, 0, 0}));
  EXPECT_NEAR(board.GetTable(0).rows[0].key, 3.0, 0.05);
  EXPECT_NEAR(board.GetTable(1).rows[0].key, -2.0, 0.05);
  for (int id = 0; id < 9; ++id) EXPECT_EQ(board.GetTable(id).id, id);

  // The same stock again replaces its entry; a stock priced below 0.001
  // ranks nowhere; a packet of two records and one of another kind are
  // ignored; stocks outside the market are left out.
  Push(board, Changed(0, 5));
  Push(board, Record(1004, 6, 9));  // 0.0009
  Push(board, Changed(3, 0));
  Push(board, Record(2000, 4, 99999));  // a Shenzhen share
  // Both stocks would rise 9 percent and lead the table if the packet were taken. The second
  // packet below points at the same first record, with another kind.
  SortRecord two[2] = {Changed(4, 9), Changed(5, 9)};
  RcvDataPacket p{};
  p.m_nKind = DATAKIND_SORTBOARD;
  p.m_nCount = 2;
  p.m_pRecords = two;
  board.OnData(DATAKIND_SORTBOARD, &p);
  p.m_nCount = 1;
  p.m_nKind = DATAKIND_REPORT;
  board.OnData(DATAKIND_REPORT, &p);
  // Stocks 1000 to 1004 and 2000. The entries also hold 1004 and 2000, which the ranking leaves
  // out, so the filtering happens when the tables are built and not when a push arrives.
  EXPECT_EQ(board.GetEntryCount(), 6u);
  board.Refresh();
  EXPECT_EQ(Ids(board.GetTable(0)), (std::vector<uint32_t>{1000, 1002, 1003, 1001, 0, 0}));
  EXPECT_EQ(board.GetTable(0).rows[0].price, 10500u);

  // Another market builds at once; rows past its ranked stocks keep what
  // they held.
  AfxGetProfile().SetMultiSortMode(2);
  board.Refresh();
  EXPECT_EQ(Ids(board.GetTable(0)), (std::vector<uint32_t>{2000, 1002, 1003, 1001, 0, 0}));

  // The day change clears every table, ids included; the entries stay.
  board.OnData(DATAKIND_RESET, nullptr);
  for (int id = 0; id < 9; ++id) {
    const MultiSortTable& t = board.GetTable(id);
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(Ids(t), (std::vector<uint32_t>(6, 0)));
  }
  EXPECT_EQ(board.GetEntryCount(), 6u);
}

TEST_F(MultiSort, EachTableRanksItsOwnKey) {
  CMultiSortBoard board;
  // Stock i: order ratio, range, five-minute change and turnover rising
  // with i, its volume ratio falling with i.
  for (int i = 0; i < 8; ++i) {
    SortRecord r = Changed(i, i);
    // The extra 1 keeps the five-minute change above zero for stock 0 as well.
    r.m_nRecent[4] = r.m_nPrice - 10 * i - 1;
    r.m_nValue1 = 1000 + 100 * i;
    r.m_nValue2 = 1000;
    r.m_nRising = r.m_nPrice + 10 * i;
    r.m_nFalling = r.m_nPrice;
    r.m_nVolume = 100000 - 1000 * i;
    r.m_nAmount = 1000000 * (i + 1);
    Push(board, r);
  }
  board.Refresh();
  // Eight stocks compete for six rows, so each direction drops two of them and the lists differ in
  // members as well as in order.
  const std::vector<uint32_t> top = {1007, 1006, 1005, 1004, 1003, 1002};
  const std::vector<uint32_t> bottom = {1000, 1001, 1002, 1003, 1004, 1005};
  EXPECT_EQ(Ids(board.GetTable(0)), top);
  EXPECT_EQ(Ids(board.GetTable(1)), bottom);
  EXPECT_EQ(Ids(board.GetTable(4)), top);
  EXPECT_EQ(Ids(board.GetTable(5)), bottom);
  EXPECT_EQ(Ids(board.GetTable(6)), top);
  EXPECT_EQ(Ids(board.GetTable(8)), top);
  // Stock 7 has an amount of 8000000, which divided by 1000 is 8000.
  EXPECT_EQ(board.GetTable(8).rows[0].key, 8000.0f);
  EXPECT_EQ(Ids(board.GetTable(2))[0], 1007u);
  EXPECT_EQ(Ids(board.GetTable(3))[0], 1000u);
  EXPECT_EQ(Ids(board.GetTable(7)), bottom) << "the volume ratio falls with i";
}

TEST_F(MultiSort, SavedStateIsTheBoardsMarketAndBrokenRecordsAreRefused) {
  CMultiSortView view;
  BYTE buffer[16] = {};
  EXPECT_EQ(view.SaveState(buffer, 6), -1);
  ASSERT_EQ(view.SaveState(buffer, sizeof buffer), 7);
  // One record of tag, two-byte length 4 and the market as a 32-bit value: 7 bytes, so a buffer of
  // 6 was refused above. Until it is set, the market is saved as 17.
  const BYTE unset[] = {0xFF, 4, 0, 17, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(buffer, unset, 7)) << "a board that never got a market";
  view.GetBoard().SetMarketMode(6);
  view.SaveState(buffer, sizeof buffer);
  EXPECT_EQ(buffer[3], 6);

  const BYTE pastEnd[] = {0xFF, 4, 0, 6, 0, 0};
  // This record is complete for its stated length of 2 and is refused because a market needs 4
  // bytes; the one above promises 4 and has 3.
  const BYTE otherLength[] = {0xFF, 2, 0, 6, 0};
  const BYTE otherTag[] = {0x01, 1, 0, 9};
  EXPECT_FALSE(view.LoadState(pastEnd, sizeof pastEnd, FALSE));
  EXPECT_FALSE(view.LoadState(otherLength, sizeof otherLength, FALSE));
  EXPECT_TRUE(view.LoadState(otherTag, sizeof otherTag, TRUE)) << "another record is walked over";
  EXPECT_TRUE(view.LoadState(nullptr, 0, TRUE));
  // The TRUE calls above would show here if they had stored a market.
  EXPECT_EQ(AfxGetProfile().GetMultiSortMode(), 0) << "nothing applied without a board record";
}


TEST_F(MultiSort, AClickSelectsARowAndAClickBesideTheRowsClearsItAndTakesTheHighlightOff) {
  auto* view = dynamic_cast<CMultiSortView*>(OpenView(RUNTIME_CLASS(CMultiSortView)));
  ASSERT_NE(view, nullptr);
  CMultiSortBoard& board = view->GetBoard();
  // Finishes the first painting, so that an update rectangle found later comes from the click.
  view->UpdateWindow();
  Pump();
  const RECT& t = board.GetTableRect(6);  // column 0, row 2
  const int x = (t.left + t.right) / 2, y = board.RowTop(6, 3) + 1;
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  // The hit is the table id plus one, leaving 0 for no selection; rows count from 0.
  EXPECT_EQ(board.GetSelectedHit(), 7);
  EXPECT_EQ(board.GetSelectedRow(), 3);
  RECT dirty{};
  EXPECT_TRUE(view->GetUpdateRect(&dirty)) << "the new highlight is painted";
  view->UpdateWindow();
  EXPECT_FALSE(view->GetUpdateRect(&dirty));

  // Below the sixth row: nothing selected, the old band repainted.
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, board.RowTop(6, 6) + 1));
  EXPECT_EQ(board.GetSelectedHit(), 0);
  ASSERT_TRUE(view->GetUpdateRect(&dirty));
  // The rectangle must cover the height of the first click, or the old highlight would stay on the
  // screen.
  EXPECT_LE(dirty.top, y);
  EXPECT_GE(dirty.bottom, y);
  EXPECT_LE(dirty.left, t.left + 2);
}

}  // namespace
