// The market replay's engine without windows: the trading clock, the
// slider scale and the play timer; the store's range copies, queues and
// single-trade steps; the cursor's moves over a stock; the previous close
// of a day K-line reply; and the dialog's 63-byte state record.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "market_time.h"
#include "replay_clock.h"
#include "replay_engine.h"
#include "replay_packets.h"
#include "replay_state.h"
#include "stock.h"

using namespace replaytest;

namespace {

// Dates are yyyymmdd numbers and clocks hhmmss numbers, so 93005 is 09:30:05. kDay + 1 is still a
// real date, 20240103, which the test of a changed date needs.
constexpr uint32_t kDay = 20240102;
// Exactly ten characters, the most the saved state record keeps of a code, so a longer code
// starting with it reads back as this one.
constexpr char kCode[] = "SHHQ600000";

// Stamps a clock of kDay as China time. The store's records and its windows are compared through
// this one conversion.
int32_t At(unsigned clock) { return int32_t(quill::mkt::TimeFromCstDateHms(int(kDay), int(clock))); }


// Open, high and low stay at 10 whatever the price, so a case varies just the price and the
// volume. The amount follows from them: 100 at 10.0 gives 1000.
report_t Report(unsigned clock, float price, float volume) {
  auto r = Zeroed<report_t>();
  SetStockKey(r.m_szCode, kCode);
  r.m_time = At(clock);
  r.m_fOpen = r.m_fHigh = r.m_fLow = 10.0f;
  r.m_fNew = price;
  r.m_fVolume = volume;
  r.m_fAmount = volume * price;
  return r;
}
minute_t Minute(unsigned clock, float price) {
  auto m = Zeroed<minute_t>();
  m.m_dwType = 1;
  SetStockKey(m.m_szCode, kCode);
  m.m_time = At(clock);
  m.m_fHigh = m.m_fLow = m.m_fNew = price;
  m.m_fVolume = 100;
  return m;
}
trade_t Trade(unsigned clock) {
  auto t = Zeroed<trade_t>();
  SetStockKey(t.m_szCode, kCode);
  t.m_time = At(clock);
  t.m_fPrice = 10.0f;
  return t;
}
// The sequence number tells ticks of one second apart: Day() below has 3, 4 and 5 all at 09:30:01,
// and the steps back depend on that order.
bsdetail_t Tick(unsigned clock, uint32_t seq) {
  auto b = Zeroed<bsdetail_t>();
  b.m_time = At(clock);
  b.m_nSeq = seq;
  b.m_fPrice = 10.0f;
  b.m_fVolume = 100;
  return b;
}
// Side 1 is the buy queue and side 2 the sell queue. A time of 0 in a queue handed back means
// there is none, so the records made here need a real clock.
top50bs_t Queue(unsigned clock, uint8_t side, float price) {
  auto q = Zeroed<top50bs_t>();
  q.m_time = At(clock);
  q.m_nSide = side;
  q.m_fPrice = price;
  return q;
}
// This record carries its date and clock as two plain numbers instead of one timestamp, so the
// store has to match it against a window by another road than the reports.
SQuillForecastData Forecast(uint32_t clock) {
  auto f = Zeroed<SQuillForecastData>();
  f.m_dwDate = kDay;
  f.m_dwTime = clock;
  return f;
}
SWav2CjData Flow(uint32_t clock) {
  auto f = Zeroed<SWav2CjData>();
  f.m_dwDate = kDay;
  f.m_dwTime = clock;
  return f;
}

}  // namespace

// ---- the trading clock, the slider and the timer ----

