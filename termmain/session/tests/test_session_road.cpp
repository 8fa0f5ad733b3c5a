// The session road against the loopback peers: the host loads the two
// libraries from Dlls/, signs on at the loopback sign centre and quote
// server, and the static data build the security list, the code list and
// the boards; a restart comes up from the cache before the network
// answers. Replies and pushes merge into the store and into a window's
// stock, the fund forecast, the Lt series and the trade waves among them;
// the collector sends only a changed set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "atomic_file.h"
#include "host_object.h"
#include "loopback_peers.h"
#include "merge_packet.h"
#include "messages.h"
#include "stock_object.h"
#include "store_fixture.h"
#include "user_folders.h"

namespace {

std::atomic<bool> g_timedOut{false};
void OnTimeout(HWND, UINT, UINT_PTR, DWORD) { g_timedOut = true; }
bool RunUntil(const std::function<bool()>& done, UINT ms = 15000) {
  g_timedOut = false;
  UINT_PTR timer = SetTimer(0, 0, ms, OnTimeout);
  wp::RunModalLoop([&] { return !done() && !g_timedOut; });
  KillTimer(0, timer);
  return done();
}

// A data window as the views are: it keeps one stock and folds every
// packet it is sent into it.
class StockWindow : public CMessageWindow {
 public:
  explicit StockWindow(const CStockInfo& info) {
    stock.SetStockInfo(&info);
    CreateMessageWindow("stock window");
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverDataMessage)) {
      ++packets[int(wParam)];
      if (lParam && MergePacketIntoStock(&stock, int(wParam), reinterpret_cast<const RcvDataPacket*>(lParam)))
        ++merged[int(wParam)];
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  CStock stock;
  std::map<int, int> packets, merged;
};

const int kAllKinds[] = {0};

class Road : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), 60, 20));
  }
  void TearDown() override {
    peers.Stop();
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }
  // Signs on and waits for the static data.
  void SignOn(CHostServices& host) {
    INetAsyncRequest* request = nullptr;
    ASSERT_TRUE(host.GetNetAsyncRequest(&request));
    std::string log;
    ASSERT_EQ(peers.SignOn(request, &log), 1) << log;
  }
  // Starts the host, signs on and opens a window on the first Shanghai A
  // share of the list that hears every packet.
  void OpenStockWindow(CHostServices& host, INetAsyncRequest*& request, CStockObject*& stock,
                       std::unique_ptr<StockWindow>& window) {
    ASSERT_TRUE(host.InitializeAt(QUILL_BIN_DIR));
    SignOn(host);
    ASSERT_TRUE(host.GetNetAsyncRequest(&request));
    for (int i = 0; i < AfxGetStockContainer().GetSize() && !stock; ++i) {
      const CStockInfo& info = AfxGetStockContainer().ElementAt(i);
      if (info.GetType() == CStockInfo::typeshA) stock = host.Receiver().FindObject(info.GetStkID());
    }
    ASSERT_NE(stock, nullptr);
    window = std::make_unique<StockWindow>(stock->Info());
    request->RegisterReceiver(window->GetSafeHwnd(), kAllKinds, 1);
  }
  static std::string KindsSeen(const StockWindow& window) {
    std::string s;
    for (auto [k, n] : window.packets) s += std::to_string(k) + ":" + std::to_string(n) + " ";
    return s;
  }

  LoopbackPeers peers;
};

TEST_F(Road, SignOnBuildsTheStoreAndARestartComesUpFromTheCache) {
  int stocks = 0;
  {
    CHostServices host;
    ASSERT_TRUE(host.InitializeAt(QUILL_BIN_DIR));
    EXPECT_EQ(host.Receiver().GetStockObjectCount(), 0);  // a first run: no cache yet
    SignOn(host);
    stocks = host.Receiver().GetStockObjectCount();
    ASSERT_GT(stocks, 60);
    EXPECT_EQ(AfxGetStockContainer().GetSize(), stocks);
    EXPECT_GT(GetCodeList().GetEntries().size(), size_t(stocks));
    EXPECT_GT(AfxGetTradeDomainContainer().GetSize(), 0);
    // Every Shanghai or Shenzhen stock has its initials.
    int named = 0;
    for (const CodeListEntry& e : GetCodeList().GetEntries())
      if (IsCodeListMarket(e.m_strKey) && e.m_astrAliases.GetSize() > 0 && !e.m_astrAliases[0].IsEmpty()) ++named;
    EXPECT_GT(named, 60);
    // The files of the static data are written after the sign-on, as the
    // terminal's exit finishes them.
    ASSERT_TRUE(stkfile::FinishFileWrites());
    EXPECT_TRUE(std::filesystem::exists(AfxGetProfile().GetDdsCacheDataFile().str()));
    EXPECT_TRUE(std::filesystem::exists(AfxGetProfile().GetCodeListFile().str()));
    host.Shutdown();
  }
  ResetContainers();
  const auto cacheTime = std::filesystem::last_write_time(AfxGetProfile().GetDdsCacheDataFile().str());

  CHostServices restarted;
  ASSERT_TRUE(restarted.InitializeAt(QUILL_BIN_DIR));
  EXPECT_EQ(restarted.Receiver().GetStockObjectCount(), stocks);  // before any network answer
  EXPECT_EQ(AfxGetStockContainer().GetSize(), stocks);
  SignOn(restarted);  // the same account: the first host's connection went with its libraries
  EXPECT_EQ(restarted.Receiver().GetStockObjectCount(), stocks);
  // The server's list matched the cache: nothing was fetched or written again.
  ASSERT_TRUE(stkfile::FinishFileWrites());
  EXPECT_EQ(std::filesystem::last_write_time(AfxGetProfile().GetDdsCacheDataFile().str()), cacheTime);
  restarted.Shutdown();
}

