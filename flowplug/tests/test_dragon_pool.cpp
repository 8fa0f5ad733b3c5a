// 行业龙头: its layout and splitters, the trade date following pushed
// leader figures, a past day from the worker, the board's members, the
// 超跌龙头 tab, the 定式 patterns and its state.
#include <gtest/gtest.h>

#include <set>

#include "dragon_pool_view.h"
#include "dragon_top_list.h"
#include "kline_pane_wnd.h"
#include "pattern_file.h"
#include "pool_tool_fixture.h"

using namespace pool_test;

namespace {

// The helpers work through tool_, so a test must store the result of Open() there before it pushes
// data or asks for a position. Expected values rest on two scales used throughout: leader figures
// are stored and pushed in hundredths (2500 is shown as 25), and the area below the top 31 pixels
// is 600 high.
class DragonPoolTest : public PoolToolTest {
 protected:
  // The base market must be built first, because index_, a_, b_ and c_ are dereferenced here. The
  // two added indexes are what the show-index flag looks up, one for each market prefix.
  void BuildMarket() override {
    PoolToolTest::BuildMarket();
    market_.Add("SZHQ399001", "深证成指")->index = true;
    market_.Add("SHHQ000001", "上证指数")->index = true;
    // The board's two days give the past-day figure: (100 + 300) / 2 = 200 raw, shown as 2.
    // Changing either value changes what the past-day test expects.
    index_->AddLeader(20240104, 0, 100);
    index_->AddLeader(20240105, 0, 300);
    // The stocks carry their figure in the other argument, which is read back as leaderVsIndustry:
    // 200 raw is shown as 2.
    for (PoolStock* s : {a_, b_, c_}) s->AddLeader(20240105, 200, 0);
  }

  // Returns only when the first calculation has ended, so the tests can count on from 1: the next
  // calculation they wait for is number 2. The checks are EXPECT because a gtest ASSERT cannot be
  // used in a function that returns a value.
  CDragonPoolView* Open() {
    auto* tool = new CDragonPoolView;
    EXPECT_EQ(tool->Create(frame_, 0), 1);
    // The height 631 leaves exactly 600 pixels below y = 31, which keeps the splitter fractions
    // simple.
    tool->MoveWindow(0, 0, 1000, 631, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return tool->Calculations() >= 1 && !tool->IsRunning(); }));
    return tool;
  }

  template <class Record>
  void Push(UINT kind, const Record* records, uint32_t count) {
    SendRecords(tool_, kind, records, count);
  }
  // Sends a one-record ranking push. The value is raw, so for the leader field 163 a caller passes
  // 100 times the figure it expects in the list.
  void PushSort(uint16_t field, PoolStock* s, int64_t raw) {
    const ServerSortRecord item = SortItem(field, s->GetStkID(), raw);
    Push(24, &item, 1);
  }

  CRect Place(CWnd* child) { return PlaceIn(tool_, child); }

  // Keeps the row order, for tests where the ranking matters.
  static std::vector<IStockObject*> Shown(CDragonTopList* list) {
    std::vector<IStockObject*> out;
    for (const LeaderRecord& r : list->Rows()) out.push_back(r.stock);
    return out;
  }

  // Drops the row order, so a membership check does not depend on how the list is sorted at that
  // moment.
  static std::set<IStockObject*> Members(CDragonTopList* list) {
    const std::vector<IStockObject*> shown = Shown(list);
    return {shown.begin(), shown.end()};
  }

  // Null until the test assigns it. Each test ends by calling Destroy on it.
  CDragonPoolView* tool_ = nullptr;
};

