/*
 * Runs the terminal's main window, from creating its bars and timers to saving its state on close.
 * OnCreate builds the menu bar, tool bars and status bar and starts three timers; from then on
 * OnTimer drives the clock and reconnection, the updater start and the subscription passes. Keys
 * are seen first in PreTranslateMessage, which goes back a view or opens the quick search, whose
 * choice returns through ChooseQuickSearchLine. The profile carries the offline, sign-on,
 * reconnect and current-stock state between these paths. The destructor withdraws the frame from
 * the host and the network service.
 */
#include "main_frame.h"

#include <algorithm>
#include <cstring>

#include "child_frames.h"
#include "clock.h"
#include "command_registry.h"
#include "command_toolbar.h"
#include "connect_dlg.h"
#include "domain.h"
#include "exit_dialogs.h"
#include "message_box.h"
#include "popup_notices.h"
#include "profile.h"
#include "quick_search_dlg.h"
#include "server_config.h"
#include "shell_views.h"
#include "shortcut_command.h"
#include "static_doc.h"
#include "stock_chart_host_wnd.h"
#include "stock_container.h"
#include "terminal_app.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "terminal_resources.h"
#include "text_codec.h"
#include "updater_launch.h"
#include "user_account.h"
#include "window_broadcast.h"

IMPLEMENT_DYNCREATE(CMainFrame, CGuiMDIFrame)

namespace {

using quill::settings::GetServerConfig;

// Set by the constructor and cleared by the destructor if it still names that frame, so
// GetMainFrame can return null and its callers have to allow for it.
CMainFrame* g_mainFrame = nullptr;

constexpr UINT kProfileTextColour = 25;
constexpr UINT kProfileBackColour = 15;
constexpr COLORREF kOfflineColour = RGB(255, 128, 0);

// Null when there is no application object or it is of another class; callers test the result
// before touching the exit mode.
CTerminalApp* App() { return dynamic_cast<CTerminalApp*>(AfxGetApp()); }

// Asks the host for a service and returns a reference the caller has to release, or null when
// there is no host or the answer is not S_OK. T must be the interface that iid names: the void
// pointer is cast without a check.
template <class T>
T* QueryFromHost(const GUID& service, const IID& iid) {
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->QueryService(service, iid, &p) != S_OK) return nullptr;
  return static_cast<T*>(p);
}

// The caller owns the reference; SubscriptionPass takes one for each pass and releases it at the
// end.
ISubscriptionCollector* Collector() {
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector, &p) != S_OK) {
    return nullptr;
  }
  return static_cast<ISubscriptionCollector*>(p);
}

}  // namespace

CMainFrame* GetMainFrame() { return g_mainFrame; }

CMainFrame* CreateMainFrame() {
  auto* frame = static_cast<CMainFrame*>(RUNTIME_CLASS(CMainFrame)->CreateObject());
  if (!frame) return nullptr;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return nullptr;
  return frame;
}

CMainFrame::CMainFrame() {
  g_mainFrame = this;
  MapCommands();
}

// Takes back what others hold of this frame before its members go: the network sink, the host's
// frame pointer and the two group callbacks. The windows of the plug-in bars are closed in
// DestroyWindow; the bar objects live on until they are deleted here.
CMainFrame::~CMainFrame() {
  if (INetAsyncRequest* request = GetNetRequest()) request->RemoveNotifySink(this);
  if (CHostServices* host = GetHost()) {
    host->SetFrame(nullptr);
    host->StockGroups().SetBroadcaster(nullptr);
    host->StockGroups().SetPlateNameAsker(nullptr);
  }
  if (windowMenu_) ::DestroyMenu(windowMenu_);
  if (groups_) groups_->Release();
  for (CCommandToolBar* bar : pluginBars_) delete bar;
  pluginBars_.clear();
  if (g_mainFrame == this) g_mainFrame = nullptr;
  SetMainFrameWindow(0);
}

// ---- creation ---------------------------------------------------------------

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  // The skinned branch registers its own window class and returns without calling the base class,
  // so a style wanted in both looks has to be set in both branches.
  if (skin_) {
    cs.style &= ~FWS_ADDTOTITLE;
    cs.style |= WS_CLIPCHILDREN | WS_MAXIMIZE;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr,
                                       ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)));
    return TRUE;
  }
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return CGuiMDIFrame::PreCreateWindow(cs);
}

// The frame makes its own window menu once and uses it when the caller passes none, as
// OnCreateClient does. It stays the frame's property and is destroyed in the destructor.
BOOL CMainFrame::CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu) {
  if (!windowMenu_) windowMenu_ = ::CreatePopupMenu();
  CMenu* menu = windowMenu ? windowMenu : CMenu::FromHandle(windowMenu_);
  return CGuiMDIFrame::CreateClient(cs, menu);
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) { return CreateClient(cs, nullptr); }

