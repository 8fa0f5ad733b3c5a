// The F10 view on the road through the loopback sign centre and quote
// server, with and without the F10 service: the host loads the real
// libraries and signs on, the view asks the service, shows the sections of
// each provider and keeps them in its cache files; the quarterly reports
// of the financial page reach the store the same way.
#include <gtest/gtest.h>

#include <signal.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "byte_io.h"
#include "database.h"
#include "f10_view_fixture.h"
#include "fin_cor_page_wnd.h"
#include "kline_records.h"
#include "loopback_peers.h"
#include "market.h"
#include "market_time.h"
#include "profile.h"
#include "stock.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "user_folders.h"

using namespace f10test;
using listtest::Pump;
using listtest::RunUntil;

namespace {

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A receiver of every kind, as any window of the terminal registers: what
// it was handed.
class Spy : public CMessageWindow {
 public:
  explicit Spy(INetAsyncRequest* request) : request_(request), message_(RegisterWindowMessage(kStkReceiverDataMessage)) {
    CreateMessageWindow("spy");
    const int keys[] = {0};
    request_->RegisterReceiver(GetSafeHwnd(), keys, 1);
  }
  ~Spy() override {
    const int keys[] = {0};
    request_->UnregisterReceiver(GetSafeHwnd(), keys, 1);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != message_) return CMessageWindow::WindowProc(message, wParam, lParam);
    if (wParam == DATAKIND_F10 && lParam) {
      quill::f10::PacketHeader h;
      const auto* p = reinterpret_cast<const uint8_t*>(lParam);
      quill::f10::ReadPacketHeader(p, quill::LoadU32LE(p + 8), &h);
      f10.push_back(h);
    } else if (lParam && wParam != DATAKIND_RESET) {
      const auto* p = reinterpret_cast<const RcvDataPacket*>(lParam);
      replies.push_back({p->m_nKind, p->m_nRequestId});
    }
    return 0;
  }
  bool SawF10(uint16_t provider, bool bare, const std::string& key) const {
    for (const quill::f10::PacketHeader& h : f10)
      if (h.provider == provider && (h.totalLength == 45) == bare && h.key == key) return true;
    return false;
  }
  std::vector<quill::f10::PacketHeader> f10;
  std::vector<std::pair<uint32_t, uint32_t>> replies;  // kind, request id

 private:
  INetAsyncRequest* request_;
  UINT message_;
};

class F10Road : public F10ViewTest {
 protected:
  bool WithScriptedService() const override { return false; }
  virtual std::vector<int> Services() const { return {LoopbackPeers::kQuoteService, SERVICEID_F10}; }

  void SetUp() override {
    F10ViewTest::SetUp();
    wp::SetUserConfigFolder(work / "config");
    // The whole synthetic market, as the run command serves it, so that
    // 600000 is listed; its last A share has no F10 text.
    quill::market::CMarket market({1, 3000, quill::mkt::CstDate(std::time(nullptr))});
    ASSERT_NE(market.ByCode(quill::market::kShanghai, "600000"), nullptr);
    for (const quill::market::Security* s : market.Listed())
      if (s->kind == quill::market::SecurityKind::kAShare) withoutText = s->MarketCodeText();
    ASSERT_TRUE(peers.Start(work.path(), 3000, 5, {"--f10-without", withoutText}));
    std::string log;
    request = peers.SignOnHost(*host, work.path(), &log, Services());
    ASSERT_NE(request, nullptr) << log;
    // The windows reach the service as the terminal's do.
    SetNetRequest(request);
    ASSERT_GT(AfxGetStockContainer().GetSize(), 3000);
    spy = std::make_unique<Spy>(request);
  }
  void TearDown() override {
    spy.reset();
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    frame = nullptr;
    Pump();
    if (host) host->Shutdown();
    F10ViewTest::TearDown();
    AfxReleaseDB();
    peers.Stop();
    wp::SetUserConfigFolder("");
  }
  void ChooseProvider(const char* text) {
    listtest::ChooseInNextMenu(text);
    NMHDR click{view->ProviderLabel().m_hWnd, CBaseView::kProviderLabelId, CLinkLabel::kNotifyCode};
    view->SendMessage(WM_NOTIFY, CBaseView::kProviderLabelId, LPARAM(&click));
    Pump();
  }
  std::string Label() {
    CString text;
    view->ProviderLabel().GetWindowText(text);
    return text.GetString();
  }
  bool Shows(const std::string& part) { return ShownText().find(part) != std::string::npos; }
  // In the text the view holds, whichever section is on show.
  bool Holds(const std::string& part) {
    return wp::FromCodePage(view->Content().Text()).find(part) != std::string::npos;
  }
  // A Shanghai A share of the store other than 600000.
  std::string OtherShare() {
    for (int i = 0; i < AfxGetStockContainer().GetSize(); ++i) {
      const CStockInfo& info = AfxGetStockContainer().ElementAt(i);
      if (info.GetType() == CStockInfo::typeshA && std::string(info.GetStockCode()) != "600000")
        return info.GetStockMarketCode();
    }
    return {};
  }

