// 技术决策 and 资金决策 in a test host over a small market: the arithmetic of
// pushed records, opening and the layout with its splitters, 计算 for a past
// day and for today with timer 1001, 取消 and closing mid-run, priming and
// subscriptions, and the view record.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

#include "byte_io.h"
#include "clock.h"
#include "decision_doubles.h"
#include "decision_quotes.h"
#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "kline_pane_wnd.h"
#include "messages.h"
#include "profile.h"
#include "qb_pool_view.h"
#include "result_lists.h"
#include "temp_folder.h"
#include "tlv.h"
#include "ui_test_util.h"
#include "zj_pool_view.h"

namespace {

// The market double's current day. The bars below end on 20240130, so a calculation for one of
// their dates is a past day and one for this date is today.
constexpr uint32_t kTradeDate = 20240201;

// A long fall far below the cost, then a rebound: one fresh buying signal.
std::vector<Bar> SignalBars() {
  // The close falls by 0.5 from 19.5 to 7 at bar 25, then climbs by 0.75 to 10 at bar 29. The
  // dates run from 20240101 to 20240130 without a gap, so date - 20240101 is the bar's index; the
  // past-day test relies on that.
  std::vector<Bar> bars;
  float c = 20;
  for (int i = 0; i < 30; ++i) {
    c = i < 26 ? c - 0.5f : c + 0.75f;
    bars.push_back({20240101 + uint32_t(i), c, c + 0.25f, c - 0.25f, c, 100, 100000});
  }
  return bars;
}

std::vector<Bar> RisingBars() {
  // The close is 10 + 0.01 i², from 10 to 18.41, with steps that keep growing and no fall at all,
  // so the tests can count on this stock giving no buying signal.
  std::vector<Bar> bars;
  for (int i = 0; i < 30; ++i) {
    const float c = 10 + 0.01f * float(i * i);
    bars.push_back({20240101 + uint32_t(i), c, c, c, c, 1000, 10000});
  }
  return bars;
}

template <class Pred>
bool PumpUntil(Pred pred, int ms = 10000) {
  // The limit is real time from steady_clock, so it also ends a wait in the test that runs on a
  // virtual clock. Pumping inside the loop matters: the workers' results reach the views through
  // this thread's messages, and a plain sleep would never see them.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    uitest::Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

CRect RectIn(const CWnd* child, const CWnd* parent) {
  // GetWindowRect answers in screen coordinates; they are mapped into the parent's client area so
  // that the tests can compare with fixed numbers wherever the frame stands.
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

// A click is queued as the window messages of the press and the release.
void Click(CWnd& button) {
  QTest::mouseClick(uitest::WidgetOf(button), Qt::LeftButton);
  uitest::Pump(3);
}

// The board lists four codes that cover the cases of a scan: a_ with a signal, b_ with bars but no
// signal, SHHQ999999 without a stock, and c_ with a stock but no bars. The doubles are members and
// the plug-in holds their addresses through the host, so TearDown has to end the plug-in before
// they go.
class DecisionTools : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFlowResources();
    // Both slots start with an empty maker. Tests that need a maker ask for it after Initialize.
    SetFlowToolMaker(kSlotQBPool, {});
    SetFlowToolMaker(kSlotZJPool, {});
    a_.SetBars(SignalBars());
    b_.SetBars(RisingBars());
    // For today's quotes this is the price the percent change is measured from: with 10, a pushed
    // price of 10.5 makes 5 percent.
    a_.infoNumber = 10;
    for (FlowStock* s : {&a_, &b_, &c_}) market_.Add(s);
    market_.SetTradeDate(kTradeDate);
    board_.codes = {"SHHQ600000", "SZHQ000002", "SHHQ999999", "SZHQ000003"};
    host_.pluginFolder = folder_.path();
    host_.receiver = &market_;
    host_.board = &board_;
    host_.collector = &collector_;
    host_.chartLoadAnswer = 1;
    plugin_ = new CFundFlowPlugin;
    // The host is filled completely before the plug-in gets its address.
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
  }
  void TearDown() override {
    // Frames go first, while the plug-in still serves their tools. Some tests destroy a frame
    // themselves, hence the IsWindow check.
    for (HWND frame : host_.frames)
      if (::IsWindow(frame)) ::DestroyWindow(frame);
    plugin_->Shutdown();
    // The plug-in is let go through Release, not delete, and the pump after it delivers what is
    // still queued while the doubles are alive.
    static_cast<IPlugin*>(plugin_)->Release();
    uitest::Pump(2);
  }

  template <class Tool>
  Tool* Open(int index, int slot) {
    // The index given to OpenTool and the slot number are separate numberings, so both are passed
    // in. The result is null when no tool came up, which the callers assert on.
    plugin_->OpenTool(index);
    auto* tool = static_cast<Tool*>(plugin_->Tool(slot));
    if (tool && tool->m_hWnd) {
      // The frame is larger than the tool, so that clicks reach every control.
      tool->GetParent()->MoveWindow(0, 0, 1100, 800);
      // The pixel numbers in the layout and splitter tests follow from this size of 1000 by 700.
      tool->MoveWindow(0, 0, 1000, 700);
    }
    return tool;
  }
  CQBPoolView* OpenQB() { return Open<CQBPoolView>(6, kSlotQBPool); }
  CZJPoolView* OpenZJ() { return Open<CZJPoolView>(5, kSlotZJPool); }
  static CWnd* FrameOf(CWnd* tool) { return tool->GetParent(); }

  // The signal bar's date of stock a.
  uint32_t SignalDate() {
    // The day is found by running the analyzer on the bars rather than written down, so it follows
    // a change of SignalBars. The first record whose bits are positive as a signed number counts;
    // a word with its top bit set reads as negative and is passed over. Without a signal the
    // result is 0, which callers check for.
    std::vector<TechSignalRecord> series;
    CTechAnalyzer().BuildIndexRelativeSeries(&a_, series, nullptr, a_.kdata.get());
    for (const TechSignalRecord& r : series)
      if (int32_t(r.bits) > 0) return r.date;
    return 0;
  }
  static void Calculate(CDecisionToolView* tool, uint32_t date) {
    // The date has to be in the picker before the click, since the click starts the run. The call
    // returns while the worker is still busy; callers wait with PumpUntil and Idle.
    tool->SetPickerDate(date);
    Click(tool->Button(CDecisionToolView::kCalcButton));
  }
  static bool Idle(CDecisionToolView* tool) {
    // Both are asked for: the run is over, and the button can take the next click. A click on a
    // disabled button would be lost and the next wait would end at once on the old result.
    return !tool->IsRunning() && tool->Button(CDecisionToolView::kCalcButton).IsWindowEnabled();
  }
  // SendMessage returns after the view has handled the packet, so a test can check the effect on
  // the next line without pumping.
  static void Push(CDecisionToolView* tool, TestPacket& packet) {
    ::SendMessage(tool->m_hWnd, FlowMessages().receiverData, packet.Get()->m_nKind, LPARAM(packet.Get()));
  }

  TempFolder folder_;
  // The numbers 1, 2 and 3 are the stock ids that pushed records carry: SortItem(230, 2, 3) and
  // m_dwStockId = 2 both mean b_.
  FlowStock a_{"SHHQ600000", 1};
  FlowStock b_{"SZHQ000002", 2};
  FlowStock c_{"SZHQ000003", 3};
  MarketDouble market_;
  CodeListBoard board_;
  RecordingCollector collector_;
  FlowTestHost host_;
  CFundFlowPlugin* plugin_ = nullptr;
};

TEST(DecisionQuotes, PushedRecordsChangeOnlyTheirFields) {
  DecisionQuote q;
  q.price = 7;
  SQuillCjData fund{};
  const int32_t amounts[6] = {1000, 500, 200, 400, 100, 0};  // 拉升 跟风 抄底 打压 杀跌 抛压
  std::memcpy(fund.m_nValues, amounts, sizeof amounts);
  // Lift is 拉升 less 打压 over ten: (1000 - 400) / 10 = 60. Supply and demand is the sum of the three
  // parts, 60 + 32 + 10 = 102.
  ApplyFundAction(q, fund);
  EXPECT_FLOAT_EQ(q.lift, 60);
  EXPECT_FLOAT_EQ(q.follow, 32);
  EXPECT_FLOAT_EQ(q.bottom, 10);
  EXPECT_FLOAT_EQ(q.supplyDemand, 102);
  EXPECT_FLOAT_EQ(q.price, 7) << "other fields stay";

  // The value is raw x 10^(2 - scale): 1234 at scale 4 is 12.34, at scale 2 it stays 1234, 5 at
  // scale 0 is 500 and -70 at scale 3 is -7. Scale 12 gives the same as scale 4.
  const struct {
    int64_t raw;
    uint8_t scale;
    double value;
  } scales[] = {{1234, 4, 12.34}, {1234, 2, 1234}, {5, 0, 500}, {1234, 12, 12.34}, {-70, 3, -7}};
  for (const auto& c : scales) EXPECT_NEAR(ServerSortValue(SortItem(123, 1, c.raw, c.scale)), c.value, 1e-9) << c.raw;

  // Converting a double outside int's range, or a NaN, is undefined in C++, so the helper has to
  // settle these cases before the cast. In range it cuts toward zero, 2.9 to 2.
  EXPECT_EQ(SaturateToInt(1e12), INT32_MAX);
  EXPECT_EQ(SaturateToInt(-1e12), INT32_MIN);
  EXPECT_EQ(SaturateToInt(std::nan("")), 0);
  EXPECT_EQ(SaturateToInt(2.9), 2);

  report_t report{};
  report.m_fNew = 10.5f;
  report.m_fVolume = 900;
  ApplyReport(q, report, 10);
  // The change is (10.5 - 10) / 10 x 100 = 5.
  EXPECT_FLOAT_EQ(q.price, 10.5f);
  EXPECT_FLOAT_EQ(q.changePercent, 5);
  EXPECT_FLOAT_EQ(q.volume, 900);
  q.changePercent = 3;
  // A reference this close to zero counts as none. Dividing by it would give a change of millions
  // of percent, so the 3 set just before must survive.
  ApplyReport(q, report, 0.0001f);
  EXPECT_FLOAT_EQ(q.changePercent, 3) << "no reference price, no change";
}

TEST_F(DecisionTools, OpensOnceWithTheListOverTheWidthAndShowsThePanesAtTheirRatios) {
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb && qb->m_hWnd);
  CWnd* frame = FrameOf(qb);
  EXPECT_EQ(static_cast<TestHostFrame*>(frame)->title, "技术决策");
  // The second call for the same index must find the tool in its slot and make no new frame.
  plugin_->OpenTool(6);
  EXPECT_EQ(host_.frames.size(), 1u) << "the open tool's frame comes up again";
  EXPECT_EQ(std::string(CWnd::FromHandle(qb->m_hWnd)->GetWindowTextString().GetString()), "QBPoolView");