// Returning -1 abandons the window. The base class goes first so that there is a window to put
// bars on, the bars come before docking, and the host learns of the frame last, when bars, quick
// search and timers are in place.
int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CGuiMDIFrame::OnCreate(cs) == -1) return -1;
  // Missing skin images are no reason to fail: the frame goes on without a skin. This has to be
  // settled before CreateBars, which reads the flag to dress the menu bar and the main tool bar.
  if (skin_ && !LoadSkinImages()) skin_ = false;
  // The window system sums the frame again now that the skin is known: its
  // own border, or the window manager's frame without it.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!CreateBars()) return -1;

  // The quick search waits, hidden, for the first key over a view.
  if (!quickSearch_) {
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    quickSearch_ = new CQuickSearchDlg(client, this);
    if (!quickSearch_->CreatePopup()) return -1;
    // The callback holds a plain pointer to the frame; DestroyWindow deletes the dialog, and the
    // callback with it, while the frame still exists.
    quickSearch_->SetChooser([this](bool selected, DWORD tag, bool control) {
      ChooseQuickSearchLine(selected, tag, control);
    });
    quickSearch_->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW | SWP_NOZORDER);
  }

  // The frame has to allow docking first, then each bar, before DockControlBar can place one.
  EnableDocking(CBRS_ALIGN_ANY);
  viewBar_.EnableDocking(CBRS_ALIGN_ANY);
  stockBar_.EnableDocking(CBRS_ALIGN_ANY);
  periodBar_.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&viewBar_, ID_DOCKBAR_LEFT);
  DockControlBar(&periodBar_, ID_DOCKBAR_TOP);
  ShowControlBar(&mainBar_, TRUE);
  ShowControlBar(&stockBar_, FALSE);
  ShowControlBar(&viewBar_, FALSE);
  ShowControlBar(&periodBar_, FALSE);

  clockTimer_ = SetTimer(IDT_CLOCK, 1000, nullptr);
  updaterTimer_ = SetTimer(IDT_UPDATER_START, 1000, nullptr);
  // Subscriptions are gathered ten times a second, while the other two timers tick once a second.
  subscribeTimer_ = SetTimer(IDT_SUBSCRIBE, 100, nullptr);

  WriteInstanceWindow(m_hWnd);
  SetMainFrameWindow(m_hWnd);
  if (CHostServices* host = GetHost()) {
    host->SetFrame(this);
    // The groups service announces changed plates and favourites from the
    // main frame down, as the frame's own group commands do.
    const HWND frame = m_hWnd;
    host->StockGroups().SetBroadcaster([frame](const char* name) {
      // The lambda keeps the window handle, not the frame, and compares it with the current main
      // window, so a call that comes when the main window is gone or is another one announces
      // nothing. A null name is sent as an empty one.
      CWnd* main = AfxGetMainWnd();
      if (main && main->m_hWnd == frame) BroadcastBoardStockChanged(frame, wp::FromCodePage(name ? name : "").c_str());
    });
    // A plate made of a list's stocks (新建板块) is named in the shell's
    // dialog, which refuses an empty name and one already used.
    host->StockGroups().SetPlateNameAsker([](HWND parent, std::string& name) {
      CSaveBoardNameDlg dlg(CWnd::FromHandle(parent));
      if (dlg.DoModal() != IDOK) return false;
      // The dialog stored the name in the profile already converted to the code page; taking it
      // from there spares a second conversion.
      name = AfxGetProfile().GetPlateName().c_str();
      return true;
    });
  }
  return 0;
}

