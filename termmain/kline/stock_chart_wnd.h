// The embeddable stock chart: a child window showing one stock as a compact
// K-line chart or as an intraday chart, asking for its own data, hearing
// its own packets and keeping its chart state. The decision-tools plug-in
// has it from IHostServices::CreateKLineWindow and drives it through
// IStockChart; CStockChartHostWnd keeps one filling its client area for
// the terminal's own windows (the pop-up minute chart).
#pragma once

#include <set>
#include <string>

#include "kline_graph_base.h"
#include "plugin_api.h"
#include "rline_chart.h"
#include "stock_chart.h"
#include "wnd.h"

class CStockChartWnd final : public CWnd, public IStockChart, public IDataSubscription, public IPersistState {
 public:
  static constexpr UINT kControlId = 9999;
  static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

  explicit CStockChartWnd(const char* name);
  ~CStockChartWnd() override;
  // Made as both creators make it: at (0, 0, 1, 1) in the parent.
  static CStockChartWnd* CreateIn(const char* name, HWND parent, UINT id = kControlId);

  // IUnknown of all three tables: nothing is counted, IUnknown itself is
  // not answered.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }

  // IStockChart
  void SetChartMode(int mode) override;
  int SetStock(IStockObject* stock) override;
  IStockObject* GetStock() override { return stock_; }
  int Reserved1() override { return 0; }
  void GetRect(RECT* out) override;
  void SetRect(int left, int top, int right, int bottom) override;
  void Destroy() override { delete this; }
  void SetMinuteOption(int day) override;
  void Reserved2() override {}
  void Reserved3(int) override {}
  HWND GetHwnd() override { return m_hWnd; }
  int GetChartMode() override { return mode_; }
  void Reserved4(int) override {}
  void Reserved5() override {}
  void Reserved6(int) override {}
  void Reserved7(int, int) override {}
  void Reserved8(int, int) override {}
  void Reserved9() override {}
  void HandleKey(int virtualKey) override;
  void SetTechListMode(int flag) override { graph_.SetTechListMode(flag); }
  int AddTech(int indicatorId, int replace) override { return graph_.AddTech(indicatorId, replace); }

  // IDataSubscription
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;

  // IPersistState
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* buffer, int size, BOOL apply) override;

  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  CKLineGraph& Engine() { return graph_; }
  CRlineChartHost& Intraday() { return intraday_; }
  const std::set<unsigned>& PendingRequests() const { return pending_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool IsKLine() const { return mode_ == 1; }
  // Gives the stock set to the chart of the mode shown; false when the
  // security list does not know it.
  bool BindStock();
  void LoadKLineData();
  void LoadMinuteData();
  void RequestExtData();
  void CancelRequests();
  void Remember(int requestId);
  LRESULT OnStkReceiverData(int kind, RcvDataPacket* packet);

  int mode_ = 0;
  CKLineGraph graph_;
  CRlineChartHost intraday_;
  IStockObject* stock_ = nullptr;
  int minuteOption_ = 0;
  RECT rect_{};
  std::string name_;
  std::set<unsigned> pending_;
  unsigned kdataRequest_ = 0;
};
