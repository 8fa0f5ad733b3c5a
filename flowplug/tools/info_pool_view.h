// 信息决策: the stocks for which a 分红转增 or 业绩预增 announcement came out
// in the last trading days while their 拉升 or 跟风 money rose. The pane
// tools' window with the two event boxes in its header. Past days show the
// worker's rows; today's rows take the live quotes.
#pragma once

#include "gdi.h"
#include "info_decision.h"
#include "pane_tool_wnd.h"

class CInfoPoolView final : public CPaneToolWnd<CInfoResultList> {
 public:
  enum : UINT {
    kBonusBox = 13,
    kForecastBox = 14,
  };

  CInfoPoolView();
  ~CInfoPoolView() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;

  // What the window shows, for the tests.
  CInfoResultList* List() const { return ResultList(); }
  CWnd* Control(UINT id);
  bool UseBonus() const { return useBonus_ != 0; }
  bool UseForecast() const { return useForecast_ != 0; }
  const CInfoDecision& Decision() const { return decision_; }
  // The data files' folder (Data/InfoDecision/ of the program folder).
  CInfoDecisionStore& Store() { return decision_.store; }

 protected:
  std::unique_ptr<CInfoResultList> MakeList() override;
  void CreateMiddleControls(CFont* font) override;
  int PlaceMiddle(CDC* dc, int x) override;
  void PaintMiddle(CDC* dc) override;
  void PrepareCalculation() override;
  void RebuildTodayRows() override { ShowRows(); }
  bool UsesServerField(int field) const override;
  bool ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) override;

  int OnCreate(LPCREATESTRUCT cs) override;
  void RunWorker() override;
  void OnCtrlState(bool enabled) override;
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void OnThemeChanged() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  std::vector<InfoResultRecord> Rows() const;
  void ShowRows();

  CButton bonusBox_, forecastBox_;
  int useBonus_ = 1;
  int useForecast_ = 1;
  CBrush background_;
  CInfoDecision decision_;
  // The worker's results; read on the window's thread inside "CalcDone"
  // and while no worker runs.
  StockMap<InfoResultRecord> results_;
  StockMap<InfoResultRecord> work_;
  RECT typeLabel_{};
};