// Any FALSE from here makes OnCreate give up the window. The status bar comes last, and
// LayOutStatusBar needs its five indicators set before it can size them.
BOOL CMainFrame::CreateBars() {
  if (InitMenu(IDR_MENUBAR) == -1) return FALSE;
  coolMenus_.Install(this);
  for (UINT toolbar : {IDR_TOOLBAR_MENU1, IDR_TOOLBAR_VIEW, IDR_TOOLBAR_PERIOD, IDR_TOOLBAR_STOCK, IDR_TOOLBAR_MENU2}) {
    coolMenus_.LoadToolbar(toolbar);
  }
  m_wndMenuBar.SetDlgCtrlID(ID_BAR_MENU);
  m_wndMenuBar.SetWindowText(CString(LoadStringText(IDS_MENU_BAR)));
  if (skin_) {
    m_wndMenuBar.SetBackAndTitle(skinTitle_, TRUE);
    m_wndMenuBar.SetCaptionButtons(skinButtons_, skinCloseChild_);
  }

  mainBar_.SetBigIconShow(TRUE);
  if (skin_) mainBar_.SetBackDraw(skinToolBack_);
  if (!mainBar_.CreateTextToolBar(this, ID_BAR_MAIN, IDR_TOOLBAR_MAIN, -1, -1, TEXTLABEL_RIGHT, 0x8C00,
                                  0x504028B4)) {
    return FALSE;
  }
  mainBar_.SetWindowText(CString(LoadStringText(IDS_MAIN_TOOLBAR)));
  // The ranking menu opens from the bar itself; the other arrows ask the
  // frame, which fills their menus.
  mainBar_.SetButtonDropDown(34881, IDR_MENU_RANKING);
  for (UINT id : {34291u, 32788u, 34292u, 34293u}) mainBar_.SetButtonDropDown(id);

  if (!viewBar_.CreateEx(this, TBSTYLE_FLAT, 0x50402834, CRect(0, 0, 0, 0), ID_BAR_VIEW) ||
      !viewBar_.LoadToolBar(IDR_TOOLBAR_VIEW)) {
    return FALSE;
  }
  viewBar_.SetWindowText(CString(LoadStringText(IDS_VIEW_TOOLBAR)));
  if (!periodBar_.CreateEx(this, TBSTYLE_FLAT, 0x50402834, CRect(0, 0, 0, 0), ID_BAR_PERIOD) ||
      !periodBar_.LoadToolBar(IDR_TOOLBAR_PERIOD)) {
    return FALSE;
  }
  periodBar_.SetWindowText(CString(LoadStringText(IDS_PERIOD_TOOLBAR)));

  if (!stockBar_.CreateTextToolBar(this, ID_BAR_STOCK, IDR_TOOLBAR_STOCK, -1, -1, TEXTLABEL_RIGHT, 0x8C00,
                                   0x504028B4)) {
    return FALSE;
  }
  stockBar_.SetWindowText(CString(LoadStringText(IDS_STOCK_TOOLBAR)));
  for (UINT id : {34301u, 34300u, 32837u}) stockBar_.SetButtonDropDown(id);

  if (!status_.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_BAR_STATUS)) return FALSE;
  const UINT panes[5] = {1, 1, 1, 1, 2};
  status_.SetIndicators(panes, 5);
  status_.SetTextColor(AfxGetProfile().GetColor(kProfileTextColour));
  status_.SetBkColor(AfxGetProfile().GetColor(kProfileBackColour));
  LayOutStatusBar();
  return TRUE;
}

// Shares the frame's width among the five panes: a quarter for each of the three index panes, a
// sixth for the market total and the rest, less 3, for the clock. A width of 1200 gives 300, 300,
// 300, 200 and 97. The second argument is the number of items, and it has to agree with what the
// ticker fills in: four for an index pane, two for the total. OnSize can arrive before the bar
// exists, hence the window test.
void CMainFrame::LayOutStatusBar() {
  if (!status_.m_hWnd) return;
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width();
  status_.SetPaneInfo(0, 4, EXTPANE_SUNKEN, nullptr, w / 4, FALSE);
  status_.SetPaneInfo(1, 4, EXTPANE_SUNKEN, nullptr, w / 4, FALSE);
  status_.SetPaneInfo(2, 4, EXTPANE_SUNKEN, nullptr, w / 4, FALSE);
  status_.SetPaneInfo(3, 2, EXTPANE_PLAIN, nullptr, w / 6, FALSE);
  status_.SetPaneInfo(4, 1, EXTPANE_CENTRED, nullptr, w - w / 6 - w / 4 - w / 4 - w / 4 - 3, TRUE);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CGuiMDIFrame::OnSize(type, cx, cy);
  LayOutStatusBar();
}

// A placement with a nonzero showCmd is applied once and overrides the caller's show value.
// Clearing showCmd afterwards lets later activations follow their argument again.
void CMainFrame::ActivateFrame(int show) {
  if (m_placement.showCmd != 0) {
    m_placement.length = sizeof(m_placement);
    SetWindowPlacement(&m_placement);
    CGuiMDIFrame::ActivateFrame(int(m_placement.showCmd));
    m_placement.showCmd = 0;
    return;
  }
  CGuiMDIFrame::ActivateFrame(show);
}

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  if (m_MdiTabbed.m_hWnd) m_MdiTabbed.UpdateWindows();
  // A window opened or chosen while notices show would lie under them at
  // the bottom right: they go, unread, and come again at the next start.
  CWnd* active = MDIGetActive();
  HWND child = active ? active->m_hWnd : HWND(0);
  // Title updates also come while the same child stays active; comparing with the remembered child
  // keeps the notices open then. When the last child closes, the handle is 0 and they stay too.
  if (child && child != activeChild_ && notices_) notices_->CloseWindows();
  activeChild_ = child;
  std::string product = CUserAccountStore::GetProductName();
  // The title uses the first line of the product name; without a line break find gives npos and
  // the whole name is kept.
  product = product.substr(0, product.find('\n'));
  if (addToTitle && !product.empty()) SetWindowText(product.c_str());
}

// ---- close ------------------------------------------------------------------

BOOL CMainFrame::ConfirmExit() {
  // OK and restart set the application's exit mode and let the close go on. Any other result,
  // Cancel included, leaves the mode as it was, and OnClose returns before it has changed or saved
  // anything.
  CExitConfirmDlg dlg(this);
  const INT_PTR r = dlg.DoModal();
  CTerminalApp* app = App();
  if (r == IDOK) {
    if (app) app->m_nExitMode = EXITMODE_NORMAL;
    return TRUE;
  }
  if (r == CExitConfirmDlg::IDC_RESTART) {
    if (app) app->m_nExitMode = EXITMODE_RESTART;
    return TRUE;
  }
  return FALSE;
}

