// The main frame's commands, menus and drop-downs on a frame of its own: the
// document and the frame are made as the program makes them, without the
// sign-on; each command goes to the frame as a menu pick would, and the
// test looks at the view that became active and what it was handed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "app.h"
#include "board_listener.h"
#include "clock.h"
#include "code_list.h"
#include "dialog.h"
#include "domain.h"
#include "exit_dialogs.h"
#include "font_dialog.h"
#include "frame_command_dialogs.h"
#include "frame_test_setting.h"
#include "host_object.h"
#include "info_mine_dlg.h"
#include "info_pages.h"
#include "intraday_services.h"
#include "kline_info_wnd.h"
#include "terminal_globals.h"
#include "main_frame.h"
#include "message_box_log.h"
#include "messages.h"
#include "popup_notices.h"
#include "mine_index.h"
#include "mine_wnd.h"
#include "names.h"
#include "popup_rline_dlg.h"
#include "profile.h"
#include "ql_menu.h"
#include "qt_wait.h"
#include "quick_search_dlg.h"
#include "quote_list_hooks.h"
#include "shell_views.h"
#include "shortcut_command.h"
#include "static_doc.h"
#include "sp_time.h"
#include "stock_container.h"
#include "outside_tech_stub.h"
#include "stock_wnd.h"
#include "graph_corner_page.h"
#include "indicator_note_dlg.h"
#include "tech_param_tree_dlg.h"
#include "tech_sel_pages.h"
#include "xf_property_sheet_ex.h"
#include "fin_cor_page_wnd.h"
#include "l1_componse_wnd.h"
#include "ostrel_cyq_wnd.h"
#include "kline_dialogs.h"
#include "tab_wnd.h"
#include "support.h"
#include "temp_folder.h"
#include "terminal_app.h"
#include "toast_wnd.h"
#include "ui_test_util.h"
#include "user_folders.h"
#include "terminal_ids.h"
#include "terminal_resources.h"
#include "text_codec.h"
#include "web_query.h"
#include "window_broadcast.h"

namespace {

std::string CurrentStock() {
  CStockInfo info;
  return AfxGetProfile().GetCurrentStock(&info) ? std::string(info.GetStockMarketCode()) : std::string("none");
}

void FillDomains(CDomainContainer& container, const char* prefix, int count) {
  container.RemoveAll();
  for (int i = 0; i < count; ++i) {
    container.AddDomain(wp::ToCodePage(prefix + std::to_string(i + 1)).c_str());
  }
}

void Pump() {
  for (int i = 0; i < 3; ++i) wp::PumpMessages();
}

// How often the intraday view opened its indicator selection sheet.
int& TechSelectorsOpened() {
  static int n = 0;
  return n;
}

// A minute of the day at 14:59 in the first chart's stock, as the reply of
// a minute request leaves it.
// Two minute records: the chart's cursor counts records.
void GiveFirstChartMinutes() {
  auto* view = dynamic_cast<CRealTimeView*>(GetStaticDoc()->FindView(RUNTIME_CLASS(CRealTimeView)));
  ASSERT_NE(view, nullptr);
  for (int minute : {31, 32}) {
    minute_t m{};
    m.m_dwType = 1;
    m.m_time = int32_t(CSPTime(2026, 12, 17, 9, minute).GetTime());
    m.m_fNew = 10;
    view->Chart(0).GetStock()->GetMinute().InsertMinuteSort(m);
  }
}

// What a view shows of what it was handed; the current stock for the two
// chart views.
std::string Describe(CView* view) {
  std::ostringstream out;
  if (auto* list = dynamic_cast<CSListView*>(view)) {
    out << "list " << list->GetRequestedListType();
    if (!list->GetDomainName().IsEmpty()) out << " " << list->GetDomainName().GetString();
    if (list->GetSortVariant()) out << " sort " << list->GetSortVariant();
    out << " tab " << list->Tabs().GetCurSel();
  } else if (auto* intraday = dynamic_cast<CRealTimeView*>(view)) {
    out << "charts " << intraday->GetChartCount() << " mode " << intraday->GetViewMode();
    if (intraday->GetSubPane()) out << " sub " << intraday->GetSubPane();
    if (TechSelectorsOpened()) out << " selector " << TechSelectorsOpened();
    if (intraday->Chart(0).GetCursor() >= 0) out << " cursor " << intraday->Chart(0).GetCursor();
    out << " stock " << CurrentStock();
  } else if (auto* graph = dynamic_cast<CGraphView*>(view)) {
    out << "kline period " << graph->Engine().GetPeriod();
    if (CTabSheet* sheet = graph->CornerPage() ? graph->CornerPage()->ShownSheet() : nullptr) {
      CString page;
      sheet->GetCurPageName(page);
      out << " corner " << page.GetString();
    }
    out << " stock " << CurrentStock();
  } else if (auto* board = dynamic_cast<CMultiSortView*>(view)) {
    out << "market " << board->GetBoard().GetMarketMode() << " profile " << AfxGetProfile().GetMultiSortMode();
  } else if (auto* info = dynamic_cast<CInfoView*>(view)) {
    out << "page " << info->GetPageKind();
  } else if (auto* menu = dynamic_cast<CQLStyleMenuView*>(view)) {
    out << "menu page " << menu->GetShownPage();
  }
  return out.str();
}

class FrameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxGetProfile().SetCurrentStockByMarketStkCode("SZHQ000002");
    FillDomains(AfxGetTradeDomainContainer(), "板块", 2);
    FillDomains(AfxGetPlateStockContainer(), "分组", 2);

    app_ = MakeApp();
    doc_ = OpenStaticDocument(nullptr);
    ASSERT_NE(doc_, nullptr);
    SetStaticDoc(doc_);
    GetIntradayServices().selectIndicators = [](CWnd*, UINT, int, BOOL, std::vector<DWORD>&) {
      ++TechSelectorsOpened();
      return FALSE;
    };
    MakeFrame();
  }
  virtual std::unique_ptr<CWinApp> MakeApp() { return std::make_unique<CWinApp>("命令测试"); }
  void MakeFrame() {
    frame_ = ShowTestFrame(*app_);
    ASSERT_NE(frame_, nullptr);
  }
  // The main window's end asks the program to quit; the next loops must
  // not see that.
  static void DropQuit() {
    MSG m;
    while (::PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  void DestroyFrame() {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    Pump();
    DropQuit();
  }

  void TearDown() override {
    DestroyFrame();
    ResetIntradayServices();
    SetStaticDoc(nullptr);
    delete doc_;
    app_.reset();
    AfxGetTradeDomainContainer().RemoveAll();
    AfxGetPlateStockContainer().RemoveAll();
  }

  void Command(UINT id) { RunFrameCommand(frame_, id); }
  CCmdUI State(UINT id) { return FrameItemState(frame_, id); }
  bool Checked(UINT id) { return State(id).checked == 1; }
  bool Enabled(UINT id) { return State(id).enabled; }

  CView* Active() { return doc_->GetActiveView(); }
  template <class V>
  V* ActiveAs() {
    return dynamic_cast<V*>(Active());
  }
  template <class V>
  V* Find(CRuntimeClass* cls) {
    return static_cast<V*>(doc_->FindView(cls));
  }
  void Show(CRuntimeClass* cls) {
    ShowViewAndFocus(cls);
    Pump();
  }
  // Every view goes, with its frame.
  void CloseViews() {
    std::vector<CFrameWnd*> frames;
    for (CView* v : doc_->GetViews()) {
      if (CFrameWnd* f = v->GetParentFrame()) frames.push_back(f);
    }
    for (CFrameWnd* f : frames) f->DestroyWindow();
    Pump();
  }

  // ---- full screen ----
  bool BarShown(UINT id) {
    CControlBar* bar = frame_->GetControlBar(id);
    return bar && (bar->GetStyle() & WS_VISIBLE);
  }
  CRect WindowRect() {
    CRect r;
    frame_->GetWindowRect(&r);
    return r;
  }
  CRect FrameMonitor() {
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    EXPECT_TRUE(::GetMonitorInfo(::MonitorFromWindow(frame_->m_hWnd, MONITOR_DEFAULTTONEAREST), &info));
    return CRect(info.rcMonitor);
  }
  // The mouse at a screen point, as the desktop reports it to the frame.
  void MoveMouse(CPoint screen) {
    ::SetCursorPos(screen.x, screen.y);
    CPoint client = screen;
    frame_->ScreenToClient(&client);
    frame_->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(short(client.x)), WORD(short(client.y))));
    Pump();
  }
  void PressKey(UINT key) {
    frame_->PostMessage(WM_KEYDOWN, key, 0);
    Pump();
  }
  // A frame made again, with the skin's pictures in the view settings'
  // folder or without them.
  void RemakeFrame(bool skin) {
    DestroyFrame();
    AfxGetProfile().SetNeedLoadInterface(skin ? 0 : -1);
    const std::string pictures = AfxGetProfile().GetViewSettingPath().c_str();
    std::filesystem::create_directories(pictures);
    for (const char* name : {"Title.jpg", "Btns.jpg", "CloseChild.jpg", "ToolBack.jpg"}) {
      if (skin) {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        ASSERT_TRUE(picture.save(QString::fromStdString(pictures + name), "JPG"));
      } else {
        std::filesystem::remove(pictures + name);
      }
    }
    MakeFrame();
  }

  TempFolder folder_;
  FrameTestSetting setting_{folder_.path(), {"SHHQ000001", "SHHQ000010", "SZHQ399001", "SHHQ600000", "SZHQ000002"}};
  MessageBoxLog boxes_;
  std::unique_ptr<CWinApp> app_;
  CStaticDoc* doc_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

// ---- the table: command -> active view and what it was handed -------------------

struct ViewCase {
  UINT id;
  CRuntimeClass* view;
  const char* handed;
  CRuntimeClass* before = nullptr;  // a view the item needs to be enabled
  void (*prepare)() = nullptr;      // run once that view is there
};

