// The terminal's one top-level window: an MDI frame with the menu bar, four
// tool bars, the status bar with the index ticker and the clock, the hidden
// quick-search pop-up, and the timers that keep the clock running and lost
// quote services reconnecting, start the background update once, and ten
// times a second gather the push subscriptions of what is on screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chat_data_provider.h"
#include "clock_timer.h"
#include "ext_status_bar.h"
#include "frame_window.h"
#include "gdi.h"
#include "gui_mdi_frame.h"
#include "host_object.h"
#include "index_ticker.h"
#include "net_notify_sink.h"
#include "text_toolbar.h"

class CQuickSearchDlg;
class CPopMsgManager;
class CStaticDoc;
class CChildFrame;
class CCommandToolBar;
struct ViewRecord;

// The frame's timers.
enum : UINT_PTR { IDT_CLOCK = 1, IDT_UPDATER_START = 5, IDT_SUBSCRIBE = 6 };

class CMainFrame : public CGuiMDIFrame,
                   public IFrameWindow,
                   private INetNotifySink,
                   public IChatDataProvider,
                   public IHostFrame {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // ---- creation, placement, close ----
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void ActivateFrame(int show = -1) override;
  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu) override;
  // The placement the application applies at the first activation.
  WINDOWPLACEMENT m_placement{};
  BOOL ConfirmExit();

  // ---- clock, reconnection, ticker, subscriptions ----
  void OnClockTimer();
  void SetClockPane(BOOL offline);
  BOOL IsAnyServiceDown();
  void ReconnectServices();
  void OnReconnect();
  void UpdateIndexTicker();
  BOOL CollectSubscriptions(ISubscriptionCollector* collector, int param);
  void SubscriptionPass();
  BOOL GoBackView();

  // ---- menus (the dynamic entries of groups, boards, indicators and
  // plug-in commands) ----
  void FillDynamicMenu(CMenu* menu);
  // Where a tool-bar button's drop-down menu opens (screen coordinates).
  void GetDropDownMenuPos(POINT& pos, CToolBar* bar, UINT buttonId, CMenu* menu);

  // ---- commands ----
  // n charts in the intraday view, or, from a view other than the quote
  // list without toIntraday, the quick-list menu's multi-stock page.
  void ShowMultiStockView(int n, BOOL toIntraday);

  // ---- full screen and the traditional style ----
  // Full screen hides the menu bar and the status bar and grows the frame
  // past the screen's edges; the traditional style keeps full screen and
  // shows the menu bar only while the mouse is in the strip at the top of
  // the screen.
  void ToggleFullScreen();
  void OnTraditionalStyle();
  void OnNormalStyle();
  // The mouse at a screen position.
  void OnMouseMoveTraditional(CPoint point);
  BOOL IsFullScreen() const { return fullScreen_; }
  void SetTraditionalStyle(BOOL on) { traditional_ = on ? 1 : 0; }
  // The monitor nearest to the frame's centre, or its work area.
  CRect GetFrameMonitorRect(BOOL workArea);

  // ---- web links, update, saved view state ----
  std::string BuildWebQueryParams();
  void CloseForUpdate(BOOL restartTerminal);
  void StartWebServices();
  BOOL LoadSkinImages();
  void OpenWebAction(const char* action, bool inBrowser);

  // ---- services: plug-in tool bars, view records, plug-in tools, replay,
  // outside programs ----
  // The bar's item, or null; on the user-interface thread only (plug-ins
  // call AddToolBar, which brings the call there).
  ICommandItem* AddPluginToolBar(HINSTANCE module, UINT resourceId, ICommandHandler* handler, int dockSide);
  const std::vector<CCommandToolBar*>& PluginToolBars() const { return pluginBars_; }
  // The current view as a view record, and view records opened.
  int GetCurrentStockBuffer(BYTE* out, int size) override;
  void ExecuteCommandBuffer(const BYTE* data, int size) override;
  // A decision tool of the plug-in by its number.
  void OpenPluginTool(int tool);
  void ToggleReplayMode();
  void LaunchChatmain();
  void ShowInExplorer();
  // The hidden window of the link to the chat program.
  void OpenChatmainLink();

  // ---- parts the tests and the application look at ----
  CExtStatusBar& StatusBar() { return status_; }
  CTextToolBar& MainToolBar() { return mainBar_; }
  CTextToolBar& StockToolBar() { return stockBar_; }
  CQuickSearchDlg* QuickSearch() const { return quickSearch_; }
  HWND ConnectDialog() const { return connectDialog_; }
  CPopMsgManager* Notices() const { return notices_.get(); }
  INetNotifySink* NotifySink() { return this; }
  const std::string& CurrentGroupName() const { return currentGroup_; }
  int CurrentBoardIndex() const { return currentBoard_; }
  void SetCurrentBoardIndex(int index) { currentBoard_ = index; }
  HWND DownloadDialog() const { return downloadDialog_; }

  // ---- IFrameWindow ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  int Reserved3(int, int) override { return 0; }
  ICommandItem* AddToolBar(HINSTANCE module, UINT resourceId, ICommandHandler* handler, int dockSide) override;
  void Close() override;
  HWND GetHwnd() override { return m_hWnd; }
  void SetTitle(IString*) override {}
  int IsActive() override { return 1; }
  void DisableClose(BOOL) override {}
  void Reserved10(int, int, int) override {}
  void Reserved11(int) override {}
  int Reserved12() override { return 0; }
  void Reserved13() override {}
  IPluginWindow* GetView() override { return nullptr; }
  BOOL ForwardToView(MSG*) override { return FALSE; }

  // ---- what the host needs of the frame ----
  int AddIcon(void* icon) override;
  int AddBitmap(void* bitmap, COLORREF mask) override;
  int AddImageList(void* imageList) override;
  void* GetRootItem() override;
  IFrameWindow* CreatePluginFrame(IPluginWindow* window) override;
  IFrameWindow* GetMainFrame() override { return this; }
  HWND GetMainWindow() override { return m_hWnd; }
  void ShowCurrentStock() override;
  IStockChart* CreateKLineWindow(const char* name, HWND parent) override;
  BOOL IsChatLinked() override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnClose() override;
  void OnSetFocus(CWnd* old) override;
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  // The skinned frame: a border of 4 pixels, the menu bar as title bar.
  void OnNcCalcSize(BOOL calcValidRects, void* params) override;
  LRESULT OnNcHitTest(CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  friend class CMainFrameTest;
  void OnNetNotify(int notifyKind, int serviceId, const char* text, int code, int state) override;
  void LayOutStatusBar();
  BOOL CreateBars();
  // The skin's messages of the non-client area; false leaves the message
  // to the frame's usual handling.
  bool SkinWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void PaintSkinFrame();
  void MapCommands();
  // The families of view, list, board, shortcut, forwarding, layout,
  // settings, data, program, bar and plug-in commands.
  void MapCommandFamilies();
  void OnToolBarDropDown(NMHDR* header, LRESULT* result);
  void DropDownAsIfPressed(UINT buttonId);
  void OnNewGroup();
  void OnDownload();
  void OnBoardCommand(UINT id);
  void OnGroupCommand(UINT id);
  // 3.123's messages; each answers as its handler says.
  LRESULT OnStockReceiverData(WPARAM kind, LPARAM packet);
  LRESULT OnShowStock(WPARAM code, LPARAM mode);
  LRESULT OnQuickListKey(WPARAM name, LPARAM selector);
  LRESULT OnAddMyStock(WPARAM code);
  LRESULT OnRemoveMyStock(WPARAM code);
  LRESULT OnRemovePlateStock(WPARAM code);
  LRESULT OnAddPlateStock(WPARAM code, LPARAM index);
  LRESULT OnStaticLoaded();
  void ChooseQuickSearchLine(bool selected, DWORD tag, bool control);
  void SaveViewState();
  void LoadViewState();
  void OnUpdateReady();
  void OnWebCommand(UINT id);
  void OnChangePassword();
  IStockGroups* GetStockGroups();
  bool InTraditionalFullScreen() const { return traditional_ && fullScreen_; }
  void MapServiceCommands();
  // True to go on with the next record.
  bool ApplyViewRecord(const ViewRecord& record);
  // The state tags of the program's own views: 253 intraday, 254 K-line,
  // 255 quote list, and 252 multi-sort, which only the view records carry
  // (the saved view state keeps to the other three); 0 for other views.
  static int StateTagOf(CView* view, bool viewRecord);
  static CRuntimeClass* ClassOfStateTag(int tag, bool viewRecord);

  volatile LONG refs_ = 0;
  CExtStatusBar status_;
  CTextToolBar mainBar_, stockBar_;
  CToolBar viewBar_, periodBar_;
  CCoolMenuManager coolMenus_;
  CQuickSearchDlg* quickSearch_ = nullptr;
  HWND connectDialog_ = 0;
  HWND downloadDialog_ = 0;
  int currentBoard_ = -1;
  std::string currentGroup_;
  ReconnectMachine reconnect_;
  UINT_PTR clockTimer_ = 0, updaterTimer_ = 0, subscribeTimer_ = 0;
  bool receiverRegistered_ = false;
  bool toastShown_ = false;
  bool skin_ = true;
  HMENU windowMenu_ = nullptr;
  std::vector<uint8_t> stateBuffer_;
  std::unique_ptr<CPopMsgManager> notices_;
  // The child window active when the frame's title was last brought up to
  // date: the notices make way when the user turns to another.
  HWND activeChild_ = 0;
  std::vector<CCommandToolBar*> pluginBars_;
  // Asked of the host until it answers, then kept for the run.
  IToolLauncher* toolLauncher_ = nullptr;
  // What the replay service's connection said last.
  std::string replayText_;
  IStockGroups* groups_ = nullptr;
  CBitmap skinTitle_, skinButtons_, skinCloseChild_, skinToolBack_;
  // Full screen: the frame's maximised state before it, and which bars it
  // hid (menu bar, main, view, period and stock tool bars, status bar).
  int fullScreen_ = 0, wasMaximised_ = 0;
  int barHidden_[6] = {};
  // Where a maximised frame stood when full screen began: leaving puts it
  // back there.
  CRect maximisedRect_;
  // The traditional style; the menu bar shown while the mouse is in the
  // top strip; the normal style left full screen.
  int traditional_ = 0, menuHover_ = 0, menuRestore_ = 0;
};

// "Program start failed" and similar: the frame's messages use the program's
// strings.
CMainFrame* CreateMainFrame();
CMainFrame* GetMainFrame();