TEST_F(DragonPoolTest, LaysOutListsPanesAndPatternRow) {
  tool_ = Open();
  EXPECT_EQ(frame_->title, "化龙池");
  // The bars are centred on the split positions with a pixel kept free on each side: the vertical
  // one at 600 of 1000, the horizontal one at 331, which is 31 plus half of 600.
  EXPECT_EQ(Place(tool_->ListA()), CRect(0, 91, 599, 330));
  EXPECT_EQ(Place(tool_->ListB()), CRect(0, 332, 599, 631));
  EXPECT_EQ(Place(tool_->BoardPane()), CRect(601, 31, 1000, 330));
  EXPECT_EQ(Place(tool_->StockPane()), CRect(601, 332, 1000, 631));
  EXPECT_EQ(CRect(tool_->PatternCalcRect()), CRect(514, 66, 594, 89));
  EXPECT_FALSE(tool_->ListC()->IsWindowVisible());
  EXPECT_EQ(tool_->BoardPane()->GetStock(), index_) << "list A's current board";

  // Splitters stop 50 pixels short of the edges.
  struct Case {
    // The drag's start and end in client coordinates, then the splitter (0 is the vertical bar, 1
    // the horizontal one) and the fraction it should end at. The order of the cases matters, since
    // each press must hit the bar where an earlier drag left it: the second case leaves the
    // horizontal bar at 31 + 50 = 81, where the third presses, and the first leaves the vertical
    // one at 950 for the fourth.
    CPoint press, to;
    int which;
    float expect;
  } cases[] = {
      {{600, 200}, {990, 200}, 0, 950.0f / 1000},
      {{800, 331}, {800, 40}, 1, 50.0f / 600},
      {{800, 81}, {800, 625}, 1, 550.0f / 600},
      {{950, 200}, {10, 200}, 0, 50.0f / 1000},
  };
  for (const Case& c : cases) {
    // The move and the release are queued before the press is sent, because the whole drag runs
    // inside the SendMessage below: the ratio is read straight after it, with no pumping in
    // between. In the second case y = 40 is 9 pixels below the top of the area, so it is held at
    // 50.
    tool_->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.to.x, c.to.y));
    tool_->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    tool_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.press.x, c.press.y));
    EXPECT_NEAR(tool_->Ratio(c.which), c.expect, 1e-4) << c.which;
  }
  tool_->Destroy();
}

TEST_F(DragonPoolTest, TradeDateFollowsPushedLeaderFigures) {
  tool_ = Open();
  EXPECT_FALSE(tool_->PastDay());
  EXPECT_EQ(tool_->TimerInterval(), 1000u) << "a small table is refreshed every second";
  EXPECT_EQ(Shown(tool_->ListA()), (std::vector<IStockObject*>{index_}));
  const report_t quotes[] = {Report("SHHQ600000", 12, 12, 12, 100), Report("SHHQ600001", 30, 30, 30, 100),
                             Report("SZHQ000001", 8, 8, 8, 100)};
  // The quotes go in before the leader push, so that the rebuild it causes picks up their prices.
  Push(7, quotes, 3);
  // The counter is compared before and after each push, which tells a rebuild from a list that
  // merely looks the same.
  const int rebuilds = tool_->Rebuilds();
  PushSort(185, index_, 12345);
  PushSort(129, a_, 250);
  EXPECT_EQ(tool_->Rebuilds(), rebuilds) << "fund and turnover rankings change no selection";
  PushSort(163, index_, 2500);
  EXPECT_EQ(tool_->Rebuilds(), rebuilds + 1);
  ASSERT_EQ(tool_->ListA()->Rows().size(), 1u);
  EXPECT_FLOAT_EQ(tool_->ListA()->Rows()[0].leaderVsMarket, 25);
  EXPECT_FALSE(tool_->PushFlag());

  // The rebuild showed the board's members under its name, with the
  // quotes of the table then.
  EXPECT_EQ(tool_->BoardPane()->GetStock(), index_);
  tool_->ShowItem(index_, CDragonTopList::kBoardList, 0);
  EXPECT_EQ(tool_->BoardPane()->GetStock(), index_);
  EXPECT_EQ(tool_->ListB()->GetTitle(), "银行");
  // Needed before the next check, where two null pointers would compare equal and pass.
  ASSERT_NE(tool_->ListB()->GetCurrentStock(), nullptr);
  EXPECT_EQ(tool_->StockPane()->GetStock(), tool_->ListB()->GetCurrentStock()) << "the pane follows list B";
  EXPECT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{a_, b_, c_}));
  // The member check above has shown that b_ is in the list, so the price check inside the loop is
  // sure to run.
  for (const LeaderRecord& r : tool_->ListB()->Rows()) {
    if (r.stock == b_) {
      EXPECT_FLOAT_EQ(r.price, 30);
    }
  }

  // A stock with the show-index flag shows its market's index.
  tool_->ShowItem(c_, CDragonTopList::kStockList, 1);
  EXPECT_EQ(tool_->StockPane()->GetStock(), c_);
  ASSERT_NE(tool_->BoardPane()->GetStock(), nullptr);
  // c_ has an SZHQ code and a_ an SHHQ code, so the same flag must lead to two different indexes.
  EXPECT_STREQ(tool_->BoardPane()->GetStock()->GetStockMarketCode(), "SZHQ399001");
  tool_->ShowItem(a_, CDragonTopList::kStockList, 1);
  EXPECT_STREQ(tool_->BoardPane()->GetStock()->GetStockMarketCode(), "SHHQ000001");
  tool_->Destroy();
}