TEST(ReplayClock, NextTimeRunsTheTradingClockAndJumpsTheMiddayBreak) {
  // NextTime takes the cursor by reference and may correct it before stepping, so a row states
  // both results. 11:30:00 and 13:00:00 are one trading instant: from 130000 a step of -1 first
  // sets the cursor to 113000 and then gives 112959. A clock before the open snaps to it going
  // forward, so 91500 by 2 is 93000 plus two seconds. Results stop at the ends of the day: 145958
  // by 4 would be 15:00:02 and gives 150000.
  struct Case {
    unsigned cursor;
    int step;
    unsigned next;
    unsigned cursorAfter;  // as the move corrects it
  } cases[] = {
      {113000, 1, 113001, 113000},
      {113001, 1, 130001, 130000},
      {130000, -1, 112959, 113000},
      {93001, -1, 93000, 93001},
      {93000, -1, replay::kNoTime, 93000},
      {91500, -1, replay::kNoTime, 91500},
      {145958, 4, 150000, 145958},
      {150000, 4, replay::kNoTime, 150000},
      {91500, 2, 93002, 93000},
      {93003, -5, 93000, 93003},
      // A custom speed may step more than a day: the clock never wraps.
      {93000, 60000, 150000, 93000},
      {140000, INT_MAX, 150000, 140000},
      {140000, INT_MIN + 1, 93000, 140000},
  };
  // The call gets a copy, since it may change its argument and the messages still need the cursor
  // the row started from.
  for (const Case& c : cases) {
    unsigned cursor = c.cursor;
    EXPECT_EQ(replay::NextTime(cursor, c.step), c.next) << c.cursor << " by " << c.step;
    EXPECT_EQ(cursor, c.cursorAfter) << c.cursor << " by " << c.step;
  }
}

// The morning has 7200 seconds, so 09:30:00 is position 1 and 11:30:00 is 7201. 13:00:00 has no
// position of its own; 13:00:01 follows at 7202, and the 7200 seconds of the afternoon end at
// 14401.
TEST(ReplayClock, TheSliderHasOnePositionATradingSecond) {
  struct Case {
    int position;
    unsigned clock;
  } cases[] = {{1, 93000}, {2, 93001}, {7201, 113000}, {7202, 130001}, {14401, 150000}};
  for (const Case& c : cases) {
    EXPECT_EQ(replay::SliderClock(c.position), c.clock) << c.position;
    EXPECT_EQ(replay::SliderPosition(c.clock), c.position) << c.clock;
  }
  // Clocks and positions off the scale go to the nearest valid one instead of failing: a clock
  // inside the break to the end of the morning, 09:15:00 to position 1, and position 20000 to the
  // close.
  EXPECT_EQ(replay::SliderPosition(120000), 7201) << "the break stands at 11:30:00";
  EXPECT_EQ(replay::SliderPosition(91500), 1);
  EXPECT_EQ(replay::SliderClock(0), 93000u);
  EXPECT_EQ(replay::SliderClock(20000), 150000u);
}

