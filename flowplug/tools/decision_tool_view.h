// The window of 技术决策 and 资金决策 (and of tools laid out like them), on
// the pane tools' window: it shows the worker's rows for a past day and
// rows built by the tool's live rule for today, puts the worker's stocks
// in code-list order and saves its view as tag-length items.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "pane_tool_wnd.h"
#include "pool_list_owners.h"

struct DecisionToolSpec {
  PaneToolSpec pane;
  int listToolValue;  // the result list's tool value: 1 技术决策, 0 资金决策
};

class CDecisionToolView : public CPaneToolWnd<CDecisionResultList>, public DecisionListOwner {
 public:
  explicit CDecisionToolView(const DecisionToolSpec& spec);
  ~CDecisionToolView() override;

  // Shows the stock in both panes; nothing for a null stock.
  void ShowStock(IStockObject* stock) override { ShowInPanes(stock); }
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* state, int length, BOOL apply) override;

  CDecisionResultList* List() const { return ResultList(); }

 protected:
  // ---- the tool's own parts ----
  // On the worker: the tool's scan (ScanCodeList), ending with
  // SendCalcDone(0, result) unless cancelled.
  virtual void ScanMarket() = 0;
  // The rows of a past day from the worker's result, and the rows of the
  // live rule.
  virtual std::vector<DecisionResultRecord> PastRows(LPARAM result) = 0;
  virtual std::vector<DecisionResultRecord> TodayRows() = 0;
  // After the fixed items of a state were taken with apply.
  virtual void OnStateApplied() {}

  // The worker's stocks in code-list order (filled by ScanInOrder), and
  // rows put in that order; stocks outside it follow in the order given.
  // analyse gets each stock with its place in the scan, rising in list
  // order. With spread the stocks are shared out between threads: analyse
  // is called from several at once and guards what they share with
  // scanLock_.
  void ScanInOrder(const std::function<void(IStockObject*, int place)>& analyse, LPARAM result, bool spread = false);
  std::mutex scanLock_;
  void OrderByCodeList(std::vector<DecisionResultRecord>& rows) const;

  std::unique_ptr<CDecisionResultList> MakeList() override;
  void RunWorker() override { ScanMarket(); }
  LRESULT OnCalcDone(WPARAM wParam, LPARAM lParam) override;
  void RebuildTodayRows() override;

 private:
  const int listToolValue_;
  // Code-list position of each scanned stock: written by the worker,
  // read on the window's thread only while no worker runs or inside
  // "CalcDone".
  std::unordered_map<IStockObject*, int> codeOrder_;
};
