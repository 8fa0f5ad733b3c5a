// The interval statistics dialogs over the day's minutes, opened modeless
// over the intraday chart's stock: the figures worked out from its minutes,
// the replies merged into it, the index's change, and the bounds the
// buttons move.
#include <gtest/gtest.h>

#include <memory>

#include "fund_figures.h"
#include "intraday_services.h"
#include "market_time.h"
#include "minute_line_ctrl.h"
#include "stat_dialog_fixture.h"
#include "tech_parameters.h"

using namespace fundtest;

namespace {

// Stands in for the chart: each bound that really moves should ask for one redraw, so the count
// tells a move from a click that did nothing.
class CountingSink : public IRedrawSink {
 public:
  void RequestRedraw() override { ++count; }
  int count = 0;
};

// The index counts trading minutes from the open at 09:30, so 10 stands for 09:40 on the fixed
// day. Fields not set here stay zero.
minute_t Minute(const char* code, int index, float price, float volume) {
  minute_t m{};
  m.m_dwType = 1;
  SetStockKey(m.m_szCode, code);
  m.m_time = quill::mkt::TimeFromCstDateHms(20240102, MinuteIndexToTime(index));
  m.m_fNew = price;
  m.m_fVolume = volume;
  m.m_fAmount = volume * price;
  return m;
}

class MinuteStatDialogs : public StatDialogTest {
 protected:
  // The share base of a million makes the turnover easy to check: 10000 traded is 1 %. The context
  // points at the fixture's own stock and sink, so a test can change them while a dialog is open.
  void SetUp() override {
    StatDialogTest::SetUp();
    holder.stock.GetStockInfo().m_fShareTradable = 1000000;
    context.stock = &holder.stock;
    context.sink = &sink;
  }
  // Minutes 0 to n - 1 at 10 + i / 100 yuan, 1000 lots a minute.
  void AddMinutes(int n) {
    // The volume is a running total, not the minute's own. For minutes 10 to 19 it is the total at
    // 19 less the total at 9: 20000 - 10000 = 10000.
    for (int i = 0; i < n; ++i)
      holder.stock.GetMinute().Add(Minute("SHHQ600000", i, 10.0f + 0.01f * float(i), 1000.0f * float(i + 1)));
  }
  template <class Dialog>
  Dialog* Open(UINT templateId) {
    // The dialog works on the fixture's context itself, not on a copy, so the tests read the
    // bounds back from it after a click.
    return OpenOver<Dialog>(templateId, &context);
  }
  // The reply to the last request of the kind.
  template <class Record>
  void Reply(unsigned kind, const std::vector<Record>& records, const char* key = "") {
    // The reply takes its id from the recorded request, so the dialog must have asked first. If it
    // did not, the assertion ends only this helper and the test goes on.
    const RecordingNet::Call* call = net.Last(int(kind));
    ASSERT_NE(call, nullptr) << kind;
    Deliver(kind, unsigned(call->id), records, key);
  }

