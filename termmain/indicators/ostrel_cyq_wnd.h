// The chip distribution of one bar of the K-line chart, drawn beside the
// chart as horizontal bars on its price axis: profit chips (at or below
// the close) in one colour, trapped chips in another, with the bar's date,
// the trapped and profit shares, a readout at the mouse's price and a
// ratio bar. It follows the chart's stock and marked bar.
#pragma once

#include "gdi.h"
#include "kline_records.h"
#include "stock_objects.h"
#include "stock_wnd.h"

class COstrelCyqWnd : public CStockWnd {
 public:
  COstrelCyqWnd(IStockHolder* owner, DrawContext* context);

  const char* GetClassName() override { return "COstrelCyqWnd"; }
  void OnStockChanged(BOOL force) override;
  void OnChartCursorChanged() override;
  void Draw(CDC* dc) override;
  // The drawing into client with the mouse at mouse (client coordinates).
  void DrawChips(CDC* dc, const RECT& client, POINT mouse);

  int GetBar() const { return bar_; }
  const CostDistribution& GetChips() const { return chips_; }

  // The band colours: profit and trapped, by how the chips lie.
  static void BandColours(const CostDistribution& chips, COLORREF* profit, COLORREF* trapped);

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

 private:
  void Reload();

  DWORD stkId_ = 0;
  CFont font_;
  DrawContext* context_;
  int bar_ = -1;
  CostDistribution chips_{};
};
