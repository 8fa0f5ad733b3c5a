// The real-time view (分时行情): the intraday chart of the current stock, or
// a grid of 2, 4, 6 or 9 charts of consecutive stocks of the current list.
// It owns nine chart hosts for its whole life and shows as many as the
// count says; it asks for nothing itself, hands every pushed packet to the
// shown charts and lets the frame's round collect their subscriptions.
#pragma once

#include <array>
#include <memory>

#include "doc_view.h"
#include "plugin_api.h"
#include "print.h"
#include "rline_chart.h"

class CReplayDlg;
struct IStockObject;

class CRealTimeView : public CView,
                      public IDataSubscription,
                      public IPersistState,
                      public wp::ui::PrintClient {
  DECLARE_DYNCREATE(CRealTimeView)

 public:
  static constexpr UINT kCommandId = 32784;  // 显示股票分时行情图
  static constexpr UINT_PTR kTimer = 1;
  static constexpr int kCharts = 9;
  // The logical page the charts are printed on, whatever the printer.
  static constexpr int kPrintWidth = 1020, kPrintHeight = 586;
  enum : UINT {
    ID_PREV_STOCK = 34531,
    ID_NEXT_STOCK = 34532,
    ID_CURSOR_LEFT = 34533,
    ID_CURSOR_RIGHT = 34534,
    ID_CURSOR_FIRST = 34535,
    ID_CURSOR_LAST = 34536,
    ID_ADD_MY_STOCK = 34762,
    ID_ADD_GROUP_FIRST = 34776,
    ID_ADD_GROUP_LAST = 34877,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
  };

  CRealTimeView();
  ~CRealTimeView() override;

  void SetChartCount(int n);
  int GetChartCount() const { return count_; }
  void SetViewMode(int mode);
  int GetViewMode() const;
  void ToggleSubPane(int option);
  int GetSubPane() { return charts_[0]->GetSubPane(); }
  void ToggleReplay(BOOL hideOnly);
  BOOL IsReplayShown() const { return replayShown_; }
  CReplayDlg& ReplayDialog() { return *replay_; }
  void GetStockCode(CString& code);
  void AttachCharts();
  void OpenTechSelector();
  void ShowStockInSingleChart(IStockObject* stock);
  // The cells of the area for the count, in chart order.
  static void ChartCells(const RECT& area, int count, RECT* cells);
  CRlineChartHost& Chart(int i) { return *charts_[size_t(i)]; }

  // IDataSubscription, IPersistState
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int size, BOOL apply) override;

  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // PrintClient
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  CWnd* PrintOwner() override { return this; }
  CString PrintDocumentName() override { return "RealTime"; }

 protected:
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  void DrawCharts(CDC* dc, const RECT& area);
  void PrintCharts(CDC* dc, const RECT& page);
  void LayoutCharts();
  void RunCommand(UINT id);
  void OnPrevNextStock(bool next);
  void OnAddToMyStocks();
  void ShowKLine();
  int SaveViewSettings(BYTE* buffer, int size) const;
  BOOL LoadViewSettings(const BYTE* buffer, int size, BOOL apply, int* count);

  int count_ = 1;
  std::array<std::unique_ptr<CRlineChartHost>, kCharts> charts_;
  int activation_ = 0;
  bool updateWaiting_ = false;
  std::unique_ptr<CReplayDlg> replay_;
  int replayShown_ = 0;
  UINT dataMessage_;
};
