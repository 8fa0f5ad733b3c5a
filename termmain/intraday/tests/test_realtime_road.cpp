// The real-time view on the road of the data, against the loopback sign
// centre and quote server: the view asks the server for the stock's day of
// minutes, the reply draws the line, the frame's 100 ms round subscribes
// the quotes and minutes of the shown chart, and pushes move the last point
// and the newest volume bar, repainting the line control and not the
// windows around it. Nine charts show consecutive stocks in their cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "host_object.h"
#include "intraday_services.h"
#include "list_geometry.h"
#include "loopback_peers.h"
#include "merge_packet.h"
#include "minute_char_wnd.h"
#include "minute_line_wnd.h"
#include "popup_rline_dlg.h"
#include "print.h"
#include "profile.h"
#include "quote_fixture.h"
#include "quotenet_api.h"
#include "realtime_view.h"
#include "recording_request.h"
#include "rline_corner_page.h"
#include "rline_view_state.h"
#include "signed_on_road.h"
#include "sp_time.h"
#include "stock_container.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "tab_wnd.h"
#include "tech_line_wnd.h"
#include "terminal_globals.h"
#include "ui_qt.h"
#include "user_folders.h"

using namespace quotetest;

namespace {

// Paint events per widget while it runs.
class PaintCounter : public QObject {
 public:
  // A filter on the application object sees the events of the widgets before they do, so the
  // counter needs no hook in the windows it watches.
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  // Returning false passes the event on, so the widgets still paint while they are being counted.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++counts[o];
    return false;
  }
  // A handle without a widget counts as 0, the same as a widget that has not painted since the
  // counter was made.
  int Of(HWND hwnd) {
    QWidget* w = wp::ui::WidgetOf(hwnd);
    return w ? counts[w] : 0;
  }
  std::map<QObject*, int> counts;
};

// The view as the frame activates it.
class TestView : public CRealTimeView {
 public:
  void Activate() { OnActivateView(TRUE, this, nullptr); }
};

// A test calls StartRoad first, then OpenView, and StartRound last if it needs subscriptions: the
// view is a child of the top window, and the round uses the view. The helpers use ASSERT macros,
// which leave just the helper, so callers wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
class RealTimeRoad : public SignedOnRoad {
 protected:
  void TearDown() override {
    // The timer's lambda uses the view, so it has to stop before the view goes. The view in turn
    // goes before the top window that is its parent.
    round.stop();
    // A view deletes itself with its window.
    if (view && ::IsWindow(view->m_hWnd))
      view->DestroyWindow();
    else
      delete view;
    view = nullptr;
    top.reset();
    SignOffRoad();
    // The mode, the list positions and the chart count are global and outlive the fixture; without
    // this the next test would start in the state this one left.
    RlineViewMode = 1;
    RlineListFirst = RlineListSecond = -1;
    AfxGetProfile().SetRealTimeChartCount(1);
    WorkFolderTest::TearDown();
  }
  void StartRoad(const std::vector<std::string>& options = {}) {
    ASSERT_NO_FATAL_FAILURE(SignOnRoad(options));
    top = std::make_unique<TopWindow>(1200, 800);
  }
  // The stock is made current and the count set to 1 before the view exists, since the view takes
  // its first stock from the profile. Other counts are then reached through SetChartCount, as a
  // switch on a living view.
  void OpenView(const char* stock, int charts) {
    AfxGetProfile().SetRealTimeChartCount(1);
    ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(stock, 0));
    // The window owns the view once it is created; until then the fixture does, which is why
    // TearDown has two ways to remove it.
    view = new TestView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1200, 800}, &top->wnd, 100, nullptr));
    // No frame or document creates the view here, so the first update is called by hand.
    view->OnInitialUpdate();
    if (charts != 1) view->SetChartCount(charts);
    Pump();
  }
  // The frame's round over the view.
  void StartRound() {
    // Each tick collects the wanted feeds anew between Begin and Commit. A second call would
    // connect a second lambda to the same timer, so a test starts the round once.
    QObject::connect(&round, &QTimer::timeout, [this] {
      collector->Begin();
      view->SubscribeData(collector, 0);
      collector->Commit();
    });
    round.start(100);
  }
  CMinuteLineCtrl& LineOf(int chart) { return view->Chart(chart).Window()->LineWnd()->Line(); }

  std::unique_ptr<TopWindow> top;
  // Not a smart pointer, because the view deletes itself with its window. A test that destroys the
  // window must also clear this.
  CRealTimeView* view = nullptr;
  QTimer round;
};

