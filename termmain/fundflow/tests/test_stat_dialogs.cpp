// The interval statistics dialogs over K-line bars, opened modeless over a
// chart record made in the test: what they ask for, how their buttons move
// the chart's bounds, what a reply writes, and the 区域统计 figures worked
// out from the bars alone.
#include <gtest/gtest.h>

#include <memory>

#include "database.h"
#include "fake_kdata.h"
#include "kline_records.h"
#include "skin_test_util.h"
#include "stat_dialog_fixture.h"
#include "tech_parameters.h"

using namespace fundtest;

namespace {

class CountingSink : public IRedrawSink {
 public:
  void RequestRedraw() override { ++count; }
  int count = 0;
};

// Daily bars with a share base of a million for every bar.
class StatKData : public FakeKData {
 public:
  float GetTQ(int i) override { return i >= 0 && i < GetSize() ? 1000000.0f : 0.0f; }
};

class DateStatDialogs : public StatDialogTest {
 protected:
  void SetUp() override {
    StatDialogTest::SetUp();
    stock = host->Receiver().GetStockById(kStock);
    ASSERT_NE(stock, nullptr);
    // Five days: closes 10, 11, 12, 11, 13; 1000 lots at 10 yuan each.
    const float closes[5] = {10, 11, 12, 11, 13};
    for (int i = 0; i < 5; ++i) {
      kdata.Add(20240102 + uint32_t(i), closes[i] - 0.5f, closes[i] + 1, closes[i] - 1, closes[i], 100000);
      kdata.bars.back().m_fAmount = 1000000.0f * closes[i];
    }
    draw.stock = stock;
    draw.kdata = &kdata;
    interval.context = &draw;
    interval.sink = &sink;
  }
  void TearDown() override {
    StatDialogTest::TearDown();
    if (stock) stock->Release();
  }
  template <class Dialog>
  Dialog* Open(UINT templateId) {
    return OpenOver<Dialog>(templateId, &interval);
  }
  template <class Record>
  void Reply(unsigned kind, unsigned requestId, const std::vector<Record>& records) {
    Deliver(kind, requestId, records);
  }

  IStockObject* stock = nullptr;
  StatKData kdata;
  DrawContext draw;
  CountingSink sink;
  KLineIntervalContext interval;
};

TEST_F(DateStatDialogs, AReversedIntervalIsAskedForFromItsEarlierDate) {
  interval.first = 3;
  interval.last = 1;
  Open<CMainFundStatDlg>(IDD_MAIN_FUND_STAT);
  const RecordingNet::Call* call = net.Last(DATAKIND_FUNDFLOW_DAY);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->what, "data");
  EXPECT_EQ(call->code, "SHHQ600000");
  EXPECT_EQ(call->from, 20240103);
  EXPECT_EQ(call->to, 20240105);
  ASSERT_EQ(dialog->PendingRequests().size(), 1u);
  EXPECT_EQ(net.receivers, std::vector<HWND>{dialog->m_hWnd}) << "the dialog listens to the service's packets";
}

TEST_F(DateStatDialogs, TheMainFundReplyWritesTheDaysFiguresOnceAndForTheStockOnly) {
  interval.first = 1;
  interval.last = 3;
  auto* d = Open<CMainFundStatDlg>(IDD_MAIN_FUND_STAT);
  const unsigned id = unsigned(net.Last(DATAKIND_FUNDFLOW_DAY)->id);
  Reply(DATAKIND_FUNDFLOW_DAY, id,
        std::vector<SWav2CjData>{Flow(1001, 20240102, 150000, 1), Flow(kStock, 20240103, 150000, 10000),
                                 Flow(kStock, 20240104, 150000, 10000), Flow(kStock, 20240105, 150000, 10000)});
  EXPECT_EQ(Text(IDC_STAT_START), "起始日期： 2024-01-03");
  EXPECT_EQ(Text(IDC_STAT_END), "截止日期： 2024-01-05");
  // Three days of 100000 lots on a base of a million: 30 % turned over;
  // the close of 11 against the 10 before the first day.
  EXPECT_EQ(Text(IDC_STAT_VOLUME), "30.00万");
  EXPECT_EQ(Text(IDC_STAT_TURNOVER_VALUE), "30.00%");
  EXPECT_EQ(Text(IDC_STAT_CHANGE), "10.00%");
  FundFlowEntry main, retail;
  d->Pie()->Sums(main, retail);
  EXPECT_EQ(main.buyAmount, 3 * 30000) << "the stock's three days, not the other stock's";
  EXPECT_TRUE(dialog->PendingRequests().empty());

  // The same id again, and a reply nobody asked for, change nothing.
  Reply(DATAKIND_FUNDFLOW_DAY, id, std::vector<SWav2CjData>{Flow(kStock, 20240102, 150000, 99)});
  Reply(DATAKIND_FUNDFLOW_DAY, 4242, std::vector<SWav2CjData>{Flow(kStock, 20240102, 150000, 99)});
  d->Pie()->Sums(main, retail);
  EXPECT_EQ(main.buyAmount, 3 * 30000);
  EXPECT_EQ(Text(IDC_STAT_START), "起始日期： 2024-01-03");
}

