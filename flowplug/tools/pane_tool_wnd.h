// The window of the tools laid out as 技术决策, 资金决策 and 信息决策: a
// header bar with 盘后数据接收, the date picker, the tool's own controls,
// 计算, 取消, the panes toggle and the progress bar; the result list on the
// left over the tool's description; an intraday pane above a K-line pane
// on the right, with their splitters. It keeps the map of live quotes from
// pushed reports, fund-behaviour records and server-sort items, refreshes
// today's list from it, and rebuilds today's rows on timer 1001 after
// pushes of the tool's own fields.
#pragma once

#include <memory>
#include <vector>

#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "pool_records.h"
#include "result_lists.h"

class CKLinePaneWnd;
struct ServerSortRecord;

struct PaneToolSpec {
  FlowToolSpec tool;
  const char* upperPane;    // the intraday pane's name
  const char* lowerPane;    // the K-line pane's name
  int lowerTechs[3];        // indicators of the K-line pane
  const char* description;  // under the list
  const int* ownFields;     // server-sort fields subscribed and primed, in order
  int ownFieldCount;
};

// List is the tool's result list (CDecisionResultList or CInfoResultList).
template <class List>
class CPaneToolWnd : public CFlowToolWnd {
 public:
  enum : UINT {
    kDownloadButton = 1,
    kCalcButton = 2,
    kCancelButton = 3,
    kDatePicker = 4,
    kProgress = 5,
    kPanesButton = 12,
    kListId = 3,
    kUpperPaneId = 1,
    kLowerPaneId = 2,
  };
  static constexpr UINT_PTR kRebuildTimer = 1001;
  static constexpr UINT kFirstRebuildMs = 30000;
  static constexpr UINT kNextRebuildMs = 15000;
  static constexpr int kHeaderHeight = 30;
  static constexpr int kDescriptionHeight = 50;
  static constexpr int kDescriptionMargin = 4;
  static constexpr int kSplitterZone = 3;
  static constexpr int kSplitterMargin = 100;

  ~CPaneToolWnd() override;

  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  void RefreshColors() override;

  // What the window shows, for the tool's code and the tests.
  List* ResultList() const { return list_.get(); }
  CKLinePaneWnd* UpperPane() const { return upper_.get(); }
  CKLinePaneWnd* LowerPane() const { return lower_.get(); }
  // 盘后数据接收, 计算, 取消 or the panes toggle by id (计算 for another).
  CButton& Button(UINT id);
  CDateTimeCtrl& DatePicker() { return picker_; }
  CProgressCtrl& Progress() { return progress_; }
  uint32_t CalcDate() const { return calcDate_; }
  float HorizontalRatio() const { return hRatio_; }
  float VerticalRatio() const { return vRatio_; }
  bool PanesHidden() const { return panesHidden_ != 0; }
  bool PushFlag() const { return pushFlag_; }
  const StockMap<DecisionQuote>& Quotes() const { return quotes_; }
  const char* Description() const { return pspec_.description; }
  // The header title's rectangle (the tip's area), known after a paint.
  const RECT& TitleRect() const { return header_.title; }
  // The split positions of the current client area.
  int SplitX() const;
  int SplitY() const;
  // The height under the list that the description takes: 50, or as much
  // as its lines need at the list's width with a few pixels around them.
  int DescriptionHeight() const;
  // The picker's date as yyyymmdd (0 when it holds none).
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);

 protected:
  explicit CPaneToolWnd(const PaneToolSpec& spec);

  // ---- the tool's own parts ----
  // The result list, not yet made; its window is made here.
  virtual std::unique_ptr<List> MakeList() = 0;
  // The tool's header controls between the picker and the buttons: made
  // before the first layout, placed from x (returning where the buttons
  // start) and painted after the frame.
  virtual void CreateMiddleControls(CFont* font) {}
  virtual int PlaceMiddle(CDC* dc, int x) { return x; }
  virtual void PaintMiddle(CDC* dc) {}
  // On the window's thread in 计算, after the date is taken and before the
  // worker starts.
  virtual void PrepareCalculation() {}
  // Today's rows built again and shown (the rebuild timer).
  virtual void RebuildTodayRows() = 0;
  // Server-sort fields: whether the tool reads the field at all, and the
  // entry's change by it; true when it is one of the tool's decision
  // fields (those set the push flag). The base maps 123, 127, 124, 185.
  virtual bool UsesServerField(int field) const;
  virtual bool ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record);

  // 计算: nothing while a calculation runs.
  void StartCalculation();
  // The panes toggle: flag flipped, button text, layout.
  void TogglePanes();
  void LayOut();
  // Both panes show the stock; nothing for a null stock.
  void ShowInPanes(IStockObject* stock);
  // Today's list was just shown: the first rebuild comes after 30 s.
  void RestartRebuildTimer();
  const PaneToolSpec& PaneSpec() const { return pspec_; }

  // The CFlowToolWnd parts.
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;

  // Window messages.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  uint32_t calcDate_ = 0;
  float hRatio_ = 0.6f;
  float vRatio_ = 0.5f;
  int panesHidden_ = 1;
  bool pushFlag_ = false;
  StockMap<DecisionQuote> quotes_;

 private:
  void PlaceHeader(CDC* dc);
  void Prime();
  void DestroyChildren();
  // 0 none, 1 the vertical splitter, 2 the horizontal one.
  int SplitterAt(CPoint point) const;

  const PaneToolSpec pspec_;
  std::unique_ptr<List> list_;
  std::unique_ptr<CKLinePaneWnd> upper_;
  std::unique_ptr<CKLinePaneWnd> lower_;
  CButton calcButton_, cancelButton_, panesButton_, downloadButton_;
  CDateTimeCtrl picker_;
  CProgressCtrl progress_;
  // Header positions, measured once.
  HeaderBar header_;
};

extern template class CPaneToolWnd<CDecisionResultList>;
extern template class CPaneToolWnd<CInfoResultList>;
