// The window of 技术决策 and 资金决策 (and of tools laid out like them): a
// header bar with 盘后数据接收, the date picker, 计算, 取消, the panes toggle
// and the progress bar; the result list on the left over the tool's
// description; an intraday pane above a K-line pane on the right, with
// their splitters. It keeps the map of live quotes from pushed reports,
// fund-behaviour records and server-sort items, shows the worker's rows
// for a past day and rows built by the tool's live rule for today (timer
// 1001 rebuilds them after pushes of the tool's own fields), subscribes
// its pushes and saves its view as tag-length items.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "pool_list_owners.h"
#include "pool_records.h"

class CDecisionResultList;
class CKLinePaneWnd;
struct ServerSortRecord;

struct DecisionToolSpec {
  FlowToolSpec tool;
  int listToolValue;          // the result list's tool value: 1 技术决策, 0 资金决策
  const char* upperPane;      // the intraday pane's name
  const char* lowerPane;      // the K-line pane's name
  int lowerTechs[3];          // indicators of the K-line pane
  const char* description;    // under the list
  const int* ownFields;       // server-sort fields subscribed and primed, in order
  int ownFieldCount;
};

class CDecisionToolView : public CFlowToolWnd, public DecisionListOwner {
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
  static constexpr int kSplitterZone = 3;
  static constexpr int kSplitterMargin = 100;

  explicit CDecisionToolView(const DecisionToolSpec& spec);
  ~CDecisionToolView() override;

  // Shows the stock in both panes; nothing for a null stock.
  void ShowStock(IStockObject* stock) override;
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  void RefreshColors() override;

  // What the window shows, for the tool's code and the tests.
  CDecisionResultList* List() const { return list_.get(); }
  CKLinePaneWnd* UpperPane() const { return upper_.get(); }
  CKLinePaneWnd* LowerPane() const { return lower_.get(); }
  CButton& Button(UINT id);
  CDateTimeCtrl& DatePicker() { return picker_; }
  CProgressCtrl& Progress() { return progress_; }
  uint32_t CalcDate() const { return calcDate_; }
  float HorizontalRatio() const { return hRatio_; }
  float VerticalRatio() const { return vRatio_; }
  bool PanesHidden() const { return panesHidden_ != 0; }
  bool PushFlag() const { return pushFlag_; }
  const StockMap<DecisionQuote>& Quotes() const { return quotes_; }
  // The header title's rectangle (the tip's area), known after a paint.
  const RECT& TitleRect() const { return header_.title; }
  // The split positions of the current client area.
  int SplitX() const;
  int SplitY() const;
  // The picker's date as yyyymmdd (0 when it holds none).
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);

 protected:
  // ---- the tool's own parts ----
  // On the window's thread in 计算, after the date is taken and before the
  // worker starts.
  virtual void PrepareCalculation() {}
  // On the worker: the tool's scan (ScanCodeList), ending with
  // SendCalcDone(0, result) unless cancelled.
  virtual void ScanMarket() = 0;
  // The rows of a past day from the worker's result, and the rows of the
  // live rule.
  virtual std::vector<DecisionResultRecord> PastRows(LPARAM result) = 0;
  virtual std::vector<DecisionResultRecord> TodayRows() = 0;
  // Server-sort fields: whether the tool reads the field at all, and the
  // entry's change by it; true when it is one of the tool's decision
  // fields (those set the push flag). The base maps 123, 127, 124, 185.
  virtual bool UsesServerField(int field) const;
  virtual bool ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record);
  // After the fixed items of a state were taken with apply.
  virtual void OnStateApplied() {}

  // 计算: nothing while a calculation runs.
  void StartCalculation();
  // The panes toggle: flag flipped, button text, layout.
  void TogglePanes();
  void LayOut();
  // The worker's stocks in code-list order (filled by ScanInOrder), and
  // rows put in that order; stocks outside it follow in the order given.
  // analyse gets each stock with its place in the scan, rising in list
  // order. With spread the stocks are shared out between threads: analyse
  // is called from several at once and guards what they share with
  // scanLock_.
  void ScanInOrder(const std::function<void(IStockObject*, int place)>& analyse, LPARAM result, bool spread = false);
  std::mutex scanLock_;
  void OrderByCodeList(std::vector<DecisionResultRecord>& rows) const;

  // The CFlowToolWnd parts.
  int OnCreate(LPCREATESTRUCT cs) override;
  void RunWorker() override { ScanMarket(); }
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;

  // Window messages.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  const DecisionToolSpec& DecisionSpec() const { return dspec_; }
  uint32_t calcDate_ = 0;

 private:
  void PlaceHeader(CDC* dc);
  void Prime();
  void RebuildTodayRows();
  void DestroyChildren();
  // 0 none, 1 the vertical splitter, 2 the horizontal one.
  int SplitterAt(CPoint point) const;

  const DecisionToolSpec dspec_;
  float hRatio_ = 0.6f;
  float vRatio_ = 0.5f;
  int panesHidden_ = 1;
  std::unique_ptr<CDecisionResultList> list_;
  std::unique_ptr<CKLinePaneWnd> upper_;
  std::unique_ptr<CKLinePaneWnd> lower_;
  CButton calcButton_, cancelButton_, panesButton_, downloadButton_;
  CDateTimeCtrl picker_;
  CProgressCtrl progress_;
  StockMap<DecisionQuote> quotes_;
  bool pushFlag_ = false;
  // Header positions, measured once.
  HeaderBar header_;
  // Code-list position of each scanned stock: written by the worker,
  // read on the window's thread only while no worker runs or inside
  // "CalcDone".
  std::unordered_map<IStockObject*, int> codeOrder_;
};