TEST_F(DateStatDialogs, TheButtonsMoveTheChartsBoundsWithinItsBars) {
  interval.first = 1;
  interval.last = 3;
  Open<CSupplyDemandStatDlg>(IDD_SUPPLY_DEMAND_STAT);
  ASSERT_EQ(net.Count(DATAKIND_FUNDACTION_DAY), 1);
  struct Step {
    UINT button;
    int first, last, redraws;
  };
  const Step steps[] = {
      {IDC_STAT_START_PREV, 0, 3, 1},  {IDC_STAT_START_PREV, 0, 3, 1},  // no bar before the first
      {IDC_STAT_END_NEXT, 0, 4, 2},    {IDC_STAT_END_NEXT, 0, 4, 2},    // nor after the last
      {IDC_STAT_END_PREV, 0, 3, 3},    {IDC_STAT_START_NEXT, 1, 3, 4},  {IDC_STAT_START_NEXT, 2, 3, 5},
      {IDC_STAT_START_NEXT, 3, 3, 6},  {IDC_STAT_START_NEXT, 3, 3, 6},  // the start stops at the end
      {IDC_STAT_END_PREV, 3, 3, 6},                                     // and the end at the start
  };
  for (const Step& s : steps) {
    Click(s.button);
    EXPECT_EQ(interval.first, s.first) << s.button;
    EXPECT_EQ(interval.last, s.last) << s.button;
    EXPECT_EQ(sink.count, s.redraws) << s.button;
  }
  // Each move asks again, cancelling what was still pending.
  EXPECT_EQ(net.Count(DATAKIND_FUNDACTION_DAY), 1 + 6);
  EXPECT_EQ(net.cancelled.size(), 6u);
  EXPECT_EQ(net.Last(DATAKIND_FUNDACTION_DAY)->from, 20240105);
  EXPECT_EQ(net.Last(DATAKIND_FUNDACTION_DAY)->to, 20240105);
}

TEST_F(DateStatDialogs, WithoutAChartToRepaintOnlyTheStartMovesBack) {
  interval.first = 2;
  interval.last = 3;
  interval.sink = nullptr;
  Open<CMainFundStatDlg>(IDD_MAIN_FUND_STAT);
  for (UINT b : {IDC_STAT_START_NEXT, IDC_STAT_END_NEXT, IDC_STAT_END_PREV}) Click(b);
  EXPECT_EQ(interval.first, 2);
  EXPECT_EQ(interval.last, 3);
  Click(IDC_STAT_START_PREV);
  EXPECT_EQ(interval.first, 1);
}

TEST_F(DateStatDialogs, NoIntervalAsksForNothingUntilTheEndMovesOntoTheFirstBar) {
  Open<CMainFundStatDlg>(IDD_MAIN_FUND_STAT);
  EXPECT_EQ(net.Count(DATAKIND_FUNDFLOW_DAY), 0);
  Click(IDC_STAT_END_NEXT);
  EXPECT_EQ(interval.last, 0);
  ASSERT_EQ(net.Count(DATAKIND_FUNDFLOW_DAY), 1);
  EXPECT_EQ(net.Last(DATAKIND_FUNDFLOW_DAY)->from, 20240102);
  EXPECT_EQ(net.Last(DATAKIND_FUNDFLOW_DAY)->to, 20240102);
}

