// The web information view in a child frame of an MDI frame, its pages
// served by the loopback web service (the outside sites under
// "/site/<name>/" of the same service): every page kind loads its address,
// stock changes reload only the stock pages, the page flag follows kinds 3
// and 18, the home page and the common cover page's guard, and the start-up
// rule of a hidden view.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app.h"
#include "frame.h"
#include "info_pages.h"
#include "info_view.h"
#include "internet.h"
#include "peer_process.h"
#include "profile.h"
#include "qt_wait.h"
#include "stock_container.h"
#include "temp_folder.h"
#include "web_query.h"

namespace {

using quill::tools::CPeerProcess;

constexpr UINT IDR_TEST_MAIN = 960;
constexpr UINT IDR_TEST_CHILD = 961;

// The information view with what its browser did written down.
class CWatchedInfoView : public CInfoView {
  // The child frame creates its view from a runtime class, which needs this macro pair.
  DECLARE_DYNCREATE(CWatchedInfoView)

 public:
  struct Seen {
    std::string url;
    BOOL cancelled;
  };
  std::vector<Seen> before;
  std::vector<std::string> loaded;

 protected:
  // The base class runs first, so that the recorded flag is its verdict. Refused addresses are
  // recorded as well as accepted ones.
  void OnBeforeNavigate2(const char* url, BOOL* cancel) override {
    CInfoView::OnBeforeNavigate2(url, cancel);
    before.push_back({url, *cancel});
  }
  // Failed loads are left out, so a wait on this list cannot be met by an error page.
  void OnDocumentComplete(const char* url, BOOL ok) override {
    if (ok) loaded.push_back(url);
  }
};
IMPLEMENT_DYNCREATE(CWatchedInfoView, CInfoView)

// Another view of the document, to move the activation away.
class COtherView : public CView {
  DECLARE_DYNCREATE(COtherView)

 public:
  // CView leaves this pure virtual; without a body the class could not be created.
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(COtherView, CView)

CStockInfo Stock(const char* marketCode, const char* name) {
  CStockInfo s;
  s.SetMarketStkCode(marketCode);
  s.ResolveTypeAndMarket();
  s.SetStockName(name);
  return s;
}

// The outside sites' stand-ins, by site.
const char* const kOutsideSites[] = {"stockstar", "sohu", "sina", "netease", "sse", "szse", "hkex",
                                     "lse", "nyse", "nasdaq", "stcn", "cnstock", "cs"};

// A test gets a web service process, an application and a main frame of its own, while the stock
// list, the profile and the site settings are shared by the process. Settings and stocks must be
// in place before a view opens, because opening it already starts a navigation.
class InfoView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Started plainly, so that every request it logs stays in the log.
    ASSERT_TRUE(service_.Start({QUILL_BIN_DIR "/webservice", "--address", "127.0.0.1", "--port", "0"},
                               folder_ / "webservice.log"));
    // Port 0 lets the system choose a free port, which the service then reports in its log.
    const std::string ready = "listening on 127.0.0.1:";
    // Waits for the line end after the ready text, so that a half-written port number is not read.
    // While the text is missing, the inner find returns npos and a search from there finds
    // nothing, so the wait goes on.
    ASSERT_TRUE(WaitFor([&] { return Log().find('\n', Log().find(ready)) != std::string::npos; }, 10000));
    const std::string log = Log();
    // stoi stops at the first character that is no digit, so the rest of the log does no harm.
    base_ = "http://127.0.0.1:" + std::to_string(std::stoi(log.substr(log.find(ready) + ready.size())));
    SetWebServiceBase(base_);
    // Pairs the names with the enumerators from StockStar on by position; the order of the list
    // must follow the enum.
    for (int i = 0; i < int(std::size(kOutsideSites)); ++i)
      SetInfoSiteRoot(InfoSite(int(InfoSite::StockStar) + i), base_ + "/site/" + kOutsideSites[i]);
    SetProductId(77);
    // The source is called for the query rather than given a fixed text, so a later change of ts_
    // shows in new queries. It captures the fixture and must be removed before the fixture goes.
    CInfoView::SetWebQuerySource([this] { return Query(); });
    // The count of handled updates belongs to the class, not to a view, and would carry over from
    // the test before.
    CInfoView::ResetHandledUpdates();