// Step divided by period gives the speed. Speed 4 runs 2 seconds each 500 ms, while 5 cannot be
// halved evenly and runs 5 seconds each 1000 ms. A negative speed is a fraction: -4 runs one
// second in 4000 ms. For INT_MIN the product with 1000 does not fit an int, so the period stops at
// INT_MAX.
TEST(ReplayClock, TheTimerRunsTheReplayedTimeAtTheSpeed) {
  struct Case {
    int speed, period, step;
  } cases[] = {{1, 1000, 1}, {2, 1000, 2}, {3, 1000, 3}, {4, 500, 2}, {6, 500, 3},
               {8, 500, 4},  {-2, 2000, 1}, {-4, 4000, 1}, {5, 1000, 5},
               // The custom speed's ends: the period stays a positive int.
               {INT_MIN, INT_MAX, 1}, {INT_MAX, 1000, INT_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(replay::TimerPeriod(c.speed), c.period) << c.speed;
    EXPECT_EQ(replay::TimerStep(c.speed), c.step) << c.speed;
  }
}

// ---- the store ----

TEST(ReplayStore, ACopyStartsAtTheLastRecordBeforeTheWindowAndTakesNothingLater) {
  CReplayStore store;
  store.Reset(kCode, kDay);
  // The gap between 09:30:10 and 13:00:00 lets a window fall where nothing happened, the case
  // checked last for the reports.
  Feed(store, DATAKIND_REPORT, std::vector<report_t>{Report(93000, 10, 100), Report(93005, 10.1f, 200),
                                                     Report(93010, 10.2f, 300), Report(130000, 10.3f, 400)});
  std::vector<report_t> out;
  // Reads out by reference, so one lambda shows the result of whichever copy ran last.
  auto times = [&] {
    std::vector<unsigned> t;
    for (const report_t& r : out) t.push_back(ReplayClockOf(r.m_time));
    return t;
  };
  // The copy begins with the last report at or before the window's start, here 09:30:05 for a
  // start of 09:30:07, and ends with the last one at or before its end.
  store.CopyReports(At(93007), At(93012), out);
  EXPECT_EQ(times(), (std::vector<unsigned>{93005, 93010})) << "from the one the last move merged";
  store.CopyReports(At(93005), At(93009), out);
  EXPECT_EQ(times(), (std::vector<unsigned>{93005}));
  // A window that ends before the first report has no earlier record to fall back on, so the
  // vector comes back empty and the five-second results of the copy before it are gone.
  store.CopyReports(At(91500), At(92900), out);
  EXPECT_TRUE(out.empty()) << "nothing of the day comes before the cursor";
  store.CopyReports(At(93010), At(150000), out);
  EXPECT_EQ(times(), (std::vector<unsigned>{93010, 130000})) << "the end of day takes the rest";
  store.CopyReports(At(93011), At(93012), out);
  EXPECT_EQ(times(), (std::vector<unsigned>{93010})) << "a quiet window hands the last one again";

  // The series go by their clock; a reply replaces the array.
  Feed(store, DATAKIND_FUNDFORECAST, std::vector<SQuillForecastData>{Forecast(93100), Forecast(93200)});
  // Sent out of order on purpose. Had the reply been appended to the first one, the whole-day copy
  // below would hold five records instead of three.
  Feed(store, DATAKIND_FUNDFORECAST, std::vector<SQuillForecastData>{Forecast(93200), Forecast(93100),
                                                                     Forecast(93300)});
  std::vector<SQuillForecastData> f;
  store.CopyForecast(At(93150), At(93250), f);
  // The start 09:31:50 reaches back to the 09:31:00 record and the end 09:32:50 leaves out
  // 09:33:00, the same rule as for the reports.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].m_dwTime, 93100u);
  EXPECT_EQ(f[1].m_dwTime, 93200u);
  store.CopyForecast(At(93000), At(150000), f);
  EXPECT_EQ(f.size(), 3u) << "the later reply replaced the first, sorted";
}

// Each side arrives in its own reply, so sorting within a reply is not enough: the merged order
// has to be 09:30:00 buy, 09:30:05 sell, 09:30:10 buy, 09:30:20 sell.
TEST(ReplayStore, QueueRepliesOfBothSidesStaySortedAndGiveEachSidesLatest) {
  CReplayStore store;
  store.Reset(kCode, kDay);
  Feed(store, DATAKIND_ORDERQUEUE, std::vector<top50bs_t>{Queue(93000, 1, 9.9f), Queue(93010, 1, 9.8f)});
  Feed(store, DATAKIND_ORDERQUEUE, std::vector<top50bs_t>{Queue(93005, 2, 10.1f), Queue(93020, 2, 10.2f)});
  const std::vector<top50bs_t>& q = store.Queues();
  ASSERT_EQ(q.size(), 4u);
  for (size_t i = 1; i < q.size(); ++i) EXPECT_LE(q[i - 1].m_time, q[i].m_time) << i;

  top50bs_t first, second;
  // The result is -1 when neither side has a queue by that time, and 0 as soon as one of them has.
  // A side without one is handed back with time 0, so callers have to look at the time of each.
  EXPECT_EQ(store.GetQueuesAt(At(92959), &first, &second), -1);
  EXPECT_EQ(first.m_nSide, 1) << "an empty first queue is marked side 1";
  EXPECT_EQ(first.m_time, 0);
  EXPECT_EQ(store.GetQueuesAt(At(93000), &first, &second), 0);
  EXPECT_FLOAT_EQ(first.m_fPrice, 9.9f);
  EXPECT_EQ(second.m_time, 0) << "no sell queue yet";
  // At 09:30:15 the latest buy queue is the one of 09:30:10 and the latest sell queue the one of
  // 09:30:05. The sell queue of 09:30:20 is still to come and must not show.
  EXPECT_EQ(store.GetQueuesAt(At(93015), &first, &second), 0);
  EXPECT_FLOAT_EQ(first.m_fPrice, 9.8f);
  EXPECT_FLOAT_EQ(second.m_fPrice, 10.1f);
  EXPECT_EQ(store.GetQueuesAt(At(150000), &first, &second), 0);
  EXPECT_FLOAT_EQ(second.m_fPrice, 10.2f);
}

TEST(ReplayStore, AnotherStockOrDateEmptiesItAndTheSameKeepsIt) {
  CReplayStore store;
  EXPECT_FALSE(store.HasData());
  store.Reset(kCode, kDay);
  Feed(store, DATAKIND_MINUTE, std::vector<minute_t>{Minute(93100, 10)});
  EXPECT_TRUE(store.HasData());
  Feed(store, DATAKIND_MINUTE, std::vector<minute_t>{});
  EXPECT_EQ(store.Minutes().size(), 1u) << "an empty reply appends nothing";
  // The temporary Packet lives until the end of the full expression, so the pointer stays valid
  // throughout the call. The kind told is a report while the header says minute, and the packet is
  // dropped.
  store.OnPacket(DATAKIND_REPORT, Packet(DATAKIND_MINUTE, std::vector<minute_t>{Minute(93200, 10)}).get());
  EXPECT_EQ(store.Minutes().size(), 1u) << "a packet of another kind than told";
  // Resetting to the same stock and date must not lose a day already loaded. A change of the date
  // alone, as in the next reset, does empty the store.
  store.Reset(kCode, kDay);
  EXPECT_TRUE(store.HasData());
  store.Reset(kCode, kDay + 1);
  EXPECT_FALSE(store.HasData());
  EXPECT_EQ(store.GetEndOfDay(), int32_t(quill::mkt::TimeFromCstDateHms(int(kDay + 1), 150000)));
  Feed(store, DATAKIND_FUNDFORECAST, std::vector<SQuillForecastData>{Forecast(93100)});
  EXPECT_FALSE(store.HasData()) << "the series alone are no day to play";
  store.Reset("SZHQ000001", kDay + 1);
  // With no tick merged the index is -1, so that the next tick copy, which resumes one after it,
  // begins at index 0.
  EXPECT_EQ(store.GetLastTickIndex(), -1);
  EXPECT_EQ(store.GetCode(), "SZHQ000001");
}

// Ticks differ from reports here: the copy does not hand over the last record before the window
// again, but goes on after the index of the last merged tick. The index is zero-based, so three
// merged ticks leave it at 2.
TEST(ReplayStore, TickCopiesResumeAfterTheLastMergedTick) {
  CReplayStore store;
  store.Reset(kCode, kDay);
  Feed(store, DATAKIND_TICKS, std::vector<bsdetail_t>{Tick(93000, 1), Tick(93000, 2), Tick(93001, 3), Tick(93003, 4)});
  std::vector<bsdetail_t> out;
  store.CopyTicks(At(91500), At(93001), out, true);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(store.GetLastTickIndex(), 2);
  store.CopyTicks(At(93001), At(93002), out, true);
  EXPECT_TRUE(out.empty()) << "the tick of 09:30:01 was merged";
  EXPECT_EQ(store.GetLastTickIndex(), 2);
  store.CopyTicks(At(93002), At(93003), out, true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].m_nSeq, 4u);
}

