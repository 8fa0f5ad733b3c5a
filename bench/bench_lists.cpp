// The quote list's hot paths over a market of 5,000 stocks: a list reply
// of 5,000 reports merged, the list sorted again and the visible page
// repainted (each alone and the three together), 5,000 single-record
// pushes merged, and the indicator sort over 5,000 stocks of 250 day bars
// each, with the bars in memory and read from the local database; the
// multi-sort board's push stored (O(1), no table built; target: well under
// a microsecond), its tables built over 5,000 entries (under 1 ms) and the
// board painted (under 2 ms); a ranking list of 5,000 records sorted by a
// value (under 1 ms), the three lists repainted on a data message after a
// push of a stock on screen (under 1 ms; and, the worst case, after every
// quote moved), and the page's batch of ten days of fund flows of 5,000
// stocks made into their values, with the lists ordered again (under
// 5 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control_bar.h"
#include "database.h"
#include "host_object.h"
#include "indicator_sort.h"
#include "messages.h"
#include "multi_sort_board.h"
#include "packet_builder.h"
#include "profile.h"
#include "rank_records.h"
#include "ranking_view.h"
#include "qt_bench_main.h"
#include "slist_view.h"
#include "static_data_builder.h"
#include "stock_container.h"
#include "stock_object.h"
#include "terminal_globals.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBars = 250;

std::string MarketCode(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "%s%06d", i % 2 ? "SZHQ" : "SHHQ", i % 2 ? 1 + i : 600000 + i);
  return code;
}

void Pump() {
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    wp::PumpMessages();
  }
}

