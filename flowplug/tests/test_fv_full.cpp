// 化龙池: its rows of indexes, boards and groups, the layout and splitters,
// pushes moving rows, a new day rebuilding them, the user's groups
// changing, and its state.
#include <gtest/gtest.h>

#include <set>

#include "domain.h"
#include "fv_full_view.h"
#include "fv_self_stock_list.h"
#include "kline_pane_wnd.h"
#include "pool_tool_fixture.h"

using namespace pool_test;

namespace {

// Runs the 化龙池 window against a made-up market and the process-wide domain containers. BuildMarket
// fills both before a test body opens the view, because the view makes its rows from them, and
// TearDown empties the containers so that one test's boards do not reach the next. Each test calls
// Open first, since the push and placement helpers work on the window it stores in tool_. The test
// then acts by mouse messages, packets or direct calls, reads the lists and charts back, and ends
// with Destroy.
class FVFullTest : public PoolToolTest {
 protected:
  void BuildMarket() override {
    PoolToolTest::BuildMarket();
    sh_ = market_.Add("SHHQ000001", wp::ToCodePage("上证指数"));
    sz_ = market_.Add("SZHQ399001", wp::ToCodePage("深证成指"));
    sh_->index = sz_->index = true;
    concept_ = market_.Add("BARDZ02001", wp::ToCodePage("芯片"));
    // BARDZ01001 leads to index_ from the base fixture, while BARDZ01999 has no stock in the
    // market; the pair shows that a board needs a stock to get a row.
    AfxGetTradeDomainContainer().AddDomain(CDomain(1, "BARDZ01001", "银行", CDomain::typeTrade));
    AfxGetTradeDomainContainer().AddDomain(CDomain(2, "BARDZ01999", "没有", CDomain::typeTrade));
    AfxGetNotionDomainContainer().AddDomain(CDomain(3, "BARDZ02001", "芯片", CDomain::typeNotion));
    plate_ = wp::ToCodePage("我的");
    // A plate is set up twice: the entry in groups_ makes the tab, and the container entry of the
    // same name holds the stocks listed under it.
    groups_.plates = {{plate_, {}}};
    AfxGetPlateStockContainer().AddDomain(plate_.c_str());
    AfxGetPlateStockContainer().AddDomainStock(plate_.c_str(), "SHHQ600001", FALSE);
    AfxGetPlateStockContainer().AddDomainStock(plate_.c_str(), "SZHQ000001", FALSE);
  }
  void TearDown() override {
    PoolToolTest::TearDown();
    for (CDomainContainer* c : {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer(),
                                &AfxGetAddrDomainContainer(), &AfxGetPlateStockContainer()})
      c->RemoveAll();
  }

  CFVFullView* Open() {
    auto* tool = new CFVFullView;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_EQ(tool->Create(frame_, 0), 1);
    // The pixel positions and ratios expected in the tests are worked out for this 1000 by 600
    // area.
    tool->MoveWindow(0, 0, 1000, 600, TRUE);
    tool_ = tool;
    return tool;
  }

  template <class Record>
  void Push(UINT kind, const Record* records, uint32_t count) {
    SendRecords(tool_, kind, records, count);
  }

  CRect Place(CWnd* child) { return PlaceIn(tool_, child); }
  // Keeps the order of the rows, so comparing the result with a vector checks the order too.
  static std::vector<IStockObject*> Shown(CFVSelfStockList* list) {
    std::vector<IStockObject*> out;
    for (const FVStockRow& r : list->Rows()) out.push_back(r.stock);
    return out;
  }
  // Gives null when the stock has no row. The pointer leads into the list's rows, so look it up
  // again after a push or rebuild instead of keeping it.
  const FVStockRow* RowOf(CFVSelfStockList* list, IStockObject* s) {
    for (const FVStockRow& r : list->Rows())
      if (r.stock == s) return &r;
    return nullptr;
  }

