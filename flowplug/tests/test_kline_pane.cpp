// The K-line pane over the recording chart that the test host makes for
// it: what it forwards, what it answers without a chart, the zoom keys of
// linked panes and the chart's end with the pane.
#include <gtest/gtest.h>

#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "kline_pane_wnd.h"
#include "profile.h"
#include "ui_qt.h"

namespace {

// Runs K-line panes inside a plain owner window, with the plug-in initialized on a test host that
// makes a recording chart for each pane unless told not to. Pane creates a pane, and its chart is
// added to the host's list in creation order; Press sends a key through the message loop. The
// tests compare what the recording charts saw with what the pane answered. Panes are locals of the
// tests, so they are gone before TearDown destroys the owner and shuts the plug-in down.
class KLinePane : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = static_cast<CFundFlowPlugin*>(static_cast<IPlugin*>(new CFundFlowPlugin));
    ASSERT_EQ(plugin_->Initialize(&host_), 1);
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    owner_.DestroyWindow();
    plugin_->Shutdown();
    plugin_->Release();
  }
  std::unique_ptr<CKLinePaneWnd> Pane(const char* name, int flag, const CRect& at) {
    auto pane = std::make_unique<CKLinePaneWnd>(&owner_, name, flag);
    EXPECT_TRUE(pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, at, &owner_, 100));
    return pane;
  }
  // The key is posted, not sent, so that it passes through the message loop, where keys can be
  // filtered before they are dispatched. Several rounds of pumping let messages posted by the
  // first handlers arrive too.
  static void Press(HWND target, int key) {
    ::SetFocus(target);
    ::PostMessage(target, WM_KEYDOWN, WPARAM(key), 0);
    for (int i = 0; i < 3; ++i) wp::PumpMessages();
  }

  FlowTestHost host_;
  CFundFlowPlugin* plugin_ = nullptr;
  CWnd owner_;
};

TEST_F(KLinePane, WithoutAChartItAnswersItsDefaultsAndPaintsItsBackground) {
  // Must be set before the pane is created, since the chart is made along with it.
  host_.makeCharts = false;
  auto pane = Pane("ZJPool_KLINE", 1, CRect(0, 0, 120, 80));
  EXPECT_EQ(pane->Chart(), nullptr);
  FlowStock stock;
  EXPECT_EQ(pane->SetStock(&stock), 0);
  EXPECT_EQ(pane->GetStock(), nullptr);
  EXPECT_EQ(pane->SaveState(nullptr, 0), -1);
  EXPECT_EQ(pane->LoadState(nullptr, 0, 1), 1);
  EXPECT_EQ(pane->AddTech(3, 1), 0);
  // These two return nothing; with no chart they simply have to do no harm.
  pane->SetChartMode(1);
  pane->PostToChart(WM_USER, 0);
  // Paints at once, so that the grabbed image shows the finished background.
  pane->UpdateWindow();
  const QImage image = wp::ui::GrabWindow(pane->m_hWnd);
  ASSERT_FALSE(image.isNull());
  const COLORREF want = AfxGetProfile().GetColor(15);
  const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
  EXPECT_EQ(got.red(), GetRValue(want));
  EXPECT_EQ(got.green(), GetGValue(want));
  EXPECT_EQ(got.blue(), GetBValue(want));
}

TEST_F(KLinePane, ForwardsToItsChartWhichFillsItAndEndsWithIt) {
  auto pane = Pane("JSPool_KLINE", 1, CRect(0, 0, 200, 100));
  ASSERT_EQ(host_.charts.size(), 1u);
  RecordingChart* chart = host_.charts[0];
  EXPECT_EQ(chart->name, "JSPool_KLINE");
  EXPECT_EQ(::GetParent(chart->m_hWnd), pane->m_hWnd);
  pane->MoveWindow(0, 0, 150, 90);
  EXPECT_EQ(chart->rect.right, 150);
  EXPECT_EQ(chart->rect.bottom, 90);
  FlowStock stock;
  // The answers 1, 4, 3 and 0 all differ from those of a pane without a chart (0, 0, -1 and 1), so
  // a default cannot pass for a forwarded call.
  EXPECT_EQ(pane->SetStock(&stock), 1);
  EXPECT_EQ(pane->GetStock(), &stock);
  EXPECT_EQ(pane->AddTech(3, 1), 4);
  EXPECT_EQ(pane->SaveState(nullptr, 0), 3);
  EXPECT_EQ(pane->LoadState(nullptr, 0, 1), 0);

  pane->SetChartMode(2);
  EXPECT_EQ(chart->modes, std::vector<int>{2});
  EXPECT_TRUE(chart->techListModes.empty()) << "the intraday mode leaves the list flag";
  pane->SetChartMode(1);
  EXPECT_EQ(chart->techListModes, std::vector<int>{1});

  // The chart pointer is dead after this, so the count is read from the host.
  pane.reset();
  EXPECT_EQ(host_.chartsDestroyed, 1) << "the chart goes once, with the pane";
}

TEST_F(KLinePane, TheZoomKeysOfALinkedPaneAlsoReachTheOtherChartAndStillReachItsOwn) {
  auto a = Pane("ZJ_BKLINE", 1, CRect(0, 0, 200, 100));
  auto b = Pane("ZJ_SKLINE", 1, CRect(0, 100, 200, 200));
  RecordingChart* ca = host_.charts[0];
  RecordingChart* cb = host_.charts[1];
  a->SetNotifyWnd(b.get());

  Press(ca->m_hWnd, VK_UP);
  EXPECT_EQ(cb->keysHandled, std::vector<int>{VK_UP}) << "the linked pane's chart zooms";
  EXPECT_EQ(ca->keysReceived, std::vector<int>{VK_UP}) << "never swallowed";
  Press(ca->m_hWnd, VK_LEFT);
  EXPECT_EQ(cb->keysHandled.size(), 1u) << "only the zoom keys";

  // The VK_UP passed on earlier is not in this list: the linked chart handled it directly and got
  // no key message of its own.
  Press(cb->m_hWnd, VK_DOWN);
  EXPECT_EQ(cb->keysReceived, std::vector<int>{VK_DOWN});
  EXPECT_TRUE(ca->keysHandled.empty()) << "one-way link: b has no notify pane";
}

}  // namespace
