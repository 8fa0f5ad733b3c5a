// The corner page's panel of the tabs "笔", "价" and "分" for stocks without
// level-2 quotes: a container of one index buy/sell panel with the list of
// its mode (1 trade snapshots, 2 volume at each price, 3 minutes), to which
// it passes the chart's data calls. Other modes hold no panel. A double
// click on a panel toggles which one is maximised.
#pragma once

#include "stock_wnd.h"

struct DrawContext;
class CIndexBuySellWnd;

class CL1ComponseWnd : public CStockWnd {
 public:
  CL1ComponseWnd(IStockHolder* owner, DrawContext* chart, int mode);
  ~CL1ComponseWnd() override;

  void RedrawNow(int hint) override;
  void SubscribeData(ISubscriptionCollector* collector, int cookie) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void CreateChildren(const CRectArray& rects) override;
  void CalcLayout(const RECT& client, CRectArray& out) override;
  void RecalcLayout() override;
  void Draw(CDC* dc) override;
  const char* GetClassName() override { return "CL1ComponseWnd"; }

  int GetMode() const { return mode_; }
  DrawContext* GetChartLink() const { return chart_; }
  CIndexBuySellWnd* GetPanel() const { return panel_; }
  CBaseWnd* GetMaximizedChild() const { return maximized_; }

 protected:
  // The panel of the mode, not yet a window.
  virtual CIndexBuySellWnd* NewPanel(IStockHolder* owner, int listKind);

 private:
  LRESULT OnDBClickWindow(WPARAM wParam, LPARAM lParam);

  DrawContext* chart_;
  int mode_;
  CIndexBuySellWnd* panel_ = nullptr;
  // Only compared, never used: it may name a panel that is not ours.
  CBaseWnd* maximized_ = nullptr;
};
