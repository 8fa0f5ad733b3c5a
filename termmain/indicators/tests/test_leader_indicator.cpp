// The leader pane: its two halves and picture boxes, the set-up that finds
// the related stock and asks for both histories (kept for an unchanged
// stock), the packets it takes, the records it reloads, the cancellation
// of what is pending when it goes, and the boxes drawn with the pictures
// of the work folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "indicator_chart.h"
#include "store_doubles.h"
#include "leader_indicator.h"
#include "text_codec.h"
#include "profile.h"
#include "recording_request.h"
#include "session_services.h"

namespace {

using indtest::Chart;
using indtest::PeriodStock;
using indtest::PixelAt;
using indtest::Boards;
using indtest::Collector;
using indtest::Receiver;

SQuillLtData Lt(uint32_t date, int32_t a, int32_t b) {
  SQuillLtData r{};
  r.m_dwDate = date;
  r.m_dwTime = 235959;
  r.m_nValues[0] = a;
  r.m_nValues[1] = b;
  return r;
}

std::vector<uint8_t> Block(const std::vector<SQuillLtData>& records) {
  std::vector<uint8_t> out(records.size() * sizeof(SQuillLtData));
  if (!out.empty()) std::memcpy(out.data(), records.data(), out.size());
  return out;
}

class ItemRequest : public RecordingRequest {
 public:
  struct Item {
    std::string code;
    int kind, from, to;
  };
  std::vector<Item> items;
  int RequestItem(const char* code, int kind, int from, int to, int, int) override {
    items.push_back({code, kind, from, to});
    return 100 + int(items.size());
  }
};

class LeaderPane : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetDefaults();
    for (int i = 0; i < 20; ++i) chart.data.Add(20240102 + i, 10, 11, 9, 10, 1000, 100000);
    chart.Show(0, 19);
    std::vector<SQuillLtData> own, other;
    for (int i = 0; i < 20; ++i) {
      own.push_back(Lt(20240102 + i, 6000, 2000 + i * 100));  // A 60: a leader's industry
      other.push_back(Lt(20240102 + i, 1000, 3500));            // B 35: a tail of the board
    }
    chart.stock.records[56] = Block(own);
    chart.stock.recordSizes[56] = 52;
    board.records[56] = Block(other);
    board.recordSizes[56] = 52;
    receiver.stocks = {{"SHHQ600000", &chart.stock}, {"BARDZ0101", &board}};
    boards.boardOf["SHHQ600000"] = "BARDZ0101";
  }
  std::unique_ptr<CLtzbIndicator> Make(int id) {
    auto t = std::make_unique<CLtzbIndicator>(nullptr, &chart.holder, &chart.context, id);
    t->UseSources(ChartSources{&receiver, &boards, &collector, &request});
    return t;
  }
  Chart chart;
  PeriodStock board{90, "BARDZ0101", "银行"};
  Receiver receiver;
  Boards boards;
  Collector collector;
  ItemRequest request;
};

TEST_F(LeaderPane, Id57KeepsTheLowerHalfForItsCurveAndTheUpperForTwoBoxes) {
  auto t = Make(57);
  t->SetRect(100, 50, 500, 250);
  EXPECT_TRUE(RectEquals(t->GetBodyRect(), RECT{100, 150, 500, 250}));
  EXPECT_TRUE(RectEquals(t->Box(0), RECT{300, 70, 500, 150}));
  EXPECT_TRUE(RectEquals(t->Box(1), RECT{100, 70, 300, 150}));
  auto single = Make(58);
  single->SetRect(100, 50, 500, 250);
  EXPECT_TRUE(RectEquals(single->GetBodyRect(), RECT{100, 71, 500, 250}));
}