TEST_F(RealTimeRoad, TheMinuteReplyDrawsTheLineAndPushesMoveItRepaintingTheLineControlOnly) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  std::string code;
  // The share is looked up by type in the received stock list, so the test does not depend on a
  // particular code.
  for (int i = 0; i < AfxGetStockContainer().GetSize() && code.empty(); ++i)
    if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA)
      code = AfxGetStockContainer().ElementAt(i).GetStockMarketCode();
  ASSERT_FALSE(code.empty());
  ASSERT_NO_FATAL_FAILURE(OpenView(code.c_str(), 1));
  EXPECT_EQ(view->SendMessage(WM_USER + 1, 0, 0), 0);
  int command = 0;
  // The answer comes back through the pointer in LPARAM. SendMessage returns after the handler has
  // run, so a local variable is enough.
  view->SendMessage(WM_USER + 2, 0, LPARAM(&command));
  EXPECT_EQ(command, 32784);

  CStock* stock = view->Chart(0).GetStock();
  EXPECT_EQ(stock->GetStockMarketCode(), code);
  // The chart's window asked for the day's minutes.
  bool asked = false;
  // The recorder keeps the requests that were sent; the id above 0 tells that a request number was
  // given.
  for (const RecordingRequest::History& h : recorder->requests)
    if (h.kind == DATAKIND_MINUTE && h.code == code && h.id > 0) asked = true;
  EXPECT_TRUE(asked);
  CMinuteLineCtrl& line = LineOf(0);
  // Both conditions are needed: no pending request alone does not show that minutes arrived with
  // the reply.
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && stock->GetMinute().GetSize() > 0; }, 15000))
      << "pending " << line.GetPendingRequest();
  // The pixel search below needs the pane's rectangle, which stays empty until the control has
  // been laid out.
  ASSERT_TRUE(RunUntil([&] { return !IsRectEmpty(&line.GetPriceRect()); }, 15000));

  // The line in the price pane: colour 26 near the last minute's x.
  Pump();
  const RECT p = line.GetPriceRect();
  {
    const QImage picture = wp::ui::GrabWindow(line.m_hWnd);
    const COLORREF priceColour = AfxGetProfile().GetColor(26);
    bool found = false;
    // The search leaves out the outermost pixels of the pane and stops at the first pixel with
    // exactly the profile's colour.
    for (int x = p.left + 1; x < p.right - 1 && !found; ++x)
      for (int y = p.top + 1; y < p.bottom - 1 && !found; ++y) {
        const QColor c = picture.pixelColor(x, y);
        found = c.red() == GetRValue(priceColour) && c.green() == GetGValue(priceColour) &&
                c.blue() == GetBValue(priceColour);
      }
    EXPECT_TRUE(found) << "the price line is drawn";
  }

  // The round subscribes the chart's quotes and minutes.
  StartRound();
  // The feeds are keyed by data kind and a second number, 0 here; both must have been collected
  // for this stock.
  ASSERT_TRUE(RunUntil(
      [&] {
        const Feeds f = Collected(stock->GetStkID());
        return f.count({DATAKIND_REPORT, 0}) && f.count({DATAKIND_MINUTE, 0});
      },
      5000));

  // Pushes change the last minute and repaint the line control; the view
  // and the windows around the line do not paint for them.
  Pump();
  // The counter is made after the queue has been pumped, so paints left over from opening the view
  // do not count.
  PaintCounter paints;
  const int count = stock->GetMinute().GetSize();
  // This is a copy, not a reference: a push can change the last record in place, and a reference
  // would then compare equal to itself.
  const minute_t last = stock->GetMinute().ElementAt(count - 1);
  const size_t requests = recorder->requests.size();
  // A push either appends a minute, which changes the size, or updates the last one, which changes
  // its volume or price. The wait also asks for a paint, so data that moved without a repaint does
  // not end it.
  ASSERT_TRUE(RunUntil(
      [&] {
        const CMinute& m = stock->GetMinute();
        const minute_t& now = m.ElementAt(m.GetSize() - 1);
        return (m.GetSize() != count || now.m_fVolume != last.m_fVolume || now.m_fNew != last.m_fNew) &&
               paints.Of(line.m_hWnd) > 0;
      },
      15000))
      << "no push moved the line";
  // Paints that the push has scheduled get their turn before the counts are compared with 0; a
  // late one would otherwise be missed.
  Pump();
  EXPECT_GT(paints.Of(line.m_hWnd), 0);
  EXPECT_EQ(paints.Of(view->m_hWnd), 0) << "the view";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->m_hWnd), 0) << "the chart window";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->LineWnd()->m_hWnd), 0) << "the line window";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->LineWnd()->TimeAxis().m_hWnd), 0) << "the time axis";
  EXPECT_EQ(recorder->requests.size(), requests) << "a push sends no request";

  // The price line reaches the newest minute's x.
  {
    // With the round stopped and the queue drained, the newest record and the picture are taken
    // directly after each other, so that they show the same state.
    round.stop();
    Pump();
    const CMinute& m = stock->GetMinute();
    const minute_t newest = m.ElementAt(m.GetSize() - 1);
    const double t = double(CSPTime(newest.m_time).ToStockTimeSecOrder());
    const RECT price = line.GetPriceRect();
    // The minute's time is a count of seconds into the trading day, scaled to the pane's width by
    // the day's total of trading seconds.
    const int x = CMinuteLineCtrl::SecondToX(price, t, CSPTime::GetTradeSecondsOfOneDay());
    const QImage picture = wp::ui::GrabWindow(line.m_hWnd);
    const COLORREF priceColour = AfxGetProfile().GetColor(26);
    bool found = false;
    // One pixel of tolerance to either side covers rounding in x. The whole height is searched
    // because the expected y is not worked out here.
    for (int dx = -1; dx <= 1 && !found; ++dx)
      for (int y = price.top; y < price.bottom && !found; ++y) {
        const QColor c = picture.pixelColor(x + dx, y);
        found = c.red() == GetRValue(priceColour) && c.green() == GetGValue(priceColour) &&
                c.blue() == GetBValue(priceColour);
      }
    EXPECT_TRUE(found) << "colour 26 at x " << x << " of the minute at " << t;
  }
}

TEST_F(RealTimeRoad, NineChartsShowConsecutiveStocksInTheirCellsAndPageDownMovesNineOn) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  CSPStringArray codes;
  for (int i = 0; i < AfxGetStockContainer().GetSize() && codes.GetSize() < 30; ++i)
    codes.Add(AfxGetStockContainer().ElementAt(i).GetStockMarketCode());
  ASSERT_GE(codes.GetSize(), 20);
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockList(codes, 0, 1));
  ASSERT_NO_FATAL_FAILURE(OpenView(codes[0].c_str(), 9));
  ASSERT_EQ(view->GetChartCount(), 9);
  Pump();
  RECT cells[9];
  // The expected cells come from the function that RealTimeCells checks with fixed numbers further
  // down, applied to the view's own area.
  CRealTimeView::ChartCells(RECT{0, 0, 1200, 800}, 9, cells);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(view->Chart(i).GetStock()->GetStockMarketCode(), codes[i].c_str()) << i;
    const RECT r = view->Chart(i).GetWndRect();
    EXPECT_TRUE(EqualRect(&r, &cells[i])) << i;
    EXPECT_EQ(view->Chart(i).Window()->GetLayoutKind(), 0) << "a grid cell shows the line only";
  }
  // Activation keeps the grid.
  view->Chart(3).SetStockByMarketCode(codes[20].c_str());
  // Chart 3 was just given a stock out of sequence. If activation filled the grid again from the
  // list, it would be back at codes[3]. The cast holds because OpenView creates a TestView.
  static_cast<TestView*>(view)->Activate();
  EXPECT_STREQ(view->Chart(3).GetStock()->GetStockMarketCode(), codes[20].c_str());

  // The step counts from the grid's first stock, so chart 3 falls back into sequence: it goes from
  // codes[20] to codes[12].
  view->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  Pump();
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(view->Chart(i).GetStock()->GetStockMarketCode(), codes[9 + i].c_str()) << i;
}

