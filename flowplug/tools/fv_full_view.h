// 化龙池: a browser of indexes and boards and of the user's groups. Under
// four domain tabs (指数, 行业, 概念, 地域) the left column lists that
// domain's indexes or boards, under the group tabs (自选股 and up to four
// user plates) the stocks of the chosen group; the middle column shows
// intraday charts and the right column K-line charts of the chosen board
// (above) and stock (below). Pushed reports and fund records keep the rows
// current; there is no calculation.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "board_rows.h"
#include "flow_tool_wnd.h"
#include "pool_list_owners.h"

class CFVSelfStockList;
class CKLinePaneWnd;

class CFVFullView final : public CFlowToolWnd, public BoardListOwner {
 public:
  static constexpr int kIndexTab = 32777;   // 指数
  static constexpr int kTradeTab = 32778;   // 行业
  static constexpr int kNotionTab = 32779;  // 概念
  static constexpr int kAddrTab = 32780;    // 地域
  static constexpr int kGroupCount = 5;     // 自选股 and four plates

  CFVFullView();
  ~CFVFullView() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;
  void RefreshColors() override;

  // BoardListOwner.
  void ShowStock(IStockObject* stock, int listNumber) override;
  int GetCurrentTab() override { return group_; }
  void GetCurrentBoardName(CString* out) override;

  void SelectDomainTab(int id);
  void SelectGroup(int entry);

  CFVSelfStockList* List(int i) const { return i >= 0 && i < 5 ? lists_[i].get() : nullptr; }
  CKLinePaneWnd* BoardKLine() const { return boardK_.get(); }
  CKLinePaneWnd* BoardIntraday() const { return boardR_.get(); }
  CKLinePaneWnd* StockKLine() const { return stockK_.get(); }
  CKLinePaneWnd* StockIntraday() const { return stockR_.get(); }
  int CurrentDomainTab() const { return domainTab_; }
  int CurrentGroup() const { return group_; }
  int GroupCount() const { return int(groups_.size()); }
  const std::string& GroupName(int i) const { return groups_[size_t(i)].name; }
  RECT GroupRect(int i) const { return groups_[size_t(i)].rect; }
  RECT DomainTabRect(int i) const { return domainTabs_[i].rect; }
  const CBoardRowTable& Table() const { return table_; }
  float Ratio(int which) const { return which == 0 ? vRatio_ : which == 1 ? col1Ratio_ : col2Ratio_; }
  int Rebuilds() const { return rebuilds_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnTimer(UINT_PTR) override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnReceiverData(UINT kind, RcvDataPacket* packet) override;
  void OnDayChange() override;

 private:
  struct DomainTab {
    int id;
    RECT rect;
  };
  struct GroupEntry {
    int index;
    RECT rect;
    std::string name;       // UTF-8, shown
    std::string plateName;  // the plate's own name, code page
  };
  void DestroyChildren();
  void Layout();
  void Dividers(int* x1, int* x2, int* y) const;
  void BuildGroupEntries();
  void RebuildRows();
  void BuildGroupRows();
  void GroupsChanged();
  void RefreshTouched(const std::unordered_set<IStockObject*>& touched);
  CFVSelfStockList* DomainList(int tab) const;
  const float* Weights() const;

  int domainTab_ = -1;
  DomainTab domainTabs_[4] = {{kIndexTab, {}}, {kTradeTab, {}}, {kNotionTab, {}}, {kAddrTab, {}}};
  std::unique_ptr<CKLinePaneWnd> boardK_, boardR_, stockK_, stockR_;
  std::unique_ptr<CFVSelfStockList> lists_[5];
  float vRatio_ = 0.5f;
  float col1Ratio_ = 0.4f;
  float col2Ratio_ = 0.7f;
  std::vector<FVStockRow> domainRows_[4];
  int group_ = -1;
  std::vector<GroupEntry> groups_;
  std::vector<std::vector<FVStockRow>> groupRows_;
  CBoardRowTable table_;
  int rebuilds_ = 0;
};
