// The numerical routines of the decision tools' workers, one stock per
// call and no shared state: the fund-flow nets of a record, the sort of the
// pool lists, the moving-average crossings and the trend fitted through
// recent closes with its percent change, the stochastic series with its
// signal bits, the two money figures of a day and the fund-decision test of
// one stock. They read day bars through IKDataObject and the stock's
// stored records through IStockObject::LoadData; no window is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pool_records.h"

struct IKDataObject;
struct IStkReceiver;
struct IStockObject;

constexpr size_t kWav2CjSize = 292;   // kinds 32 and 33
constexpr size_t kQuillCjSize = 52;   // kinds 48 and 49

// Net amounts of a fund-flow record's order classes (buy - sell): type 1
// class 6; 2 the 主力 classes less class 6; 3 the 散户 classes 2 and 3;
// any other the 主力 classes 0 and 1.
double CalcFundFlowAmount(const uint8_t* record, int type);

// A copy of a stock's stored records of a kind, read under the stock's
// lock: the store may replace its own while a worker reads.
std::vector<uint8_t> CopyStoredRecords(IStockObject* stock, int kind, size_t size, int* count);
// The newest `last` of them dated on or before toDate, oldest first, read
// for those days alone where the stock object can; where it cannot, all of
// them (the callers pick their days from either).
std::vector<uint8_t> CopyLastStoredRecords(IStockObject* stock, int kind, size_t size, uint32_t toDate, int last,
                                           int* count);
// The stock's day bars (as GetDayKData's) dated on or after the date with
// `before` bars ahead of them, read for those days alone; null where the
// stock object reads only whole series. The caller releases it.
IKDataObject* CopyDayBarsFrom(IStockObject* stock, uint32_t date, int before);

using SortCompare = int (*)(const void* a, const void* b, void* user);
using SortSwapNotice = void (*)(int i, int j, void* user);
// Sorts count elements of size bytes in place, partitioning ranges of 12
// or more around their middle element and finishing by exchange; onSwap
// (when given) hears of every exchange.
void QuickSortByCallback(void* base, int count, size_t size, SortCompare compare, void* user, SortSwapNotice onSwap);

struct CrossingRecord {
  uint32_t extremeDate;
  uint32_t crossDate;
  int32_t direction;  // 1 the short average fell below the long one, 0 it rose above
  int32_t extremePrice;  // close x 100, truncated
};

// Per moving-average pair (5/10, 6/12, 7/14, 20/40) a downward list
// (2 x pair) and an upward list (2 x pair + 1), each by crossing date.
struct CrossTable {
  std::vector<CrossingRecord> lists[8];
};

void ScanMACrossings(IKDataObject* k, int shortPeriod, int longPeriod, int lookBack, std::vector<CrossingRecord>& out);
void BuildCrossTable(IKDataObject* k, CrossTable& table);
// The extreme date of the list's crossing on or last before the bar's date;
// -1 when there is none.
int64_t FindCrossExtremeDate(IKDataObject* k, int index, int list, const CrossTable& table);
// The downward and upward anchors: those of the first pair that lacks one,
// or whose two extremes' closes differ by more than 30%, else pair 3's;
// returns the upward one.
int64_t FindTrendAnchors(IKDataObject* k, int index, int64_t* down, int64_t* up, const CrossTable& table);

struct FitPoint {
  float x, y;
};
// Least squares of degree d through m points, single-precision values with
// extended-precision sums. coefficients gets d + 1 values, lowest power
// first (zeros without points); every point's y becomes its fitted value.
void PolyFit(FitPoint* points, int m, int d, float* coefficients);
void PolyFit(std::vector<FitPoint>& points, int d, std::vector<float>& coefficients);
void FitRecentCloses(int last, int count, int degree, IKDataObject* k, std::vector<float>& coefficients,
                     std::vector<FitPoint>& points);
// The fit at bar b of the closes of bars a..b, or bar b's close.
float FittedCloseAt(IKDataObject* k, int a, int b, int degree);
float TrendValueAt(IKDataObject* k, int index, const CrossTable& table);
void BuildTrendSeries(IKDataObject* k, int n, std::vector<float>& out);
void CalcPercentChangeSeries(IKDataObject* k, std::vector<float>& out);
// The change at the bar of the date (0 for a date without its bar, a null
// K or one without bars); change holds CalcPercentChangeSeries(k) when the
// caller built it already.
float TrendChangeAt(uint32_t date, IKDataObject* k, const std::vector<float>* change = nullptr);
float WindowHigh(IKDataObject* k, int index, int count);
float WindowLow(IKDataObject* k, int index, int count);

struct TechSignalRecord {
  uint32_t date;
  float k;
  float d;
  float meanD;
  int32_t surge;
  uint32_t bits;
};
static_assert(sizeof(TechSignalRecord) == 24);

float CalcFundActionScoreAt(uint32_t date, IStockObject* stock);
float CalcDayFundFlowAt(uint32_t date, IStockObject* stock);

class CTechAnalyzer {
 public:
  void BuildIndexRelativeSeries(IStockObject* stock, std::vector<TechSignalRecord>& out, IStkReceiver* receiver,
                                IKDataObject* k);
};

class CFundAnalyzer {
 public:
  bool AnalyzeStock(uint32_t date, IStockObject* stock, DecisionResultRecord& out, uint32_t cutOff, IKDataObject* k);
  // The same with the bar of the date and the one before it read from
  // `near`, and the whole series, which the trend needs, asked of `whole`
  // only for a stock whose money passes the test.
  bool AnalyzeStock(uint32_t date, IStockObject* stock, DecisionResultRecord& out, uint32_t cutOff,
                    IKDataObject* near, const std::function<IKDataObject*()>& whole);
  float LiftThreshold() const { return lift_; }
  float FollowThreshold() const { return follow_; }

 private:
  float lift_ = 30.0f;
  float follow_ = 30.0f;
};
