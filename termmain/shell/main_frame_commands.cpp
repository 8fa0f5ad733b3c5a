// The main frame's command families. The views come and go, so nearly every
// menu item, button and accelerator is routed here: the handler makes sure
// the right view exists and is active (the document creates it on first
// use) and hands it the command or what the command stands for.
//
// A hand-over to a view follows one order: when the view exists it gets
// the value first and is switched to second; when it does not, the switch
// creates it and the new view gets the value; when even then there is
// none, nothing more happens.
#include <cstring>
#include <string>

#include "color_scheme_dlg.h"
#include "command_registry.h"
#include "dialog.h"
#include "domain.h"
#include "domain_choose_dlg.h"
#include "exit_dialogs.h"
#include "font_dialog.h"
#include "frame_command_dialogs.h"
#include "main_frame.h"
#include "message_box.h"
#include "profile.h"
#include "shell_views.h"
#include "slist_columns_dlg.h"
#include "static_doc.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "terminal_resources.h"
#include "text_codec.h"
#include "window_broadcast.h"

namespace {

constexpr const char kOfflineDownload[] = "系统处于脱机状态，无法下载数据。请先连接服务器！     ";
constexpr const char kGroupCreated[] = "已经新建分组!";
// The variant id of the change column the rankings sort by.
constexpr DWORD kChangeColumn = 3;
// The multi-stock page of the quick-list menu.
constexpr int kMultiStockPage = 7;

// ---- views ----

CStProfile& Profile() { return AfxGetProfile(); }

// Null both when there is no document and when the document has no active view. Callers lean on
// this: a dynamic_cast of null gives null, so they need no test of their own.
CView* ActiveView() {
  CStaticDoc* doc = GetStaticDoc();
  return doc ? doc->GetActiveView() : nullptr;
}

bool ActiveIs(CRuntimeClass* cls) {
  CView* view = ActiveView();
  return view && view->IsKindOf(cls);
}

// A lookup alone, which does not open anything. Update handlers use it, since painting a menu must
// not bring a view into being; the result can be null and has to be tested.
template <class V>
V* Find(CRuntimeClass* cls) {
  return FindViewOf<V>(cls);
}

// For commands that need the view in front before they act on it. The lookup comes after the
// switch because the switch may be what creates the view, and it can still come back null.
template <class V>
V* SwitchTo(CRuntimeClass* cls) {
  ShowViewAndFocus(cls);
  return Find<V>(cls);
}

// The hand-over order; the view that got the value, or null.
template <class V, class Give>
V* HandOver(CRuntimeClass* cls, Give give) {
  // `give` runs at most once, and before HandOver returns, so it may capture the caller's locals
  // by reference. The view returned lets the caller add a step that must follow the switch, as the
  // information pages do with Reload.
  if (V* view = Find<V>(cls)) {
    give(view);
    ShowViewAndFocus(cls);
    return view;
  }
  ShowViewAndFocus(cls);
  V* made = Find<V>(cls);
  if (made) give(made);
  return made;
}

// The null sender means that no view is left out of the update, the active one included. Without a
// document the hint is dropped.
void UpdateViews(LPARAM hint) {
  if (CStaticDoc* doc = GetStaticDoc()) doc->UpdateAllViews(nullptr, hint);
}

// These pointers have static storage, so the handlers below can name them without capturing them.
CRuntimeClass* const kGraph = RUNTIME_CLASS(CGraphView);
CRuntimeClass* const kRealTime = RUNTIME_CLASS(CRealTimeView);
CRuntimeClass* const kList = RUNTIME_CLASS(CSListView);
CRuntimeClass* const kMultiSort = RUNTIME_CLASS(CMultiSortView);
CRuntimeClass* const kInfo = RUNTIME_CLASS(CInfoView);
CRuntimeClass* const kBase = RUNTIME_CLASS(CBaseView);
CRuntimeClass* const kMenuView = RUNTIME_CLASS(CQLStyleMenuView);

CGraphView* Graph() { return Find<CGraphView>(kGraph); }
CRealTimeView* RealTime() { return Find<CRealTimeView>(kRealTime); }
CSListView* List() { return Find<CSListView>(kList); }
CInfoView* Info() { return Find<CInfoView>(kInfo); }

// ---- the tables of the families ----

// A command and the value it hands over (a list type, a tab, a chart
// count, a mode, a page kind).
struct CommandValue {
  UINT id;
  int value;
};
// Ids may share a type: ID_LIST_SZ_B and its alias both end in ShowList(12, empty name, -1,
// FALSE). Type 3 is given here with an empty name; ID_LIST_FAVOURITES is mapped on its own because
// it passes a name with the same type.
const CommandValue kListCommands[] = {
    {ID_LIST_INDEX, 1},       {ID_LIST_GROUP_STATS, 3}, {ID_LIST_BOARD_STATS, 4}, {ID_LIST_ALL, 5},
    {ID_LIST_ALL_ORDER, 5},   {ID_LIST_HS_A, 6},        {ID_LIST_HS_BOND, 7},     {ID_LIST_FUND, 8},
    {ID_LIST_SH_A, 9},        {ID_LIST_SH_B, 10},       {ID_LIST_SZ_A, 11},       {ID_LIST_SZ_B, 12},
    {ID_LIST_SZ_B_ALIAS, 12}, {ID_LIST_SH_BOND, 13},    {ID_LIST_SZ_BOND, 14},    {ID_LIST_SME, 15},
    {ID_LIST_WARRANT, 26},    {ID_LIST_TYPE27, 27},     {ID_LIST_TYPE28, 28},     {ID_LIST_TYPE29, 29},
    {ID_LIST_TYPE30, 30},     {ID_LIST_TYPE31, 31},     {ID_LIST_TYPE32, 32},     {ID_LIST_SH_GOODS, 36},
    {ID_LIST_SZ_GOODS, 37},
};
// The values are the list types of kListCommands: ID_RANK_SH_A and ID_LIST_SH_A both show type 9.
// What differs is that the ranking handler sets the sort column first.
const CommandValue kRankCommands[] = {
    {ID_RANK_SH_A, 9},     {ID_RANK_SH_B, 10},    {ID_RANK_SZ_A, 11}, {ID_RANK_SZ_B, 12},
    {ID_RANK_SH_BOND, 13}, {ID_RANK_SZ_BOND, 14}, {ID_RANK_HS_A, 6},
};

// Tab numbers for SelectMarketTab, not list types: ID_TAB_SH_A is tab 2, while ID_LIST_SH_A is
// type 9. The two tables can't be merged.
const CommandValue kTabCommands[] = {
    {ID_TAB_SH_A, 2}, {ID_TAB_SH_B, 3}, {ID_TAB_SZ_A, 4}, {ID_TAB_SZ_B, 5}, {ID_TAB_FUND, 7},
};

// The handlers keep the bare `code` pointer for as long as they are mapped, so it must point to
// text that lives as long as the program, as the literals below do.
struct StockCommand {
  UINT id;
  const char* code;
};
const StockCommand kKLineIndices[] = {
    {ID_KL_SH000001, "SHHQ000001"}, {ID_KL_SH000010, "SHHQ000010"}, {ID_KL_SH000002, "SHHQ000002"},
    {ID_KL_SH000003, "SHHQ000003"}, {ID_KL_SZ399001, "399001"},     {ID_KL_SZ399106, "399106"},
    {ID_KL_SZ399002, "399002"},     {ID_KL_SZ399003, "399003"},     {ID_KL_SH000016, "SHHQ000016"},
};
// The spelling of the code picks the lookup in the intradayIndex handler. "SHHQ000001" starts with
// SHHQ and goes through the market lookup; "000300" does not and is looked up by code alone. A new
// entry must be written with that in mind.
const StockCommand kIntradayIndices[] = {
    {ID_RT_SH000001, "SHHQ000001"}, {ID_RT_SH000010, "SHHQ000010"}, {ID_RT_SH000002, "SHHQ000002"},
    {ID_RT_SH000003, "SHHQ000003"}, {ID_RT_SZ399001, "399001"},     {ID_RT_SZ399106, "399106"},
    {ID_RT_SZ399002, "399002"},     {ID_RT_SZ399003, "399003"},     {ID_RT_SH000016, "SHHQ000016"},
    {ID_RT_SH000017, "SHHQ000017"}, {ID_RT_SH000011, "SHHQ000011"}, {ID_RT_SH000004, "SHHQ000004"},
    {ID_RT_SH000005, "SHHQ000005"}, {ID_RT_SH000006, "SHHQ000006"}, {ID_RT_SH000007, "SHHQ000007"},
    {ID_RT_SH000008, "SHHQ000008"}, {ID_RT_SH000012, "SHHQ000012"}, {ID_RT_SH000013, "SHHQ000013"},
    {ID_RT_SH000015, "SHHQ000015"}, {ID_RT_HS000300, "000300"},     {ID_RT_SH000901, "SHHQ000901"},
    {ID_RT_SH000902, "SHHQ000902"}, {ID_RT_SZ399004, "399004"},     {ID_RT_SZ399101, "399101"},
    {ID_RT_SZ399100, "399100"},     {ID_RT_SZ399305, "399305"},     {ID_RT_SZ399110, "399110"},
    {ID_RT_SZ399120, "399120"},     {ID_RT_SZ399130, "399130"},     {ID_RT_SZ399131, "399131"},
    {ID_RT_SZ399132, "399132"},     {ID_RT_SZ399133, "399133"},     {ID_RT_SZ399134, "399134"},
    {ID_RT_SZ399135, "399135"},     {ID_RT_SZ399136, "399136"},     {ID_RT_SZ399137, "399137"},
    {ID_RT_SZ399138, "399138"},     {ID_RT_SZ399139, "399139"},     {ID_RT_SZ399140, "399140"},
    {ID_RT_SZ399150, "399150"},     {ID_RT_SZ399160, "399160"},     {ID_RT_SZ399170, "399170"},
    {ID_RT_SZ399180, "399180"},     {ID_RT_SZ399190, "399190"},     {ID_RT_SZ399200, "399200"},
    {ID_RT_SZ399210, "399210"},     {ID_RT_SZ399220, "399220"},     {ID_RT_SZ399230, "399230"},
    {ID_RT_SZ399310, "399310"},     {ID_RT_SZ399311, "399311"},     {ID_RT_SZ399312, "399312"},
    {ID_RT_SZ399313, "399313"},     {ID_RT_SZ399314, "399314"},     {ID_RT_SZ399315, "399315"},
    {ID_RT_SZ399316, "399316"},     {ID_RT_SZ399320, "399320"},     {ID_RT_SZ399481, "399481"},
    {ID_RT_SZ399352, "399352"},     {ID_RT_STOCK_ANALYSIS, "SHHQ600000"},
};

// Commands the K-line view handles; those of the second list also ask it
// for their state.
const UINT kKLineForwarded[] = {
    ID_KL_ZOOM_IN,    ID_KL_ZOOM_OUT,   ID_KL_MOVE_RIGHT,  ID_KL_MOVE_LEFT,     ID_KL_RIGHTS_UP,
    ID_KL_RIGHTS_DOWN, ID_KL_RIGHTS_NONE, ID_KL_DAY,       ID_KL_PREV_STOCK,    ID_KL_NEXT_STOCK,
    ID_KL_WEEK,       ID_KL_MONTH,      ID_KL_MIN5,        ID_KL_MIN15,         ID_KL_MIN30,
    ID_KL_MIN60,      ID_KL_PAGE_LEFT,  ID_KL_PAGE_RIGHT,  ID_KL_HOME,          ID_KL_END,
    ID_KL_BY_CLOSE,   ID_KL_BY_OPEN,    ID_KL_BY_AVERAGE,  ID_KL_ADD_DATA,      ID_KL_CANDLE,
    ID_KL_AMERICAN,   ID_KL_TOWER,      ID_KL_TOWER3,      ID_KL_TOWER5,        ID_KL_TOWER8,
    ID_KL_TOWER13,    ID_KL_LINE_COLOUR, ID_KL_LINE_DELETE, ID_KL_WAVE_WIZARD,  ID_KL_MIDTERM_WIZARD,
    ID_KL_VALUE_WIZARD, ID_KL_MIN1,
};
// Each id here also stands in kKLineForwarded, which gives it its command; this table adds only
// the question about its state. An id put here alone would get a state but no action.
const UINT kKLineAsked[] = {
    ID_KL_RIGHTS_UP, ID_KL_RIGHTS_DOWN, ID_KL_RIGHTS_NONE, ID_KL_DAY,          ID_KL_WEEK,
    ID_KL_MONTH,     ID_KL_MIN5,        ID_KL_MIN15,       ID_KL_MIN30,        ID_KL_MIN60,
    ID_KL_BY_CLOSE,  ID_KL_BY_OPEN,     ID_KL_BY_AVERAGE,  ID_KL_CANDLE,       ID_KL_AMERICAN,
    ID_KL_TOWER,     ID_KL_TOWER3,      ID_KL_TOWER5,      ID_KL_TOWER8,       ID_KL_TOWER13,
    ID_KL_WAVE_WIZARD, ID_KL_MIDTERM_WIZARD, ID_KL_VALUE_WIZARD, ID_KL_MIN1,
};

// The value does double duty: it is the chart count handed to the intraday view and the number
// compared with the saved count to place the tick.
const CommandValue kChartCounts[] = {
    {ID_RT_CHARTS_1, 1}, {ID_RT_CHARTS_2, 2}, {ID_RT_CHARTS_4, 4}, {ID_RT_CHARTS_6, 6}, {ID_RT_CHARTS_9, 9},
};

// Mode 1 is special in the handlers: it is allowed with several charts, and the sub-panes and the
// indicator overlay switch back to it before they act. Modes 2 to 4 are enabled for a single chart
// only.
const CommandValue kIntradayModes[] = {
    {ID_RT_PRICE_LINE, 1}, {ID_RT_TICK_DETAIL, 2}, {ID_RT_MINUTE_DETAIL, 3}, {ID_RT_BIG_ORDERS, 4},
};
const CommandValue kSubPanes[] = {{ID_RT_VOLUME_RATIO, 1}, {ID_RT_STRENGTH, 2}};
// Market modes of the multi-sort board, again a numbering of its own: 9 is ID_MS_HS_A here but
// ID_LIST_SH_A among the list types. The same number is saved in the profile.
const CommandValue kBoardMarkets[] = {
    {ID_MS_SH_A, 0}, {ID_MS_SH_B, 1}, {ID_MS_SH_BOND, 6}, {ID_MS_SZ_A, 2},
    {ID_MS_SZ_B, 3}, {ID_MS_SZ_BOND, 7}, {ID_MS_HS_A, 9},
};
// Kind 3 is also the page ID_F10_INFO opens. The difference is that ID_F10_INFO records the view
// left behind and ID_INFO_F10_PAGE does not.
const CommandValue kInfoPages[] = {
    {ID_INFO_OWN, 2},   {ID_INFO_F10_PAGE, 3}, {ID_INFO_STOCKSTAR, 4}, {ID_INFO_SOHU, 5},  {ID_INFO_SINA, 6},
    {ID_INFO_NETEASE, 7}, {ID_INFO_SSE, 8},    {ID_INFO_SZSE, 9},      {ID_INFO_HKEX, 10}, {ID_INFO_LSE, 11},
    {ID_INFO_NYSE, 12}, {ID_INFO_NASDAQ, 13},  {ID_INFO_STCN, 14},     {ID_INFO_CNSTOCK, 15}, {ID_INFO_CS, 16},
    {ID_INFO_NEWS, 17},
};

// The framework greys a menu item whose command has no handler, so these ids are mapped to an
// empty one to stay enabled.
const UINT kAcceptedWithoutAction[] = {
    ID_ONLINE_INFO, ID_SMART_PICK, ID_LIST_DATE, ID_INPUT_STOCK, ID_SH_LEADING_INDEX, ID_FINANCE, ID_RESERVED_34769,
};

// These get only an update handler here. Their actions, where this function gives them one, are
// mapped separately, so an id in this table does not gain a command by it.
const UINT kAlwaysEnabled[] = {
    ID_NEW_GROUP,         ID_TB_RECEIVE,        ID_TB_HS_INDEX,          ID_TB_RANKING,         ID_TB_MULTI_STOCK,
    ID_RT_STOCK_ANALYSIS, ID_TB_34884,          ID_TB_SETTINGS,          ID_TOOL_LIMIT_VANE,    ID_TOOL_DRAGON_POOL,
    ID_TOOL_PANORAMA,     ID_CHAT_SERVICE,      ID_SHOW_IN_EXPLORER,     ID_TOOL_FUND_BEHAVIOUR, ID_COMPASS,
    ID_TOOL_BOARD_ROTATION, ID_TOOL_FUND_DECISION, ID_TOOL_TECH_DECISION, ID_TOOL_INFO_DECISION,
};

// The buttons whose menu drops down, their bar and the menu resource whose
// first pop-up they show.
struct DropDown {
  UINT button;
  UINT bar;
  UINT menu;
};
// ID_TB_RANKING is the one entry with a command of its own: pressed, it shows the board with
// market mode 0, and only its arrow drops the menu. The other seven buttons open their menu for
// the press as well.
const DropDown kDropDowns[] = {
    {ID_DROP_SETTING, ID_BAR_MAIN, IDR_MENU_SETTING}, {ID_DROP_VIEW, ID_BAR_MAIN, IDR_MENU_VIEW},
    {ID_DROP_TECH, ID_BAR_MAIN, IDR_MENU_TECH},       {ID_DROP_PERIOD, ID_BAR_MAIN, IDR_MENU_PERIOD},
    {ID_TB_RANKING, ID_BAR_MAIN, IDR_MENU_RANKING},   {ID_DROP_GROUPS, ID_BAR_STOCK, IDR_MENU_GROUPS},
    {ID_DROP_BOARDS, ID_BAR_STOCK, IDR_MENU_BOARDS},  {ID_DROP_CLASSIFY, ID_BAR_STOCK, IDR_MENU_CLASSIFY},
};

// Null for a button without a menu, which both callers use to turn away other ids.
const DropDown* DropDownOf(UINT button) {
  for (const DropDown& d : kDropDowns) {
    if (d.button == button) return &d;
  }
  return nullptr;
}

// The handlers test the other dialog entries before calling them, but call shellExecute without a
// test, so whoever replaces the set must leave that one filled. An entry not set here simply makes
// its command do less.
FrameCommandDialogs DefaultDialogs() {
  FrameCommandDialogs d;
  d.chooseDomain = &RunDomainChooser;
  d.listColumns = [](CWnd* parent) -> INT_PTR {
    CSListColumnsDlg dlg(parent);
    return dlg.DoModal();
  };
  d.colourScheme = &ShowColorSchemeDialog;
  d.shellExecute = [](HWND owner, const char* verb, const char* file, const char* parameters, const char* folder,
                      int show) { return ::ShellExecute(owner, verb, file, parameters, folder, show); };
  return d;
}

}  // namespace

