// 操盘精灵监控: its pool window's layout, zoom and state, and the tool
// computing the trade date at once, following pushed position records,
// showing a past day, filtering by tab and view, and its state.
#include <gtest/gtest.h>

#include <atomic>

#include "jl_pool_view.h"
#include "jl_pool_wnd.h"
#include "kline_pane_wnd.h"
#include "pool_tool_fixture.h"
#include "signal_list.h"

using namespace pool_test;

namespace {

// Drives the tool window and its pool window through window messages over a small market of
// doubles. The first fixture stores position records, opens the tool, waits for its first
// calculation and pushes live records; the tests then read the rows of the signal lists. The
// second fixture hosts the pool window alone at 1000 by 600, so that its layout can be checked in
// pixels. Wave and Middle put a five-bit status into bits 5-9 and 10-14 of a position word:
// Wave(0b00101) is 160 and Middle(0b00101) is 5120.
uint32_t Wave(uint32_t s) { return s << 5; }
uint32_t Middle(uint32_t s) { return s << 10; }

class JLPoolTest : public PoolToolTest {
 protected:
  // The base market comes first, since its stocks get the records here. On 20240105 a_ merely
  // holds (0b00100), its turn being a day earlier, while b_ turns green (0b00001) and the index
  // turns red in the next group of bits. The past-day test counts on these differences.
  void BuildMarket() override {
    PoolToolTest::BuildMarket();
    a_->AddPosition(20240104, Wave(0b00101));
    a_->AddPosition(20240105, Wave(0b00100));
    b_->AddPosition(20240105, Wave(0b00001));
    index_->AddPosition(20240105, Middle(0b00101));
  }

  // Checks with EXPECT because gtest's ASSERT needs a function that returns void. The wait needs
  // both conditions, as a tool that has not started yet is not running either. The tests end the
  // tool with Destroy and do not delete it.
  CJLPoolView* Open() {
    auto* tool = new CJLPoolView;
    EXPECT_EQ(tool->Create(frame_, 0), 1);
    tool->MoveWindow(0, 0, 1000, 631, TRUE);
    EXPECT_TRUE(PumpUntil([&] { return tool->Calculations() >= 1 && !tool->IsRunning(); }));
    return tool;
  }

  // tool_ must be set before. The record and the packet are locals, which works because
  // SendMessage returns only after the handler has run; a posted message would point into a dead
  // stack frame.
  void Push(PoolStock* s, uint32_t word, uint32_t date = kTradeDate) {
    SWav2ZnData r{};
    r.m_dwStockId = s->GetStkID();
    r.m_dwDate = date;
    r.m_dwBits = word;
    RcvDataPacket p = PacketOf(35, &r, 1);
    tool_->SendMessage(FlowMessages().receiverData, 35, reinterpret_cast<LPARAM>(&p));
  }

  // Keeps the row order and any duplicates, so comparing the result checks order and count as well
  // as the members.
  static std::vector<IStockObject*> Stocks(CJLSignalList* list) {
    std::vector<IStockObject*> out;
    for (const InfoSignalRecord& r : list->Rows()) out.push_back(r.stock);
    return out;
  }