    CStockContainer& all = AfxGetStockContainer();
    all.RemoveAll();
    all.SetStock(Stock("SHHQ600000", "浦发银行"));
    all.SetStock(Stock("SZHQ000002", "万科A"));
    all.SetStock(Stock("BARD880301", "煤炭"));
    // The current stock is chosen by its market code, so the list is filled first.
    ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000"));

    app_ = std::make_unique<CWinApp>("资讯测试");
    // Not deleted by the fixture: an MFC frame deletes itself once its window is destroyed.
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(IDR_TEST_MAIN));
    app_->m_pMainWnd = frame_;
    frame_->MoveWindow(0, 0, 900, 700);
    // The document is a member of the fixture; with automatic deletion the framework would delete
    // it when its last view closes.
    doc_.m_bAutoDelete = FALSE;
  }

  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    // The condition is never met, so this simply lets pending events run for 50 ms.
    WaitFor([] { return false; }, 50);
    MSG m;
    // Destroying the main window can leave a WM_QUIT in the queue, which would end a message loop
    // of the next test at once.
    while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    app_.reset();
    // Drops the lambda that holds a pointer to this fixture.
    CInfoView::SetWebQuerySource(nullptr);
    for (int i = 0; i < int(InfoSite::Count); ++i) SetInfoSiteRoot(InfoSite(i), "");
    SetWebServiceBase("");
    SetProductId(0);
  }

  std::string Query() const { return "&user=li&personid=7&md5=abc&ts=" + std::to_string(ts_) + "&ver=9"; }

  // A child frame with a view of the class, opened as the document's view
  // switch does.
  template <class View>
  View* Open(CRuntimeClass* cls) {
    auto* child = new CMDIChildWnd;
    // LoadFrame creates the view from this context, already attached to the document.
    CCreateContext context;
    context.m_pNewViewClass = cls;
    context.m_pCurrentDoc = &doc_;
    if (!child->LoadFrame(IDR_TEST_CHILD, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, frame_, &context)) return nullptr;
    // Sends the view its initial update and makes the frame active; for the information view this
    // is what opens the first page.
    child->InitialUpdateFrame(&doc_, TRUE);
    WaitFor([] { return false; }, 20);
    CView* view = child->GetActiveView();
    // The cast is made only after the runtime class has confirmed the type; otherwise the caller
    // gets null.
    return view && view->IsKindOf(cls) ? static_cast<View*>(view) : nullptr;
  }
  CWatchedInfoView* OpenInfoView() {
    // Shown before the view is opened, because a hidden view lets its first updates pass without
    // loading.
    frame_->ShowWindow(SW_SHOW);
    return Open<CWatchedInfoView>(RUNTIME_CLASS(CWatchedInfoView));
  }

  // Read afresh at each call, as the service goes on writing while the test runs.
  std::string Log() const {
    std::ifstream in(folder_ / "webservice.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The service logs the address without the value of its md5 parameter.
  bool Requested(const std::string& target) const {
    // The line end makes the match cover the whole address, so a longer address that merely starts
    // with the target does not count.
    return Log().find("request " + wp::AddressForLog(target) + "\n") != std::string::npos;
  }

  // Waits until the page of the address has loaded in the view.
  bool LoadsPage(CWatchedInfoView* view, const std::string& address) {
    // Looks through everything loaded since the list was last cleared. Clear it before loading an
    // address again, or the earlier load satisfies the wait.
    return WaitFor([&] {
      return std::find(view->loaded.begin(), view->loaded.end(), address) != view->loaded.end();
    });
  }
  // Whether the view starts another navigation within a while.
  bool Navigates(CWatchedInfoView* view, size_t before) {
    // A false answer takes the full 400 ms and means only that nothing started in that time.
    return WaitFor([&] { return view->before.size() > before; }, 400);
  }

  TempFolder folder_;
  CPeerProcess service_;
  std::string base_;
  // The time stamp in the query; a test moves it on to make earlier queries stale.
  uint32_t ts_ = 1000;
  std::unique_ptr<CWinApp> app_;
  CMDIFrameWnd* frame_ = nullptr;
  CDocument doc_;
};

TEST_F(InfoView, IsMadeByItsClassAndAnswersTheFramesQuestions) {
  // Created through the class alone, without a window: the page kind can be set and read before
  // one exists.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CInfoView)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CInfoView");
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CHtmlView)));
  auto* fresh = static_cast<CInfoView*>(made.get());
  EXPECT_EQ(fresh->GetPageKind(), 18);
  EXPECT_TRUE(fresh->GetPageFlag());
  struct Case {
    int given, kept;
  };
  // Kinds outside 1 to 18 become 2, not the initial 18 and not the kind held before.
  for (const Case& c : {Case{1, 1}, Case{7, 7}, Case{18, 18}, Case{0, 2}, Case{19, 2}, Case{-3, 2}}) {
    fresh->SetPageKind(c.given);
    EXPECT_EQ(fresh->GetPageKind(), c.kept) << c.given;
  }

  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  char title[64] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxx";
  // The answer is the length in bytes without the closing zero: four characters of three bytes
  // each make 12.
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETTITLE, sizeof title, reinterpret_cast<LPARAM>(title)), 12);
  EXPECT_STREQ(title, "在线资讯");
  // A short buffer gets whole characters only.
  char small[8];
  // Eight bytes leave seven beside the closing zero. Two characters take 6 and a third would need
  // 9, so the title is cut after the second.
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETTITLE, sizeof small, reinterpret_cast<LPARAM>(small)), 6);
  EXPECT_STREQ(small, "在线");
  int id = 0;
  view->SendMessage(WM_VIEW_GETCOMMANDID, 0, reinterpret_cast<LPARAM>(&id));
  EXPECT_EQ(id, 34282);
  // A null pointer for the answer is accepted and gives 0.
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETCOMMANDID, 0, 0), 0);
}