// A step takes a direction and the tick it starts from, and returns 0 with the records that belong
// to the move, or -1 when there is no tick on that side. A zeroed tick stands for an emptied day.
// The report and the queues are filled in just when they changed since the tick before; otherwise
// their time is 0.
TEST(ReplayStore, TradeStepsGoTickByTickAndFromAnEmptyDayToItsFirst) {
  CReplayStore store;
  store.Reset(kCode, kDay);
  Feed(store, DATAKIND_TICKS, std::vector<bsdetail_t>{Tick(93000, 1), Tick(93002, 2), Tick(93002, 3)});
  Feed(store, DATAKIND_REPORT, std::vector<report_t>{Report(93000, 10, 100), Report(93002, 10.1f, 300)});
  Feed(store, DATAKIND_ORDERQUEUE, std::vector<top50bs_t>{Queue(93000, 1, 9.9f), Queue(93002, 2, 10.1f)});
  ReplayStepRecords step;
  ASSERT_EQ(store.StepTick(+1, Zeroed<bsdetail_t>(), &step), 0) << "an emptied day steps into its first tick";
  EXPECT_EQ(step.tick.m_nSeq, 1u);
  EXPECT_EQ(step.report.m_time, At(93000));
  EXPECT_EQ(step.queues[0].m_time, At(93000));
  ASSERT_EQ(store.StepTick(+1, step.tick, &step), 0);
  EXPECT_EQ(step.tick.m_nSeq, 2u);
  EXPECT_EQ(step.report.m_time, At(93002));
  EXPECT_EQ(step.queues[0].m_time, 0) << "the buy queue did not change since the last tick";
  EXPECT_EQ(step.queues[1].m_time, At(93002));
  // Ticks 2 and 3 share 09:30:02, and the report of that second already came along with tick 2, so
  // this step brings the tick alone.
  ASSERT_EQ(store.StepTick(+1, step.tick, &step), 0);
  EXPECT_EQ(step.tick.m_nSeq, 3u);
  EXPECT_EQ(step.report.m_time, 0) << "nothing else happened within the second";
  EXPECT_EQ(store.StepTick(+1, step.tick, &step), -1) << "the last tick of the day";
  // A step back moves the last merged index too: stepping from sequence 3 to sequence 2 leaves it
  // at 1. A later window copy would otherwise resume at the wrong tick.
  EXPECT_EQ(store.StepTick(-1, Tick(93002, 3), &step), 0);
  EXPECT_EQ(step.tick.m_nSeq, 2u);
  EXPECT_EQ(store.GetLastTickIndex(), 1);
  EXPECT_EQ(store.StepTick(-1, Tick(93000, 1), &step), -1) << "before the first";

  // Without ticks the steps go by report time. Time 0 plays the part of the zeroed tick and leads
  // to the first report of the day.
  EXPECT_EQ(store.StepReport(+1, 0, &step), 0);
  EXPECT_EQ(step.report.m_time, At(93000));
  EXPECT_EQ(store.StepReport(+1, At(93000), &step), 0);
  EXPECT_EQ(step.report.m_time, At(93002));
  EXPECT_EQ(store.StepReport(+1, At(93002), &step), -1);
  EXPECT_EQ(store.StepReport(-1, At(93002), &step), 0);
  EXPECT_EQ(step.report.m_time, At(93000));
  EXPECT_EQ(store.StepReport(-1, At(93000), &step), -1);
}

