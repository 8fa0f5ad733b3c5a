// The financial page ("财务") of the K-line chart's corner: the key data of
// the stock's latest quarterly report in 21 scrolling lines under the title
// "最新报表：…", with the price/earnings and price/book ratios at the
// chart's bar. It reads the reports the stock object holds and asks the
// service for nothing. Of its chart link it reads the K-line data and the
// locked bar.
#pragma once

#include <vector>

#include "fin_report.h"
#include "gdi.h"
#include "skin_scroll_bar.h"
#include "stock_wnd.h"

struct DrawContext;

class CFinCorPageWnd : public CStockWnd, public CScrollBarSkin {
 public:
  static constexpr UINT kScrollBarId = 999;
  static constexpr int kScrollRange = 20;

  CFinCorPageWnd(IStockHolder* owner, DrawContext* chart);
  ~CFinCorPageWnd() override;

  void OnChartCursorChanged() override;
  void OnStockChanged(BOOL force) override;
  void Draw(CDC* dc) override;
  void RecalcLayout() override;
  const char* GetClassName() override { return "CFinCorPageWnd"; }

  COLORREF GetPartColor(int part) override;
  BOOL GetPartFlag(int part) override;

  // The stock's kind-57 records of the four quarter ends, as stored.
  void LoadReports(std::vector<KeyFinanceRecord>& out);
  void SelectReport();
  void FormatItem(int item, CString& label, CString& value, COLORREF& labelColour, COLORREF& valueColour);
  void DrawItem(CDC* dc, const RECT& row, int item);

  const KeyFinanceRecord& SelectedReport() const { return report_; }
  int CursorIndex() const { return cursor_; }
  int RowHeight() const { return rowHeight_; }
  const RECT& TitleRect() const { return titleRect_; }
  const RECT& ItemRect() const { return itemRect_; }
  CSkinScrollBar& ScrollBar() { return bar_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;

 private:
  static void OnBarMoved(LONG_PTR self, CSkinScrollBar* bar, int from, int to);
  // The bar's range and page again; hidden (range 0..0) without items.
  void LayoutScrollBar();
  // The close of the chart's bar at the cursor, or of its last bar.
  double BarPrice();

  DrawContext* chart_;
  KeyFinanceRecord report_{};
  int cursor_ = -1;
  RECT titleRect_{}, itemRect_{};
  int rowHeight_ = 0;
  CSkinScrollBar bar_;
  CFont font_;
};