// Full screen is left before anything is read, so the bar states and the placement saved below
// belong to the window outside it. The base class comes last, since saving needs the windows still
// alive.
void CMainFrame::OnClose() {
  CTerminalApp* app = App();
  if (app && app->m_bAskBeforeExit && !ConfirmExit()) return;
  if (fullScreen_) ToggleFullScreen();
  // A hidden frame would report its bars as invisible too, so the values saved earlier are kept in
  // that case.
  if (IsWindowVisible()) {
    if (CWinApp* winApp = AfxGetApp()) {
      winApp->WriteProfileInt("termmainBar", "MainBar", mainBar_.IsWindowVisible() ? 1 : 0);
      winApp->WriteProfileInt("termmainBar", "SListBar", stockBar_.IsWindowVisible() ? 1 : 0);
      winApp->WriteProfileInt("termmainBar", "ViewBar", viewBar_.IsWindowVisible() ? 1 : 0);
      winApp->WriteProfileInt("termmainBar", "PeriodBar", periodBar_.IsWindowVisible() ? 1 : 0);
    }
    WINDOWPLACEMENT wp{};
    wp.length = 44;
    GetWindowPlacement(&wp);
    wp.flags = IsZoomed() ? WPF_RESTORETOMAXIMIZED : 0;
    AfxGetProfile().SetWindowPlacement(&wp);
  }
  // The clock and subscription passes stop before the base class closes the window. Zeroing the
  // ids keeps a second close from killing the timers again.
  if (clockTimer_) KillTimer(IDT_CLOCK);
  if (subscribeTimer_) KillTimer(IDT_SUBSCRIBE);
  clockTimer_ = subscribeTimer_ = 0;
  CGuiMDIFrame::OnClose();
}

// Closes the windows that belong to the frame but may lie outside it, then lets the base class
// destroy the frame itself. The bar objects stay in pluginBars_ for the destructor to delete.
BOOL CMainFrame::DestroyWindow() {
  for (CCommandToolBar* bar : pluginBars_) {
    // A floating bar lives in a tool window of its own, which goes with it.
    if (CWnd* floating = bar->m_pFloatFrame) {
      // Cleared before the floating window goes, so the bar is not left with a pointer to it.
      bar->m_pFloatFrame = nullptr;
      floating->DestroyWindow();
    }
    if (bar->m_hWnd) bar->DestroyWindow();
  }
  // The record is cleared if it still names this window; one that names another window is left
  // alone.
  if (ReadInstanceWindow() == m_hWnd) WriteInstanceWindow(0);
  if (quickSearch_) {
    quickSearch_->DestroyWindow();
    delete quickSearch_;
    quickSearch_ = nullptr;
  }
  notices_.reset();
  return CGuiMDIFrame::DestroyWindow();
}

// ---- timers -----------------------------------------------------------------

void CMainFrame::OnTimer(UINT_PTR id) {
  switch (id) {
    case IDT_CLOCK:
      OnClockTimer();
      return;
    case IDT_UPDATER_START:
      // The timer keeps asking each second until the user is online and signed on, then stops for
      // good. It stops even when a toast has been shown and StartUpdater is not called.
      if (AfxGetProfile().GetOffline() == 0 && AfxGetProfile().GetSignedOn() != 0) {
        KillTimer(IDT_UPDATER_START);
        updaterTimer_ = 0;
        if (!toastShown_) StartUpdater(TRUE, TRUE);
      }
      return;
    case IDT_SUBSCRIBE:
      SubscriptionPass();
      return;
    default:
      CGuiMDIFrame::OnTimer(id);
  }
}

// Shows the market's time, not the local clock's, or the offline word in its own colour. The pane
// is invalidated and painted at once, so the seconds do not wait for the next paint.
void CMainFrame::SetClockPane(BOOL offline) {
  if (!status_.m_hWnd) return;
  if (offline) {
    status_.SetPaneItemInfo(4, 0, "脱机", kOfflineColour);
  } else {
    const quill::mkt::CivilTime now = wp::MarketNow();
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", now.hour, now.minute, now.second);
    status_.SetPaneItemInfo(4, 0, text, AfxGetProfile().GetColor(kProfileTextColour));
  }
  CRect pane;
  if (status_.GetPaneRect(4, &pane)) status_.InvalidateRect(&pane, FALSE);
  status_.UpdateWindow();
}

// One service that is not connected is enough for TRUE. With no configured service types or no
// network object the answer is TRUE as well, since nothing can be called connected.
BOOL CMainFrame::IsAnyServiceDown() {
  const auto& types = GetServerConfig().m_serverTypes;
  INetAsyncRequest* request = GetNetRequest();
  if (types.empty() || !request) return TRUE;
  for (int id : types) {
    if (!request->IsServiceConnected(id)) return TRUE;
  }
  return FALSE;
}