TEST_F(DateStatDialogs, SupplyAndDemandWeighsTheDaysClassesInTenths) {
  interval.first = 0;
  interval.last = 1;
  auto* d = Open<CSupplyDemandStatDlg>(IDD_SUPPLY_DEMAND_STAT);
  Reply(DATAKIND_FUNDACTION_DAY, unsigned(net.Last(DATAKIND_FUNDACTION_DAY)->id),
        std::vector<SQuillCjData>{Behaviour(kStock, 20240102, 150000, {100, 20, 0, 0, 0, 50}),
                                  Behaviour(kStock, 20240103, 150000, {100, 0, 0, 30, 0, 0})});
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  EXPECT_FLOAT_EQ(d->Bars()->Values()[0], 20.0f * w[0]);
  EXPECT_FLOAT_EQ(d->Bars()->Values()[1], 2.0f * w[1]);
  EXPECT_FLOAT_EQ(d->Bars()->Values()[3], 3.0f * w[3]);
  EXPECT_FLOAT_EQ(d->Bars()->Values()[5], 5.0f * w[5]);
  EXPECT_EQ(Text(IDC_STAT_CHANGE), "15.79%") << "11 against the first day's own open of 9.5";
}

TEST_F(DateStatDialogs, TheRangeStatisticsAreWorkedOutFromTheBarsBeforeAnyReply) {
  interval.first = 1;
  interval.last = 3;
  auto* d = Open<CRangeStatDlg>(IDD_RANGE_STAT);
  EXPECT_EQ(net.Count(DATAKIND_FUNDFLOW_DAY), 1);
  EXPECT_EQ(net.Count(DATAKIND_FUNDACTION_DAY), 1);
  EXPECT_EQ(Text(IDC_STAT_START), "起始日期:2024-01-03");
  EXPECT_EQ(Text(IDC_STAT_COUNT), "统计个数:3");
  EXPECT_EQ(Text(IDC_STAT_FIRST_PRICE), "前 收 价:10.00");
  EXPECT_EQ(Text(IDC_STAT_HIGH), "最 高 价:13.00");
  EXPECT_EQ(Text(IDC_STAT_LOW), "最 低 价:10.00");
  EXPECT_EQ(Text(IDC_STAT_CLOSE), "收 盘 价:11.00");
  EXPECT_EQ(Text(IDC_STAT_LABEL2), "涨 跌 幅:10.00％");
  EXPECT_EQ(Text(IDC_STAT_LABEL3), "成 交 量:30.00万股");
  EXPECT_EQ(Text(IDC_STAT_TURNOVER), "换 手 率:30.00％");
  EXPECT_EQ(Text(IDC_STAT_AMPLITUDE), "振    幅:30.00％");
  // The turnover-weighted close: (11 + 12 + 11) / 3.
  EXPECT_EQ(Text(IDC_STAT_BALANCE), "平 衡 价:11.33");
  // The index of the small market has no bars here: the label alone.
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:");
  for (UINT hidden : {IDC_STAT_PERSONAL, IDC_STAT_INSTITUTIONAL, IDC_STAT_PIE_PLACEHOLDER, IDC_STAT_WHEEL_PLACEHOLDER})
    EXPECT_FALSE(d->GetDlgItem(int(hidden))->IsWindowVisible()) << hidden;
  EXPECT_TRUE(d->Pie()->IsWindowVisible());
  EXPECT_TRUE(d->Wheel()->IsWindowVisible());
  RECT pie{}, place{};
  d->Pie()->GetWindowRect(&pie);
  d->GetDlgItem(IDC_STAT_PIE_PLACEHOLDER)->GetWindowRect(&place);
  EXPECT_EQ(pie.left, place.left);
  EXPECT_EQ(pie.bottom, place.bottom);
}