TEST_F(DragonPoolTest, PastDayShowsTheWorkersRowsAndIgnoresLeaderPushes) {
  tool_ = Open();
  // Picking a date computes nothing by itself; Calculate starts the worker for it.
  tool_->SetPickerDate(20240105);
  tool_->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 2 && !tool_->IsRunning(); }));
  // Waits for the switch to the past day as well as for the worker, so the rows read below are
  // those of the picked day.
  ASSERT_TRUE(PumpUntil([&] { return tool_->PastDay(); }));
  ASSERT_EQ(tool_->ListA()->Rows().size(), 1u);
  EXPECT_EQ(tool_->ListA()->Rows()[0].stock, index_);
  EXPECT_FLOAT_EQ(tool_->ListA()->Rows()[0].leaderVsMarket, 2) << "the mean of its two days";
  const int rebuilds = tool_->Rebuilds();
  // This push must leave the past rows alone, yet it is not lost: the return to the trade date
  // below shows it as 99.
  PushSort(163, index_, 9900);
  EXPECT_EQ(tool_->Rebuilds(), rebuilds);
  EXPECT_FLOAT_EQ(tool_->ListA()->Rows()[0].leaderVsMarket, 2) << "the worker's rows stay";

  // The members are the worker's rows of that day.
  tool_->ShowItem(index_, CDragonTopList::kBoardList, 0);
  ASSERT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{a_, b_, c_}));
  for (const LeaderRecord& r : tool_->ListB()->Rows()) {
    EXPECT_FLOAT_EQ(r.price, 11) << "that day's close";
    EXPECT_FLOAT_EQ(r.leaderVsIndustry, 2);
  }

  // Back to the trade date: the table is shown again, with the push.
  tool_->SetPickerDate(kTradeDate);
  tool_->Calculate();
  // No calculation count is needed here. PastDay was true before this Calculate, so its turning
  // false shows that the switch has taken place.
  ASSERT_TRUE(PumpUntil([&] { return !tool_->PastDay() && !tool_->IsRunning(); }));
  EXPECT_FLOAT_EQ(tool_->ListA()->Rows()[0].leaderVsMarket, 99);
  tool_->Destroy();
}

// A past day computed on 超跌龙头 is that tab's: 行业龙头 keeps following
// today, its members from the table and its lists from the pushes.
TEST_F(DragonPoolTest, APastDayOnTheOversoldTabLeavesTheLeaderTabOnToday) {
  tool_ = Open();
  // The first visit to this tab starts a calculation of its own, which is why the count reaches 2
  // without a call to Calculate.
  tool_->SelectTab(CDragonPoolView::kOversoldTab);
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 2 && !tool_->IsRunning(); }));
  tool_->SetPickerDate(20240105);
  tool_->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 3 && !tool_->IsRunning(); }));
  // Without an argument PastDay answers for the current tab, with one for the tab named. Each tab
  // keeps its own answer.
  EXPECT_TRUE(tool_->PastDay());
  tool_->SelectTab(CDragonPoolView::kLeaderTab);
  EXPECT_FALSE(tool_->PastDay()) << "行业龙头 still shows today";
  EXPECT_TRUE(tool_->PastDay(CDragonPoolView::kOversoldTab));
  tool_->ShowItem(index_, CDragonTopList::kBoardList, 0);
  EXPECT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{a_, b_, c_})) << "today's members, from the table";
  EXPECT_EQ(tool_->StockPane()->GetStock(), tool_->ListB()->GetCurrentStock()) << "the pane follows list B";
  const int rebuilds = tool_->Rebuilds();
  PushSort(163, index_, 4400);
  EXPECT_EQ(tool_->Rebuilds(), rebuilds + 1) << "today's pushes rebuild the lists";
  ASSERT_EQ(tool_->ListA()->Rows().size(), 1u);
  EXPECT_FLOAT_EQ(tool_->ListA()->Rows()[0].leaderVsMarket, 44);
  // And the other way round: a past 行业龙头 leaves 超跌龙头's today alone.
  tool_->Calculate();
  // The picker still holds 20240105 from the other tab, so this calculation, made with 行业龙头
  // current, moves that tab to the past day.
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 4 && !tool_->IsRunning(); }));
  EXPECT_TRUE(tool_->PastDay());
  tool_->SetPickerDate(kTradeDate);
  // This tab has been computed before, so selecting it starts nothing; the fifth calculation comes
  // from the Calculate that follows.
  tool_->SelectTab(CDragonPoolView::kOversoldTab);
  tool_->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 5 && !tool_->IsRunning(); }));
  EXPECT_FALSE(tool_->PastDay());
  EXPECT_TRUE(tool_->PastDay(CDragonPoolView::kLeaderTab)) << "行业龙头 keeps its past day";
  tool_->Destroy();
}