  CJLPoolView* tool_ = nullptr;
};

TEST_F(JLPoolTest, ComputesTheTradeDateAtOnceAndFollowsPushedSignals) {
  tool_ = Open();
  EXPECT_EQ(frame_->title, "化龙池");
  EXPECT_EQ(tool_->CalcDate(), kTradeDate);
  EXPECT_EQ(tool_->ResultDate(), kTradeDate);
  CJLSignalList* wave = tool_->PoolWnd()->List(1);
  EXPECT_EQ(wave->RowCount(), 0) << "no stock has a live state yet";
  Push(a_, Wave(0b00101));
  ASSERT_EQ(wave->RowCount(), 1);
  EXPECT_EQ(wave->Rows()[0].kind, InfoSignalRecord::kTurnRed);
  EXPECT_EQ(wave->Rows()[0].industry, index_);
  EXPECT_EQ(wave->TurnRedCount(), 1);
  // A second record for the same stock changes its row in place: one row remains, and the counts
  // go from 1 red and 0 green to 0 red and 1 green.
  Push(a_, Wave(0b00001));
  ASSERT_EQ(wave->RowCount(), 1);
  EXPECT_EQ(wave->Rows()[0].kind, InfoSignalRecord::kTurnGreen);
  EXPECT_EQ(wave->TurnRedCount(), 0);
  EXPECT_EQ(wave->TurnGreenCount(), 1);
  EXPECT_EQ(tool_->Calculations(), 1) << "no new calculation";
  // An index's signal joins only on the 行业 tab.
  Push(index_, Middle(0b00101));
  EXPECT_EQ(tool_->PoolWnd()->List(2)->RowCount(), 0);
  // A market index and a board that is no industry's never join.
  PoolStock* region = market_.Add("BARDZ03001", "上海");
  PoolStock* market = market_.Add("SZHQ399001", "深证成指");
  region->index = market->index = true;
  Push(region, Middle(0b00101));
  Push(market, Middle(0b00101));
  EXPECT_EQ(tool_->PoolWnd()->List(2)->RowCount(), 0) << "全景";
  // The index was pushed while 全景 was shown. Its row appears here without a new push, so the tool
  // keeps states that the current tab hides and refills the lists when the tab changes.
  tool_->SelectTab(CJLPoolView::kTabIndustry);
  EXPECT_EQ(Stocks(tool_->PoolWnd()->List(2)), (std::vector<IStockObject*>{index_}));
  tool_->Destroy();
}

TEST_F(JLPoolTest, PastDayShowsThatDayAndIgnoresPushes) {
  tool_ = Open();
  tool_->SetPickerDate(20240105);
  tool_->Calculate();
  ASSERT_TRUE(PumpUntil([&] { return tool_->ResultDate() == 20240105 && !tool_->IsRunning(); }));
  CJLSignalList* wave = tool_->PoolWnd()->List(1);
  EXPECT_EQ(Stocks(wave), (std::vector<IStockObject*>{b_})) << "600000 held without a turn that day";
  EXPECT_EQ(tool_->PoolWnd()->List(2)->RowCount(), 0) << "全景 never shows an index";
  tool_->SelectTab(CJLPoolView::kTabIndustry);
  EXPECT_EQ(Stocks(tool_->PoolWnd()->List(2)), (std::vector<IStockObject*>{index_}));
  EXPECT_EQ(wave->RowCount(), 0) << "行业 shows only board indices";
  tool_->SelectTab(CJLPoolView::kTabAll);
  Push(c_, Wave(0b00101));
  EXPECT_EQ(Stocks(wave), (std::vector<IStockObject*>{b_})) << "a past day ignores pushes";

  // 持仓池 of that day: the holding with its last 翻红, from the history.
  tool_->SelectView(CJLPoolView::kHoldingView);
  EXPECT_EQ(tool_->Calculations(), 2) << "a past day is refilled, not computed again";
  ASSERT_EQ(wave->RowCount(), 1);
  EXPECT_EQ(wave->Rows()[0].stock, a_);
  // The status of 20240105 has no turn in it, so this date can only come from the record of the
  // day before.
  EXPECT_EQ(wave->Rows()[0].turnRedDate[0], 20240104u);
  EXPECT_FLOAT_EQ(wave->Rows()[0].turnRedPrice[0], 10);
  tool_->SelectTab(CJLPoolView::kTabFavourite);
  EXPECT_EQ(Stocks(wave), (std::vector<IStockObject*>{a_}));
  tool_->Destroy();
}

TEST_F(JLPoolTest, DayArrowsAndTabsWaitForTheCalculation) {
  tool_ = Open();
  std::atomic<bool> hold{true};
  // Keeps the calculation from finishing until hold is cleared. The flag is atomic because the
  // hook may run on another thread than the test.
  a_->onLoad = [&] {
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  tool_->SetPickerDate(20240105);
  tool_->Calculate();
  ASSERT_TRUE(tool_->IsRunning());
  tool_->StepDay(1);
  tool_->SelectTab(CJLPoolView::kTabIndustry);
  EXPECT_EQ(tool_->PickerDate(), 20240105u);
  EXPECT_EQ(tool_->CurrentTab(), CJLPoolView::kTabAll);
  // Has to come before the wait, or the calculation could not end.
  hold = false;
  ASSERT_TRUE(PumpUntil([&] { return !tool_->IsRunning(); }));
  // The hook refers to the local flag, so it is taken off before that goes out of scope.
  a_->onLoad = nullptr;
  // Steps count calendar days, not trading days: 20240106 is a Saturday.
  tool_->StepDay(1);
  EXPECT_EQ(tool_->PickerDate(), 20240106u);
  tool_->StepDay(-2);
  EXPECT_EQ(tool_->PickerDate(), 20240104u);
  tool_->Destroy();
}

TEST_F(JLPoolTest, SubscribesByMarketAndRestoresItsState) {
  tool_ = Open();
  collector_.calls.clear();
  tool_->SubscribeData(&collector_, 0);
  // Comparing vectors fixes the order of the calls too. BARD gets the key for 35 alone, with 1 in
  // the third field, while SHHQ and SZHQ also get 48 and 32.
  const std::vector<std::string> expected = {
      "flag:SHHQ:123", "flag:SHHQ:127", "flag:SZHQ:123", "flag:SZHQ:127", "flag:BARD:123", "flag:BARD:127",
      "key:SHHQ:0:35", "key:SZHQ:0:35", "key:BARD:1:35", "key:SHHQ:0:48", "key:SZHQ:0:48", "key:SHHQ:0:32",
      "key:SZHQ:0:32"};
  EXPECT_EQ(collector_.calls, expected);

  tool_->SelectTab(CJLPoolView::kTabFavourite);
  std::vector<BYTE> saved(8192);
  const int size = tool_->SaveState(saved.data(), int(saved.size()));
  ASSERT_GT(size, 0);
  EXPECT_EQ(tool_->SaveState(saved.data(), 10), -1);
  // Without the panes' chart states, which the test charts refuse.
  std::vector<BYTE> state = WithoutItems(saved.data(), size, {0xF7, 0xF6}, 0xFC);
  const int n = int(state.size());
  auto* hidden = new CJLPoolView;
  ASSERT_TRUE(hidden->CreateHidden(frame_));
  EXPECT_EQ(hidden->Calculations(), 0) << "the test instance computes nothing";
  EXPECT_EQ(hidden->LoadState(state.data(), n, FALSE), 1);
  EXPECT_EQ(hidden->CurrentTab(), CJLPoolView::kTabAll) << "apply 0 changes nothing";
  EXPECT_EQ(hidden->LoadState(state.data(), n, TRUE), 1);
  EXPECT_EQ(hidden->CurrentTab(), CJLPoolView::kTabFavourite);
  // Damaged in a copy, so that the check after it still has the good bytes and fails for its
  // length alone.
  std::vector<BYTE> damaged(state.begin(), state.begin() + n);
  damaged[0] = 0xFE;
  EXPECT_EQ(hidden->LoadState(damaged.data(), n, FALSE), 0);
  EXPECT_EQ(hidden->LoadState(state.data(), 9, FALSE), 0) << "an item past the end";
  hidden->Release();
  tool_->Destroy();
}

// ---- the pool window ----

class JLPoolWndTest : public PoolToolTest {
 protected:
  void SetUp() override {
    PoolToolTest::SetUp();
    ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 600), frame_, 1));
  }
  // gtest calls this even when an ASSERT in SetUp failed, hence the test of the handle. The child
  // goes before the base takes down the frame that is its parent.
  void TearDown() override {
    if (wnd_.m_hWnd) wnd_.DestroyWindow();
    PoolToolTest::TearDown();
  }
  // Screen coordinates turned into client coordinates of wnd_, so the expected rectangles do not
  // depend on where the frame stands.
  CRect Place(CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    wnd_.ScreenToClient(&r);
    return r;
  }
  CJLPoolWnd wnd_;
};