// Hears the packets after the view (registered later): what came, and at
// the reset notice what the view's first chart holds then.
struct ResetSpy : PacketListener {
  // The handler captures this, so a spy must stay where it was made. Without a check set it does
  // nothing, and the spy then just records the packets it sees.
  ResetSpy() {
    target = [this](int kind, RcvDataPacket*) {
      if (kind != DATAKIND_RESET || !check) return;
      ++resets;
      check(this);
    };
  }
  int resets = 0;
  // The -1 means that the check has not run, which keeps an expected 0 from passing by default.
  int reportsAfterReset = -1;
  int minutesAfterReset = -1;
  // Set by the test and called inside the notice itself, after the reset has been counted.
  std::function<void(ResetSpy*)> check;
};

// The first match in the container's order. ADD_FAILURE is used because an ASSERT cannot stand in
// a function that returns a value; the caller goes on with an empty code.
std::string FirstOf(bool (*want)(const CStockInfo&)) {
  for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i)
    if (want(AfxGetStockContainer().ElementAt(i))) return AfxGetStockContainer().ElementAt(i).GetStockMarketCode();
  ADD_FAILURE() << "no such security in the market";
  return {};
}
bool IsShanghaiShare(const CStockInfo& i) { return i.GetType() == CStockInfo::typeshA; }
bool IsAnIndex(const CStockInfo& i) { return i.IsIndex(); }

// The layout kinds seen in these tests are 0 for the line window alone, 1 for a corner page
// without a band, 2 for the news band and 3 for the level 2 band.
TEST_F(RealTimeRoad, TheLayoutFollowsTheLevel2DataTheIndexAndTheChartCount) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  const std::string share = FirstOf(&IsShanghaiShare), index = FirstOf(&IsAnIndex);
  ASSERT_NO_FATAL_FAILURE(OpenView(share.c_str(), 1));
  CMinuteCharWnd* w = view->Chart(0).Window();
  // The kind is waited for instead of checked at once, as it depends on data that arrives after
  // the view has opened.
  ASSERT_TRUE(RunUntil([&] { return w->GetLayoutKind() == 3; }, 15000)) << "kind " << w->GetLayoutKind();
  RECT c{}, band{}, corner{};
  w->GetClientRect(&c);
  // The splitter's x is the client width times the ratio, cut to a whole pixel; the band's right
  // edge and the corner page's left edge are measured from it.
  const int split = c.left + int((c.right - c.left) * w->GetSplitRatio());
  w->Level2Sheet()->GetWindowRect(&band);
  // GetWindowRect answers in screen coordinates, while the expected edges are relative to the
  // chart window.
  w->ScreenToClient(&band);
  EXPECT_EQ(band.left, c.left + 60);
  EXPECT_EQ(band.top, c.bottom - 157);
  EXPECT_EQ(band.right, split - 45);
  EXPECT_FALSE(w->NewsSheet()->IsWindowVisible());
  static_cast<CWnd*>(w->CornerPage())->GetWindowRect(&corner);
  w->ScreenToClient(&corner);
  EXPECT_EQ(corner.left, split + 1);

  // The splitter stops 100 pixels from either edge.
  w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(split, 100));
  // The pointer at x 5 would leave the left side almost no width, so the splitter stays at 100.
  w->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 100));
  EXPECT_EQ(w->SplitX(), c.left + 100);
  w->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.right - 2, 100));
  // One pixel of difference is allowed on this side.
  EXPECT_NEAR(w->SplitX(), c.right - 100, 1);
  w->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.right - 2, 100));
  // The same kind of move after the release must change nothing, although x 300 lies within the
  // permitted range.
  w->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 100));
  EXPECT_NEAR(w->SplitX(), c.right - 100, 1) << "the drag ended";

  // An index: the corner page without a band.
  view->Chart(0).SetStockByMarketCode(index.c_str());
  // No wait is needed here: the new stock's layout is in place when SetStockByMarketCode returns.
  EXPECT_EQ(w->GetLayoutKind(), 1);
  EXPECT_FALSE(w->Level2Sheet()->IsWindowVisible());
  EXPECT_FALSE(w->NewsSheet()->IsWindowVisible());
  // Four charts: the line window only, whatever the stock.
  view->SetChartCount(4);
  Pump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view->Chart(i).Window()->GetLayoutKind(), 0) << i;
}

// The counterpart of the test above: the same kind of share, with a server started without the
// level 2 data sets, ends in kind 2 instead of 3.
TEST_F(RealTimeRoad, WithoutLevel2DataAShareGetsTheNewsBand) {
  ASSERT_NO_FATAL_FAILURE(StartRoad({"--datasets", kWithoutLevel2}));
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CMinuteCharWnd* w = view->Chart(0).Window();
  ASSERT_TRUE(RunUntil([&] { return w->GetLayoutKind() == 2; }, 15000)) << "kind " << w->GetLayoutKind();
  EXPECT_TRUE(w->NewsSheet()->IsWindowVisible());
  EXPECT_FALSE(w->Level2Sheet()->IsWindowVisible());
}

