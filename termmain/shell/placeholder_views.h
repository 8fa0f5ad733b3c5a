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
