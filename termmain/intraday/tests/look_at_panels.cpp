// Shows the quote panels on a real X display as a user sees them, signed on
// to the loopback sign centre, quote server and web service, and takes a
// screenshot of the screen with each arrangement:
//
//   intraday_look_at_panels OUT_DIR
//
// It starts a display of its own (Xvfb with openbox) and writes
// OUT_DIR/01-corner-pages.png (the intraday corner page of a Shanghai share
// on 分笔, 逐笔 and 资金, and of the index on 笔), 02-buy-sell.png (the basic
// sheet's 笔, 价 and 分 panels and the order queues), 03-news-and-ticks.png
// (the news page and a two-column tick list) and 04-light.png (the corner
// pages in the light scheme). Needs Xvfb, openbox and ImageMagick's import.
#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "best_queue_wnd.h"
#include "dc.h"
#include "fenbi_wnd.h"
#include "headless_web.h"
#include "host_object.h"
#include "index_buy_sell_wnd.h"
#include "info_pages.h"
#include "loopback_peers.h"
#include "order_wnd.h"
#include "panel_feeds.h"
#include "peer_process.h"
#include "profile.h"
#include "quote_board_wnd.h"
#include "rline_corner_page.h"
#include "stk_info_wnd.h"
#include "stock.h"
#include "stock_container.h"
#include "tab_wnd.h"
#include "temp_folder.h"
#include "terminal_globals.h"
#include "user_folders.h"
#include "x11_display.h"

namespace {

std::string g_out, g_display;

// Serves both queues, Qt's events and the window layer's messages, as the panels need the two. The
// time is counted in steps of 20 ms: 90 gives five rounds, and the work done in them comes on top.
void PumpFor(int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    QApplication::processEvents();
    wp::PumpMessages();
    QThread::msleep(20);
  }
}

void Shot(const std::string& name) {
  // Gives late paints time to reach the screen. The capture below blocks until import ends, and no
  // events are handled meanwhile.
  PumpFor(1500);
  const std::string path = g_out + "/" + name + ".png";
  const int rc = QProcess::execute(
      "import", {"-display", QString::fromStdString(g_display), "-window", "root", QString::fromStdString(path)});
  std::printf("%s %s\n", rc == 0 ? "wrote" : "could not write", path.c_str());
}

// Stands in for the window that owns a panel's stock. The panels get a pointer to it, so it has to
// outlive them; main keeps both holders until its end.
class Holder : public IStockHolder {
 public:
  explicit Holder(const CStockInfo& info) { stock.SetStockInfo(&info); }
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "look"; }
  BOOL IsHistoryMode() override { return FALSE; }
  CStock stock;
};

// The view the panels stand in: it hands every packet to them, and its
// frame's 100 ms round collects their subscriptions.
class View : public CWnd {
 public:
  // Both lists hold callbacks with plain panel pointers, so they must be emptied before the panels
  // are deleted.
  std::vector<std::function<void(int, RcvDataPacket*)>> takers;
  std::vector<std::function<void(ISubscriptionCollector*)>> subscribers;

  View() {
    // The packet's kind comes in WPARAM and its address in LPARAM.
    MapMessage(::RegisterWindowMessage(kStkReceiverDataMessage), [this](WPARAM kind, LPARAM packet) -> LRESULT {
      for (auto& t : takers) t(int(kind), reinterpret_cast<RcvDataPacket*>(packet));
      return 0;
    });
  }
  void OnPaint() override {
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(&r, AfxGetProfile().GetColor(15));
  }
};

}  // namespace