TEST_F(InfoView, TheFirstUpdateOpensTheCoverAndEveryKindLoadsItsAddress) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  const std::string cover = base_ + "/cover.php?pid=77&free=1" + Query();
  ASSERT_TRUE(LoadsPage(view, cover)) << "the view opens on the cover page";
  EXPECT_STREQ(view->GetLocationName(), "首页");

  struct Case {
    int kind;
    std::string target;  // on the service
    const char* title;
  };
  // Kinds 1 to 3 lead to the same address and title, so the step from one to the next shows that a
  // change of kind alone is enough to load again.
  const Case cases[] = {
      {1, "/stock/iF10.php?code=sh600000", "个股资料 sh600000"},
      {2, "/stock/iF10.php?code=sh600000", "个股资料 sh600000"},
      {3, "/stock/iF10.php?code=sh600000", "个股资料 sh600000"},
      {4, "/site/stockstar/stock/external_chart.asp?code=600000", "stockstar /stock/external_chart.asp?code=600000"},
      {5, "/site/sohu/stock_image/fenshi.php?code=600000", "sohu /stock_image/fenshi.php?code=600000"},
      {6, "/site/sina/cgi-bin/stock/quote/minline.cgi?symbol=600000&country=sh",
       "sina /cgi-bin/stock/quote/minline.cgi?symbol=600000&country=sh"},
      {7, "/site/netease/stock/show_full.php?code=600000", "netease /stock/show_full.php?code=600000"},
      {8, "/site/sse/", "sse /"},
      {9, "/site/szse/", "szse /"},
      {10, "/site/hkex/", "hkex /"},
      {11, "/site/lse/", "lse /"},
      {12, "/site/nyse/", "nyse /"},
      {13, "/site/nasdaq/", "nasdaq /"},
      {14, "/site/stcn/", "stcn /"},
      {15, "/site/cnstock/", "cnstock /"},
      {16, "/site/cs/", "cs /"},
      {17, "/resource/news/270_3.htm", "财经新闻"},
      {18, "/cover.php?pid=77&free=1" + Query(), "首页"},
  };
  for (const Case& c : cases) {
    // Without this, kinds 2 and 3 would pass on the load made by kind 1.
    view->loaded.clear();
    view->SetPageKind(c.kind);
    view->Reload();
    ASSERT_TRUE(LoadsPage(view, base_ + c.target)) << "kind " << c.kind;
    EXPECT_STREQ(view->GetLocationName(), c.title) << "kind " << c.kind;
    EXPECT_TRUE(Requested(c.target)) << "kind " << c.kind;
    EXPECT_EQ(::GetFocus(), view->Browser().m_hWnd) << "a visible view takes the focus";
  }
}

