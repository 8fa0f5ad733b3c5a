// The push road inside the market-data service: a busy second of a whole
// market's L1 snapshots pushed, decoded against each stock's previous
// record, converted and handed to the receiver and a registered window;
// and a list reply of 5,000 reports assembled and converted into one
// packet.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "decoded_records.h"
#include "host_doubles.h"
#include "quotenet_core.h"
#include "record_encoders.h"
#include "reply_packets.h"

namespace {

using namespace quill;
using qn_test::ReceiverDouble;

// Drives the market-data core with ready-made packets and times how they reach a receiver and a
// window. L1 makes the raw records, the encoders and packet builders turn them into wire form
// before the timed loop, and Market::Feed passes the bytes to the core. CountingReceiver and
// CountingWindow only tally what arrives, so their own cost stays small, and the receiver's tally
// is checked after the loop. One benchmark runs the record decoder alone on the same price moves,
// to be set against the full push road.
constexpr int kStocks = 5000;

// Takes each packet as the terminal's receiver would, without keeping it,
// and finds stocks by id in a table as the receiver's hash map does.
class CountingReceiver : public ReceiverDouble {
 public:
  IStockObject* GetStockById(uint32_t stkId) override {
    // Ids start at 600000, so the index is the distance from there. The subtraction is unsigned: a
    // lower id such as 599999 wraps to a huge index and is turned away by the same bounds test.
    const uint32_t i = stkId - 600000;
    if (i >= stocks.size()) return nullptr;
    // Each lookup adds a reference for the caller.
    stocks[i]->AddRef();
    return stocks[i];
  }
  std::vector<IStockObject*> stocks;
  void OnHistoryData(RcvDataPacket* packet) override {
    // Counts records, not packets: a push of one record adds 1, a packet of 5,000 reports adds
    // 5,000.
    records += packet->m_nCount;
    benchmark::DoNotOptimize(packet->m_pRecords);
  }
  uint64_t records = 0;
};

class CountingWindow : public CMessageWindow {
 public:
  CountingWindow() { CreateMessageWindow("bench"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Counts every message whatever its kind.
    ++messages;
    return 0;
  }
  uint64_t messages = 0;
};

// Builds the raw bytes of one snapshot around price. For price 1000 the five buy levels run from
// 999 down to 995 and the sell levels from 1001 up to 1005. Fields not set here are zero, so two
// records of a stock differ only by what the arguments change.
std::vector<uint8_t> L1(uint32_t stk, int32_t price, uint32_t time, int64_t volume) {
  codec::StkL1Record q{};
  q.m_header.m_dwStockId = stk;
  q.m_header.m_dwDate = 20240102;
  q.m_header.m_dwTime = time;
  q.m_header.m_wPriceWord = 4;
  q.m_ohl = {price - 20, price + 30, price - 40};
  q.m_last = {price, volume, volume * price / 100};
  q.m_nQuantityA = volume / 3;
  q.m_nQuantityB = volume / 4;
  for (int i = 0; i < 5; ++i) {
    q.m_buy[i] = {price - 1 - i, 100 * (i + 1)};
    q.m_sell[i] = {price + 1 + i, 120 * (i + 1)};
  }
  std::vector<uint8_t> out(sizeof q);
  std::memcpy(out.data(), &q, sizeof q);
  return out;
}

// The receiver is declared before the core, which is given its address, and so is destroyed after
// it.
struct Market {
  CountingReceiver receiver;
  std::unique_ptr<qn::CQuotenet> core = std::make_unique<qn::CQuotenet>();
  CountingWindow window;

