// 资金流速计 as a user meets it: the tabs and their lists from live rows as
// pushes arrive, the filters and the favourites box, 计算 on a past date
// through the worker, the day change, the dividers and the state record.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "controls.h"
#include "datetime_picker.h"
#include "row_doubles.h"
#include "wait_pump.h"
#include "fake_collector.h"
#include "flow_doubles.h"
#include "fund_flow_plugin.h"
#include "kline_pane_wnd.h"
#include "messages.h"
#include "resources.h"
#include "temp_folder.h"
#include "tlv.h"
#include "tool_fixture.h"
#include "zjls_chart_wnd.h"
#include "zjls_gauge.h"
#include "zjls_pool_list.h"
#include "zjls_view.h"

namespace {

constexpr uint32_t kTrade = 20240108;

class ZJLSView : public FlowToolTest {
 protected:
  void SetUp() override {
    receiver_.tradeDate = kTrade;
    index_ = receiver_.Add("SHHQ000001", 1);
    std::vector<Bar> bars;
    for (uint32_t d = 20231218; d <= 20240108; ++d)
      if (d % 100 <= 31 && (d / 100 % 100 == 12 || d / 100 % 100 == 1)) bars.push_back({d, 3000, 3100, 2900, 3000, 1e6});
    index_->SetBars(bars);
    for (int i = 0; i < 4; ++i) {
      RowStock* s = receiver_.Add("SHHQ60000" + std::to_string(i), uint32_t(11 + i));
      s->previousClose = 10;
      s->SetBars({{20240104, 10, 10, 10, 10, 100}, {20240105, 10, 11, 10, 10.5f, 200}, {kTrade, 10, 11, 10, 11, 300}});
      stocks_.push_back(s);
      board_.codes.push_back(s->GetStockMarketCode());
    }
    board_.industries["SHHQ600000"] = "\xD2\xF8\xD0\xD0";  // 银行
    host_.board = &board_;
    StartPlugin();
    Flow().groups = &groups_;
    view_ = new CZJLSView;
    ASSERT_EQ(view_->Create(frame_, 0), 1);
    view_->MoveWindow(0, 0, 1000, 636, TRUE);
    wp::PumpMessages();
    view_->UpdateWindow();  // lays the controls out
    chart_ = view_->Chart();
    ASSERT_NE(chart_, nullptr);
  }
  void Push(uint32_t kind, const std::string& records, size_t size) {
    TestPacket p(kind, records, size);
    view_->SendMessage(FlowMessages().receiverData, kind, reinterpret_cast<LPARAM>(&p.header));
  }
  // Prices and forecasts for the four stocks.
  void PushPricesAndForecasts(const std::vector<std::pair<int, int>>& priceMillsAndForecast) {
    std::string items;
    for (size_t i = 0; i < priceMillsAndForecast.size(); ++i) {
      items += SortItem(123, uint32_t(11 + i), 5, priceMillsAndForecast[i].first);
      items += SortItem(161, uint32_t(11 + i), 2, priceMillsAndForecast[i].second);
    }
    Push(DATAKIND_SERVERSORT, items, 19);
  }
  std::vector<uint32_t> ListIds() const {
    std::vector<uint32_t> ids;
    for (const PoolRow& r : chart_->List()->Rows()) ids.push_back(r.stock->GetStkID());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  void Click(UINT id) { view_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(view_->Control(id)->m_hWnd)); }
  void ClickTab(int i) {
    const RECT r = view_->TabBox(i);
    view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  BoardDouble board_;
  GroupsDouble groups_;
  CZJLSView* view_ = nullptr;
  CZJLSChartWnd* chart_ = nullptr;
  RowStock* index_ = nullptr;
  std::vector<RowStock*> stocks_;
};

TEST_F(ZJLSView, TheForecastListsFollowPushedForecasts) {
  EXPECT_EQ(frame_->title, "资金流速计");
  EXPECT_EQ(view_->SelectedTab(), 28);
  EXPECT_EQ(chart_->List()->GetPool(), 1);
  EXPECT_EQ(chart_->Rows().live.size(), 4u);
  EXPECT_STREQ(chart_->Rows().live[11].industry, "\xD2\xF8\xD0\xD0");
  EXPECT_TRUE(chart_->LiveMode());
  // 11: reaches the limit (97.95), 12: at the limit already (100), 13: far
  // (28.57), 14: falls to its limit-down forecast.
  PushPricesAndForecasts({{10800, 30}, {11000, 0}, {10300, 20}, {9200, -50}});
  EXPECT_EQ(ListIds(), std::vector<uint32_t>{11});
  ClickTab(1);
  EXPECT_EQ(view_->SelectedTab(), 29);
  EXPECT_EQ(ListIds(), std::vector<uint32_t>{14});
  EXPECT_FALSE(view_->Control(15)->IsWindowVisible()) << "参数设置 only on 资金流速";
  ClickTab(2);
  EXPECT_TRUE(view_->Control(15)->IsWindowVisible());
  EXPECT_EQ(ListIds(), (std::vector<uint32_t>{11, 12, 13, 14}));
  // A filter on 涨跌幅 narrows the list.
  chart_->Filters().conditions[4] = {1, 2.0f, 9.0f};
  chart_->RebuildList();
  EXPECT_EQ(ListIds(), (std::vector<uint32_t>{11, 13}));
  // Back on 涨停预报 a new forecast takes a row out and another in.
  ClickTab(0);
  PushPricesAndForecasts({{10800, 0}, {11000, 0}, {10800, 40}});
  EXPECT_EQ(ListIds(), std::vector<uint32_t>{13});
  // The focused row drives both panes and the gauge.
  ASSERT_EQ(chart_->List()->GetCurrentStock(), stocks_[2]);
  chart_->SendMessage(RegisterWindowMessage("SelStkChanged"));
  EXPECT_EQ(chart_->KLinePane()->GetStock(), stocks_[2]);
  EXPECT_EQ(chart_->Gauge()->Values().forecast15, 40);
  EXPECT_EQ(chart_->Gauge()->Values().range, 50) << "no L2 quotes";
  EXPECT_EQ(chart_->Gauge()->Values().state, 1);
}

TEST_F(ZJLSView, TheFavouritesBoxKeepsPlateAndFavouriteStocks) {
  groups_.plates["自选板块"] = {"SHHQ600001"};
  groups_.favourites = {"SHHQ600003", "SZHQ999999"};
  chart_->SendMessage(RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"));
  EXPECT_EQ(chart_->Favourites().size(), 2u);
  ClickTab(2);
  PushPricesAndForecasts({{10800, 30}, {11000, 0}, {10300, 20}, {9200, -50}});
  Click(7);
  EXPECT_EQ(view_->FavouritesOnly(), 1);
  EXPECT_EQ(ListIds(), (std::vector<uint32_t>{12, 14}));
  Click(7);
  EXPECT_EQ(ListIds().size(), 4u);
}

TEST_F(ZJLSView, APastDateRunsTheWorkerAndIgnoresPushes) {
  ClickTab(2);
  PushPricesAndForecasts({{10800, 30}, {11000, 0}, {10300, 20}, {9200, -50}});
  view_->SetPickerDate(20240105);
  Click(2);
  EXPECT_FALSE(chart_->LiveMode());
  ASSERT_TRUE(PumpUntil([&] { return !chart_->Running() && view_->Control(2)->IsWindowEnabled(); }));
  ASSERT_EQ(chart_->Rows().history.size(), 4u);
  EXPECT_FLOAT_EQ(chart_->Rows().history[11].price, 10.5f) << "the close of the day";
  EXPECT_EQ(ListIds().size(), 4u);
  for (const PoolRow& r : chart_->List()->Rows()) EXPECT_FLOAT_EQ(r.price, 10.5f);
  EXPECT_EQ(chart_->ThresholdDate(), 20240105u);
  // Pushes no longer reach the rows on show.
  PushPricesAndForecasts({{12000, 30}});
  EXPECT_FLOAT_EQ(chart_->List()->Rows()[0].price, 10.5f);
  // The same date again computes nothing; a date after the trade date is
  // put back to the trade date, which shows the live rows again.
  Click(2);
  EXPECT_FALSE(chart_->Running());
  view_->SetPickerDate(20240301);
  Click(2);
  EXPECT_EQ(view_->PickerDate(), kTrade);
  EXPECT_TRUE(chart_->LiveMode());
  EXPECT_FLOAT_EQ(chart_->List()->Rows()[0].price, 10.8f) << "the live rows as they stood";
  PushPricesAndForecasts({{12000, 30}});
  EXPECT_FLOAT_EQ(chart_->Rows().live[11].price, 12.0f);
}

// 资金流速 chosen before the first prices came: the rows enter as their
// prices do, and 计算 for today builds the list again from the live rows
// as they stand (here with a filter set since the list was built).
TEST_F(ZJLSView, TodaysListFillsAsPricesComeAndComputeRebuildsIt) {
  ClickTab(2);
  EXPECT_TRUE(ListIds().empty()) << "no prices yet";
  PushPricesAndForecasts({{10800, 30}, {11000, 0}});
  EXPECT_EQ(ListIds(), (std::vector<uint32_t>{11, 12}));
  PushPricesAndForecasts({{10900, 30}, {11000, 0}, {10300, 20}, {9200, -50}});
  ASSERT_EQ(ListIds(), (std::vector<uint32_t>{11, 12, 13, 14}));
  float sum = 0;
  for (const PoolRow& r : chart_->List()->Rows()) sum += r.price;
  EXPECT_FLOAT_EQ(sum, 10.9f + 11.0f + 10.3f + 9.2f) << "the rows listed take the later prices";

  chart_->Filters().conditions[4] = {1, 2.0f, 9.0f};
  ASSERT_EQ(view_->PickerDate(), kTrade);
  Click(2);
  EXPECT_TRUE(chart_->LiveMode());
  EXPECT_FALSE(chart_->Running()) << "nothing to compute for today";
  EXPECT_EQ(ListIds(), (std::vector<uint32_t>{11, 13}));
  // The forecast lists take today's rows the same way.
  ClickTab(0);
  EXPECT_EQ(ListIds(), std::vector<uint32_t>{11});
}

TEST_F(ZJLSView, ADayChangeKeepsThePreviousDaysRows) {
  ClickTab(2);
  PushPricesAndForecasts({{10800, 30}, {11000, 0}});
  // The market-data service tells of the new day without a packet.
  view_->SendMessage(FlowMessages().receiverData, DATAKIND_RESET, 0);
  EXPECT_FALSE(chart_->LiveMode());
  EXPECT_FLOAT_EQ(chart_->Rows().history[11].price, 10.8f);
  EXPECT_EQ(chart_->Rows().live[11].price, 0) << "the live rows start again";
  PushPricesAndForecasts({{9000, 0}});
  EXPECT_EQ(chart_->Rows().live[11].price, 0) << "pushes wait for 计算";
  collector_.Clear();
  chart_->SubscribeData(&collector_, 0);
  EXPECT_TRUE(collector_.flagged.empty()) << "nothing subscribed outside live mode";
}

TEST_F(ZJLSView, SubscribesTheListsFieldsAndTheMarketWideKinds) {
  collector_.Clear();
  EXPECT_EQ(view_->SubscribeData(&collector_, 0), 1);
  const std::vector<FakeCollector::Flagged> flagged = {
      {kFlowTagSHHQ, 123}, {kFlowTagSZHQ, 123}, {kFlowTagSHHQ, 161}, {kFlowTagSZHQ, 161}};
  EXPECT_EQ(collector_.flagged, flagged);
  const std::vector<FakeCollector::Key> keys = {{kFlowTagSHHQ, 35, 0}, {kFlowTagSZHQ, 35, 0}, {kFlowTagBARD, 35, 0},
                                                {kFlowTagSHHQ, 48, 0}, {kFlowTagSZHQ, 48, 0}, {kFlowTagSHHQ, 32, 0},
                                                {kFlowTagSZHQ, 32, 0}};
  EXPECT_EQ(collector_.keys, keys);
  ASSERT_FALSE(collector_.stocks.empty());
  EXPECT_EQ(collector_.stocks.back().stkId, 1u) << "the index's reports";
}

TEST_F(ZJLSView, TheDividersSplitAndStopShortOfTheEdges) {
  chart_->MoveWindow(0, 36, 1000, 600, TRUE);
  RECT r{};
  ::GetWindowRect(chart_->List()->m_hWnd, &r);
  RECT c{};
  ::GetWindowRect(chart_->m_hWnd, &c);
  EXPECT_EQ(r.right - c.left, 500);
  ::GetWindowRect(chart_->Gauge()->m_hWnd, &r);
  EXPECT_EQ(r.left - c.left, 751);
  ::GetWindowRect(chart_->IntradayPane()->m_hWnd, &r);
  EXPECT_EQ(r.left - c.left, 501);
  EXPECT_EQ(r.right - c.left, 750);
  auto drag = [&](int from, int to) {
    chart_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 100));
    chart_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 100));
    chart_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 100));
  };
  drag(501, 20);
  EXPECT_FLOAT_EQ(chart_->Split1(), 0.1f) << "100 pixels from the left";
  drag(750, 110);
  EXPECT_FLOAT_EQ(chart_->Split2(), 0.15f) << "50 pixels after divider 1";
  drag(150, 990);
  EXPECT_FLOAT_EQ(chart_->Split2(), 0.95f) << "50 pixels before the right";
  Click(12);
  EXPECT_TRUE(chart_->ChartsHidden());
  ::GetWindowRect(chart_->List()->m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 1000);
  CString text;
  view_->Control(12)->GetWindowText(text);
  EXPECT_EQ(text, CString("显示K线"));
}