TEST_F(FrameCommands, EachCommandMakesItsViewActiveWithWhatTheCommandStandsFor) {
  const ViewCase cases[] = {
      // View switches.
      {ID_SHOW_REALTIME, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SZHQ000002"},
      {ID_SHOW_LIST, RUNTIME_CLASS(CSListView), "list -1 tab 2"},
      {ID_SHOW_MULTISORT, RUNTIME_CLASS(CMultiSortView), "market 17 profile 0"},
      {ID_SHOW_KLINE, RUNTIME_CLASS(CGraphView), "kline period 6 corner 金 stock SZHQ000002"},
      {ID_SHOW_F10, RUNTIME_CLASS(CBaseView), ""},
      {ID_SHOW_RANKING, RUNTIME_CLASS(CRankingView), ""},
      {ID_SHOW_TRADE_ANALYSIS, RUNTIME_CLASS(CTradeAnalysisView), ""},
      {ID_F10_INFO, RUNTIME_CLASS(CInfoView), "page 3"},
      // Quote lists.
      {ID_LIST_INDEX, RUNTIME_CLASS(CSListView), "list 1 tab 0"},
      {ID_LIST_GROUP_STATS, RUNTIME_CLASS(CSListView), "list 3 tab 0"},
      {ID_LIST_BOARD_STATS, RUNTIME_CLASS(CSListView), "list 4 tab 0"},
      {ID_LIST_ALL_ORDER, RUNTIME_CLASS(CSListView), "list 5 tab 0"},
      {ID_LIST_SZ_B_ALIAS, RUNTIME_CLASS(CSListView), "list 12 tab 5"},
      {ID_LIST_TYPE28, RUNTIME_CLASS(CSListView), "list 28 tab 0"},
      {ID_LIST_SZ_GOODS, RUNTIME_CLASS(CSListView), "list 37 tab 0"},
      {ID_LIST_FAVOURITES, RUNTIME_CLASS(CSListView), "list 3 自选股 tab 0"},
      // Rankings by change, market tabs.
      {ID_RANK_SH_A, RUNTIME_CLASS(CSListView), "list 9 sort 3 tab 2"},
      {ID_RANK_HS_A, RUNTIME_CLASS(CSListView), "list 6 sort 3 tab 1"},
      {ID_TAB_SZ_B, RUNTIME_CLASS(CSListView), "list -1 tab 5"},
      {ID_TAB_FUND, RUNTIME_CLASS(CSListView), "list -1 tab 7"},
      // Boards and user groups of the dynamic menus.
      {ID_BOARD_FIRST + 1, RUNTIME_CLASS(CSListView), "list 4 板块2 tab 0"},
      {ID_GROUP_FIRST, RUNTIME_CLASS(CSListView), "list 38 分组1 tab 0"},
      // Index shortcuts: prefixed and bare codes alike.
      {ID_KL_SH000001, RUNTIME_CLASS(CGraphView), "kline period 6 corner 笔 stock SHHQ000001"},
      {ID_KL_SZ399001, RUNTIME_CLASS(CGraphView), "kline period 6 corner 笔 stock SZHQ399001"},
      {ID_RT_SH000010, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SHHQ000010"},
      {ID_RT_SZ399001, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SZHQ399001"},
      {ID_RT_STOCK_ANALYSIS, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SHHQ600000"},
      {ID_TB_HS_INDEX, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SHHQ000001"},
      // Forwarded to the chart views.
      {ID_KL_WEEK, RUNTIME_CLASS(CGraphView), "kline period 7 corner 金 stock SZHQ000002"},
      {ID_KL_LINE_DELETE, RUNTIME_CLASS(CGraphView), "kline period 6 corner 金 stock SZHQ000002"},
      {ID_KL_TECH_FIRST + 10, RUNTIME_CLASS(CGraphView), "kline period 6 corner 金 stock SZHQ000002"},
      {ID_RT_END, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 cursor 1 stock SZHQ000002",
       RUNTIME_CLASS(CRealTimeView), &GiveFirstChartMinutes},
      // The intraday layout and modes.
      {ID_RT_CHARTS_4, RUNTIME_CLASS(CRealTimeView), "charts 4 mode 1 stock SZHQ000002"},
      {ID_TB_MULTI_STOCK, RUNTIME_CLASS(CRealTimeView), "charts 9 mode 1 stock SZHQ000002"},
      {ID_RT_BIG_ORDERS, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 4 stock SZHQ000002", RUNTIME_CLASS(CRealTimeView)},
      {ID_RT_STRENGTH, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 sub 2 stock SZHQ000002"},
      {ID_RT_OVERLAY_TECH, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 selector 1 stock SZHQ000002",
       RUNTIME_CLASS(CRealTimeView)},
      {ID_RT_PRICE_LINE, RUNTIME_CLASS(CRealTimeView), "charts 1 mode 1 stock SZHQ000002", RUNTIME_CLASS(CRealTimeView)},
      // Markets of the multi-sort board.
      {ID_MS_SH_A, RUNTIME_CLASS(CMultiSortView), "market 0 profile 0"},
      {ID_MS_SH_B, RUNTIME_CLASS(CMultiSortView), "market 1 profile 1"},
      {ID_MS_SH_BOND, RUNTIME_CLASS(CMultiSortView), "market 6 profile 6"},
      {ID_MS_SZ_A, RUNTIME_CLASS(CMultiSortView), "market 2 profile 2"},
      {ID_MS_SZ_B, RUNTIME_CLASS(CMultiSortView), "market 3 profile 3"},
      {ID_MS_SZ_BOND, RUNTIME_CLASS(CMultiSortView), "market 7 profile 7"},
      {ID_MS_HS_A, RUNTIME_CLASS(CMultiSortView), "market 9 profile 9"},
      {ID_TB_RANKING, RUNTIME_CLASS(CMultiSortView), "market 0 profile 0"},
      // Pages of the information view.
      {ID_INFO_OWN, RUNTIME_CLASS(CInfoView), "page 2"},
      {ID_INFO_SSE, RUNTIME_CLASS(CInfoView), "page 8"},
      {ID_INFO_NEWS, RUNTIME_CLASS(CInfoView), "page 17"},
      // Settings that switch.
      {ID_COMPASS, RUNTIME_CLASS(CGraphView), "kline period 6 corner 金 stock SZHQ000002"},
  };
  for (const ViewCase& c : cases) {
    CloseViews();
    AfxGetProfile().SetCurrentStockByMarketStkCode("SZHQ000002");
    AfxGetProfile().SetRealTimeChartCount(1);
    TechSelectorsOpened() = 0;
    if (c.before) Show(c.before);
    if (c.prepare) c.prepare();
    Command(c.id);
    CView* active = Active();
    ASSERT_NE(active, nullptr) << c.id;
    EXPECT_STREQ(active->GetRuntimeClass()->m_lpszClassName, c.view->m_lpszClassName) << c.id;
    EXPECT_EQ(Describe(active), c.handed) << c.id;
  }
}

// The menu key opens a view's menu as a right click does: the quote list's
// at its current row, a chart's at the view's corner.
// The notices show over the frame's bottom right; when the user opens or
// chooses another window they would lie over it, so they go, unread.
TEST_F(FrameCommands, TheNoticesGoUnreadWhenTheUserTurnsToAnotherWindow) {
  CloseViews();
  Command(ID_SHOW_LIST);
  ASSERT_NE(ActiveAs<CSListView>(), nullptr);
  wp::ui::RegisterImage(nullptr, 485, std::string(QUILL_BIN_DIR) + "/res/notice_back.png");
  frame_->StartWebServices();
  CPopMsgManager* notices = frame_->Notices();
  ASSERT_NE(notices, nullptr);
  notices->ShowReply("31|$|1010|$|2024-1-2 9:00:00|$|欢迎|$|欢迎使用\r32|$|1011|$|2024-1-2 9:00:00|$|今日提示|$|网页消息\r");
  ASSERT_EQ(notices->Windows().size(), 2u);
  std::vector<HWND> shown;
  for (CPopMsgWnd* w : notices->Windows()) shown.push_back(w->m_hWnd);
  frame_->OnUpdateFrameTitle(TRUE);  // the same window: they stay
  uitest::Pump();
  EXPECT_EQ(notices->Windows().size(), 2u);

  Command(ID_SHOW_KLINE);
  ASSERT_NE(ActiveAs<CGraphView>(), nullptr);
  uitest::Pump();
  EXPECT_TRUE(notices->Windows().empty());
  for (HWND h : shown) EXPECT_FALSE(::IsWindow(h));
  EXPECT_FALSE(notices->ReadIds().Contains(31));
  EXPECT_FALSE(notices->ReadIds().Contains(32));
}

TEST_F(FrameCommands, TheMenuKeyOpensTheViewsMenuTheListsAtItsCurrentRow) {
  CloseViews();
  Command(ID_SHOW_LIST);
  auto* list = ActiveAs<CSListView>();
  ASSERT_NE(list, nullptr);
  CGridView& grid = list->Grid();
  grid.SetFocus();
  RECT row{};
  if (grid.GetRowCount() > grid.GetFixedRowCount() + 2) {
    grid.SetCurRow(grid.GetFixedRowCount() + 2, FALSE);
    row = grid.GetRowsRect(grid.GetCurRow(), 1);
  } else {
    grid.GetClientRect(&row);
    row.bottom = row.top + 20;
  }
  grid.ClientToScreen(&row);
  QPoint at(-1, -1);
  std::vector<QString> items;
  uitest::WhenNextMenuOpens([&](QMenu* menu) {
    at = menu->pos();
    for (QAction* a : menu->actions()) items.push_back(a->text());
    menu->close();
  });
  ::PostMessage(grid.m_hWnd, WM_KEYDOWN, VK_APPS, 1);
  uitest::Pump(10);
  ASSERT_FALSE(items.empty()) << "the list's menu";
  EXPECT_EQ(items.front(), QString("分时行情图"));
  EXPECT_GE(at.y(), row.top) << "at the current row";
  EXPECT_LT(at.y(), row.bottom);
  EXPECT_GE(at.x(), row.left);

  Command(ID_SHOW_KLINE);
  auto* chart = ActiveAs<CGraphView>();
  ASSERT_NE(chart, nullptr);
  chart->SetFocus();
  RECT corner{};
  chart->GetClientRect(&corner);
  chart->ClientToScreen(&corner);
  items.clear();
  uitest::WhenNextMenuOpens([&](QMenu* menu) {
    at = menu->pos();
    for (QAction* a : menu->actions()) items.push_back(a->text());
    menu->close();
  });
  ::PostMessage(chart->m_hWnd, WM_KEYDOWN, VK_APPS, 1);
  uitest::Pump(10);
  ASSERT_FALSE(items.empty()) << "the chart's menu";
  EXPECT_LT(std::abs(at.x() - int(corner.left) - 8), 3);
  EXPECT_LT(std::abs(at.y() - int(corner.top) - 8), 3);
}

// 多股同列 from the tool bar fills the grid with the quote list's stocks,
// from the first chart's on, whichever view was in front and whether or not
// a stock was chosen before: the switch's own activation keeps no grid that
// the new count has not filled yet.
TEST_F(FrameCommands, TheMultiStockButtonFillsTheNineChartsWithConsecutiveStocksOfTheList) {
  struct Case {
    CRuntimeClass* before;  // the view in front, or none
    bool chosen;            // a row of the list chosen before
    int first;              // the list's row the grid starts at
  };
  const Case cases[] = {
      {nullptr, false, 0},
      {RUNTIME_CLASS(CSListView), false, 0},
      {RUNTIME_CLASS(CBaseView), true, 3},
      {RUNTIME_CLASS(CSListView), true, 8},
  };
  // Twelve more shares, so that the list fills the grid and runs out in it.
  for (DWORD k = 0; k < 12; ++k) {
    const std::string code = "SHHQ6000" + std::to_string(10 + k);
    AfxGetStockContainer().SetStock(stktest::Info(code.c_str(), 100 + k, code.c_str()));
  }
  for (const Case& c : cases) {
    const std::string label = std::string(c.before ? c.before->m_lpszClassName : "no view") + ", " +
                              (c.chosen ? "row " + std::to_string(c.first) : std::string("no stock"));
    CloseViews();
    AfxGetProfile().SetDefaults();
    AfxGetProfile().SetRealTimeChartCount(1);
    AfxGetSListStockContainer().RetrieveFromStatic(CStockContainer::typeAll, "", 0, 0);
    const int rows = AfxGetSListStockContainer().GetSize();
    ASSERT_EQ(rows, 14) << label;
    if (c.before) Show(c.before);
    if (c.chosen) ASSERT_TRUE(AfxGetProfile().SetCurrentStock(c.first, TRUE)) << label;
    Command(ID_TB_MULTI_STOCK);
    auto* view = ActiveAs<CRealTimeView>();
    ASSERT_NE(view, nullptr) << label;
    ASSERT_EQ(view->GetChartCount(), 9) << label;
    std::set<std::string> shown;
    for (int i = 0; i < 9; ++i) {
      const std::string code = view->Chart(i).GetStock()->GetStockMarketCode();
      if (c.chosen) {
        const int row = c.first + i;
        const std::string want = row < rows ? AfxGetSListStockContainer().ElementAt(row).GetStockMarketCode() : "";
        EXPECT_EQ(code, want) << label << ", chart " << i;
      } else {
        // Nothing chosen: the view chose its first stock, and the grid
        // runs on from it through the seventeen securities.
        EXPECT_FALSE(code.empty()) << label << ", chart " << i;
        shown.insert(code);
      }
    }
    if (!c.chosen) EXPECT_EQ(shown.size(), 9u) << label;
    EXPECT_EQ(CurrentStock(), view->Chart(0).GetStock()->GetStockMarketCode()) << label << ": the first chart's";
  }
}

TEST_F(FrameCommands, AViewThatExistsIsHandedItsValueBeforeItIsSwitchedTo) {
  // Without the view: the switch creates it, and it shows the index in
  // the minute chart.
  CloseViews();
  Command(ID_RT_SH000001);
  auto* made = dynamic_cast<CRealTimeView*>(Active());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetViewMode(), 1);
  EXPECT_STREQ(made->Chart(0).GetStock()->GetStockMarketCode(), "SHHQ000001");
  // With the view behind another one in another mode and on another
  // stock: it is handed both before it comes to the front, which shows
  // them at once.
  made->SetViewMode(2);
  made->Chart(0).SetStockByMarketCode("SZHQ000002");
  Show(RUNTIME_CLASS(CBaseView));
  Command(ID_RT_SH000001);
  ASSERT_EQ(Active(), made);
  EXPECT_EQ(made->GetViewMode(), 1);
  EXPECT_STREQ(made->Chart(0).GetStock()->GetStockMarketCode(), "SHHQ000001");
}

// ---- update handlers -------------------------------------------------------------

TEST_F(FrameCommands, TicksFollowTheActiveViewTheChartCountTheBoardModeAndThePageKind) {
  Command(ID_SHOW_REALTIME);
  EXPECT_TRUE(Checked(ID_SHOW_REALTIME));
  EXPECT_FALSE(Checked(ID_SHOW_KLINE));
  Command(ID_SHOW_KLINE);
  EXPECT_TRUE(Checked(ID_SHOW_KLINE));
  EXPECT_FALSE(Checked(ID_SHOW_REALTIME));
  EXPECT_TRUE(Checked(ID_SHOW_TRADE_ANALYSIS)) << "always ticked";

  Command(ID_RT_CHARTS_6);
  EXPECT_TRUE(Checked(ID_RT_CHARTS_6));
  EXPECT_FALSE(Checked(ID_RT_CHARTS_1));

  Command(ID_MS_SH_BOND);
  EXPECT_TRUE(Checked(ID_MS_SH_BOND));
  EXPECT_FALSE(Checked(ID_MS_SH_A));
  EXPECT_EQ(AfxGetProfile().GetMultiSortMode(), 6);

  Command(ID_INFO_SZSE);
  EXPECT_TRUE(Checked(ID_INFO_SZSE));
  EXPECT_FALSE(Checked(ID_INFO_SSE));
  EXPECT_FALSE(Checked(ID_F10_INFO));
  // F10 from the quote list: the list is remembered for Esc.
  Show(RUNTIME_CLASS(CSListView));
  Command(ID_F10_INFO);
  ASSERT_FALSE(doc_->ViewHistory().empty());
  EXPECT_EQ(doc_->ViewHistory().back(), RUNTIME_CLASS(CSListView));
  EXPECT_TRUE(Checked(ID_F10_INFO)) << "the F10 item ticks while the information view shows kind 3";
  EXPECT_TRUE(Checked(ID_INFO_F10_PAGE));

  Command(ID_BOARD_FIRST + 1);
  EXPECT_TRUE(Checked(ID_BOARD_FIRST + 1));
  EXPECT_FALSE(Checked(ID_BOARD_FIRST));
  Command(ID_LIST_SH_A);
  // The list loads a moment later.
  auto* list = Find<CSListView>(RUNTIME_CLASS(CSListView));
  ASSERT_TRUE(WaitFor([&] { return list->GetLoadedListType() == 9; }, 15000));
  EXPECT_FALSE(Checked(ID_BOARD_FIRST + 1)) << "a list of another type leaves no board current";
}

TEST_F(FrameCommands, IntradayModesAreEnabledByTheViewTheChartCountAndTheMode) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool priceLine, ticks, overlay;
  };
  const Case cases[] = {
      {"no intraday view", [] {}, false, false, false},
      {"one chart in minute mode", [&] { Command(ID_RT_CHARTS_1); }, true, true, true},
      {"four charts", [&] { Command(ID_RT_CHARTS_4); }, true, false, false},
      {"one chart of tick details", [&] {
         Command(ID_RT_CHARTS_1);
         Command(ID_RT_TICK_DETAIL);
       },
       true, true, false},
  };
  for (const Case& c : cases) {
    CloseViews();
    AfxGetProfile().SetRealTimeChartCount(1);
    c.setUp();
    EXPECT_EQ(Enabled(ID_RT_PRICE_LINE), c.priceLine) << c.name;
    EXPECT_EQ(Enabled(ID_RT_TICK_DETAIL), c.ticks) << c.name;
    EXPECT_EQ(Enabled(ID_RT_MINUTE_DETAIL), c.ticks) << c.name;
    EXPECT_EQ(Enabled(ID_RT_BIG_ORDERS), c.ticks) << c.name;
    EXPECT_EQ(Enabled(ID_RT_OVERLAY_TECH), c.overlay) << c.name;
  }
  // The tick marks follow the mode and the sub-pane.
  EXPECT_TRUE(Checked(ID_RT_TICK_DETAIL));
  EXPECT_FALSE(Checked(ID_RT_PRICE_LINE));
  Command(ID_RT_VOLUME_RATIO);
  EXPECT_TRUE(Checked(ID_RT_PRICE_LINE));
  EXPECT_TRUE(Checked(ID_RT_VOLUME_RATIO));
  Command(ID_RT_VOLUME_RATIO);
  EXPECT_FALSE(Checked(ID_RT_VOLUME_RATIO)) << "the second pick clears the sub-pane";
}

TEST_F(FrameCommands, ListItemsAskTheListTypeAndKLineItemsAskTheKLineView) {
  struct Case {
    UINT list;
    bool remove, addToFavourites;
  };
  for (const Case& c : {Case{ID_LIST_FAVOURITES, true, false}, Case{ID_GROUP_FIRST, true, true},
                        Case{ID_LIST_SH_A, false, true}}) {
    Command(c.list);
    EXPECT_EQ(Enabled(ID_REMOVE_FROM_LIST), c.remove) << c.list;
    EXPECT_EQ(Enabled(ID_ADD_TO_FAVOURITES), c.addToFavourites) << c.list;
    EXPECT_TRUE(Enabled(ID_GROUP_SETTINGS)) << c.list;
  }
  Show(RUNTIME_CLASS(CBaseView));
  EXPECT_FALSE(Enabled(ID_GROUP_SETTINGS)) << "over other views the quote list's items are not the frame's";

  // Without the K-line view its items are enabled; with it, it answers.
  EXPECT_TRUE(Enabled(ID_KL_WEEK));
  Show(RUNTIME_CLASS(CGraphView));
  Show(RUNTIME_CLASS(CBaseView));
  auto* graph = Find<CGraphView>(RUNTIME_CLASS(CGraphView));
  // The view answers: a period is checked only in the active view, the
  // shape in any; an indicator item by the profile's list.
  EXPECT_TRUE(Enabled(ID_KL_WEEK));
  EXPECT_FALSE(Checked(ID_KL_DAY)) << "the K-line view is not the active one";
  EXPECT_TRUE(Checked(34580)) << "candles";
  EXPECT_EQ(Checked(ID_KL_TECH_FIRST + 3), bool(AfxGetProfile().IsGraphTechShow(3)));
  Show(RUNTIME_CLASS(CGraphView));
  EXPECT_TRUE(Checked(ID_KL_DAY));
  Show(RUNTIME_CLASS(CBaseView));

  // The drawing tools: enabled over the K-line view or while shown.
  EXPECT_FALSE(Enabled(ID_DRAW_TOOLS));
  Show(RUNTIME_CLASS(CGraphView));
  EXPECT_TRUE(Enabled(ID_DRAW_TOOLS));
  Command(ID_DRAW_TOOLS);
  EXPECT_TRUE(graph->IsPaletteShown());
  Show(RUNTIME_CLASS(CBaseView));
  EXPECT_TRUE(Enabled(ID_DRAW_TOOLS));
  EXPECT_TRUE(Checked(ID_DRAW_TOOLS));
  Command(ID_KLINE_LOCK);
  EXPECT_TRUE(graph->Engine().IsLockMode());
  EXPECT_TRUE(Checked(ID_KLINE_LOCK));

  // Without plug-in commands the plug-in range is off; accepted items and
  // the always-enabled ones stay on.
  EXPECT_FALSE(Enabled(ID_PLUGIN_COMMAND_FIRST));
  EXPECT_TRUE(Enabled(ID_SMART_PICK));
  EXPECT_TRUE(Enabled(ID_TOOL_FUND_DECISION));
}

// ---- the edge cases ----------------------------------------------------------------

TEST_F(FrameCommands, TheKLineCornerPageHoldsTheFinancialChipAndLevelOnePanels) {
  Command(ID_SHOW_KLINE);
  auto* graph = ActiveAs<CGraphView>();
  ASSERT_NE(graph, nullptr);
  CGraphCornerPage* page = graph->CornerPage();
  ASSERT_NE(page, nullptr);
  CTabSheet* basic = page->BasicSheet();
  CTabSheet* full = page->FullSheet();
  ASSERT_TRUE(basic && full && page->IndexSheet());
  // 笔 价 分 are the level-1 panel in its three modes, 筹 the chips.
  for (int mode = 1; mode <= 3; ++mode) {
    auto* level1 = dynamic_cast<CL1ComponseWnd*>(basic->GetChild(mode - 1));
    ASSERT_NE(level1, nullptr) << mode;
    EXPECT_EQ(level1->GetMode(), mode);
  }
  EXPECT_NE(dynamic_cast<COstrelCyqWnd*>(basic->GetChild(3)), nullptr);
  EXPECT_NE(dynamic_cast<COstrelCyqWnd*>(page->IndexSheet()->GetChild(3)), nullptr);
  // 财务 and 筹码 of the full sheet.
  EXPECT_NE(dynamic_cast<CFinCorPageWnd*>(full->GetChild(2)), nullptr);
  EXPECT_NE(dynamic_cast<COstrelCyqWnd*>(full->GetChild(3)), nullptr);
  ASSERT_EQ(page->ShownSheet(), basic);
  ASSERT_TRUE(basic->SelectPage(1));
  Pump();
  EXPECT_TRUE(::IsWindow(basic->GetChild(1)->m_hWnd)) << "the shown level-1 panel is a window";
}

// The dialog that is up, once it is up, to look; look ends it.
template <class Dialog>
void WhenUp(bool* seen, std::function<void(Dialog&)> look) {
  uitest::RetryUntil([seen, look] {
    auto* dlg = dynamic_cast<Dialog*>(CWnd::FromHandle(::GetActiveWindow()));
    if (!dlg || !dlg->IsWindowVisible()) return false;
    *seen = true;
    Pump();
    look(*dlg);
    return true;
  });
}

template <class Page>
Page* PageOf(CPropertySheet& sheet, int index) {
  return dynamic_cast<Page*>(sheet.GetPage(index));
}

TEST_F(FrameCommands, TheKLineChartsIndicatorSheetHasItsSixPagesAndWhatTheyTickIsShown) {
  Command(ID_SHOW_KLINE);
  auto* graph = ActiveAs<CGraphView>();
  ASSERT_NE(graph, nullptr);
  CKLineGraph& g = graph->Engine();
  CSPDWordArray& shown = AfxGetProfile().GetGraphTechsShow(g.GetChartName());
  shown.RemoveAll();
  shown.Add(9);
  g.RebuildTechPanes();
  bool seen = false;
  WhenUp<CXFPropertySheetEx>(&seen, [](CXFPropertySheetEx& sheet) {
    EXPECT_EQ(sheet.GetWindowTextString(), CString("选择指标"));
    ASSERT_EQ(sheet.GetPageCount(), 6);
    EXPECT_NE(PageOf<CTechSelL1Page>(sheet, 0), nullptr);
    EXPECT_NE(PageOf<CTechSelOstrelPage>(sheet, 1), nullptr);
    auto* base = PageOf<CTechSelBasePage>(sheet, kTechSelBasePos);
    auto* trend = PageOf<CTechSelTrendPage>(sheet, kTechSelTrendPos);
    EXPECT_NE(PageOf<CTechSelVOLPage>(sheet, kTechSelVolPos), nullptr);
    EXPECT_NE(PageOf<CTechSelSwingPage>(sheet, kTechSelSwingPos), nullptr);
    ASSERT_TRUE(base && trend);
    EXPECT_EQ(base->m_mapChecked[9].checked, 1u) << "the MACD the chart shows";
    EXPECT_EQ(trend->m_mapChecked[9].checked, 1u);
    EXPECT_EQ(base->m_mapChecked[24].checked, 0u);
    trend->SetChecked(11, TRUE);
    sheet.PressButton(IDOK);
  });
  g.ShowTechSelectSheet();
  EXPECT_TRUE(seen);
  std::vector<int> panes;
  for (const TechPane& p : g.GetTechPanes()) panes.push_back(p.id);
  EXPECT_NE(std::find(panes.begin(), panes.end(), 9), panes.end());
  EXPECT_NE(std::find(panes.begin(), panes.end(), 11), panes.end()) << "PSY ticked on the trend page";
  EXPECT_EQ(std::find(panes.begin(), panes.end(), 24), panes.end());
}

TEST_F(FrameCommands, TheKLineChartsSettingsAndVolumeSheetsAreThePagesOfTheirChoices) {
  Command(ID_SHOW_KLINE);
  auto* graph = ActiveAs<CGraphView>();
  ASSERT_NE(graph, nullptr);
  CKLineGraph& g = graph->Engine();
  bool seen = false;
  WhenUp<CXFPropertySheetEx>(&seen, [](CXFPropertySheetEx& sheet) {
    ASSERT_EQ(sheet.GetPageCount(), 1);
    auto* page = PageOf<CTechSelVolParaPage>(sheet, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nMeasure, 1u);
    EXPECT_EQ(sheet.GetWindowTextString(), CString("参数设置"));
    ASSERT_NE(page->GetDlgItem(1341), nullptr);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(1341, BN_CLICKED), LPARAM(page->GetDlgItem(1341)->m_hWnd));
    sheet.PressButton(IDOK);
  });
  AfxGetProfile().SetVolSetPara(1);
  g.SetVolMode(-1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(g.GetVolMode(), 3) << "换手率";

  seen = false;
  const int shape = g.GetShape();
  WhenUp<CXFPropertySheetEx>(&seen, [shape](CXFPropertySheetEx& sheet) {
    ASSERT_EQ(sheet.GetPageCount(), 2);
    auto* radio = PageOf<CTechSelRadioPage>(sheet, 0);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->m_nShape, std::clamp(shape - 1, 0, 5));
    EXPECT_NE(PageOf<CTechSelKLinePage>(sheet, 1), nullptr);
    sheet.PressButton(IDCANCEL);
  });
  g.ShowKLineSettingsSheet();
  EXPECT_TRUE(seen);
  EXPECT_EQ(g.GetShape(), shape);
}

TEST_F(FrameCommands, TheKLineChartsDayIsThePopUpMinuteChart) {
  ASSERT_TRUE(KLineDialogs().dayDialog);
  std::unique_ptr<CKLineDayDialog> day(KLineDialogs().dayDialog(frame_));
  auto* popup = dynamic_cast<CPopupRlineDlg*>(day.get());
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(::IsWindow(popup->m_hWnd)) << "made modeless, hidden until the chart shows it";
  CString caption;
  popup->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "分时图");
  ASSERT_NE(popup->GetDlgItem(int(CPopupRlineDlg::kChartId)), nullptr);
}

// The charts' information-mine lists: the K-line chart's opens the mine
// dialog, and the intraday chart's list is the same window over its index
// of minutes.
TEST_F(FrameCommands, TheMarkerListsOpenTheInformationMineDialog) {
  CMineIndex days;
  CMineWnd list(&days);
  ASSERT_TRUE(list.CreateChild(RECT{10, 10, 200, 52}, frame_, 2001, TRUE));
  ASSERT_TRUE(KLineDialogs().mineDialog);
  std::unique_ptr<CMineDialog> dialog(KLineDialogs().mineDialog(&days, 0, &list));
  ASSERT_NE(dialog, nullptr);
  auto* mine = dynamic_cast<CInfoMineDlg*>(dialog->Window());
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(::IsWindow(mine->m_hWnd)) << "made modeless";
  // The list hides when the mouse leaves it; the dialog it opened stays.
  mine->ShowWindow(SW_SHOW);
  list.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(list.IsWindowVisible());
  EXPECT_TRUE(mine->IsWindowVisible());
  dialog.reset();

  InstallIntradayServices(true);
  ASSERT_TRUE(GetIntradayServices().makeMineTip);
  CRlineMineIndex minutes;
  std::unique_ptr<IMineTipWnd> tip(GetIntradayServices().makeMineTip(&minutes));
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(dynamic_cast<CMineWnd*>(tip->Window()), nullptr);
  ASSERT_TRUE(tip->CreateTip(frame_, 2001));
  EXPECT_EQ(tip->Window()->GetDlgCtrlID(), 2001);
  EXPECT_EQ(tip->CalcTipSize().cx, 0) << "no items chosen";
  tip->Window()->DestroyWindow();
}

TEST_F(FrameCommands, TheKLineChartsNoteAndParameterTreeAreTheRealDialogs) {
  RegisterTechParamResources(std::string());
  bool seen = false;
  WhenUp<CIndicatorNoteDlg>(&seen, [](CIndicatorNoteDlg& dlg) {
    EXPECT_EQ(dlg.NoteText(), "自己的说明");
    dlg.EndDialog(IDOK);
  });
  ASSERT_TRUE(KLineDialogs().indicatorNote);
  KLineDialogs().indicatorNote(9, TRUE, "自己的说明");
  EXPECT_TRUE(seen);

  seen = false;
  UINT selected = 0;
  WhenUp<CTechParamTreeDlg>(&seen, [&selected](CTechParamTreeDlg& dlg) {
    selected = UINT(dlg.GetTree().GetItemData(dlg.GetTree().GetSelectedItem()));
    dlg.EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(KLineDialogs().techParamTree);
  EXPECT_EQ(KLineDialogs().techParamTree(nullptr, 10), IDCANCEL);
  EXPECT_TRUE(seen);
  EXPECT_EQ(selected, 10u);
}

// The "?" of the MACD pane, clicked, shows the note the build ships beside
// the program (the work folder's data/indnote.tb).
TEST_F(FrameCommands, TheHelpBoxOfAKLinePaneShowsTheShippedNoteOfItsIndicator) {
  std::filesystem::create_directories(folder_.path() + "/data");
  std::filesystem::copy_file(QUILL_BIN_DIR "/data/indnote.tb", folder_.path() + "/data/indnote.tb");
  Command(ID_SHOW_KLINE);
  auto* graph = ActiveAs<CGraphView>();
  ASSERT_NE(graph, nullptr);
  graph->UpdateWindow();
  Pump();
  CKLineGraphBase& g = graph->Engine();
  CPoint help(-1, -1);
  for (const TechPane& pane : g.GetTechPanes()) {
    if (pane.id != 9) continue;
    for (int y = pane.rect.top; y < pane.rect.top + 20 && help.x < 0; ++y)
      for (int x = pane.rect.right; x > pane.rect.left && help.x < 0; --x)
        if (g.TitleHitTest(pane.rect, x, y) == 0) help = CPoint(x - 2, y + 2);
    if (help.x >= 0) ASSERT_EQ(g.TitleHitTest(pane.rect, help.x, help.y), 0);
  }
  ASSERT_GE(help.x, 0) << "the MACD pane and its help box";
  bool seen = false;
  std::string shown;
  WhenUp<CIndicatorNoteDlg>(&seen, [&shown](CIndicatorNoteDlg& dlg) {
    CString text;
    dlg.GetDlgItemText(CIndicatorNoteDlg::IDC_NOTE, text);
    shown = text.GetString();
    dlg.EndDialog(IDOK);
  });
  QWidget* view = wp::ui::WidgetOf(graph->m_hWnd);
  ASSERT_NE(view, nullptr);
  CPoint screen = help;
  graph->ClientToScreen(&screen);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->mapFromGlobal(QPoint(screen.x, screen.y)));
  Pump();
  ASSERT_TRUE(seen);
  EXPECT_EQ(shown.rfind("指数平滑异同移动平均线(MACD)", 0), 0u) << shown;
  EXPECT_NE(shown.find("DIF"), std::string::npos) << shown;
}

TEST_F(FrameCommands, TheIntradaySelectorIsTheLevelOnePageOfItsLinesAndItsNoteTheNoteDialog) {
  InstallIntradayServices(true);
  Command(ID_RT_CHARTS_1);
  auto* intraday = ActiveAs<CRealTimeView>();
  ASSERT_NE(intraday, nullptr);
  CSPDWordArray& list = AfxGetProfile().GetRealTimeTechsShow(intraday->Chart(0).GetChartName());
  // The page holds the ids it is handed ticked, and its row ticks go back
  // to the chart after OK.
  auto run = [&](UINT handedTick, BOOL newTick) {
    bool seen = false;
    WhenUp<CXFPropertySheetEx>(&seen, [&](CXFPropertySheetEx& sheet) {
      ASSERT_EQ(sheet.GetPageCount(), 1);
      auto* page = PageOf<CTechSelL1Page>(sheet, 0);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->m_nListKind, 1u) << "the intraday chart's lines";
      EXPECT_EQ(page->m_mapChecked[1], handedTick);
      auto* rows = static_cast<CListCtrl*>(page->GetDlgItem(1427));
      ASSERT_NE(rows, nullptr);
      ASSERT_EQ(rows->GetItemCount(), 1);
      EXPECT_EQ(rows->GetItemData(0), DWORD_PTR(1));
      rows->SetCheck(0, newTick);
      sheet.PressButton(IDOK);
    });
    intraday->OpenTechSelector();
    EXPECT_TRUE(seen);
  };
  list.RemoveAll();
  list.Add(1);
  run(1, FALSE);
  EXPECT_EQ(list.GetSize(), 0);
  run(0, TRUE);
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_EQ(list[0], 1u);

  bool seen = false;
  WhenUp<CIndicatorNoteDlg>(&seen, [](CIndicatorNoteDlg& dlg) { dlg.EndDialog(IDOK); });
  EXPECT_EQ(GetIntradayServices().indicatorNote(2, FALSE, intraday), IDOK);
  EXPECT_TRUE(seen);
}

TEST_F(FrameCommands, KLineFromTheIntradayViewTakesItsOneChartsStockAndNotOneOfSeveral) {
  Command(ID_RT_CHARTS_4);
  auto* intraday = ActiveAs<CRealTimeView>();
  ASSERT_NE(intraday, nullptr);
  intraday->Chart(0).SetStockByMarketCode("SHHQ600000");
  Command(ID_SHOW_KLINE);
  EXPECT_EQ(Active(), intraday) << "four charts: nothing happens";
  EXPECT_EQ(Find<CGraphView>(RUNTIME_CLASS(CGraphView)), nullptr);
  EXPECT_EQ(CurrentStock(), "SZHQ000002");

  Command(ID_RT_CHARTS_1);
  // The one chart shows another stock than the profile's current one.
  intraday->Chart(0).SetStockByMarketCode("SHHQ600000");
  AfxGetProfile().SetCurrentStockByMarketStkCode("SZHQ000002");
  Command(ID_SHOW_KLINE);
  EXPECT_NE(ActiveAs<CGraphView>(), nullptr);
  EXPECT_EQ(CurrentStock(), "SHHQ600000");
}

TEST_F(FrameCommands, TheKLinePopUpHidesWhileTheFrameIsMinimisedOrAnotherViewIsActiveAndComesBackAfter) {
  Command(ID_SHOW_KLINE);
  auto* graph = ActiveAs<CGraphView>();
  ASSERT_NE(graph, nullptr);
  graph->Engine().ShowInfoWnd();
  auto* popup = dynamic_cast<CKlineInfoWnd*>(graph->Engine().GetInfoWnd());
  ASSERT_NE(popup, nullptr);
  // Its own timer looks, three times a second.
  auto shownWithin = [&](bool shown) {
    return QTest::qWaitFor([&] { return bool(popup->IsWindowVisible()) == shown; }, 2000);
  };
  EXPECT_TRUE(shownWithin(true));
  EXPECT_NE(::GetFocus(), popup->m_hWnd) << "it never takes the focus";
  frame_->ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(shownWithin(false)) << "the frame is minimised";
  frame_->ShowWindow(SW_RESTORE);
  EXPECT_TRUE(shownWithin(true)) << "the frame is back";
  Command(ID_SHOW_LIST);
  EXPECT_TRUE(shownWithin(false)) << "another view is active";
  Command(ID_SHOW_KLINE);
  EXPECT_TRUE(shownWithin(true)) << "the K-line view is back";
  EXPECT_NE(::GetFocus(), popup->m_hWnd);
}

TEST_F(FrameCommands, FourChartsComeFromAnyViewAndTheQuickListPageOnlyKeepsTheCount) {
  for (CRuntimeClass* from : {RUNTIME_CLASS(CInfoView), RUNTIME_CLASS(CSListView), RUNTIME_CLASS(CGraphView)}) {
    CloseViews();
    AfxGetProfile().SetRealTimeChartCount(1);
    Show(from);
    Command(ID_RT_CHARTS_4);
    auto* intraday = ActiveAs<CRealTimeView>();
    ASSERT_NE(intraday, nullptr) << from->m_lpszClassName;
    EXPECT_EQ(intraday->GetChartCount(), 4);
    EXPECT_TRUE(Checked(ID_RT_CHARTS_4));
  }
  // The quick-list menu asks for two charts from the K-line view.
  CloseViews();
  AfxGetProfile().SetRealTimeChartCount(1);
  Show(RUNTIME_CLASS(CGraphView));
  frame_->ShowMultiStockView(2, FALSE);
  Pump();
  auto* menu = ActiveAs<CQLStyleMenuView>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetShownPage(), 7);
  EXPECT_EQ(AfxGetProfile().GetRealTimeChartCount(), 2);
  EXPECT_EQ(Find<CRealTimeView>(RUNTIME_CLASS(CRealTimeView)), nullptr) << "no intraday view is made";
  // From the quote list it goes to the intraday view.
  Show(RUNTIME_CLASS(CSListView));
  frame_->ShowMultiStockView(6, FALSE);
  Pump();
  ASSERT_NE(ActiveAs<CRealTimeView>(), nullptr);
  EXPECT_EQ(ActiveAs<CRealTimeView>()->GetChartCount(), 6);
}

TEST_F(FrameCommands, BoardsBeyondTheContainerOrACancelledChooserOnlyMoveTheBoardIndex) {
  std::vector<int> modes;
  std::string answer;
  CommandDialogs().chooseDomain = [&](CWnd*, int mode, std::string& name) -> BOOL {
    modes.push_back(mode);
    name = answer;
    return !answer.empty();
  };
  Command(ID_LIST_SH_A);
  auto* list = ActiveAs<CSListView>();
  ASSERT_NE(list, nullptr);

  Command(ID_BOARD_MORE);
  EXPECT_EQ(list->GetRequestedListType(), 9) << "a cancelled chooser leaves the list";
  EXPECT_EQ(frame_->CurrentBoardIndex(), 99) << "the index is taken before the chooser";
  EXPECT_TRUE(Checked(ID_BOARD_MORE));

  Command(ID_BOARD_FIRST + 5);
  EXPECT_EQ(list->GetRequestedListType(), 9) << "no such board";
  EXPECT_EQ(frame_->CurrentBoardIndex(), 5);

  answer = "钢铁";
  Command(ID_BOARD_MORE);
  EXPECT_EQ(Describe(list), "list 4 钢铁 tab 0");
  answer = "我的股票";
  Command(ID_GROUP_MORE);
  EXPECT_EQ(Describe(list), "list 38 我的股票 tab 0");
  EXPECT_EQ(frame_->CurrentGroupName(), "我的股票");
  EXPECT_EQ(modes, (std::vector<int>{1, 1, 2}));
  Command(ID_GROUP_FIRST + 2);
  EXPECT_EQ(frame_->CurrentGroupName(), "我的股票") << "no such group";
}

TEST_F(FrameCommands, TheDefaultChooserListsTheBoardsOrTheGroupsToPickFrom) {
  struct Case {
    int mode;
    const char* caption;
    int row;  // -1 cancels
    BOOL chosen;
    const char* name;
  };
  const Case cases[] = {
      {1, "选择板块", 1, TRUE, "板块2"},
      {2, "选择分组", 0, TRUE, "分组1"},
      {1, "选择板块", -1, FALSE, ""},
  };
  for (const Case& c : cases) {
    int listed = 0;
    uitest::RetryUntil([&] {
      CWnd* dialog = CWnd::FromHandle(::FindWindow(nullptr, c.caption));
      auto* list = dialog ? static_cast<CListBox*>(dialog->GetDlgItem(1146)) : nullptr;
      if (!list || !dialog->IsWindowVisible()) return false;
      listed = list->GetCount();
      if (c.row >= 0) list->SetCurSel(c.row);
      dialog->PostMessage(WM_COMMAND, c.row >= 0 ? IDOK : IDCANCEL, 0);
      return true;
    });
    std::string name;
    EXPECT_EQ(CommandDialogs().chooseDomain(frame_, c.mode, name), c.chosen) << c.caption;
    EXPECT_EQ(name, c.name) << c.caption;
    EXPECT_EQ(listed, 2) << c.caption;
  }
}

TEST_F(FrameCommands, SettingsReachTheViewsThatExistAndOnlyThose) {
  // Without the views nothing is made.
  Command(ID_INDICATOR_SORT);
  Command(ID_TECH_SELECT_SHEET);
  EXPECT_TRUE(doc_->GetViews().empty());

  Show(RUNTIME_CLASS(CSListView));
  Show(RUNTIME_CLASS(CGraphView));
  Show(RUNTIME_CLASS(CBaseView));
  auto* list = Find<CSListView>(RUNTIME_CLASS(CSListView));
  auto* graph = Find<CGraphView>(RUNTIME_CLASS(CGraphView));
  auto* base = Find<CBaseView>(RUNTIME_CLASS(CBaseView));
  int sheets = 0;
  KLineDialogs().techSelectSheet = [&](CWnd*, TechSelectSheetState& sheet) -> INT_PTR {
    ++sheets;
    EXPECT_EQ(sheet.caption, "选择指标");
    return IDCANCEL;
  };
  Command(ID_INDICATOR_SORT);
  Command(ID_TECH_SELECT_SHEET);
  ResetKLineChartDialogs();
  EXPECT_TRUE(::IsWindow(list->SortDialog().m_hWnd)) << "the indicator sort started";
  EXPECT_EQ(sheets, 1);

  // The parameter dialog: the chart reloads whatever it ended with.
  int dialogs = 0;
  CommandDialogs().techParameters = [&](CWnd*) -> INT_PTR {
    ++dialogs;
    return IDCANCEL;
  };
  const int attaches = graph->Engine().GetParameterAttachCount();
  Command(ID_TECH_PARAMETERS);
  EXPECT_EQ(dialogs, 1);
  EXPECT_GT(graph->Engine().GetParameterAttachCount(), attaches) << "the chart took the parameters again";
  // The columns: only a changed set resets the grid.
  INT_PTR columns = IDCANCEL;
  CommandDialogs().listColumns = [&](CWnd*) { return columns; };
  list->SortByColumn(3);
  const int sorted = list->GetSortColumn();
  ASSERT_GT(sorted, 0);
  Command(ID_LIST_COLUMNS);
  EXPECT_EQ(list->GetSortColumn(), sorted) << "a cancelled column dialog leaves the grid";
  columns = IDOK;
  Command(ID_LIST_COLUMNS);
  EXPECT_EQ(list->GetSortColumn(), -1) << "new columns reset the grid";
  // Colour schemes from the menu and the tool bar.
  int schemes = 0;
  CommandDialogs().colourScheme = [&](CWnd* owner) {
    EXPECT_EQ(owner, frame_);
    ++schemes;
  };
  Command(ID_COLOUR_SCHEME);
  Command(ID_TB_SETTINGS);
  EXPECT_EQ(schemes, 2);

  // Fonts: stored in the profile and given to the view; a cancelled
  // dialog changes nothing.
  wp::ui::SetFontDialogHook([](CWnd*, LOGFONT& font) -> BOOL {
    font.lfHeight = -18;
    return TRUE;
  });
  Command(ID_FONT_SLIST);
  Command(ID_FONT_BASE);
  Command(ID_FONT_KLINE_R);
  LOGFONT stored{};
  AfxGetProfile().GetFontSListView(&stored);
  EXPECT_EQ(stored.lfHeight, -18);
  LOGFONT listFont{};
  ASSERT_TRUE(list->GetListFont(&listFont));
  EXPECT_EQ(listFont.lfHeight, -18);
  AfxGetProfile().GetFontBaseView(&stored);
  EXPECT_EQ(stored.lfHeight, -18);
  EXPECT_EQ(base->CaptionLogFont().lfHeight, -18);
  AfxGetProfile().GetFontKLineR(&stored);
  EXPECT_EQ(stored.lfHeight, -18);
  wp::ui::SetFontDialogHook([](CWnd*, LOGFONT& font) -> BOOL {
    font.lfHeight = -30;
    return FALSE;
  });
  Command(ID_FONT_SLIST);
  AfxGetProfile().GetFontSListView(&stored);
  EXPECT_EQ(stored.lfHeight, -18);
  wp::ui::SetFontDialogHook(nullptr);

  // Programs by name, in the work folder; the notes beside the frame.
  std::vector<std::string> opened;
  CommandDialogs().shellExecute = [&](HWND owner, const char* verb, const char* file, const char*,
                                      const char* folder, int show) {
    opened.push_back(std::string(verb) + " " + file + " " + (folder ? folder : "-") + " " +
                     (owner == frame_->m_hWnd ? "frame" : "none") + " " + std::to_string(show));
    return reinterpret_cast<HINSTANCE>(intptr_t(42));
  };
  Command(ID_NOTEPAD);
  Command(ID_CALCULATOR);
  Command(ID_WHATSNEW);
  const std::string work = folder_.path() + "/";
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "open notepad.exe " + work + " none 5");
  EXPECT_EQ(opened[1], "open calc.exe " + work + " none 5");
  EXPECT_EQ(opened[2].rfind("open " + std::string(AfxGetProfile().GetWhatsnewFile().c_str()) + " - frame", 0), 0u)
      << opened[2];

  // The text labels of both text tool bars go and come back.
  ASSERT_TRUE(Checked(ID_TOOLBAR_LABELS));
  Command(ID_TOOLBAR_LABELS);
  EXPECT_FALSE(Checked(ID_TOOLBAR_LABELS));
  EXPECT_FALSE(frame_->StockToolBar().IsTextLabelVisible());
  Command(ID_TOOLBAR_LABELS);
  EXPECT_TRUE(Checked(ID_TOOLBAR_LABELS));
  EXPECT_TRUE(frame_->StockToolBar().IsTextLabelVisible());
}

