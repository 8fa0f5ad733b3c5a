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

// The multi-sort view's board: the market it ranks.
class CMultiSortBoard {
 public:
  void SetMarketMode(int mode) { mode_ = mode; }
  int GetMarketMode() const { return mode_; }
  void Refresh() { ++refreshes_; }
  int Refreshes() const { return refreshes_; }

 private:
  int mode_ = -1, refreshes_ = 0;
};

class CMultiSortView : public CPlaceholderView {
  DECLARE_DYNCREATE(CMultiSortView)

 public:
  const char* PlaceholderTitle() const override { return "综合排名"; }
  CMultiSortBoard& GetBoard() { return board_; }

 private:
  CMultiSortBoard board_;
};

// Quick-list menu view.
class CQLStyleMenuView : public CPlaceholderView {
  DECLARE_DYNCREATE(CQLStyleMenuView)

 public:
  const char* PlaceholderTitle() const override { return "快捷菜单"; }
  void ShowMenuPage(int page) { page_ = page; }
  int MenuPage() const { return page_; }

 private:
  int page_ = 0;
};

class CRankingView : public CPlaceholderView {
  DECLARE_DYNCREATE(CRankingView)

 public:
  const char* PlaceholderTitle() const override { return "动态选股"; }
};

class CTradeAnalysisView : public CPlaceholderView {
  DECLARE_DYNCREATE(CTradeAnalysisView)

 public:
  const char* PlaceholderTitle() const override { return "行业分析"; }
};
