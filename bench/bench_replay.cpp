// The market replay's moves over a whole synthetic level-2 day: 14,400
// quotes (one a trading second), 5,000 ticks, 240 minutes and a record a
// minute of fund flow, transaction statistics, forecast, fund behaviour and
// leaders, with both queue sides changing every few seconds. One iteration
// is one move of the play timer at the normal speed (a second), without
// painting; the day starts again when it reaches the close.
#include <benchmark/benchmark.h>

#include <vector>

#include "market_time.h"
#include "replay_clock.h"
#include "replay_engine.h"
#include "replay_packets.h"
#include "stock.h"

using namespace replaytest;

namespace {

constexpr uint32_t kDay = 20240517;
constexpr char kCode[] = "SHHQ600000";

int32_t At(unsigned clock) { return int32_t(quill::mkt::TimeFromCstDateHms(int(kDay), int(clock))); }

// The trading seconds of the day, 09:30:00 to 15:00:00.
std::vector<unsigned> TradingSeconds() {
  std::vector<unsigned> clocks;
  for (int p = replay::kSliderFirst; p <= replay::kSliderLast; ++p) clocks.push_back(replay::SliderClock(p));
  return clocks;
}

void FeedDay(CReplayStore& store) {
  const std::vector<unsigned> seconds = TradingSeconds();
  std::vector<report_t> reports;
  for (size_t i = 0; i < seconds.size(); ++i) {
    auto r = Zeroed<report_t>();
    SetStockKey(r.m_szCode, kCode);
    r.m_time = At(seconds[i]);
    r.m_fOpen = r.m_fHigh = r.m_fLow = 10.0f;
    r.m_fNew = 10.0f + float(i % 50) * 0.01f;
    r.m_fVolume = float(100 * (i + 1));
    r.m_fAmount = r.m_fVolume * r.m_fNew;
    reports.push_back(r);
  }
  std::vector<bsdetail_t> ticks;
  for (uint32_t i = 0; i < 5000; ++i) {
    auto b = Zeroed<bsdetail_t>();
    b.m_time = At(seconds[size_t(i) * seconds.size() / 5000]);
    b.m_nSeq = i + 1;
    b.m_fPrice = 10.0f;
    b.m_fVolume = 100;
    ticks.push_back(b);
  }
  std::vector<top50bs_t> queues;
  for (size_t i = 0; i < seconds.size(); i += 4)
    for (uint8_t side : {uint8_t(1), uint8_t(2)}) {
      auto q = Zeroed<top50bs_t>();
      q.m_time = At(seconds[i]);
      q.m_nSide = side;
      q.m_fPrice = side == 1 ? 9.99f : 10.01f;
      queues.push_back(q);
    }
  std::vector<minute_t> minutes;
  std::vector<SWav2CjData> flow;
  std::vector<SDds_I_Dyn_Wav_Trans> trans;
  std::vector<SQuillForecastData> forecast;
  std::vector<SQuillCjData> action;
  std::vector<SQuillLtData> leaders;
  for (size_t i = 59; i < seconds.size(); i += 60) {
    const unsigned clock = seconds[i];
    auto m = Zeroed<minute_t>();
    m.m_dwType = 1;
    SetStockKey(m.m_szCode, kCode);
    m.m_time = At(clock);
    m.m_fHigh = m.m_fLow = m.m_fNew = 10.0f;
    minutes.push_back(m);
    auto f = Zeroed<SWav2CjData>();
    f.m_dwDate = kDay;
    f.m_dwTime = clock;
    flow.push_back(f);
    auto t = Zeroed<SDds_I_Dyn_Wav_Trans>();
    t.m_dwTime1 = t.m_dwTime2 = clock;
    trans.push_back(t);
    auto c = Zeroed<SQuillForecastData>();
    c.m_dwDate = kDay;
    c.m_dwTime = clock;
    forecast.push_back(c);
    auto a = Zeroed<SQuillCjData>();
    a.m_dwDate = kDay;
    a.m_dwTime = clock;
    action.push_back(a);
    auto l = Zeroed<SQuillLtData>();
    l.m_dwDate = kDay;
    l.m_dwTime = clock;
    leaders.push_back(l);
  }
  Feed(store, DATAKIND_REPORT, reports);
  Feed(store, DATAKIND_TICKS, ticks);
  Feed(store, DATAKIND_ORDERQUEUE, queues);
  Feed(store, DATAKIND_MINUTE, minutes);
  Feed(store, DATAKIND_FUNDFLOW_MIN, flow);
  Feed(store, DATAKIND_QUILLTRANS, trans);
  Feed(store, DATAKIND_FUNDFORECAST, forecast);
  Feed(store, DATAKIND_FUNDACTION, action);
  Feed(store, DATAKIND_QUILLLT, leaders);
}

// The day in the store and an empty stock bound to the engine.
struct ReplayedDay {
  ReplayedDay() {
    CStockInfo info;
    info.SetMarketStkCode(kCode);
    stock.SetStockInfo(&info);
    engine.Store().Reset(kCode, kDay);
    FeedDay(engine.Store());
    engine.Bind(&stock, true);
    engine.SetCursor(replay::kStartCursor);
  }
  CStock stock;
  CReplayEngine engine;
};

void BM_ReplayPlaysALevel2DayInSecondSteps(benchmark::State& state) {
  ReplayedDay day;
  CStock& stock = day.stock;
  CReplayEngine& engine = day.engine;
  auto restart = [&] {
    stock.Clear();
    engine.RewindToClock(replay::kStartCursor);
    engine.SetCursor(replay::kStartCursor);
  };
  for (auto _ : state) {
    if (!engine.OnPlayTimer(1)) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
      engine.OnPlayTimer(1);
    }
    benchmark::DoNotOptimize(stock.GetReport().GetSize());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplayPlaysALevel2DayInSecondSteps);

// The slider dragged and released across the day: a rewind or a long
// window merged at each release.
void BM_ReplaySliderReleasesAcrossTheDay(benchmark::State& state) {
  ReplayedDay day;
  int position = 1;
  for (auto _ : state) {
    position = (position * 7919 + 17) % replay::kSliderLast + 1;
    day.engine.OnSliderReleased(replay::SliderClock(position));
    benchmark::DoNotOptimize(day.stock.GetReport().GetSize());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplaySliderReleasesAcrossTheDay);

}  // namespace