TEST_F(FrameCommands, DownloadingIsRefusedOfflineAndOpensOneDialogOnline) {
  int made = 0;
  CDialog* dialog = nullptr;
  CommandDialogs().downloadDialog = [&](CWnd* frame) -> CWnd* {
    ++made;
    DialogTemplate t;
    t.caption = "数据下载";
    t.cx = 120;
    t.cy = 60;
    wp::ui::RegisterDialog(nullptr, 165, t);
    dialog = new CDialog(165, frame);
    dialog->Create(165, frame);
    return dialog;
  };
  const std::string refusal = "系统处于脱机状态，无法下载数据。请先连接服务器！     ";
  struct Case {
    int offline, signedOn;
  };
  for (Case c : {Case{1, 1}, Case{0, 0}, Case{1, 0}}) {
    boxes_.Clear();
    AfxGetProfile().SetOffline(c.offline);
    AfxGetProfile().SetSignedOn(c.signedOn);
    Command(ID_DOWNLOAD);
    Command(ID_TB_RECEIVE);
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{refusal, refusal}));
  }
  EXPECT_EQ(made, 0);

  AfxGetProfile().SetOffline(0);
  AfxGetProfile().SetSignedOn(1);
  Command(ID_DOWNLOAD);
  ASSERT_EQ(made, 1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(frame_->DownloadDialog(), dialog->m_hWnd);
  EXPECT_TRUE(dialog->IsWindowVisible());
  dialog->ShowWindow(SW_HIDE);
  Command(ID_TB_RECEIVE);
  EXPECT_EQ(made, 1) << "the dialog that exists is restored";
  EXPECT_TRUE(dialog->IsWindowVisible());
  dialog->DestroyWindow();
  delete dialog;
}