// The lists take 70 % of the width, and each splitter is one pixel wide. As right and bottom are
// exclusive, the first list ends at 198, the splitter is row 198 and the second list starts at
// 199.
TEST_F(JLPoolWndTest, StacksThePoolsAndSplitsThePanes) {
  EXPECT_EQ(Place(wnd_.List(1)), CRect(0, 0, 700, 198));
  EXPECT_EQ(Place(wnd_.List(2)).top, 199);
  EXPECT_EQ(Place(wnd_.List(3)).top, 403);
  EXPECT_EQ(Place(wnd_.List(3)).bottom, 600);
  EXPECT_EQ(Place(wnd_.IntradayPane()), CRect(701, 0, 1000, 300));
  EXPECT_EQ(Place(wnd_.KLinePane()), CRect(701, 301, 1000, 600));
}

TEST_F(JLPoolWndTest, SplittersStopShortOfTheirNeighbours) {
  struct Case {
    CPoint press, to;
    int ratio;
    float expect;
  } cases[] = {
      {{100, 198}, {100, 5}, 2, 50.0f / 600},      // first list split: 50 from the top
      {{100, 0}, {100, 60}, 3, 0},                 // second: 30 below the first
      {{950, 300}, {950, 590}, 1, 550.0f / 600},   // pane split: 50 from the bottom
      {{700, 50}, {990, 50}, 0, 900.0f / 1000},    // vertical: 100 from the right
  };
  // The cases share one window and build on each other. The first leaves the upper splitter at 50,
  // so the second expects (50 + 30) / 600 and has to ask for its positions at run time.
  for (Case& c : cases) {
    if (c.ratio == 3) c.expect = float(wnd_.ListSplitY(0) + 30) / 600;
    if (c.ratio == 3) c.press = CPoint(100, wnd_.ListSplitY(1));
    // The move and the release are queued before the press is sent, because the whole drag runs
    // inside the press handler. The ratio is read right after it, with no pumping in between.
    wnd_.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.to.x, c.to.y));
    wnd_.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.to.x, c.to.y));
    wnd_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.press.x, c.press.y));
    EXPECT_NEAR(wnd_.Ratio(c.ratio), c.expect, 1e-4) << c.ratio;
  }
}

