// The fund-flow windows on the road of the data, against the loopback sign
// centre and quote server cutting its replies into parts of five records:
// the composite asks for a stock's fund data once, takes each reply whole,
// follows the pushes of its feeds; beside a K-line chart the page follows
// the chart's cursor through the stored days; a statistics dialog gets its
// reply whole.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "database.h"
#include "fake_kdata.h"
#include "fund_records.h"
#include "kline_records.h"
#include "l1_zj_cor_page.h"
#include "interval_stat_dlgs.h"
#include "luopan_zj_wnd.h"
#include "market_time.h"
#include "quote_fixture.h"
#include "signed_on_road.h"
#include "stock.h"
#include "stock_container.h"
#include "zjlp_wnd.h"

using namespace quotetest;

namespace {

// The request object of the road, writing down the item and data requests
// too.
class FundRecorder : public RecordingRequest {
 public:
  using RecordingRequest::RecordingRequest;
  struct Item {
    std::string what, code;
    int kind, from, to, id;
  };
  int RequestItem(const char* code, int kind, int from, int to, int a, int b) override {
    const int id = RecordingRequest::RequestItem(code, kind, from, to, a, b);
    items.push_back({"item", code ? code : "", kind, from, to, id});
    return id;
  }
  int RequestData(const char* code, int kind, int from, int to, int a, int b, int c) override {
    const int id = RecordingRequest::RequestData(code, kind, from, to, a, b, c);
    items.push_back({"data", code ? code : "", kind, from, to, id});
    return id;
  }
  std::vector<Item> items;
};

class FundRoad : public SignedOnRoad {
 protected:
  void SetUp() override {
    SignedOnRoad::SetUp();
    // The daily replies go into the local database, as the terminal's do.
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/road.db").c_str(), error, sizeof error)) << error;
    ASSERT_NO_FATAL_FAILURE(SignOnRoad({"--part-records", "5"}));
    fund = std::make_unique<FundRecorder>(real);
    SetNetRequest(fund.get());
    view = std::make_unique<PacketListener>();
    const int all[] = {0};
    real->RegisterReceiver(view->GetSafeHwnd(), all, 1);
    top = std::make_unique<TopWindow>(600, 500);
  }
  void TearDown() override {
    round.stop();
    if (view && real) {
      const int all[] = {0};
      real->UnregisterReceiver(view->GetSafeHwnd(), all, 1);
    }
    view.reset();
    top.reset();
    SignOffRoad();
    fund.reset();
    AfxReleaseDB();
    WorkFolderTest::TearDown();
  }
  // The n-th Shanghai A share of the loopback market.
  void Hold(int n) {
    for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i) {
      CStockInfo info = AfxGetStockContainer().ElementAt(i);
      if (info.GetType() == CStockInfo::typeshA && n-- == 0) {
        holder.stock.SetStockInfo(&info);
        return;
      }
    }
    FAIL() << "too few Shanghai A shares";
  }
  // The frame's 100 ms round over one panel.
  void StartRound(CBaseWnd* panel) {
    QObject::disconnect(&round, nullptr, nullptr, nullptr);
    QObject::connect(&round, &QTimer::timeout, [this, panel] {
      collector->Begin();
      panel->SubscribeData(collector, 0);
      collector->Commit();
    });
    round.start(100);
  }
  // How often the listener saw packets of the request.
  int Packets(int id, uint32_t* count = nullptr) const {
    int n = 0;
    for (const PacketListener::Seen& s : view->seen)
      if (s.requestId == uint32_t(id)) {
        ++n;
        if (count) *count = s.count;
      }
    return n;
  }
  const FundRecorder::Item* LastItem(int kind) const {
    for (auto it = fund->items.rbegin(); it != fund->items.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }

  std::unique_ptr<FundRecorder> fund;
  std::unique_ptr<PacketListener> view;
  std::unique_ptr<TopWindow> top;
  QTimer round;
  TestHolder holder;
};

TEST_F(FundRoad, TheCompositeAsksOncePerStockTakesEachReplyWholeAndFollowsThePushes) {
  ASSERT_NO_FATAL_FAILURE(Hold(0));
  CZJLPWnd zjlp(&holder, nullptr);
  ASSERT_TRUE(zjlp.CreateChild(RECT{0, 0, 300, 400}, &top->wnd, NextPanelId(), TRUE));
  view->target = [&](int kind, RcvDataPacket* p) { zjlp.OnData(kind, p); };
  zjlp.OnStockChanged(FALSE);
  ASSERT_EQ(fund->requests.size(), 2u);
  EXPECT_EQ(fund->requests[0].kind, int(DATAKIND_FUNDFORECAST));
  EXPECT_EQ(fund->requests[1].kind, int(DATAKIND_FUNDACTION));
  ASSERT_EQ(fund->items.size(), 2u);
  EXPECT_EQ(fund->items[0].kind, int(DATAKIND_FUNDACTION_DAY));
  EXPECT_EQ(fund->items[1].kind, int(DATAKIND_FUNDFLOW_DAY));
  EXPECT_EQ(fund->items[1].to, int(GetStkReceiver()->GetTradeDate()));
  for (const auto& r : fund->requests) EXPECT_GT(r.id, 0) << r.kind;
  for (const auto& i : fund->items) EXPECT_GT(i.id, 0) << i.kind;
  ASSERT_TRUE(RunUntil([&] { return zjlp.OutstandingRequests().empty(); }, 15000));

  // The day's behaviour records, cut into parts of five, came as one packet.
  uint32_t records = 0;
  EXPECT_EQ(Packets(fund->requests[1].id, &records), 1);
  EXPECT_GT(records, 5u);
  EXPECT_EQ(uint32_t(holder.stock.GetQuillCjData().GetSize()), records);

  // B, then A again: B's four requests and nothing for A.
  fund->Clear();
  fund->items.clear();
  ASSERT_NO_FATAL_FAILURE(Hold(1));
  zjlp.OnStockChanged(FALSE);
  EXPECT_EQ(fund->requests.size() + fund->items.size(), 4u);
  ASSERT_NO_FATAL_FAILURE(Hold(0));
  zjlp.OnStockChanged(FALSE);
  EXPECT_EQ(fund->requests.size() + fund->items.size(), 4u);

  // The feeds of both panels, and the pushes moving the page and the wheel.
  StartRound(&zjlp);
  const uint32_t id = holder.stock.GetStkID();
  ASSERT_TRUE(RunUntil(
      [&] {
        const Feeds f = Collected(id);
        return f.count({DATAKIND_FUNDFLOW_MIN, 0}) && f.count({DATAKIND_FUNDACTION, 0});
      },
      3000));
  const uint32_t shownBefore = zjlp.Page()->BuildSummary().time;
  const int behaviourBefore = holder.stock.GetQuillCjData().GetSize();
  ASSERT_TRUE(RunUntil(
      [&] {
        return zjlp.Page()->BuildSummary().time > shownBefore &&
               holder.stock.GetQuillCjData().GetSize() > behaviourBefore;
      },
      15000))
      << "no push moved the page and the wheel";
  const FundFlowSummary s = zjlp.Page()->BuildSummary();
  EXPECT_EQ(s.date, GetStkReceiver()->GetTradeDate());
  EXPECT_GT(s.main.buyAmount + s.retail.buyAmount, 0);
  CLuoPanZJWnd* wheel = zjlp.Behaviour();
  wheel->BuildRecordSet();
  SQuillCjData shown{};
  ASSERT_TRUE(wheel->ChooseRecord(&shown));
  const CQuillCjData& day = holder.stock.GetQuillCjData();
  EXPECT_EQ(shown.m_dwTime, day.ElementAt(day.GetSize() - 1).m_dwTime) << "the latest record";
  round.stop();
  view->target = nullptr;
  zjlp.DestroyWindow();
}

TEST_F(FundRoad, BesideAKLineChartThePageFollowsTheCursorThroughTheStoredDays) {
  ASSERT_NO_FATAL_FAILURE(Hold(0));
  IStockObject* object = GetStkReceiver()->GetStockById(holder.stock.GetStkID());
  ASSERT_NE(object, nullptr);
  FakeKData bars;
  DrawContext link;
  ChartViewState state;
  link.stock = object;
  link.kdata = &bars;
  link.view = &state;
  CZJLPWnd zjlp(&holder, &link);
  ASSERT_TRUE(zjlp.CreateChild(RECT{0, 0, 300, 400}, &top->wnd, NextPanelId(), TRUE));
  view->target = [&](int kind, RcvDataPacket* p) { zjlp.OnData(kind, p); };
  zjlp.OnStockChanged(FALSE);
  ASSERT_TRUE(RunUntil([&] { return zjlp.OutstandingRequests().empty(); }, 15000));
  const std::vector<SWav2CjData> days = zjlp.Page()->History();
  ASSERT_GT(days.size(), 3u) << "the daily records reached the store";
  EXPECT_EQ(Packets(LastItem(DATAKIND_FUNDFLOW_DAY)->id), 1) << "in one packet";

  // The chart's bars: the stored days and a day between two of them.
  size_t gap = 0;
  while (gap + 1 < days.size() && days[gap + 1].m_dwDate - days[gap].m_dwDate < 2) ++gap;
  ASSERT_LT(gap + 1, days.size()) << "no two stored days apart";
  for (size_t i = 0; i <= gap; ++i) bars.Add(days[i].m_dwDate, 10, 11, 9, 10, 1000);
  bars.Add(days[gap].m_dwDate + 1, 10, 11, 9, 10, 1000);
  const int missing = bars.GetSize() - 1;
  struct Case {
    int bar;
    uint32_t shown;
  } cases[] = {{1, days[1].m_dwDate}, {missing, days[gap].m_dwDate}, {0, 0}};
  for (const Case& c : cases) {
    state.cursor = c.bar;
    zjlp.OnChartCursorChanged();
    const FundFlowSummary s = zjlp.Page()->BuildSummary();
    EXPECT_EQ(s.date, c.shown) << c.bar;
    if (c.shown == days[1].m_dwDate) {
      EXPECT_EQ(s.main.buyAmount, days[1].m_groups[0].m_nAmount1 + days[1].m_groups[1].m_nAmount1);
      EXPECT_EQ(s.main.buyChange, s.main.buyAmount - days[0].m_groups[0].m_nAmount1 - days[0].m_groups[1].m_nAmount1);
    }
    if (c.shown == 0) EXPECT_EQ(s.main.buyAmount, 0) << "the first day stays zero";
  }

  // A minute-period chart packs the time into its bars' dates.
  bars.ktype = 1;
  const uint32_t second = days[1].m_dwDate;
  bars.bars[1].m_date = (second / 10000 - 1990) * 100000000u + second / 100 % 100 * 1000000u + second % 100 * 10000u + 1030;
  state.cursor = 1;
  zjlp.OnChartCursorChanged();
  EXPECT_EQ(zjlp.Page()->BuildSummary().date, second);
  bars.ktype = 6;
  bars.bars[1].m_date = second;

  // On the trade date the wheel shows that day's record.
  bars.Add(GetStkReceiver()->GetTradeDate(), 10, 11, 9, 10, 1000);
  state.cursor = bars.GetSize() - 1;
  zjlp.OnChartCursorChanged();
  CLuoPanZJWnd* wheel = zjlp.Behaviour();
  EXPECT_EQ(wheel->DateCursor(), int(GetStkReceiver()->GetTradeDate()));
  wheel->BuildRecordSet();
  SQuillCjData shown{};
  ASSERT_TRUE(wheel->ChooseRecord(&shown));
  EXPECT_EQ(shown.m_dwDate, GetStkReceiver()->GetTradeDate());
  view->target = nullptr;
  zjlp.DestroyWindow();
  object->Release();
}

TEST_F(FundRoad, ADialogsReplyInPartsArrivesWholeAndOnce) {
  ASSERT_NO_FATAL_FAILURE(Hold(0));
  IStockObject* object = GetStkReceiver()->GetStockById(holder.stock.GetStkID());
  ASSERT_NE(object, nullptr);
  // Bars of the last sixty calendar days up to the trade date.
  FakeKData bars;
  const uint32_t trade = GetStkReceiver()->GetTradeDate();
  const int64_t today = quill::mkt::DaysFromCivil(int(trade / 10000), int(trade / 100 % 100), int(trade % 100));
  for (int64_t d = today - 60; d <= today; ++d) {
    int y = 0, m = 0, day = 0;
    quill::mkt::CivilFromDays(d, y, m, day);
    bars.Add(uint32_t(y * 10000 + m * 100 + day), 10, 11, 9, 10, 1000);
  }
  DrawContext link;
  link.stock = object;
  link.kdata = &bars;
  KLineIntervalContext interval;
  interval.context = &link;
  interval.first = 0;
  interval.last = bars.GetSize() - 1;
  CMainFundStatDlg dialog(&interval, &top->wnd);
  ASSERT_TRUE(dialog.Create(IDD_MAIN_FUND_STAT, &top->wnd));
  const FundRecorder::Item* asked = LastItem(DATAKIND_FUNDFLOW_DAY);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->what, "data");
  EXPECT_EQ(asked->from, int(bars.GetDate(0)));
  EXPECT_EQ(asked->to, int(trade));
  ASSERT_TRUE(RunUntil([&] { return dialog.PendingRequests().empty(); }, 15000));
  uint32_t days = 0;
  EXPECT_EQ(Packets(asked->id, &days), 1);
  EXPECT_GT(days, 5u);
  // The figures of the whole reply: its first day starts the interval.
  EXPECT_EQ(dialog.ControlText(IDC_STAT_START).rfind("起始日期： ", 0), 0u);
  EXPECT_NE(dialog.ControlText(IDC_STAT_VOLUME), "");
  FundFlowEntry main, retail;
  dialog.Pie()->Sums(main, retail);
  EXPECT_GT(main.buyAmount, 0);
  dialog.DestroyWindow();
  object->Release();
}

}  // namespace