TEST_F(RealTimeRoad, KeysMoveTheCrossHairTheTimeAxisTagAndThePanesTogether) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CRlineChartHost& chart = view->Chart(0);
  CMinuteLineCtrl& line = LineOf(0);
  // More than five minutes leave room for the steps to the left and right below without reaching
  // an end of the data.
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && chart.GetStock()->GetMinute().GetSize() > 5; },
                       15000));
  CMinuteLineWnd* lineWnd = chart.Window()->LineWnd();
  const int last = chart.LastMinute();
  ASSERT_GT(last, 0);
  // Gathers the cursor minute of the line, the time axis and the panes on show into one list.
  // Comparing it with the list from all() checks in a single step that they agree.
  auto minutes = [&] {
    std::vector<int> m = {line.GetCursorMinute(), lineWnd->AxisPainter()->GetMinute()};
    for (UINT i : lineWnd->ShownPanes()) m.push_back(lineWnd->Pane(int(i))->GetCursorMinute());
    return m;
  };
  auto all = [&](int m) {
    std::vector<int> want(2 + lineWnd->ShownPanes().size(), m);
    return want;
  };
  ASSERT_EQ(line.GetCursorMinute(), -1);
  view->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(minutes(), all(last)) << "no cursor: Left goes to the last minute";
  view->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(minutes(), all(last - 1));
  // Home and End land on the first and the last minute record.
  const int first = chart.MinuteOfIndex(0);
  ASSERT_GE(first, 0);
  view->SendMessage(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(minutes(), all(first));
  EXPECT_EQ(chart.GetCursor(), 0);
  view->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  // The line, axis and panes move on by one minute while the chart's index goes from 0 to 1.
  EXPECT_EQ(minutes(), all(first + 1));
  EXPECT_EQ(chart.GetCursor(), 1);
  view->SendMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(minutes(), all(last));
  EXPECT_EQ(chart.GetCursor(), chart.GetStock()->GetMinute().GetSize() - 1);
  // Escape takes the cursor away, and -1 stands for that in the minute as well as in the index.
  view->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(minutes(), all(-1));
  EXPECT_EQ(chart.GetCursor(), -1);
  // Up and Down page the side lists, which a chart with a corner page has
  // none of: nothing moves.
  view->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(minutes(), all(-1));
}

TEST_F(RealTimeRoad, TheVolumeRatioPaneTakesAFifthClosesByItsButtonAndTheProfileFollows) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  // This is a reference into the profile, so the changes apply directly. It has to be filled
  // before OpenView, because the line window takes its panes from it when it opens.
  CSPDWordArray& shown = AfxGetProfile().GetRealTimeTechsShow("MainRline");
  shown.RemoveAll();
  shown.Add(1);
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CMinuteLineWnd* lineWnd = view->Chart(0).Window()->LineWnd();
  ASSERT_EQ(lineWnd->ShownPanes(), std::vector<UINT>{1});
  Pump();
  CTechLineWnd* pane = lineWnd->Pane(1);
  ASSERT_TRUE(pane && pane->IsWindowVisible());
  EXPECT_STREQ(pane->GetTechName(), "量比指标");
  RECT c{}, r{};
  lineWnd->GetClientRect(&c);
  pane->GetWindowRect(&r);
  lineWnd->ScreenToClient(&r);
  const int band = c.bottom - 36;
  EXPECT_EQ(r.bottom, band);
  // The pane gets a fifth of the height above the 36 pixel strip at the bottom: a client area 636
  // high leaves 600, and the pane takes 120 of it.
  EXPECT_EQ(r.bottom - r.top, int((band - c.top) * 0.2));

  // Its close button, at the top of the right axis strip: the press does
  // nothing, the release closes the pane.
  RECT pc{};
  pane->GetClientRect(&pc);
  // The point lies 35 pixels in from the pane's right edge and 10 below its top, in the pane's own
  // client coordinates as mouse messages require.
  const LPARAM middle = MAKELPARAM(pc.right - 35, pc.top + 10);
  pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
  EXPECT_EQ(lineWnd->ShownPanes(), std::vector<UINT>{1});
  pane->SendMessage(WM_LBUTTONUP, 0, middle);
  EXPECT_TRUE(lineWnd->ShownPanes().empty());
  EXPECT_FALSE(pane->IsWindowVisible());
  // Closing the pane also removes it from the profile, so it would not come back with the next
  // view.
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("MainRline", FALSE).GetSize(), 0);
  // The tab brings it back, 量能指标 clears it.
  NMHDR header{lineWnd->Tabs().m_hWnd, CMinuteLineWnd::kTabStripId, UINT(TCN_SELCHANGE)};
  // Selecting a tab from code sends no TCN_SELCHANGE, so the test sends the notification that a
  // click would have caused.
  lineWnd->Tabs().SetCurSel(1);
  lineWnd->SendMessage(WM_NOTIFY, CMinuteLineWnd::kTabStripId, LPARAM(&header));
  EXPECT_EQ(lineWnd->ShownPanes(), std::vector<UINT>{1});
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("MainRline", FALSE).GetSize(), 1);
  lineWnd->Tabs().SetCurSel(0);
  lineWnd->SendMessage(WM_NOTIFY, CMinuteLineWnd::kTabStripId, LPARAM(&header));
  EXPECT_TRUE(lineWnd->ShownPanes().empty());
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("MainRline", FALSE).GetSize(), 0);
}

