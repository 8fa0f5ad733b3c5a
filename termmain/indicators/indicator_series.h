// The per-bar series of the long/short marks and of the chip panes,
// computed from plain arrays and the K-line data. No windows.
#pragma once

#include <cstdint>
#include <vector>

#include "chip_cost.h"

struct IKDataObject;

// The long/short decision over one K-line: MACD(12, 26, 9) in single
// precision, an 18-bar mean and the trading rules that mark buy and sell
// bars; bars before 18 carry no mark.
struct LongShortSignal {
  uint32_t buy;
  uint32_t sell;
};

struct LongShortSeries {
  std::vector<float> close, high, low, open, ma18, factor;
  std::vector<float> ema12, ema26, dif, dea;
  std::vector<LongShortSignal> signal;

  void Resize(int n);
  int Size() const { return int(close.size()); }
  // The MACD lines and the marks from the price arrays and ma18.
  void Compute();
};

// The same from the K-line data (means and factors from it).
void BuildLongShortSeries(IKDataObject* data, LongShortSeries& out);

// CYW, the main force's control, in percent; per bar of data.
void BuildCywSeries(IKDataObject* data, std::vector<float>& out);

// CYD's two absorption lines S and N from the 13-day chip-cost series
// and each bar's own chips.
void BuildCydSeries(IKDataObject* data, const std::vector<ChipCostPoint>& cost13, std::vector<float>& s,
                    std::vector<float>& n);

// One CYQK candle: the share of the chips of the bar before below each of
// the bar's four prices.
struct CyqRecord {
  uint32_t computed;  // 1 once computed
  float open, high, low, close;
};
static_assert(sizeof(CyqRecord) == 20);

// The candle of bar i; computed 0 for bar 0 or without the chips before.
CyqRecord ComputeCyqRecord(IKDataObject* data, int i);
