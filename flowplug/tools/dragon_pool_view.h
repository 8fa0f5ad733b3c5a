// 行业龙头: under the tab 行业龙头 the five best industry boards by two
// leader figures (list A) and the members of the board chosen there (list
// B); under the tab 超跌龙头 the oversold leaders (list C); a board pane
// and a stock pane; a 定式 pattern filters list B or C. For the trade date
// the lists follow the live leader table; a past day shows the worker's
// rows.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "commctrl.h"
#include "controls.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "leader_table.h"
#include "pool_list_owners.h"

class CDragonTopList;
class CKLinePaneWnd;

class CDragonPoolView final : public CFlowToolWnd, public DragonListOwner {
 public:
  static constexpr int kLeaderTab = CLeaderTable::kLeaderTab;
  static constexpr int kOversoldTab = CLeaderTable::kOversoldTab;
  static constexpr UINT_PTR kTimer = 1001;

  CDragonPoolView();
  ~CDragonPoolView() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  void RefreshColors() override;
  void ShowItem(IStockObject* item, int listKind, int showIndex) override;

  void SelectTab(int tab);
  void Calculate();
  void FillPatternCombo();
  uint32_t PickerDate() const;
  void SetPickerDate(uint32_t date);

  CDragonTopList* ListA() const { return listA_.get(); }
  CDragonTopList* ListB() const { return listB_.get(); }
  CDragonTopList* ListC() const { return listC_.get(); }
  CKLinePaneWnd* BoardPane() const { return boardPane_.get(); }
  CKLinePaneWnd* StockPane() const { return stockPane_.get(); }
  CComboBox& PatternCombo() { return patternCombo_; }
  CLeaderTable& Table() { return table_; }
  int CurrentTab() const { return tab_; }
  // Whether a tab's lists (the current tab's by default) show a past
  // day's result.
  bool PastDay(int tab = 0) const { return PastDayOf(tab ? tab : tab_); }
  bool PushFlag() const { return pushFlag_; }
  int Calculations() const { return calculations_; }
  int Rebuilds() const { return rebuilds_; }
  UINT TimerInterval() const { return timerInterval_; }
  const RECT& TabRect(int i) const { return tabs_[i].rect; }
  RECT PatternCalcRect() const { return patternCalcRect_; }
  int XDivider() const { return xDivider_; }
  int YDivider() const { return yDivider_; }
  float Ratio(int which) const { return which ? vRatio_ : hRatio_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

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
  void DestroyChildren();
  void Layout();
  void PlaceHeader(CDC* dc);
  void PrimeFromReceiver();
  void FeedCached(int field, uint32_t tag);
  void RefreshFromTable(bool timer, size_t* stockRows);
  void FillLists(int tab, const std::vector<const LeaderRecord*>& boards,
                 const std::vector<const LeaderRecord*>& stocks);
  void ShowRows(CDragonTopList* list, const std::vector<LeaderRecord>& rows);
  void RefreshLists(std::initializer_list<CDragonTopList*> lists);
  void TogglePanes();
  void RunPatternManager();
  void ApplyPattern();
  void EditDone();
  const float* Weights() const;
  CDragonTopList* StockList() const;

  int tab_ = -1;
  Tab tabs_[2] = {{kLeaderTab, {}}, {kOversoldTab, {}}};
  CDateTimeCtrl picker_;
  CButton download_, calc_, cancelButton_, panesButton_, editor_, patternCalc_;
  CProgressCtrl progress_;
  CComboBox patternCombo_;
  RECT patternCalcRect_{}, editorRect_{}, labelRect_{};
  float hRatio_ = 0.6f;
  float vRatio_ = 0.5f;
  int xDivider_ = -1;
  int yDivider_ = -1;
  std::unique_ptr<CDragonTopList> listA_, listB_, listC_;
  std::unique_ptr<CKLinePaneWnd> boardPane_, stockPane_;
  // The worker's member rows of a past day, by market code.
  std::vector<LeaderRecord> members_;
  // The stock rule of today's last rebuild (Collect's leaderRule).
  bool memberRule_ = false;
  bool oversoldShown_ = false;
  // A past day's result is each tab's own: 行业龙头 may show a past day
  // while 超跌龙头 follows today, and the other way round.
  bool pastLeaders_ = false;
  bool pastOversold_ = false;
  bool PastDayOf(int tab) const { return tab == kOversoldTab ? pastOversold_ : pastLeaders_; }
  std::mutex tableLock_;
  bool pushFlag_ = false;
  CLeaderTable table_;
  bool panesHidden_ = false;
  uint32_t calcDate_ = 0;
  int calcTab_ = kLeaderTab;
  int calculations_ = 0;
  int rebuilds_ = 0;
  UINT timerInterval_ = 0;
};