// ---- the cursor over a stock ----

class ReplayMoves : public ::testing::Test {
 protected:
  // The store is cleared before the reset because a reset to the same stock and date keeps its
  // data. One test calls this again in its loop and relies on starting without the earlier day.
  void SetUp() override {
    CStockInfo info;
    info.SetMarketStkCode(kCode);
    stock.Clear();
    stock.SetStockInfo(&info);
    engine.Store().Clear();
    engine.Store().Reset(kCode, kDay);
  }
  // The ticks are fed in both modes; the level2 flag given to Bind decides whether the moves use
  // them. The cursor goes back to the start by hand, as an earlier pass of a test may have left it
  // elsewhere.
  void Day(bool level2) {
    CReplayStore& s = engine.Store();
    Feed(s, DATAKIND_REPORT, std::vector<report_t>{Report(92500, 10, 50), Report(93000, 10, 100),
                                                   Report(93001, 10.1f, 200), Report(93003, 10.2f, 300)});
    Feed(s, DATAKIND_MINUTE, std::vector<minute_t>{Minute(93100, 10.2f)});
    Feed(s, DATAKIND_TRADE, std::vector<trade_t>{Trade(93000), Trade(93003)});
    Feed(s, DATAKIND_TICKS,
         std::vector<bsdetail_t>{Tick(92500, 1), Tick(93000, 2), Tick(93001, 3), Tick(93001, 4), Tick(93001, 5),
                                 Tick(93003, 6)});
    Feed(s, DATAKIND_ORDERQUEUE, std::vector<top50bs_t>{Queue(93000, 1, 9.9f), Queue(93001, 1, 9.8f)});
    Feed(s, DATAKIND_FUNDFLOW_MIN, std::vector<SWav2CjData>{Flow(93100)});
    Feed(s, DATAKIND_FUNDFORECAST, std::vector<SQuillForecastData>{Forecast(93100)});
    engine.Bind(&stock, level2);
    engine.SetCursor(replay::kStartCursor);
  }
  std::vector<uint32_t> Seqs() {
    std::vector<uint32_t> s;
    for (const bsdetail_t& b : stock.GetBSDetail()) s.push_back(b.m_nSeq);
    return s;
  }

  CStock stock;
  CReplayEngine engine;
};