// `existed` has to be read before the hand-over, which may create the view. Only a view that was
// already there needs the layout hint. The saved chart count is not touched here; intradayIndex
// sets it to 1 before the call.
void ShowOneIntradayChart() {
  const bool existed = RealTime() != nullptr;
  HandOver<CRealTimeView>(kRealTime, [existed](CRealTimeView* view) {
    view->SetViewMode(1);
    view->SetChartCount(1);
    if (existed) UpdateViews(HINT_INTRADAY_LAYOUT);
  });
}

// Built at the first call and handed out by reference, so an entry replaced by one caller is what
// every later command uses, until ResetCommandDialogs puts the defaults back.
FrameCommandDialogs& CommandDialogs() {
  static FrameCommandDialogs dialogs = DefaultDialogs();
  return dialogs;
}

void ResetCommandDialogs() { CommandDialogs() = DefaultDialogs(); }

// ---- the families ---------------------------------------------------------------

void CMainFrame::MapCommandFamilies() {
  // View switches, ticked while their view is the active one.
  // The quote list's own command (the id the view names as its command,
  // and the one shortcut code 02 posts) switches to the list as the others
  // switch to theirs.
  const std::pair<UINT, CRuntimeClass*> switches[] = {
      {ID_SHOW_LIST, kList},
      {ID_SHOW_REALTIME, kRealTime},
      {ID_SHOW_MULTISORT, kMultiSort},
      {ID_SHOW_F10, kBase},
      {ID_SHOW_RANKING, RUNTIME_CLASS(CRankingView)},
      {ID_SHOW_TRADE_ANALYSIS, RUNTIME_CLASS(CTradeAnalysisView)},
  };
  // The class pointer is captured by value because the `switches` array is gone once this function
  // returns, while the handlers stay.
  for (auto [id, cls] : switches) MapCommand(id, [cls] { ShowViewAndFocus(cls); });
  for (auto [id, cls] : {std::pair{UINT(ID_SHOW_LIST), kList}, std::pair{UINT(ID_SHOW_REALTIME), kRealTime},
                         std::pair{UINT(ID_SHOW_MULTISORT), kMultiSort},
                         std::pair{UINT(ID_SHOW_KLINE), kGraph}, std::pair{UINT(ID_SHOW_F10), kBase}}) {
    MapUpdateCommandUI(id, [cls](CCmdUI* ui) { ui->SetCheck(ActiveIs(cls) ? 1 : 0); });
  }
  MapUpdateCommandUI(ID_SHOW_TRADE_ANALYSIS, [](CCmdUI* ui) { ui->SetCheck(1); });
  // The K-line view of the intraday view's one chart; several charts have
  // no one stock to show.
  MapCommand(ID_SHOW_KLINE, [] {
    // Coming from any view but the intraday one, the command is a plain switch and the current
    // stock stays as it is.
    if (auto* intraday = dynamic_cast<CRealTimeView*>(ActiveView())) {
      if (Profile().GetRealTimeChartCount() > 1) return;
      // The chart's stock becomes the current one and the views are told before the switch, so the
      // K-line view comes to the front with the stock already chosen.
      CString code;
      intraday->GetStockCode(code);
      Profile().SetCurrentStockByMarketStkCode(code.GetString(), FALSE);
      UpdateViews(HINT_CURRENT_STOCK);
    }
    ShowViewAndFocus(kGraph);
  });
  // F10: the view left behind is remembered for Esc.
  MapCommand(ID_F10_INFO, [] {
    CStaticDoc* doc = GetStaticDoc();
    if (!doc) return;
    // Recorded before the hand-over, which changes the active view. The runtime class is kept, not
    // the pointer, so the entry stays valid even if the view is destroyed in the meantime.
    if (CView* active = doc->GetActiveView()) doc->ViewHistory().push_back(active->GetRuntimeClass());
    // Reload comes after the switch on both paths of the hand-over, when the page kind is set and
    // the view is in front.
    if (CInfoView* info = HandOver<CInfoView>(kInfo, [](CInfoView* v) { v->SetPageKind(3); })) info->Reload();
  });
  MapUpdateCommandUI(ID_F10_INFO, [](CCmdUI* ui) {
    auto* info = dynamic_cast<CInfoView*>(ActiveView());
    ui->SetCheck(info && info->GetPageKind() == 3 ? 1 : 0);
  });

  // Quote lists, rankings by change and market tabs.
  auto showList = [](int type, const CString& name) {
    // Capturing by reference is sound because HandOver calls the lambda before it returns. The
    // handlers built below must copy their values instead, since they run long after the loops
    // have ended.
    HandOver<CSListView>(kList, [&](CSListView* list) { list->ShowList(type, name, -1, FALSE); });
  };
  for (const CommandValue& c : kListCommands) {
    MapCommand(c.id, [showList, type = c.value] { showList(type, CString()); });
  }
  MapCommand(ID_LIST_FAVOURITES, [showList] { showList(3, CString(LoadStringText(IDS_FAVOURITES))); });
  for (const CommandValue& c : kRankCommands) {
    MapCommand(c.id, [type = c.value] {
      HandOver<CSListView>(kList, [type](CSListView* list) {
        // The sort column is set before the list is shown, so ShowList already runs with the
        // ranking's column. ID_RANK_SZ_A, for example, sorts by column 3 and then shows type 11.
        list->SortByColumn(kChangeColumn);
        list->ShowList(type, CString(), -1, FALSE);
      });
    });
  }
  for (const CommandValue& c : kTabCommands) {
    MapCommand(c.id, [tab = c.value] { HandOver<CSListView>(kList, [tab](CSListView* list) { list->SelectMarketTab(tab); }); });
  }

  // Boards and user groups of the dynamic menus, and a new group.
  MapCommandRange(ID_BOARD_FIRST, ID_BOARD_MORE, [this](UINT id) { OnBoardCommand(id); });
  // The tick compares the item's offset in the range with the index kept by OnBoardCommand: with
  // currentBoard_ at 4, ID_BOARD_FIRST + 4 is ticked. The index starts at -1, so no board is
  // ticked before one is chosen.
  MapUpdateCommandUIRange(ID_BOARD_FIRST, ID_BOARD_MORE, [this](CCmdUI* ui) {
    ui->SetCheck(int(ui->m_nID - ID_BOARD_FIRST) == currentBoard_ ? 1 : 0);
  });
  MapCommandRange(ID_GROUP_FIRST, ID_GROUP_MORE, [this](UINT id) { OnGroupCommand(id); });
  MapCommand(ID_NEW_GROUP, [this] { OnNewGroup(); });

  // Index shortcuts.
  for (const StockCommand& c : kKLineIndices) {
    // ShowCurrentStock takes no stock as an argument, so the profile must hold the new one before
    // it is called.
    MapCommand(c.id, [this, code = c.code] {
      Profile().SetCurrentStock(code, FALSE);
      ShowCurrentStock();
    });
  }
  auto intradayIndex = [](const char* code) {
    // Market codes go through the market lookup; bare codes are found by
    // code alone.
    if (std::strncmp(code, "SHHQ", 4) == 0) {
      Profile().SetCurrentStockByMarketStkCode(code, FALSE);
    } else {
      Profile().SetCurrentStock(code, FALSE);
    }
    // ShowOneIntradayChart sets only the view's own count. The saved count is set here, because
    // the ticks and the enabling of the detail modes read it from the profile.
    Profile().SetRealTimeChartCount(1);
    ShowOneIntradayChart();
  };
  for (const StockCommand& c : kIntradayIndices) {
    MapCommand(c.id, [intradayIndex, code = c.code] { intradayIndex(code); });
  }
  MapCommand(ID_TB_HS_INDEX, [intradayIndex] { intradayIndex("SHHQ000001"); });

  // Commands of the K-line and intraday views: the view is switched to and
  // gets the command itself.
  auto forwardToGraph = [](UINT id) {
    // Posted to the view's own window, so the view handles the command after this handler has
    // returned. Going straight to the view keeps the id from being routed to the frame's mapping
    // of the same command.
    if (CGraphView* view = SwitchTo<CGraphView>(kGraph)) view->PostMessage(WM_COMMAND, id, 0);
  };
  auto askGraph = [](CCmdUI* ui) {
    // The view knows its own period, rights and chart style, so it answers for the item. Without a
    // view the item is enabled, because choosing it is what creates the view.
    if (CGraphView* view = Graph()) {
      view->RunUpdateHandler(ui);
    } else {
      ui->Enable(TRUE);
    }
  };
  for (UINT id : kKLineForwarded) MapCommand(id, [forwardToGraph, id] { forwardToGraph(id); });
  for (UINT id : kKLineAsked) MapUpdateCommandUI(id, askGraph);
  MapCommandRange(ID_KL_TECH_FIRST, ID_KL_TECH_LAST, forwardToGraph);
  MapUpdateCommandUIRange(ID_KL_TECH_FIRST, ID_KL_TECH_LAST, askGraph);
  // Every number from the first id to the last is mapped, named or not, so the ids must stay
  // consecutive, and an id inserted between them is forwarded to the intraday view as well.
  for (UINT id = ID_RT_PREV_STOCK; id <= ID_RT_END; ++id) {
    MapCommand(id, [id] {
      if (CRealTimeView* view = SwitchTo<CRealTimeView>(kRealTime)) view->PostMessage(WM_COMMAND, id, 0);
    });
  }

  // The intraday layout and modes.
  for (const CommandValue& c : kChartCounts) {
    // TRUE sends the command to the intraday view from whatever view is active. The tick goes by
    // the saved count, so it shows even while there is no intraday view.
    MapCommand(c.id, [this, n = c.value] { ShowMultiStockView(n, TRUE); });
    MapUpdateCommandUI(c.id, [n = c.value](CCmdUI* ui) {
      ui->SetCheck(Profile().GetRealTimeChartCount() == n ? 1 : 0);
    });
  }
  MapCommand(ID_TB_MULTI_STOCK, [this] { ShowMultiStockView(9, TRUE); });
  for (const CommandValue& c : kIntradayModes) {
    MapCommand(c.id, [mode = c.value] {
      if (CRealTimeView* view = SwitchTo<CRealTimeView>(kRealTime)) view->SetViewMode(mode);
    });
    MapUpdateCommandUI(c.id, [mode = c.value](CCmdUI* ui) {
      // Without the view both answers are no. With four charts saved, mode 1 stays enabled and
      // modes 2 to 4 are greyed; with one chart all four are enabled.
      CRealTimeView* view = RealTime();
      // The details need the room of a single chart; the price line is
      // there for any layout.
      ui->Enable(view && (mode == 1 || Profile().GetRealTimeChartCount() < 2));
      ui->SetCheck(view && view->GetViewMode() == mode ? 1 : 0);
    });
  }
  for (const CommandValue& c : kSubPanes) {
    MapCommand(c.id, [option = c.value] {
      if (CRealTimeView* view = SwitchTo<CRealTimeView>(kRealTime)) {
        // The sub-pane is toggled in the price-line mode, so a detail mode is left first.
        // GetSubPane holds one option, so at most one of the two items is ticked.
        view->SetViewMode(1);
        view->ToggleSubPane(option);
      }
    });
    MapUpdateCommandUI(c.id, [option = c.value](CCmdUI* ui) {
      CRealTimeView* view = RealTime();
      ui->SetCheck(view && view->GetSubPane() == option ? 1 : 0);
    });
  }
  MapCommand(ID_RT_OVERLAY_TECH, [] {
    if (CRealTimeView* view = SwitchTo<CRealTimeView>(kRealTime)) {
      view->SetViewMode(1);
      view->OpenTechSelector();
    }
  });
  MapUpdateCommandUI(ID_RT_OVERLAY_TECH, [](CCmdUI* ui) {
    CRealTimeView* view = RealTime();
    // Three conditions: the view exists, one chart is saved and the price line is showing. In a
    // detail mode the item is greyed until mode 1 is chosen again.
    ui->Enable(view && Profile().GetRealTimeChartCount() < 2 && view->GetViewMode() == 1);
  });

  // Markets of the multi-sort board.
  auto boardMarket = [](int mode) {
    // Saved whether or not the view can be opened, because the ticks read the mode from the
    // profile. The board then gets the market first, reads its data for it second and is repainted
    // last.
    Profile().SetMultiSortMode(mode);
    HandOver<CMultiSortView>(kMultiSort, [mode](CMultiSortView* view) {
      view->GetBoard().SetMarketMode(mode);
      view->GetBoard().Refresh();
      view->Invalidate();
    });
  };
  for (const CommandValue& c : kBoardMarkets) {
    MapCommand(c.id, [boardMarket, mode = c.value] { boardMarket(mode); });
    MapUpdateCommandUI(c.id, [mode = c.value](CCmdUI* ui) {
      ui->SetCheck(Profile().GetMultiSortMode() == mode ? 1 : 0);
    });
  }
  MapCommand(ID_TB_RANKING, [boardMarket] { boardMarket(0); });

  // Pages of the information view.
  for (const CommandValue& c : kInfoPages) {
    MapCommand(c.id, [kind = c.value] {
      if (CInfoView* info = HandOver<CInfoView>(kInfo, [kind](CInfoView* v) { v->SetPageKind(kind); })) info->Reload();
    });
    if (c.id == ID_INFO_NEWS) continue;
    MapUpdateCommandUI(c.id, [kind = c.value](CCmdUI* ui) {
      // This tick goes by the page the view holds, even while another view is in front. The
      // ID_F10_INFO tick is stricter and needs the information view to be active.
      CInfoView* info = Info();
      ui->SetCheck(info && info->GetPageKind() == kind ? 1 : 0);
    });
  }

  // Dialogs and settings.
  MapCommand(ID_TECH_PARAMETERS, [this] {
    // Whatever the dialog ends with, the chart reads the parameters again.
    if (CommandDialogs().techParameters) CommandDialogs().techParameters(this);
    if (CGraphView* view = Graph()) view->ReloadTechParameters();
    UpdateViews(HINT_CURRENT_STOCK);
  });
  MapCommand(ID_LIST_COLUMNS, [this] {
    // No dialog and any answer but OK both leave the list alone. After OK the grid is rebuilt
    // first and the views get the two hints afterwards, one call for each since a call carries a
    // single hint.
    if (!CommandDialogs().listColumns || CommandDialogs().listColumns(this) != IDOK) return;
    if (CSListView* list = List()) list->ResetGrid();
    UpdateViews(HINT_LIST_CHANGED);
    UpdateViews(HINT_LIST_COLUMNS);
  });
  MapCommand(ID_INDICATOR_SORT, [] {
    if (CSListView* list = List()) list->StartIndicatorSort();
  });
  for (UINT id : {UINT(ID_COLOUR_SCHEME), UINT(ID_TB_SETTINGS)}) {
    MapCommand(id, [this] {
      if (CommandDialogs().colourScheme) CommandDialogs().colourScheme(this);
    });
  }
  // The shared path of the font commands: the saved font presets the dialog, OK saves the choice,
  // and `apply` passes it to a view that is open. Cancel changes nothing. `apply` gets a pointer
  // to a local, valid only during the call.
  auto chooseFont = [this](void (CStProfile::*get)(LOGFONT*) const, void (CStProfile::*set)(const LOGFONT*),
                                     const std::function<void(const LOGFONT*)>& apply) {
    LOGFONT font{};
    (Profile().*get)(&font);
    CFontDialog dlg(&font, CF_SCREENFONTS, nullptr, this);
    if (dlg.DoModal() != IDOK) return;
    dlg.GetCurrentFont(&font);
    (Profile().*set)(&font);
    // Empty for ID_FONT_KLINE_R, which passes null and only saves the font.
    if (apply) apply(&font);
  };
  MapCommand(ID_FONT_SLIST, [chooseFont] {
    chooseFont(&CStProfile::GetFontSListView, &CStProfile::SetFontSListView, [](const LOGFONT* font) {
      // When the list does not exist the font is still saved; the command does not open the view
      // just to set it.
      if (CSListView* list = List()) list->SetListFont(font);
    });
  });
  MapCommand(ID_FONT_BASE, [chooseFont] {
    chooseFont(&CStProfile::GetFontBaseView, &CStProfile::SetFontBaseView, [](const LOGFONT* font) {
      if (auto* base = Find<CBaseView>(kBase)) base->SetTextFont(font);
    });
  });
  MapCommand(ID_FONT_KLINE_R, [chooseFont] { chooseFont(&CStProfile::GetFontKLineR, &CStProfile::SetFontKLineR, nullptr); });
  MapCommand(ID_KLINE_LOCK, [] {
    // The profile holds the state and the view is told what the profile then says, so the tick and
    // the chart agree. The window test covers a view object that has no window.
    Profile().SetKLineLock(!Profile().GetKLineLock());
    CGraphView* view = Graph();
    if (view && ::IsWindow(view->m_hWnd)) view->SetKLineLock(Profile().GetKLineLock());
  });
  MapUpdateCommandUI(ID_KLINE_LOCK, [](CCmdUI* ui) { ui->SetCheck(Profile().GetKLineLock() ? 1 : 0); });
  MapCommand(ID_DRAW_TOOLS, [] {
    Profile().SetDrawToolBar(!Profile().GetDrawToolBar());
    if (CGraphView* view = Graph()) view->ShowDrawToolBar(Profile().GetDrawToolBar());
  });
  MapUpdateCommandUI(ID_DRAW_TOOLS, [](CCmdUI* ui) {
    ui->SetCheck(Profile().GetDrawToolBar() ? 1 : 0);
    // The item can be switched on only from the K-line view, but once on it stays enabled
    // everywhere, so that it can be switched off from any view.
    ui->Enable(Profile().GetDrawToolBar() || ActiveIs(kGraph));
  });
  MapCommand(ID_TECH_SELECT_SHEET, [] {
    if (CGraphView* view = Graph()) view->ShowTechSelectSheet();
  });
  MapCommand(ID_COMPASS, [] {
    ShowViewAndFocus(kGraph);
    // The cast checks that the switch really put the K-line view in front; if it did not, nothing
    // is refreshed.
    if (auto* view = dynamic_cast<CGraphView*>(ActiveView())) view->RefreshCornerPage();
  });

  // Data.
  MapCommand(ID_DOWNLOAD, [this] { OnDownload(); });
  MapCommand(ID_TB_RECEIVE, [this] { OnDownload(); });

  // Programs and files.
  MapCommand(ID_NOTEPAD, [] {
    CommandDialogs().shellExecute(0, "open", "notepad.exe", nullptr, Profile().GetWorkDirectory().c_str(), SW_SHOW);
  });
  MapCommand(ID_CALCULATOR, [] {
    CommandDialogs().shellExecute(0, "open", "calc.exe", nullptr, Profile().GetWorkDirectory().c_str(), SW_SHOW);
  });
  MapCommand(ID_WHATSNEW, [this] {
    // "open" on a document starts whatever program Windows has registered for that kind of file.
    CommandDialogs().shellExecute(m_hWnd, "open", Profile().GetWhatsnewFile().c_str(), nullptr, nullptr, SW_SHOW);
  });

  // Bars: the text labels of the two text tool bars, and the drop-down
  // buttons pressed as commands.
  MapCommand(ID_TOOLBAR_LABELS, [this] {
    // The two bars are toggled together because the tick below reads the main bar alone; toggling
    // one by itself would leave the tick wrong for the other. The labels change the bars' size,
    // hence the new layout.
    mainBar_.ToggleTextLabel(TEXTLABEL_BELOW);
    stockBar_.ToggleTextLabel(TEXTLABEL_RIGHT);
    RecalcLayout();
  });
  MapUpdateCommandUI(ID_TOOLBAR_LABELS, [this](CCmdUI* ui) { ui->SetCheck(mainBar_.IsTextLabelVisible() ? 1 : 0); });
  for (UINT id : {UINT(ID_DROP_SETTING), UINT(ID_DROP_VIEW), UINT(ID_DROP_TECH), UINT(ID_DROP_PERIOD),
                  UINT(ID_DROP_GROUPS), UINT(ID_DROP_BOARDS), UINT(ID_DROP_CLASSIFY)}) {
    MapCommand(id, [this, id] { DropDownAsIfPressed(id); });
  }
  for (UINT bar : {UINT(ID_BAR_MAIN), UINT(ID_BAR_STOCK)}) {
    // Both a click on a button's arrow and the notification made up by DropDownAsIfPressed arrive
    // here.
    MapNotify(bar, int(TBN_DROPDOWN), [this](NMHDR* header, LRESULT* result) { OnToolBarDropDown(header, result); });
  }

  // Full screen and the interface styles.
  MapCommand(ID_FULL_SCREEN, [this] { ToggleFullScreen(); });
  MapUpdateCommandUI(ID_FULL_SCREEN, [this](CCmdUI* ui) { ui->SetCheck(fullScreen_ ? 1 : 0); });
  MapCommand(ID_TRADITIONAL_STYLE, [this] { OnTraditionalStyle(); });
  // This tick and the one of the normal style are opposites, so exactly one shows. Both flags are
  // needed: with traditional_ set but full screen off, the normal style is ticked.
  MapUpdateCommandUI(ID_TRADITIONAL_STYLE, [this](CCmdUI* ui) { ui->SetCheck(InTraditionalFullScreen() ? 1 : 0); });
  MapCommand(ID_NORMAL_STYLE, [this] { OnNormalStyle(); });
  MapUpdateCommandUI(ID_NORMAL_STYLE, [this](CCmdUI* ui) { ui->SetCheck(InTraditionalFullScreen() ? 0 : 1); });

  // The plug-ins' own command table.
  MapCommandRange(ID_PLUGIN_COMMAND_FIRST, ID_PLUGIN_COMMAND_LAST, [](UINT id) {
    if (CHostServices* host = GetHost()) host->ExecPluginCommand(int(id));
  });
  MapUpdateCommandUIRange(ID_PLUGIN_COMMAND_FIRST, ID_PLUGIN_COMMAND_LAST, [](CCmdUI* ui) {
    CHostServices* host = GetHost();
    ui->Enable(host && host->IsPluginCommandEnabled(int(ui->m_nID)));
  });

  // Items that stay enabled and do nothing, and items enabled always.
  for (UINT id : kAcceptedWithoutAction) MapCommand(id, [] {});
  for (UINT id : kAlwaysEnabled) MapUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });

  // The quote list's own commands: the frame says when they apply.
  MapUpdateCommandUI(ID_REMOVE_FROM_LIST, [](CCmdUI* ui) {
    // Type 3 is the favourites and 38 a user group as OnGroupCommand shows it, the two lists this
    // command applies to. With another view in front the item is not touched and keeps the
    // framework's default state.
    if (auto* list = dynamic_cast<CSListView*>(ActiveView())) {
      const int type = list->GetRequestedListType();
      ui->Enable(type == 3 || type == 38);
    }
  });
  MapUpdateCommandUI(ID_ADD_TO_FAVOURITES, [](CCmdUI* ui) {
    // Greyed while the favourites themselves are showing, where there is nothing to add.
    if (auto* list = dynamic_cast<CSListView*>(ActiveView())) ui->Enable(list->GetRequestedListType() != 3);
  });
  MapUpdateCommandUI(ID_GROUP_SETTINGS, [](CCmdUI* ui) {
    if (ActiveIs(kList)) ui->Enable(TRUE);
  });
}

