// 技术决策: over every stock of the code list, the oversold stocks whose
// stochastic series gives a buying signal on the chosen day; for today the
// stocks the server's own decision value (field 230) marks.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "decision_tool_view.h"
#include "flow_analysis.h"

class CQBPoolView final : public CDecisionToolView {
 public:
  CQBPoolView();
  ~CQBPoolView() override;

  // Stocks whose series the worker has built (empty ones included).
  size_t CachedSeriesCount() const { return series_.size(); }
  // The analysis of one stock for the calculation date: false when it
  // does not qualify. Called by the worker; public for the tests.
  bool Analyse(IStockObject* stock, DecisionResultRecord& record);

 protected:
  void ScanMarket() override;
  std::vector<DecisionResultRecord> PastRows(LPARAM result) override;
  std::vector<DecisionResultRecord> TodayRows() override;
  bool UsesServerField(int field) const override;
  bool ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) override;

 private:
  CTechAnalyzer analyzer_;
  // Built once per stock for the tool's life; null for an empty series.
  std::unordered_map<IStockObject*, std::unique_ptr<std::vector<TechSignalRecord>>> series_;
  std::vector<DecisionResultRecord> result_;
  std::vector<int> resultPlaces_;  // of each row of result_ in the scan
};
