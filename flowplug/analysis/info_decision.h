// 信息决策: the information files of Data/InfoDecision/ (分红转增 by year in
// folder 2, 业绩预增 by quarter in folder 3) and the selection that picks
// the stocks whose 拉升 or 跟风 money rose around an event. No window: the
// tool's worker runs Compute.
//
//   InfoDecisionFile, little-endian:
//   +--------+---------+---------+----------+------------------------------+
//   | 0 magic| 4 (8)   | 12 count| 16 (16)  | 32 records: 136 or 1188 bytes|
//   +--------+---------+---------+----------+------------------------------+
//   record: +0 market code text (NUL-terminated), +16 i32 date yyyymmdd
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "info_file.h"
#include "pool_records.h"

struct IKDataObject;
struct IStkReceiver;
struct IStockObject;


// One information event.
struct InfoCandidate {
  char code[12] = {};
  int32_t date = 0;
  uint8_t kind = 0;  // InfoResultRecord::kBonus or kProfitForecast
  uint8_t spare[3] = {};
};
static_assert(sizeof(InfoCandidate) == 20);

class CInfoDecisionStore {
 public:
  // The folder, ending with a separator.
  void SetFolder(const std::string& folder) { folder_ = folder; }
  const std::string& Folder() const { return folder_; }

  // Records dated from..to (to -1: no upper end) of the yearly and the
  // quarterly files; with either end's year 0 every file of the kind and
  // every record.
  void LoadYearRecords(int32_t from, int32_t to, std::vector<InfoFileRecord>& out) const;
  void LoadQuarterRecords(int32_t from, int32_t to, std::vector<InfoFileRecord>& out) const;
  // year · 100 + quarter; 0 for a month outside 1..12.
  static int YearQuarter(int32_t date);

  // The file of a kind folder and number, as the loaders name it.
  std::string PathOf(int kind, int number) const;

 private:
  // Appends the file's records (with the date test when filter is set);
  // false when the file is missing or not an information file.
  bool ReadFile(const std::string& path, size_t recordSize, bool filter, int32_t from, int32_t to,
                std::vector<InfoFileRecord>& out) const;
  void ReadFolder(int kind, size_t recordSize, std::vector<InfoFileRecord>& out) const;

  std::string folder_;
};

// The n trading days of the index's bars that end at the date: from..to;
// both stay the date without bars.
void TradingDayWindow(IKDataObject* index, uint32_t date, int n, uint32_t* from, uint32_t* to);

// The 拉升 and 跟风 sums around the event date from the stock's daily
// fund-behaviour records (kind 49, oldest first); false with fewer than
// two records or none after the first dated on or before the event.
bool FundBehaviourAt(const uint8_t* records, int count, uint32_t eventDate, float* l1, float* l2, float* g1, float* g2);

class CInfoDecision {
 public:
  using KDataOf = std::function<IKDataObject*(IStockObject*)>;
  using Progress = std::function<void(int position, int count)>;

  CInfoDecisionStore store;
  int infoDays = 3;
  float ld = 30.0f;
  float gs = 20.0f;
  bool useBonus = true;
  bool useForecast = true;

  // The events of the window before the date, in the order they are tried.
  std::vector<InfoCandidate> Candidates(IKDataObject* index, uint32_t date) const;
  // Whether the stock with an event dated I qualifies on D; fills result.
  bool Evaluate(uint32_t D, uint32_t I, IStockObject* stock, IKDataObject* k, IKDataObject* index, uint32_t tradeDate,
                InfoResultRecord& result) const;
  // The whole selection; a later qualifying event of a stock replaces an
  // earlier one. Stops early when cancel is set.
  StockMap<InfoResultRecord> Compute(uint32_t date, uint32_t tradeDate, IStkReceiver* receiver, const KDataOf& kdataOf,
                                     const std::atomic<int>* cancel, const Progress& progress) const;
};
