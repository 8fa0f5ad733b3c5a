// 操盘精灵监控: the position signals of every stock and industry-board
// index sorted into the pools 波段, 中线 and 价值, as the day's 出击池
// (signals turned red or green) or 持仓池 (holdings with their last 翻红),
// under the tabs 全景, 行业 and 自选股. A calculation for the trade date
// starts when the window opens; pushes keep today's pools current; a past
// day shows what the worker found.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commctrl.h"
#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "signal_calc.h"

class CJLPoolWnd;

class CJLPoolView final : public CFlowToolWnd {
 public:
  static constexpr int kTabAll = 75;       // 全景
  static constexpr int kTabIndustry = 76;  // 行业
  static constexpr int kTabFavourite = 77; // 自选股
  static constexpr int kSignalView = 1;    // 出击池
  static constexpr int kHoldingView = 2;   // 持仓池
  static constexpr UINT kComboId = 6;
  static constexpr UINT kPrevDayIcon = 0x3F2;
  static constexpr UINT kNextDayIcon = 0x3F1;
  static constexpr UINT_PTR kTimer = 1001;

  CJLPoolView();
  ~CJLPoolView() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  void RefreshColors() override;

  // What the tests and the state restore drive.
  void Calculate();
  void SelectTab(int tab);
  void SelectView(int view);
  void StepDay(int days);
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);

  CJLPoolWnd* PoolWnd() const { return pool_.get(); }
  int CurrentTab() const { return tab_; }
  int View() const { return view_; }
  uint32_t CalcDate() const { return calcDate_; }
  uint32_t ResultDate() const { return resultDate_; }
  const std::vector<InfoSignalRecord>& Records() const { return records_; }
  const RECT& TabRect(int i) const { return tabs_[i].rect; }
  const RECT& PrevDayRect() const { return prevRect_; }
  const RECT& NextDayRect() const { return nextRect_; }
  CComboBox& Combo() { return combo_; }
  CJLLiveState& Live() { return live_; }
  int Calculations() const { return calculations_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void RunWorker() override;
  void OnCtrlState(bool enabled) override;
  void OnProgressShowHide(int show, int upper) override;
  void OnProgressPos(int position) override;
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;

 private:
  struct Tab {
    int id;
    RECT rect;
  };
  void BuildLists();
  void Prime();
  void FillPools();
  bool PassesTab(const InfoSignalRecord& r) const;
  bool PassesView(const InfoSignalRecord& r) const;
  bool ShowsToday() const;
  void PlaceControls(CDC* dc);
  void OnPositions(const RcvDataPacket* packet);
  InfoSignalRecord LiveRecord(IStockObject* stock, const JLStockState& state);
  IKDataObject* DayK(IStockObject* stock) const;
  const float* Weights() const;

  std::unique_ptr<CJLPoolWnd> pool_;
  CComboBox combo_;
  CDateTimeCtrl picker_;
  CButton calc_;
  CButton cancelButton_;
  CProgressCtrl progress_;
  HICON prevIcon_ = nullptr;
  HICON nextIcon_ = nullptr;
  Tab tabs_[3] = {{kTabAll, {}}, {kTabIndustry, {}}, {kTabFavourite, {}}};
  RECT prevRect_{}, nextRect_{}, noticeRect_{};
  int tab_ = kTabAll;
  int view_ = kSignalView;
  uint32_t calcDate_ = 0;
  uint32_t resultDate_ = 0;
  bool pushFlag_ = false;
  int calculations_ = 0;

  std::vector<IStockObject*> stocks_;
  std::vector<IStockObject*> indices_;
  std::unordered_set<IStockObject*> indexSet_;
  std::unordered_set<IStockObject*> favourites_;
  std::vector<InfoSignalRecord> records_;
  std::unordered_map<IStockObject*, size_t> recordIndex_;
  CJLLiveState live_;
  std::unique_ptr<CBoardInfoCache> boards_;
  std::vector<InfoSignalRecord> result_;  // the worker's
};