// A work folder with the name parser's tables and a host whose store
// holds the market, for the life of the run.
struct Market {
  Market() {
    path = (std::filesystem::temp_directory_path() / ("bench-lists-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path + "/data");
    for (const char* t : {"hzk.txt", "hdyz.txt"})
      std::filesystem::copy_file(std::string(QUILL_SOURCE_DIR) + "/termmain/session/data/" + t,
                                 path + "/data/" + t, std::filesystem::copy_options::overwrite_existing);
    AfxGetProfile().SetWorkDirectory((path + "/").c_str());
    host = std::make_unique<CHostServices>();
    host->Receiver().LoadStaticData();
    std::vector<SecurityRow> sh, sz;
    std::vector<std::vector<uint32_t>> shStatic, szStatic;
    for (int i = 0; i < kStocks; ++i) {
      const std::string code = MarketCode(i);
      (i % 2 ? sz : sh).push_back({uint32_t(i + 1), i % 2 ? "SZHQ" : "SHHQ", code.substr(4), "\xB9\xC9\xC6\xB1"});
      (i % 2 ? szStatic : shStatic).push_back({uint32_t(i + 1), uint32_t(10000 + i), 100000, 50000, 20000});
    }
    const auto packet = Packet({Item("SHHQ", 6, SecurityRecords(sh), 48), Item("SZHQ", 6, SecurityRecords(sz), 48),
                                Item("SHHQ", 5, WordRecords(shStatic, 20), 20),
                                Item("SZHQ", 5, WordRecords(szStatic, 20), 20)});
    host->Receiver().OnStaticData(packet.data());
    host->Receiver().SetTradeDate(20240301);
    SetHost(host.get());
  }
  ~Market() {
    SetHost(nullptr);
    host.reset();
    AfxReleaseDB();
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // The reports of every stock, the price of stock i moved by step.
  static std::vector<report_t> Reports(int round) {
    std::vector<report_t> out;
    out.reserve(kStocks);
    for (int i = 0; i < kStocks; ++i) {
      const float last = float(10000 + i) / 1000.0f;
      report_t r = Report(MarketCode(i).c_str(), 36000 + round, last * (1.0f + 0.0001f * float((i * 7919 + round) % 200 - 100)));
      r.m_fOpen = last;
      r.m_fVolume = float(1000 + round + i);
      out.push_back(r);
    }
    return out;
  }
  std::string path;
  std::unique_ptr<CHostServices> host;
};

Market& TheMarket() {
  static Market market;
  return market;
}

// The list of all 5,000 stocks (list type 5) in a window of 1280 x 800, sorted by the
// change of the day.
struct ListWindow {
  ListWindow() {
    TheMarket();
    parent.CreateEx(0, "AfxWnd", "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 800), nullptr, 0);
    view = new CSListView;
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 800), &parent, AFX_IDW_PANE_FIRST, nullptr);
    view->SendMessage(WM_INITIALUPDATE);
    view->ShowList(5, "", -1, TRUE);
    view->SortByGridColumn(3, TRUE);
    Pump();
  }
  ~ListWindow() {
    parent.DestroyWindow();
    Pump();
  }
  void Merge(const std::vector<uint8_t>& packet) {
    view->OnStkReceiverData(DATAKIND_REPORT, LPARAM(packet.data()));
  }
  void Repaint() {
    view->Grid().Invalidate(FALSE);
    view->Grid().UpdateWindow();
  }
  CWnd parent;
  CSListView* view = nullptr;
};

std::vector<std::vector<uint8_t>> ReplyPackets(int n) {
  std::vector<std::vector<uint8_t>> packets;
  for (int round = 0; round < n; ++round) packets.push_back(RecordPacket<report_t>(DATAKIND_REPORT, Market::Reports(round)));
  return packets;
}

void ListReplyMerged(benchmark::State& state) {
  ListWindow w;
  const auto packets = ReplyPackets(8);
  size_t k = 0;
  for (auto _ : state) w.Merge(packets[k++ % packets.size()]);
}
BENCHMARK(ListReplyMerged)->Unit(benchmark::kMillisecond);

void ListResorted(benchmark::State& state) {
  ListWindow w;
  const auto packets = ReplyPackets(8);
  size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.Merge(packets[k++ % packets.size()]);
    state.ResumeTiming();
    CStockContainer& list = AfxGetSListStockContainer();
    list.Lock();
    list.Sort(3, 0);
    list.UnLock();
  }
}
BENCHMARK(ListResorted)->Unit(benchmark::kMillisecond);

void ListPageRepainted(benchmark::State& state) {
  ListWindow w;
  for (auto _ : state) w.Repaint();
  state.counters["rows"] = double(w.view->Grid().GetPageRows());
}
BENCHMARK(ListPageRepainted)->Unit(benchmark::kMillisecond);

// A reply of 5,000 reports merged, the re-sort of timer 4 and the page
// painted again: the whole road of a market-wide reply.
void ListReplyMergedResortedRepainted(benchmark::State& state) {
  ListWindow w;
  const auto packets = ReplyPackets(8);
  size_t k = 0;
  for (auto _ : state) {
    w.Merge(packets[k++ % packets.size()]);
    w.view->ResortIfDirty();
    w.view->Grid().UpdateWindow();
  }
}
BENCHMARK(ListReplyMergedResortedRepainted)->Unit(benchmark::kMillisecond);

// 5,000 pushes of one report each, as the subscribed stocks' pushes come.
void SingleRecordPushesMerged(benchmark::State& state) {
  ListWindow w;
  std::vector<std::vector<uint8_t>> pushes;
  for (const report_t& r : Market::Reports(3)) pushes.push_back(RecordPacket<report_t>(DATAKIND_REPORT, {r}));
  for (auto _ : state) {
    for (const auto& p : pushes) w.Merge(p);
    state.PauseTiming();
    Pump();  // the invalidated rows are painted outside the measure
    state.ResumeTiming();
  }
  state.counters["pushes"] = double(pushes.size());
}
BENCHMARK(SingleRecordPushesMerged)->Unit(benchmark::kMillisecond);

// ---- the indicator sort ----

std::vector<kdata_t> DayBars(int stock) {
  std::vector<kdata_t> bars;
  bars.reserve(kBars);
  const std::string code = MarketCode(stock);
  DWORD date = 20230101;
  for (int d = 0; d < kBars; ++d) {
    kdata_t b{};
    SetStockKey(b.m_szCode, code);
    b.m_date = date;
    date = date % 100 >= 28 ? (date / 100 % 100 == 12 ? (date / 10000 + 1) * 10000 + 101 : date - date % 100 + 101) : date + 1;
    b.m_fClose = 10.0f + float((stock + d) % 50) * 0.1f;
    b.m_fOpen = b.m_fClose - 0.05f;
    b.m_fHigh = b.m_fClose + 0.2f;
    b.m_fLow = b.m_fClose - 0.2f;
    b.m_fVolume = 1000;
    bars.push_back(b);
  }
  return bars;
}

void RunIndicatorSort(benchmark::State& state) {
  Market& m = TheMarket();
  CStockContainer& list = AfxGetSListStockContainer();
  list.RetrieveFromStatic(5, "", -1, 0);
  std::atomic<int> running{1};
  CIndicatorSortJob job;
  job.list = &list;
  job.receiver = &m.host->Receiver();
  job.tradeDateSource = &AfxGetStockContainer();
  job.columns = {1, 2, 3, 4, 5, 11};
  job.days = NDayCounts{5, 10, 20};
  job.running = &running;
  job.sort = [&] {
    list.Lock();
    list.Sort(5, 0);
    list.UnLock();
  };
  for (auto _ : state) {
    running = 1;
    job.Run();
  }
  state.counters["stocks"] = double(job.computed);
}

void IndicatorSortInMemory(benchmark::State& state) {
  Market& m = TheMarket();
  AfxReleaseDB();
  for (int i = 0; i < kStocks; ++i) {
    CKData& k = m.host->Receiver().FindObject(uint32_t(i + 1))->Stock().GetKData(CKData::ktypeDay);
    if (k.GetSize() == kBars) continue;
    for (const kdata_t& b : DayBars(i)) k.InsertKDataSort(b);
  }
  RunIndicatorSort(state);
}
BENCHMARK(IndicatorSortInMemory)->Unit(benchmark::kMillisecond);

void IndicatorSortFromTheDatabase(benchmark::State& state) {
  Market& m = TheMarket();
  char error[256] = {};
  const std::string file = m.path + "/data/bench.db";
  const bool fresh = !std::filesystem::exists(file);
  if (!AfxInitializeDBAt(file.c_str(), error, sizeof error)) {
    state.SkipWithError(error);
    return;
  }
  if (fresh)
    for (int i = 0; i < kStocks; ++i) {
      std::vector<uint8_t> packet = RecordPacket<kdata_t>(DATAKIND_KDATA, DayBars(i), MarketCode(i).c_str());
      AsPacket(packet)->m_pRecords = packet.data() + kPacketHeaderSize;
      AfxGetDB()->StoreRcvDataPacket(AsPacket(packet));
    }
  RunIndicatorSort(state);
}
BENCHMARK(IndicatorSortFromTheDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);


// ---- the multi-sort board ----

SortRecord BoardRecord(int i, int round) {
  SortRecord r{};
  r.m_header.m_dwStockId = uint32_t(i + 1);
  r.m_header.m_wPriceWord = 5;  // prices in mills
  r.m_header.m_dwTime = 100000;
  r.m_nPrice = 10000 + i + (i * 7919 + round) % 500 - 250;
  r.m_nVolume = 100000 + i;
  r.m_nAmount = 1000000 + 100 * i;
  r.m_nRising = r.m_nPrice + 100;
  r.m_nFalling = r.m_nPrice - 100;
  for (int k = 0; k < 5; ++k) r.m_nRecent[k] = 10000 + (i * 31 + k) % 300;
  r.m_nValue1 = 5000 + i % 1000;
  r.m_nValue2 = 5000 + (i * 13) % 1000;
  return r;
}

void Push(CMultiSortBoard& board, SortRecord& r) {
  RcvDataPacket p{};
  p.m_nKind = DATAKIND_SORTBOARD;
  p.m_nCount = 1;
  p.m_pRecords = &r;
  board.OnData(DATAKIND_SORTBOARD, &p);
}

// A board of every stock of both markets.
struct FullBoard {
  FullBoard() {
    TheMarket();
    AfxGetProfile().SetMultiSortMode(9);
    for (int i = 0; i < kStocks; ++i) {
      SortRecord r = BoardRecord(i, 0);
      Push(board, r);
    }
    board.SetMarketMode(9);
    board.Refresh();
  }
  CMultiSortBoard board;
};

void BoardPushStored(benchmark::State& state) {
  FullBoard b;
  std::vector<SortRecord> records;
  for (int i = 0; i < kStocks; ++i) records.push_back(BoardRecord(i, 1));
  size_t i = 0;
  for (auto _ : state) {
    Push(b.board, records[i]);
    i = (i + 1) % records.size();
  }
}
BENCHMARK(BoardPushStored)->Unit(benchmark::kNanosecond);

// A push, then the tables built again over the 5,000 entries.
void BoardRefreshed(benchmark::State& state) {
  FullBoard b;
  int round = 0;
  for (auto _ : state) {
    SortRecord r = BoardRecord(round % kStocks, round);
    Push(b.board, r);
    b.board.Refresh();
    ++round;
  }
}
BENCHMARK(BoardRefreshed)->Unit(benchmark::kMicrosecond);

void BoardPainted(benchmark::State& state) {
  FullBoard b;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 1020, 586);
  CGdiObject* old = dc.SelectObject(&bitmap);
  for (auto _ : state) b.board.Paint(&dc, 0, 0, 1020, 586);
  dc.SelectObject(old);
}
BENCHMARK(BoardPainted)->Unit(benchmark::kMicrosecond);


