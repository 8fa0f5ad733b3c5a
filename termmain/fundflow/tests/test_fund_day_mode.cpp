// The behaviour panel beside a K-line chart, on a chart record made in the
// test over daily records in a local database: the day under the cursor,
// today's minutes standing in for a day not stored yet, and the packed
// dates of minute-period bars.
#include <gtest/gtest.h>

#include "database.h"
#include "fake_kdata.h"
#include "fund_fixture.h"
#include "kline_records.h"
#include "luopan_zj_wnd.h"

using namespace fundtest;

namespace {

unsigned Packed(uint32_t date, int hhmm) {
  return (date / 10000 - 1990) * 100000000u + date / 100 % 100 * 1000000u + date % 100 * 10000u + unsigned(hhmm);
}

class DayMode : public FundPanelTest {
 protected:
  void SetUp() override {
    FundPanelTest::SetUp();
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/day.db").c_str(), error, sizeof error)) << error;
    object = host->Receiver().GetStockById(kStock);
    ASSERT_NE(object, nullptr);
    link.stock = object;
    link.kdata = &bars;
    link.view = &state;
    for (uint32_t d : {20240102u, 20240103u, 20240104u}) bars.Add(d, 10, 11, 9, 10, 1000);
  }
  void TearDown() override {
    if (object) object->Release();
    AfxReleaseDB();
    FundPanelTest::TearDown();
  }
  template <class Record>
  void Store(unsigned kind, const std::vector<Record>& records) {
    std::vector<uint8_t> p = RecordPacket(kind, records, "SHHQ600000");
    ASSERT_EQ(AfxGetDB()->StoreRcvDataPacket(AsPacket(p)), int(records.size()));
  }
  // The record the wheel shows with the cursor on the bar.
  bool Shown(CLuoPanZJWnd& wheel, int bar, SQuillCjData* out) {
    state.cursor = bar;
    wheel.OnChartCursorChanged();
    wheel.BuildRecordSet();
    return wheel.ChooseRecord(out);
  }

  IStockObject* object = nullptr;
  FakeKData bars;
  ChartViewState state;
  DrawContext link;
};

TEST_F(DayMode, TheWheelShowsTheCursorsDayAndTodaysMinutesUntilADailyRecordHasToday) {
  Store(DATAKIND_FUNDACTION_DAY, std::vector<SQuillCjData>{Behaviour(kStock, 20240103, 0, {300, 0, 0, 0, 0, 0}),
                                                           Behaviour(kStock, 20240102, 0, {200, 0, 0, 0, 0, 0})});
  holder.stock.GetQuillCjData().InsertSort(Behaviour(kStock, 20240104, 100000, {10, 0, 0, 0, 0, 0}));
  holder.stock.GetQuillCjData().InsertSort(Behaviour(kStock, 20240104, 103000, {20, 0, 0, 0, 0, 0}));
  CLuoPanZJWnd wheel(&holder, &link, FALSE);
  ASSERT_TRUE(wheel.CreateChild(RECT{0, 0, 300, 200}, frame, 0x4730, TRUE));
  wheel.OnStockChanged(FALSE);
  SQuillCjData r{};
  wheel.BuildRecordSet();
  EXPECT_FALSE(wheel.ChooseRecord(&r)) << "no day before the chart's cursor moved";
  struct Case {
    int bar;
    uint32_t date, time;
    int32_t first;
  } cases[] = {{1, 20240103, 0, 300}, {0, 20240102, 0, 200}, {2, 20240104, 103000, 20}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Shown(wheel, c.bar, &r)) << c.bar;
    EXPECT_EQ(r.m_dwDate, c.date) << c.bar;
    EXPECT_EQ(r.m_dwTime, c.time) << c.bar;
    EXPECT_EQ(r.m_nValues[0], c.first) << c.bar;
  }
  EXPECT_EQ(wheel.Records().size(), 3u) << "the two days and today's last minute";

  // Today's daily record arrives: it takes the place of the minutes.
  const std::vector<SQuillCjData> today{Behaviour(kStock, 20240104, 0, {400, 0, 0, 0, 0, 0})};
  Store(DATAKIND_FUNDACTION_DAY, today);
  std::vector<uint8_t> reply = RecordPacket(DATAKIND_FUNDACTION_DAY, today, "SHHQ600000");
  wheel.OnData(DATAKIND_FUNDACTION_DAY, AsPacket(reply));
  ASSERT_TRUE(Shown(wheel, 2, &r));
  EXPECT_EQ(r.m_nValues[0], 400);

  // A day the store lacks shows nothing; a minute bar's packed date is
  // its day.
  bars.Add(20240105, 10, 11, 9, 10, 1000);
  EXPECT_FALSE(Shown(wheel, 3, &r));
  bars.ktype = 1;
  bars.bars[3].m_date = Packed(20240103, 1030);
  ASSERT_TRUE(Shown(wheel, 3, &r));
  EXPECT_EQ(r.m_dwDate, 20240103u);
  wheel.DestroyWindow();
}

}  // namespace