// The Shanghai index's five days of the stock's bars: closes 3000, 3010, ...
std::vector<kdata_t> IndexDays() {
  std::vector<kdata_t> days;
  for (int i = 0; i < 5; ++i) {
    kdata_t k{};
    SetStockKey(k.m_szCode, "SHHQ000001");
    k.m_date = 20240102 + uint32_t(i);
    k.m_fClose = 3000.0f + 10.0f * float(i);
    k.m_fOpen = k.m_fClose - 5;
    k.m_fHigh = k.m_fClose + 5;
    k.m_fLow = k.m_fOpen - 5;
    k.m_fVolume = 1000000;
    days.push_back(k);
  }
  return days;
}

// With the index's days in the local database, 区域统计 gives its change
// over the interval's days against the close before the first of them.
TEST_F(DateStatDialogs, TheIndexChangeComesFromTheIndexsStoredDays) {
  char error[256] = {};
  ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/stat.db").c_str(), error, sizeof error)) << error;
  std::vector<uint8_t> p = RecordPacket(DATAKIND_KDATA, IndexDays(), "SHHQ000001");
  ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(AsPacket(p)), 5);
  interval.first = 1;
  interval.last = 3;
  Open<CRangeStatDlg>(IDD_RANGE_STAT);
  // 3030 on the 5th against 3000 on the 2nd.
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:1.00％");
  EXPECT_EQ(net.Count(DATAKIND_KDATA), 0) << "the index's days are there";
  dialog->DestroyWindow();
  AfxReleaseDB();
}

// Without the index's days in the terminal, 区域统计 asks for them from the
// last stored day on; the service stores the reply and the dialog gives the
// index's change from it. Once the days are there, no bound asks again.
TEST_F(DateStatDialogs, TheIndexsMissingDaysAreAskedForAndTheirReplyGivesTheIndexChange) {
  char error[256] = {};
  ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/stat.db").c_str(), error, sizeof error)) << error;
  interval.first = 1;
  interval.last = 3;
  auto* d = Open<CRangeStatDlg>(IDD_RANGE_STAT);
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:");
  ASSERT_EQ(net.Count(DATAKIND_KDATA), 1);
  const RecordingNet::Call asked = *net.Last(DATAKIND_KDATA);
  EXPECT_EQ(asked.code, "SHHQ000001");
  EXPECT_EQ(asked.what, "item");
  EXPECT_EQ(asked.to, -1);
  EXPECT_EQ(d->PendingRequests().size(), 3u) << "the two kinds of days and the index's bars";

  // Another request's bars leave the text alone.
  std::vector<uint8_t> p = RecordPacket(DATAKIND_KDATA, IndexDays(), "SHHQ000001");
  ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(AsPacket(p)), 5);
  Reply(DATAKIND_KDATA, unsigned(asked.id) + 100, IndexDays());
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:");
  Reply(DATAKIND_KDATA, unsigned(asked.id), IndexDays());
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:1.00％");
  EXPECT_EQ(d->PendingRequests().size(), 2u);

  // The end one day on: 3040 against 3000, from the days held.
  Click(IDC_STAT_END_NEXT);
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:1.33％");
  EXPECT_EQ(net.Count(DATAKIND_KDATA), 1);
  dialog->DestroyWindow();
  AfxReleaseDB();
}

TEST_F(DateStatDialogs, AFirstBarWithoutPricesGivesNoChangeRatherThanInfinity) {
  kdata.bars[0].m_fOpen = 0;
  kdata.bars[0].m_fHigh = 0;
  kdata.bars[0].m_fLow = 0;
  kdata.bars[0].m_fVolume = 0;
  kdata.bars[0].m_fAmount = 0;
  interval.first = 0;
  interval.last = 0;
  Open<CRangeStatDlg>(IDD_RANGE_STAT);
  EXPECT_EQ(Text(IDC_STAT_FIRST_PRICE), "前 收 价:0.00");
  EXPECT_EQ(Text(IDC_STAT_LABEL1), "均    价:0.00");
  EXPECT_EQ(Text(IDC_STAT_LABEL2), "涨 跌 幅:0.00％");
  EXPECT_EQ(Text(IDC_STAT_AMPLITUDE), "振    幅:0.00％");
}

