// The road of the data for the intraday windows' tests: the loopback sign
// centre and quote server, the host with the real network libraries signed
// on to them, the request object recorded on its way, and the host's
// subscription collector.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host_object.h"
#include "loopback_peers.h"
#include "quotenet_api.h"
#include "recording_request.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "terminal_globals.h"
#include "user_folders.h"

// The server's --datasets for every stock but the Shanghai A shares of
// the loopback market, which leaves out dynamic data 82, the level-2 quotes.
inline constexpr char kWithoutLevel2[] =
    "11,12,13,18,19,20,21,22,23,24,25,27,35,36,37,38,74,83,94,103,104,128,129,130,131,132,134";

// A window that hears every packet the service sends its receivers, notes
// what came and hands each on.
class PacketListener : public CMessageWindow {
 public:
  struct Seen {
    int kind;
    uint32_t requestId, count;
  };
  PacketListener() { CreateMessageWindow("listener"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverDataMessage)) {
      auto* packet = reinterpret_cast<RcvDataPacket*>(lParam);
      if (packet) seen.push_back({int(wParam), packet->m_nRequestId, packet->m_nCount});
      if (target) target(int(wParam), packet);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<Seen> seen;
  std::function<void(int, RcvDataPacket*)> target;
};

class SignedOnRoad : public WorkFolderTest {
 protected:
  using Feeds = std::set<std::pair<uint32_t, uint32_t>>;

  // 40 Shanghai and 40 Shenzhen securities; the options go to the server.
  void SignOnRoad(const std::vector<std::string>& serverOptions = {}) {
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), 40, 40, serverOptions));
    host = std::make_unique<CHostServices>();
    ASSERT_TRUE(host->InitializeAt(QUILL_BIN_DIR));
    SetHost(host.get());
    ASSERT_TRUE(host->GetNetAsyncRequest(&real));
    recorder = std::make_unique<RecordingRequest>(real);
    SetNetRequest(recorder.get());
    std::string log;
    ASSERT_EQ(peers.SignOn(real, &log), 1) << log;
    collector = static_cast<CSubscriptionCollector*>(GetSubscriptionCollector());
    ASSERT_NE(collector, nullptr);
  }
  void SignOffRoad() {
    SetNetRequest(nullptr);
    if (host) host->Shutdown();
    SetHost(nullptr);
    host.reset();
    recorder.reset();
    real = nullptr;
    peers.Stop();
    wp::SetUserConfigFolder("");
  }
  // The feeds the collector's last set holds for the stock.
  Feeds Collected(uint32_t stkId) const {
    Feeds f;
    for (const SubscriptionItem& i : collector->Current())
      if (i.stkId == stkId) f.insert({i.kind, i.subKey});
    return f;
  }

  LoopbackPeers peers;
  std::unique_ptr<CHostServices> host;
  INetAsyncRequest* real = nullptr;
  std::unique_ptr<RecordingRequest> recorder;
  CSubscriptionCollector* collector = nullptr;
};