TEST_F(JLPoolWndTest, ZoomSurvivesSaveAndLoad) {
  const UINT zoom = RegisterWindowMessage("WM_CHILD_ZOOM");
  wnd_.SendMessage(zoom, 0, LPARAM(wnd_.List(2)->m_hWnd));
  EXPECT_TRUE(wnd_.List(2)->IsWindowVisible());
  EXPECT_FALSE(wnd_.List(1)->IsWindowVisible());
  EXPECT_EQ(Place(wnd_.List(2)), CRect(0, 0, 700, 600));
  std::vector<BYTE> saved(8192);
  const int size = wnd_.SaveState(saved.data(), int(saved.size()));
  ASSERT_GT(size, 0);
  std::vector<BYTE> state = WithoutItems(saved.data(), size, {0xF7, 0xF6});
  const int n = int(state.size());
  // Back to the plain layout first, so that a zoom seen later can only come from LoadState.
  wnd_.SendMessage(zoom, 0, 0);
  EXPECT_TRUE(wnd_.List(1)->IsWindowVisible());
  EXPECT_EQ(wnd_.LoadState(state.data(), n, FALSE), 1);
  EXPECT_EQ(wnd_.ZoomedList(), HWND(0)) << "apply 0 changes nothing";
  EXPECT_EQ(wnd_.LoadState(state.data(), n, TRUE), 1);
  EXPECT_EQ(wnd_.ZoomedList(), wnd_.List(2)->m_hWnd);
  // The zoom index is the fifth item's value, after four ratios.
  state[4 * 7 + 3] = 5;
  // Each item takes 7 bytes with its value 3 bytes in, so the fifth item's value is byte 31. A bad
  // index does not make the load fail.
  EXPECT_EQ(wnd_.LoadState(state.data(), n, TRUE), 1);
  EXPECT_EQ(wnd_.ZoomedList(), HWND(0)) << "an index outside 0-2 restores the plain layout";
  EXPECT_TRUE(wnd_.List(3)->IsWindowVisible());
}

}  // namespace