TEST_F(InfoView, AStockChangeReloadsKinds2To7OnlyAndTheShownKindIsNotReloaded) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query()));
  const char* stocks[] = {"SHHQ600000", "SZHQ000002"};
  int current = 0;
  // The stock is switched once per kind, so the kinds start with the two stocks in turn.
  for (int kind = 1; kind <= 18; ++kind) {
    size_t seen = view->before.size();
    view->SetPageKind(kind);
    view->Reload();
    // Waits for a new navigation and then until the browser's location is the address started
    // last, so that the checks below begin from a settled page.
    ASSERT_TRUE(WaitFor([&] {
      return view->before.size() > seen && std::string(view->GetLocationURL()) == view->before.back().url;
    })) << "kind " << kind;
    const std::string shown = view->before.back().url;

    // The same kind again, and a reload with the same stock: nothing.
    seen = view->before.size();
    view->SetPageKind(kind);
    view->Reload();
    EXPECT_FALSE(Navigates(view, seen)) << "kind " << kind;

    // Swaps between 0 and 1, so the stock chosen here always differs from the one shown.
    current = 1 - current;
    ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode(stocks[current]));
    view->Reload();
    // Kind 1 is left out although its address carries a stock code too: it stays on the stock it
    // was opened with.
    const bool stockPage = kind >= 2 && kind <= 7;
    EXPECT_EQ(Navigates(view, seen), stockPage) << "kind " << kind;
    if (stockPage) {
      // Cuts off the four letters of the market: "SZHQ000002" gives "000002".
      const std::string code = std::string(stocks[current]).substr(4);
      EXPECT_NE(view->before.back().url.find(code), std::string::npos) << view->before.back().url;
      EXPECT_NE(view->before.back().url, shown);
    }
  }
}

TEST_F(InfoView, ThePageFlagIsTrueExactlyForTheF10AndCoverPages) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GetPageFlag()) << "set at first";
  ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query()));
  EXPECT_TRUE(view->GetPageFlag());
  struct Step {
    int kind;
    const char* target;
    bool flag;
  };
  // Kinds 2 and 3 load the same address but differ in the flag, so it follows the kind and not the
  // address.
  for (const Step& s : {Step{2, "/stock/iF10.php?code=sh600000", false}, Step{3, "/stock/iF10.php?code=sh600000", true},
                        Step{8, "/site/sse/", false}, Step{17, "/resource/news/270_3.htm", false}}) {
    view->loaded.clear();
    view->SetPageKind(s.kind);
    view->Reload();
    ASSERT_TRUE(LoadsPage(view, base_ + s.target)) << s.kind;
    EXPECT_EQ(bool(view->GetPageFlag()), s.flag) << s.kind;
  }
  // The main frame's F10 command to the view itself.
  view->loaded.clear();
  // The command both selects kind 3 and loads it; no separate reload is needed.
  view->SendMessage(WM_COMMAND, MAKEWPARAM(CInfoView::kF10Command, 0), 0);
  EXPECT_EQ(view->GetPageKind(), 3);
  ASSERT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh600000"));
  EXPECT_TRUE(view->GetPageFlag());
}

