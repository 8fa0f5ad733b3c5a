// Placeholders for the views whose own subsystems have not landed yet: each
// is a plain view of the run-time class the shell switches to, showing its
// name, with the operations the shell calls. What they are handed they keep
// (and answer back), so that the frame's commands can be followed on them;
// they draw nothing of it. Each goes when its real view comes.
#pragma once

#include <string>
#include <vector>

#include "doc_view.h"

class CPlaceholderView : public CView {
  DECLARE_DYNAMIC(CPlaceholderView)

 public:
  // The view's title for its frame and what it paints.
  virtual const char* PlaceholderTitle() const = 0;
  void OnDraw(CDC* dc) override;

  // The commands posted or routed to the view, in order of arrival.
  const std::vector<UINT>& ReceivedCommands() const { return commands_; }
  // What the view was handed and when it became the active view, in order.
  const std::vector<std::string>& Events() const { return events_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  // Takes the commands first..last as the real view would handle them.
  void AcceptCommands(UINT first, UINT last);
  void Note(const char* what) { events_.push_back(what); }

  std::vector<UINT> commands_;
  std::vector<std::string> events_;
};

// K-line view.
class CGraphView : public CPlaceholderView {
  DECLARE_DYNCREATE(CGraphView)

 public:
  CGraphView();
  const char* PlaceholderTitle() const override { return "技术分析"; }

  BOOL IsInfoWndShown() const { return FALSE; }
  BOOL IsDayDlgShown() const { return FALSE; }
  BOOL IsChildWnd(HWND) const { return FALSE; }
  BOOL IsCursorOnLine() const { return FALSE; }
  void ReloadTechPanes(BOOL) {}
  void RecalcLayout() {}
  void ReloadTechParameters() { ++parameterReloads_; }
  void SetKLineLock(BOOL lock) { lock_ = lock; }
  void ShowDrawToolBar(BOOL show) { drawToolBar_ = show; }
  void RefreshCornerPage() { ++cornerRefreshes_; }
  // The chart engine's: its indicator selection sheet and whether an
  // external indicator is active in the chart.
  void ShowTechSelectSheet() { ++techSheets_; }
  BOOL IsExtTechActive(int index) const;
  void SetExtTechActive(int index, BOOL active);

  int ParameterReloads() const { return parameterReloads_; }
  BOOL KLineLock() const { return lock_; }
  BOOL DrawToolBarShown() const { return drawToolBar_; }
  int CornerRefreshes() const { return cornerRefreshes_; }
  int TechSheets() const { return techSheets_; }
  // The ids whose state the frame asked of the view's update handlers.
  const std::vector<UINT>& AskedUpdates() const { return askedUpdates_; }

 private:
  int parameterReloads_ = 0, cornerRefreshes_ = 0, techSheets_ = 0;
  BOOL lock_ = FALSE, drawToolBar_ = FALSE;
  std::vector<int> activeExtTechs_;
  std::vector<UINT> askedUpdates_;
};

// Intraday view: its layout, its modes and the first chart's stock.
class CRealTimeView : public CPlaceholderView {
  DECLARE_DYNCREATE(CRealTimeView)

 public:
  CRealTimeView();
  const char* PlaceholderTitle() const override { return "分时走势"; }

  // 1, 2, 4, 6 or 9; others are ignored.
  void SetChartCount(int n);
  int GetChartCount() const { return charts_; }
  void SetViewMode(int mode) {
    Note("SetViewMode");
    mode_ = mode;
  }
  int GetViewMode() const { return mode_; }
  // 1 volume ratio, 2 buy/sell strength; the option already shown clears.
  void ToggleSubPane(int option) { subPane_ = subPane_ == option ? 0 : option; }
  int GetSubPane() const { return subPane_; }
  void OpenTechSelector() { ++techSelectors_; }
  int TechSelectors() const { return techSelectors_; }
  // The market code of the first chart's stock.
  void GetStockCode(CString& code) const { code = stockCode_.c_str(); }
  void SetStockCode(const char* code) { stockCode_ = code ? code : ""; }
  // The market-replay dialog: shown or hidden in turn, or only hidden.
  void ToggleReplay(BOOL hideOnly) {
    Note(hideOnly ? "ToggleReplay(TRUE)" : "ToggleReplay(FALSE)");
    replayShown_ = hideOnly ? FALSE : !replayShown_;
  }
  BOOL IsReplayShown() const { return replayShown_; }

 private:
  int charts_ = 1, mode_ = 1, subPane_ = 0, techSelectors_ = 0;
  BOOL replayShown_ = FALSE;
  std::string stockCode_;
};