void CMainFrame::ReconnectServices() {
  INetAsyncRequest* request = GetNetRequest();
  if (!request) return;
  for (int id : GetServerConfig().m_serverTypes) {
    // Services in any other state are left alone. The text is there for the call to fill and is
    // dropped, so a failed attempt shows no message from here.
    if (request->GetServiceState(id) == 1) {
      std::string text;
      request->ConnectQuoteService(id, &text);
    }
  }
}

// Gathers the facts of this second into a ClockTick, lets reconnect_ decide and then carries out
// its answers. The three actions are separate, so one tick can draw the pane, open the connect
// dialog and reconnect the services.
void CMainFrame::OnClockTimer() {
  CStProfile& profile = AfxGetProfile();
  ClockTick tick;
  tick.offline = profile.GetOffline() != 0;
  tick.signedOn = profile.GetSignedOn() != 0;
  tick.anyServiceDown = IsAnyServiceDown();
  tick.connectDialogVisible = ::IsWindow(connectDialog_) && ::IsWindowVisible(connectDialog_);
  tick.tickCount = GetTickCount();
  // The state makes a round trip through the profile because OnNetNotify writes it there between
  // ticks. Without this load a server's disconnect notice would be overwritten by the store that
  // follows.
  reconnect_.state = profile.GetReconnectState();
  ClockActions a = reconnect_.OnClockTick(tick);
  profile.SetReconnectState(reconnect_.state);
  SetClockPane(a.showOffline);
  if (a.openConnectDialog) OnReconnect();
  if (a.reconnect) ReconnectServices();
}

void CMainFrame::OnReconnect() {
  // Working offline, both commands come here: connecting from offline mode
  // is left to a new start, and the command must not repost itself.
  if (AfxGetProfile().GetOffline()) return;
  // The handle is kept after the dialog closes, so it has to be asked whether it is still a
  // window. An open dialog is brought back instead of a second one being made.
  if (::IsWindow(connectDialog_)) {
    ::ShowWindow(connectDialog_, SW_RESTORE);
    return;
  }
  auto* dlg = new CConnectDlg(this);
  if (!dlg->Create(CConnectDlg::IDD, this)) {
    // The object is deleted by hand here because Create failed; once it has succeeded, the frame
    // keeps nothing but the window handle.
    delete dlg;
    return;
  }
  connectDialog_ = dlg->m_hWnd;
  dlg->CenterWindow(this);
  dlg->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Kinds other than a disconnect are ignored. The text is copied to the heap because the caller's
// buffer may be gone when the posted message arrives; nothing here keeps the pointer, so the
// handler of WM_SHOW_NET_NOTICE has to delete the string.
void CMainFrame::OnNetNotify(int notifyKind, int, const char* text, int, int) {
  if (notifyKind != NETNOTIFY_DISCONNECT) return;
  AfxGetProfile().SetReconnectState(RECONNECT_SERVER_NOTICE);
  // The box waits until the network processing that brought the notice
  // has returned.
  PostMessage(WM_SHOW_NET_NOTICE, 0, LPARAM(new std::string(text ? text : "")));
}

// ---- ticker and subscriptions -----------------------------------------------

void CMainFrame::UpdateIndexTicker() {
  // Panes and items keep the numbering of ComputeIndexTicker, so pane 0 item 1 is the Shanghai
  // price. A pane not found is skipped and goes on showing its last figures.
  if (!status_.m_hWnd) return;
  const COLORREF colour = AfxGetProfile().GetColor(kProfileTextColour);
  TickerPanes panes = ComputeIndexTicker(AfxGetStockContainer(), colour);
  for (int p = 0; p < 4; ++p) {
    if (!panes.pane[p].found) continue;
    for (int i = 0; i < panes.pane[p].itemCount; ++i) {
      status_.SetPaneItemInfo(p, i, panes.pane[p].items[i].text.c_str(), panes.pane[p].items[i].colour);
    }
  }
  // The bar paints the panes whose items changed with the next frame.
}

// Adds the ticker's stocks to the running pass. TRUE means that some were added; SubscriptionPass
// uses it to decide on the commit.
BOOL CMainFrame::CollectSubscriptions(ISubscriptionCollector* collector, int param) {
  INetAsyncRequest* request = GetNetRequest();
  if (!request || AfxGetProfile().GetOffline() || !collector) return FALSE;
  // The frame's window is registered once, and before the sign-on test below, so it happens even
  // on a pass that then returns FALSE.
  if (!receiverRegistered_) {
    const int keys[1] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
    receiverRegistered_ = true;
  }
  // Before the sign-on the service knows none of its data sets and drops
  // the ticker's stocks, and the collector hands an unchanged set over only
  // once more: a start from the static-data cache, which has these stocks
  // before the log-in, would never subscribe them.
  if (!AfxGetProfile().GetSignedOn()) return FALSE;
  auto* receiver = QueryFromHost<IStkReceiver>(SID_StkReceiver, IID_IStkReceiver);
  if (!receiver) return FALSE;
  std::vector<IStockObject*> stocks;
  for (const char* code : kTickerCodes) {
    CStockInfo info;
    // A code the container does not know yet is skipped and tried again on the next pass, so the
    // set can grow as the stock data arrives.
    if (!AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info)) continue;
    if (IStockObject* stock = receiver->GetStockById(info.GetStkID())) stocks.push_back(stock);
  }
  receiver->Release();
  if (stocks.empty()) return FALSE;
  collector->AddStocks(param, int(stocks.size()), stocks.data(), 7, 0);
  return TRUE;
}