  CountingSink sink;
  MinuteStatContext context;
};

TEST_F(MinuteStatDialogs, TheRangeIsWorkedOutFromTheMinutesAndTheIndexChangeFromItsReply) {
  AddMinutes(60);
  context.rangeStart = 10;
  context.rangeEnd = 19;
  auto* d = Open<CRangeMinuteStatDlg>(IDD_RANGE_STAT);
  // Asserted, not just expected, because the next line reads through the pointer.
  ASSERT_NE(net.Last(DATAKIND_MINUTE), nullptr);
  EXPECT_EQ(net.Last(DATAKIND_MINUTE)->code, "SHHQ000001");
  EXPECT_EQ(net.Last(DATAKIND_FUNDFLOW_MIN)->code, "SHHQ600000");
  EXPECT_EQ(net.Last(DATAKIND_FUNDACTION)->code, "SHHQ600000");
  EXPECT_EQ(Text(IDC_STAT_START), "起始时间:09:40");
  EXPECT_EQ(Text(IDC_STAT_END), "截止时间:09:49");
  EXPECT_EQ(Text(IDC_STAT_COUNT), "统计个数:10");
  // The opening price is that of minute 10 itself, 10.00 + 0.10, whereas the change below is
  // measured from minute 9.
  EXPECT_EQ(Text(IDC_STAT_FIRST_PRICE), "开 盘 价:10.10");
  EXPECT_EQ(Text(IDC_STAT_HIGH), "最 高 价:10.19");
  EXPECT_EQ(Text(IDC_STAT_CLOSE), "收 盘 价:10.19");
  // 10.19 against 10.09, the minute before the interval; 10000 lots of a
  // million shares.
  EXPECT_EQ(Text(IDC_STAT_LABEL2), "涨 跌 幅:0.99％");
  EXPECT_EQ(Text(IDC_STAT_LABEL3), "成 交 量:1.00万股");
  EXPECT_EQ(Text(IDC_STAT_TURNOVER), "换 手 率:1.00％");
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:") << "before the index's minutes";

  std::vector<minute_t> index;
  // Thirty minutes cover both points the change needs, 19 for the end and 9 for the base: 10 /
  // 3009 is 0.33 %.
  for (int i = 0; i < 30; ++i) index.push_back(Minute("SHHQ000001", i, 3000.0f + float(i), 0));
  Reply(DATAKIND_MINUTE, index, "SHHQ000001");
  // 3019 at 09:49 against 3009 at 09:39.
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:0.33％");
  // All the minutes of the reply are kept, not only the ten of the interval, so moved bounds can
  // find theirs.
  EXPECT_EQ(d->IndexMinutes().size(), 30u);
  EXPECT_TRUE(d->GetDlgItem(IDC_STAT_FIRST_PRICE)->IsWindowVisible());
  EXPECT_FALSE(d->GetDlgItem(IDC_STAT_PERSONAL)->IsWindowVisible());
}

TEST_F(MinuteStatDialogs, AnIndexWithoutAMinuteUpToTheEndGivesTheLabelAlone) {
  AddMinutes(20);
  context.rangeStart = 0;
  context.rangeEnd = 5;
  Open<CRangeMinuteStatDlg>(IDD_RANGE_STAT);
  std::vector<minute_t> index;
  // The index's first minute is 10, after the interval's end at 5, so there is no price to take
  // for the end.
  for (int i = 10; i < 20; ++i) index.push_back(Minute("SHHQ000001", i, 3000.0f + float(i), 0));
  Reply(DATAKIND_MINUTE, index, "SHHQ000001");
  EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:");
}

// The index a stock's range is held against: its exchange's headline
// index, and none (no request, the label alone) for another market.
TEST_F(MinuteStatDialogs, TheIndexAskedForIsTheStocksExchangesOrNone) {
  const struct {
    const char* code;
    const char* index;
  } cases[] = {{"SHHQ600000", "SHHQ000001"}, {"SZHQ000001", "SZHQ399001"}, {"Z_SADAPAN2", ""}};
  AddMinutes(30);
  context.rangeStart = 10;
  context.rangeEnd = 19;
  for (const auto& c : cases) {
    holder.stock.GetStockInfo().SetMarketStkCode(c.code);
    // Last would otherwise find a call of the case before: the third stock, which has no index,
    // would seem to have asked for the second one's.
    net.calls.clear();
    Open<CRangeMinuteStatDlg>(IDD_RANGE_STAT);
    const RecordingNet::Call* asked = net.Last(DATAKIND_MINUTE);
    EXPECT_EQ(asked ? asked->code : "", c.index) << c.code;
    EXPECT_EQ(net.Last(DATAKIND_FUNDFLOW_MIN) ? net.Last(DATAKIND_FUNDFLOW_MIN)->code : "", c.code);
    EXPECT_EQ(Text(IDC_STAT_INDEX), "同期大盘涨跌幅:") << c.code;
    // The minutes were added once for all the cases and only the stock's code changes, so the
    // count stays at 10.
    EXPECT_EQ(Text(IDC_STAT_COUNT), "统计个数:10") << c.code << ": the figures are worked out all the same";
    dialog->DestroyWindow();
  }
}

TEST_F(MinuteStatDialogs, AnIntervalWithoutMinutesHasNoVolumeAndNoChange) {
  AddMinutes(60);
  // Only minutes 0 to 59 exist, so the whole interval lies behind the last of them. Its start is
  // still named by the clock: 100 minutes after 09:30 is 11:10.
  context.rangeStart = 100;
  context.rangeEnd = 110;
  Open<CMainFundMinuteStatDlg>(IDD_MAIN_FUND_MINUTE_STAT);
  // Even an empty reply is needed, as this dialog leaves its figures blank until one arrives.
  Reply(DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{});
  EXPECT_EQ(Text(IDC_STAT_START), "起始时间：  11:10");
  EXPECT_EQ(Text(IDC_STAT_VOLUME), "0.00");
  EXPECT_EQ(Text(IDC_STAT_CHANGE), "0.00%");
}

TEST_F(MinuteStatDialogs, TheFundPieIsTheRecordAfterTheIntervalLessTheOneBeforeIt) {
  AddMinutes(60);
  context.rangeStart = 10;
  context.rangeEnd = 19;
  auto* d = Open<CMainFundMinuteStatDlg>(IDD_MAIN_FUND_MINUTE_STAT);
  EXPECT_EQ(net.Last(DATAKIND_FUNDFLOW_MIN)->what, "history");
  EXPECT_EQ(Text(IDC_STAT_VOLUME), "") << "nothing worked out before the reply";
  // The records are running totals. For 09:40 to 09:49 the one before is 09:35 with 1000 and the
  // one after is 09:55 with 5000, which leaves 4000; the record of 09:45 inside the interval plays
  // no part.
  Reply(DATAKIND_FUNDFLOW_MIN,
        std::vector<SWav2CjData>{Flow(kStock, 20240102, 93500, 1000), Flow(kStock, 20240102, 94500, 2000),
                                 Flow(kStock, 20240102, 95500, 5000), Flow(1001, 20240102, 95600, 9000)});
  FundFlowEntry main, retail;
  d->Pie()->Sums(main, retail);
  EXPECT_EQ(main.buyAmount, 3 * (5000 - 1000));
  EXPECT_EQ(retail.sellAmount, 9 * (5000 - 1000));
  EXPECT_EQ(holder.stock.GetKDataWav2CJFenshi().GetSize(), 3) << "the other stock's record stays out";
  EXPECT_EQ(Text(IDC_STAT_VOLUME), "10000.00");
  EXPECT_EQ(Text(IDC_STAT_TURNOVER_VALUE), "1.00%");

  // An interval from the open has no base: the record after it whole.
  for (int i = 0; i < 10; ++i) Click(IDC_STAT_START_PREV);
  EXPECT_EQ(context.rangeStart, 0);
  // Ten clicks take the start from 10 to 0, each with its own redraw.
  EXPECT_EQ(sink.count, 10);
  d->Pie()->Sums(main, retail);
  // No record lies before 09:30, so nothing is taken off the 5000.
  EXPECT_EQ(main.buyAmount, 3 * 5000);
  EXPECT_EQ(Text(IDC_STAT_START), "起始时间：  09:30");
}

TEST_F(MinuteStatDialogs, SupplyAndDemandWeighsTheIntervalsDifferenceOnAFixedScale) {
  AddMinutes(60);
  context.rangeStart = 10;
  context.rangeEnd = 19;
  auto* d = Open<CSupplyDemandMinuteStatDlg>(IDD_SUPPLY_DEMAND_MINUTE_STAT);
  // Again the later record less the earlier, class by class, then divided by ten: 300 - 100 gives
  // 20, 10 - 0 gives 1, and 40 - 40 gives 0.
  Reply(DATAKIND_FUNDACTION, std::vector<SQuillCjData>{Behaviour(kStock, 20240102, 93500, {100, 0, 0, 40, 0, 0}),
                                                       Behaviour(kStock, 20240102, 95500, {300, 10, 0, 40, 0, 0})});
  // The weights are read from the profile, so the test holds whatever they are set to.
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  EXPECT_FLOAT_EQ(d->Bars()->Values()[0], 20.0f * w[0]);
  EXPECT_FLOAT_EQ(d->Bars()->Values()[1], 1.0f * w[1]);
  EXPECT_FLOAT_EQ(d->Bars()->Values()[3], 0.0f);
  EXPECT_FLOAT_EQ(d->Bars()->Scale(), 15.0f);
}

TEST_F(MinuteStatDialogs, TheEndStopsAtTheClosingMinuteAndOnlyTheStartMovesWithoutAChart) {
  AddMinutes(240);
  context.rangeStart = 230;
  context.rangeEnd = 239;
  Open<CMainFundMinuteStatDlg>(IDD_MAIN_FUND_MINUTE_STAT);
  Click(IDC_STAT_END_NEXT);
  Click(IDC_STAT_END_NEXT);
  // The minutes run from 0 to 239, but the end may go one further, to 240, which is 15:00. The
  // second click finds it there and changes nothing, hence a single redraw.
  EXPECT_EQ(context.rangeEnd, 240);
  EXPECT_EQ(sink.count, 1);
  EXPECT_EQ(Text(IDC_STAT_END), "截止时间：  15:00");
  // The sink is taken away with the dialog already open, so this relies on the dialog looking at
  // the context on each click. The end going back and the start going forward are then ignored,
  // while the start still moves back, from 230 to 229.
  context.sink = nullptr;
  Click(IDC_STAT_END_PREV);
  Click(IDC_STAT_START_NEXT);
  EXPECT_EQ(context.rangeStart, 230);
  EXPECT_EQ(context.rangeEnd, 240);
  Click(IDC_STAT_START_PREV);
  EXPECT_EQ(context.rangeStart, 229);
}

}  // namespace