TEST_F(DragonPoolTest, OversoldTabComputesOnceAndKeepsItsState) {
  tool_ = Open();
  tool_->SelectTab(CDragonPoolView::kOversoldTab);
  ASSERT_TRUE(PumpUntil([&] { return tool_->Calculations() == 2 && !tool_->IsRunning(); }));
  EXPECT_TRUE(tool_->ListC()->IsWindowVisible());
  EXPECT_FALSE(tool_->ListA()->IsWindowVisible());
  EXPECT_FALSE(tool_->ListB()->IsWindowVisible());
  // List C takes the height that lists A and B share on the other tab, from 91 down to 631.
  EXPECT_EQ(Place(tool_->ListC()), CRect(0, 91, 599, 631));
  tool_->SelectTab(CDragonPoolView::kLeaderTab);
  tool_->SelectTab(CDragonPoolView::kOversoldTab);
  EXPECT_EQ(tool_->Calculations(), 2) << "超跌龙头 is computed the first time only";

  // Its state holds one list, given back to list C.
  std::vector<BYTE> saved(16384);
  const int size = tool_->SaveState(saved.data(), int(saved.size()));
  ASSERT_GT(size, 0);
  // A buffer too small for the state gives -1 instead of a byte count.
  EXPECT_EQ(tool_->SaveState(saved.data(), 12), -1);
  std::vector<BYTE> state = WithoutItems(saved.data(), size, {0xF8, 0xF7});
  bool hasBoardList = false, hasStockList = false;
  // Walks the items: one tag byte, a two-byte length with the low byte first, then the data.
  // Length bytes 04 00 make a step of 3 + 4 = 7. The loop condition keeps both length bytes inside
  // the buffer.
  for (size_t at = 0; at + 3 <= state.size(); at += 3 + (state[at + 1] | (state[at + 2] << 8))) {
    hasBoardList |= state[at] == 0xFA;
    hasStockList |= state[at] == 0xF9;
  }
  EXPECT_FALSE(hasBoardList);
  EXPECT_TRUE(hasStockList);
  auto* hidden = new CDragonPoolView;
  ASSERT_TRUE(hidden->CreateHidden(frame_));
  EXPECT_EQ(hidden->Calculations(), 0);
  const int n = int(state.size());
  // With FALSE the state is only checked: the result is 1, but the current tab stays as it was.
  // The same bytes with TRUE switch the tab.
  EXPECT_EQ(hidden->LoadState(state.data(), n, FALSE), 1);
  EXPECT_EQ(hidden->CurrentTab(), CDragonPoolView::kLeaderTab) << "apply 0 changes nothing";
  EXPECT_EQ(hidden->LoadState(state.data(), n, TRUE), 1);
  EXPECT_EQ(hidden->CurrentTab(), CDragonPoolView::kOversoldTab);
  EXPECT_EQ(hidden->Calculations(), 0) << "the test instance computes nothing";
  EXPECT_EQ(hidden->LoadState(state.data(), 9, FALSE), 0) << "an item past the end";
  // Works on a copy so that only the first tag differs from the state accepted above. An unknown
  // tag makes the load return 0.
  std::vector<BYTE> damaged = state;
  damaged[0] = 0x01;
  EXPECT_EQ(hidden->LoadState(damaged.data(), n, FALSE), 0);
  hidden->Release();
  tool_->Destroy();
}