TEST_F(InfoView, AfterAPageGivenFromOutsideTheHomeAndF10PagesLoadAgain) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  const std::string cover = base_ + "/cover.php?pid=77&free=1" + Query();
  ASSERT_TRUE(LoadsPage(view, cover));
  // The main frame's 主力内参: the kind cleared, then an address of its own.
  const std::string consult = base_ + "/krvfree/index.php?action=mainconsult" + Query();
  // Zero is no valid kind and is kept as 2, so the page opened next is not taken for the home
  // page.
  view->SetPageKind(0);
  EXPECT_EQ(view->GetPageKind(), 2);
  view->Navigate(consult.c_str());
  ASSERT_TRUE(LoadsPage(view, consult));
  EXPECT_FALSE(view->GetPageFlag());

  view->loaded.clear();
  // The view has to notice that a foreign page replaced its own, and load the cover again.
  view->ShowHomePage();
  EXPECT_EQ(view->GetPageKind(), 18);
  ASSERT_TRUE(LoadsPage(view, cover)) << "the home page replaces the outside page";
  EXPECT_TRUE(view->GetPageFlag());
  // Shown already: asked again, it is not reloaded.
  size_t seen = view->before.size();
  view->ShowHomePage();
  EXPECT_FALSE(Navigates(view, seen));

  view->SetPageKind(3);
  view->Reload();
  ASSERT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh600000"));
  // Navigate leaves the kind at 3 and the stock as it was. A test of these two alone would find
  // nothing to do, yet the F10 command below must load the page again.
  view->Navigate(consult.c_str());
  ASSERT_TRUE(WaitFor([&] { return std::string(view->GetLocationURL()) == consult; }));
  view->loaded.clear();
  view->SendMessage(WM_COMMAND, MAKEWPARAM(CInfoView::kF10Command, 0), 0);
  EXPECT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh600000"));
}

TEST_F(InfoView, TheCommonCoverPageOpensOnlyWithTheQueryOfNow) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  // Keeps the query with ts=1000; after the step below the current one has ts=1005.
  const std::string stale = Query();
  ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + stale));
  const std::string common = base_ + "/krv_common/?action=cover";
  ts_ += 5;  // time went on: the query of now is another

  struct Case {
    std::string address;
    bool refused;
  };
  // Built after the time stamp has moved, so the last address carries the new query and is let
  // through.
  const Case cases[] = {{common, true}, {common + stale, true}, {common + Query(), false}};
  for (const Case& c : cases) {
    view->SetPageKind(18);
    view->loaded.clear();
    view->before.clear();
    view->Navigate(c.address.c_str());
    if (c.refused) {
      // The refused navigation is replaced by the ordinary cover page with the current query.
      ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query())) << c.address;
      ASSERT_FALSE(view->before.empty());
      // The first entry is the refused address; the cover page that takes its place comes after
      // it.
      EXPECT_EQ(view->before.front().url, c.address);
      EXPECT_TRUE(view->before.front().cancelled);
      // Cancelled before anything was sent, so the service has no request for it in its log.
      EXPECT_FALSE(Requested(c.address.substr(base_.size())));
    } else {
      ASSERT_TRUE(LoadsPage(view, c.address));
      EXPECT_STREQ(view->GetLocationName(), "封面");
    }
    EXPECT_EQ(view->GetPageKind(), 18);
  }

  // Another kind's page may open it as it is.
  view->SetPageKind(2);
  view->Reload();
  ASSERT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh600000"));
  view->Navigate(common.c_str());
  EXPECT_TRUE(LoadsPage(view, common));
}