  EXPECT_TRUE(qb->PanesHidden());
  EXPECT_EQ(RectIn(qb->List(), qb), CRect(0, 30, 1000, 650)) << "the list over the full width, 50 px left below";
  // The host lists charts in the order they are made, upper pane before lower. The second tool's
  // pair therefore lands at 2 and 3 further down.
  ASSERT_EQ(host_.charts.size(), 2u);
  RecordingChart* upper = host_.charts[0];
  RecordingChart* lower = host_.charts[1];
  EXPECT_EQ(upper->name, "JSPool_RLINE");
  EXPECT_EQ(lower->name, "JSPool_KLINE");
  EXPECT_EQ(upper->modes, std::vector<int>{0});
  EXPECT_EQ(lower->modes, std::vector<int>{1});
  EXPECT_EQ(lower->stock, &a_) << "the default stock";
  EXPECT_EQ(upper->stock, &a_);
  EXPECT_EQ(qb->PickerDate(), kTradeDate);
  EXPECT_EQ(std::string(qb->Button(CDecisionToolView::kPanesButton).GetWindowTextString().GetString()), "显示K线");
  Click(qb->Button(CDecisionToolView::kDownloadButton));
  EXPECT_EQ(host_.downloadDialogs, 1) << "盘后数据接收 opens the terminal's download dialog";

