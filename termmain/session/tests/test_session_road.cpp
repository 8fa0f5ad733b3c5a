// The session road against the loopback peers: the host loads the two
// libraries from Dlls/, signs on at the loopback sign centre and quote
// server, and the static data build the security list, the code list and
// the boards; a restart comes up from the cache before the network
// answers. Replies and pushes merge into the store and into a window's
// stock; the collector sends only a changed set.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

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
  EXPECT_EQ(std::filesystem::last_write_time(AfxGetProfile().GetDdsCacheDataFile().str()), cacheTime);
  restarted.Shutdown();
}

TEST_F(Road, RepliesAndPushesMergeIntoTheStoreAndTheWindowsStock) {
  CHostServices host;
  ASSERT_TRUE(host.InitializeAt(QUILL_BIN_DIR));
  SignOn(host);
  INetAsyncRequest* request = nullptr;
  ASSERT_TRUE(host.GetNetAsyncRequest(&request));

  // The first Shanghai A share of the list.
  CStockObject* stock = nullptr;
  for (int i = 0; i < AfxGetStockContainer().GetSize() && !stock; ++i) {
    const CStockInfo& info = AfxGetStockContainer().ElementAt(i);
    if (info.GetType() == CStockInfo::typeshA) stock = host.Receiver().FindObject(info.GetStkID());
  }
  ASSERT_NE(stock, nullptr);
  StockWindow window(stock->Info());
  const int all[] = {0};
  request->RegisterReceiver(window.GetSafeHwnd(), all, 1);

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
  }, 20000)) << "kinds seen: " << [&] {
    std::string s;
    for (auto [k, n] : window.packets) s += std::to_string(k) + ":" + std::to_string(n) + " ";
    return s;
  }();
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

  request->UnregisterReceiver(window.GetSafeHwnd(), all, 1);
  collector->Release();
  host.Shutdown();
}

}  // namespace
