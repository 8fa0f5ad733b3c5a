// The shape every decision tool window shares: the faces the host's child
// frame and the chat link speak to it (IPluginWindow, IDataSubscription,
// ITaggedState), its making under a frame or hidden for a state test, its
// end with its window, the worker that computes over the market with the
// registered messages it reports by, the splitter drag (which other
// windows of the plug-in use too) and the header tip. A tool derives from CFlowToolWnd, gives its fixed
// values in a FlowToolSpec and answers the virtual operations it needs.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "flow_tools.h"
#include "frame_window.h"
#include "wnd.h"

class CDC;
class CFont;
class CWinThread;
struct IStockObject;
struct RcvDataPacket;

// A tool's fixed values.
struct FlowToolSpec {
  const char* windowName;  // "QBPoolView"
  const char* frameTitle;  // handed to the frame, and the header title
  int stateTag;            // first byte of the tool's view record
  UINT controlId;          // for Create and CreateHidden
  int slot;                // FlowToolSlot
  int worker;              // FlowWorker whose busy flag the worker holds; -1 for none
  const char* headerTip;   // the title's tool tip; null for none
};

// The registered messages of the tools, numbered once per process.
struct FlowToolMessages {
  UINT changeCtrlState;  // "ChangeCtrlState"(0, 0 start / 1 end)
  UINT progressShowHide; // "PorcessShowHide"(show command, upper bound)
  UINT progressPos;      // "PorcessPos"(0, 1-based position)
  UINT calcDone;         // "CalcDone"(tool's value, result), sent
  UINT receiverData;     // "_QUILL_WM_APP_STKRECEIVER_DATA"(kind, RcvDataPacket*)
  UINT themeChanged;     // "STKUI_NOTIFY_THEME_CHANGED"
};
const FlowToolMessages& FlowMessages();

// The market tags of the server-sort tables.
constexpr uint32_t kFlowTagSHHQ = 0x51484853;  // 'SHHQ'
constexpr uint32_t kFlowTagSZHQ = 0x51485A53;  // 'SZHQ'
constexpr uint32_t kFlowTagBARD = 0x44524142;  // 'BARD'

// The receiver's look-ups, without the reference they hand out (its stock
// objects live as long as the host); null without a receiver.
IStockObject* FlowStockByMarketCode(const char* marketCode);
IStockObject* FlowStockById(uint32_t stkId);
// The receiver's trade date (yyyymmdd), 0 while it knows none.
uint32_t FlowTradeDate();
// Today mode: a calculation date not earlier than the trade date.
bool FlowIsTodayMode(uint32_t calcDate);
// The plug-in's text font, which the tools' windows draw and measure in;
// null without the plug-in object.
CFont* FlowToolFont();

class CFlowToolWnd : public CWnd, public IPluginWindow, public IDataSubscription, public ITaggedState {
 public:
  explicit CFlowToolWnd(const FlowToolSpec& spec);
  ~CFlowToolWnd() override;
  CFlowToolWnd(const CFlowToolWnd&) = delete;
  CFlowToolWnd& operator=(const CFlowToolWnd&) = delete;

  // IUnknown of the three faces: no reference count; Release ends the
  // object (with its window when it has one).
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override;