  Click(qb->Button(CDecisionToolView::kPanesButton));
  EXPECT_FALSE(qb->PanesHidden());
  EXPECT_EQ(std::string(qb->Button(CDecisionToolView::kPanesButton).GetWindowTextString().GetString()), "隐藏K线");
  // The split is at 1000 x 0.6 = 600 across and 30 + 670 x 0.5 = 365 down, and each neighbour
  // keeps one pixel away: the list ends at 599, the panes start at 601, the upper ends at 364 and
  // the lower starts at 366. The panes run to the bottom edge; the 50 pixels for the description
  // are taken from the list alone.
  EXPECT_EQ(RectIn(qb->List(), qb), CRect(0, 30, 599, 650));
  EXPECT_EQ(RectIn(qb->UpperPane(), qb), CRect(601, 30, 1000, 364));
  EXPECT_EQ(RectIn(qb->LowerPane(), qb), CRect(601, 366, 1000, 700));

  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(zj && zj->m_hWnd);
  EXPECT_EQ(static_cast<TestHostFrame*>(FrameOf(zj))->title, "资金决策");
  EXPECT_EQ(host_.charts[2]->name, "ZJPool_RLINE");
  EXPECT_EQ(host_.charts[3]->name, "ZJPool_KLINE");

  // A row chosen in the list shows its stock in both panes.
  qb->ShowStock(&b_);
  EXPECT_EQ(upper->stock, &b_);
  EXPECT_EQ(lower->stock, &b_);
  // A null stock, as when no row is chosen, leaves both panes on the stock they had.
  qb->ShowStock(nullptr);
  EXPECT_EQ(upper->stock, &b_);
}

// A description that wraps to more lines than 50 pixels hold (资金决策's
// beside its panes) takes the height its lines need: the list ends above
// it and every line is drawn whole, the last one above the bottom edge.
TEST_F(DecisionTools, TheDescriptionTakesTheHeightOfItsLinesUnderTheList) {
  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(zj && zj->m_hWnd);
  // Hidden first, then shown: the second round builds on the first one's window, shrinks it and
  // clicks the panes button once.
  for (bool panes : {false, true}) {
    SCOPED_TRACE(panes ? "panes shown" : "panes hidden");
    if (panes) {
      // Narrower, so that the text wraps to more lines than 50 pixels hold.
      zj->MoveWindow(0, 0, 700, 700);
      Click(zj->Button(CDecisionToolView::kPanesButton));
    }
    CRect client;
    zj->GetClientRect(&client);
    // Its lines measured in the plug-in's font at the width the text gets.
    CClientDC dc(zj);
    CFont* old = dc.SelectObject(FlowToolFont());
    TEXTMETRIC metric{};
    dc.GetTextMetrics(&metric);
    const int lineHeight = metric.tmHeight;
    // The text gets the list's width less 20 pixels. With the panes hidden the split may lie
    // outside the client area, hence the smaller of the two.
    RECT measured{0, 0, std::min(zj->SplitX(), int(client.right)) - 20, 0};
    // DT_CALCRECT draws nothing and just stretches the rectangle's bottom to the wrapped text, so
    // height over line height is the number of lines.
    dc.DrawText(zj->Description(), -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    dc.SelectObject(old);
    const int lines = (measured.bottom - measured.top) / lineHeight;
    if (panes) EXPECT_GE(lines * lineHeight, 50) << "beside the panes the lines need more than 50 pixels";
    const CRect list = RectIn(zj->List(), zj);
    EXPECT_LE(list.bottom + lines * lineHeight, client.bottom) << "the list ends above the description";
    // The strip is the lines plus 8 pixels, but at least 50. At a line height of 16, two lines
    // need 40 and get 50, while four lines get 72.
    EXPECT_EQ(list.bottom, client.bottom - std::max(50, lines * lineHeight + 8));

    // Forces the painting to happen now, so that the grabbed picture shows the layout just made.
    zj->Invalidate(FALSE);
    zj->UpdateWindow();
    const QImage shown = wp::ui::GrabWindow(zj->m_hWnd);
    const COLORREF back = AfxGetProfile().GetColor(15);
    const QColor background(GetRValue(back), GetGValue(back), GetBValue(back));
    // The rows with ink below the list, left of the split.
    int first = -1, last = -1;
    // A row has ink when one of its pixels differs from the background colour. The scan starts 20
    // pixels in and stops at the split, so that the panes' own drawing is not taken for text.
    for (int y = list.bottom; y < client.bottom; ++y) {
      bool ink = false;
      for (int x = 20; x < std::min(zj->SplitX(), int(client.right)) && !ink; ++x)
        ink = shown.pixelColor(x, y) != background;
      if (ink) last = y, first = first < 0 ? y : first;
    }
    // With four lines of 16 pixels the ink must span more than 48 rows, which three lines cannot
    // do.
    EXPECT_GT(last - first + 1, (lines - 1) * lineHeight) << "the ink reaches into the last line";
    EXPECT_LT(last, client.bottom - 1) << "the last line whole";
    EXPECT_GT(first, list.bottom) << "nothing over the list";
  }
}

TEST_F(DecisionTools, SplittersFollowTheDragAndStopAHundredPixelsFromTheEdges) {
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  Click(qb->Button(CDecisionToolView::kPanesButton));
  // Each drag starts where the last one left the split, so the order of the rows matters. Vertical
  // ratios count from the list's top at 30 over 670 pixels: a drop at 130 gives 100 / 670, and 690
  // is held at 600, giving 570 / 670.
  const struct {
    CPoint press, move;
    float h, v;
  } drags[] = {
      {{600, 200}, {700, 200}, 0.7f, 0.5f},
      {{700, 200}, {20, 200}, 0.1f, 0.5f},        // clamped at left + 100
      {{100, 200}, {990, 200}, 0.9f, 0.5f},       // clamped at right - 100
      {{950, 365}, {950, 130}, 0.9f, 100.0f / 670},  // the pane split, clamped at top + 100
      {{950, 130}, {950, 690}, 0.9f, 570.0f / 670},
  };
  // The move and the release are queued before the press is sent, because the press handler
  // follows the drag in a loop of its own and fetches them from the queue. The ratios are
  // therefore final when SendMessage returns. Sent the other way round, the loop would find
  // nothing to end it.
  for (const auto& d : drags) {
    ::PostMessage(qb->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(d.move.x), WORD(d.move.y)));
    ::PostMessage(qb->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(WORD(d.move.x), WORD(d.move.y)));
    ::SendMessage(qb->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(d.press.x), WORD(d.press.y)));
    EXPECT_NEAR(qb->HorizontalRatio(), d.h, 1e-4) << d.move.x;
    EXPECT_NEAR(qb->VerticalRatio(), d.v, 1e-4) << d.move.y;
  }
  // The split is at 900 after the last drag, and the pane starts one pixel past it.
  EXPECT_EQ(RectIn(qb->UpperPane(), qb).left, 901);
  // A press away from both splitters moves nothing.
  ::PostMessage(qb->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 200));
  ::SendMessage(qb->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  // With no drag loop to fetch it, the queued move arrives here as an ordinary mouse message and
  // must leave the ratio alone.
  uitest::Pump(2);
  EXPECT_NEAR(qb->HorizontalRatio(), 0.9f, 1e-4);
}