// ---- handlers with the frame's state ------------------------------------------

void CMainFrame::ShowMultiStockView(int n, BOOL toIntraday) {
  if (toIntraday || ActiveIs(kList)) {
    // The count is saved only when the view is there, and before the view lays out its charts.
    // ID_TB_MULTI_STOCK, for example, passes 9 and ends with 9 in both the profile and the view.
    if (CRealTimeView* view = SwitchTo<CRealTimeView>(kRealTime)) {
      Profile().SetRealTimeChartCount(n);
      view->SetChartCount(n);
    }
    return;
  }
  // Reached only without toIntraday and from a view other than the quote list. The page is shown
  // for the user to choose from, and the count is saved even if the menu view could not be opened.
  if (auto* menu = SwitchTo<CQLStyleMenuView>(kMenuView)) menu->ShowMenuPage(kMultiStockPage);
  Profile().SetRealTimeChartCount(n);
}

void CMainFrame::OnBoardCommand(UINT id) {
  // The index is taken before the chooser runs, so that a cancelled
  // chooser leaves the overflow item ticked.
  currentBoard_ = int(id - ID_BOARD_FIRST);
  std::string name;
  if (id == ID_BOARD_MORE) {
    if (!CommandDialogs().chooseDomain || !CommandDialogs().chooseDomain(this, 1, name)) return;
  } else {
    CDomainContainer& boards = AfxGetTradeDomainContainer();
    // The menu entry may point past the boards now in the container, and ElementAt must not be
    // called then. The command range keeps the index from being negative.
    if (currentBoard_ >= boards.GetSize()) return;
    // Container names are in the code page and are converted for display; the chooser's name is
    // taken as it was returned.
    name = wp::FromCodePage(boards.ElementAt(currentBoard_).GetName().c_str());
  }
  HandOver<CSListView>(kList, [&](CSListView* list) { list->ShowList(4, CString(name.c_str()), -1, FALSE); });
}