  // IPluginWindow.
  BOOL Create(IFrameWindow* frame, int reserved) override;
  void Destroy() override;
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }
  HWND GetHwnd() override { return m_hWnd; }
  void OnHostNotify(int, int) override {}

  // IDataSubscription: nothing by default; a hidden test instance never
  // subscribes (the tools check IsHiddenInstance()).
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;

  // ITaggedState.
  int SaveState(BYTE* buffer, int size) override = 0;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override = 0;
  int GetStateTag() override { return spec_.stateTag; }

  // The test instance of a state restore: made hidden under parent, no
  // subscriptions, no priming.
  BOOL CreateHidden(CWnd* parent);
  // A working tool made as a shown child of a window that is not a host
  // frame (资金流向 in its dialog): no frame, no title.
  BOOL CreateChild(CWnd* parent, UINT id);
  // Reads the colours again and repaints.
  virtual void RefreshColors();

  const FlowToolSpec& Spec() const { return spec_; }
  bool IsHiddenInstance() const { return hidden_; }
  IFrameWindow* Frame() const { return frame_; }

  // The worker's state, for the tools and the tests.
  bool IsRunning() const { return running_.load() != 0; }
  bool IsCancelled() const { return cancel_.load() != 0; }
  bool IsClosing() const { return closing_.load() != 0; }
  bool HasWorker() const { return thread_ != nullptr; }

 protected:
  // WM_CREATE after the base's default handling; -1 fails the creation.
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- the worker ----
  // Starts the worker unless one runs: the running flag is set here,
  // before the thread exists, so a second 计算 is ignored; the thread is
  // made suspended, owned by the tool (not self-deleting), known to the
  // plug-in object, then resumed. False when one runs or it did not start.
  bool StartWorker();
  // Sets cancel (and closing), then waits for a started worker while
  // serving the messages sent to this thread, and deletes the thread
  // object. Safe to call when none was started.
  void StopWorker(bool closing);
  // Runs on the worker thread between the framework's flag and notice
  // handling: the tool's scan.
  virtual void RunWorker() {}
  // The worker's notices: "ChangeCtrlState" is posted while the host has
  // a chat link and sent otherwise.
  void NotifyCtrlState(int enabled);
  void PostProgressShowHide(int show, int upper);
  void PostProgressPos(int position);
  LRESULT SendCalcDone(WPARAM wParam, LPARAM lParam);
  // Posts the progress hide notice, again every 100 ms until a post goes
  // through or the calculation is cancelled.
  void PostProgressHideRetrying();
  // The scan over the code list: types 17, 33, 43, 46 without funds, in
  // list order. Posts the progress range and a position per code, calls
  // analyse(stock) for every code whose stock exists, stops at a cancel.
  // False without a list (nothing posted) or when cancelled.
  bool ScanCodeList(const std::function<void(IStockObject*)>& analyse);
  // The whole scan: ScanCodeList, then onComplete (which sends
  // "CalcDone") unless cancelled, then the progress hide notice, retried,
  // whenever a code list was scanned.
  void RunCodeListScan(const std::function<void(IStockObject*)>& analyse, const std::function<void()>& onComplete);
  // The same with the stocks shared out between the worker and helper
  // threads beside it, each handed with its place in the list: analyse is
  // called from several threads at once. The progress counts the stocks
  // done; onComplete runs on the worker once every helper has ended.
  void RunSpreadCodeListScan(const std::function<void(IStockObject*, int place)>& analyse,
                             const std::function<void()>& onComplete);

  // ---- the notices on the window's thread ----
  // "ChangeCtrlState", "PorcessShowHide", "PorcessPos": defaults do
  // nothing. A "CalcDone" or "ChangeCtrlState" while closing never arrives
  // here.
  virtual void OnCtrlState(bool enabled) {}
  virtual void OnProgressShowHide(int show, int upper) {}
  virtual void OnProgressPos(int position) {}
  virtual LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) { return 0; }
  // "_QUILL_WM_APP_STKRECEIVER_DATA" with a packet (never null here).
  virtual void OnReceiverData(UINT kind, RcvDataPacket* packet) {}
  // The same notice of a new trading day (DATAKIND_RESET), which the
  // market-data service sends without a packet.
  virtual void OnDayChange() {}
  // "STKUI_NOTIFY_THEME_CHANGED": RefreshColors by default.
  virtual void OnThemeChanged() { RefreshColors(); }

  // Registers the window for the quote service's data notices (key 0);
  // OnDestroy unregisters it.
  void RegisterReceiver();

  // ---- helpers for the tools' windows ----
  // TrackMouseDrag over this window.
  void TrackDrag(const std::function<void(CPoint)>& onMove);
  // The header tip over the title: made in Create when the tool's FlowToolSpec gives one.
  // Relays a mouse move and shows the tip text only inside titleRect.
  void RelayHeaderTip(UINT message, CPoint point, const RECT& titleRect);
  // The splitter under a point of a tool with its list at the left and two
  // panes at the right, below a header: 1 the upright one at splitX, 2 the
  // level one at splitY between the panes, 0 none.
  int PaneSplitterAt(CPoint point, int headerHeight, int splitX, int splitY, int zone) const;
  // The splits of such a tool: the upright one at hRatio of the width (past
  // the right edge while the panes are hidden), the level one at vRatio of
  // the height below the header.
  int PaneSplitX(float hRatio, bool panesHidden) const;
  int PaneSplitY(float vRatio, int headerHeight) const;
  // Its windows by the splits: the list above a description of
  // descriptionHeight, the panes one above the other; then a repaint.
  void LayPaneTool(CWnd* list, CWnd* upper, CWnd* lower, int headerHeight, int descriptionHeight, int splitX,
                   int splitY);
  // The cursor over a splitter zone of PaneSplitterAt.
  static void ShowPaneCursor(int zone);
  // A drag of the splitter in zone: its ratio follows the mouse, margin
  // away from the edges, and relayout runs after every move.
  void DragPaneSplitter(int zone, int headerHeight, int margin, float* hRatio, float* vRatio,
                        const std::function<void()>& relayout);
  CToolTipCtrl& HeaderTip() { return tip_; }
  // The subscriptions of a tool with a result list and K-line panes: its
  // own server-sort fields in both markets, the panes' stock's quotes and
  // kind 8, then, when visibleRows is given (a list in today mode), the
  // list's sort field in both markets and its visible stocks' quotes and
  // fund actions; visibleRows fills the sort kind and the stocks.
  using VisibleRows = std::function<void(int* sortKind, std::vector<IStockObject*>* stocks)>;
  static void SubscribeResultTool(ISubscriptionCollector* collector, int param, const int* fields, int fieldCount,
                                  IStockObject* shown, const VisibleRows& visibleRows);
  // The header tabs from left + 10, each as wide as widthText in the
  // plug-in's font plus 10, 20 apart, from top + 4 to top + 28; and their
  // painting: captions centred, the current one in colour 42, the others
  // in 43, each framed in colour 16.
  void LayTabs(RECT* rects, int count, const char* widthText);
  static void PaintTabs(CDC* dc, const RECT* rects, const char* const* captions, int count, int current);

  // The header bar of the tools with a title, a 盘后数据接收 button and a
  // date picker, measured in the plug-in's font, every part from top 3 to
  // 26: the title from 10, the button 20 after it and as wide as
  // " 盘后数据接收 ", the label "日期选择" 20 after that and the picker
  // (100 wide) 10 after the label. middle, when given, places the tool's
  // own parts from the picker's right + 10 and returns where the buttons
  // start; the buttons follow, 80 wide and 10 apart, then the progress bar
  // (160 by 13, from top 8).
  struct HeaderBar {
    RECT title{};
    RECT dateLabel{};
    bool placed = false;
  };
  void PlaceHeaderBar(CDC* dc, HeaderBar* bar, CWnd* download, CWnd* picker, const std::function<int(CDC*, int)>& middle,
                      std::initializer_list<CWnd*> buttons, CWnd* progress) const;
  // Such a tool's frame on a painter's dc: the line under a header of
  // headerHeight, the title and the date label in colour 14, the splitter
  // lines of the list with its two panes at the right, and the description
  // under the list (descriptionHeight high, its lines in the middle) in
  // colour 25.
  void PaintPaneToolFrame(CDC* dc, const CRect& client, const HeaderBar& bar, int headerHeight, int splitX, int splitY,
                          const char* description, int descriptionHeight) const;

  std::atomic<int> cancel_{0};
  std::atomic<int> running_{0};
  std::atomic<int> closing_{0};

 private:
  static UINT WorkerProc(void* param);
  void WorkerMain();
  void DropThread();
  // -1 without a code list, 0 cancelled, 1 complete.
  int ScanCodes(const std::function<void(IStockObject*, int place)>& analyse, int helpers);
  // Threads of a spread scan beside the worker, at most.
  static constexpr int kScanHelpers = 3;

  const FlowToolSpec spec_;
  IFrameWindow* frame_ = nullptr;
  bool hidden_ = false;
  bool creating_ = false;
  bool receiverRegistered_ = false;
  CWinThread* thread_ = nullptr;
  std::atomic<int> workerEnded_{0};
  DWORD uiThread_ = 0;
  CToolTipCtrl tip_;
  bool tipShown_ = false;
};