TEST_F(DecisionTools, PastDayCalculationShowsTheWorkersRowsAndIgnoresPushes) {
  const uint32_t day = SignalDate();
  ASSERT_NE(day, 0u);
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  // Slows the worker's look-ups so that the running state can be seen before the four codes are
  // done.
  market_.workerDelayMs = 40;
  Calculate(qb, day);
  EXPECT_TRUE(qb->IsRunning());
  // The bar does not show right on the click, so it is waited for.
  ASSERT_TRUE(PumpUntil([&] { return qb->Progress().IsWindowVisible() != 0; }));
  int lo = -1, hi = -1;
  qb->Progress().GetRange(lo, hi);
  // Codes without a stock or without bars count as well, otherwise the bar would not match the
  // list the board gave.
  EXPECT_EQ(hi, 4) << "the range is the code count";
  EXPECT_FALSE(qb->Button(CDecisionToolView::kCalcButton).IsWindowEnabled());
  EXPECT_FALSE(qb->DatePicker().IsWindowEnabled());
  EXPECT_TRUE(qb->Button(CDecisionToolView::kCancelButton).IsWindowEnabled());
  Click(qb->Button(CDecisionToolView::kCalcButton));  // disabled, and ignored while running anyway
  market_.workerDelayMs = 0;
  // Idle alone does not cover the progress bar, so its hiding is waited for too.
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb) && !qb->Progress().IsWindowVisible(); }));
  EXPECT_FALSE(qb->Button(CDecisionToolView::kCancelButton).IsWindowEnabled());
  EXPECT_EQ(qb->CalcDate(), day);
  ASSERT_EQ(qb->List()->RowCount(), 1);
  const DecisionResultRecord& row = qb->List()->Rows()[0];
  EXPECT_EQ(row.stock, &a_) << "b has no signal, c no bars, 999999 no stock";
  // The dates have no gaps, so this is the bar's index. A past day's change is measured from the
  // close of the bar before it, not from infoNumber as for today.
  const int i = int(day - 20240101);
  const float close = SignalBars()[size_t(i)].close, before = SignalBars()[size_t(i - 1)].close;
  EXPECT_FLOAT_EQ(row.Float(DecisionResultRecord::kPrice), close);
  EXPECT_FLOAT_EQ(row.Float(DecisionResultRecord::kChangePercent), (close - before) / before * 100);
  EXPECT_FLOAT_EQ(row.Float(DecisionResultRecord::kVolume), 100);
  // The code list is borrowed from the board, and a run has to give it back exactly once.
  EXPECT_EQ(board_.frees.load(), 1);
  // A stock without bars is cached too, so it is not read again; a code without a stock has
  // nothing to cache.
  EXPECT_EQ(qb->CachedSeriesCount(), 3u) << "a, b and c";

  // Pushes do not touch a past day's rows.
  TestPacket report(DATAKIND_REPORT, std::vector<report_t>{[] {
                      // The record starts zeroed and the code has ten characters, so copying ten
                      // leaves the terminator in place.
                      report_t r{};
                      std::memcpy(r.m_szCode, "SHHQ600000", 10);
                      r.m_fNew = 10.5f;
                      return r;
                    }()});
  Push(qb, report);
  EXPECT_FLOAT_EQ(qb->List()->Rows()[0].Float(DecisionResultRecord::kPrice), close);
  EXPECT_FLOAT_EQ(qb->Quotes().at(&a_).price, 10.5f) << "the map takes it";

  // Another day reuses the cached series and finds nothing there.
  Calculate(qb, day - 3);
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb) && qb->List()->RowCount() == 0; }));
  EXPECT_EQ(qb->CachedSeriesCount(), 3u);
}

TEST_F(DecisionTools, StocksThatReadTheirDaysGiveTheSameRowsWithoutTheirWholeDataBeingKept) {
  const uint32_t day = SignalDate();
  ASSERT_NE(day, 0u);
  std::vector<DecisionResultRecord> rows[2];
  // The same calculation runs twice, first over the stocks' whole data and then with readsDays
  // set. The counters are cleared each time so that the second round's zeros are its own.
  for (int reads = 0; reads < 2; ++reads) {
    for (FlowStock* s : {&a_, &b_, &c_}) {
      s->readsDays = reads == 1;
      s->prepares = 0;
      s->kdataCalls = 0;
    }
    CQBPoolView* qb = OpenQB();
    ASSERT_TRUE(qb);
    Calculate(qb, day);
    ASSERT_TRUE(PumpUntil([&] { return Idle(qb) && qb->CalcDate() == day && qb->List()->RowCount() >= 1; }));
    rows[reads] = qb->List()->Rows();
    if (reads == 1) {
      for (FlowStock* s : {&a_, &b_, &c_}) {
        EXPECT_EQ(s->prepares.load(), 0) << s->GetStockMarketCode();
        EXPECT_EQ(s->kdataCalls.load(), 0) << s->GetStockMarketCode();
      }
      // 30 bars copied in total: a second read of the series, or a read in pieces that overlap,
      // would show as a larger number.
      EXPECT_EQ(a_.days.barsCopied, int(SignalBars().size())) << "the whole series of a, once";
    }
    // Closing the frame ends the tool, so the second round opens a new view that cannot answer
    // from the first one's cached series.
    FrameOf(qb)->DestroyWindow();
    uitest::Pump(2);
  }
  ASSERT_EQ(rows[0].size(), 1u);
  ASSERT_EQ(rows[1].size(), rows[0].size());
  EXPECT_EQ(rows[1][0].stock, rows[0][0].stock);
  // Bit for bit, so that the flags are compared as well and rounding differences between the two
  // ways of reading do not pass.
  EXPECT_EQ(std::memcmp(rows[1][0].words, rows[0][0].words, sizeof rows[0][0].words), 0);
}