TEST_F(DateStatDialogs, ThePlainLayoutsMarkTheChartsTopWithARedDottedLine) {
  interval.first = 1;
  interval.last = 2;
  auto* d = Open<CMainFundStatDlg>(IDD_MAIN_FUND_STAT);
  RECT place{}, client{};
  d->GetDlgItem(IDC_STAT_PLACEHOLDER)->GetWindowRect(&place);
  d->ScreenToClient(&place);
  d->GetClientRect(&client);
  const QImage img = Picture(d);
  const int y = place.top - 3;
  int red = 0, other = 0;
  for (int x = 0; x < client.right; ++x) (img.pixelColor(x, y) == QColor(255, 0, 0) ? red : other) += 1;
  EXPECT_GT(red, client.right / 4) << "dots";
  EXPECT_GT(other, client.right / 4) << "with gaps";
  EXPECT_FALSE(HasColour(img, QRect(0, y - 2, client.right, 1), QColor(255, 0, 0), 0));
  EXPECT_EQ(img.pixelColor(2, 2), Q(Colour(15))) << "the background of the chart";
}

// 区域统计 colours its figures on the standard light face: red prices, the
// volume and share figures orange, a fall green; each stands out from the
// face as text must (4.5:1), a rise and a fall alike.
TEST_F(DateStatDialogs, TheRangeStatisticsColouredFiguresStandOutFromTheDialogFace) {
  struct Case {
    int first, last;
    const char* change;
  };
  for (const Case& c : {Case{1, 3, "涨 跌 幅:10.00％"}, Case{3, 3, "涨 跌 幅:-8.33％"}}) {
    SCOPED_TRACE(c.change);
    interval.first = c.first;
    interval.last = c.last;
    auto* d = Open<CRangeStatDlg>(IDD_RANGE_STAT);
    ASSERT_EQ(Text(IDC_STAT_LABEL2), c.change);
    const QImage img = Picture(d);
    for (UINT id : {IDC_STAT_FIRST_PRICE, IDC_STAT_HIGH, IDC_STAT_LOW, IDC_STAT_CLOSE, IDC_STAT_LABEL1, IDC_STAT_LABEL2,
                    IDC_STAT_LABEL3, IDC_STAT_FLOAT_SHARES, IDC_STAT_TURNOVER, IDC_STAT_AMOUNT, IDC_STAT_AMPLITUDE,
                    IDC_STAT_BALANCE, IDC_STAT_INDEX}) {
      CWnd* label = d->GetDlgItem(int(id));
      ASSERT_NE(label, nullptr) << id;
      ASSERT_FALSE(Text(id).empty()) << id;
      EXPECT_GE(skintest::TextContrast(img, skintest::RectInDialog(*d, *label)), 4.5) << id << " " << Text(id);
    }
    dialog->DestroyWindow();
  }
}

// The supply and demand layout leaves its buttons the standard face, so
// that their arrows show on the dark background, and is wide enough for
// the three pairs of behaviour columns side by side.
TEST_F(DateStatDialogs, TheSupplyAndDemandButtonsShowAndItsColumnPairsDoNotOverlap) {
  interval.first = 1;
  interval.last = 2;
  auto* d = Open<CSupplyDemandStatDlg>(IDD_SUPPLY_DEMAND_STAT);
  const QImage img = Picture(d);
  for (UINT id : {IDC_STAT_START_PREV, IDC_STAT_START_NEXT, IDC_STAT_END_PREV, IDC_STAT_END_NEXT}) {
    RECT r{};
    d->GetDlgItem(int(id))->GetWindowRect(&r);
    d->ScreenToClient(&r);
    const QRect area(r.left + 2, r.top + 2, r.right - r.left - 4, r.bottom - r.top - 4);
    const QColor face = Q(::GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(HasColour(img, area, face, 0)) << id;
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) ink += img.pixelColor(x, y).lightness() < face.lightness() - 80;
    EXPECT_GT(ink, 3) << id << ": the arrow";
  }
  CFundActionBarWnd* bars = d->Bars();
  ASSERT_NE(bars, nullptr);
  Picture(bars);
  const int w = bars->BarWidth();
  ASSERT_GT(w, 0);
  EXPECT_LE(bars->ColumnX(1) + 2 * w, bars->ColumnX(2));
  EXPECT_LE(bars->ColumnX(2) + 2 * w, bars->ColumnX(3));
  EXPECT_LE(bars->ColumnX(3) + 2 * w, int(bars->Plot().right));
}

}  // namespace