// ---- the fund ranking page ----

void RankingRowsSorted(benchmark::State& state) {
  RankRecordStore store;
  for (int i = 0; i < kStocks; ++i) {
    RankRecord r;
    r.code = MarketCode(i);
    r.day1 = float((i * 7919) % 1000) / 10.0f;
    store.Put(r);
  }
  for (auto _ : state) benchmark::DoNotOptimize(SortRankRows(store, kRankDay1, true, nullptr));
}
BENCHMARK(RankingRowsSorted)->Unit(benchmark::kMicrosecond);


std::vector<SWav2CjData> FlowDays(int i) {
  std::vector<SWav2CjData> days(10);
  for (int d = 0; d < 10; ++d) {
    days[size_t(d)].m_dwStockId = uint32_t(i + 1);
    days[size_t(d)].m_dwTime = 150000;
    for (int g = 0; g < 7; ++g) {
      SFundFlowGroup& f = days[size_t(d)].m_groups[g];
      f.m_nAmount1 = 100000 + (i * 31 + d * 7 + g) % 5000;
      f.m_nAmount2 = 100000 + (i * 17 + d * 3 + g) % 5000;
      f.m_nCount1 = 10 + g;
      f.m_nCount2 = 12 + g;
    }
  }
  return days;
}

// The page of 5,000 records in a window of 1280 x 800, each list sorted.
struct RankingWindow {
  RankingWindow() {
    TheMarket();
    parent.CreateEx(0, "AfxWnd", "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 800), nullptr, 0);
    view = new CRankingView;
    view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1280, 800), &parent, AFX_IDW_PANE_FIRST, nullptr);
    for (int i = 0; i < kStocks; ++i) {
      RankRecord r;
      r.code = MarketCode(i);
      const std::vector<SWav2CjData> days = FlowDays(i);
      FillRankValues(r, days.data(), int(days.size()));
      view->Store().Put(r);
    }
    // Every stock has its quote, so that each row has its change.
    for (const report_t& r : Market::Reports(0)) UpdateStockContainerByREPORT(AfxGetStockContainer(), &r, FALSE);
    view->Refresh();
    for (int i = 0; i < 3; ++i) view->GetList(i)->Sort();
    Pump();
  }
  ~RankingWindow() {
    parent.DestroyWindow();
    Pump();
  }
  CWnd parent;
  CRankingView* view = nullptr;
};