// A tool window's painting on a back buffer: the client area filled with
// colour 15, the plug-in's font, a one-pixel pen of colour 16 and
// transparent text; the picture goes on screen when the painter goes.
// Dc() is null when there is nothing to paint on.
class CFlowToolPaint {
 public:
  explicit CFlowToolPaint(CWnd* wnd);
  ~CFlowToolPaint();
  CFlowToolPaint(const CFlowToolPaint&) = delete;
  CFlowToolPaint& operator=(const CFlowToolPaint&) = delete;
  CDC* Dc() const;
  CRect Client() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A splitter drag: captures the mouse for the window and runs a local
// loop until the button is released or the capture is lost; every mouse
// move of the window goes to onMove (client coordinates), other messages
// are dispatched.
void TrackMouseDrag(CWnd* wnd, const std::function<void(CPoint)>& onMove);

// The makers of the tool table for a tool class (default-constructible).
template <class Tool>
FlowToolMaker FlowToolMakersOf() {
  FlowToolMaker m;
  m.make = []() -> IPluginWindow* { return static_cast<IPluginWindow*>(new Tool); };
  m.makeHidden = [](CWnd* parent) -> IPluginWindow* {
    auto* tool = new Tool;
    if (!tool->CreateHidden(parent)) {
      tool->Release();
      return nullptr;
    }
    return static_cast<IPluginWindow*>(tool);
  };
  m.makeChild = [](CWnd* parent, UINT id) -> IPluginWindow* {
    auto* tool = new Tool;
    if (!tool->CreateChild(parent, id)) {
      tool->Release();
      return nullptr;
    }
    return static_cast<IPluginWindow*>(tool);
  };
  m.refreshColors = [](IPluginWindow* w) { static_cast<Tool*>(w)->RefreshColors(); };
  return m;
}
