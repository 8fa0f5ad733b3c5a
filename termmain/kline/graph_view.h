// The K-line view (技术图表): one stock's chart in a child frame of the
// terminal, with the indicator tabs under it and the corner page to its
// right. It decides the chart's stock, asks the quote service for what the
// local database lacks, merges every packet into the chart and forwards
// the commands, keys and mouse of its window to it.
#pragma once

#include <functional>
#include <unordered_set>

#include "command_item.h"
#include "doc_view.h"
#include "kline_graph_base.h"
#include "plugin_api.h"
#include "print.h"
#include "stock_holder.h"

class CGraphCornerPage;
class CTechTabBar;
struct IStockObject;

// What the view needs of the terminal's document and main frame; the shell
// fills these in. Until then the view's own frame answers for the active
// view and the rest does nothing.
struct KLineViewShell {
  // The document's active view.
  std::function<CView*()> activeView;
  // Enter and F5: the real-time view with one chart in mode 1.
  std::function<void()> showRealTimeView;
  // The main frame's quick-search pop-up selects the current stock.
  std::function<void()> selectCurrentStock;
};
KLineViewShell& KLineShell();

class CGraphView : public CView,
                   public ICommandHandler,
                   public IDataSubscription,
                   public IStockHolder,
                   public IPersistState,
                   public wp::ui::PrintClient {
  DECLARE_DYNCREATE(CGraphView)

 public:
  static constexpr UINT kCommandId = 32786;  // 显示股票技术分析图
  static constexpr UINT kTitleString = 45473;
  static constexpr UINT kCornerPageId = 202;
  static constexpr UINT kTabBarId = 203;
  static constexpr int kTabBarHeight = 25;
  static constexpr int kPaletteHeight = 17;
  static constexpr int kSplitterBand = 3;
  static constexpr int kSplitterLimit = 100;
  static constexpr UINT kNoTool = 34754;

  CGraphView();
  ~CGraphView() override;

  // ---- the COM-style faces (one QueryInterface; the view counts nothing) ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem* item) override;
  void ExecCommand(ICommandItem* item) override;
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  CStock* GetStock() override { return graph_.GetStock(); }
  const char* GetChartName() override { return graph_.GetChartName(); }
  BOOL IsHistoryMode() override { return 0; }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;

  // ---- what the main frame and the chat link call ----
  void RecalcLayout();
  BOOL CreateCornerPage(CWnd* parent);
  void RefreshCornerPage();
  BOOL IsChildWnd(HWND wnd) const;
  BOOL IsInfoWndShown() const { return graph_.IsInfoWndShown(); }
  BOOL IsDayDlgShown() const { return graph_.IsDayDialogShown(); }
  void ReloadTechParameters() { graph_.ReloadParameters(); }
  void ReloadTechPanes(BOOL mainPane) { graph_.ReloadTechPanes(mainPane); }
  void SetKLineLock(BOOL lock);
  void ShowDrawToolBar(BOOL show);
  BOOL IsCursorOnLine();
  void ShowTechSelectSheet() { graph_.ShowTechSelectSheet(); }
  BOOL IsExtTechActive(int index) const { return graph_.IsExtTechActive(index); }
  void SetExtTechActive(int index, BOOL active);

  // ---- the setters of the commands ----
  void SetPeriod(int period);
  void NextPeriod();
  void SetKFormat(int format);
  void SelectKFormat(int format);
  void SetMainDataType(int type);
  void SetShape(int shape);
  void ShowPrevStock();
  void ShowNextStock();
  void ToggleTech(UINT id);
  // The palette of drawing tools (tool bar 360 of the main frame): made
  // once the registry and the frame are there, shown by the palette flag.
  void UpdateDrawToolBar();
  // 34752: the thick-line width in the settings dialog.
  void OnDrawLineWidth();
  BOOL IsThickLine() const { return thickLine_; }

  // ---- stock and data ----
  void ShowStockObject(IStockObject* stock);
  void ChangeStock(const CString& marketCode, BOOL reload, BOOL engineRequests);
  void CancelPendingRequests();
  void RequestMoreKData();
  void RefillHistory();
  LRESULT OnStkReceiverData(WPARAM kind, LPARAM packet);
  void FillTechBar();

  // ---- state for the frame and the tests ----
  CKLineGraph& Engine() { return graph_; }
  CTechTabBar* TabBar() const { return tabBar_; }
  CGraphCornerPage* CornerPage() const { return cornerPage_; }
  float ChartShare() const { return chartShare_; }
  // The chart's rectangle in the client area (without the palette's room).
  RECT ChartRect() const;
  const std::unordered_set<unsigned>& PendingRequests() const { return pending_; }
  unsigned KDataRequestId() const { return kdataRequest_; }
  BOOL IsDragScroll() const { return dragScroll_; }
  BOOL IsPaletteShown() const { return paletteShown_; }
  UINT CurrentTool() const { return currentTool_; }
  // The chart's paints so far.
  int DrawCount() const { return drawCount_; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnInitialUpdate() override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void OnDraw(CDC* dc) override;
  // The chart on an isotropic 1020 x 586 page with the information box in
  // its side block.
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  CWnd* PrintOwner() override { return this; }
  CString PrintDocumentName() override { return "KLine"; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  BOOL OnSetCursor(CWnd*, UINT, UINT) override { return TRUE; }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  void MapCommands();
  void Changed();
  bool IsActiveView();
  bool IsShownStyle() const;
  int SplitterX() const;
  bool OnSplitter(int x) const;
  void RunSplitterLoop();
  void Track(int id);
  void SelectQuickSearchStock();
  // A change the view made: the chart draws its layers again.
  void InvalidateWhole() {
    graph_.MarkLayersStale();
    Invalidate(TRUE);
  }

  BOOL dragScroll_ = 0;
  CKLineGraph graph_;
  CGraphCornerPage* cornerPage_ = nullptr;
  float chartShare_ = 0.7f;
  ICommandItem* palette_ = nullptr;
  BOOL paletteShown_ = 0;
  UINT currentTool_ = 0;
  BOOL thickLine_ = 0;
  std::unordered_set<unsigned> pending_;
  unsigned kdataRequest_ = 0;
  CTechTabBar* tabBar_ = nullptr;
  UINT dataMessage_ = 0;
  int drawCount_ = 0;
};