void CMainFrame::SubscriptionPass() {
  IDataSubscription* view = nullptr;
  // A plug-in window's face is only borrowed: its Release would delete the
  // tool.
  bool borrowed = false;
  CStaticDoc* doc = GetStaticDoc();
  CView* active = doc ? doc->GetActiveView() : nullptr;
  // An active view of the static document comes first; a plug-in window is asked when there is
  // none. A view of another class than these leaves view null, and the pass goes on with the
  // plug-ins and the ticker.
  if (active) {
    if (active->IsKindOf(RUNTIME_CLASS(CGraphView)) || active->IsKindOf(RUNTIME_CLASS(CRealTimeView)) ||
        active->IsKindOf(RUNTIME_CLASS(CMultiSortView)) || active->IsKindOf(RUNTIME_CLASS(CTradeAnalysisView)) ||
        active->IsKindOf(RUNTIME_CLASS(CSListView))) {
      view = ViewFace<IDataSubscription>(active, IID_IDataSubscription);
    }
  } else if (auto* child = dynamic_cast<CMDIChildFrame*>(MDIGetActive())) {
    if (IPluginWindow* window = child->GetView()) {
      void* p = nullptr;
      if (window->QueryInterface(IID_IDataSubscription, &p) == S_OK) view = static_cast<IDataSubscription*>(p);
      borrowed = true;
    }
  }
  ISubscriptionCollector* collector = Collector();
  if (!collector) {
    // This early return has to give back the view's reference as well, except for a borrowed one.
    if (view && !borrowed) view->Release();
    return;
  }
  // The view, the plug-ins and the frame add their stocks between Begin and Commit. The commit
  // follows when the view was asked or the frame added stocks of its own.
  collector->Begin();
  bool subscribed = false;
  if (view) {
    view->SubscribeData(collector, 0);
    if (!borrowed) view->Release();
    subscribed = true;
  }
  if (CHostServices* host = GetHost()) host->CollectPluginSubscriptions(collector);
  const BOOL own = CollectSubscriptions(collector, 0);
  if (own || subscribed) collector->Commit();
  collector->Release();
}

// ---- keys -------------------------------------------------------------------

BOOL CMainFrame::GoBackView() {
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return FALSE;
  // While the chart shows its info window or day dialog, the step back is refused and the history
  // stays untouched.
  if (auto* graph = dynamic_cast<CGraphView*>(doc->GetActiveView())) {
    if (graph->IsInfoWndShown() || graph->IsDayDlgShown()) return FALSE;
  }
  CRuntimeClass* back = nullptr;
  // The latest entry is taken first and removed before its view is shown, so one entry serves for
  // one step back. With an empty history the way leads to the home view: the menu view in
  // traditional style, otherwise the info view's home page.
  if (!doc->ViewHistory().empty()) {
    back = doc->ViewHistory().back();
    doc->ViewHistory().pop_back();
  }
  if (back) {
    doc->ShowView(back, FALSE);
    if (CView* v = doc->FindView(back)) v->SetFocus();
    return TRUE;
  }
  if (traditional_) {
    ShowViewAndFocus(RUNTIME_CLASS(CQLStyleMenuView));
  } else {
    ShowViewAndFocus(RUNTIME_CLASS(CInfoView));
    if (CInfoView* info = FindViewOf<CInfoView>(RUNTIME_CLASS(CInfoView))) info->ShowHomePage();
  }
  return TRUE;
}