TEST_F(InfoView, WhileTheProgramStartsTheFirstTwoUpdatesOfAHiddenViewOpenNothing) {
  // The main frame is not shown yet.
  CWatchedInfoView* view = Open<CWatchedInfoView>(RUNTIME_CLASS(CWatchedInfoView));
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->IsWindowVisible());
  ASSERT_TRUE(view->before.empty()) << "opening it made the first updates";
  // Opening the view has already used up updates, so the count starts again here and the two
  // reloads below are the first two.
  CInfoView::ResetHandledUpdates();
  view->Reload();
  view->Reload();
  EXPECT_FALSE(Navigates(view, 0));
  EXPECT_FALSE(Requested("/cover.php?pid=77&free=1" + Query()));
  // The frame is still hidden: the third update loads because of the count, not because the view
  // became visible.
  view->Reload();
  EXPECT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query())) << "the third opens it, hidden or not";
}

TEST_F(InfoView, TheStockComesFromTheProfileOrBecomesTheCompositeIndex) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query()));
  // A board of neither exchange: the F10 page of the Shanghai composite.
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode("BARD880301"));
  view->SetPageKind(3);
  view->Reload();
  ASSERT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh000001"));

  // No current stock: the index 1A0001 becomes current when it is known.
  CStockContainer& all = AfxGetStockContainer();
  // Empties the list, so the board that the profile points to can no longer be found.
  all.RemoveAll();
  all.SetStock(Stock("SZHQ000002", "万科A"));
  all.SetStock(Stock("SHHQ1A0001", "上证指数"));
  view->SetPageKind(2);
  view->Reload();
  // The index goes into the address under its own code, 1A0001, not as the 000001 used for a
  // board.
  ASSERT_TRUE(LoadsPage(view, base_ + "/stock/iF10.php?code=sh1A0001"));
  CStockInfo current;
  // The fallback is written back to the profile, where other users of the current stock see it
  // too.
  ASSERT_TRUE(AfxGetProfile().GetCurrentStock(&current));
  EXPECT_STREQ(current.GetStockMarketCode(), "SHHQ1A0001");
}

TEST_F(InfoView, ActivationAndTheReloadHintFollowTheStockOthersAreIgnored) {
  CWatchedInfoView* view = OpenInfoView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsPage(view, base_ + "/cover.php?pid=77&free=1" + Query()));
  // A stock page is needed here, since the other kinds would not react to a change of stock.
  view->SetPageKind(5);
  view->Reload();
  ASSERT_TRUE(LoadsPage(view, base_ + "/site/sohu/stock_image/fenshi.php?code=600000"));

  // Takes the activation away, so that activating the first view's frame later is a real change.
  COtherView* other = Open<COtherView>(RUNTIME_CLASS(COtherView));
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode("SZHQ000002"));
  size_t seen = view->before.size();
  // The stock has already changed at this point, so a view that reacted to every hint would
  // navigate here.
  doc_.UpdateAllViews(nullptr, 7);
  EXPECT_FALSE(Navigates(view, seen)) << "only the reload hint is the view's";
  // Activation alone, without a hint or a call to Reload, brings the page up to the new stock.
  frame_->MDIActivate(view->GetParentFrame());
  EXPECT_TRUE(LoadsPage(view, base_ + "/site/sohu/stock_image/fenshi.php?code=000002"));

  ASSERT_TRUE(AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000"));
  // The same document call as before, now with the view's own hint, loads the page of the stock
  // just chosen.
  doc_.UpdateAllViews(nullptr, CInfoView::kReloadHint);
  EXPECT_TRUE(LoadsPage(view, base_ + "/site/sohu/stock_image/fenshi.php?code=600000"));
}

}  // namespace