  LoopbackPeers peers;
  INetAsyncRequest* request = nullptr;
  std::unique_ptr<Spy> spy;
  std::string withoutText;
};

TEST_F(F10Road, TheViewShowsEachProvidersSectionsAndKeepsThemInItsCache) {
  ASSERT_EQ(request->IsServiceConnected(SERVICEID_F10), 1);
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  ASSERT_TRUE(RunUntil([&] { return TabTexts()[0] == "公司概况"; }, 15000)) << ShownText();
  EXPECT_EQ(TabTexts()[1], "股本结构");
  EXPECT_EQ(TabTexts()[2], "财务摘要");
  EXPECT_TRUE(Shows("【公司概况】"));
  EXPECT_TRUE(Shows("股票代码：600000"));
  EXPECT_TRUE(Shows("资料来源：巨潮F10"));
  EXPECT_TRUE(spy->SawF10(3, false, "SHHQ600000"));

  // A tab click shows its section and turns that tab red.
  NMHDR click{view->Tab(2).m_hWnd, 2559, CLinkLabel::kNotifyCode};
  view->SendMessage(WM_NOTIFY, 2559, LPARAM(&click));
  EXPECT_TRUE(Shows("【财务摘要】"));
  EXPECT_EQ(view->Tab(2).GetTextColour(), RGB(255, 0, 0));
  EXPECT_EQ(view->Tab(0).GetTextColour(), AfxGetProfile().GetColor(14));

  // The cache files, and nothing of the packet in the store.
  const std::string jc = Work() + "/data/Info/JcF10/SHHQ/600000";
  EXPECT_EQ(FileText(jc + ".txt"), view->Content().Text());
  EXPECT_EQ(FileText(jc + ".f10"), view->Content().Index());
  EXPECT_EQ(AfxGetDB()->GetLastDate(DATAKIND_F10, "SHHQ600000"), 0u);
  for (const auto& [kind, id] : spy->replies) EXPECT_NE(kind, DATAKIND_F10);

  // 维赛特 from the menu: its own sections under its own label.
  ChooseProvider("维赛特F10");
  EXPECT_EQ(Label(), "维赛特F10▼");
  ASSERT_TRUE(RunUntil([&] { return Holds("资料来源：维赛特F10"); }, 15000)) << ShownText();
  EXPECT_TRUE(Shows("【财务摘要】")) << "the section on show stays";
  EXPECT_TRUE(spy->SawF10(1, false, "SHHQ600000"));
  EXPECT_TRUE(std::filesystem::exists(Work() + "/data/Info/VsatF10/SHHQ/600000.txt"));
  EXPECT_TRUE(std::filesystem::exists(Work() + "/data/Info/VsatF10/SHHQ/600000.f10"));
  // 港澳 has nothing: 维赛特's sections stay on show.
  ChooseProvider("港澳F10");
  EXPECT_EQ(Label(), "港澳F10 ▼");
  ASSERT_TRUE(RunUntil([&] { return spy->SawF10(4, true, "SHHQ600000"); }, 15000));
  EXPECT_TRUE(Holds("资料来源：维赛特F10"));
  EXPECT_EQ(TabTexts()[0], "公司概况");
  // 巨灵 stores its blocks.
  ChooseProvider("巨灵F10");
  ASSERT_TRUE(RunUntil([&] { return Holds("资料来源：巨灵F10"); }, 15000)) << ShownText();

  // Below 762 pixels the tabs go.
  frame->MoveWindow(0, 0, 700, 600);
  Pump();
  CRect client;
  view->GetClientRect(&client);
  ASSERT_LT(client.Width(), 762);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(view->Tab(i).IsWindowVisible()) << i;
  frame->MoveWindow(0, 0, 1000, 700);
  Pump();

  // The share without text: no files, nothing held, and so it says.
  SetStock(withoutText.c_str());
  ASSERT_TRUE(RunUntil([&] { return Shows("没有对应F10数据"); }, 15000)) << ShownText();
  EXPECT_FALSE(std::filesystem::exists(Work() + "/data/Info/JcF10/" + withoutText.substr(0, 4) + "/" +
                                       withoutText.substr(4) + ".txt"));
  // A board is no stock of the two exchanges.
  CStockInfo board;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode("BARDZ01001", &board));
  SetStock("BARDZ01001");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "股票代码有误，请重新输入!");
}

