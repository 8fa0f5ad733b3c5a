// 板块轮值表: every board's daily change series, today's value completed
// from pushes, the group of each board for every day (当值, 加班, 轮休) and
// the family's count of boards per group and day. No window: the tool's
// worker runs it; the window hands it copies of what the receiver holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "pool_records.h"

struct IKDataObject;
struct IStkReceiver;

struct DatedValue {
  uint32_t date = 0;
  float value = 0;
};

// Groups: 0 none, 1 当值, 2 加班, 3 轮休.
enum : uint32_t { kDutyNone = 0, kDutyOn = 1, kDutyOvertime = 2, kDutyRest = 3 };

struct DatedGroup {
  uint32_t date = 0;
  uint32_t group = kDutyNone;
};

// Boards per group of one day and their shares of the day's boards.
struct DutyDistribution {
  uint32_t date = 0;
  uint32_t onDuty = 0;
  uint32_t overtime = 0;
  uint32_t resting = 0;
  uint32_t ungrouped = 0;
  float onDutyShare = 0;
  float overtimeShare = 0;
  float restingShare = 0;
  float ungroupedShare = 0;
};
static_assert(sizeof(DutyDistribution) == 36);

using DutyDistributionMap = std::unordered_map<uint32_t, DutyDistribution>;

// The group of a day from the board's change c, its change of the day before
// p, the index's change i and the group of the day before g.
uint32_t ClassifyDay(float c, float p, float i, uint32_t g);

class CPlateDutySeries {
 public:
  using Series = std::vector<DatedValue>;
  using Groups = std::vector<DatedGroup>;

  void SetIndex(IStockObject* index) { index_ = index; }
  IStockObject* Index() const { return index_; }

  // (Re)loads a series from the day K-data (nothing without it); bars
  // replace old values of their dates.
  void LoadSeries(IStockObject* stock, IKDataObject* k);

  // Today's value: v at T (found from the back or the front), a 0 keeps the
  // old value; appended when missing (sorted after when sort is set).
  static void SetDayValue(Series& series, uint32_t t, float v, bool fromBack, bool sort);
  // The 19-byte server-sort items of field 170 for the boards and for the
  // index's market, as the window copied them.
  void ApplyBoardFieldPush(const std::vector<uint8_t>& items, uint32_t t, IStkReceiver* receiver);
  void ApplyIndexFieldPush(const std::vector<uint8_t>& items, uint32_t t, uint32_t indexId);
  void MergeLiveChanges(const StockMap<float>& changes, uint32_t t);

  bool LookupIndexChange(uint32_t date, float* out) const;
  void ClassifyBoard(IStockObject* stock);
  void ReclassifyDay(IStockObject* stock, uint32_t d);
  bool LookupGroupAt(IStockObject* stock, uint32_t date, uint32_t* out) const;

  // Counts the boards' groups of every day; step is called once per board
  // and once per day record; false when cancelled.
  bool BuildDistribution(const std::vector<IStockObject*>& boards, DutyDistributionMap& map,
                         const std::atomic<int>* cancel, const std::function<void()>& step) const;
  void RefreshDistributionDay(const std::vector<IStockObject*>& boards, DutyDistributionMap& map, uint32_t d) const;

  const Series* SeriesOf(IStockObject* stock) const;
  const Groups* GroupsOf(IStockObject* stock) const;
  void Release();

 private:
  StockMap<Series> series_;
  StockMap<Groups> groups_;
  IStockObject* index_ = nullptr;
};

// The shares of the record's counts (all 0 while the counts are).
void ComputeDutyShares(DutyDistribution& r);

// The board live-change map and its lock: the window's data handler writes
// it, the worker empties it.
struct LiveChanges {
  std::mutex lock;
  StockMap<float> changes;
};

// The group list a board's group lands in: 1 当值, 2 加班, 3 轮休 (group 0
// with it); 0 for any other number.
uint32_t DutyListOf(uint32_t group);

// The families of the tabs: 行业, 概念, 地域.
constexpr int kDutyFamilies = 3;

struct DutyBoardGroup {
  IStockObject* board = nullptr;
  uint32_t group = kDutyNone;
};

// What one 计算 takes, copied on the window's thread before the worker
// starts.
struct DutyRunInputs {
  int family = 0;                                // the current tab's
  std::vector<IStockObject*> boards[kDutyFamilies];  // the containers' boards; null for a code without a stock
  IStkReceiver* receiver = nullptr;
  IStockObject* index = nullptr;
  uint32_t indexId = 0;
  uint32_t calcDate = 0;
  uint32_t tradeDate = 0;
  std::vector<uint8_t> boardField170;  // the receiver's kept items of 170 for 'BARD'
  std::vector<uint8_t> indexField170;  // and for 'SHHQ'
  std::vector<IStockObject*> rowBoards;  // the board row map, in its order
  float weights[6] = {1, 1, 1, 1, 1, 1};
  std::function<IKDataObject*(IStockObject*)> kdataOf;  // the plug-in's locked day K-data cache
};

struct DutyRunResult {
  std::vector<DutyBoardGroup> pairs;
  std::vector<FundFlowRow> rows;
};

// The calculation of 板块轮值表 across runs: each family's series, groups and
// counts are built once, later runs of the trade date redo only that day.
class CPlateDutyCalc {
 public:
  // Runs one calculation; false when cancelled (no result, the cut-short
  // step's flag unset). show gets the progress bound, step each step.
  bool Run(const DutyRunInputs& in, LiveChanges* live, const std::atomic<int>* cancel,
           const std::function<void(int)>& show, const std::function<void()>& step, DutyRunResult* out);

  const DutyDistributionMap& Distribution(int family) const { return distributions_[family]; }
  const CPlateDutySeries& Series() const { return series_; }
  // The series and group series, not the flags (the view's WM_CREATE).
  void ReleaseSeries() { series_.Release(); }

 private:
  CPlateDutySeries series_;
  DutyDistributionMap distributions_[kDutyFamilies];
  bool indexLoaded_ = false;
  bool seriesLoaded_[kDutyFamilies] = {};
  bool classified_[kDutyFamilies] = {};
  bool distributed_[kDutyFamilies] = {};
};