TEST_F(RealTimeRoad, ASavedStateRestoresCountModeStocksSplitAndPanesInAFreshView) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  const std::string share = FirstOf(&IsShanghaiShare);
  CSPDWordArray& shown = AfxGetProfile().GetRealTimeTechsShow("MainRline");
  shown.RemoveAll();
  shown.Add(1);
  ASSERT_NO_FATAL_FAILURE(OpenView(share.c_str(), 1));
  ASSERT_EQ(view->Chart(0).Window()->LineWnd()->ShownPanes(), std::vector<UINT>{1});
  view->Chart(0).Window()->SetSplitRatio(0.6f);
  // The buffer is larger than needed; the return value n is the record's real length, and loading
  // uses that.
  std::vector<BYTE> state(4096);
  const int n = view->SaveState(state.data(), int(state.size()));
  ASSERT_GT(n, 0);
  // Cut anywhere, the record does not fit or does not load.
  EXPECT_EQ(view->SaveState(state.data(), 2), -1);
  // A failed save is told by -1. The temporary vector lives until the end of the whole expression,
  // so its pointer is valid during the call.
  EXPECT_EQ(view->SaveState(std::vector<BYTE>(40).data(), 40), -1);
  for (int cut : {1, 2, 3, 20, 30, n - 1}) {
    // The piece is copied into a vector of exactly its length, so the loader is not handed a
    // buffer that still holds the rest of the record behind the cut.
    std::vector<BYTE> copy(state.begin(), state.begin() + cut);
    EXPECT_FALSE(view->LoadState(copy.data(), cut, FALSE)) << cut;
  }
  // Destroying the window deletes the view, so the pointer is just cleared and not deleted.
  view->DestroyWindow();
  view = nullptr;
  // The current stock and the pane list are changed on purpose: what the new view shows after
  // loading can then come from the record alone.
  AfxGetProfile().SetCurrentStockByMarketStkCode(FirstOf(&IsAnIndex).c_str(), 0);
  AfxGetProfile().GetRealTimeTechsShow("MainRline").RemoveAll();

  view = new TestView;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1200, 800}, &top->wnd, 100, nullptr));
  // With FALSE as the last argument the record is merely checked, and the result tells whether it
  // could be applied.
  EXPECT_TRUE(view->LoadState(state.data(), n, FALSE)) << "the check";
  EXPECT_STRNE(view->Chart(0).GetStock()->GetStockMarketCode(), share.c_str()) << "without apply nothing changes";
  ASSERT_TRUE(view->LoadState(state.data(), n, TRUE));
  EXPECT_EQ(view->GetChartCount(), 1);
  EXPECT_EQ(view->GetViewMode(), 1);
  EXPECT_EQ(view->Chart(0).GetStock()->GetStockMarketCode(), share);
  EXPECT_FLOAT_EQ(view->Chart(0).Window()->GetSplitRatio(), 0.6f);
  EXPECT_EQ(view->Chart(0).Window()->LineWnd()->ShownPanes(), std::vector<UINT>{1});
  // The panes return to the profile as well as to the window, after the list was emptied above.
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("MainRline", FALSE).GetSize(), 1);
}

TEST_F(RealTimeRoad, AResetPacketClearsTheDayAndRepaints) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CStock* stock = view->Chart(0).GetStock();
  CMinuteLineCtrl& line = LineOf(0);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && stock->GetMinute().GetSize() > 0; }, 15000));
  // A reset without a packet is taken without reading one.
  view->SendMessage(RegisterWindowMessage(kStkReceiverDataMessage), DATAKIND_RESET, 0);
  // SendMessage has run the handler by the time it returns, so the empty day can be checked
  // without waiting.
  EXPECT_EQ(stock->GetMinute().GetSize(), 0);
  // The server's next day: its reset notice reaches the view, which
  // clears the stock's day and repaints the line.
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0; }, 15000));
  ResetSpy spy;
  // The sizes are read inside the notice. Once control is back in the test, new pushes could
  // already have put data into the cleared stock.
  spy.check = [&](ResetSpy* s) {
    s->reportsAfterReset = stock->GetReport().GetSize();
    s->minutesAfterReset = stock->GetMinute().GetSize();
  };
  // Registered with the single kind 0, a listener here hears packets of different kinds: resets,
  // replies and pushes.
  const int all[] = {0};
  real->RegisterReceiver(spy.GetSafeHwnd(), all, 1);
  StartRound();
  // A report must be there before the reset, or finding none afterwards would prove nothing.
  ASSERT_TRUE(RunUntil([&] { return stock->GetReport().GetSize() > 0; }, 15000));
  Pump();
  // The signal goes to the quote server's process and makes it begin its next day, which sends the
  // notice to its clients.
  ASSERT_EQ(::kill(peers.quote.pid(), SIGUSR1), 0);
  ASSERT_TRUE(RunUntil([&] { return spy.resets > 0; }, 15000)) << "the reset notice";
  // A 0 here also proves that the check ran, since the spy starts with -1.
  EXPECT_EQ(spy.reportsAfterReset, 0);
  EXPECT_EQ(spy.minutesAfterReset, 0);
  // The spy is a local object, so it is unregistered before it goes out of scope.
  real->UnregisterReceiver(spy.GetSafeHwnd(), all, 1);
}

TEST_F(RealTimeRoad, AReplyCutIntoPartsArrivesWholeAndClearsThePendingRequest) {
  // The server's clock stands at 10:00: thirty minutes, in parts of ten.
  ASSERT_NO_FATAL_FAILURE(StartRoad({"--part-records", "10"}));
  // The spy is registered before the view opens and sends its request, so the reply cannot pass
  // unheard. It has no check, because just its list of seen packets is used.
  ResetSpy spy;
  const int all[] = {0};
  real->RegisterReceiver(spy.GetSafeHwnd(), all, 1);
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CStock* stock = view->Chart(0).GetStock();
  CMinuteLineCtrl& line = LineOf(0);
  int id = 0;
  // The loop keeps the id of the last minute request recorded; the packets are matched against it
  // below.
  for (const RecordingRequest::History& h : recorder->requests)
    if (h.kind == DATAKIND_MINUTE) id = h.id;
  ASSERT_GT(id, 0);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0; }, 15000));
  int replies = 0;
  for (const PacketListener::Seen& s : spy.seen)
    if (s.requestId == uint32_t(id)) {
      ++replies;
      EXPECT_GT(s.count, 10u) << "more minutes than one part holds";
    }
  // The parts are joined before listeners are called: one packet with more than ten records, where
  // the server sends ten in a part.
  EXPECT_EQ(replies, 1) << "one packet";
  EXPECT_GT(stock->GetMinute().GetSize(), 10);
  real->UnregisterReceiver(spy.GetSafeHwnd(), all, 1);
}