// A push moves the quote of the stock at the top of the first list (merged
// as the receiver merges it), then the data message repaints the lists.
void RankingListsRepaintedOnData(benchmark::State& state) {
  RankingWindow w;
  const UINT message = RegisterWindowMessage(kStkReceiverDataMessage);
  const RankRecord& top = w.view->Store().At(int(w.view->GetList(0)->Rows()[0]));
  const int i = std::stoi(top.code.substr(4)) - (top.code[1] == 'H' ? 600000 : 1);
  const report_t quote = Market::Reports(0)[size_t(i)];
  int round = 1;
  for (auto _ : state) {
    report_t r = quote;
    r.m_fNew *= 1.0f + 0.0001f * float(round++ % 50);
    UpdateStockContainerByREPORT(AfxGetStockContainer(), &r, FALSE);
    w.view->SendMessage(message, DATAKIND_REPORT, 0);
  }
}
BENCHMARK(RankingListsRepaintedOnData)->Unit(benchmark::kMicrosecond);

// The worst case: every stock's quote moved, so every row on screen is
// painted again.
void RankingListsRepaintedWhole(benchmark::State& state) {
  RankingWindow w;
  const UINT message = RegisterWindowMessage(kStkReceiverDataMessage);
  std::vector<std::vector<report_t>> rounds = {Market::Reports(1), Market::Reports(2)};
  size_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const report_t& r : rounds[round++ % 2]) UpdateStockContainerByREPORT(AfxGetStockContainer(), &r, FALSE);
    state.ResumeTiming();
    w.view->SendMessage(message, DATAKIND_REPORT, 0);
  }
}
BENCHMARK(RankingListsRepaintedWhole)->Unit(benchmark::kMicrosecond);

// The producer as the page runs it: a batch of ten days of fund flows of
// every stock arrives as one last part; the values are made, the codes
// ordered by the change and the lists sorted and repainted.
void RankingValuesMadeAndOrdered(benchmark::State& state) {
  RankingWindow w;
  std::vector<SWav2CjData> all;
  all.reserve(size_t(kStocks) * 10);
  for (int i = 0; i < kStocks; ++i)
    for (SWav2CjData& d : FlowDays(i)) all.push_back(d);
  for (size_t k = 0; k < all.size(); ++k) all[k].m_dwDate = 20240216 + uint32_t(k % 10);
  std::vector<uint8_t> packet = RecordPacket<SWav2CjData>(DATAKIND_FUNDFLOW_DAY, all);
  AsPacket(packet)->m_pRecords = packet.data() + kPacketHeaderSize;
  AsPacket(packet)->m_nRequestId = 7;
  const UINT batch = RegisterWindowMessage(kStkReceiverBatchDataMessage);
  for (auto _ : state) w.view->SendMessage(batch, WPARAM(packet.data()), 1);
}
BENCHMARK(RankingValuesMadeAndOrdered)->Unit(benchmark::kMillisecond);

}  // namespace
