// The stock news page in its browser, offscreen with WebEngine, against the
// loopback web service: the exact address, navigation on a stock change,
// on force and on a change of the background kind only, the page loaded
// when a tab sheet shows it after a change made before its browser
// existed, a paint refreshing it, and the stock key escaped in the address.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "info_pages.h"
#include "panel_host_fixture.h"
#include "peer_process.h"
#include "qt_wait.h"
#include "quote_board_wnd.h"
#include "stk_info_wnd.h"
#include "tab_wnd.h"

using namespace quotetest;

namespace {

const char kPath[] = "/stock/frames/frmNewsNotices.php";

TEST(NewsAddress, TheKeyIsTheExchangeAndTheCodeEscaped) {
  TestScheme scheme(RGB(0, 8, 16));
  CStock stock;
  stock.SetStockMarketCode("SHHQ600000");
  SetInfoSiteRoot(InfoSite::Information, "http://info.example");
  EXPECT_EQ(CStkInfoWnd::NewsAddress(stock),
            "http://info.example/stock/frames/frmNewsNotices.php?code=SH600000&f=12&l=100&lh=18&bg=0810&fcd=0c8c8&"
            "fca=0c8c8&fcah=f00");
  // A code from the server with characters of its own stays inside its field.
  CStock odd;
  odd.GetStockInfo().SetStockCode(AfxMarketFromText("SZHQ"), "0&bg=1 %");
  EXPECT_EQ(odd.GetStockMarketCode(), std::string("SZHQ0&bg=1 %"));
  const std::string address = CStkInfoWnd::NewsAddress(odd);
  EXPECT_NE(address.find("?code=SZ0%26bg%3D1%20%25&f=12&"), std::string::npos) << address;
  SetInfoSiteRoot(InfoSite::Information, "");
}

class NewsPage : public PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    // Started plainly, so that every request it logs stays in the log.
    ASSERT_TRUE(service_.Start({QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0"},
                               folder_ / "webservice.log"));
    const std::string ready = "listening on 127.0.0.1:";
    ASSERT_TRUE(WaitFor([&] { return Log().find('\n', Log().find(ready)) != std::string::npos; }, 10000));
    const std::string log = Log();
    base_ = "http://127.0.0.1:" + std::to_string(std::stoi(log.substr(log.find(ready) + ready.size())));
    SetInfoSiteRoot(InfoSite::Information, base_);
    Hold(holder, kBankShare);
  }
  void TearDown() override {
    SetInfoSiteRoot(InfoSite::Information, "");
    service_.Stop();
    AfxGetProfile().GetColorClassContainer().Reset();
    PanelHostTest::TearDown();
  }
  std::string Log() const {
    std::ifstream in(folder_ / "webservice.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // How many times the service was asked for the news page.
  int Loads() const {
    const std::string log = Log();
    int n = 0;
    for (size_t at = 0; (at = log.find(std::string("request ") + kPath, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // The query of the page for the bank share in the given colours.
  std::string Target(const char* bg, const char* label) const {
    return std::string(kPath) + "?code=SH600000&f=12&l=100&lh=18&bg=" + bg + "&fcd=" + label + "&fca=" + label +
           "&fcah=f00";
  }
  bool Shows(CStkInfoWnd& panel, const std::string& title) {
    return WaitFor([&] { return std::string(panel.Browser().GetLocationName()) == title; });
  }
  // Whether the page is asked for again within a while.
  bool LoadsAgain(int before) {
    return WaitFor([&] { return Loads() > before; }, 1000);
  }

  TempFolder folder_;
  quill::tools::CPeerProcess service_;
  std::string base_;
  TestHolder holder;
  TopWindow top;
};

TEST_F(NewsPage, AStockChangeLoadsTheExactAddressAndForceLoadsItAgain) {
  CStkInfoWnd panel(&holder);
  ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 400, 500}, &top.wnd, NextPanelId(), TRUE));
  Pump();
  RECT browser{};
  panel.Browser().GetWindowRect(&browser);
  EXPECT_EQ(browser.right - browser.left, 400) << "the browser covers the panel";
  EXPECT_EQ(browser.bottom - browser.top, 500);

  panel.OnStockChanged(FALSE);
  ASSERT_TRUE(Shows(panel, "个股新闻 SH600000 000"));
  EXPECT_EQ(std::string(panel.Browser().GetLocationURL()), base_ + Target("000", "c0c0c0"));
  const int first = Loads();
  EXPECT_EQ(first, 1);
  // The same stock without force: nothing; with force: again.
  panel.OnStockChanged(FALSE);
  EXPECT_FALSE(LoadsAgain(first));
  panel.OnStockChanged(TRUE);
  ASSERT_TRUE(LoadsAgain(first));
  // A push never reaches the page; a paint refreshes it.
  const int before = Loads();
  RcvDataPacket empty{};
  panel.OnData(DATAKIND_REPORT, &empty);
  EXPECT_FALSE(LoadsAgain(before));
  panel.RedrawNow(0);
  EXPECT_TRUE(LoadsAgain(before));
  // Another stock.
  Hold(holder, kShenzhenShare);
  panel.OnStockChanged(FALSE);
  EXPECT_TRUE(Shows(panel, "个股新闻 SZ000002 000"));
}

TEST_F(NewsPage, OnlyAChangeOfTheBackgroundKindLoadsItAgain) {
  CStkInfoWnd panel(&holder);
  ASSERT_TRUE(panel.CreateChild(RECT{0, 0, 400, 500}, &top.wnd, NextPanelId(), TRUE));
  panel.OnStockChanged(FALSE);
  ASSERT_TRUE(Shows(panel, "个股新闻 SH600000 000"));
  const UINT themeChanged = ::RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED");
  // Another dark background: the page keeps its old colours.
  TestScheme::Install(RGB(0, 0, 32));
  int before = Loads();
  EXPECT_EQ(panel.SendMessage(themeChanged, 0, 0), 0);
  EXPECT_FALSE(LoadsAgain(before));
  // Dark to light: loaded again in the light colours.
  AfxGetProfile().GetColorClassContainer().SelectColorClass(CColorClass::LightSchemeName());
  ASSERT_FALSE(AfxGetProfile().IsBlackGround());
  panel.SendMessage(themeChanged, 0, 0);
  ASSERT_TRUE(Shows(panel, "个股新闻 SH600000 ffffff"));
  EXPECT_EQ(std::string(panel.Browser().GetLocationURL()), base_ + Target("ffffff", "404040"));
}

TEST_F(NewsPage, AChangeBeforeTheBrowserExistsWaitsForTheSheetToShowThePage) {
  auto* news = new CStkInfoWnd(&holder);
  news->OnStockChanged(FALSE);  // no window yet: only noted
  CTabSheet sheet;
  sheet.AddPage("名称", new CNameCodeWnd(&holder));
  sheet.AddPage("个股新闻", news);
  ASSERT_TRUE(sheet.CreateChild(RECT{0, 0, 400, 500}, &top.wnd, NextPanelId(), TRUE));
  Pump();
  ASSERT_TRUE(::IsWindow(news->Browser().m_hWnd));
  news->OnStockChanged(FALSE);  // the same stock and kind as noted: still nothing
  EXPECT_FALSE(LoadsAgain(0));
  sheet.SelectPage(1);
  EXPECT_TRUE(Shows(*news, "个股新闻 SH600000 000"));
  EXPECT_EQ(Loads(), 1);
}

}  // namespace