TEST_F(RealTimeRoad, ASimpleChartOnAPastDayShowsThatDayAndIgnoresPushes) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  // Two charts are opened because the test needs one in simple mode, which the second chart is.
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 2));
  CRlineChartHost& chart = view->Chart(1);
  CStock* stock = chart.GetStock();
  ASSERT_TRUE(chart.IsSimpleMode());
  // Seven days back, then further back while it is a weekend. GetDayOfWeek counts Sunday as 1 and
  // Saturday as 7, so from a Sunday the loop takes two steps and ends on Friday.
  CSPTime day(int64_t(CSPTime::GetCurrentTime().GetTime()) - 7 * 86400);
  while (day.GetDayOfWeek() == 1 || day.GetDayOfWeek() == 7) day = CSPTime(day.GetTime() - 86400);
  // Year, month and day become one decimal number, so the 5th of March gives a number ending in
  // 0305. ToStockTimeDay answers in the same form.
  const int date = day.GetYear() * 10000 + day.GetMonth() * 100 + day.GetDay();
  chart.SetLinkMode(date);
  CMinuteLineCtrl& line = LineOf(1);
  EXPECT_EQ(line.GetHistoryDate(), date);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && stock->GetMinute().GetSize() > 0; }, 15000));
  const minute_t first = stock->GetMinute().ElementAt(0);
  EXPECT_EQ(int(CSPTime(first.m_time).ToStockTimeDay()), date);
  const int count = stock->GetMinute().GetSize();
  // Pushes of the live day go by it.
  StartRound();
  // The condition is never true, so this simply runs the event loop for 1.5 seconds, about fifteen
  // rounds of subscribing, in which pushes could arrive.
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(stock->GetMinute().GetSize(), count);
  // The size alone would not show a last record that was overwritten by the live day, so its date
  // is checked too.
  EXPECT_EQ(int(CSPTime(stock->GetMinute().ElementAt(count - 1).m_time).ToStockTimeDay()), date);
}

// The minute line control among a window's descendants.
CMinuteLineCtrl* LineIn(HWND parent) {
  CMinuteLineCtrl* found = nullptr;
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM out) {
        // A child without a permanent object gives null, and the dynamic_cast of null is null
        // again, so such windows are passed over.
        auto* line = dynamic_cast<CMinuteLineCtrl*>(CWnd::FromHandlePermanent(child));
        // The callback has no captures and hands its find back through LPARAM. Returning FALSE
        // then ends the enumeration at the first line control.
        if (line) *reinterpret_cast<CMinuteLineCtrl**>(out) = line;
        return line ? FALSE : TRUE;
      },
      LPARAM(&found));
  return found;
}

TEST_F(RealTimeRoad, ThePopUpMinuteChartReceivesTheDaysMinutesItAskedFor) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  IStockObject* object = GetStkReceiver()->GetStockByMarketCode(FirstOf(&IsShanghaiShare).c_str());
  ASSERT_NE(object, nullptr);
  // The id is read while the object is still held; Release gives up the reference, and the pointer
  // is not used afterwards.
  const int id = int(object->GetStkID());
  object->Release();
  CSPTime day(int64_t(CSPTime::GetCurrentTime().GetTime()) - 7 * 86400);
  while (day.GetDayOfWeek() == 1 || day.GetDayOfWeek() == 7) day = CSPTime(day.GetTime() - 86400);
  const int date = day.GetYear() * 10000 + day.GetMonth() * 100 + day.GetDay();

  CPopupRlineDlg dlg(&top->wnd);
  ASSERT_TRUE(dlg.Create());
  dlg.SetDate(date);
  dlg.SetStock(id);
  CMinuteLineCtrl* line = LineIn(dlg.GetSafeHwnd());
  ASSERT_NE(line, nullptr);
  // The dialog has handed its day on to the chart inside it.
  EXPECT_EQ(line->GetHistoryDate(), date);
  ASSERT_TRUE(RunUntil([&] { return line->GetPendingRequest() == 0 && line->GetStock()->GetMinute().GetSize() > 0; },
                       15000))
      << "the reply reaches the dialog's chart";
  const CMinute& minutes = line->GetStock()->GetMinute();
  EXPECT_EQ(int(CSPTime(minutes.ElementAt(0).m_time).ToStockTimeDay()), date);
  // The first and the last record are both checked, so a reply that runs into another day would
  // show.
  EXPECT_EQ(int(CSPTime(minutes.ElementAt(minutes.GetSize() - 1).m_time).ToStockTimeDay()), date);
  // The window is closed here, while the dialog object and its parent both still exist.
  dlg.DestroyWindow();
}

TEST_F(RealTimeRoad, APushRepaintsTheCellsOfItsStocksAndNoOther) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  CSPStringArray codes;
  for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i)
    if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA)
      codes.Add(AfxGetStockContainer().ElementAt(i).GetStockMarketCode());
  ASSERT_GE(codes.GetSize(), 9);
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockList(codes, 0, 1));
  ASSERT_NO_FATAL_FAILURE(OpenView(codes[0].c_str(), 9));
  // The replies to the charts' own requests have to be in first, as they repaint cells too and
  // would be mistaken for pushes.
  for (int i = 0; i < 9; ++i)
    ASSERT_TRUE(RunUntil([&] { return LineOf(i).GetPendingRequest() == 0; }, 15000)) << i;
  StartRound();
  // Cell 5 stands for the grid: once its stock has feeds, the round has reached the charts.
  ASSERT_TRUE(RunUntil([&] { return !Collected(view->Chart(5).GetStock()->GetStkID()).empty(); }, 5000));
  Pump();
  // What the pushes named, cell by cell, while the paints are counted.
  PacketListener pushes;
  std::set<int> pushedCells;
  // Packets with a request number are replies and are left out. Reports and minutes carry the
  // stock's key in their records; for other kinds the key is null and the cell loop does not run.
  pushes.target = [&](int kind, RcvDataPacket* p) {
    if (!p || p->m_nRequestId) return;
    for (uint32_t r = 0; r < p->m_nCount; ++r) {
      const char* key = kind == DATAKIND_REPORT   ? PacketRecords<report_t>(p)[r].m_szCode
                        : kind == DATAKIND_MINUTE ? PacketRecords<minute_t>(p)[r].m_szCode
                                                  : nullptr;
      for (int i = 0; key && i < 9; ++i)
        if (StockKeyMatches(*view->Chart(i).GetStock(), key)) pushedCells.insert(i);
    }
  };
  const int all[] = {0};
  real->RegisterReceiver(pushes.GetSafeHwnd(), all, 1);
  // Paints are counted from after the listener is registered, so the push behind a counted paint
  // has been heard.
  PaintCounter paints;
  ASSERT_TRUE(RunUntil([&] { return pushedCells.count(5) && paints.Of(LineOf(5).m_hWnd) > 0; }, 15000))
      << "no push for cell 5";
  real->UnregisterReceiver(pushes.GetSafeHwnd(), all, 1);
  Pump();
  // The check goes one way: a painted cell must have been named by a push, but a named cell need
  // not have painted.
  for (int i = 0; i < 9; ++i)
    if (paints.Of(LineOf(i).m_hWnd) > 0) EXPECT_TRUE(pushedCells.count(i)) << "cell " << i << " painted unpushed";
  EXPECT_EQ(paints.Of(view->m_hWnd), 0) << "the view";
  for (int i = 0; i < 9; ++i) EXPECT_EQ(paints.Of(view->Chart(i).Window()->m_hWnd), 0) << "the window of cell " << i;
}