// Sees messages before they are dispatched; TRUE swallows one, the base class handles the rest.
// Escape does not return early: it leaves full screen if needed, goes back a view and then falls
// through to the tests below.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_MOUSEMOVE) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    OnMouseMoveTraditional(CPoint(cursor));
  }
  // Keys typed into a dialog or another window of its own are that window's.
  CWnd* target = CWnd::FromHandle(msg->hwnd);
  const bool inFrame = target && (target == this || IsChild(target));
  if (msg->message == WM_KEYDOWN && inFrame) {
    const UINT key = UINT(msg->wParam);
    if (key == VK_ESCAPE) {
      if (fullScreen_ && !traditional_) ToggleFullScreen();
      GoBackView();
    }
    // Read after the Escape handling, since GoBackView may just have changed the active view.
    CStaticDoc* doc = GetStaticDoc();
    CView* active = doc ? doc->GetActiveView() : nullptr;
    // Keys for the chart's own child windows stay with them; otherwise a letter or digit typed
    // there would open the quick search.
    if (auto* graph = dynamic_cast<CGraphView*>(active); graph && graph->IsChildWnd(msg->hwnd)) {
      return CGuiMDIFrame::PreTranslateMessage(msg);
    }
    if (IsQuickSearchKey(key) && quickSearch_) {
      bool over = !active || active->IsKindOf(RUNTIME_CLASS(CGraphView)) ||
                  active->IsKindOf(RUNTIME_CLASS(CRealTimeView)) || active->IsKindOf(RUNTIME_CLASS(CMultiSortView)) ||
                  active->IsKindOf(RUNTIME_CLASS(CSListView)) || active->IsKindOf(RUNTIME_CLASS(CBaseView)) ||
                  active->IsKindOf(RUNTIME_CLASS(CRankingView)) ||
                  active->IsKindOf(RUNTIME_CLASS(CTradeAnalysisView)) ||
                  active->IsKindOf(RUNTIME_CLASS(CQLStyleMenuView));
      // For the info view the page on show decides, and its flag replaces the answer worked out
      // above.
      if (auto* info = dynamic_cast<CInfoView*>(active)) over = info->GetPageFlag();
      if (over) {
        CRect client;
        GetClientRect(&client);
        ClientToScreen(&client);
        CRect popup;
        quickSearch_->GetWindowRect(&popup);
        // Places the popup at the right edge, 22 above the bottom of the client area. With the
        // client's right at 1200 and bottom at 800, a popup of 200 by 300 goes to 1000, 478.
        quickSearch_->SetWindowPos(nullptr, client.right - popup.Width(), client.bottom - 22 - popup.Height(), 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        quickSearch_->PrepareToShow();
        // The key was sent to another window, so it is handed to the popup here, after
        // PrepareToShow. Returning TRUE keeps it from being dispatched a second time.
        quickSearch_->OnSearchKey(key);
        return TRUE;
      }
      return CGuiMDIFrame::PreTranslateMessage(msg);
    }
    // Other keys move the focus to the active view before they are dispatched. The info and base
    // views are left out, so the focus inside them stays where it is.
    if (active && !active->IsKindOf(RUNTIME_CLASS(CInfoView)) && !active->IsKindOf(RUNTIME_CLASS(CBaseView))) {
      active->SetFocus();
    }
  }
  return CGuiMDIFrame::PreTranslateMessage(msg);
}

void CMainFrame::OnSetFocus(CWnd* old) {
  if (quickSearch_ && !quickSearch_->IsHiddenFlag()) quickSearch_->Hide();
  CGuiMDIFrame::OnSetFocus(old);
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  // Filled before the base class handles the popup, so that it meets the finished items. The
  // system menu is not the frame's to fill.
  if (!sysMenu) FillDynamicMenu(popup);
  CGuiMDIFrame::OnInitMenuPopup(popup, index, sysMenu);
}

// ---- the quick search's choice ----------------------------------------------

void CMainFrame::ChooseQuickSearchLine(bool selected, DWORD tag, bool control) {
  // The tag says what was chosen: with the indicator flag the rest is an indicator id, with the
  // shortcut flag a shortcut number, and without either it is a stock id. CODELIST_TAG_SHORTCUT
  // combined with 5, for example, posts shortcut 5. The flags have to be tested first and masked
  // off, or a flagged tag would be stored as a stock.
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return;
  if (!selected) {
    doc->UpdateAllViews(nullptr, HINT_CURRENT_STOCK);
    return;
  }
  if (tag & CODELIST_TAG_INDICATOR) {
    SelectIndicatorInKLine(tag & ~DWORD(CODELIST_TAG_INDICATOR), "MainKline");
    return;
  }
  if (tag & CODELIST_TAG_SHORTCUT) {
    PostShortcutCommand(int(tag & ~DWORD(CODELIST_TAG_SHORTCUT)));
    return;
  }
  CView* active = doc->GetActiveView();
  auto* info = dynamic_cast<CInfoView*>(active);
  // Control, or an info view already on page kind 3, leads to the stock's information page instead
  // of a chart. The stock is set before the views are told, and the command is posted, so it runs
  // after this call has returned.
  if (control || (info && info->GetPageKind() == 3)) {
    AfxGetProfile().SetCurrentStock(int(tag), FALSE);
    doc->UpdateAllViews(nullptr, HINT_F10);
    doc->ShowView(RUNTIME_CLASS(CInfoView), FALSE);
    if (CView* v = doc->FindView(RUNTIME_CLASS(CInfoView))) {
      v->SetFocus();
      v->PostMessage(WM_COMMAND, ID_F10_INFO, 0);
    }
    return;
  }
  if (auto* navigator = [] {
        void* p = nullptr;
        CHostServices* host = GetHost();
        return host && host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &p) == S_OK
                   ? static_cast<IStockNavigator*>(p)
                   : nullptr;
      }()) {
    // The lambda's reference is used for this one call and released at once; without a navigator
    // the choice simply goes on.
    navigator->SetActive(nullptr);
    navigator->Release();
  }
  AfxGetProfile().SetCurrentStock(int(tag), FALSE);
  // An active intraday view stays intraday but is brought down to a single chart, in the profile
  // and in the view, before the layout hint goes out. From any other view the choice ends in the
  // K-line chart.
  if (active && active->IsKindOf(RUNTIME_CLASS(CRealTimeView))) {
    AfxGetProfile().SetRealTimeChartCount(1);
    auto* realTime = static_cast<CRealTimeView*>(active);
    realTime->SetViewMode(1);
    realTime->SetChartCount(1);
    doc->UpdateAllViews(nullptr, HINT_INTRADAY_LAYOUT);
    ShowViewAndFocus(RUNTIME_CLASS(CRealTimeView));
    return;
  }
  ShowCurrentStock();
}