TEST_F(DecisionTools, CancelKeepsTheRowsAndClosingMidRunEndsTheWorker) {
  const uint32_t day = SignalDate();
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  Calculate(qb, day);
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb) && qb->List()->Rows()[0].stock == &a_; }));

  // The four codes are kept and b_ fills the rest up to 60. With 20 ms a look-up the run lasts
  // long enough to be cancelled halfway.
  board_.codes.resize(60, "SZHQ000002");
  market_.workerDelayMs = 20;
  // A finished run for this day would empty the list, so a_ still standing there afterwards proves
  // that the cancelled run delivered nothing.
  Calculate(qb, day - 3);
  ASSERT_TRUE(PumpUntil([&] { return qb->Progress().IsWindowVisible() != 0; }));
  Click(qb->Button(CDecisionToolView::kCancelButton));
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb) && !qb->Progress().IsWindowVisible(); }, 3000))
      << "the worker stops before its next stock";
  EXPECT_EQ(qb->List()->Rows()[0].stock, &a_) << "no CalcDone: the old rows stay";

  Calculate(qb, day - 3);
  ASSERT_TRUE(PumpUntil([&] { return qb->IsRunning(); }));
  const auto started = std::chrono::steady_clock::now();
  // The close comes while the worker is in its run. It has to stop the thread and wait for it,
  // since the view the worker reports to goes away with the frame; the time limit shows that it
  // does not sit out the remaining codes.
  FrameOf(qb)->DestroyWindow();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(plugin_->Tool(kSlotQBPool), nullptr);
  EXPECT_FALSE(plugin_->WorkerBusy(kWorkerQBPool)) << "no thread is left running";
  market_.workerDelayMs = 0;
  // Messages the ended run left in the queue are delivered now and must not reach the destroyed
  // view.
  uitest::Pump(3);
}

TEST_F(DecisionTools, AScanSharedBetweenThreadsGivesEveryListedStocksRowOnce) {
  // b_ gets a_'s bars, so both signal on the same day and SignalDate holds for the two of them.
  b_.SetBars(SignalBars());
  b_.infoNumber = 20;
  const uint32_t day = SignalDate();
  ASSERT_NE(day, 0u);
  // The rows of a and b, each listed once.
  auto rowsOf = [&](CDecisionToolView* tool) {
    Calculate(tool, day);
    EXPECT_TRUE(PumpUntil([&] { return Idle(tool) && !tool->Progress().IsWindowVisible(); }, 5000));
    // A multimap keeps repeated listings of a stock apart and makes the comparison independent of
    // row order between stocks. The words are copied, because the next run replaces the tool's
    // rows.
    std::multimap<IStockObject*, std::vector<uint32_t>> rows;
    for (const DecisionResultRecord& r : tool->List()->Rows())
      rows.emplace(r.stock, std::vector<uint32_t>(std::begin(r.words), std::end(r.words)));
    return rows;
  };
  board_.codes = {"SHHQ600000", "SZHQ000002"};
  CQBPoolView* qb = OpenQB();
  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(qb && zj);
  // The reference for both tools: each stock listed once.
  const auto qbOnce = rowsOf(qb), zjOnce = rowsOf(zj);
  ASSERT_EQ(qbOnce.size(), 2u) << "a and b signal";

  // Each listed eight times among codes without a stock or bars; the
  // look-ups sleep, so that the threads finish their stocks out of turn.
  board_.codes.clear();
  // Of the 24 codes 8 are a_ and 8 are b_. The other 8, at 2, 5, 8 and so on, split evenly: odd
  // positions have no stock, even ones are c_ without bars.
  for (int i = 0; i < 24; ++i)
    board_.codes.push_back(i % 3 == 0 ? "SHHQ600000" : i % 3 == 1 ? "SZHQ000002" : i % 2 ? "SHHQ999999" : "SZHQ000003");
  market_.workerDelayMs = 3;
  const auto qbMany = rowsOf(qb), zjMany = rowsOf(zj);
  market_.workerDelayMs = 0;
  // 8 + 8: this tool gives a row per listing, and none may be lost or doubled when the threads'
  // results are put together.
  ASSERT_EQ(qbMany.size(), 16u) << "a row for every listing of a and b";
  for (const auto& [stock, words] : qbMany) EXPECT_EQ(words, qbOnce.find(stock)->second);
  // The cache goes by stock, not by listing, so eight listings of one stock share an entry.
  EXPECT_EQ(qb->CachedSeriesCount(), 3u) << "a, b and c";
  EXPECT_EQ(zjMany, zjOnce) << "资金决策 keeps one row a stock";
}

