// The rows of the 资金流速计 chart: one PoolRow per A-share in a live table
// that pushed data keep current and a history table computed for a past
// day, the 15-minute limit probability, the two fund values, the pool
// signal flags, the forecast thresholds from the index and the row filter
// of the three lists. No window: the chart hands every change to a sink.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pool_records.h"

struct IBoardData;
struct IKDataObject;
struct ISubscriptionCollector;
struct IStkReceiver;
struct IStockObject;
struct RcvDataPacket;
struct PatternCondition;

// Rows by StkID.
using PoolRowTable = std::unordered_map<uint32_t, PoolRow>;

// A server-sort mantissa at its scale: mantissa · 10^(2 − (scale & 7)).
double ServerSortScaled(int64_t mantissa, uint8_t scale);

// 15分钟涨停概率 (positive) or 跌停概率 (negative) of a previous close P
// and price C with the forecast h in tenths of a percent, for the stock's
// limit as GetZdfLimit gives it (100 = 10 %; 0 counts as 10 %).
float LimitProbability(float previousClose, float price, int32_t forecast15, int zdfLimit);
// Sets the row's probability unless it lacks a stock or a price.
void CalcLimitProbability(PoolRow& row);

// The flags A and B of a position word (leader_calc.h's DecodeSignalFlags)
// as a pool row holds them.
void DecodeSignalFlags(uint32_t word, int32_t* flagsA, int32_t* flagsB);
// The same from the status word at bytes 12-15 of a 76-byte signal record.
void DecodeSignalFlags(const uint8_t* record, PoolRow& row);

// 0.1 · (w0·拉升 + w1·跟风 + w2·抄底) − 0.1 · (w3·打压 + w4·杀跌 + w5·抛压)
// of a 52-byte fund-behaviour record.
float WeightedSupplyDemand(const uint8_t* record, const float weights[6]);

// Copies a code-page text into a fixed field, NUL-terminated, cut on a
// whole character.
void CopyCodePageField(char* field, size_t size, const char* text);

// The limit thresholds of the two forecast lists.
struct ForecastThresholds {
  float up = 95;
  float down = -95;
};
// From the index's high, low and price over the threshold window; a value
// of -1 means not loaded.
ForecastThresholds ThresholdsFor(float indexHigh, float indexLow, float indexPrice);

// Whether a row belongs to pool 1 (涨停预报), 2 (跌停预报) or 3 (资金流速)
// under the thresholds and the five filters of the 参数设置 block.
bool RowInPool(const PoolRow& row, int pool, const ForecastThresholds& limits, const PatternCondition* filters);

// What a merge tells the chart about.
class ZJLSRowSink {
 public:
  virtual ~ZJLSRowSink() = default;
  // The list shows this pool (1, 2 or 3).
  virtual int ShownPool() = 0;
  // The list's focused stock, or null.
  virtual IStockObject* FocusedStock() = 0;
  // A row that the list shows changed.
  virtual void RowChanged(const PoolRow& row) = 0;
  // The focused stock's gauge values may have moved.
  virtual void GaugeChanged() = 0;
  // Rows whose forecast changed while a forecast list shows; they may now
  // enter or leave the list.
  virtual void ForecastsChanged(const std::vector<uint32_t>& stkIds) = 0;
  // Rows that got their first price while 资金流速 shows; they may now
  // enter the list.
  virtual void FirstPrices(const std::vector<uint32_t>& stkIds) = 0;
  // The values of a field changed for some rows.
  virtual void FieldChanged(int field) = 0;
  // A report of the index.
  virtual void IndexPrice(float price) = 0;
};

class CZJLSRows {
 public:
  PoolRowTable live;
  PoolRowTable history;
  // The fund-behaviour weights of the user's profile.
  float weights[6] = {1, 1, 1, 1, 1, 1};

  // One zero row per A-share of the code list: its code, stock, industry
  // board and whether its market has L2 quotes.
  void BuildRows(IBoardData* board, IStkReceiver* receiver, ISubscriptionCollector* collector);

  // Merges a pushed packet of the kind into the live rows; nothing unless
  // the packet's own kind is the kind.
  void MergePush(int kind, const RcvDataPacket* packet, IStkReceiver* receiver, ZJLSRowSink& sink);

  // 供求资金 and 主力资金 of a stock: date 0 from its live row, another
  // date from its stored daily records.
  float CalcSupplyDemandFunds(IStockObject* stock, uint32_t date) const;
  float CalcMainFunds(IStockObject* stock, uint32_t date) const;

  // The row as it stood at the close of day D, from the stock's day bars
  // (k may be null) and its stored daily records.
  void RecomputeRow(PoolRow& row, uint32_t date, IKDataObject* k) const;

 private:
  void MergeServerSort(const RcvDataPacket* packet, ZJLSRowSink& sink);
  void MergeRuns(int kind, const RcvDataPacket* packet, size_t size, IStkReceiver* receiver, ZJLSRowSink& sink);
  std::vector<uint32_t> forecastIds_;
  std::vector<uint32_t> pricedIds_;
};