  CFVFullView* tool_ = nullptr;
  PoolStock *sh_ = nullptr, *sz_ = nullptr, *concept_ = nullptr;
  std::string plate_;
};

TEST_F(FVFullTest, ListsTheDomainsAndGroupsInTheirColumns) {
  Open();
  EXPECT_EQ(frame_->title, "化龙池");
  EXPECT_EQ(Shown(tool_->List(0)), (std::vector<IStockObject*>{sh_, sz_})) << "the fixed indexes there are";
  EXPECT_EQ(Shown(tool_->List(1)), (std::vector<IStockObject*>{index_})) << "a board without a stock has no row";
  EXPECT_EQ(Shown(tool_->List(2)), (std::vector<IStockObject*>{concept_}));
  EXPECT_TRUE(tool_->List(3)->Rows().empty());
  EXPECT_EQ(Shown(tool_->List(4)), (std::vector<IStockObject*>{a_})) << "自选股";
  EXPECT_TRUE(tool_->List(0)->IsWindowVisible());
  EXPECT_FALSE(tool_->List(1)->IsWindowVisible());
  ASSERT_EQ(tool_->GroupCount(), 2);
  EXPECT_EQ(tool_->GroupName(0), "自选股");
  EXPECT_EQ(tool_->GroupName(1), "我的");

  // Lists 0 to 3 share one place, and the tab decides which is visible. The columns break at 400
  // and 700 and the rows at 300, with a pixel left free on both sides: one pane ends at 399 and
  // the next starts at 401.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Place(tool_->List(i)), CRect(0, 29, 399, 299)) << i;
  // The lower pane starts at 301 and its tabs take 29 pixels, so the list begins at 330.
  EXPECT_EQ(Place(tool_->List(4)), CRect(0, 330, 399, 600));
  EXPECT_EQ(Place(tool_->BoardIntraday()), CRect(401, 0, 699, 299));
  EXPECT_EQ(Place(tool_->StockIntraday()), CRect(401, 301, 699, 600));
  EXPECT_EQ(Place(tool_->BoardKLine()), CRect(701, 0, 1000, 299));
  EXPECT_EQ(Place(tool_->StockKLine()), CRect(701, 301, 1000, 600));
  // Nothing has been clicked yet: the charts start on the first row of the list in view.
  EXPECT_EQ(tool_->BoardKLine()->GetStock(), sh_);
  EXPECT_EQ(tool_->BoardIntraday()->GetStock(), sh_);
  EXPECT_EQ(tool_->StockKLine()->GetStock(), a_);

  // The domain tabs, and a group tab, by the mouse.
  tool_->UpdateWindow();
  const CRect trade = tool_->DomainTabRect(1);
  tool_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(trade.CenterPoint().x, trade.CenterPoint().y));
  EXPECT_EQ(tool_->CurrentDomainTab(), CFVFullView::kTradeTab);
  EXPECT_TRUE(tool_->List(1)->IsWindowVisible());
  EXPECT_FALSE(tool_->List(0)->IsWindowVisible());
  EXPECT_EQ(tool_->BoardKLine()->GetStock(), index_);
  const CRect mine = tool_->GroupRect(1);
  EXPECT_EQ(mine.top, 305);
  tool_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mine.CenterPoint().x, mine.CenterPoint().y));
  EXPECT_EQ(tool_->CurrentGroup(), 1);
  const std::vector<IStockObject*> plate = Shown(tool_->List(4));
  // Compared as sets, because the order of a plate's stocks is not part of what is checked.
  EXPECT_EQ(std::set<IStockObject*>(plate.begin(), plate.end()), (std::set<IStockObject*>{b_, c_}));
  // Without this check, a list with no current stock and charts with none would compare equal
  // below.
  ASSERT_NE(tool_->List(4)->GetCurrentStock(), nullptr);
  EXPECT_EQ(tool_->StockKLine()->GetStock(), tool_->List(4)->GetCurrentStock());
  EXPECT_EQ(tool_->StockIntraday()->GetStock(), tool_->List(4)->GetCurrentStock());
  CString name;
  tool_->GetCurrentBoardName(&name);
  EXPECT_STREQ(name.GetString(), "我的");
  tool_->Destroy();
}