TEST_F(ZJLSView, ADividerDragEndsWhenTheChartLosesTheMouse) {
  chart_->MoveWindow(0, 36, 1000, 600, TRUE);
  chart_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(501, 100));
  chart_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 100));
  EXPECT_FLOAT_EQ(chart_->Split1(), 0.4f) << "the drag runs";
  ASSERT_EQ(::GetCapture(), chart_->m_hWnd);
  // Another window takes the mouse (a menu, a message box, a list's own
  // drag), and the button is released while it holds it.
  CWnd* other = view_->Control(12);
  ASSERT_NE(other, nullptr);
  other->SetCapture();
  ::ReleaseCapture();
  chart_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 100));
  EXPECT_FLOAT_EQ(chart_->Split1(), 0.4f) << "moves after the lost capture leave the divider";
  EXPECT_NE(::GetCapture(), chart_->m_hWnd);
  // A new press on the divider drags again.
  chart_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 100));
  chart_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 100));
  chart_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(450, 100));
  EXPECT_FLOAT_EQ(chart_->Split1(), 0.45f);
}

// A view record: tab, favourites, date and the chart's splits, hidden flag
// and list state; the panes' items are left out (the test charts refuse
// every state).
std::vector<BYTE> ViewRecord(uint32_t tab, uint32_t date, float split1, const std::vector<BYTE>& listState) {
  std::vector<BYTE> chart(256), view(512);
  int at = 0;
  const float split2 = 0.8f;
  const uint32_t hidden = 0, favourites = 0;
  TlvPut(chart.data(), 0xFF, 4, &split1, int(chart.size()), &at);
  TlvPut(chart.data(), 0xFE, 4, &split2, int(chart.size()), &at);
  TlvPut(chart.data(), 0xFD, 4, &hidden, int(chart.size()), &at);
  TlvPut(chart.data(), 0xFB, listState.size(), listState.data(), int(chart.size()), &at);
  chart.resize(size_t(at));
  at = 0;
  TlvPut(view.data(), 0xFF, 4, &tab, int(view.size()), &at);
  TlvPut(view.data(), 0xFC, 4, &favourites, int(view.size()), &at);
  TlvPut(view.data(), 0xFE, 4, &date, int(view.size()), &at);
  TlvPut(view.data(), 0xFD, chart.size(), chart.data(), int(view.size()), &at);
  view.resize(size_t(at));
  return view;
}