TEST_F(F10Road, WithTheCacheTheShortAnswerShowsItAndANewTextRewritesIt) {
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  ASSERT_TRUE(RunUntil([&] { return TabTexts()[0] == "公司概况"; }, 15000));
  const std::string txt = Work() + "/data/Info/JcF10/SHHQ/600000.txt";
  const std::string first = FileText(txt);
  ASSERT_FALSE(first.empty());

  // A new view with the files there: it holds them at once but shows
  // nothing until the service answers that they are current.
  view->GetParentFrame()->DestroyWindow();
  Pump();
  const std::string other = OtherShare();
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(other.c_str()));
  ASSERT_NE(OpenView(), nullptr);
  spy->f10.clear();
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000"));
  doc->UpdateAllViews(nullptr, 7);
  EXPECT_EQ(view->Content().Text(), first) << "the cache was read";
  EXPECT_EQ(TabTexts()[0], "") << "and is not shown yet";
  ASSERT_TRUE(RunUntil([&] { return TabTexts()[0] == "公司概况"; }, 15000));
  EXPECT_TRUE(spy->SawF10(3, true, "SHHQ600000")) << "the request carried the cache's digests";
  EXPECT_FALSE(spy->SawF10(3, false, "SHHQ600000"));
  EXPECT_EQ(FileText(txt), first);

  // The next trading day changes the text: the view's next request for the
  // stock brings it and rewrites the files.
  const uint32_t day = GetStkReceiver()->GetTradeDate();
  ASSERT_EQ(::kill(peers.quote.pid(), SIGUSR1), 0);
  ASSERT_TRUE(RunUntil([&] { return GetStkReceiver()->GetTradeDate() != day; }, 15000));
  SetStock(other.c_str());
  SetStock("SHHQ600000");
  ASSERT_TRUE(RunUntil([&] { return FileText(txt) != first; }, 15000));
  EXPECT_TRUE(spy->SawF10(3, false, "SHHQ600000"));
  EXPECT_EQ(FileText(txt), view->Content().Text());
  EXPECT_TRUE(RunUntil([&] { return TabTexts()[0] == "公司概况"; }, 5000));
}

TEST_F(F10Road, QuarterlyReportsReachTheStoreAndTheFinancialPage) {
  const int id = request->RequestItem("SHHQ600000", DATAKIND_KEYFINANCE, 0, -1, 1, 0x7FFFFFFF);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(RunUntil(
      [&] {
        for (const auto& [kind, rid] : spy->replies)
          if (kind == DATAKIND_KEYFINANCE && rid == uint32_t(id)) return true;
        return false;
      },
      15000));
  IStockObject* object = GetStkReceiver()->GetStockByMarketCode("SHHQ600000");
  ASSERT_NE(object, nullptr);
  int count = 0;
  const auto* records =
      static_cast<const KeyFinanceRecord*>(object->LoadData(DATAKIND_KEYFINANCE, sizeof(KeyFinanceRecord), &count));
  ASSERT_GT(count, 4);
  std::vector<KeyFinanceRecord> stored(records, records + count);
  object->Release();
  for (const KeyFinanceRecord& r : stored) {
    EXPECT_TRUE(IsQuarterEndReport(r)) << r.m_header.m_dwDate;
    EXPECT_GT(r.m_dwOrderDate, r.m_header.m_dwDate);
  }

  // The page over that stock shows the report published last.
  struct : IStockHolder {
    CStock* GetStock() override { return &stock; }
    const char* GetChartName() override { return "MainKline"; }
    BOOL IsHistoryMode() override { return FALSE; }
    CStock stock;
  } holder;
  CStockInfo info;
  ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode("SHHQ600000", &info));
  holder.stock.SetStockInfo(&info);
  DrawContext link;
  CFinCorPageWnd page(&holder, &link);
  ASSERT_TRUE(page.CreateChild(RECT{0, 0, 300, 400}, frame, 0x4712, TRUE));
  page.OnStockChanged(FALSE);
  SortReportsForSearch(stored);
  EXPECT_EQ(std::memcmp(&page.SelectedReport(), &stored.back(), sizeof(KeyFinanceRecord)), 0);
  CString label, value;
  COLORREF lc = 0, vc = 0;
  page.FormatItem(2, label, value, lc, vc);
  EXPECT_NE(std::string(value.GetString()), "--");
  page.DestroyWindow();
}

class F10RoadWithoutService : public F10Road {
 protected:
  std::vector<int> Services() const override { return {LoopbackPeers::kQuoteService}; }
};

TEST_F(F10RoadWithoutService, TheCachedFilesAreShown) {
  ASSERT_EQ(request->IsServiceConnected(SERVICEID_F10), 0);
  const Sample s = MakeSample(4, "缓存");
  WriteCache(3, "SHHQ600000", s);
  ASSERT_NE(OpenView(), nullptr);
  SetStock("SHHQ600000");
  EXPECT_EQ(TabTexts()[3], "节3");
  EXPECT_EQ(ShownText().rfind(s.Section(0), 0), 0u);
  Pump(20);
  EXPECT_TRUE(spy->f10.empty());
}

}  // namespace