void SelectIndicatorInKLine(DWORD id, const char* chartName) {
  CStaticDoc* doc = GetStaticDoc();
  if (!doc) return;
  CStProfile& profile = AfxGetProfile();
  enum class Change { kNone, kMain, kPane } change = Change::kNone;
  // A main-pane indicator replaces the overlays already there. Others are appended to the panes
  // unless present: with A and B shown, choosing B changes nothing and choosing C gives A, B, C.
  if (CStProfile::IsMainPaneTech(id)) {
    CSPDWordArray& overlays = profile.GetGraphTechsKLine(chartName);
    overlays.RemoveAll();
    overlays.Add(id);
    change = Change::kMain;
  } else if (CSPDWordArray& panes = profile.GetGraphTechsShow(chartName); panes.Find(id) < 0) {
    panes.Add(id);
    change = Change::kPane;
  }
  doc->UpdateAllViews(nullptr, HINT_CURRENT_STOCK);
  ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
  // Looked up after the switch to the chart, and it may still be missing. The panes are reloaded
  // if the lists changed, while the layout is worked out again in either case.
  auto* view = FindViewOf<CGraphView>(RUNTIME_CLASS(CGraphView));
  if (!view) return;
  if (change != Change::kNone) view->ReloadTechPanes(change == Change::kMain);
  view->RecalcLayout();
}

// ---- IFrameWindow and the host's frame --------------------------------------

HRESULT CMainFrame::QueryInterface(REFIID iid, void** out) {
  // On success the caller gets a counted reference; an unknown interface clears the output
  // pointer.
  if (!out) return E_POINTER;
  if (iid == IID_IFrameWindow || iid == IID_IUnknown) {
    *out = static_cast<IFrameWindow*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CMainFrame::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }
// Reaching 0 deletes nothing: the count does not govern the frame's life, so a plug-in's Release
// cannot end it.
ULONG CMainFrame::Release() { return ULONG(InterlockedDecrement(&refs_)); }
// Goes through OnClose like a click on the close button, so the user may be asked and can refuse;
// the frame may still be open when this returns.
void CMainFrame::Close() { SendMessage(WM_CLOSE); }

// The interface passes handles as void pointers. They are cast back unchecked in this call and the
// two below, so the caller has to pass the right kind.
int CMainFrame::AddIcon(void* icon) { return GetCommandRegistry()->AddIcon(HICON(icon)); }
int CMainFrame::AddBitmap(void* bitmap, COLORREF mask) { return GetCommandRegistry()->AddBitmap(HBITMAP(bitmap), mask); }
int CMainFrame::AddImageList(void* list) { return GetCommandRegistry()->AddImageList(HIMAGELIST(list)); }
void* CMainFrame::GetRootItem() { return GetCommandRegistry()->GetRootItem(); }

IFrameWindow* CMainFrame::CreatePluginFrame(IPluginWindow* window) {
  auto* frame = static_cast<CMDIChildFrame*>(RUNTIME_CLASS(CMDIChildFrame)->CreateObject());
  if (!frame) return nullptr;
  CCreateContext context;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, this, &context)) return nullptr;
  frame->InitialUpdateFrame(nullptr, TRUE);
  // The child window exists by now, so a refused plug-in window means destroying it again.
  if (!frame->AttachPluginWindow(window)) {
    frame->DestroyWindow();
    return nullptr;
  }
  // This reference is the caller's, who has to release it.
  frame->AddRef();
  return frame;
}

IStockChart* CMainFrame::CreateKLineWindow(const char* name, HWND parent) {
  return CreateStockChartWindow(name, parent);
}

// Shows the stock held in the profile, so callers set it there first. The views are told before
// the chart is brought forward.
void CMainFrame::ShowCurrentStock() {
  if (CStaticDoc* doc = GetStaticDoc()) doc->UpdateAllViews(nullptr, HINT_CURRENT_STOCK);
  ShowViewAndFocus(RUNTIME_CLASS(CGraphView));
}

// The service is fetched on first use, and a failed attempt is repeated on the next call. The
// cached reference belongs to the frame, which releases it in its destructor; it is returned
// without an AddRef, so the caller must not release it.
IStockGroups* CMainFrame::GetStockGroups() {
  if (!groups_) groups_ = QueryFromHost<IStockGroups>(SID_StockGroups, IID_IStockGroups);
  return groups_;
}
