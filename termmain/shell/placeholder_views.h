// Placeholders for the views whose own subsystems have not landed yet: each
// is a plain view of the run-time class the shell switches to, showing its
// name, with the few operations the shell calls answered as a view with
// nothing in it would answer them. Each goes when its real view comes.
#pragma once

#include <string>

#include "doc_view.h"

class CPlaceholderView : public CView {
  DECLARE_DYNAMIC(CPlaceholderView)

 public:
  // The view's title for its frame and what it paints.
  virtual const char* PlaceholderTitle() const = 0;
  void OnDraw(CDC* dc) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

#define QUILL_PLACEHOLDER_VIEW(cls, title)                                \
  class cls : public CPlaceholderView {                                   \
    DECLARE_DYNCREATE(cls)                                                \
                                                                          \
   public:                                                                \
    const char* PlaceholderTitle() const override { return title; }       \
    PLACEHOLDER_MEMBERS_##cls                                             \
  };

// K-line view: Esc, keys and menus ask these.
#define PLACEHOLDER_MEMBERS_CGraphView                                    \
  BOOL IsInfoWndShown() const { return FALSE; }                           \
  BOOL IsDayDlgShown() const { return FALSE; }                            \
  BOOL IsChildWnd(HWND) const { return FALSE; }                           \
  BOOL IsCursorOnLine() const { return FALSE; }                           \
  void ReloadTechPanes(BOOL) {}                                           \
  void ReloadTechParameters() {}                                          \
  void RecalcLayout() {}
// Intraday view: its layout and the first chart's stock.
#define PLACEHOLDER_MEMBERS_CRealTimeView                                 \
  void SetChartCount(int n) { charts_ = n; }                              \
  void SetViewMode(int mode) { mode_ = mode; }                            \
  int GetViewMode() const { return mode_; }                               \
  void GetStockCode(std::string& code) const { code.clear(); }            \
                                                                          \
 private:                                                                 \
  int charts_ = 1, mode_ = 1;
#define PLACEHOLDER_MEMBERS_CMultiSortView
#define PLACEHOLDER_MEMBERS_CBaseView
#define PLACEHOLDER_MEMBERS_CRankingView
#define PLACEHOLDER_MEMBERS_CTradeAnalysisView
#define PLACEHOLDER_MEMBERS_CQLStyleMenuView

QUILL_PLACEHOLDER_VIEW(CGraphView, "技术分析")
QUILL_PLACEHOLDER_VIEW(CRealTimeView, "分时走势")
QUILL_PLACEHOLDER_VIEW(CMultiSortView, "综合排名")
QUILL_PLACEHOLDER_VIEW(CBaseView, "基本资料")
QUILL_PLACEHOLDER_VIEW(CRankingView, "动态选股")
QUILL_PLACEHOLDER_VIEW(CTradeAnalysisView, "行业分析")
QUILL_PLACEHOLDER_VIEW(CQLStyleMenuView, "快捷菜单")
