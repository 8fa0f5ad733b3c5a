// 资金决策: the stocks whose daily fund behaviour shows strong buying on the
// two preceding recorded days and continued buying on the chosen day while
// the smoothed trend turns up; for today the worker's candidates filtered
// again by the live values the server pushes, against the thresholds LD
// and GS of Pools.ini.
#pragma once

#include "decision_tool_view.h"
#include "flow_analysis.h"

class CZJPoolView final : public CDecisionToolView {
 public:
  CZJPoolView();
  ~CZJPoolView() override;

  float LiftThreshold() const { return ld_; }
  float FollowThreshold() const { return gs_; }
  // Whether a worker record becomes a today row with the entry (and the
  // row it becomes).
  bool LiveRule(const DecisionResultRecord& record, const DecisionQuote& quote, DecisionResultRecord* row) const;

 protected:
  void PrepareCalculation() override;
  void ScanMarket() override;
  std::vector<DecisionResultRecord> PastRows(LPARAM result) override;
  std::vector<DecisionResultRecord> TodayRows() override;
  bool UsesServerField(int field) const override;
  bool ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) override;
  void OnStateApplied() override;

 private:
  CFundAnalyzer analyzer_;
  StockMap<DecisionResultRecord> results_;
  float ld_ = 30.0f;
  float gs_ = 30.0f;
};
