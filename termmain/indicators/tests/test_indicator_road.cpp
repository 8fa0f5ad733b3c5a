// The leader pane and the valuation lines on the road of the data, against
// the loopback sign centre and quote server: the host signs on, a view
// window hands every packet to the pane, and the pane asks for the
// histories of the share and of its industry board, takes their answers,
// is subscribed to both stocks' pushes, merges them, draws its curve, and
// cancels what is still pending when it goes; the valuation bands of the
// share and its board come into the store and are drawn, the industry line
// at the board's own closes, which the view keeps in the database.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "database.h"
#include "host_object.h"
#include "indicator_chart.h"
#include "leader_indicator.h"
#include "valuation_indicator.h"
#include "loopback_peers.h"
#include "messages.h"
#include "quote_fixture.h"
#include "recording_request.h"
#include "store_fixture.h"
#include "subscription_collector.h"
#include "terminal_globals.h"
#include "user_folders.h"

namespace {

using quotetest::Pump;
using quotetest::RunUntil;

// The view the pane lives in: it hears every packet and hands it on, and
// keeps the day K-line replies in the local database, as the terminal's
// history windows do.
class PacketWindow : public CMessageWindow {
 public:
  explicit PacketWindow(CTechIndicator* pane) : pane_(pane) { CreateMessageWindow("view"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage(kStkReceiverDataMessage)) {
      auto* packet = reinterpret_cast<RcvDataPacket*>(lParam);
      if (wParam == DATAKIND_KDATA && packet && packet->m_nRequestId && AfxGetDB() &&
          AfxGetDB()->StoreRcvDataPacket(packet) > 0)
        days.insert(packet->m_nRequestId);
      if (pane_) pane_->OnDataArrived(int(wParam), packet);
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  CTechIndicator* pane_;
  std::set<uint32_t> days;
};

class IndicatorRoad : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    AfxGetProfile().SetDefaults();
    wp::SetUserConfigFolder(work / "config");
    ASSERT_TRUE(peers.Start(work.path(), 40, 40));
    host = std::make_unique<CHostServices>();
    SetHost(host.get());
    std::string log;
    real = peers.SignOnHost(*host, work.path(), &log);
    ASSERT_NE(real, nullptr) << log;
    recorder = std::make_unique<RecordingRequest>(real);
    SetNetRequest(recorder.get());
  }
  void TearDown() override {
    SetNetRequest(nullptr);
    if (host) host->Shutdown();
    SetHost(nullptr);
    host.reset();
    recorder.reset();
    peers.Stop();
    AfxReleaseDB();
    AfxDelDB();
    wp::SetUserConfigFolder("");
    WorkFolderTest::TearDown();
  }
  // A Shanghai A share of the loopback market that has an industry board.
  bool ShareWithBoard(CStockInfo* share, std::string* board) {
    for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i) {
      const CStockInfo& s = AfxGetStockContainer().ElementAt(i);
      char code[kCodeSlot] = {};
      if (s.GetType() == CStockInfo::typeshA && GetBoardData()->GetBoardIndexByStockCode(s.GetStockMarketCode(), code)) {
        *share = s;
        *board = code;
        return true;
      }
    }
    return false;
  }

  LoopbackPeers peers;
  std::unique_ptr<CHostServices> host;
  INetAsyncRequest* real = nullptr;
  std::unique_ptr<RecordingRequest> recorder;
};