TEST_F(DecisionTools, TodayRowsFollowThePushedDecisionFieldAndTheTimerRebuildsThem) {
  // Made before the tool, so that the view's timer runs on this clock from the start and the test
  // moves it by hand.
  wp::ScopedVirtualClock clock;
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  // Field 230 is this tool's decision: 3 for b_ and 0 for a_. The third item is field 185 for a_
  // and has no say in which rows are listed.
  TestPacket decisions(DATAKIND_SERVERSORT, std::vector<ServerSortRecord>{SortItem(230, 2, 3), SortItem(230, 1, 0),
                                                                          SortItem(185, 1, 77)});
  Push(qb, decisions);
  EXPECT_TRUE(qb->PushFlag());
  Calculate(qb, kTradeDate);
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb); }));
  ASSERT_EQ(qb->List()->RowCount(), 1);
  // On the bars alone a_ would be the find and b_ would not. For today the pushed field decides,
  // and 0 means not listed.
  EXPECT_EQ(qb->List()->Rows()[0].stock, &b_) << "the pushed 230, not the worker's find";

  // Quote pushes change the list's cells at once.
  TestPacket report(DATAKIND_REPORT, std::vector<report_t>{[] {
                      report_t r{};
                      std::memcpy(r.m_szCode, "SZHQ000002", 10);
                      r.m_fNew = 10.5f;
                      r.m_fVolume = 321;
                      return r;
                    }()});
  // The change is measured from this number: (10.5 - 10) / 10 gives 5 percent.
  b_.infoNumber = 10;
  Push(qb, report);
  EXPECT_FLOAT_EQ(qb->List()->Rows()[0].Float(DecisionResultRecord::kPrice), 10.5f);
  EXPECT_FLOAT_EQ(qb->List()->Rows()[0].Float(DecisionResultRecord::kChangePercent), 5);
  EXPECT_FLOAT_EQ(qb->List()->Rows()[0].Float(DecisionResultRecord::kVolume), 321);
  std::vector<SQuillCjData> fund(1);
  fund[0].m_dwStockId = 2;
  // 拉升 alone at 1000 gives 1000 / 10 = 100 for supply and demand.
  fund[0].m_nValues[0] = 1000;
  TestPacket behaviour(DATAKIND_FUNDACTION, fund);
  Push(qb, behaviour);
  EXPECT_FLOAT_EQ(qb->List()->Rows()[0].Float(DecisionResultRecord::kSupplyDemand), 100);
  TestPacket otherKind(DATAKIND_FUNDACTION, fund);
  otherKind.Get()->m_nKind = 49;
  fund[0].m_nValues[0] = 0;
  ::SendMessage(qb->m_hWnd, FlowMessages().receiverData, DATAKIND_FUNDACTION, LPARAM(otherKind.Get()));
  ::SendMessage(qb->m_hWnd, FlowMessages().receiverData, DATAKIND_FUNDACTION, 0);
  EXPECT_FLOAT_EQ(qb->Quotes().at(&b_).supplyDemand, 100) << "a notice of another packet kind is ignored";

  // The timer: 30 s after the result, then every 15 s, rebuilding only
  // after pushes of field 230.
  TestPacket more(DATAKIND_SERVERSORT, std::vector<ServerSortRecord>{SortItem(230, 1, 1)});
  Push(qb, more);
  // One second short of the first timer tick: the push of a_ has set the flag, but the list still
  // has its one row.
  clock->Advance(29000);
  uitest::Pump(2);
  EXPECT_EQ(qb->List()->RowCount(), 1);
  clock->Advance(1000);
  uitest::Pump(2);
  EXPECT_EQ(qb->List()->RowCount(), 2) << "rebuilt at 30 s";
  // The rebuild takes the flag down, so a tick without a new push of field 230 has nothing to do.
  EXPECT_FALSE(qb->PushFlag());
  TestPacket gone(DATAKIND_SERVERSORT, std::vector<ServerSortRecord>{SortItem(230, 2, 0)});
  Push(qb, gone);
  // 14 seconds after the rebuild, one short of the shorter interval. The zero for b_ is in the
  // quotes already and the list still shows it.
  clock->Advance(14000);
  uitest::Pump(2);
  EXPECT_EQ(qb->List()->RowCount(), 2);
  clock->Advance(1000);
  uitest::Pump(2);
  ASSERT_EQ(qb->List()->RowCount(), 1) << "rebuilt at 45 s";
  EXPECT_EQ(qb->List()->Rows()[0].stock, &a_);
  TestPacket price(DATAKIND_SERVERSORT, std::vector<ServerSortRecord>{SortItem(123, 2, 999)});
  Push(qb, price);
  EXPECT_FALSE(qb->PushFlag()) << "only the tool's own field marks a push";
}

// The packets are kept before the tool is opened, because opening is what asks for them.
TEST_F(DecisionTools, PrimingAndSubscriptionsFollowEachToolsFields) {
  market_.KeepSortPacket(185, kFlowTagSHHQ, {SortItem(185, 1, 4200)});
  market_.KeepSortPacket(230, kFlowTagSZHQ, {SortItem(230, 2, 1)});
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  using Key = std::pair<int, uint32_t>;
  // For each field both markets are asked, Shanghai before Shenzhen, in the order of the tool's
  // fields.
  EXPECT_EQ(market_.historyAsked, (std::vector<Key>{{185, kFlowTagSHHQ}, {185, kFlowTagSZHQ}, {230, kFlowTagSHHQ},
                                                     {230, kFlowTagSZHQ}}));
  EXPECT_FLOAT_EQ(qb->Quotes().at(&a_).mainFunds, 4200);
  EXPECT_EQ(qb->Quotes().at(&b_).decision, 1);

  EXPECT_EQ(qb->SubscribeData(&collector_, 0), 1);
  // Two fields for two markets make four flags, then the stock shown in the panes with its two
  // kinds.
  EXPECT_EQ(collector_.items, (std::vector<std::string>{"flag SHHQ 185", "flag SZHQ 185", "flag SHHQ 230",
                                                         "flag SZHQ 230", "stock SHHQ600000 7", "stock SHHQ600000 8"}))
      << "before the first 计算 the date 0 is a past day: no rows of the list";
  Calculate(qb, kTradeDate);
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb); }));
  ASSERT_EQ(qb->List()->RowCount(), 1);
  // Clears the first subscription's items so that the comparison below sees the second alone.
  collector_.items.clear();
  qb->SubscribeData(&collector_, 0);
  // Today: the sort column's field for both markets, and the rows.
  int sortKind = 0;
  std::vector<IStockObject*> visible;
  qb->List()->GetVisibleStocksAndSortKind(&sortKind, &visible);
  // The first six items were compared one by one above and are taken over as they are; the
  // comparison is about what today adds after them. At least six must have been collected for this
  // copy.
  std::vector<std::string> today(collector_.items.begin(), collector_.items.begin() + 6);
  // A sort column without a server field gives 0 and adds no flags, so the expected list depends
  // on the column in force.
  if (sortKind) {
    today.push_back("flag SHHQ " + std::to_string(sortKind));
    today.push_back("flag SZHQ " + std::to_string(sortKind));
  }
  // One row is listed, so its stock is subscribed as a list of one, for two kinds.
  today.push_back("stocks 1 7");
  today.push_back("stocks 1 48");
  EXPECT_EQ(collector_.items, today);

  // Leaves just the requests that opening the second tool makes.
  market_.historyAsked.clear();
  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(zj);
  EXPECT_EQ(market_.historyAsked,
            (std::vector<Key>{{185, kFlowTagSHHQ}, {185, kFlowTagSZHQ}, {166, kFlowTagSHHQ}, {166, kFlowTagSZHQ},
                              {167, kFlowTagSHHQ}, {167, kFlowTagSZHQ}, {170, kFlowTagSHHQ}, {170, kFlowTagSZHQ}}));

  // The hidden test instance neither primes nor subscribes.
  market_.historyAsked.clear();
  const FlowToolMaker maker = FlowToolMakerOf(kSlotQBPool);
  IPluginWindow* probe = maker.makeHidden(CWnd::FromHandle(FrameOf(qb)->m_hWnd));
  ASSERT_TRUE(probe);
  EXPECT_TRUE(market_.historyAsked.empty());
  collector_.items.clear();
  EXPECT_EQ(static_cast<CQBPoolView*>(probe)->SubscribeData(&collector_, 0), 0);
  EXPECT_TRUE(collector_.items.empty());
  // The plug-in holds no slot for the probe, so the test releases it.
  probe->Release();
}