TEST_F(FrameCommands, ANewGroupIsAddedStoredAndAnnounced) {
  BoardListener listener;
  ASSERT_TRUE(listener.CreateEx(0, "AfxWnd", "", WS_CHILD, CRect(0, 0, 10, 10), frame_, 4711));
  // The user types the name into the name dialog and presses OK.
  uitest::RetryUntil([] {
    CWnd* dialog = CWnd::FromHandle(::FindWindow(nullptr, "输入保存的名字"));
    CWnd* field = dialog ? dialog->GetDlgItem(int(CSaveBoardNameDlg::IDC_NAME)) : nullptr;
    if (!field || !dialog->IsWindowVisible()) return false;
    field->SetWindowText("新组");
    dialog->PostMessage(WM_COMMAND, IDOK, 0);
    return true;
  });
  Command(ID_NEW_GROUP);
  CDomainContainer& plates = AfxGetPlateStockContainer();
  ASSERT_EQ(plates.GetSize(), 3);
  EXPECT_EQ(wp::FromCodePage(plates.ElementAt(2).GetName().c_str()), "新组");
  CDomainContainer stored;
  ASSERT_TRUE(stored.Load(AfxGetProfile().GetStkPlateFile()));
  EXPECT_EQ(stored.GetSize(), 3);
  EXPECT_EQ(listener.heard, std::vector<std::string>{"新组"});
  EXPECT_EQ(boxes_.Last(), "已经新建分组!");
  EXPECT_TRUE(Enabled(ID_NEW_GROUP));
  listener.DestroyWindow();
}

