// 资金流向: boards (tab 板块, the family of the checked radio, with the
// chosen board's members below) or stocks (tab 个股, the favourites or all
// stocks) ranked by their fund behaviour and main fund up to the end date,
// over one, three or five days, with the days each was positive (翻红天数).
// It lives in the plug-in's 资金行为分析 dialog; 计算 runs the rows on the
// worker; pushes lay the day's quote columns over them.
#pragma once

#include <memory>
#include <vector>

#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "fund_flow_rows.h"
#include "gdi.h"
#include "pool_records.h"

class CDomainContainer;
class CKLinePaneWnd;
class CZJStockList;

class CFundFlowView final : public CFlowToolWnd {
 public:
  enum : UINT {
    kReceiveButton = 1,
    kCalcButton = 2,
    kCancelButton = 3,
    kDatePicker = 4,
    kProgress = 5,
    kBoardListId = 6,
    kStockListId = 7,
    kTradeRadio = 8,
    kRegionRadio = 9,
    kNotionRadio = 10,
    kFavouriteRadio = 13,
    kAllStocksRadio = 14,
    kFundTypeCombo = 15,
    kTurnRedButtonA = 16,
    kTurnRedButtonB = 17,
    kBoardPaneId = 18,
    kStockPaneId = 19,
    kPanesButton = 20,
    kDaysCombo = 22,
  };
  static constexpr UINT kBoardTab = 32783;  // 板块
  static constexpr UINT kStockTab = 32784;  // 个股
  static constexpr int kBodyTop = 60;
  // The labels: 日期选择, 盘后数据不全将影响计算结果, 供求资金类型, 翻红天数, 截止日期.
  static constexpr int kLabels = 5;

  CFundFlowView();
  ~CFundFlowView() override;

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  void RefreshColors() override;

  // What the window shows, for the tests.
  CZJStockList* BoardList() const { return boardList_.get(); }
  CZJStockList* StockList() const { return stockList_.get(); }
  CKLinePaneWnd* BoardPane() const { return boardPane_.get(); }
  CKLinePaneWnd* StockPane() const { return stockPane_.get(); }
  CWnd* Control(UINT id);
  UINT CurrentTab() const { return tab_; }
  int Days() const { return days_; }
  int TurnRedA() const { return turnRedA_; }
  int TurnRedB() const { return turnRedB_; }
  uint32_t EndDate() const { return endDate_; }
  bool PanesHidden() const { return panesHidden_ != 0; }
  float HorizontalRatio() const { return horizontal_; }
  float VerticalRatio() const { return vertical_; }
  RECT TabRect(int i) const { return tabRects_[i]; }
  RECT LabelRect(int i) const { return labels_[i]; }
  const StockMap<FundFlowRow>& Rows() const { return rows_; }
  const StockMap<FundFlowQuote>& Quotes() const { return quotes_; }
  // The inputs the last calculation was started with.
  const FundFlowInputs& LastInputs() const { return work_; }
  // The body's split positions as the layout computes them.
  int SplitX() const;
  int SplitY() const;

  void SelectTab(UINT tab);
  void FillLists();
  void StartCalc();

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void RunWorker() override;
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  CButton& Radio(UINT id);
  // The container of the checked family radio, or null when none is checked.
  const CDomainContainer* CheckedFamily();
  int FundType() const;
  void BuildRowMap();
  void PrimeQuotes();
  void OnStockChosen(IStockObject* stock, int mode);
  void OnDaysChanged();
  void AskTurnRedDays(CButton& button, int days);
  void TogglePanes();
  void ShowForTab();
  void LayOut();
  // 1 the column split, 2 the row split, 0 none.
  int SplitterAt(CPoint p) const;
  uint32_t RadioChoice();
  void MakeBrush();
  void DestroyChildren();

  UINT tab_ = 0;
  RECT tabRects_[2] = {};
  CDateTimeCtrl picker_;
  CButton receiveButton_, calcButton_, cancelButton_;
  CProgressCtrl progress_;
  CComboBox daysCombo_;
  std::unique_ptr<CZJStockList> boardList_, stockList_;
  CButton tradeRadio_, regionRadio_, notionRadio_, favouriteRadio_, allRadio_;
  CButton panesButton_;
  int panesHidden_ = 0;
  CButton turnRedButtonA_, turnRedButtonB_;
  CComboBox fundTypeCombo_;
  RECT labels_[kLabels] = {};
  float weights_[6] = {1, 1, 1, 1, 1, 1};
  int turnRedA_ = 20, turnRedB_ = 20;
  int days_ = 1;
  std::vector<IStockObject*> rowOrder_;  // the row map's entries in the order they were met
  StockMap<FundFlowRow> rows_;
  StockMap<FundFlowQuote> quotes_;
  CBrush brush_;
  std::unique_ptr<CKLinePaneWnd> boardPane_, stockPane_;
  float horizontal_ = 0.75f, vertical_ = 0.5f;
  uint32_t endDate_ = 0;
  FundFlowInputs work_;
  std::vector<IStockObject*> workStocks_;
  std::vector<FundFlowRow> result_;
};