TEST_F(RealTimeRoad, TheTickDetailsAskForTheTicksAndTheKeysPageThem) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CStock* stock = view->Chart(0).GetStock();
  CMinuteLineCtrl& line = LineOf(0);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0; }, 15000));
  // The requests made while the view opened are dropped, so the single one expected below comes
  // from the change of mode.
  recorder->Clear();
  view->SetViewMode(2);
  ASSERT_EQ(recorder->requests.size(), 1u);
  EXPECT_EQ(recorder->requests[0].kind, DATAKIND_TRADE);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && stock->GetTrade().GetSize() > 0; }, 15000));
  // The round now subscribes the ticks, not the minutes.
  StartRound();
  ASSERT_TRUE(RunUntil([&] { return Collected(stock->GetStkID()).count({DATAKIND_TRADE, 0}) > 0; }, 5000));
  // The minutes have left the subscription and not just been joined by the ticks.
  EXPECT_EQ(Collected(stock->GetStkID()).count({DATAKIND_MINUTE, 0}), 0u);
  round.stop();
  // A page smaller than the ticks: Page Up pages back, Page Down on.
  const int page = line.ListPage();
  const int count = stock->GetTrade().GetSize();
  // With no more ticks than fit on one page there is nothing to turn, so the page keys are tried
  // just when the count exceeds it.
  if (count > page) {
    // Drawing the list sets the global RlineListFirst, which the next line reads as the place to
    // page from.
    line.RedrawNow(0);
    const int last = RlineListFirst;
    view->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(RlineListFirst, ListPagedUp(last, count, page));
    view->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
    // Page Down has to leave the position that Page Up reached; the exact new position is not
    // checked.
    EXPECT_NE(RlineListFirst, ListPagedUp(last, count, page));
  }
  EXPECT_STREQ(view->Chart(0).GetStock()->GetStockMarketCode(), stock->GetStockMarketCode())
      << "in the lists the page keys page, they do not change the stock";
  view->SetViewMode(1);
}

TEST_F(RealTimeRoad, TheWheelAndEnterActOnlyForTheActiveView) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  CSPStringArray codes;
  for (int i = 0; i < 5; ++i) codes.Add(AfxGetStockContainer().ElementAt(i).GetStockMarketCode());
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockList(codes, 0, 1));
  ASSERT_NO_FATAL_FAILURE(OpenView(codes[0].c_str(), 1));
  // The services below capture this by reference, so assigning it later changes which view counts
  // as active without installing them again.
  CView* active = nullptr;
  int klines = 0;
  IntradayServices& s = GetIntradayServices();
  s.activeView = [&] { return active; };
  s.showKLineView = [&] {
    ++klines;
    return TRUE;
  };
  // The wheel's distance is in the high word of WPARAM; -120 is one notch towards the user, and
  // 120 further down is one notch away.
  MSG wheel{view->m_hWnd, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, uint16_t(-120))), 0};
  // An inactive view reports the message as not handled and keeps its stock.
  EXPECT_FALSE(view->PreTranslateMessage(&wheel)) << "not the active view";
  EXPECT_STREQ(view->Chart(0).GetStock()->GetStockMarketCode(), codes[0].c_str());
  active = view;
  EXPECT_TRUE(view->PreTranslateMessage(&wheel));
  EXPECT_STREQ(view->Chart(0).GetStock()->GetStockMarketCode(), codes[1].c_str()) << "the wheel down: next stock";
  MSG up{view->m_hWnd, WM_MOUSEWHEEL, WPARAM(MAKELONG(0, 120)), 0};
  EXPECT_TRUE(view->PreTranslateMessage(&up));
  EXPECT_STREQ(view->Chart(0).GetStock()->GetStockMarketCode(), codes[0].c_str());
  MSG enter{view->m_hWnd, WM_KEYDOWN, VK_RETURN, 0};
  EXPECT_TRUE(view->PreTranslateMessage(&enter));
  EXPECT_EQ(klines, 1);
  CStockInfo current;
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  // Enter also makes the chart's stock the profile's current one, where the other view can find
  // it.
  EXPECT_STREQ(current.GetStockMarketCode(), codes[0].c_str());
  // The services are global and their lambdas refer to locals of this test, so they are put back
  // before those locals are gone.
  ResetIntradayServices();
}