int main(int argc, char** argv) {
  g_out = argc > 1 ? argv[1] : "look";
  std::filesystem::create_directories(g_out);
  // Started before QApplication, which connects to the display when it is constructed; the two
  // environment variables below must be set by then as well.
  quill::tools::CX11Display display;
  if (!display.Start(g_out)) {
    std::fprintf(stderr, "no display: %s\n", display.Error().c_str());
    return 1;
  }
  g_display = display.Name();
  setenv("DISPLAY", g_display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  PrepareHeadlessWebEngine();
  QApplication app(argc, argv);

  TempFolder work;
  std::filesystem::create_directories(work / "data");
  // The two tables are copied so that the temporary folder can serve as the work directory.
  for (const char* table : {"hzk.txt", "hdyz.txt"})
    std::filesystem::copy_file(std::string(QUILL_BIN_DIR "/data/") + table, work / (std::string("data/") + table));
  AfxGetProfile().SetWorkDirectory((work.path() + "/").c_str());
  wp::SetUserConfigFolder(work / "config");
  LoopbackPeers peers;
  if (!peers.Start(work.path(), 40, 20)) {
    std::fprintf(stderr, "the loopback peers did not start\n");
    return 1;
  }
  quill::tools::CPeerProcess web;
  uint16_t webPort = 0;
  // Port 0 lets the system choose a free port, which comes back in webPort.
  if (!web.StartServer({QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0"}, work.path() + "/web.log",
                       &webPort)) {
    std::fprintf(stderr, "the loopback web service did not start\n");
    return 1;
  }
  // The news panel builds its page address on this root, so it must be set before that panel
  // navigates.
  SetInfoSiteRoot(InfoSite::Information, "http://127.0.0.1:" + std::to_string(webPort));

  CHostServices host;
  INetAsyncRequest* request = nullptr;
  if (!host.InitializeAt(QUILL_BIN_DIR) || !host.GetNetAsyncRequest(&request)) {
    std::fprintf(stderr, "the host did not load the libraries of %s\n", QUILL_BIN_DIR);
    return 1;
  }
  SetHost(&host);
  SetNetRequest(request);
  std::string log;
  if (peers.SignOn(request, &log) != 1) {
    std::fprintf(stderr, "sign-on failed: %s\n", log.c_str());
    return 1;
  }

  View view;
  view.CreateEx(0, nullptr, "买卖盘口与成交明细", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                RECT{0, 0, 1590, 960}, nullptr, 0);
  // The same list is handed back at the end to unregister the view.
  const int all[] = {0};
  request->RegisterReceiver(view.m_hWnd, all, 1);
  // The first Shanghai A share of the loopback market, and the index.
  CStockInfo shareInfo, indexInfo;
  // Stops at the first match; with none, shareInfo keeps its default state.
  for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i)
    if (AfxGetStockContainer().ElementAt(i).GetType() == CStockInfo::typeshA) {
      shareInfo = AfxGetStockContainer().ElementAt(i);
      break;
    }
  AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ000001", &indexInfo);
  Holder share(shareInfo), index(indexInfo);

  // Columns are 392 apart and pages 388 wide, which leaves a gap of 4: column 1 starts at 396, and
  // column 3 ends at 1568, inside the 1590 of the view. The callbacks copy the pointer, since the
  // local variable is gone when they run.
  auto cornerPage = [&](Holder& holder, int column, int page) {
    auto* corner = new CRlineCornerPage(&holder);
    CreateChildWnd(corner, RECT{0, 0, 1, 1}, &view, 2);
    corner->MoveWindow(4 + column * 392, 4, 388, 920);
    corner->ShowSheetForStock();
    corner->SelectPage(page);
    view.takers.push_back([corner](int k, RcvDataPacket* p) { corner->OnData(k, p); });
    view.subscribers.push_back([corner](ISubscriptionCollector* c) { corner->SubscribeData(c, 0); });
    return corner;
  };
  auto panel = [&](CBaseWnd* p, RECT r) {
    p->CreateChild(r, &view, NextPanelId(), TRUE);
    // Forced, so the panel loads whatever stock it remembers. It follows the creation because a
    // panel such as the news page can navigate only once its browser window exists.
    p->OnStockChanged(TRUE);
    view.takers.push_back([p](int k, RcvDataPacket* packet) { p->OnData(k, packet); });
    view.subscribers.push_back([p](ISubscriptionCollector* c) { p->SubscribeData(c, 0); });
  };

  QTimer round;
  // Each round collects the whole set between Begin and Commit, so after clear() the next one
  // holds just the new panels' subscriptions. It fires only while PumpFor lets Qt handle events.
  QObject::connect(&round, &QTimer::timeout, [&] {
    ISubscriptionCollector* collector = GetSubscriptionCollector();
    if (!collector) return;
    collector->Begin();
    for (auto& s : view.subscribers) s(collector);
    collector->Commit();
  });
  round.start(100);

  std::vector<CWnd*> shown;
  auto clear = [&] {
    // The callbacks go first, so that neither a packet nor a round can reach a panel that is being
    // destroyed.
    view.takers.clear();
    view.subscribers.clear();
    for (CWnd* w : shown) {
      w->DestroyWindow();
      delete w;
    }
    shown.clear();
  };

  shown = {cornerPage(share, 0, 0), cornerPage(share, 1, 1), cornerPage(share, 2, 2), cornerPage(index, 3, 0)};
  // With the wait inside Shot the panels get at least 5.5 seconds to subscribe, receive and paint.
  PumpFor(4000);
  Shot("01-corner-pages");

  clear();
  const int kinds[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    auto* p = new CIndexBuySellWnd(&share, kinds[i]);
    // The three panels cover 4 to 312, 316 to 624 and 628 to 936, and the queues follow at 940.
    panel(p, RECT{4 + i * 312, 4, 4 + i * 312 + 308, 924});
    shown.push_back(p);
  }
  auto* queues = new CBestQueueWnd(&share);
  panel(queues, RECT{940, 4, 1580, 404});
  auto* board = new CQuoteBoardWnd(&share);
  panel(board, RECT{940, 410, 1320, 530});
  auto* name = new CNameCodeWnd(&share);
  panel(name, RECT{940, 536, 1400, 561});
  shown.insert(shown.end(), {queues, board, name});
  PumpFor(4000);
  Shot("02-buy-sell");

  clear();
  auto* news = new CStkInfoWnd(&share);
  panel(news, RECT{4, 4, 804, 924});
  auto* ticks = new CItemizedOrderWnd(&share);
  // The right edge is 1199, one pixel before the next panel.
  panel(ticks, RECT{810, 4, 810 + 374 + 15, 924});
  auto* fenbi = new CFenbiWnd(&share);
  panel(fenbi, RECT{1200, 4, 1580, 924});
  shown.insert(shown.end(), {news, ticks, fenbi});
  // Longer than the other arrangements, as the browser has a page to load here.
  PumpFor(6000);
  Shot("03-news-and-ticks");

  clear();
  // Switched while no panel exists, so the new ones are created in the light colours. The view
  // stays, and has to be repainted because its background is in the old ones.
  AfxGetProfile().GetColorClassContainer().SelectColorClass(CColorClass::LightSchemeName());
  view.Invalidate(TRUE);
  shown = {cornerPage(share, 0, 0), cornerPage(share, 1, 1), cornerPage(index, 2, 1)};
  auto* lightQueues = new CBestQueueWnd(&share);
  panel(lightQueues, RECT{1180, 4, 1580, 404});
  shown.push_back(lightQueues);
  PumpFor(4000);
  Shot("04-light");

  // Taken down in reverse: the panels, the timer and the receiver go while the request still
  // works, then the global pointers are cleared around the host's shutdown. The servers stop last,
  // when no client is left.
  clear();
  round.stop();
  request->UnregisterReceiver(view.m_hWnd, all, 1);
  view.DestroyWindow();
  SetNetRequest(nullptr);
  host.Shutdown();
  SetHost(nullptr);
  web.Stop();
  peers.Stop();
  return 0;
}