TEST_F(IndicatorRoad, TheLeaderPaneAsksForBothHistoriesTakesThePushesAndCancelsWhenItGoes) {
  CStockInfo share;
  std::string board;
  ASSERT_TRUE(ShareWithBoard(&share, &board));
  indtest::Chart chart;
  chart.holder.stock.SetStockInfo(&share);
  IStockObject* object = GetStkReceiver()->GetStockById(share.GetStkID());
  ASSERT_NE(object, nullptr);
  chart.context.stock = object;

  auto pane = std::make_unique<CLtzbIndicator>(nullptr, &chart.holder, &chart.context, 57);
  PacketWindow view(pane.get());
  const int all[] = {0};
  real->RegisterReceiver(view.GetSafeHwnd(), all, 1);
  pane->OnStockChanged();
  ASSERT_NE(pane->Source().Object(1), nullptr) << "the board " << board;
  EXPECT_STREQ(pane->Source().Object(1)->GetStockMarketCode(), board.c_str());
  const unsigned first = real->GetLastRequestId();
  EXPECT_TRUE(pane->IsPendingRequest(first)) << "the board's history is asked for";
  ASSERT_TRUE(RunUntil([&] { return !pane->IsPendingRequest(first) && !pane->IsPendingRequest(first - 1); }, 15000));

  // The round subscribes both stocks' pushes; they reach the share.
  CSubscriptionCollector* collector = static_cast<CSubscriptionCollector*>(GetSubscriptionCollector());
  ASSERT_NE(collector, nullptr);
  auto round = [&] {
    collector->Begin();
    pane->SubscribeData(collector, 0);
    collector->Commit();
  };
  round();
  int feeds = 0;
  for (const SubscriptionItem& i : collector->Current()) feeds += i.kind == 55;
  EXPECT_EQ(feeds, 2);
  EXPECT_TRUE(RunUntil([&] { return chart.holder.stock.GetQuillLtData().GetSize() > 0; }, 15000)) << "no push";

  // The histories are in the store: the pane draws its curve over bars of
  // their days.
  pane->ReloadLtzbData();
  ASSERT_GT(pane->Records(0).size(), 30u);
  EXPECT_GT(pane->Records(1).size(), 30u) << "the board's records";
  for (const SQuillLtData& r : pane->Records(0)) chart.data.Add(r.m_dwDate, 10, 11, 9, 10, 1000, 100000);
  chart.context.kdata = &chart.data;
  chart.Show(chart.data.GetSize() - 30, chart.data.GetSize() - 1);
  chart.graph.left = -10 * (chart.data.GetSize() - 30);
  chart.graph.pitch = 10;
  pane->SetRect(0, 0, 300, 200);
  Canvas canvas(300, 200, RGB(1, 2, 3));
  pane->DrawLegendBar(&canvas.dc);
  const QImage image = canvas.Image();
  int curve = 0;
  for (int x = 0; x < 300; ++x)
    for (int y = 100; y < 200; ++y) curve += indtest::PixelAt(image, x, y) == RGB(255, 255, 0);
  EXPECT_GT(curve, 100) << "the line-1 curve in the lower half";

  // The valuation band of the share and of its board from the store.
  const int gz = real->RequestItem(share.GetStockMarketCode(), DATAKIND_GZPRICE, 0, -1, 1, 0x7FFFFFFF);
  const int gzBoard = real->RequestItem(board.c_str(), DATAKIND_GZPRICE, 0, -1, 1, 0x7FFFFFFF);
  ASSERT_GT(gz, 0);
  ASSERT_GT(gzBoard, 0);
  // The industry line's prices are the board's days, kept in the database.
  const int boardDays = real->RequestHistory(DATAKIND_KDATA, board.c_str(), 0, 60, 0, 60);
  ASSERT_GT(boardDays, 0);
  ASSERT_TRUE(RunUntil([&] { return view.days.count(uint32_t(boardDays)) > 0; }, 15000)) << "the board's days";
  for (int id : {59, 60}) {
    SCOPED_TRACE(id);
    CValuationIndicator lines(nullptr, &chart.holder, &chart.context, id);
    ASSERT_TRUE(RunUntil([&] {
      lines.LoadValuationRecords();
      return lines.Records().size() > 30;
    }, 15000));
    ValuationPoint p{};
    ASSERT_TRUE(lines.GetValuationPoint(chart.view.last, &p, TRUE));
    EXPECT_GT(p.risk, p.centre);
    EXPECT_GT(p.centre, p.safety);
    EXPECT_GT(p.safety, 0.0f);
    lines.SetRect(0, 0, 300, 200);
    Canvas picture(300, 200, RGB(1, 2, 3));
    lines.DrawLegendBar(&picture.dc);
    const QImage drawn = picture.Image();
    int risk = 0;
    for (int x = 0; x < 300; ++x)
      for (int y = 21; y < 200; ++y) risk += indtest::PixelAt(drawn, x, y) == RGB(255, 0, 0);
    EXPECT_GT(risk, 100) << "the risk line";
  }

  // A pane that goes with its requests open cancels them.
  collector->Begin();
  collector->Commit();
  real->UnregisterReceiver(view.GetSafeHwnd(), all, 1);
  auto other = std::make_unique<CLtzbIndicator>(nullptr, &chart.holder, &chart.context, 58);
  other->OnStockChanged();
  const unsigned open = real->GetLastRequestId();
  ASSERT_TRUE(other->IsPendingRequest(open));
  recorder->Clear();
  other.reset();
  EXPECT_EQ(recorder->cancelled.size(), 2u);
  EXPECT_NE(std::find(recorder->cancelled.begin(), recorder->cancelled.end(), open), recorder->cancelled.end());
  Pump();
  object->Release();
}

}  // namespace
