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
#include <map>
#include <memory>
#include <set>

#include "host_object.h"
#include "intraday_services.h"
#include "loopback_peers.h"
#include "minute_char_wnd.h"
#include "minute_line_wnd.h"
#include "profile.h"
#include "quote_fixture.h"
#include "realtime_view.h"
#include "recording_request.h"
#include "signed_on_road.h"
#include "rline_view_state.h"
#include "stock_container.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "terminal_globals.h"
#include "ui_qt.h"
#include "user_folders.h"

using namespace quotetest;

namespace {

// Paint events per widget while it runs.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++counts[o];
    return false;
  }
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

class RealTimeRoad : public SignedOnRoad {
 protected:
  void TearDown() override {
    round.stop();
    // A view deletes itself with its window.
    if (view && ::IsWindow(view->m_hWnd))
      view->DestroyWindow();
    else
      delete view;
    view = nullptr;
    top.reset();
    SignOffRoad();
    RlineViewMode = 1;
    RlineListFirst = RlineListSecond = -1;
    AfxGetProfile().SetRealTimeChartCount(1);
    WorkFolderTest::TearDown();
  }
  void StartRoad(const std::vector<std::string>& options = {}) {
    ASSERT_NO_FATAL_FAILURE(SignOnRoad(options));
    top = std::make_unique<TopWindow>(1200, 800);
  }
  void OpenView(const char* stock, int charts) {
    AfxGetProfile().SetRealTimeChartCount(1);
    ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(stock, 0));
    view = new TestView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 1200, 800}, &top->wnd, 100, nullptr));
    view->OnInitialUpdate();
    if (charts != 1) view->SetChartCount(charts);
    Pump();
  }
  // The frame's round over the view.
  void StartRound() {
    QObject::connect(&round, &QTimer::timeout, [this] {
      collector->Begin();
      view->SubscribeData(collector, 0);
      collector->Commit();
    });
    round.start(100);
  }
  CMinuteLineCtrl& LineOf(int chart) { return view->Chart(chart).Window()->LineWnd()->Line(); }

  std::unique_ptr<TopWindow> top;
  CRealTimeView* view = nullptr;
  QTimer round;
};

TEST_F(RealTimeRoad, TheMinuteReplyDrawsTheLineAndPushesMoveItRepaintingTheLineControlOnly) {
  ASSERT_NO_FATAL_FAILURE(StartRoad());
  std::string code;
  for (int i = 0; i < AfxGetStockContainer().GetSize() && code.empty(); ++i)
    if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA)
      code = AfxGetStockContainer().ElementAt(i).GetStockMarketCode();
  ASSERT_FALSE(code.empty());
  ASSERT_NO_FATAL_FAILURE(OpenView(code.c_str(), 1));
  EXPECT_EQ(view->SendMessage(WM_USER + 1, 0, 0), 0);
  int command = 0;
  view->SendMessage(WM_USER + 2, 0, LPARAM(&command));
  EXPECT_EQ(command, 32784);

  CStock* stock = view->Chart(0).GetStock();
  EXPECT_EQ(stock->GetStockMarketCode(), code);
  // The chart's window asked for the day's minutes.
  bool asked = false;
  for (const RecordingRequest::History& h : recorder->requests)
    if (h.kind == DATAKIND_MINUTE && h.code == code && h.id > 0) asked = true;
  EXPECT_TRUE(asked);
  CMinuteLineCtrl& line = LineOf(0);
  ASSERT_TRUE(RunUntil([&] { return line.GetPendingRequest() == 0 && stock->GetMinute().GetSize() > 0; }, 15000))
      << "pending " << line.GetPendingRequest();
  ASSERT_TRUE(RunUntil([&] { return !IsRectEmpty(&line.GetPriceRect()); }, 3000));

  // The line in the price pane: colour 26 near the last minute's x.
  Pump();
  const RECT p = line.GetPriceRect();
  {
    const QImage picture = wp::ui::GrabWindow(line.m_hWnd);
    const COLORREF priceColour = AfxGetProfile().GetColor(26);
    bool found = false;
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
  ASSERT_TRUE(RunUntil(
      [&] {
        const Feeds f = Collected(stock->GetStkID());
        return f.count({DATAKIND_REPORT, 0}) && f.count({DATAKIND_MINUTE, 0});
      },
      5000));

  // Pushes change the last minute and repaint the line control; the view
  // and the windows around the line do not paint for them.
  Pump();
  PaintCounter paints;
  const int count = stock->GetMinute().GetSize();
  const minute_t last = stock->GetMinute().ElementAt(count - 1);
  const size_t requests = recorder->requests.size();
  ASSERT_TRUE(RunUntil(
      [&] {
        const CMinute& m = stock->GetMinute();
        const minute_t& now = m.ElementAt(m.GetSize() - 1);
        return (m.GetSize() != count || now.m_fVolume != last.m_fVolume || now.m_fNew != last.m_fNew) &&
               paints.Of(line.m_hWnd) > 0;
      },
      15000))
      << "no push moved the line";
  Pump();
  EXPECT_GT(paints.Of(line.m_hWnd), 0);
  EXPECT_EQ(paints.Of(view->m_hWnd), 0) << "the view";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->m_hWnd), 0) << "the chart window";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->LineWnd()->m_hWnd), 0) << "the line window";
  EXPECT_EQ(paints.Of(view->Chart(0).Window()->LineWnd()->TimeAxis().m_hWnd), 0) << "the time axis";
  EXPECT_EQ(recorder->requests.size(), requests) << "a push sends no request";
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
  CRealTimeView::ChartCells(RECT{0, 0, 1200, 800}, 9, cells);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(view->Chart(i).GetStock()->GetStockMarketCode(), codes[i].c_str()) << i;
    const RECT r = view->Chart(i).GetWndRect();
    EXPECT_TRUE(EqualRect(&r, &cells[i])) << i;
    EXPECT_EQ(view->Chart(i).Window()->GetLayoutKind(), 0) << "a grid cell shows the line only";
  }
  // Activation keeps the grid.
  view->Chart(3).SetStockByMarketCode(codes[20].c_str());
  static_cast<TestView*>(view)->Activate();
  EXPECT_STREQ(view->Chart(3).GetStock()->GetStockMarketCode(), codes[20].c_str());

  view->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  Pump();
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(view->Chart(i).GetStock()->GetStockMarketCode(), codes[9 + i].c_str()) << i;
}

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
