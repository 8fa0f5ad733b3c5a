// Decoding what the quote servers send, on one core, through the entry
// points the dispatcher calls: a market-wide push of 5,000 Stk_L1 snapshots
// (each push peeked for its stock id and decoded against the stock's
// previous snapshot, or without one for the first push of the day) and a
// reply part of 1,000 daily K-line bars. Figures are records and coded
// bytes per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "field_writer.h"
#include "quote_codecs.h"
#include "record_decoder.h"
#include "series_codecs.h"

using namespace quill::codec;

namespace {

constexpr uint8_t kStkL1Id = 83;
constexpr uint8_t kDailyKLineId = 12;
constexpr int kStocks = 5000;
constexpr int kBars = 1000;
// Price code 2 (raw prices in 0.01), 100 shares a volume unit.
constexpr uint16_t kPriceWord = 2 | 2 << 3;

struct MarketPush {
  std::vector<StkL1Record> previous;        // the snapshots the deltas continue
  std::vector<std::vector<uint8_t>> full;   // the day's first push of each stock
  std::vector<std::vector<uint8_t>> delta;  // the next push, a continuation
  size_t fullBytes = 0, deltaBytes = 0;
};

// A quiet market as the servers see it between two pushes: the last price
// moves a tick or two, volume and amount grow, one or two levels of each
// side change and sometimes the best level trades away.
const MarketPush& Market() {
  static const MarketPush market = [] {
    MarketPush m;
    std::mt19937 rng(20240105);
    auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
    for (int s = 0; s < kStocks; ++s) {
      StkL1Record a{};
      a.m_header = {uint32_t(600000 + s), 20240105, kPriceWord, SecondsToHms(36000 + below(600))};
      const int32_t last = 300 + int32_t(below(9000));
      a.m_ohl = {last - int32_t(below(20)), last + int32_t(below(30)), last - int32_t(below(40))};
      a.m_last = {last, int64_t(1000 + below(200000)), 0};
      a.m_last.m_nAmount = a.m_last.m_nVolume * 100 * last / 100 + below(5000);
      a.m_nQuantityA = below(5000);
      a.m_nQuantityB = below(5000);
      for (int i = 0; i < 5; ++i) {
        a.m_buy[i] = {last - 1 - i, int64_t(1 + below(900))};
        a.m_sell[i] = {last + i, int64_t(1 + below(900))};
      }
      StkL1Record b = a;
      b.m_header.m_dwTime = SecondsToHms(HmsToSeconds(a.m_header.m_dwTime) + 3 + below(3));
      const int32_t move = int32_t(below(5)) - 2;
      b.m_last.m_nPrice = last + move;
      const int64_t traded = 1 + below(300);
      b.m_last.m_nVolume += traded;
      b.m_last.m_nAmount += traded * 100 * b.m_last.m_nPrice / 100 + below(100);
      b.m_ohl.m_nHigh = std::max(b.m_ohl.m_nHigh, b.m_last.m_nPrice);
      b.m_ohl.m_nLow = std::min(b.m_ohl.m_nLow, b.m_last.m_nPrice);
      b.m_nQuantityA += below(50);
      b.m_buy[below(5)].m_nVolume += 1 + below(50);
      b.m_sell[below(5)].m_nVolume += 1 + below(50);
      if (below(4) == 0) {  // the best bid traded away, a new one below
        std::copy(b.m_buy + 1, b.m_buy + 5, b.m_buy);
        b.m_buy[4] = {b.m_buy[3].m_nPrice - 1, int64_t(1 + below(900))};
      }
      BitWriter wf, wd;
      if (!quill::encoders::EncodePushOf<StkL1Codec>(a, nullptr, false, wf) ||
          !quill::encoders::EncodePushOf<StkL1Codec>(b, &a, true, wd))
        std::abort();
      m.full.push_back(wf.Bytes());
      m.delta.push_back(wd.Bytes());
      m.fullBytes += wf.Length();
      m.deltaBytes += wd.Length();
      m.previous.push_back(a);
    }
    return m;
  }();
  return market;
}

// state.range(0): 0 the full pushes, 1 the delta pushes.
void DecodeStkL1MarketPush(benchmark::State& state) {
  const MarketPush& m = Market();
  const bool delta = state.range(0) != 0;
  const auto& pushes = delta ? m.delta : m.full;
  CRecordDecoder decoder;
  for (auto _ : state) {
    for (int s = 0; s < kStocks; ++s) {
      const std::vector<uint8_t>& p = pushes[size_t(s)];
      uint32_t stockId;
      if (!PeekRecordId(p.data(), uint32_t(p.size()), &stockId)) state.SkipWithError("peek failed");
      std::span<const uint8_t> prev;
      if (delta) prev = {reinterpret_cast<const uint8_t*>(&m.previous[size_t(s)]), sizeof(StkL1Record)};
      if (decoder.DecodePushRecord(kStkL1Id, p.data(), uint32_t(p.size()), prev) != int(sizeof(StkL1Record)))
        state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(decoder.DecodeBuffer().data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(delta ? m.deltaBytes : m.fullBytes));
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kStocks, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeStkL1MarketPush)->ArgName("delta")->Arg(0)->Arg(1);

// Four years of daily bars of one stock as one reply part.
std::vector<uint8_t> KLineReply() {
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0.0003, 0.02);
  std::vector<KLineRecord> bars(kBars);
  double close = 1200;
  uint32_t day = DateToDayNumber(20200102);
  for (int i = 0; i < kBars; ++i) {
    KLineRecord& k = bars[size_t(i)];
    k = {};
    k.m_header = {600000, DayNumberToDate(day), kPriceWord, 0};
    day += 1 + (i % 5 == 4 ? 2 : 0);
    const int32_t open = int32_t(close);
    close = std::max(100.0, close * (1 + step(rng)));
    const int32_t c = int32_t(close);
    k.m_nOpen = open;
    k.m_nClose = c;
    k.m_nHigh = std::max(open, c) + int32_t(rng() % 15);
    k.m_nLow = std::min(open, c) - int32_t(rng() % 15);
    k.m_nVolume = 20000 + int64_t(rng() % 400000);
    k.m_nAmount = int64_t(double(k.m_nVolume) * 100 * c / 100) + int64_t(rng() % 1000);
  }
  // Every bar after the first continues the one before.
  std::vector<bool> continuation(kBars, true);
  continuation[0] = false;
  BitWriter w;
  if (!quill::encoders::EncodeListOf<KLineCodec>(bars.data(), kBars, continuation, w)) std::abort();
  return w.Bytes();
}

void DecodeKLineReply(benchmark::State& state) {
  const std::vector<uint8_t> reply = KLineReply();
  CRecordDecoder decoder;
  DecodedRecords out;
  for (auto _ : state) {
    if (decoder.DecodeListRecords(kDailyKLineId, reply.data(), uint32_t(reply.size()), kBars, &out) != 1)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBars);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeKLineReply);

}  // namespace
