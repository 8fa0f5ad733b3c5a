// The valuation lines (ids 59 to 61): over the visible bars the price and
// three valuation levels, 风险警戒, 价值中枢 and 安全边界, for the chart's
// stock (59), its industry board or, on an index chart, the Shanghai
// composite (60), or the Shanghai composite (61).
#pragma once

#include <unordered_map>
#include <vector>

#include "chart_series.h"
#include "tech_indicator.h"
#include "valuation_records.h"


class CValuationIndicator : public CTechIndicator {
 public:
  CValuationIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  ~CValuationIndicator() override;

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  void DrawAxisLabels(CDC* dc) override;
  BOOL CalcRange() override;

  // The point of a bar: cached, or with load computed from the records.
  BOOL GetValuationPoint(int bar, ValuationPoint* out, BOOL load);
  // The records of the stock the id reads, sorted; the cache emptied.
  void LoadValuationRecords();
  const std::vector<ValuationRecord>& Records() const { return records_; }
  // The legend's title: the line's name, for the industry line with the
  // board's name (the index's on an index chart) in the display's text.
  std::string LegendTitle() const;
  void UseSources(const ChartSources& sources) { sources_ = sources; }

 private:
  void SetRelated(IStockObject* related);
  // The close of the related stock's daily bar of the date; 0 without.
  float RelatedClose(uint32_t date);

  DWORD stkId_ = 0;
  int drawnFirst_ = -1, drawnLast_ = -1;
  BOOL drawnFormat_ = 0;
  std::unordered_map<uint32_t, ValuationPoint> points_;
  std::vector<ValuationRecord> records_;
  IKDataObject* relatedDaily_ = nullptr;
  IStockObject* relatedDailyOf_ = nullptr;
  IStockObject* related_ = nullptr;
  ChartSources sources_;
};