TEST_F(Road, RepliesAndPushesMergeIntoTheStoreAndTheWindowsStock) {
  CHostServices host;
  INetAsyncRequest* request = nullptr;
  CStockObject* stock = nullptr;
  std::unique_ptr<StockWindow> opened;
  ASSERT_NO_FATAL_FAILURE(OpenStockWindow(host, request, stock, opened));
  StockWindow& window = *opened;

  const char* code = stock->GetStockMarketCode();
  EXPECT_GE(request->RequestHistory(DATAKIND_KDATA, code, 0, 120, 0, 120), 0);
  EXPECT_GE(request->RequestHistory(DATAKIND_MINUTE, code, 0, 0, 0, 0), 0);

  // Pushes of the stock's quotes, trades, ticks and an order queue through the
  // collector.
  ISubscriptionCollector* collector = nullptr;
  ASSERT_EQ(host.GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector,
                                  reinterpret_cast<void**>(&collector)),
            S_OK);
  auto collect = [&] {
    collector->Begin();
    for (uint32_t kind : {DATAKIND_REPORT, DATAKIND_TRADE, DATAKIND_TICKS, DATAKIND_FUNDFLOW_MIN, DATAKIND_FUNDACTION})
      collector->AddStock(0, stock, kind, 0);
    collector->AddStock(0, stock, DATAKIND_ORDERQUEUE, 1);
    host.CollectPluginSubscriptions(collector);
    return collector->Commit();
  };
  collect();
  const std::vector<SubscriptionItem> sent = static_cast<CSubscriptionCollector*>(collector)->Current();
  EXPECT_EQ(sent.size(), 6u);
  for (const SubscriptionItem& i : sent) EXPECT_EQ(i.isNew, 1);
  collect();  // once more without the new markers
  collect();  // unchanged: nothing goes out
  collect();
  EXPECT_EQ(host.SubscriptionsSent(), 2);

  ASSERT_TRUE(RunUntil([&] {
    int found = 0;
    stock->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found);
    return found && window.merged[DATAKIND_KDATA] && window.merged[DATAKIND_MINUTE] &&
           window.merged[DATAKIND_REPORT] >= 2 && window.merged[DATAKIND_TRADE] && window.merged[DATAKIND_TICKS] &&
           window.merged[DATAKIND_ORDERQUEUE] && window.merged[DATAKIND_FUNDFLOW_MIN] &&
           window.merged[DATAKIND_FUNDACTION];
  }, 20000)) << "kinds seen: " << KindsSeen(window);
  EXPECT_GT(window.stock.GetStockInfo().GetKData().GetSize(), 0);
  EXPECT_GT(window.stock.GetMinute().GetSize(), 0);
  EXPECT_GT(window.stock.GetReport().GetSize(), 0);
  EXPECT_GT(window.stock.GetTrade().GetSize(), 0);
  EXPECT_GT(window.stock.GetBSDetail().GetSize(), 0);
  EXPECT_TRUE(window.stock.GetTop50BS().GetBuy().m_time > 0 || window.stock.GetTop50BS().GetSell().m_time > 0);
  EXPECT_GT(window.stock.GetKDataWav2CJFenshi().GetSize(), 0);
  EXPECT_GT(window.stock.GetQuillCjData().GetSize(), 0);
  // The store's stock object keeps the latest pushed record of each.
  for (auto [kind, size] : {std::pair{DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData)},
                            std::pair{DATAKIND_FUNDACTION, sizeof(SQuillCjData)}}) {
    int found = 0;
    stock->GetLatestRecord(int(kind), int(size), &found);
    EXPECT_EQ(found, 1) << kind;
  }
  // The security list took the pushed quote as well.
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info));
  EXPECT_GT(info.m_fClose, 0);

  request->UnregisterReceiver(window.GetSafeHwnd(), kAllKinds, 1);
  collector->Release();
  host.Shutdown();
}