TEST_F(RealTimeRoad, TheIndicatorSheetIsHandedTheListAndItsChoiceShowsThePanes) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  CSPDWordArray& shown = AfxGetProfile().GetRealTimeTechsShow("MainRline");
  shown.RemoveAll();
  ASSERT_NO_FATAL_FAILURE(OpenView(FirstOf(&IsShanghaiShare).c_str(), 1));
  CMinuteLineWnd* lineWnd = view->Chart(0).Window()->LineWnd();
  ASSERT_TRUE(lineWnd->ShownPanes().empty());
  struct Call {
    UINT caption;
    int group;
    BOOL first;
    std::vector<DWORD> ids;
  };
  std::vector<Call> calls;
  BOOL answer = FALSE;
  // This stands in for the sheet. It notes the list as it was handed over, then writes a choice
  // even when it answers FALSE, so the first round shows that a cancelled choice is dropped.
  GetIntradayServices().selectIndicators = [&](CWnd*, UINT caption, int group, BOOL first, std::vector<DWORD>& ids) {
    calls.push_back({caption, group, first, ids});
    ids = {1};
    return answer;
  };
  view->OpenTechSelector();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, 61205u) << "选择指标";
  EXPECT_EQ(calls[0].group, 1);
  EXPECT_FALSE(calls[0].first) << "no pane clicked yet";
  EXPECT_TRUE(calls[0].ids.empty());
  EXPECT_TRUE(lineWnd->ShownPanes().empty()) << "cancelled: nothing changes";
  // The lambda reads answer by reference, so the second opening counts as confirmed.
  answer = TRUE;
  view->OpenTechSelector();
  EXPECT_EQ(lineWnd->ShownPanes(), std::vector<UINT>{1});
  EXPECT_EQ(AfxGetProfile().GetRealTimeTechsShow("MainRline", FALSE).GetSize(), 1);
  ResetIntradayServices();
}

TEST_F(RealTimeRoad, PrintingPutsEachChartOnItsCellOfThePageAndLeavesTheWindowsWhereTheyAre) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  CSPStringArray codes;
  for (int i = 0; i < 4; ++i) codes.Add(AfxGetStockContainer().ElementAt(i).GetStockMarketCode());
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockList(codes, 0, 1));
  ASSERT_NO_FATAL_FAILURE(OpenView(codes[0].c_str(), 4));
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(RunUntil([&] { return LineOf(i).GetPendingRequest() == 0; }, 15000)) << i;
  // The charts are drawn once with their data before the window rectangles are noted and the page
  // is made.
  view->RedrawWindow();
  Pump();
  RECT before[4];
  for (int i = 0; i < 4; ++i) view->Chart(i).Window()->GetWindowRect(&before[i]);

  // The page: each cell of the 1020 x 586 page shows its chart's picture.
  CPrintInfo info;
  info.m_bPreview = TRUE;
  const QImage page = wp::ui::PreviewPage(*view, info, 1, 96);
  ASSERT_FALSE(page.isNull());
  RECT cells[9];
  CRealTimeView::ChartCells(RECT{0, 0, 1020, 586}, 4, cells);
  // The smaller of the two ratios keeps the whole page inside the picture: 2040 by 1000 gives 2.0
  // and about 1.71, so 1.71 is used for both directions.
  const double scale = std::min(page.width() / 1020.0, page.height() / 586.0);
  for (int i = 0; i < 4; ++i) {
    // The checked area lies 4 pixels inside the cell on all sides, so a line along the cell's edge
    // does not pass for a chart.
    const QRect cell(int(cells[i].left * scale) + 4, int(cells[i].top * scale) + 4,
                     int((cells[i].right - cells[i].left) * scale) - 8, int((cells[i].bottom - cells[i].top) * scale) - 8);
    EXPECT_FALSE(Blank(page, cell, RGB(255, 255, 255))) << "cell " << i;
  }
  for (int i = 0; i < 4; ++i) {
    RECT after{};
    view->Chart(i).Window()->GetWindowRect(&after);
    EXPECT_TRUE(::EqualRect(&after, &before[i])) << "window " << i << " moved";
  }

  // The print command writes the page to the file the dialog names.
  static std::string output;
  // The string is static so that the hook below can use it without a capture.
  output = work.path() + "/realtime.pdf";
  // The hook takes the dialog's place: it fills in the output file and answers TRUE, as if the
  // user had confirmed.
  wp::ui::SetPrintDialogHook([](CWnd*, CPrintInfo& i) -> BOOL {
    i.m_strOutputFile = output.c_str();
    return TRUE;
  });
  view->SendMessage(WM_COMMAND, CRealTimeView::ID_FILE_PRINT, 0);
  wp::ui::SetPrintDialogHook(nullptr);
  // Asking for the size of a missing file would throw, so a missing file counts as 0 and fails the
  // comparison. The limit of 1000 bytes rules out an empty file.
  EXPECT_GT(std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0, 1000u);
}

// Cells run down a column before the next begins, and edges are products cut to whole pixels, so
// neighbours share them and nothing is left over. For nine cells in 101 by 91 the columns part at
// 101 / 3 = 33 and 202 / 3 = 67, the rows at 30 and 60. Two charts lie one above the other, six
// make two columns of three, and for a count of 3 the first cell covers the whole area.
TEST(RealTimeCells, EachCountCutsTheAreaColumnByColumn) {
  const RECT a{0, 0, 101, 91};
  RECT c[9];
  const struct {
    int count, index;
    RECT expected;
  } cases[] = {
      {1, 0, {0, 0, 101, 91}},   {2, 0, {0, 0, 101, 45}},  {2, 1, {0, 45, 101, 91}}, {4, 1, {0, 45, 50, 91}},
      {4, 2, {50, 0, 101, 45}},  {6, 2, {0, 60, 50, 91}},  {6, 3, {50, 0, 101, 30}}, {9, 4, {33, 30, 67, 60}},
      {9, 8, {67, 60, 101, 91}}, {3, 0, {0, 0, 101, 91}},
  };
  for (const auto& k : cases) {
    CRealTimeView::ChartCells(a, k.count, c);
    EXPECT_TRUE(EqualRect(&c[k.index], &k.expected))
        << k.count << "/" << k.index << ": " << c[k.index].left << "," << c[k.index].top << "," << c[k.index].right
        << "," << c[k.index].bottom;
  }
}

}  // namespace