void CMainFrame::OnGroupCommand(UINT id) {
  std::string name;
  if (id == ID_GROUP_MORE) {
    // Kind 2 asks for groups, where the boards pass 1. A cancelled chooser returns before
    // currentGroup_ is set, so the group shown last stays the current one.
    if (!CommandDialogs().chooseDomain || !CommandDialogs().chooseDomain(this, 2, name)) return;
  } else {
    CDomainContainer& groups = AfxGetPlateStockContainer();
    const int index = int(id - ID_GROUP_FIRST);
    if (index >= groups.GetSize()) return;
    name = wp::FromCodePage(groups.ElementAt(index).GetName().c_str());
  }
  currentGroup_ = name;
  // Type 38 is what later tells ID_REMOVE_FROM_LIST that stocks may be taken out of this list.
  HandOver<CSListView>(kList, [&](CSListView* list) { list->ShowList(38, CString(name.c_str()), -1, FALSE); });
}

void CMainFrame::OnNewGroup() {
  CSaveBoardNameDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  // The dialog hands the name back through the profile, so it is read only after OK. It stays in
  // the code page for the container and is converted just for the broadcast.
  const std::string name = AfxGetProfile().GetPlateName().c_str();
  CDomainContainer& plates = AfxGetPlateStockContainer();
  plates.AddDomain(name.c_str());
  // Written to the file before the broadcast, so that a receiver that reads the file in answer
  // already finds the new group.
  plates.Store(AfxGetProfile().GetStkPlateFile());
  BroadcastBoardStockChanged(m_hWnd, wp::FromCodePage(name.c_str()).c_str());
  AfxMessageBox(kGroupCreated);
}