TEST_F(ZJLSView, StateRecordsLoadWholeOrNotAtAll) {
  ClickTab(1);
  std::vector<BYTE> saved(8192);
  const int n = view_->SaveState(saved.data(), int(saved.size()));
  ASSERT_GT(n, 21);
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(saved[3] | saved[4] << 8, 29);
  EXPECT_EQ(saved[14], 0xFE);
  EXPECT_EQ(saved[21], 0xFD);
  EXPECT_EQ(view_->SaveState(saved.data(), 10), -1);
  std::vector<BYTE> listState(256);
  listState.resize(size_t(chart_->List()->SaveState(listState.data(), int(listState.size()))));

  auto* hidden = new CZJLSView;
  ASSERT_TRUE(hidden->CreateHidden(frame_));
  const std::vector<BYTE> good = ViewRecord(30, kTrade, 0.3f, listState);
  EXPECT_EQ(hidden->LoadState(good.data(), int(good.size()), 0), 1);
  std::vector<BYTE> bad = good;
  bad[1] = 3;  // the tab item 3 bytes long
  EXPECT_EQ(hidden->LoadState(bad.data(), int(bad.size()), 1), 0);
  bad = ViewRecord(30, kTrade, 1.5f, listState);  // a split outside the window
  EXPECT_EQ(hidden->LoadState(bad.data(), int(bad.size()), 1), 0);
  EXPECT_EQ(hidden->SelectedTab(), 28) << "a refused record applies nothing";
  EXPECT_EQ(hidden->SubscribeData(&collector_, 0), 0) << "a test instance subscribes nothing";
  hidden->Release();

  // The same date starts nothing; the tab and the splits come back.
  ASSERT_EQ(view_->LoadState(good.data(), int(good.size()), 1), 1);
  EXPECT_EQ(view_->SelectedTab(), 30);
  EXPECT_FLOAT_EQ(chart_->Split1(), 0.3f);
  EXPECT_FALSE(chart_->Running());
  EXPECT_TRUE(chart_->LiveMode());
  // Another date computes it.
  const std::vector<BYTE> past = ViewRecord(30, 20240105, 0.3f, listState);
  ASSERT_EQ(view_->LoadState(past.data(), int(past.size()), 1), 1);
  EXPECT_FALSE(chart_->LiveMode());
  ASSERT_TRUE(PumpUntil([&] { return !chart_->Running(); }));
  EXPECT_EQ(chart_->ThresholdDate(), 20240105u);
}

}  // namespace