TEST_F(LeaderPane, TheSetUpAsksForBothHistoriesAndTakesTheirAnswersAndPushes) {
  auto t = Make(57);
  t->OnStockChanged();
  ASSERT_EQ(request.items.size(), 2u);
  EXPECT_EQ(request.items[0].code, "SHHQ600000");
  EXPECT_EQ(request.items[1].code, "BARDZ0101");
  EXPECT_EQ(request.items[0].kind, 56);
  EXPECT_EQ(request.items[0].to, -1);
  EXPECT_TRUE(t->IsPendingRequest(101));
  t->SubscribeData(&collector, 0);
  ASSERT_EQ(collector.added.size(), 2u);
  EXPECT_EQ(collector.added[1], (std::pair<std::string, uint32_t>{"BARDZ0101", 55}));

  t->OnStockChanged();
  EXPECT_EQ(request.items.size(), 2u) << "the same stock asks nothing again";
  collector.added.clear();
  t->SubscribeData(&collector, 0);
  EXPECT_EQ(collector.added.size(), 2u) << "and keeps its pushes subscribed";

  RcvDataPacket answer{};
  answer.m_nRequestId = 101;
  EXPECT_TRUE(t->Source().OnDataArrived(56, &answer));
  EXPECT_FALSE(t->IsPendingRequest(101));
  EXPECT_FALSE(t->Source().OnDataArrived(56, &answer)) << "answered once";

  SQuillLtData pushed = Lt(20240125, 7000, 7000);
  RcvDataPacket push{};
  std::memcpy(push.m_szKey, "SHHQ600000", 10);
  push.m_nCount = 1;
  push.m_pRecords = &pushed;
  EXPECT_TRUE(t->Source().OnDataArrived(55, &push));
  t->ReloadLtzbData();
  ASSERT_EQ(t->Records(0).size(), 21u) << "the newer push after the history";
  EXPECT_EQ(t->Records(0).back().m_dwDate, 20240125u);
  EXPECT_EQ(t->Records(1).size(), 20u);

  t.reset();
  EXPECT_EQ(request.cancelled, (std::vector<unsigned>{102})) << "the pending request goes with the pane";
}

TEST_F(LeaderPane, AStockWithoutABoardHasNoSecondLine) {
  boards.boardOf.clear();
  auto t = Make(57);
  t->OnStockChanged();
  EXPECT_EQ(request.items.size(), 1u);
  t->ReloadLtzbData();
  EXPECT_EQ(t->Records(0).size(), 20u);
  EXPECT_TRUE(t->Records(1).empty());
}

TEST_F(LeaderPane, TheBoxesShowThePictureTheirValueChooses) {
  // The program's own pictures, installed in a work folder of the test's.
  QTemporaryDir work;
  ASSERT_TRUE(QDir(work.path()).mkpath("ViewSet"));
  for (const char* name : {"LTZB_LT.jpg", "LTZB_GF.jpg", "LTZB_LW.jpg"})
    ASSERT_TRUE(QFile::copy(QString(QUILL_BIN_DIR) + "/ViewSet/" + name, work.path() + "/ViewSet/" + name)) << name;
  AfxGetProfile().SetWorkDirectory(work.path().toUtf8().constData());
  auto t = Make(57);
  t->OnStockChanged();
  chart.graph.left = 0;
  chart.graph.pitch = 20;
  t->SetRect(0, 0, 400, 200);
  Canvas canvas(400, 200, RGB(1, 2, 3));
  t->DrawLegendBar(&canvas.dc);
  const QImage image = canvas.Image();
  auto red = [](COLORREF c) { return GetRValue(c) > GetGValue(c) + 80 && GetRValue(c) > GetBValue(c) + 80; };
  auto green = [](COLORREF c) { return GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 40; };
  // The boxes name their stocks in the display's text: the store keeps
  // names in the exchange's code page.
  CStockInfo info = chart.holder.stock.GetStockInfo();
  info.SetStockName(wp::ToCodePage("浦发银行").c_str());
  chart.holder.stock.SetStockInfo(&info);
  EXPECT_EQ(t->BoxName(0), "浦发银行");
  EXPECT_EQ(t->BoxName(2), "");
  // Line 1 (the stock's industry, A 60 above 45): the leader's red, right.
  EXPECT_TRUE(red(PixelAt(image, 320, 80)));
  // Line 2 (the share in its board, B 35 below 40): the tail's green, left.
  EXPECT_TRUE(green(PixelAt(image, 120, 80)));
  AfxGetProfile().SetDefaults();
}

}  // namespace