TEST_F(DragonPoolTest, PatternFiltersTheMembersAndSurvivesTheEditor) {
  const std::string folder = PatternFolderOf(folder_.path());
  ASSERT_TRUE(MakeDirectoryChain(folder));
  PatternRecord cheap, any;
  // Accepts prices from 0 to 20. The other record keeps its defaults and sets no condition.
  cheap.conditions[kPatternPrice] = {1, 0, 20};
  ASSERT_TRUE(WritePatternFile(PatternPathOf(folder, "便宜"), cheap));
  ASSERT_TRUE(WritePatternFile(PatternPathOf(folder, "全部"), any));
  // The pattern files are written before the view is opened, so the box already holds both when it
  // is first checked.
  tool_ = Open();
  ASSERT_EQ(tool_->PatternCombo().GetCount(), 2);
  const report_t quotes[] = {Report("SHHQ600000", 12, 12, 12, 100), Report("SHHQ600001", 30, 30, 30, 100),
                             Report("SZHQ000001", 8, 8, 8, 100)};
  Push(7, quotes, 3);
  PushSort(163, index_, 2500);
  ASSERT_EQ(tool_->PatternCombo().SelectString(-1, "便宜"), tool_->PatternCombo().GetCurSel());
  // The click on control 10 applies the chosen pattern. Of the prices 12, 30 and 8, only b_'s 30
  // lies outside 0 to 20, so b_ drops out.
  tool_->SendMessage(WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), 0);
  EXPECT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{a_, c_}));

  // A new file from the editor joins the box; the choice is kept.
  PatternRecord dear;
  dear.conditions[kPatternPrice] = {1, 20, 100};
  ASSERT_TRUE(WritePatternFile(PatternPathOf(folder, "昂贵"), dear));
  // RegisterWindowMessage gives the same number for the same string everywhere in the session, so
  // sender and view need to share only the text. SendMessage returns after the handler has run, so
  // the box can be checked at once.
  tool_->SendMessage(RegisterWindowMessage("EditDone"), 0, 0);
  EXPECT_EQ(tool_->PatternCombo().GetCount(), 3);
  CString chosen;
  // Compares the text, not the index, because a new entry can move the chosen one to another
  // position.
  tool_->PatternCombo().GetLBText(tool_->PatternCombo().GetCurSel(), chosen);
  EXPECT_EQ(std::string(chosen.GetString()), "便宜");
  tool_->Destroy();
}