void CMainFrame::OnDownload() {
  if (Profile().GetOffline() || !Profile().GetSignedOn()) {
    AfxMessageBox(kOfflineDownload);
    return;
  }
  // The handle is not cleared when the dialog goes away, so IsWindow decides: a living dialog is
  // brought back instead of a second one being opened, and a dead or null handle falls through to
  // a new one.
  if (::IsWindow(downloadDialog_)) {
    ::ShowWindow(downloadDialog_, SW_RESTORE);
    return;
  }
  CWnd* dlg = CommandDialogs().downloadDialog ? CommandDialogs().downloadDialog(this) : nullptr;
  if (!dlg || !::IsWindow(dlg->m_hWnd)) return;
  downloadDialog_ = dlg->m_hWnd;
  dlg->CenterWindow(this);
  // The flags drop position, size and stacking order, so the call only shows the window. It is
  // centred before that and does not jump on the screen.
  dlg->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// ---- tool-bar drop-downs ---------------------------------------------------------

void CMainFrame::DropDownAsIfPressed(UINT buttonId) {
  const DropDown* drop = DropDownOf(buttonId);
  if (!drop) return;
  CToolBar& bar = drop->bar == ID_BAR_MAIN ? static_cast<CToolBar&>(mainBar_) : static_cast<CToolBar&>(stockBar_);
  NMTOOLBAR nm{};
  nm.hdr.hwndFrom = bar.m_hWnd;
  // OnToolBarDropDown compares this id with the bar in the table, so it must be the real control
  // id of the bar. The button's rectangle is left empty, since the handler works out the position
  // itself.
  nm.hdr.idFrom = UINT_PTR(bar.GetDlgCtrlID());
  nm.hdr.code = TBN_DROPDOWN;
  nm.iItem = int(buttonId);
  // Sent, not posted: `nm` lives on this stack frame and must last until the handler is done,
  // which is after the menu has closed.
  SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

void CMainFrame::OnToolBarDropDown(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<NMTOOLBAR*>(header);
  const DropDown* drop = DropDownOf(UINT(nm->iItem));
  // A button is served only on the bar the table gives it; the same id reported by the other bar
  // is ignored.
  if (!drop || drop->bar != UINT(header->idFrom)) return;
  CToolBar& bar = drop->bar == ID_BAR_MAIN ? static_cast<CToolBar&>(mainBar_) : static_cast<CToolBar&>(stockBar_);
  CMenu menu;
  // Loaded afresh for each opening, so entries the frame adds while the menu is open do not pile
  // up from one time to the next.
  if (!menu.LoadMenu(drop->menu)) return;
  if (CMenu* popup = menu.GetSubMenu(0)) {
    POINT at{};
    GetDropDownMenuPos(at, &bar, drop->button, popup);
    // The frame owns the menu: it fills the dynamic entries and gets the
    // command chosen.
    popup->TrackPopupMenu(0, at.x, at.y, this);
  }
  // TrackPopupMenu returns once the menu has closed, so the menu can go now. The pop-up belongs to
  // it and must not be used after this.
  menu.DestroyMenu();
}

void CMainFrame::GetDropDownMenuPos(POINT& pos, CToolBar* bar, UINT buttonId, CMenu* menu) {
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  CRect button;
  if (bar) {
    const int index = bar->CommandToIndex(buttonId);
    // An id that is not on the bar gives -1 and leaves the rectangle empty, so the menu then opens
    // by the bar's own top left corner.
    if (index >= 0) bar->GetItemRect(index, &button);
    bar->ClientToScreen(&button);
  }
  // The height the menu will take: its items and separators.
  int expected = screenHeight / 4;
  // An estimate of 5 pixels for the border, 19 for an item and 9 for a separator, whose id is 0.
  // Three items and a separator give 5 + 57 + 9 = 71. A sub-menu's id is not 0, so it counts as an
  // item. Without a menu a quarter of the screen is assumed.
  if (menu && menu->GetSafeHmenu()) {
    expected = 5;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) expected += menu->GetMenuItemID(i) == 0 ? 9 : 19;
  }
  int offset = button.Height();
  for (int i = 0; bar && i < bar->GetCount(); ++i) {
    // The low word holds the button's style, the high word its state. Style 0 is a plain push
    // button; the first one gives its width as the offset, and the height of the pressed button
    // serves when there is none.
    if ((bar->GetButtonStyle(i) & 0xFFFF) != 0) continue;
    CRect plain;
    bar->GetItemRect(i, &plain);
    offset = plain.Width();
    break;
  }
  pos.x = button.left + offset;
  pos.y = button.bottom + 1;
  // On a screen 768 high, a button from 716 to 740 leaves 768 - 740 - 2 = 26 below, too little for
  // 71, and 714 above, so y becomes 715. When neither side has the room, y stays below the button.
  if (screenHeight - button.bottom - 2 < expected && button.top - 2 >= expected) pos.y = button.top - 1;
}
