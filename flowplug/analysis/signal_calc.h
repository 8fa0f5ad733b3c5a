// The computations of 操盘精灵监控: a stock's signal state from its
// position history (kind 36) or its latest pushed position record (kind
// 35), with the date and price of each holding's last 翻红; the industry
// board index of a stock with its valuation and close; the worker's scan
// of a day over the stock list and the board indices; and the live state
// that pushes keep, guarded by one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "leader_calc.h"
#include "pool_records.h"
#include "stock_records.h"

struct IBoardData;
struct IKDataObject;
struct IStkReceiver;
struct IStockObject;
struct RcvDataPacket;

// A stock's latest pushed records.
struct JLStockState {
  IStockObject* stock = nullptr;
  uint8_t position[76] = {};  // kind 35
  float price = 0;
  float changePercent = 0;
  uint8_t fundAction[52] = {};  // kind 48
  uint8_t fundFlow[292] = {};   // kind 32
  bool hasPosition = false;
  bool hasFundAction = false;
  bool hasFundFlow = false;
};

// Signal flags A and B and, per horizon (波段, 中线, 价值), the last 翻红.
struct JLSignalState {
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t turnRedDate[3] = {};
  float turnRedPrice[3] = {};
};

// One day of a position history: its date and position word.
struct PositionDay {
  uint32_t date;
  uint32_t word;
};
std::vector<PositionDay> PositionDays(const CDatedRecords& history);
// For each holding of the flags, walking back from day `found`: the last
// 翻红 of that horizon with a day bar, its date and the bar's close.
void AddTurnRedEntries(const std::vector<PositionDay>& days, int found, IKDataObject* dayK, JLSignalState* state);
// The state of the stock's position record of the date; false without one.
bool PositionStateAt(CStockRecords& records, uint32_t date, IKDataObject* dayK, JLSignalState* out);
// The same with the day bars asked for only when the record is there.
bool PositionStateAt(CStockRecords& records, uint32_t date, const std::function<IKDataObject*()>& dayK,
                     JLSignalState* out);

// The industry board index of stocks and the board figures of a date,
// made once per board index and date. Callable from the worker and the
// user-interface thread.
class CBoardInfoCache {
 public:
  struct Info {
    IStockObject* index = nullptr;
    float valuation = 0;
    float close = 0;
  };
  CBoardInfoCache(IBoardData* board, IStkReceiver* receiver, std::function<IKDataObject*(IStockObject*)> dayK);

  // The stock's industry board name (code page 936), or empty.
  std::string BoardNameOf(IStockObject* stock);
  IStockObject* BoardIndexOf(IStockObject* stock, bool isIndex);
  Info Of(IStockObject* stock, uint32_t date, bool isIndex);

 private:
  void BuildMembership();

  IBoardData* board_;
  IStkReceiver* receiver_;
  std::function<IKDataObject*(IStockObject*)> dayK_;
  std::mutex lock_;
  bool built_ = false;
  // Member code -> its first board's name and index.
  std::unordered_map<std::string, std::pair<std::string, IStockObject*>> boardOf_;
  uint32_t date_ = 0;
  std::unordered_map<IStockObject*, Info> infos_;
};

// The live values and signal states of 操盘精灵监控, under one lock.
class CJLLiveState {
 public:
  // Copies of the stock's state; false when it has none.
  bool StateOf(IStockObject* stock, JLStockState* out) const;
  // Stores each position record of the packet (kind 35) and answers, in
  // packet order, copies of the states whose record is new or differs
  // from the one stored (a record sent again changes no row).
  std::vector<JLStockState> ApplyPositions(const RcvDataPacket* packet, IStkReceiver* receiver);
  // Prices and changes of a kind-24 packet (123/193 price, 127/197
  // change); true when any was stored.
  bool ApplyServerSort(const RcvDataPacket* packet, IStkReceiver* receiver);
  // Kinds 48 and 32: the records stored; values gets the stock's
  // supply-demand value (48) or main-fund amount (32).
  void ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6],
                        StockMap<float>* values);
  void ApplyFundFlows(const RcvDataPacket* packet, IStkReceiver* receiver, StockMap<float>* values);
  // The price and change of every stock with a state.
  void PriceMaps(StockMap<float>* changes, StockMap<float>* prices) const;

  // The signal state of a latest position record; its 翻红 entries only
  // while the cache is enabled: from the cache when flags B are unchanged,
  // else from the history (with the record appended after its last day),
  // cached when the record's date is the trade date.
  JLSignalState SignalOf(const JLStockState& state, uint32_t tradeDate, IKDataObject* dayK);
  // The same with the day bars asked for only when the history is read.
  JLSignalState SignalOf(const JLStockState& state, uint32_t tradeDate, const std::function<IKDataObject*()>& dayK);
  void EnableCache() { cacheEnabled_ = true; }
  bool CacheEnabled() const { return cacheEnabled_; }
  size_t HistoryReads() const { return historyReads_; }

 private:
  JLStockState& EntryOf(IStockObject* stock);

  mutable std::mutex lock_;
  std::unordered_map<IStockObject*, JLStockState> states_;
  std::unordered_map<IStockObject*, JLSignalState> cache_;
  std::atomic<bool> cacheEnabled_{false};
  std::atomic<size_t> historyReads_{0};
};

// Live value of a stock: 1 price, 2 change, 3 supply-demand, 4 main fund.
float LiveValue(const JLStockState* state, IStockObject* stock, int type, const float weights[6]);

// What the scan of a day reads.
struct JLScanHost {
  std::vector<IStockObject*> stocks;
  std::vector<IStockObject*> indices;
  const std::unordered_set<IStockObject*>* favourites = nullptr;
  std::function<IKDataObject*(IStockObject*)> dayK;
  const float* weights = nullptr;
  CBoardInfoCache* boards = nullptr;
  CJLLiveState* live = nullptr;
  uint32_t tradeDate = 0;
  std::function<void(int range)> showProgress;
  std::function<void(int position)> progress;
  const std::atomic<int>* cancel = nullptr;
};
// The records of the stocks, then of the board indices; false when
// cancelled.
bool ScanSignals(const JLScanHost& host, uint32_t date, std::vector<InfoSignalRecord>* out);

// Copies the board name into the record's text field, cut on a whole
// character.
void SetIndustryName(InfoSignalRecord* record, const std::string& name);
void SetSignalState(InfoSignalRecord* record, const JLSignalState& state);
JLSignalState SignalStateOf(const InfoSignalRecord& record);