// With the chat program linked (as in the terminal) and no view of its
// restored: a click on list A's other tab shows that tab's first board in
// the board pane and its members in list B, and a rebuild keeps the board
// the user chose.
TEST_F(DragonPoolTest, ListBAndThePaneFollowTheBoardTabs) {
  // Six boards: 银行 and five of one member each, so that the two top
  // fives differ.
  std::vector<PoolStock*> boards = {index_};
  const char* names[] = {"钢铁", "煤炭", "电力", "化工", "汽车"};
  for (int i = 0; i < 5; ++i) {
    const std::string code = "BARDZ0100" + std::to_string(i + 2);
    PoolStock* board = market_.Add(code, wp::ToCodePage(names[i]));
    board->index = true;
    board->SetBars({{20240104, 990, 990, 990, 990, 1}, {20240108, 1010, 1010, 1010, 1010, 1}});
    // Each added board has the single member SHHQ600001, which is b_, so list B's contents show at
    // once whether it has left 银行 and its three members.
    boards_.boards.push_back({wp::ToCodePage(names[i]), code, {"SHHQ600001"}});
    boards.push_back(board);
  }
  // Set before Open, so that the view is created with the chat program already linked.
  host_.chatLinked = true;
  tool_ = Open();
  // By the leader figure 银行 leads and 汽车 is last; by the dragon figure
  // 银行 is last, so 钢铁 leads the second top five, shown in the list's
  // order of the leader figure.
  for (int i = 0; i < 6; ++i) {
    // The leader figures run 6000, 5000 and so on down to 1000, which leaves 汽车 out of the first
    // five. The dragon figures are 100 for 银行, then 900 down to 500, which leaves 银行 out of the
    // second.
    PushSort(163, boards[size_t(i)], 6000 - 1000 * i);
    PushSort(164, boards[size_t(i)], i == 0 ? 100 : 1000 - 100 * i);
  }
  CDragonTopList* listA = tool_->ListA();
  ASSERT_EQ(listA->GetCurrentTab(), CDragonTopList::kLeaderTab);
  ASSERT_EQ(Shown(listA).front(), index_);
  ASSERT_EQ(tool_->BoardPane()->GetStock(), index_);
  ASSERT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{a_, b_, c_}));

  listA->UpdateWindow();  // the tabs are laid out as they are painted
  const RECT tab = listA->TabRect(1);
  // An empty rectangle would send the click to a point outside the tab.
  ASSERT_GT(tab.right, tab.left);
  listA->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
  EXPECT_EQ(listA->GetCurrentTab(), CDragonTopList::kDragonTab);
  ASSERT_EQ(Shown(listA).size(), 5u);
  EXPECT_EQ(Shown(listA).front(), boards[1]);
  EXPECT_EQ(listA->GetCurrentStock(), boards[1]);
  EXPECT_EQ(tool_->BoardPane()->GetStock(), boards[1]);
  EXPECT_EQ(tool_->ListB()->GetTitle(), "钢铁");
  EXPECT_EQ(Members(tool_->ListB()), (std::set<IStockObject*>{b_}));
  EXPECT_EQ(tool_->StockPane()->GetStock(), b_);

  // The user picks the second row; a push that rebuilds the lists keeps it.
  const RECT cell = listA->Grid().GetCellClientRect(2, 1);
  // Grid row 2 is the list's second board, boards[2].
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  listA->Grid().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  listA->Grid().SendMessage(WM_LBUTTONUP, 0, at);
  // Lets messages still queued after the click be handled before the selection is checked.
  wp::PumpMessages();
  ASSERT_EQ(listA->GetCurrentStock(), boards[2]);
  EXPECT_EQ(tool_->ListB()->GetTitle(), "煤炭");
  const int rebuilds = tool_->Rebuilds();
  // Raising 钢铁 from 900 to 950 causes a rebuild without changing the order, and 钢铁 stays first. A
  // rebuild that fell back to the first row would therefore show 钢铁 instead of the chosen 煤炭.
  PushSort(164, boards[1], 950);
  ASSERT_GT(tool_->Rebuilds(), rebuilds);
  EXPECT_EQ(listA->GetCurrentStock(), boards[2]);
  EXPECT_EQ(tool_->BoardPane()->GetStock(), boards[2]);
  EXPECT_EQ(tool_->ListB()->GetTitle(), "煤炭");
  tool_->Destroy();
}

TEST_F(DragonPoolTest, SubscribesTheRankingsAndTheShownStocks) {
  tool_ = Open();
  // Fills list B first, so that its three members are among the stocks to subscribe.
  tool_->ShowItem(index_, CDragonTopList::kBoardList, 0);
  // Drops calls recorded earlier, so the checks see only what the SubscribeData call below asks
  // for.
  collector_.calls.clear();
  EXPECT_EQ(tool_->SubscribeData(&collector_, 0), 1);
  // Looks for the exact text of a call, wherever it stands; the order of the subscriptions is not
  // tested.
  const auto has = [&](const std::string& call) {
    return std::find(collector_.calls.begin(), collector_.calls.end(), call) != collector_.calls.end();
  };
  for (const char* call : {"flag:BARD:163", "flag:BARD:164", "flag:SHHQ:162", "flag:SZHQ:164", "flag:BARD:185",
                           "flag:SZHQ:129", "key:BARD:1:48", "key:SHHQ:0:32", "key:SZHQ:0:48"})
    EXPECT_TRUE(has(call)) << call;
  // The first number matches the count of stocks: one board in list A here, three members in list
  // B on the next line.
  EXPECT_TRUE(has("stocks:1:7")) << "list A's board";
  EXPECT_TRUE(has("stocks:3:35")) << "list B's members";
  EXPECT_FALSE(has("flag:SHHQ:165")) << "the other tab's dragon field";
  tool_->Destroy();
}

}  // namespace
