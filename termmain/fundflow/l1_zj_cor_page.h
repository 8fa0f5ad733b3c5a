// The T+0 fund-flow page "成交资金流向分析（T+0）": how one day's traded
// amount splits between 主力 (order classes 0 and 1) and 散户 (classes 2
// and 3), as two pairs of buy and sell bars over a table of 净买额, 买入金额,
// 卖出金额 and 成交占比. Beside the intraday chart it shows today's pushed
// record; beside a K-line chart the day under the chart's cursor from the
// daily history, or today's record when the cursor is on the trade date.
// Beside an intraday chart that shows a past day it shows that day as the
// chart's own stock holds it, never the live store's.
#pragma once

#include <string>
#include <vector>

#include "fund_figures.h"
#include "gdi.h"
#include "stock_wnd.h"

struct DrawContext;

class CL1ZJCorPage : public CStockWnd {
 public:
  CL1ZJCorPage(IStockHolder* owner, DrawContext* chartLink, BOOL noChartLink);

  void SubscribeData(ISubscriptionCollector* collector, int param) override;
  void OnData(int kind, RcvDataPacket* packet) override;
  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  void RecalcLayout() override;
  const char* GetClassName() override { return "CL1ZJCorPage"; }

  void LoadHistory();
  FundFlowSummary BuildSummary();
  std::string FormatCell(int row, int group, const FundFlowSummary& summary) const;

  // The record the page shows for the intraday chart: the latest pushed
  // one of today, or, while its holder shows a past day, the last record
  // of the holder's own stock as it stands.
  SWav2CjData CurrentRecord() const;
  const std::vector<SWav2CjData>& History() const { return history_; }
  int CursorIndex() const { return cursor_; }

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  // Beside an intraday chart that shows a past day (a replay).
  bool ShowsPastDay() const;

  DrawContext* chartLink_;
  BOOL noChartLink_;
  CFont font_;
  int cursor_ = -1;
  SWav2CjData current_{};
  std::vector<SWav2CjData> history_;
  RECT client_{};
};