TEST_F(FVFullTest, SplittersStopFiftyPixelsShort) {
  Open();
  // The cases run in sequence on one window, each pressing where the last left the line: x1 goes
  // from 400 to 650, so x2 can come no nearer than 700, and the row line stops at 50 before it is
  // pressed there again.
  struct Case {
    CPoint press, to;
    int which;
    float expect;
  } cases[] = {
      {{400, 100}, {690, 100}, 1, 650.0f / 1000},  // x1 within x2 - 50
      {{700, 100}, {660, 100}, 2, 700.0f / 1000},  // x2 within x1 + 50
      {{700, 100}, {999, 100}, 2, 950.0f / 1000},  // and right - 50
      {{500, 300}, {500, 10}, 0, 50.0f / 600},
      {{500, 50}, {500, 599}, 0, 550.0f / 600},
  };
  for (const Case& c : cases) {
    // The move and release are queued before the press, because SendMessage returns only when the
    // press has been handled. A drag followed inside that handler finds both waiting; queued
    // afterwards, they would come too late for it.
    tool_->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.to.x, c.to.y));
    tool_->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    tool_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.press.x, c.press.y));
    EXPECT_NEAR(tool_->Ratio(c.which), c.expect, 1e-4) << c.which;
  }
  tool_->Destroy();
}

TEST_F(FVFullTest, PushesMoveRowsAndANewDayRebuildsThem) {
  Open();
  // Set after Open, so the row already built does not know this close. The first push therefore
  // leaves the change at 0, and only the rebuilt row gives (11 - 10) / 10 = 10 percent.
  a_->previousClose = 10;
  const report_t reports[] = {Report("SHHQ600000", 11, 12, 10, 100), Report("SHHQ600001", 30, 31, 29, 100)};
  Push(7, reports, 2);
  ASSERT_NE(RowOf(tool_->List(4), a_), nullptr);
  EXPECT_FLOAT_EQ(RowOf(tool_->List(4), a_)->price, 11);
  EXPECT_FLOAT_EQ(RowOf(tool_->List(4), a_)->changePercent, 0) << "the row keeps the close it was built with";
  EXPECT_FLOAT_EQ(tool_->Table().Rows().at(b_).price, 30) << "b_ has a row in the plate's set";

  // A fund-flow record of a stock in no list adds a row no list shows.
  PoolStock* other = market_.Add("SHHQ600010");
  // Zero but for the stock number at offset 0, which is enough for the table to add a row.
  std::string record(292, '\0');
  PutU32(record, 0, other->GetStkID());
  RcvDataPacket flow = PacketOf(32, record.data(), 1);
  tool_->SendMessage(FlowMessages().receiverData, 32, reinterpret_cast<LPARAM>(&flow));
  EXPECT_EQ(tool_->Table().Rows().count(other), 1u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RowOf(tool_->List(i), other), nullptr);
  // A null packet must do no harm for either kind; the steps after it need a working window.
  tool_->SendMessage(FlowMessages().receiverData, 32, 0);
  tool_->SendMessage(FlowMessages().receiverData, 7, 0);

  // A new day: lists 0 to 3 anew, list 4 keeps its rows with new values.
  const int rebuilds = tool_->Rebuilds();
  // Added only now: list 3 was empty until here, so its new row proves that the containers are
  // read again.
  AfxGetAddrDomainContainer().AddDomain(CDomain(4, "BARDZ01001", "上海", CDomain::typeAddr));
  // Gives the stock a stored quote of 11, from which the rebuilt row gets its price without
  // another push.
  a_->latest[7] = std::string(reinterpret_cast<const char*>(&reports[0]), sizeof(report_t));
  // The market-data service tells of the new day without a packet.
  tool_->SendMessage(FlowMessages().receiverData, 72, 0);
  EXPECT_EQ(tool_->Rebuilds(), rebuilds + 1);
  EXPECT_EQ(Shown(tool_->List(3)), (std::vector<IStockObject*>{index_}));
  EXPECT_EQ(tool_->Table().Rows().count(other), 0u) << "the table is built anew";
  EXPECT_EQ(Shown(tool_->List(4)), (std::vector<IStockObject*>{a_}));
  EXPECT_FLOAT_EQ(RowOf(tool_->List(4), a_)->changePercent, 10) << "over the close it knows now";
  tool_->Destroy();
}

