// 板块轮值表: the boards of one family (tabs 行业, 概念, 地域) sorted into
// 当值, 加班 and 轮休 as of the chosen day, each group in its own list under
// its title band; a board's members in the stock list beside them; the
// board and the chosen stock in two K-line panes. 计算 runs the worker of
// CPlateDutyCalc; pushes refresh the quote columns.
#pragma once

#include <memory>
#include <vector>

#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "fund_flow_quotes.h"
#include "fund_flow_states.h"
#include "gdi.h"
#include "plate_duty.h"
#include "pool_records.h"

class CDomainContainer;
class CKLinePaneWnd;
class CZJStockList;

class CPlateDutyView final : public CFlowToolWnd {
 public:
  enum : UINT { kCalcButton = 2, kCancelButton = 3, kDatePicker = 4, kProgress = 5, kPanesButton = 12 };
  static constexpr UINT kTabs[kDutyFamilies] = {32778, 32779, 32780};  // 行业, 概念, 地域
  static constexpr int kBodyTop = 33;
  static constexpr int kBand = 23;
  // The legend pictures of the groups' title bands, in the plug-in's
  // resources; white is their transparent colour.
  static constexpr UINT kOnDutyBitmap = 1037, kOvertimeBitmap = 1038, kRestBitmap = 1036;
  static constexpr COLORREF kLegendKey = RGB(255, 255, 255);

  CPlateDutyView();
  ~CPlateDutyView() override;

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  void RefreshColors() override;

  // The data block: the addresses of the 行业, 概念 and 地域 distribution
  // maps (const DutyDistributionMap*[3], each keyed by the date), valid
  // while the view lives; its worker writes them while a calculation runs.
  // Stores the block's address in *out and returns out.
  void** GetDataBlock(void** out);

  // What the window shows, for the tests.
  // Lists: 0 index, 1 当值, 2 加班, 3 轮休, 4 stock list.
  CZJStockList* List(int i) const { return lists_[size_t(i)].get(); }
  // Panes: 0 index, 1 board, 2 stock.
  CKLinePaneWnd* Pane(int i) const { return panes_[size_t(i)].get(); }
  CWnd* Control(UINT id);
  int CurrentFamily() const { return family_; }
  void SelectFamily(int family);
  const StockMap<uint32_t>& Groups() const { return groups_; }
  const CPlateDutyCalc& Calc() const { return calc_; }
  uint32_t CalcDate() const { return calcDate_; }
  bool PanesHidden() const { return state_.panesHidden != 0; }
  RECT TabRect(int family) const { return tabRects_[family]; }
  // The six split ratios as the layout uses them.
  const PlateDutyState& Splits() const { return state_; }
  void StartCalculation();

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
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The client's edges and the splitters' pixel positions that the six
  // ratios give (x2 lies past the right edge while the panes are hidden).
  struct Edges {
    int left, top, right, bottom, body;
    int x1, x2, yOnDuty, yOvertime, yRest, yPane;
  };
  enum Splitter { kNoSplitter, kOnDutyTop, kOvertimeTop, kRestTop, kColumn1, kRowSplit, kColumn2 };
  Edges EdgesNow() const;
  bool PanesShown() const;
  int SplitterAt(CPoint point) const;
  void MoveSplitter(int splitter, CPoint point);
  static void ShowSplitterCursor(int splitter);
  const CDomainContainer& Container(int family) const;
  void BuildBoardMaps();
  void BuildIndexRows();
  void RebuildGroupLists();
  void ShowBoardStocks(IStockObject* board);
  void OnStockChosen(IStockObject* stock, int mode);
  void LayOut();
  void TogglePanes();
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);
  FundFlowRow RowOf(IStockObject* stock) const;
  void DestroyChildren();

  CButton calcButton_, cancelButton_, panesButton_;
  CDateTimeCtrl picker_;
  CProgressCtrl progress_;
  PlateDutyState state_;
  int family_ = 0;
  RECT tabRects_[kDutyFamilies] = {};
  float weights_[6] = {1, 1, 1, 1, 1, 1};
  uint32_t calcDate_ = 0;
  IStockObject* index_ = nullptr;
  std::vector<IStockObject*> boardOrder_;  // the board row map's order
  StockMap<FundFlowRow> boardRows_;
  StockMap<uint32_t> groups_;
  StockMap<FundFlowQuote> quotes_;
  std::vector<FundFlowRow> indexRows_;
  size_t groupCounts_[4] = {};  // rows of 当值, 加班, 轮休 at 1..3
  uint32_t selectedBoard_ = 0, lastNotified_ = 0;
  int selectedGroup_ = 0;
  LiveChanges live_;
  CPlateDutyCalc calc_;
  const DutyDistributionMap* dataBlock_[kDutyFamilies];
  DutyRunInputs work_;
  DutyRunResult result_;
  std::unique_ptr<CZJStockList> lists_[5];
  std::unique_ptr<CKLinePaneWnd> panes_[3];
};