// The store knows its stock and date but holds no records, and then each kind of move refuses and
// leaves the cursor at 09:15:00.
TEST_F(ReplayMoves, NothingMovesBeforeTheDayArrived) {
  engine.Bind(&stock, true);
  EXPECT_FALSE(engine.OnPlayTimer(1));
  EXPECT_FALSE(engine.StepNextSecond());
  EXPECT_FALSE(engine.StepNextTrade());
  EXPECT_FALSE(engine.OnSliderReleased(100000));
  EXPECT_EQ(engine.Cursor(), 91500u);
}

TEST_F(ReplayMoves, TheFirstStepMergesTheOpeningCallAndTheSecondsUpToTheCursor) {
  Day(true);
  // From 09:15:00 the cursor first snaps to the open and then steps one second, which gives
  // 09:30:01. The window still begins at the old cursor, so the 09:25:00 records are merged as
  // well.
  ASSERT_TRUE(engine.OnPlayTimer(1));
  EXPECT_EQ(engine.Cursor(), 93001u);
  EXPECT_EQ(stock.GetReport().GetSize(), 3) << "09:25:00, 09:30:00 and 09:30:01";
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_FLOAT_EQ(stock.GetStockInfo().m_fClose, 10.1f) << "the last report is the quote";
  EXPECT_FLOAT_EQ(stock.GetTop50BS().GetBuy().m_fPrice, 9.8f);
  EXPECT_EQ(stock.GetTrade().GetSize(), 1);
  EXPECT_EQ(stock.GetMinute().GetSize(), 3) << "the reports make minutes while no minute came";
  EXPECT_EQ(stock.GetQuillForestData().GetSize(), 0) << "the 09:31 series are later";
  EXPECT_EQ(stock.GetKDataWav2CJFenshi().GetSize(), 0);

  ASSERT_TRUE(engine.OnSliderReleased(150000));
  EXPECT_EQ(stock.GetReport().GetSize(), 4);
  EXPECT_EQ(stock.GetQuillForestData().GetSize(), 1);
  EXPECT_EQ(stock.GetKDataWav2CJFenshi().GetSize(), 1);
  EXPECT_FALSE(engine.OnPlayTimer(1)) << "15:00:00 is the end";
  EXPECT_FALSE(engine.OnSliderReleased(150000)) << "the same time";

  // Moving back must take away what the move to the close had merged, in the reports, the ticks
  // and the two series alike, and end in the same state as the first step did.
  ASSERT_TRUE(engine.OnSliderReleased(93001));
  EXPECT_EQ(stock.GetReport().GetSize(), 3);
  EXPECT_EQ(stock.GetQuillForestData().GetSize(), 0) << "the slider back removes the later records";
  EXPECT_EQ(stock.GetKDataWav2CJFenshi().GetSize(), 0);
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

// Ticks 3, 4 and 5 share 09:30:01, so removing by time would take all three at once. The first two
// steps back remove one sequence number each and leave the cursor where it is; the third reaches
// tick 2, which moves the cursor to 09:30:00 and drops the report of 09:30:01.
TEST_F(ReplayMoves, ATickStepBackWithinASecondRemovesOnlyTheLaterSequenceNumbers) {
  Day(true);
  ASSERT_TRUE(engine.OnSliderReleased(93001));
  ASSERT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(engine.StepPrevTrade());
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(engine.Cursor(), 93001u);
  ASSERT_TRUE(engine.StepPrevTrade());
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(stock.GetReport().GetSize(), 3) << "the second's report stays";
  ASSERT_TRUE(engine.StepPrevTrade());
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(engine.Cursor(), 93000u);
  EXPECT_EQ(stock.GetReport().GetSize(), 2);
}

// Tick copies resume after the last merged index, so a rewind has to set that index back. If it
// stayed at the end of the day, the step forward after the rewind would find no ticks at all.
TEST_F(ReplayMoves, AfterARewindTheNextWindowMergesTheTicksAgain) {
  Day(true);
  ASSERT_TRUE(engine.OnSliderReleased(93003));
  ASSERT_EQ(Seqs().size(), 6u);
  ASSERT_TRUE(engine.StepPrevSecond());
  EXPECT_EQ(engine.Cursor(), 93002u);
  EXPECT_EQ(Seqs().size(), 5u);
  ASSERT_TRUE(engine.OnSliderReleased(93000));
  EXPECT_TRUE(Seqs().empty()) << "09:30:00 on the slider is the day before its first trade";
  ASSERT_TRUE(engine.StepNextSecond());
  EXPECT_EQ(Seqs(), (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "the ticks of 09:30:01 are not skipped";
}

TEST_F(ReplayMoves, TradeStepsClearTheDayAtItsFirstTradeAndStepBackIntoIt) {
  for (bool level2 : {true, false}) {
    // The fixture's own SetUp ran once for the whole test, so the second pass needs this call to
    // start from an empty stock and store.
    SetUp();
    Day(level2);
    ASSERT_TRUE(engine.StepNextTrade()) << level2;
    EXPECT_EQ(engine.Cursor(), 92500u) << level2;
    EXPECT_EQ(stock.GetReport().GetSize(), 1) << level2;
    ASSERT_TRUE(engine.StepPrevTrade()) << level2;
    EXPECT_EQ(stock.GetReport().GetSize(), 0) << level2;
    EXPECT_EQ(stock.GetBSDetail().GetSize(), 0) << level2;
    EXPECT_EQ(engine.Cursor(), replay::kStartCursor) << "the opening call, not 08:00:00";
    EXPECT_EQ(stock.GetStockInfo().m_fClose, 0.0f) << "no quote left";
    ASSERT_TRUE(engine.StepNextTrade()) << "an emptied day steps into its first trade again";
    EXPECT_EQ(stock.GetReport().GetSize(), 1) << level2;
    // Runs to the last trade of the day: tick by tick with level 2, report by report without. Both
    // roads must end at 09:30:03 with the same four reports.
    while (engine.StepNextTrade()) {
    }
    EXPECT_EQ(engine.Cursor(), 93003u) << level2;
    EXPECT_EQ(stock.GetReport().GetSize(), 4) << level2;
    EXPECT_EQ(stock.GetBSDetail().GetSize(), level2 ? 6 : 0) << "no ticks without the level-2 data";
  }
}

// ---- the previous close ----

TEST(ReplayPreviousClose, TheNewestBarOfAnotherDayOnTheReplayDaysScale) {
  auto bar = [](const char* code, uint32_t date, float close) {
    auto k = Zeroed<kdata_t>();
    SetStockKey(k.m_szCode, code);
    k.m_date = date;
    k.m_fClose = close;
    return k;
  };
  // The scale comes from the ex-rights events: with none the close stays as it is, while the event
  // on kDay with a ratio of 2 turns the 10 of 20231229 into 5.
  CDrTqData none;
  CDrTqData split;
  auto event = Zeroed<drdata_t>();
  SetStockKey(event.m_szCode, kCode);
  event.m_date = kDay;
  event.m_fRatio2 = 2.0f;
  split.InsertSort(event);
  // The bars of the replay date and of other stocks do not count, and among the rest the latest
  // date wins: with 8 on 20231228 and 10 on 20231229 the answer is 10, though the 8 stands first.
  struct Case {
    const char* name;
    std::vector<kdata_t> bars;
    const CDrTqData* dr;
    bool found;
    float close;
  } cases[] = {
      {"the day before", {bar(kCode, 20231229, 10), bar(kCode, kDay, 11)}, &none, true, 10},
      {"every bar on the replay date", {bar(kCode, kDay, 11)}, &none, false, 0},
      {"another stock's bar", {bar("SHHQ600001", 20231229, 9), bar(kCode, kDay, 11)}, &none, false, 0},
      {"newest first found", {bar(kCode, 20231228, 8), bar(kCode, 20231229, 10)}, &none, true, 10},
      {"an ex-rights day halves it", {bar(kCode, 20231229, 10), bar(kCode, kDay, 5.5f)}, &split, true, 5},
  };
  for (const Case& c : cases) {
    float close = -1;
    EXPECT_EQ(ReplayPreviousClose(c.bars.data(), int(c.bars.size()), kCode, kDay, *c.dr, &close), c.found) << c.name;
    if (c.found) {
      EXPECT_FLOAT_EQ(close, c.close) << c.name;
    }
  }

  CStock stock;
  CStockInfo info;
  info.SetMarketStkCode(kCode);
  // A value that no bar has, so the first check below shows that a reply without an earlier day
  // leaves the stock's previous close as it was.
  info.m_fLast = 7;
  stock.SetStockInfo(&info);
  CReplayEngine engine;
  engine.Store().Reset(kCode, kDay);
  engine.Bind(&stock, false);
  std::vector<kdata_t> onTheDay = {bar(kCode, kDay, 11)};
  EXPECT_FALSE(engine.TakePreviousClose(Packet(DATAKIND_KDATA, onTheDay).get()));
  EXPECT_FLOAT_EQ(stock.GetStockInfo().m_fLast, 7) << "unchanged";
  std::vector<kdata_t> both = {bar(kCode, 20231229, 10), bar(kCode, kDay, 11)};
  EXPECT_TRUE(engine.TakePreviousClose(Packet(DATAKIND_KDATA, both).get()));
  EXPECT_FLOAT_EQ(stock.GetStockInfo().m_fLast, 10);
}

// ---- the saved state ----

TEST(ReplayState, TheRecordIsSixtyThreeBytesThatReadBack) {
  ReplayState s;
  s.speedButton = 1141;
  s.speed = -4;
  s.cursor = 103015;
  s.playing = 1;
  s.start = 93000;
  s.end = 150000;
  s.date = kDay;
  // Four characters longer than the record can hold, to show that the code is cut to ten and not
  // refused.
  s.code = "SHHQ6000001234";
  uint8_t buffer[80] = {};
  EXPECT_EQ(SaveReplayState(s, buffer, 62), -1) << "a buffer too small";
  ASSERT_EQ(SaveReplayState(s, buffer, sizeof buffer), 63);
  // A field is one byte of tag, two of length with the low byte first, and the value. Seven fields
  // of four bytes take 7 bytes each and end at 49. The code then takes 3 bytes of header and 11 of
  // value, ten characters and a closing zero, which gives 63. The tags count down from 255 to 248.
  const int offsets[] = {0, 7, 14, 21, 28, 35, 42, 49};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[offsets[i]], 255 - i) << i;
  EXPECT_EQ(buffer[50], 11);
  EXPECT_EQ(buffer[62], 0) << "ten characters at most, zero-padded";

  ReplayState back;
  ASSERT_TRUE(LoadReplayState(buffer, 63, &back));
  EXPECT_EQ(back.speedButton, 1141u);
  EXPECT_EQ(back.speed, -4);
  EXPECT_EQ(back.cursor, 103015u);
  EXPECT_EQ(back.playing, 1u);
  EXPECT_EQ(back.start, 93000u);
  EXPECT_EQ(back.end, 150000u);
  EXPECT_EQ(back.date, kDay);
  EXPECT_EQ(back.code, "SHHQ600000");

  // Cut to 62 bytes, the record's last field claims 11 bytes from offset 52 where 10 are left. Two
  // bytes are less than a header. An unknown tag is stepped over by its length, but a known one
  // must have exactly the length it is saved with.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;
  } cases[] = {
      {"a record running past its length", std::vector<uint8_t>(buffer, buffer + 62), false},
      {"a header cut short", {254, 4}, false},
      {"another tag is skipped", {7, 2, 0, 'x', 'y', 253, 4, 0, 1, 0, 0, 0}, true},
      {"a known tag of another length", {253, 2, 0, 1, 0}, false},
      {"nothing", {}, true},
  };
  for (const Case& c : cases) {
    ReplayState kept;
    // A value that none of the byte rows contains, so that a reader which stored fields before
    // finding the break would show up here.
    kept.cursor = 99;
    EXPECT_EQ(LoadReplayState(c.bytes.data(), int(c.bytes.size()), &kept), c.read) << c.name;
    if (!c.read) {
      EXPECT_EQ(kept.cursor, 99u) << c.name << ": nothing is taken from a broken record";
    }
  }
  ReplayState partial;
  const std::vector<uint8_t> one = {7, 2, 0, 'x', 'y', 253, 4, 0, 1, 0, 0, 0};
  ASSERT_TRUE(LoadReplayState(one.data(), int(one.size()), &partial));
  // The reader stepped over the 2 bytes of the unknown tag 7 and found the cursor under tag 253,
  // its four bytes 1, 0, 0, 0 giving 1.
  EXPECT_EQ(partial.cursor, 1u);
}