  Market() {
    for (int i = 0; i < kStocks; ++i) {
      const uint32_t stk = uint32_t(600000 + i);
      receiver.AddStock(stk, "SHHQ" + std::to_string(stk), "\xb9\xc9\xc6\xb1");
      // The qualified call goes past the override, which looks in the very table being filled and
      // would return null for each new stock. Pushing in id order keeps entry i equal to id 600000
      // + i.
      receiver.stocks.push_back(receiver.ReceiverDouble::GetStockById(stk));
    }
    core->Index().SetReceiver(&receiver);
    const int zero[] = {0};
    core->AddReceiver(window.GetSafeHwnd(), zero, 1);
  }
  void Feed(const std::vector<uint8_t>& p) { core->OnReceive(5, 0, 0, p.data(), int(p.size())); }
};

void BM_L1PushesOfAWholeMarket(benchmark::State& state) {
  Market m;
  std::vector<std::vector<uint8_t>> deltas;
  for (int i = 0; i < kStocks; ++i) {
    const uint32_t stk = uint32_t(600000 + i);
    std::vector<uint8_t> first = L1(stk, 1000 + i % 500, 93000, 100000 + i);
    std::vector<uint8_t> coded;
    // With no previous record to code against, the first snapshot goes in whole and gives the core
    // a record for the later deltas.
    encoders::EncodePushRecord(83, first.data(), nullptr, false, coded);
    m.Feed(proto::BuildPush(PKT_PUSH, 83, coded));
    // The same second again and again: each delta against the first, with
    // price, book and volumes moved.
    std::vector<uint8_t> next = L1(stk, 1001 + i % 500, 93003, 100300 + i);
    coded.clear();
    if (!encoders::EncodePushRecord(83, next.data(), first.data(), false, coded)) {
      state.SkipWithError("a push could not be coded");
      return;
    }
    std::vector<uint8_t> small = proto::BuildSmallPush(PKT_SMALL_PUSH_DELTA, 83, coded);
    // An empty small push means that form was not available for the record; the ordinary delta
    // push is used instead, so each stock has one packet to replay.
    deltas.push_back(small.empty() ? proto::BuildPush(PKT_PUSH_DELTA, 83, coded) : small);
  }
  for (auto _ : state) {
    for (const std::vector<uint8_t>& p : deltas) m.Feed(p);
  }
  // The one extra round is the first snapshots fed during setup: after 10 iterations at least
  // 55,000 records must have arrived. Otherwise an error is reported in place of a time for work
  // not done.
  if (m.receiver.records < uint64_t(kStocks) * (state.iterations() + 1)) state.SkipWithError("pushes were not delivered");
  state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
  state.counters["delivered"] = double(m.window.messages);
}
BENCHMARK(BM_L1PushesOfAWholeMarket)->Unit(benchmark::kMillisecond);

// The record codec's share of the road: the same pushes decoded alone.
void BM_L1PushDecodingAlone(benchmark::State& state) {
  // The decoder gets the previous records directly and the coded bytes without a push packet
  // around them, so no framing, conversion or delivery is measured.
  std::vector<std::vector<uint8_t>> firsts, deltas;
  for (int i = 0; i < kStocks; ++i) {
    const uint32_t stk = uint32_t(600000 + i);
    firsts.push_back(L1(stk, 1000 + i % 500, 93000, 100000 + i));
    std::vector<uint8_t> next = L1(stk, 1001 + i % 500, 93003, 100300 + i), coded;
    encoders::EncodePushRecord(83, next.data(), firsts.back().data(), false, coded);
    deltas.push_back(coded);
  }
  codec::CRecordDecoder decoder;
  for (auto _ : state) {
    for (int i = 0; i < kStocks; ++i)
      benchmark::DoNotOptimize(decoder.DecodePushRecord(83, deltas[size_t(i)].data(), uint32_t(deltas[size_t(i)].size()),
                                                        firsts[size_t(i)]));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
}
BENCHMARK(BM_L1PushDecodingAlone)->Unit(benchmark::kMillisecond);

void BM_ListReplyOf5000Reports(benchmark::State& state) {
  Market m;
  std::vector<uint8_t> records;
  for (int i = 0; i < kStocks; ++i) {
    std::vector<uint8_t> r = L1(uint32_t(600000 + i), 1000 + i % 700, 150000, 500000 + i);
    records.insert(records.end(), r.begin(), r.end());
  }
  std::vector<uint8_t> coded;
  // The records lie end to end in one buffer, with one flag for each, all false.
  encoders::EncodeListRecords(83, records.data(), kStocks, std::vector<bool>(kStocks), coded);
  proto::ReplyPartHeader h;
  // Must match the id put into Outstanding() before each feed.
  h.requestId = 1;
  h.dynId = 83;
  h.recordCount = kStocks;
  const std::vector<uint8_t> part = proto::BuildReplyPart(h, coded);
  for (auto _ : state) {
    // Entered again before every feed, so each pass over the same part finds its request
    // outstanding.
    m.core->Outstanding().insert(1);
    m.Feed(part);
  }
  if (m.receiver.records < uint64_t(kStocks)) state.SkipWithError("the reply was not delivered");
  state.SetItemsProcessed(int64_t(state.iterations()) * kStocks);
}
BENCHMARK(BM_ListReplyOf5000Reports)->Unit(benchmark::kMillisecond);

}  // namespace