// ---- dynamic menus -------------------------------------------------------------------

// A menu's items as text: "[text]" with "~" for greyed, "*" ticked, "|" a
// new column, "-" a separator, "#id" when asked.
std::vector<std::string> Items(CMenu& menu, bool ids = false) {
  std::vector<std::string> out;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
    const UINT id = menu.GetMenuItemID(i);
    const UINT state = menu.GetMenuState(UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      out.push_back("-");
      continue;
    }
    CString text;
    menu.GetMenuString(UINT(i), text, MF_BYPOSITION);
    std::string item = std::string((state & MF_MENUBARBREAK) ? "|" : "") + ((state & MF_GRAYED) ? "~" : "") +
                       ((state & MF_CHECKED) ? "*" : "") + text.GetString();
    if (ids) item += "#" + std::to_string(id);
    out.push_back(item);
  }
  return out;
}

TEST_F(FrameCommands, GroupAndBoardListsFillFourColumnsAndOverflow) {
  struct Case {
    const char* name;
    UINT placeholder;
    int groups, boards;
    size_t count;
    std::vector<std::pair<size_t, std::string>> items;  // position, item (with id)
  };
  const Case cases[] = {
      {"100 groups", ID_MENU_GROUPS, 100, 0, 81,
       {{0, "~#33260"}, {1, "分组1#33047"}, {20, "|分组20#33066"}, {40, "|分组40#33086"}, {60, "|分组60#33106"},
        {78, "分组78#33124"}, {79, "-"}, {80, "更多分组(&M)...#33146"}}},
      {"78 groups", ID_MENU_GROUPS, 78, 0, 79, {{0, "~#33260"}, {78, "分组78#33124"}}},
      {"no groups", ID_MENU_GROUPS, 0, 0, 2, {{0, "~#33260"}, {1, "没有分组#0"}}},
      {"no boards", ID_MENU_BOARDS, 0, 0, 1, {{0, "没有板块#0"}}},
      {"two boards", ID_MENU_BOARDS, 0, 2, 2, {{0, "板块1#32947"}, {1, "板块2#32948"}}},
      {"groups of a view", ID_MENU_VIEW_GROUPS, 1, 0, 2, {{0, "~#34775"}, {1, "分组1#34776"}}},
      {"add to a group over another view", ID_MENU_ADD_TO_GROUP, 1, 0, 2, {{0, "~#33259"}, {1, "~分组1#33147"}}},
  };
  for (const Case& c : cases) {
    FillDomains(AfxGetPlateStockContainer(), "分组", c.groups);
    FillDomains(AfxGetTradeDomainContainer(), "板块", c.boards);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, c.placeholder, "");
    frame_->FillDynamicMenu(&menu);
    const std::vector<std::string> items = Items(menu, true);
    EXPECT_EQ(items.size(), c.count) << c.name;
    for (const auto& [at, expected] : c.items) {
      ASSERT_LT(at, items.size()) << c.name;
      EXPECT_EQ(items[at], expected) << c.name << " at " << at;
    }
  }
}

TEST_F(FrameCommands, TheIntradayMenuAddsTheStockToTheFavouritesOrToAGroupTheFrameFillsIn) {
  FillDomains(AfxGetPlateStockContainer(), "分组", 2);
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU_REALTIME));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  const std::vector<std::string> items = Items(*popup, true);
  ASSERT_GE(items.size(), 9u);
  EXPECT_EQ(items[7], "加入到自选股#34762");
  CMenu* groups = popup->GetSubMenu(8);
  ASSERT_NE(groups, nullptr);
  frame_->FillDynamicMenu(groups);
  const std::vector<std::string> filled = Items(*groups, true);
  ASSERT_EQ(filled.size(), 3u);
  EXPECT_EQ(filled[1], "分组1#34776");
  EXPECT_EQ(filled[2], "分组2#34777");

  // The items reach the intraday view through the frame, which shows them
  // enabled; the second group gets the chart's stock.
  Show(RUNTIME_CLASS(CRealTimeView));
  auto* view = ActiveAs<CRealTimeView>();
  ASSERT_NE(view, nullptr);
  for (UINT id : {UINT(ID_ADD_TO_FAVOURITES), 34776u, 34777u, 57607u, 57609u})
    EXPECT_TRUE(Enabled(id)) << id;
  CString code;
  view->GetStockCode(code);
  ASSERT_FALSE(code.IsEmpty());
  Command(34777);
  EXPECT_TRUE(AfxGetPlateStockContainer().ElementAt(1).HasStock(code.GetString()));
  EXPECT_FALSE(AfxGetPlateStockContainer().ElementAt(0).HasStock(code.GetString()));
}

// An indicator from outside, known by its name.
using OutsideIndicator = OutsideTechStub;

TEST_F(FrameCommands, TheMainIndicatorListEndsWithTheOutsideIndicatorsOfTheKLineChart) {
  OutsideIndicator first("外一"), second("外二");
  GetExtTechList() = {&first, &second};
  // The list deletes what it holds at exit; these are the test's own.
  struct Emptied {
    ~Emptied() { GetExtTechList().clear(); }
  } emptied;
  Show(RUNTIME_CLASS(CGraphView));
  Find<CGraphView>(RUNTIME_CLASS(CGraphView))->SetExtTechActive(1, TRUE);
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_MENU_TECH_MAIN, "");
  menu.AppendMenu(MF_STRING, ID_SHOW_F10, "基本资料");
  frame_->FillDynamicMenu(&menu);
  const std::vector<std::string> items = Items(menu, true);
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[10].substr(items[10].find('#')), "#" + std::to_string(ID_KL_TECH_FIRST + 8));
  EXPECT_EQ(items[11], "*外二#34081");
  EXPECT_EQ(items[12], "外一#34080");
  EXPECT_EQ(items[13], "基本资料#32787") << "the scan goes on after the list";
  // Over another view the list has no outside indicators.
  Show(RUNTIME_CLASS(CBaseView));
  CMenu other;
  other.CreatePopupMenu();
  other.AppendMenu(MF_STRING, ID_MENU_TECH_MAIN, "");
  frame_->FillDynamicMenu(&other);
  EXPECT_EQ(other.GetMenuItemCount(), 11);
}

TEST_F(FrameCommands, IndicatorListsAreLiveOnlyOverTheKLineViewAndAGroupListEndsTheScan) {
  CMenu tech;
  ASSERT_TRUE(tech.LoadMenu(IDR_MENU_TECH));
  // Over the intraday view: greyed.
  Show(RUNTIME_CLASS(CRealTimeView));
  const std::string ma = AfxGetSTTFullName(1).c_str();
  EXPECT_EQ(ma, "移动平均线(MA)") << "as the menu shows it";
  frame_->FillDynamicMenu(tech.GetSubMenu(0));
  std::vector<std::string> items = Items(*tech.GetSubMenu(0));
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[3].substr(0, 1), "~") << items[3];
  tech.DestroyMenu();

  // Over the K-line view: enabled and ticked as the profile says; the main
  // list reads 85, 84, 83, 1 ... 8.
  ASSERT_TRUE(tech.LoadMenu(IDR_MENU_TECH));
  Show(RUNTIME_CLASS(CGraphView));
  frame_->FillDynamicMenu(tech.GetSubMenu(0));
  CMenu* popup = tech.GetSubMenu(0);
  EXPECT_EQ(popup->GetMenuItemID(0), ID_KL_TECH_FIRST + 85);
  EXPECT_EQ(popup->GetMenuItemID(2), ID_KL_TECH_FIRST + 83);
  EXPECT_EQ(popup->GetMenuItemID(3), ID_KL_TECH_FIRST + 1);
  EXPECT_EQ(popup->GetMenuItemID(10), ID_KL_TECH_FIRST + 8);
  EXPECT_EQ(popup->GetMenuItemID(11), 0u) << "the separator after the list";
  EXPECT_EQ(popup->GetMenuItemID(12), ID_KL_TECH_FIRST + 9) << "the next list is filled too";
  for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
    const UINT id = popup->GetMenuItemID(i);
    if (id == 0) continue;
    const UINT state = popup->GetMenuState(UINT(i), MF_BYPOSITION);
    EXPECT_FALSE(state & MF_GRAYED) << id;
    EXPECT_EQ(bool(state & MF_CHECKED), bool(AfxGetProfile().IsGraphTechShow(id - ID_KL_TECH_FIRST))) << id;
  }
  CString text;
  popup->GetMenuString(3, text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text.GetString()), ma);
  tech.DestroyMenu();

  // A group placeholder before an indicator placeholder: only the groups.
  CMenu mixed;
  mixed.CreatePopupMenu();
  mixed.AppendMenu(MF_STRING, ID_MENU_GROUPS, "");
  mixed.AppendMenu(MF_STRING, ID_MENU_TECH_TREND, "");
  frame_->FillDynamicMenu(&mixed);
  EXPECT_EQ(Items(mixed, true), (std::vector<std::string>{"~#33260", "分组1#33047", "分组2#33048"}));
}

// ---- tool-bar drop-downs -------------------------------------------------------------

// The items of the next pop-up menu once it is open ("~" greyed, "*"
// ticked, "-" a separator); it is closed again.
void ReadNextMenu(std::vector<std::string>* seen) {
  uitest::WhenNextMenuOpens([seen](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      seen->push_back(a->isSeparator() ? "-"
                                       : std::string(a->isEnabled() ? "" : "~") + (a->isChecked() ? "*" : "") +
                                             a->text().toStdString());
    }
    menu->close();
  });
}

