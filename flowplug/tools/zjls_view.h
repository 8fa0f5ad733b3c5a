// 资金流速计: a strip of three tabs (涨停预报, 跌停预报, 资金流速) and a row
// of controls along the top, over the chart window that holds the list,
// the panes and the gauge and runs the computation. The view relays the
// buttons, the pushed data and the worker's progress.
#pragma once

#include <memory>
#include <vector>

#include "flow_tool_wnd.h"
#include "gdi.h"

class CButton;
class CDateTimeCtrl;
class CProgressCtrl;
class CZJLSChartWnd;

class CZJLSView final : public CFlowToolWnd {
 public:
  CZJLSView();
  ~CZJLSView() override;

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  void RefreshColors() override;

  // Test access.
  CZJLSChartWnd* Chart() const { return chart_.get(); }
  int SelectedTab() const { return selectedTab_; }
  RECT TabBox(int i) const { return i >= 0 && i < int(tabs_.size()) ? tabs_[size_t(i)].box : RECT{}; }
  CDateTimeCtrl* Picker() const { return picker_.get(); }
  CWnd* Control(UINT id) const;
  int FavouritesOnly() const { return favouritesOnly_; }
  void SetPickerDate(uint32_t date);
  uint32_t PickerDate() const;

  // The worker's notices and the pushed data, relayed to the chart.
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;
  void OnDayChange() override;
  void OnThemeChanged() override;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  struct Tab {
    int id;
    RECT box;
  };
  void SelectTab(int id);
  void LayoutControls(int x0, int top, int bottom);
  void OpenParameters();

  int selectedTab_ = -1;
  std::vector<Tab> tabs_;
  std::unique_ptr<CZJLSChartWnd> chart_;
  std::unique_ptr<CDateTimeCtrl> picker_;
  std::unique_ptr<CButton> compute_;
  std::unique_ptr<CButton> cancel_;
  std::unique_ptr<CProgressCtrl> progress_;
  std::unique_ptr<CButton> toggle_;
  std::unique_ptr<CButton> check_;
  int favouritesOnly_ = 0;
  std::unique_ptr<CButton> params_;
  int controlLeft_ = 0;
  CBrush background_;
};
