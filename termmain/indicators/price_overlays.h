// The two overlays of the price pane: the four cost moving averages
// (成本均线) and the long/short marks (多空决策). Both widen the price scale
// through GetRange.
#pragma once

#include <array>
#include <vector>

#include "indicator_series.h"
#include "tech_indicator.h"

class CCostMAIndicator : public CTechIndicator {
 public:
  CCostMAIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override { return "成本均线"; }
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void SyncParameters() override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  const int* Periods() const { return periods_; }
  // The four costs per bar, built when the bar count changed.
  const std::vector<std::array<float, 4>>& Series();

 private:
  void ReadPeriods(int out[4]) const;

  std::vector<std::array<float, 4>> series_;
  DWORD stkId_ = 0;
  int drawnFirst_ = -1, drawnLast_ = -1;
  int periods_[4];
};

class CLongShortIndicator : public CTechIndicator {
 public:
  CLongShortIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);

  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override { return "多空决策"; }
  int OnStockChanged() override { return -1; }
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  const LongShortSeries& Series() const { return series_; }

 private:
  LongShortSeries series_;
  IKDataObject* builtFrom_ = nullptr;
  int builtCount_ = -1;
  int drawnFirst_ = -1, drawnLast_ = -1;
  BOOL drawnFormat_ = 0;
};