TEST_F(FrameCommands, DropDownButtonsAsCommandsOpenTheirMenusFilledByTheFrame) {
  FillDomains(AfxGetPlateStockContainer(), "分组", 0);
  struct Case {
    UINT command;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {ID_DROP_GROUPS, {"~", "没有分组"}},
      {ID_DROP_BOARDS, {"板块1", "板块2"}},
      {ID_DROP_SETTING, {"设置列表", "颜色设定", "技术指标参数", "股票列表字体"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    ReadNextMenu(&seen);
    frame_->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(seen, c.items) << c.command;
  }
  // The Tech menu over the K-line view: its indicators live and ticked as
  // the profile says, the main list first.
  Show(RUNTIME_CLASS(CGraphView));
  std::vector<std::string> seen;
  ReadNextMenu(&seen);
  frame_->SendMessage(WM_COMMAND, ID_DROP_TECH, 0);
  ASSERT_GE(seen.size(), 4u);
  for (int i : {0, 3}) {
    const DWORD indicator = i == 0 ? 85 : 1;
    const std::string text = AfxGetSTTFullName(indicator).c_str();
    EXPECT_EQ(seen[size_t(i)], (AfxGetProfile().IsGraphTechShow(indicator) ? "*" : "") + text) << i;
  }

  // The arrows of the bars ask the frame too: the stock bar's group arrow
  // opens the frame's filled group menu.
  CTextToolBar& stock = frame_->StockToolBar();
  const int groups = stock.CommandToIndex(34301);
  ASSERT_GE(groups, 0);
  seen.clear();
  ReadNextMenu(&seen);
  stock.OnDropDown(groups);
  EXPECT_EQ(seen, (std::vector<std::string>{"~", "没有分组"}));

  // A notification for a button without a menu only answers 0.
  NMTOOLBAR nm{};
  nm.hdr.hwndFrom = frame_->MainToolBar().m_hWnd;
  nm.hdr.idFrom = ID_BAR_MAIN;
  nm.hdr.code = TBN_DROPDOWN;
  nm.iItem = int(ID_TB_HS_INDEX);
  EXPECT_EQ(frame_->SendMessage(WM_NOTIFY, ID_BAR_MAIN, reinterpret_cast<LPARAM>(&nm)), 0);
}

TEST_F(FrameCommands, ADropDownOpensBelowItsButtonUnlessOnlyAboveHasRoom) {
  CTextToolBar& bar = frame_->MainToolBar();
  const int screen = ::GetSystemMetrics(SM_CYSCREEN);
  CRect button, first;
  bar.GetItemRect(bar.CommandToIndex(ID_DROP_TECH), &button);
  // The first plain button (the arrows come first on this bar).
  int plain = 0;
  while (plain < bar.GetCount() && (bar.GetButtonStyle(plain) & 0xFFFF) != 0) ++plain;
  ASSERT_LT(plain, bar.GetCount());
  ASSERT_GT(plain, 0) << "the first button has an arrow";
  bar.GetItemRect(plain, &first);
  auto buttonOnScreen = [&] {
    CRect r = button;
    bar.ClientToScreen(&r);
    return r;
  };
  auto menuOf = [](int items) {
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    for (int i = 0; i < items; ++i) menu->AppendMenu(MF_STRING, 100 + i, "x");
    return menu;
  };
  // Near the top of the screen a tall menu still opens below; the x offset
  // is the width of the bar's first plain button.
  frame_->MoveWindow(0, 0, 1000, 700);
  Pump();
  auto tall = menuOf(20);
  POINT at{};
  frame_->GetDropDownMenuPos(at, &bar, ID_DROP_TECH, tall.get());
  CRect r = buttonOnScreen();
  EXPECT_EQ(at.x, r.left + first.Width());
  EXPECT_EQ(at.y, r.bottom + 1);
  // Near the bottom: above when the menu (5 + 19 per item) fits there.
  frame_->MoveWindow(0, screen - 150, 1000, 700);
  Pump();
  r = buttonOnScreen();
  ASSERT_LT(screen - r.bottom - 2, 5 + 19 * 20) << "the room below is short";
  ASSERT_GE(r.top - 2, 5 + 19 * 20);
  frame_->GetDropDownMenuPos(at, &bar, ID_DROP_TECH, tall.get());
  EXPECT_EQ(at.y, r.top - 1);
  // A small menu fits below there.
  auto small = menuOf(1);
  frame_->GetDropDownMenuPos(at, &bar, ID_DROP_TECH, small.get());
  EXPECT_EQ(at.y, r.bottom + 1);
}

// ---- shortcut codes ------------------------------------------------------------------

TEST_F(FrameCommands, AShortcutCodePostsItsCommandAndFiveSwitchesBetweenTheCharts) {
  struct Case {
    CRuntimeClass* from;
    int code;
    CRuntimeClass* to;
  };
  const Case cases[] = {
      {RUNTIME_CLASS(CGraphView), 5, RUNTIME_CLASS(CRealTimeView)},
      {RUNTIME_CLASS(CRealTimeView), 5, RUNTIME_CLASS(CGraphView)},
      {RUNTIME_CLASS(CSListView), 5, RUNTIME_CLASS(CGraphView)},
      {RUNTIME_CLASS(CGraphView), 7, RUNTIME_CLASS(CMultiSortView)},
      {RUNTIME_CLASS(CRealTimeView), 2, RUNTIME_CLASS(CSListView)},
      {RUNTIME_CLASS(CRealTimeView), 10, RUNTIME_CLASS(CInfoView)},
      {RUNTIME_CLASS(CGraphView), 32, RUNTIME_CLASS(CRankingView)},
      {RUNTIME_CLASS(CGraphView), 8, RUNTIME_CLASS(CGraphView)},  // no row
      {RUNTIME_CLASS(CGraphView), 38, RUNTIME_CLASS(CGraphView)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Show(c.from);
    ASSERT_TRUE(Active() && Active()->IsKindOf(c.from));
    PostShortcutCommand(c.code);
    EXPECT_TRUE(Active()->IsKindOf(c.from)) << "posted, not run at once";
    Pump();
    ASSERT_NE(Active(), nullptr);
    EXPECT_STREQ(Active()->GetRuntimeClass()->m_lpszClassName, c.to->m_lpszClassName);
  }
}

TEST_F(FrameCommands, TypingShortcutFiveIntoTheQuickSearchSwitchesTheChartBackAndForth) {
  GetCodeList().CopyFrom({});
  GetCodeList().AddCommandEntries();
  Show(RUNTIME_CLASS(CGraphView));
  CQuickSearchDlg* search = frame_->QuickSearch();
  ASSERT_NE(search, nullptr);
  auto type = [&](const char* keys) {
    // The first key reaches the frame over the view, the rest the pop-up.
    for (const char* k = keys; *k; ++k) {
      MSG m{};
      m.hwnd = k == keys ? Active()->m_hWnd : search->m_hWnd;
      m.message = WM_KEYDOWN;
      m.wParam = WPARAM(*k == '\r' ? VK_RETURN : *k);
      (k == keys ? static_cast<CWnd*>(frame_) : search)->PreTranslateMessage(&m);
    }
    Pump();
  };
  for (CRuntimeClass* next : {RUNTIME_CLASS(CRealTimeView), RUNTIME_CLASS(CGraphView), RUNTIME_CLASS(CRealTimeView)}) {
    type("05\r");
    ASSERT_NE(Active(), nullptr);
    EXPECT_STREQ(Active()->GetRuntimeClass()->m_lpszClassName, next->m_lpszClassName);
    EXPECT_TRUE(search->IsHiddenFlag());
  }
  GetCodeList().CopyFrom({});
}

// An indicator typed into the quick search over a view and chosen with
// Enter: a main-pane indicator replaces the K-line chart's overlays, any
// other joins its panes once; the K-line view is shown with it. The keys go
// to whichever window has the keyboard, as a user's do.
TEST_F(FrameCommands, AnIndicatorTypedIntoTheQuickSearchIsShownInTheKLineChart) {
  GetCodeList().CopyFrom({});
  GetCodeList().AddCommandEntries();
  CStProfile& profile = AfxGetProfile();
  auto setList = [](CSPDWordArray& list, std::vector<DWORD> ids) {
    list.RemoveAll();
    for (DWORD id : ids) list.Add(id);
  };
  setList(profile.GetGraphTechsKLine("MainKline"), {1});
  setList(profile.GetGraphTechsShow("MainKline"), {24});
  CQuickSearchDlg* search = frame_->QuickSearch();
  ASSERT_NE(search, nullptr);
  auto ids = [](const std::vector<TechPane>& panes) {
    std::vector<int> out;
    for (const TechPane& p : panes) out.push_back(p.id);
    return out;
  };
  auto listed = [](const CSPDWordArray& list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(int(list[i]));
    return out;
  };
  struct Case {
    const char* typed;
    CRuntimeClass* over;
    std::vector<int> overlays, panes;
  };
  const Case cases[] = {
      {"MACD", RUNTIME_CLASS(CGraphView), {1}, {24, 9}},
      {"MACD", RUNTIME_CLASS(CGraphView), {1}, {24, 9}},  // already shown: nothing changes
      {"BOLL", RUNTIME_CLASS(CGraphView), {3}, {24, 9}},  // a main-pane indicator replaces
      {"PSY", RUNTIME_CLASS(CSListView), {3}, {24, 9, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " over " + c.over->m_lpszClassName);
    Show(c.over);
    ASSERT_TRUE(Active() && Active()->IsKindOf(c.over));
    for (const char* k = c.typed;; ++k) {
      QWidget* focused = wp::ui::WidgetOf(::GetFocus());
      ASSERT_NE(focused, nullptr) << "no window has the keyboard";
      QTest::keyClick(focused, *k ? Qt::Key(*k) : Qt::Key_Return);
      Pump();
      if (!*k) break;
      EXPECT_TRUE(search->IsWindowVisible());
    }
    EXPECT_FALSE(search->IsWindowVisible());
    auto* graph = ActiveAs<CGraphView>();
    ASSERT_NE(graph, nullptr) << "the K-line view is shown";
    EXPECT_EQ(::GetFocus(), graph->m_hWnd);
    EXPECT_EQ(listed(profile.GetGraphTechsKLine("MainKline")), c.overlays);
    EXPECT_EQ(listed(profile.GetGraphTechsShow("MainKline")), c.panes);
    EXPECT_EQ(ids(graph->Engine().GetMainTechs()), c.overlays);
    EXPECT_EQ(ids(graph->Engine().GetTechPanes()), c.panes);
    // The MACD pane has its place in the chart.
    const RECT chart = graph->ChartRect();
    for (const TechPane& pane : graph->Engine().GetTechPanes()) {
      if (pane.id != 9) continue;
      EXPECT_GT(pane.rect.bottom - pane.rect.top, 20);
      EXPECT_GE(pane.rect.top, chart.top);
      EXPECT_LE(pane.rect.bottom, chart.bottom);
    }
  }
  GetCodeList().CopyFrom({});
}

// A modal dialog of the chart gives the keyboard back to the chart when it
// ends: the next digit typed over the view opens the quick search with it.
TEST_F(FrameCommands, AfterAModalDialogOfTheChartClosesADigitTypedOpensTheQuickSearch) {
  Show(RUNTIME_CLASS(CGraphView));
  CView* chart = Active();
  ASSERT_NE(chart, nullptr);
  CQuickSearchDlg* search = frame_->QuickSearch();
  ASSERT_NE(search, nullptr);
  DialogTemplate layout;
  layout.caption = "画线颜色设置";
  layout.cx = 150;
  layout.cy = 62;
  layout.items = {DialogItem("Button", "", 1139, 56, 11, 80, 14, BS_OWNERDRAW | WS_TABSTOP),
                  DialogItem("Button", "确定", IDOK, 30, 38, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
                  DialogItem("Button", "取消", IDCANCEL, 86, 38, 50, 14, WS_TABSTOP)};
  for (Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(closing == Qt::Key_Escape ? "closed by Escape" : "closed by Enter");
    chart->SetFocus();
    ASSERT_EQ(::GetFocus(), chart->m_hWnd);
    CDialog dlg;
    dlg.InitModalIndirect(&layout, chart);
    bool focusInDialog = false;
    uitest::RetryUntil([&] {
      if (!::IsWindow(dlg.m_hWnd) || !dlg.IsWindowVisible()) return false;
      focusInDialog = ::IsChild(dlg.m_hWnd, ::GetFocus());
      QTest::keyClick(wp::ui::WidgetOf(dlg.m_hWnd), closing);
      return true;
    });
    EXPECT_EQ(dlg.DoModal(), closing == Qt::Key_Escape ? IDCANCEL : IDOK);
    Pump();
    EXPECT_TRUE(focusInDialog);
    EXPECT_EQ(::GetFocus(), chart->m_hWnd) << "the chart has the keyboard again";
    EXPECT_TRUE(frame_->IsWindowEnabled());
    QTest::keyClick(wp::ui::WidgetOf(frame_->m_hWnd), Qt::Key_6);
    Pump();
    EXPECT_TRUE(search->IsWindowVisible());
    EXPECT_EQ(std::string(search->Text().GetString()), "6");
    QTest::keyClick(wp::ui::WidgetOf(search->m_hWnd), Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(search->IsWindowVisible());
    EXPECT_EQ(Active(), chart);
  }
}

// ---- the update notice ---------------------------------------------------------------

// The frame of the terminal's own application object, whose exit mode and
// exit question closing for an update sets.
class UpdateNotice : public FrameCommands {
 protected:
  void SetUp() override {
    wp::SetUserConfigFolder(folder_ / "config");
    FrameCommands::SetUp();
  }
  void TearDown() override {
    FrameCommands::TearDown();
    wp::SetUserConfigFolder("");
  }
  std::unique_ptr<CWinApp> MakeApp() override { return std::make_unique<CTerminalApp>(); }
  CTerminalApp& App() { return static_cast<CTerminalApp&>(*app_); }
  LRESULT DownloadComplete() {
    return frame_->SendMessage(RegisterWindowMessage("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE"));
  }
  static CToastWnd* Toast() {
    return dynamic_cast<CToastWnd*>(CWnd::FromHandle(::FindWindow(AfxRegisterWndClass(0), "")));
  }
  // Pumps until the frame has gone; an exit question on the way is counted
  // and cancelled.
  bool FrameClosed(int& asked) {
    const HWND frame = frame_->m_hWnd;
    auto running = std::make_shared<bool>(true);
    uitest::RetryUntil([running, &asked] {
      if (!*running) return true;
      CWnd* active = CWnd::FromHandle(::GetActiveWindow());
      CString caption;
      if (active) active->GetWindowText(caption);
      if (caption == "Korvane") {
        ++asked;
        active->SendMessage(WM_COMMAND, IDCANCEL);
      }
      return false;
    });
    for (int i = 0; i < 10 && ::IsWindow(frame); ++i) Pump();
    *running = false;
    const bool closed = !::IsWindow(frame);
    if (closed) {
      frame_ = nullptr;  // the frame deleted itself
      app_->m_pMainWnd = nullptr;
      DropQuit();
    }
    return closed;
  }
};

TEST_F(UpdateNotice, ADownloadShowsOneToastThatSlidesOutHoldsFifteenSecondsAndGoes) {
  wp::ScopedVirtualClock clock;
  EXPECT_EQ(DownloadComplete(), 0);
  CToastWnd* toast = Toast();
  ASSERT_NE(toast, nullptr);
  EXPECT_STREQ(toast->Text().GetString(), "系统检测到有新版本 \n 单击进行升级!!");
  EXPECT_EQ(toast->FinalRect().Width(), 180);
  EXPECT_EQ(toast->FinalRect().Height(), 150);
  EXPECT_EQ(toast->GetOwner(), frame_);
  EXPECT_EQ(DownloadComplete(), 0);
  EXPECT_EQ(Toast(), toast);
  // Out by three pixels every 10 ms, then held for 15 s, then back.
  const HWND handle = toast->m_hWnd;
  clock->Advance(600);
  EXPECT_GE(toast->VisibleHeight(), 150) << "out after 50 steps";
  clock->Advance(14800);
  ASSERT_TRUE(::IsWindow(handle));
  EXPECT_GE(toast->VisibleHeight(), 150) << "still held";
  clock->Advance(200);
  ASSERT_TRUE(::IsWindow(handle));
  EXPECT_LT(toast->VisibleHeight(), 150) << "going back";
  clock->Advance(1000);
  EXPECT_FALSE(::IsWindow(handle));
  // A run shows its toast once.
  EXPECT_EQ(DownloadComplete(), 0);
  EXPECT_EQ(Toast(), nullptr);
}

TEST_F(UpdateNotice, ClosingForTheUpdateAsksNothingAndChoosesTheExitMode) {
  struct Case {
    const char* name;
    bool byToast;
    BOOL restart;
    int mode;
  };
  const Case cases[] = {
      {"a click on the toast", true, TRUE, EXITMODE_UPDATE_RESTART},
      {"install, then start again", false, TRUE, EXITMODE_UPDATE_RESTART},
      {"install only", false, FALSE, EXITMODE_UPDATE_ONLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!frame_) MakeFrame();
    App().m_bAskBeforeExit = TRUE;
    App().m_nExitMode = EXITMODE_NORMAL;
    DownloadComplete();
    CToastWnd* toast = Toast();
    ASSERT_NE(toast, nullptr);
    if (c.byToast) {
      QTest::mouseClick(wp::ui::WidgetOf(toast->m_hWnd), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    } else {
      frame_->CloseForUpdate(c.restart);
      EXPECT_FALSE(App().m_bAskBeforeExit);
      EXPECT_EQ(App().m_nExitMode, c.mode);
      EXPECT_TRUE(::IsWindow(frame_->m_hWnd)) << "the close is posted";
      // The toast may come again after the close for the update.
      toast->DestroyWindow();
      DownloadComplete();
      EXPECT_NE(Toast(), nullptr);
    }
    int asked = 0;
    ASSERT_TRUE(FrameClosed(asked));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(App().m_bAskBeforeExit);
    EXPECT_EQ(App().m_nExitMode, c.mode);
    EXPECT_EQ(Toast(), nullptr) << "the toast went with its frame";
  }
}

// ---- saved view state --------------------------------------------------------------

TEST_F(FrameCommands, SavedStateBringsTheListBackAndABrokenRecordChangesNothing) {
  // The record goes to the host's plug-in folder, which it keeps without a
  // separator.
  CHostServices host;
  // Takes the folders; the network libraries are not in the test's folder.
  EXPECT_FALSE(host.InitializeAt(folder_.path()));
  ASSERT_EQ(host.PluginFolder(), folder_ / "Plugins");
  std::filesystem::create_directories(folder_ / "Plugins");
  SetHost(&host);
  const std::string file = folder_ / "Plugins/ListViewVS.dat";

  Command(ID_RANK_SH_A);
  ASSERT_EQ(Describe(Active()), "list 9 sort 3 tab 2");
  Command(ID_SAVE_VIEW_STATE);
  std::string saved;
  ASSERT_TRUE(wp::ReadWholeFile(file, saved));
  ASSERT_GT(saved.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(saved[0]), 255) << "the quote list's tag";
  EXPECT_EQ(size_t(static_cast<unsigned char>(saved[1]) | static_cast<unsigned char>(saved[2]) << 8),
            saved.size() - 3);

  // Another list over another view: the restore shows the list and takes
  // the saved list, sort and tab over.
  Command(ID_LIST_INDEX);
  Command(ID_SHOW_KLINE);
  ASSERT_NE(ActiveAs<CGraphView>(), nullptr);
  Command(ID_LOAD_VIEW_STATE);
  EXPECT_EQ(Describe(Active()), "list 9 sort 3 tab 2");

  // A record cut short is refused by its check: the list is shown as it
  // is and nothing of the record is taken over.
  Command(ID_LIST_INDEX);
  const std::string before = Describe(Active());
  ASSERT_EQ(before.rfind("list 1 ", 0), 0u) << before;
  std::string cut = saved.substr(0, saved.size() - 2);
  cut[1] = char((cut.size() - 3) & 0xFF);
  cut[2] = char((cut.size() - 3) >> 8);
  ASSERT_TRUE(wp::ReplaceFileAtomically(file, cut));
  Command(ID_LOAD_VIEW_STATE);
  EXPECT_EQ(Describe(Active()), before);
  // A stated length beyond the bytes read is not read past.
  std::string longer = saved;
  longer[2] = char(0x7F);
  ASSERT_TRUE(wp::ReplaceFileAtomically(file, longer));
  Command(ID_LOAD_VIEW_STATE);
  EXPECT_EQ(Describe(Active()), before);
  SetHost(nullptr);
}

TEST_F(FrameCommands, SavedStateBringsTheIntradayChartsBackWithTheirCountAndStocks) {
  CHostServices host;
  EXPECT_FALSE(host.InitializeAt(folder_.path()));
  std::filesystem::create_directories(folder_ / "Plugins");
  SetHost(&host);
  const std::string file = folder_ / "Plugins/ListViewVS.dat";

  // The charts show the current stock and the ones after it.
  AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ000001");
  Command(ID_RT_CHARTS_4);
  auto* intraday = ActiveAs<CRealTimeView>();
  ASSERT_NE(intraday, nullptr);
  const std::string second = intraday->Chart(1).GetStock()->GetStockMarketCode();
  ASSERT_FALSE(second.empty());
  Command(ID_SAVE_VIEW_STATE);
  std::string saved;
  ASSERT_TRUE(wp::ReadWholeFile(file, saved));
  ASSERT_GT(saved.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(saved[0]), 253) << "the intraday view's tag";

  // One chart of another stock behind the K-line view: the restore shows
  // the four charts and their stocks again.
  Command(ID_RT_CHARTS_1);
  intraday->Chart(1).ClearStock();
  Command(ID_SHOW_KLINE);
  ASSERT_NE(ActiveAs<CGraphView>(), nullptr);
  Command(ID_LOAD_VIEW_STATE);
  ASSERT_EQ(Active(), intraday);
  EXPECT_EQ(intraday->GetChartCount(), 4);
  EXPECT_EQ(intraday->Chart(1).GetStock()->GetStockMarketCode(), second);
  SetHost(nullptr);
}

// ---- full screen and the traditional style ----------------------------------

TEST_F(FrameCommands, FullScreenFromARestoredFrameMaximisesItOverTheMonitorAndHidesMenuAndStatusBarsUntilLeft) {
  ASSERT_FALSE(frame_->IsZoomed());
  ASSERT_TRUE(BarShown(ID_BAR_MENU) && BarShown(ID_BAR_STATUS) && BarShown(ID_BAR_MAIN));
  const CRect restored = WindowRect();
  const CRect monitor = FrameMonitor();

  Command(ID_FULL_SCREEN);
  EXPECT_TRUE(frame_->IsFullScreen());
  EXPECT_TRUE(frame_->IsZoomed());
  EXPECT_FALSE(BarShown(ID_BAR_MENU));
  EXPECT_FALSE(BarShown(ID_BAR_STATUS));
  EXPECT_TRUE(BarShown(ID_BAR_MAIN)) << "the tool bars stay as they are";
  // A pixel past the monitor on either side (the window's frame is the
  // desktop's, outside its rectangle).
  EXPECT_EQ(WindowRect().Width(), monitor.Width() + 2);
  EXPECT_EQ(WindowRect().Height(), monitor.Height() + 2);

  Command(ID_FULL_SCREEN);
  EXPECT_FALSE(frame_->IsFullScreen());
  EXPECT_FALSE(frame_->IsZoomed());
  EXPECT_EQ(WindowRect(), restored);
  EXPECT_TRUE(BarShown(ID_BAR_MENU));
  EXPECT_TRUE(BarShown(ID_BAR_STATUS));
  EXPECT_TRUE(BarShown(ID_BAR_MAIN));
}

TEST_F(FrameCommands, LeavingFullScreenBringsBackOnlyTheBarsItHid) {
  struct BarCase {
    const char* name;
    std::vector<UINT> before, during;  // bars toggled before and in full screen
    std::vector<UINT> shownAfter;
  };
  const BarCase cases[] = {
      {"a tool bar hidden in full screen stays hidden", {}, {ID_BAR_MAIN}, {ID_BAR_MENU, ID_BAR_STATUS}},
      {"a tool bar shown in full screen stays shown", {}, {ID_BAR_VIEW},
       {ID_BAR_MENU, ID_BAR_MAIN, ID_BAR_VIEW, ID_BAR_STATUS}},
      {"a menu bar hidden before stays hidden", {ID_BAR_MENU}, {}, {ID_BAR_MAIN, ID_BAR_STATUS}},
      {"a status bar shown again in full screen stays shown", {}, {ID_BAR_STATUS},
       {ID_BAR_MENU, ID_BAR_MAIN, ID_BAR_STATUS}},
      {"a menu bar shown again in full screen stays shown", {}, {ID_BAR_MENU},
       {ID_BAR_MENU, ID_BAR_MAIN, ID_BAR_STATUS}},
  };
  const UINT bars[] = {ID_BAR_MENU, ID_BAR_MAIN, ID_BAR_VIEW, ID_BAR_PERIOD, ID_BAR_STOCK, ID_BAR_STATUS};
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    // As the frame starts: menu bar, main tool bar and status bar.
    for (UINT bar : bars) {
      const bool shown = bar == ID_BAR_MENU || bar == ID_BAR_MAIN || bar == ID_BAR_STATUS;
      if (BarShown(bar) != shown) Command(bar);
    }
    for (UINT bar : c.before) Command(bar);
    Command(ID_FULL_SCREEN);
    for (UINT bar : c.during) Command(bar);
    Command(ID_FULL_SCREEN);
    for (UINT bar : bars) {
      const bool expected = std::find(c.shownAfter.begin(), c.shownAfter.end(), bar) != c.shownAfter.end();
      EXPECT_EQ(BarShown(bar), expected) << "bar " << bar;
    }
  }
}

// The contrast of two colours as the accessibility guidelines measure it
// (1 to 21), from their relative luminance.
double Contrast(const QColor& a, const QColor& b) {
  auto channel = [](int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  auto luminance = [&](const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The view and period tool bars, shown from the 查看 menu, draw their
// pictures on the button face: every button's glyph stands out from it as
// a graphic must (3:1 at least, from its strongest pixels), as the main
// bar's gold glyphs stand out from its dark skin.
TEST_F(FrameCommands, TheViewAndPeriodBarsGlyphsStandOutFromTheFaceTheyAreDrawnOn) {
  for (UINT id : {ID_BAR_VIEW, ID_BAR_PERIOD})
    if (!BarShown(id)) Command(id);
  Pump();
  const QColor face(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                    GetBValue(GetSysColor(COLOR_BTNFACE)));
  for (UINT id : {ID_BAR_VIEW, ID_BAR_PERIOD}) {
    SCOPED_TRACE(id);
    auto* bar = dynamic_cast<CToolBar*>(frame_->GetControlBar(id));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(BarShown(id));
    const QImage shot = wp::ui::GrabWindow(bar->m_hWnd);
    int buttons = 0;
    for (int i = 0; i < bar->GetCount(); ++i) {
      if (bar->GetItemID(i) == ID_SEPARATOR) continue;
      RECT r{};
      bar->GetItemRect(i, &r);
      // The two strongest per cent of the button's pixels: a glyph's core,
      // not its anti-aliased edge.
      std::vector<double> contrasts;
      for (int y = std::max(0, int(r.top)); y < std::min(shot.height(), int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(shot.width(), int(r.right)); ++x)
          contrasts.push_back(Contrast(shot.pixelColor(x, y), face));
      ASSERT_FALSE(contrasts.empty());
      std::sort(contrasts.rbegin(), contrasts.rend());
      EXPECT_GE(contrasts[contrasts.size() / 50], 3.0) << "button " << i << " (" << bar->GetItemID(i) << ")";
      ++buttons;
    }
    EXPECT_GE(buttons, 5);
  }
}

// Full screen from a maximised frame: without the skin the frame's client
// takes the whole monitor, so that the tool bar at the top and the views'
// tab bars at the bottom stay whole while caption and borders fall outside;
// leaving puts the frame back where the desktop had it maximised. (The road
// through a window manager, which does not move a maximised window, is the
// x11 test's.)
TEST_F(FrameCommands, AMaximisedFramesClientTakesTheWholeMonitorWithoutTheSkinAndStaysAsItIsWithIt) {
  for (bool skin : {false, true}) {
    SCOPED_TRACE(skin ? "skin" : "no skin");
    RemakeFrame(skin);
    frame_->ShowWindow(SW_SHOWMAXIMIZED);
    Pump();
    ASSERT_TRUE(frame_->IsZoomed());
    const CRect maximised = WindowRect();
    const CRect monitor = FrameMonitor();
    Command(ID_FULL_SCREEN);
    Pump();
    EXPECT_TRUE(frame_->IsZoomed());
    EXPECT_FALSE(BarShown(ID_BAR_MENU));
    if (skin) {
      EXPECT_EQ(WindowRect(), maximised);
    } else {
      // (The offscreen desktop keeps a window's frame on the screen, so the
      // place shows on a real display; here the sizes tell.)
      CRect client;
      frame_->GetClientRect(&client);
      frame_->ClientToScreen(&client);
      // Maximised again with the full-screen size: a pixel past the monitor
      // on either side, as from a restored frame.
      EXPECT_EQ(client.Size(), monitor.Size() + CSize(2, 2)) << "the client covers the monitor, the frame's edges outside";
      CRect tools;
      frame_->GetControlBar(ID_BAR_MAIN)->GetWindowRect(&tools);
      EXPECT_EQ(tools.top, client.top) << "the tool bar at the top of the monitor";
      CRect views;
      ::GetWindowRect(frame_->m_hWndMDIClient, &views);
      EXPECT_EQ(views.bottom, client.bottom) << "the views down to the monitor's bottom";
    }
    Command(ID_FULL_SCREEN);
    Pump();
    EXPECT_TRUE(frame_->IsZoomed()) << "a frame maximised before stays maximised";
    EXPECT_EQ(WindowRect(), maximised) << "back where it was maximised";
    EXPECT_TRUE(BarShown(ID_BAR_MENU));
    EXPECT_TRUE(BarShown(ID_BAR_STATUS));
  }
}

TEST_F(FrameCommands, WithTheSkinTheFullScreenHeightGainsWhatTheCaptionHasOverTheMenuBar) {
  RemakeFrame(true);
  ASSERT_FALSE(frame_->IsZoomed());
  const CRect monitor = FrameMonitor();
  Command(ID_FULL_SCREEN);
  ASSERT_TRUE(frame_->IsZoomed());
  CRect menu;
  frame_->GetControlBar(ID_BAR_MENU)->GetWindowRect(&menu);
  const int above = ::GetSystemMetrics(SM_CYCAPTION) - menu.Height() - 3;
  EXPECT_EQ(WindowRect().Width(), monitor.Width() + 2);
  EXPECT_EQ(WindowRect().Height(), monitor.Height() + 2 + above);
}

namespace {

// The skin's pictures with each part in a colour of its own: the caption
// buttons' picture holds minimise, maximise, restore and close side by side
// over their lit row.
constexpr QRgb kButtonColours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220), qRgb(230, 210, 20)};
constexpr QRgb kTitleColour = qRgb(40, 40, 90), kChildCloseColour = qRgb(200, 40, 200);

bool WriteSkinPictures(const std::string& folder) {
  std::filesystem::create_directories(folder);
  QImage title(200, 24, QImage::Format_RGB32), buttons(104, 40, QImage::Format_RGB32);
  QImage childClose(16, 14, QImage::Format_RGB32), toolBack(40, 20, QImage::Format_RGB32);
  title.fill(kTitleColour);
  childClose.fill(kChildCloseColour);
  toolBack.fill(Qt::darkGray);
  for (int b = 0; b < 4; ++b)
    for (int row = 0; row < 2; ++row)
      for (int y = row * 20; y < row * 20 + 20; ++y)
        for (int x = b * 26; x < b * 26 + 26; ++x)
          buttons.setPixel(x, y, row ? QColor(kButtonColours[b]).lighter(150).rgb() : kButtonColours[b]);
  const QString at = QString::fromStdString(folder);
  return title.save(at + "Title.jpg", "JPG", 100) && buttons.save(at + "Btns.jpg", "JPG", 100) &&
         childClose.save(at + "CloseChild.jpg", "JPG", 100) && toolBack.save(at + "ToolBack.jpg", "JPG", 100);
}

// Within a few steps of the colour (the pictures went through JPEG).
bool Near(QColor seen, QRgb wanted, int tolerance = 30) {
  return std::abs(seen.red() - qRed(wanted)) <= tolerance && std::abs(seen.green() - qGreen(wanted)) <= tolerance &&
         std::abs(seen.blue() - qBlue(wanted)) <= tolerance;
}

QRgb Sys(int index) {
  const COLORREF c = ::GetSysColor(index);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

CPoint ScreenOf(CWnd& w, CPoint client) {
  w.ClientToScreen(&client);
  return client;
}

LRESULT HitTestAt(CWnd& w, CPoint screen) {
  return w.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(WORD(screen.x), WORD(screen.y)));
}

// A press at a client point of the window, two moves by `by` and the
// release, as the mouse gives them.
void DragBy(CWnd& w, CPoint from, CPoint by) {
  QWidget* widget = wp::ui::WidgetOf(w.m_hWnd);
  const QPoint a(from.x, from.y), d(by.x, by.y);
  uitest::SendMouse(widget, QEvent::MouseButtonPress, a);
  uitest::SendMouse(widget, QEvent::MouseMove, a + d / 2, Qt::NoButton);
  uitest::SendMouse(widget, QEvent::MouseMove, a + d, Qt::NoButton);
  uitest::SendMouse(widget, QEvent::MouseButtonRelease, a + d, Qt::LeftButton, Qt::NoButton);
  uitest::Pump();
}

void ClickAt(CWnd& w, CPoint at) { DragBy(w, at, CPoint(0, 0)); }

}  // namespace

TEST_F(FrameCommands, TheSkinnedFrameDrawsItsOwnBorderAndItsMenuBarIsTheTitleBarThatDragsIt) {
  DestroyFrame();
  AfxGetProfile().SetNeedLoadInterface(0);
  ASSERT_TRUE(WriteSkinPictures(AfxGetProfile().GetViewSettingPath().c_str()));
  MakeFrame();
  QWidget* widget = wp::ui::WidgetOf(frame_->m_hWnd);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint) << "no frame of the window manager's";

  // A border of 4 pixels all round.
  const CRect window = WindowRect();
  CRect client;
  frame_->GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(window.Width() - 8, window.Height() - 8));
  EXPECT_EQ(ScreenOf(*frame_, CPoint(0, 0)), window.TopLeft() + CPoint(4, 4));

  // Four nested frames: button face over black, window colour over button
  // shadow, then twice button face.
  QImage shot = uitest::Grab(*frame_);
  const int w = shot.width(), h = shot.height(), midY = h / 2, midX = w / 2;
  struct Pixel {
    QPoint at;
    QRgb colour;
  };
  const Pixel border[] = {
      {{0, midY}, Sys(COLOR_BTNFACE)},     {{midX, 0}, Sys(COLOR_BTNFACE)},   {{w - 1, midY}, qRgb(0, 0, 0)},
      {{midX, h - 1}, qRgb(0, 0, 0)},      {{1, midY}, Sys(COLOR_WINDOW)},    {{w - 2, midY}, Sys(COLOR_BTNSHADOW)},
      {{midX, h - 2}, Sys(COLOR_BTNSHADOW)}, {{2, midY}, Sys(COLOR_BTNFACE)}, {{3, midY}, Sys(COLOR_BTNFACE)},
      {{w - 4, midY}, Sys(COLOR_BTNFACE)},
  };
  for (const Pixel& p : border) EXPECT_TRUE(Near(shot.pixelColor(p.at), p.colour, 0)) << p.at.x() << "," << p.at.y();

  // The menu bar is the title bar: its free room is the frame's caption,
  // its titles and buttons are its own.
  CMenuBar& bar = frame_->m_wndMenuBar;
  const CRect caption = bar.CaptionRect();
  ASSERT_FALSE(caption.IsRectEmpty());
  const CPoint free = ScreenOf(bar, caption.CenterPoint());
  EXPECT_EQ(HitTestAt(bar, free), HTTRANSPARENT);
  EXPECT_EQ(HitTestAt(*frame_, free), HTCAPTION);
  CRect title;
  bar.GetItemRect(0, &title);
  EXPECT_EQ(HitTestAt(bar, ScreenOf(bar, title.CenterPoint())), HTCLIENT);
  for (int b = 0; b < CMenuBar::kCaptionButtons; ++b)
    EXPECT_EQ(HitTestAt(bar, ScreenOf(bar, bar.CaptionButtonRect(b).CenterPoint())), HTCLIENT) << "button " << b;
  EXPECT_EQ(HitTestAt(*frame_, window.TopLeft() + CPoint(1, window.Height() / 2)), HTLEFT);
  EXPECT_EQ(HitTestAt(*frame_, window.BottomRight() - CPoint(2, 2)), HTBOTTOMRIGHT);

  // The title bar shows the title picture and the caption buttons from
  // theirs: minimise, maximise and close.
  QImage strip = uitest::Grab(bar);
  const CRect room(caption.left + 2, caption.top + 2, caption.left + 12, caption.bottom - 2);
  EXPECT_TRUE(Near(strip.pixelColor(room.left, room.CenterPoint().y), kTitleColour));
  const QRgb shown[3] = {kButtonColours[0], kButtonColours[1], kButtonColours[3]};
  for (int b = 0; b < CMenuBar::kCaptionButtons; ++b) {
    const CPoint c = bar.CaptionButtonRect(b).CenterPoint();
    EXPECT_TRUE(Near(strip.pixelColor(c.x, c.y), shown[b])) << "button " << b;
  }

  // A drag of the title bar moves the frame; one of the corner sizes it.
  const CRect before = WindowRect();
  DragBy(bar, caption.CenterPoint(), CPoint(40, 30));
  CRect moved = before;
  moved.OffsetRect(40, 30);
  EXPECT_EQ(WindowRect(), moved);
  QPoint corner(moved.Width() - 2, moved.Height() - 2);
  uitest::SendMouse(widget, QEvent::MouseButtonPress, corner);
  uitest::SendMouse(widget, QEvent::MouseMove, corner + QPoint(60, 50), Qt::NoButton);
  uitest::SendMouse(widget, QEvent::MouseButtonRelease, corner + QPoint(60, 50), Qt::LeftButton, Qt::NoButton);
  uitest::Pump();
  EXPECT_EQ(WindowRect(), CRect(moved.left, moved.top, moved.right + 60, moved.bottom + 50));

  // Deactivated, the frame paints its border again.
  {
    CWindowDC dc(frame_);
    dc.FillSolidRect(0, 0, 4, h, RGB(255, 0, 255));
  }
  EXPECT_EQ(frame_->SendMessage(WM_NCACTIVATE, FALSE), 1);
  shot = uitest::Grab(*frame_);
  EXPECT_TRUE(Near(shot.pixelColor(1, midY), Sys(COLOR_WINDOW), 0));

  // Its buttons maximise, restore, minimise and close it.
  auto button = [&](int b) { return bar.CaptionButtonRect(b).CenterPoint(); };
  ClickAt(bar, button(CMenuBar::kMaximise));
  EXPECT_TRUE(frame_->IsZoomed());
  strip = uitest::Grab(bar);
  const CPoint restore = button(CMenuBar::kMaximise);
  EXPECT_TRUE(Near(strip.pixelColor(restore.x, restore.y), kButtonColours[2], 30) ||
              Near(strip.pixelColor(restore.x, restore.y), QColor(kButtonColours[2]).lighter(150).rgb(), 30))
      << "the restore picture";
  ClickAt(bar, button(CMenuBar::kMaximise));
  EXPECT_FALSE(frame_->IsZoomed());
  ClickAt(bar, button(CMenuBar::kMinimise));
  EXPECT_TRUE(frame_->IsIconic());
  frame_->ShowWindow(SW_RESTORE);
  Pump();
  const HWND h0 = frame_->m_hWnd;
  ClickAt(bar, button(CMenuBar::kClose));
  EXPECT_FALSE(::IsWindow(h0));
  frame_ = nullptr;
  DropQuit();

  // Without the pictures the window manager keeps its frame and the menu
  // bar is a menu bar only.
  RemakeFrame(false);
  widget = wp::ui::WidgetOf(frame_->m_hWnd);
  EXPECT_FALSE(widget->windowFlags() & Qt::FramelessWindowHint);
  frame_->GetClientRect(&client);
  EXPECT_EQ(client.Size(), WindowRect().Size());
  CRect plainTitle;
  frame_->m_wndMenuBar.GetClientRect(&plainTitle);
  const CPoint empty = ScreenOf(frame_->m_wndMenuBar, CPoint(plainTitle.right - 40, plainTitle.CenterPoint().y));
  EXPECT_EQ(HitTestAt(frame_->m_wndMenuBar, empty), HTCLIENT);
  EXPECT_EQ(frame_->m_wndMenuBar.CaptionButtonRect(CMenuBar::kClose), CRect(0, 0, 0, 0));
}

TEST_F(FrameCommands, TheTraditionalStyleShowsTheMenuBarOnlyWhileTheMouseIsInTheTopStripAndEscKeepsFullScreen) {
  const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN), cyCaption = ::GetSystemMetrics(SM_CYCAPTION);
  Command(ID_TRADITIONAL_STYLE);
  ASSERT_TRUE(frame_->IsFullScreen());
  EXPECT_TRUE(frame_->IsZoomed());
  EXPECT_FALSE(BarShown(ID_BAR_MENU));
  EXPECT_FALSE(BarShown(ID_BAR_STATUS));

  struct Move {
    CPoint at;
    bool menuShown;
  };
  const Move moves[] = {
      {CPoint(cxScreen / 2, cyCaption + 40), false}, {CPoint(cxScreen / 2, 0), true},
      {CPoint(cxScreen / 2, cyCaption + 1), false},  {CPoint(0, cyCaption), true},
      {CPoint(cxScreen, 5), true},                   {CPoint(cxScreen + 1, 5), false},
      {CPoint(10, 3), true},                         {CPoint(10, 300), false},
  };
  for (const Move& m : moves) {
    MoveMouse(m.at);
    EXPECT_EQ(BarShown(ID_BAR_MENU), m.menuShown) << m.at.x << "," << m.at.y;
  }
  // The frame's own mouse messages count with their screen position.
  frame_->SendMessage(WM_MOUSEMOVE, 0, 0);
  CPoint origin(0, 0);
  frame_->ClientToScreen(&origin);
  EXPECT_EQ(BarShown(ID_BAR_MENU), origin.x >= 0 && origin.y >= 0 && origin.y <= cyCaption);

  // Esc goes back to the quick-list menu and keeps full screen.
  MoveMouse(CPoint(10, 300));
  doc_->ViewHistory().clear();
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(frame_->IsFullScreen());
  EXPECT_NE(ActiveAs<CQLStyleMenuView>(), nullptr);

  // Left from the menu in the strip, full screen comes back with the menu
  // bar hidden until the mouse comes up again.
  MoveMouse(CPoint(10, 3));
  ASSERT_TRUE(BarShown(ID_BAR_MENU));
  Command(ID_FULL_SCREEN);
  EXPECT_FALSE(frame_->IsFullScreen());
  EXPECT_TRUE(BarShown(ID_BAR_MENU));
  EXPECT_TRUE(BarShown(ID_BAR_STATUS));
  Command(ID_FULL_SCREEN);
  ASSERT_TRUE(frame_->IsFullScreen());
  MoveMouse(CPoint(10, 300));
  EXPECT_FALSE(BarShown(ID_BAR_MENU));
  MoveMouse(CPoint(10, 3));
  EXPECT_TRUE(BarShown(ID_BAR_MENU));
}

TEST_F(FrameCommands, EscLeavesFullScreenInTheNormalStyleAndClosingLeavesItBeforeThePlacementIsSaved) {
  const CRect restored = WindowRect();
  Command(ID_FULL_SCREEN);
  doc_->ViewHistory().clear();
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(frame_->IsFullScreen());
  EXPECT_FALSE(frame_->IsZoomed());
  EXPECT_TRUE(BarShown(ID_BAR_MENU));
  auto* info = ActiveAs<CInfoView>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetPageKind(), 18) << "the home page";

  // Closing from traditional full screen stores the restored frame.
  Command(ID_TRADITIONAL_STYLE);
  ASSERT_TRUE(frame_->IsFullScreen());
  frame_->SendMessage(WM_CLOSE);
  Pump();
  WINDOWPLACEMENT placement{};
  ASSERT_TRUE(AfxGetProfile().GetWindowPlacement(&placement));
  EXPECT_EQ(placement.flags, 0u);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(CRect(placement.rcNormalPosition), restored);
}

TEST_F(FrameCommands, TheStyleItemsAreTickedByFullScreenAndTheTraditionalStyle) {
  struct TickCase {
    const char* name;
    std::vector<UINT> commands;
    bool fullScreen, fullScreenTicked, traditionalTicked, normalTicked;
  };
  // Each case goes on from the state the one before left.
  const TickCase cases[] = {
      {"at the start", {}, false, false, false, true},
      {"full screen", {ID_FULL_SCREEN}, true, true, false, true},
      // Full screen of its own command: the traditional style's toggle
      // leaves it and starts nothing.
      {"the traditional style from full screen", {ID_TRADITIONAL_STYLE}, false, false, false, true},
      {"the traditional style", {ID_TRADITIONAL_STYLE}, true, true, true, false},
      {"the traditional style again", {ID_TRADITIONAL_STYLE}, true, true, true, false},
      {"the normal style", {ID_NORMAL_STYLE}, false, false, false, true},
      {"the normal style out of full screen", {ID_NORMAL_STYLE}, false, false, false, true},
      {"full screen keeps the traditional style", {ID_FULL_SCREEN}, true, true, true, false},
      {"and leaves it", {ID_FULL_SCREEN}, false, false, false, true},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (UINT id : c.commands) Command(id);
    EXPECT_EQ(frame_->IsFullScreen() != 0, c.fullScreen);
    EXPECT_EQ(Checked(ID_FULL_SCREEN), c.fullScreenTicked);
    EXPECT_EQ(Checked(ID_TRADITIONAL_STYLE), c.traditionalTicked);
    EXPECT_EQ(Checked(ID_NORMAL_STYLE), c.normalTicked);
    if (!c.fullScreen) {
      EXPECT_TRUE(BarShown(ID_BAR_MENU));
      EXPECT_TRUE(BarShown(ID_BAR_STATUS));
    }
  }
}


}  // namespace

namespace {

CMDIChildWnd* FrameOfView(CStaticDoc* doc, CRuntimeClass* cls) {
  CView* view = doc ? doc->FindView(cls) : nullptr;
  return view ? dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr;
}

}  // namespace

TEST_F(FrameCommands, WhileTheActiveFrameIsMaximisedTheFrameOpenedOrBroughtForwardTakesItsPlace) {
  // The first view of the run comes maximised.
  ShowViewAndFocus(RUNTIME_CLASS(CInfoView));
  Pump();
  CMDIChildWnd* info = FrameOfView(doc_, RUNTIME_CLASS(CInfoView));
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->IsZoomed());

  Command(ID_SHOW_LIST);
  CMDIChildWnd* list = FrameOfView(doc_, RUNTIME_CLASS(CSListView));
  ASSERT_NE(list, nullptr);
  BOOL maximised = FALSE;
  EXPECT_EQ(frame_->MDIGetActive(&maximised), list);
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(list->IsZoomed()) << "a new frame";
  EXPECT_FALSE(info->IsZoomed()) << "the one it replaced is restored behind it";
  CRect client, shown;
  ::GetClientRect(frame_->m_hWndMDIClient, &client);
  list->GetWindowRect(&shown);
  EXPECT_GE(shown.Width(), client.Width());
  EXPECT_GE(shown.Height(), client.Height());

  Command(ID_F10_INFO);
  EXPECT_EQ(frame_->MDIGetActive(&maximised), info);
  EXPECT_TRUE(info->IsZoomed()) << "a frame brought forward";
  EXPECT_FALSE(list->IsZoomed());

  // Restored, the active frame lets the next one come as it was.
  info->MDIRestore();
  Pump();
  ASSERT_FALSE(info->IsZoomed());
  Command(ID_SHOW_LIST);
  EXPECT_EQ(frame_->MDIGetActive(&maximised), list);
  EXPECT_FALSE(maximised);
  EXPECT_FALSE(list->IsZoomed());
  Command(ID_SHOW_KLINE);
  CMDIChildWnd* kline = FrameOfView(doc_, RUNTIME_CLASS(CGraphView));
  ASSERT_NE(kline, nullptr);
  EXPECT_FALSE(kline->IsZoomed()) << "a new frame beside restored ones";
}

namespace {

// The quick-list menu over the built-in menu, through the real frame.
class QuickListMenu : public FrameCommands {
 protected:
  CQLStyleMenuView* Menu() { return ActiveAs<CQLStyleMenuView>(); }
  // Enter on the item with the text, as the menu's keys do.
  void Choose(const char* text) {
    CQLStyleMenuView* menu = Menu();
    ASSERT_NE(menu, nullptr);
    CQLMenuCtrl& m = menu->GetMenu();
    for (int i = 0; i < m.GetItemCount(); ++i) {
      if (m.GetMenuItemText(i) != CString(text)) continue;
      ASSERT_TRUE(m.SetCurCell(i % m.GetRows(), i / m.GetRows())) << text;
      MSG msg{menu->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
      menu->PreTranslateMessage(&msg);
      Pump();
      return;
    }
    FAIL() << "no item " << text;
  }
};

TEST_F(QuickListMenu, AStockChosenFromTheQuoteListsBecomesCurrentInTheIntradayView) {
  AfxGetQLMenuItemContainer().SetDefault();
  Show(RUNTIME_CLASS(CQLStyleMenuView));
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->GetShownPage(), -1);
  Choose(" 2. 分类报价");
  Choose(" 2. 上证A股");
  ASSERT_NE(Menu(), nullptr);
  CQLMenuCtrl& m = Menu()->GetMenu();
  ASSERT_GT(m.GetItemCount(), 0);
  EXPECT_EQ(m.GetMenuItemType(0), 33);
  const std::string code = m.GetSParam(0).GetString();
  EXPECT_EQ(code.substr(0, 6), "SHHQ60");
  Choose(m.GetMenuItemText(0).GetString());
  EXPECT_NE(ActiveAs<CRealTimeView>(), nullptr);
  EXPECT_EQ(CurrentStock(), code);
}

TEST_F(QuickListMenu, TheMultiStockPageShowsAListInTheLayoutOfTheProfilesChartCount) {
  AfxGetQLMenuItemContainer().SetDefault();
  AfxGetProfile().SetRealTimeChartCount(4);
  Show(RUNTIME_CLASS(CQLStyleMenuView));
  Choose(" 7. 多股同列");
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->GetShownPage(), 7);
  Choose(" 1. 上证A股");
  auto* intraday = ActiveAs<CRealTimeView>();
  ASSERT_NE(intraday, nullptr);
  EXPECT_EQ(intraday->GetChartCount(), 4);
  EXPECT_EQ(CurrentStock().substr(0, 6), "SHHQ60");
}

}  // namespace
