// The chart against the loopback sign centre and quote server: the host
// loads the real libraries and signs on with the local database open, the
// profile shows the given indicators, and the chart's window hears every
// packet.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "host_object.h"
#include "kline_fixture.h"
#include "loopback_peers.h"
#include "messages.h"
#include "subscription_collector.h"
#include "terminal_globals.h"
#include "user_folders.h"

namespace klinetest {

// Turns the event loop until done() holds or the time is up.
inline bool RunUntil(const std::function<bool()>& done, UINT ms = 20000) {
  static std::atomic<bool> timedOut{false};
  timedOut = false;
  UINT_PTR timer = SetTimer(0, 0, ms, [](HWND, UINT, UINT_PTR, DWORD) { timedOut = true; });
  wp::RunModalLoop([&] { return !done() && !timedOut; });
  KillTimer(0, timer);
  return done();
}

template <class Window>
class KLinePeersTest : public WorkFolderTest {
 protected:
  // The whole synthetic market, so that 600000 is listed.
  static constexpr int kStocks = 3000;

  void StartPeers(std::vector<DWORD> overlays, std::vector<DWORD> panes) {
    AfxGetProfile().SetDefaults();
    CStProfile& p = AfxGetProfile();
    p.GetGraphTechsKLine("MainKline").RemoveAll();
    for (DWORD id : overlays) p.GetGraphTechsKLine("MainKline").Add(id);
    p.GetGraphTechsShow("MainKline").RemoveAll();
    for (DWORD id : panes) p.GetGraphTechsShow("MainKline").Add(id);
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), kStocks, 20));
    char error[256] = {};
    ASSERT_TRUE(AfxInitializeDBAt((work.path() + "/data/road.db").c_str(), error, sizeof error)) << error;
    ASSERT_TRUE(host.InitializeAt(QUILL_BIN_DIR));
    ASSERT_TRUE(host.GetNetAsyncRequest(&request));
    SetNetRequest(request);
    SetHost(&host);
    std::string log;
    ASSERT_EQ(peers.SignOn(request, &log), 1) << log;
    void* c = nullptr;
    ASSERT_EQ(host.GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &c), S_OK);
    collector = static_cast<ISubscriptionCollector*>(c);
  }
  void TearDown() override {
    if (window) request->UnregisterReceiver(window->GetSafeHwnd(), kAllKinds, 1);
    window.reset();
    Pump();
    if (collector) collector->Release();
    host.Shutdown();
    SetHost(nullptr);
    SetNetRequest(nullptr);
    AfxReleaseDB();
    peers.Stop();
    wp::SetUserConfigFolder("");
    AfxGetProfile().SetDefaults();
    WorkFolderTest::TearDown();
  }
  // Registers the window for every packet once it exists.
  void Listen() { request->RegisterReceiver(window->GetSafeHwnd(), kAllKinds, 1); }
  // The frame's 100 ms round with the chart as the active view.
  void Subscribe() {
    collector->Begin();
    window->graph.SubscribeData(collector, 0);
    collector->Commit();
  }

  static constexpr int kAllKinds[] = {0};
  LoopbackPeers peers;
  CHostServices host;
  INetAsyncRequest* request = nullptr;
  ISubscriptionCollector* collector = nullptr;
  std::unique_ptr<Window> window;
};

}  // namespace klinetest