TEST_F(FVFullTest, ChangedGroupsRebuildTheTabsAndKeepTheEntry) {
  Open();
  // Two groups exist, so the valid entries are 0 and 1. Entry 3 stays out of range even when a
  // third group arrives, and the rebuild must keep it rather than move it to a valid one.
  tool_->SelectGroup(3);
  EXPECT_TRUE(tool_->List(4)->Rows().empty()) << "an entry past the plates shows the empty set";
  const std::string second = wp::ToCodePage("第二");
  groups_.plates.push_back({second, {}});
  AfxGetPlateStockContainer().AddDomain(second.c_str());
  AfxGetPlateStockContainer().AddDomainStock(second.c_str(), "SHHQ600000", FALSE);
  // RegisterWindowMessage gives the same number for the same string, so the test and the view
  // agree on it without a shared constant.
  tool_->SendMessage(RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"), 0, 0);
  ASSERT_EQ(tool_->GroupCount(), 3);
  EXPECT_EQ(tool_->GroupName(2), "第二");
  EXPECT_EQ(tool_->CurrentGroup(), 3);
  EXPECT_TRUE(tool_->List(4)->Rows().empty());
  tool_->SelectGroup(2);
  EXPECT_EQ(Shown(tool_->List(4)), (std::vector<IStockObject*>{a_}));
  // Four plates at most.
  for (const char* name : {"三", "四", "五"}) groups_.plates.push_back({wp::ToCodePage(name), {}});
  tool_->SendMessage(RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"), 0, 0);
  // Five plates are set by now; four of them and 自选股 make five tabs.
  EXPECT_EQ(tool_->GroupCount(), 5);
  tool_->Destroy();
}

TEST_F(FVFullTest, SubscribesTheVisibleRowsAndRestoresItsState) {
  Open();
  collector_.calls.clear();
  EXPECT_EQ(tool_->SubscribeData(&collector_, 0), 1);
  // The first three calls are for the two indexes in list 0, the last three for the one stock in
  // list 4. Lists 1 and 2 have rows too, but are hidden and add no call.
  EXPECT_EQ(collector_.calls, (std::vector<std::string>{"stocks:2:7", "stocks:2:48", "stocks:2:32", "stocks:1:7",
                                                          "stocks:1:48", "stocks:1:32"}));

  tool_->SelectDomainTab(CFVFullView::kNotionTab);
  std::vector<BYTE> saved(16384);
  const int size = tool_->SaveState(saved.data(), int(saved.size()));
  ASSERT_GT(size, 0);
  EXPECT_EQ(tool_->SaveState(saved.data(), 20), -1);
  std::vector<uint8_t> tags;
  // An item is a tag byte, a two-byte length with the low byte first, then the value, so the next
  // tag lies 3 + length bytes on.
  for (int at = 0; at + 3 <= size; at += 3 + (saved[size_t(at) + 1] | (saved[size_t(at) + 2] << 8)))
    tags.push_back(saved[size_t(at)]);
  EXPECT_EQ(tags, (std::vector<uint8_t>{0xFF, 0xFE, 0xFD, 0xF3, 0xFC, 0xFB, 0xF9, 0xFA, 0xF7, 0xF8, 0xF6, 0xF5, 0xF4}));
  // The shortened record still loads below, so these four items may be missing.
  std::vector<BYTE> state = WithoutItems(saved.data(), size, {0xF7, 0xF8, 0xF9, 0xFA});
  const int n = int(state.size());

  auto* other = new CFVFullView;
  ASSERT_TRUE(other->CreateHidden(frame_));
  EXPECT_EQ(other->List(0)->Rows().size(), 2u) << "a test instance is a normal one";
  EXPECT_EQ(other->LoadState(state.data(), n, FALSE), 1);
  EXPECT_EQ(other->CurrentDomainTab(), CFVFullView::kIndexTab) << "apply 0 changes nothing";
  EXPECT_EQ(other->LoadState(state.data(), n, TRUE), 1);
  EXPECT_EQ(other->CurrentDomainTab(), CFVFullView::kNotionTab);
  EXPECT_EQ(other->LoadState(state.data(), 10, FALSE), 0) << "an item past the end";
  std::vector<BYTE> damaged = state;
  // Overwrites the first item's tag; one unknown tag makes the whole record refused.
  damaged[0] = 0x01;
  EXPECT_EQ(other->LoadState(damaged.data(), n, FALSE), 0);
  other->Release();
  tool_->Destroy();
}

}  // namespace