TEST_F(DecisionTools, FundDecisionTakesLdAndGsForTodayOnlyAndTodaysChangeInThousandths) {
  // b: 拉升 - 打压 of 40 on the two days before 0115, 10 on the day itself.
  b_.records[49] = QuillCj(20240110, {400, 0, 0, 0, 0, 0}) + QuillCj(20240111, {400, 0, 0, 0, 0, 0}) +
                   QuillCj(20240115, {100, 0, 0, 0, 0, 0});
  b_.records[33] = Wav2Cj(20240115, {{700, 200}});
  // Written before the click, since 计算 is when the thresholds are read; the view still shows 30 on
  // opening.
  std::ofstream(folder_.path() + "/Pools.ini") << "[FundPool]\nLD=50\nGS=abc\n";
  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(zj);
  EXPECT_FLOAT_EQ(zj->LiftThreshold(), 30) << "30 until the first 计算";
  Calculate(zj, 20240115);
  ASSERT_TRUE(PumpUntil([&] { return Idle(zj) && zj->List()->RowCount() == 1; }));
  EXPECT_FLOAT_EQ(zj->LiftThreshold(), 50);
  EXPECT_FLOAT_EQ(zj->FollowThreshold(), 0) << "not a number: atof gives 0";
  const DecisionResultRecord& row = zj->List()->Rows()[0];
  // The file's LD of 50 is already in force in the view here, yet the row is found with 30: the
  // file governs today's rule, not the worker's scan of a past day.
  EXPECT_EQ(row.stock, &b_) << "the past day keeps the analyzer's own 30";
  EXPECT_FLOAT_EQ(row.Float(DecisionResultRecord::kMainFunds), 500);
  EXPECT_FLOAT_EQ(row.Float(DecisionResultRecord::kSupplyDemand), 10);

  // The live rule of today.
  DecisionResultRecord rec;
  rec.stock = &b_;
  rec.SetFloat(1, 0.6f);
  rec.SetFloat(2, 60);
  rec.words[3] = DecisionResultRecord::kLiftFlag;
  DecisionQuote q;
  // 500 x 0.001 = 0.5. The scale of 7 is there to show that this field does not go through the
  // usual scaling, under which it would come out far smaller.
  TestPacket live(DATAKIND_SERVERSORT, std::vector<ServerSortRecord>{SortItem(170, 2, 500, 7), SortItem(166, 2, 1)});
  Push(zj, live);
  q = zj->Quotes().at(&b_);
  EXPECT_FLOAT_EQ(q.smoothedChange, 0.5f) << "raw x 0.001, whatever the scale";
  EXPECT_FLOAT_EQ(q.lift, 1);
  EXPECT_TRUE(zj->PushFlag());
  // Thresholds are LD 50 and GS 0. A row needs a trend that is positive and not above today's 0.5,
  // then a figure over its threshold, then today's matching push above zero: lift for flag A,
  // follow for flag B. The second case passes with 0.4, 60 > 50 and lift 1; the sixth fails LD
  // with 0 but passes on follow 1 > 0 and follow 2 today.
  const struct {
    float c1, lift, follow;
    uint32_t flags;
    float qLift, qFollow;
    bool listed;
    const char* why;
  } cases[] = {
      {0.6f, 60, 0, DecisionResultRecord::kLiftFlag, 1, 0, false, "0.6 above today's 0.5"},
      {0.4f, 60, 0, DecisionResultRecord::kLiftFlag, 1, 0, true, "lift above LD with flag A"},
      {0.4f, 40, 0, DecisionResultRecord::kLiftFlag, 1, 0, false, "40 is not above LD 50"},
      {0.4f, 60, 0, DecisionResultRecord::kLiftFlag, -1, 0, false, "today's lift must be positive"},
      {0.4f, 60, 0, DecisionResultRecord::kFollowFlag, 0, 2, true, "lift above LD with flag B and following"},
      {0.4f, 0, 1, DecisionResultRecord::kFollowFlag, 0, 2, true, "follow above GS 0 with flag B"},
      {-0.1f, 60, 0, DecisionResultRecord::kLiftFlag, 1, 0, false, "a falling trend"},
  };
  for (const auto& c : cases) {
    rec.SetFloat(1, c.c1);
    rec.SetFloat(2, c.lift);
    rec.SetFloat(3, c.follow);
    rec.words[3] = c.flags;
    q.lift = c.qLift;
    q.follow = c.qFollow;
    // The quote supplies the price of the listed row, while the trend value has to come through
    // from the worker's record unchanged.
    q.price = 12;
    DecisionResultRecord out;
    EXPECT_EQ(zj->LiveRule(rec, q, &out), c.listed) << c.why;
    if (c.listed) {
      EXPECT_FLOAT_EQ(out.Float(DecisionResultRecord::kPrice), 12);
      EXPECT_FLOAT_EQ(out.Float(1), c.c1) << "the worker's values stay";
    }
  }
}

