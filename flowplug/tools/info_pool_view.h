// 信息决策: the stocks for which a 分红转增 or 业绩预增 announcement came out
// in the last trading days while their 拉升 or 跟风 money rose. A header
// with the date, the two event boxes, 计算, 取消 and the panes toggle; the
// result list over its description; an intraday pane over a K-line pane.
// Past days show the worker's rows; today's rows take the live quotes.
#pragma once

#include <memory>

#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "gdi.h"
#include "info_decision.h"
#include "pool_records.h"

class CInfoResultList;
class CKLinePaneWnd;

class CInfoPoolView final : public CFlowToolWnd {
 public:
  enum : UINT {
    kDownloadButton = 1,
    kCalcButton = 2,
    kCancelButton = 3,
    kDatePicker = 4,
    kProgress = 5,
    kPanesButton = 12,
    kBonusBox = 13,
    kForecastBox = 14,
    kListId = 3,
    kUpperPaneId = 1,
    kLowerPaneId = 2,
  };
  static constexpr UINT_PTR kRebuildTimer = 1001;
  static constexpr int kHeaderHeight = 30;
  static constexpr int kDescriptionHeight = 50;

  CInfoPoolView();
  ~CInfoPoolView() override;

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  void RefreshColors() override;

  // What the window shows, for the tests.
  CInfoResultList* List() const { return list_.get(); }
  CKLinePaneWnd* UpperPane() const { return upper_.get(); }
  CKLinePaneWnd* LowerPane() const { return lower_.get(); }
  CWnd* Control(UINT id);
  uint32_t CalcDate() const { return calcDate_; }
  bool UseBonus() const { return useBonus_ != 0; }
  bool UseForecast() const { return useForecast_ != 0; }
  bool PanesHidden() const { return panesHidden_ != 0; }
  const CInfoDecision& Decision() const { return decision_; }
  // The data files' folder (Data/InfoDecision/ of the program folder).
  CInfoDecisionStore& Store() { return decision_.store; }
  const StockMap<DecisionQuote>& Quotes() const { return quotes_; }
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void RunWorker() override;
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;
  void OnThemeChanged() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  void PlaceHeader(CDC* dc);
  void LayOut();
  void TogglePanes();
  int SplitX() const;
  int SplitY() const;
  int SplitterAt(CPoint point) const;
  void StartCalculation();
  void CancelAndWait();
  std::vector<InfoResultRecord> Rows() const;
  void ShowRows();
  void Prime();
  void DestroyChildren();

  CButton downloadButton_, calcButton_, cancelButton_, panesButton_, bonusBox_, forecastBox_;
  CDateTimeCtrl picker_;
  CProgressCtrl progress_;
  int useBonus_ = 1;
  int useForecast_ = 1;
  CBrush background_;
  CInfoDecision decision_;
  // The worker's results; read on the window's thread inside "CalcDone"
  // and while no worker runs.
  StockMap<InfoResultRecord> results_;
  StockMap<InfoResultRecord> work_;
  float hRatio_ = 0.6f;
  float vRatio_ = 0.5f;
  int panesHidden_ = 1;
  std::unique_ptr<CInfoResultList> list_;
  std::unique_ptr<CKLinePaneWnd> upper_;
  std::unique_ptr<CKLinePaneWnd> lower_;
  StockMap<DecisionQuote> quotes_;
  bool pushFlag_ = false;
  uint32_t calcDate_ = 0;
  HeaderBar header_;
  RECT typeLabel_{};
};
