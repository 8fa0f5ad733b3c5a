// The chip panes of the K-line chart: 博弈K线 (CYQK) from the chips of the
// bar before, the absorption lines CYD, the market profit CYS and energy
// CYF of a fixed window, and the main force's control CYW.
#pragma once

#include <string>
#include <vector>

#include "indicator_series.h"
#include "tech_indicator.h"

// What the four panes share: the range over their visible values and the
// x of a bar's point.
class CChipPaneIndicator : public CTechIndicator {
 public:
  using CTechIndicator::CTechIndicator;

 protected:
  // True when the chart has data, a graph and both visible bars; stores a
  // changed pair and returns changed set.
  bool Visible(bool* changed);
  // Stores the range from the visible values' max and min with a tenth's
  // margin; fails when max < 0.01.
  BOOL StoreRange(float hi, float lo);
  int Half() const;

  int drawnFirst_ = -1, drawnLast_ = -1;
};

class CCyqIndicator : public CChipPaneIndicator {
 public:
  CCyqIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  // The candle of bar i, computed on first use.
  const CyqRecord* Record(int i);

 private:
  std::vector<CyqRecord> records_;
  DWORD stkId_ = 0;
};

class CCydIndicator : public CChipPaneIndicator {
 public:
  CCydIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  void Recompute();
  const std::vector<float>& S() const { return s_; }
  const std::vector<float>& N() const { return n_; }

 private:
  std::vector<float> s_, n_;
};

class CCyfIndicator : public CChipPaneIndicator {
 public:
  CCyfIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  int Window() const { return n_; }
  // The pane's value of bar i (profit for CYS, energy for CYF); false
  // without one.
  bool Value(int i, float* out);

 private:
  void EnsureSeries();
  bool Profit() const { return id_ >= 72 && id_ <= 75; }

  std::vector<ChipCostPoint> series_;
  std::string marketCode_;
  int n_;
};

class CCywIndicator : public CChipPaneIndicator {
 public:
  CCywIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id);
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int size, BOOL apply) override;
  const char* GetHelpText() override;
  int OnStockChanged() override;
  void DrawLegend(CDC* dc) override;
  void Draw(CDC* dc) override;
  BOOL CalcRange() override;

  const std::vector<float>& Series();

 private:
  std::vector<float> series_;
  std::string marketCode_;
};