TEST_F(Road, ForecastLtAndTradeWaveRepliesMergeIntoTheWindowsStock) {
  CHostServices host;
  INetAsyncRequest* request = nullptr;
  CStockObject* stock = nullptr;
  std::unique_ptr<StockWindow> opened;
  ASSERT_NO_FATAL_FAILURE(OpenStockWindow(host, request, stock, opened));
  StockWindow& window = *opened;

  const char* code = stock->GetStockMarketCode();
  for (uint32_t kind : {DATAKIND_FUNDFORECAST, DATAKIND_QUILLLT, DATAKIND_QUILLTRANS, DATAKIND_FUNDFORECAST_B,
                        DATAKIND_QUILLLT_B})
    EXPECT_GE(request->RequestHistory(int(kind), code, 0, 240, 0, 240), 0) << kind;
  ASSERT_TRUE(RunUntil([&] {
    return window.merged[DATAKIND_FUNDFORECAST] && window.merged[DATAKIND_QUILLLT] &&
           window.merged[DATAKIND_QUILLTRANS] && window.packets[DATAKIND_FUNDFORECAST_B] &&
           window.packets[DATAKIND_QUILLLT_B];
  })) << "kinds seen: " << KindsSeen(window);

  // The second data sets of the two have no series of the window's stock.
  EXPECT_EQ(window.merged[DATAKIND_FUNDFORECAST_B], 0);
  EXPECT_EQ(window.merged[DATAKIND_QUILLLT_B], 0);
  EXPECT_EQ(window.stock.GetQuillForestDataB().GetSize(), 0);
  EXPECT_EQ(window.stock.GetQuillLtDataB().GetSize(), 0);

  // The day so far, minute by minute (the loopback market trades from
  // 09:30): one record of each set per minute, all of the stock and the day.
  const uint32_t stkId = stock->GetStkID();
  const uint32_t today = host.Receiver().GetTradeDate();
  const CQuillForestData& forecast = window.stock.GetQuillForestData();
  const CQuillLtData& lt = window.stock.GetQuillLtData();
  const CQuillTransData& trans = window.stock.GetQuillTransData();
  ASSERT_GT(trans.GetSize(), 0);
  EXPECT_LE(std::abs(forecast.GetSize() - trans.GetSize()), 1);
  EXPECT_LE(std::abs(lt.GetSize() - trans.GetSize()), 1);
  // The trade waves by the clock of their minute's end, in order.
  std::map<uint32_t, const SDds_I_Dyn_Wav_Trans*> waves;
  int64_t volumeBefore = 0;
  for (int i = 0; i < trans.GetSize(); ++i) {
    const SDds_I_Dyn_Wav_Trans& t = trans.ElementAt(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(t.m_header.m_dwStockId, stkId);
    EXPECT_EQ(t.m_header.m_dwDate, today);
    EXPECT_EQ(t.m_header.m_dwTime, uint32_t(i + 1)) << "numbered by minute";
    EXPECT_LE(t.m_dwTime1, t.m_dwTime2);
    EXPECT_EQ(t.m_bits & 0x3F, std::min<uint32_t>(t.m_dwValue1, 63));
    EXPECT_LE(t.m_bits >> 6, 2);
    EXPECT_GT(t.m_nRawPrice, 0);
    EXPECT_EQ(t.m_nValues[2], volumeBefore + t.m_nValues[0]) << "the day's volume adds the minute's";
    volumeBefore = t.m_nValues[2];
    waves[t.m_dwTime2] = &t;
  }
  EXPECT_GT(volumeBefore, 0);
  int matched = 0;
  for (int i = 0; i < forecast.GetSize(); ++i) {
    const SQuillForecastData& f = forecast.ElementAt(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(f.m_dwStockId, stkId);
    EXPECT_EQ(f.m_dwDate, today);
    EXPECT_GE(f.m_nValues[0], -100);
    EXPECT_LE(f.m_nValues[0], 100);
    for (int k = 2; k < 6; ++k) EXPECT_GE(f.m_nValues[k], 0) << k;
    auto w = waves.find(f.m_dwTime);
    if (w == waves.end()) continue;
    ++matched;
    // Prices in yuan here, in cents in the wave of an A share: the
    // forecast stays within the day's limits, so near the last price.
    const double last = w->second->m_nRawPrice / 100.0;
    EXPECT_GT(f.m_fPrice, last * 0.8);
    EXPECT_LT(f.m_fPrice, last * 1.25);
  }
  EXPECT_GT(matched, 0);
  matched = 0;
  for (int i = 0; i < lt.GetSize(); ++i) {
    const SQuillLtData& l = lt.ElementAt(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(l.m_dwStockId, stkId);
    EXPECT_EQ(l.m_dwDate, today);
    // The leader positions A and B, in hundredths; nothing else.
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(l.m_nValues[k], 0) << k;
      EXPECT_LE(l.m_nValues[k], 10000) << k;
    }
    for (int k = 2; k < 10; ++k) EXPECT_EQ(l.m_nValues[k], 0) << k;
    // A record a minute, at the minute's end.
    matched += waves.count(l.m_dwTime) > 0;
  }
  EXPECT_GT(matched, 0);

  request->UnregisterReceiver(window.GetSafeHwnd(), kAllKinds, 1);
  host.Shutdown();
}

}  // namespace