TEST_F(DecisionTools, TheViewRecordRoundTripsAndDamagedRecordsAreRefusedWithNothingTaken) {
  CQBPoolView* qb = OpenQB();
  ASSERT_TRUE(qb);
  // Panes shown, a ratio of 0.7 and a date of its own: none of these is what a fresh view starts
  // with, so a load that does nothing cannot pass.
  Click(qb->Button(CDecisionToolView::kPanesButton));
  ::PostMessage(qb->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 200));
  ::PostMessage(qb->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(700, 200));
  ::SendMessage(qb->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 200));
  Calculate(qb, 20240110);
  ASSERT_TRUE(PumpUntil([&] { return Idle(qb); }));

  std::vector<BYTE> state(8192);
  const int n = qb->SaveState(state.data(), int(state.size()));
  // The record begins with four fixed items of 7 bytes, 28 in all, and the children's states
  // follow. The second item starts at byte 7 and its value at byte 10.
  ASSERT_GT(n, 4 * 7);
  EXPECT_EQ(state[0], 0xFF);
  EXPECT_EQ(state[7], 0xFE);
  // 20 bytes do not hold even the fixed items; the answer is -1, not a shortened record.
  EXPECT_EQ(qb->SaveState(state.data(), 20), -1) << "too small a buffer";
  std::vector<BYTE> copy(state.begin(), state.begin() + n);

  // A test instance of another view takes it with apply 0 and changes
  // nothing; every child is asked, with apply 0.
  const FlowToolMaker maker = FlowToolMakerOf(kSlotQBPool);
  auto* probe = static_cast<CQBPoolView*>(maker.makeHidden(CWnd::FromHandle(FrameOf(qb)->m_hWnd)));
  ASSERT_TRUE(probe);
  // Making the probe also makes its two charts, so they are the last two the host has listed.
  RecordingChart* probeUpper = host_.charts[host_.charts.size() - 2];
  RecordingChart* probeLower = host_.charts.back();
  EXPECT_EQ(probe->LoadState(copy.data(), n, 0), 1);
  EXPECT_EQ(probeUpper->loads, std::vector<int>{0});
  EXPECT_EQ(probeLower->loads, std::vector<int>{0});
  EXPECT_TRUE(probe->PanesHidden());
  EXPECT_FLOAT_EQ(probe->HorizontalRatio(), 0.6f);
  // The same bytes with apply 1: now the panes, the ratio and the date are taken, and the children
  // are asked again with 1.
  EXPECT_EQ(probe->LoadState(copy.data(), n, 1), 1);
  EXPECT_FALSE(probe->PanesHidden());
  EXPECT_NEAR(probe->HorizontalRatio(), 0.7f, 1e-4);
  EXPECT_EQ(probe->PickerDate(), 20240110u) << "the picker takes the date";
  EXPECT_EQ(probe->CalcDate(), 0u) << "the calculation date waits for 计算";
  EXPECT_EQ(probeLower->loads, (std::vector<int>{0, 1}));

  // The fixed items alone load.
  EXPECT_EQ(probe->LoadState(copy.data(), 28, 0), 1);
  // Damaged records: nothing applied.
  auto refused = [&](std::vector<BYTE> bad, const char* why) {
    const float before = probe->HorizontalRatio();
    EXPECT_EQ(probe->LoadState(bad.data(), int(bad.size()), 1), 0) << why;
    EXPECT_FLOAT_EQ(probe->HorizontalRatio(), before) << why;
  };
  std::vector<BYTE> bad = copy;
  bad[0] = 0xFE;
  refused(bad, "first item not 0xFF");
  bad = copy;
  bad[1] = 5;
  refused(bad, "first item of length 5");
  bad = copy;
  const float outside = 1.5f, nan = std::nanf("");
  std::memcpy(&bad[10], &outside, 4);
  refused(bad, "a ratio outside 0..1");
  // No fresh copy is needed, since the same four bytes are overwritten. NaN has a case of its own
  // because it compares false with both 0 and 1, so a test for "below 0 or above 1" would let it
  // pass.
  std::memcpy(&bad[10], &nan, 4);
  refused(bad, "a ratio that is not a number");
  bad = copy;
  bad.resize(size_t(n) - 1);
  refused(bad, "the last item runs past the end");
  bad = copy;
  bad[22] = 0xFB;
  refused(bad, "the fourth fixed item is not the panes flag");
  // The view's own items are sound here; one refusing child is enough to turn down the whole
  // record, already in the trial with apply 0.
  probeLower->loadAnswer = 0;
  EXPECT_EQ(probe->LoadState(copy.data(), n, 0), 0) << "a child that refuses";
  probe->Release();
}

TEST_F(DecisionTools, RestoringAViewOpensTheToolWithItAndTheFundToolComputesItsDate) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  host_.mainWindow = main.m_hWnd;
  CZJPoolView* zj = OpenZJ();
  ASSERT_TRUE(zj);
  Click(zj->Button(CDecisionToolView::kPanesButton));
  Calculate(zj, 20240112);
  ASSERT_TRUE(PumpUntil([&] { return Idle(zj); }));
  std::vector<BYTE> state(8192);
  // The buffer belongs to the test and outlives the view, so the state can be loaded after the
  // frame is gone.
  const int n = zj->SaveState(state.data(), int(state.size()));
  ASSERT_GT(n, 0);
  // Empties the tool's slot, so that RestoreTool has to open a new one instead of finding this
  // one.
  FrameOf(zj)->DestroyWindow();
  ASSERT_EQ(plugin_->Tool(kSlotZJPool), nullptr);

  EXPECT_EQ(plugin_->RestoreTool(0xF6, state.data(), n), 1);
  auto* restored = static_cast<CZJPoolView*>(plugin_->Tool(kSlotZJPool));
  ASSERT_TRUE(restored && restored->m_hWnd);
  EXPECT_FALSE(restored->PanesHidden());
  EXPECT_EQ(restored->PickerDate(), 20240112u);
  // Nothing clicks 计算 on the restored view: the run that sets the calculation date is started by
  // the restore itself, unlike 技术决策, where the date waits in the picker.
  ASSERT_TRUE(PumpUntil([&] { return Idle(restored); }));
  EXPECT_EQ(restored->CalcDate(), 20240112u) << "资金决策 computes the restored date";
  // Five bytes are less than one fixed item. The record has to be tried before a tool is made, so
  // the slot stays empty.
  EXPECT_EQ(plugin_->RestoreTool(0xF4, state.data(), 5), 0) << "a damaged record opens nothing";
  EXPECT_EQ(plugin_->Tool(kSlotQBPool), nullptr);
}

}  // namespace
