// The live table of 行业龙头: one LeaderRecord per board index and per
// stock, kept current by pushed server rankings, reports, fund records and
// position records, and the selections the tool's lists show from it: the
// top five boards by two leader figures and the oversold leaders. Rows
// are selected by pointer and copied only when shown.
#pragma once

#include <cstdint>
#include <vector>

#include "leader_calc.h"
#include "pool_records.h"

struct IBoardData;
struct IStkReceiver;
struct RcvDataPacket;

class CLeaderTable {
 public:
  static constexpr int kLeaderTab = 32;    // 行业龙头
  static constexpr int kOversoldTab = 35;  // 超跌龙头

  // What a kind-24 packet did.
  struct ServerSortResult {
    int items = 0;         // items of the packet
    bool leaderChanged = false;  // an item of 162-165 changed a row
  };

  CLeaderTable();

  StockMap<LeaderRecord>& Rows() { return rows_; }
  const StockMap<LeaderRecord>& Rows() const { return rows_; }
  // A zero row for every industry board index ("Z01") and its members.
  void Build(IBoardData* board, IStkReceiver* receiver);

  // The packet's records into the table (the packet's own kind must be
  // the kind for 32, 35 and 48). tab picks the dragon field: 164 on the
  // 行业龙头 tab, 165 on the 超跌龙头 tab.
  ServerSortResult ApplyServerSort(const RcvDataPacket* packet, int tab, IStkReceiver* receiver);
  int ApplyReports(const RcvDataPacket* packet, IStkReceiver* receiver);
  int ApplyFundFlow(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6]);
  int ApplyPositions(const RcvDataPacket* packet, IStkReceiver* receiver);
  int ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver);

  // Today's derived values of every row: valuation (when none yet),
  // fundBehaviour and fundFlowAmount from the row's pushed records.
  void RefreshDerived(const float weights[6]);

  // Board rows ("Z01") and stock rows of the tab, by pointer into the
  // table. leaderRule: the stock rule of a rebuild (行业龙头: "SHHQ6",
  // "SZHQ0", "SZHQ3"); otherwise any Shanghai or Shenzhen stock.
  void Collect(int tab, bool leaderRule, std::vector<const LeaderRecord*>* boards,
               std::vector<const LeaderRecord*>* stocks) const;

  static bool IsBoardRow(IStockObject* stock);
  static bool IsLeaderStockRow(IStockObject* stock);
  static bool IsMarketStockRow(IStockObject* stock);

 private:
  LeaderRecord& RowOf(IStockObject* stock);

  StockMap<LeaderRecord> rows_;
};

// The rows the lists show, from board and stock rows (of the table or of
// a worker result).
// 行业龙头: the five boards by leaderVsMarket (group 41) followed by the
// five by dragonIndex (group 42).
std::vector<LeaderRecord> TopBoards(std::vector<const LeaderRecord*> boards);
// 超跌龙头: stocks not rising (changePercent <= 0.0001) whose dragonIndex
// is at least 0.0001, the 100 highest.
std::vector<LeaderRecord> OversoldShown(const std::vector<const LeaderRecord*>& stocks);

// The rows of a board's members, in the order of the board's member list,
// found in member rows sorted by market code (a worker's result) ...
std::vector<LeaderRecord> BoardMemberRows(IBoardData* board, IStkReceiver* receiver, IStockObject* boardStock,
                                          const std::vector<LeaderRecord>& sortedMembers);
// ... or in the table, among the stock rows that Collect gives with the
// same rule.
std::vector<LeaderRecord> BoardMemberRows(IBoardData* board, IStkReceiver* receiver, IStockObject* boardStock,
                                          const CLeaderTable& table, bool leaderRule);
// Orders member rows by market code for BoardMemberRows.
void SortByMarketCode(std::vector<LeaderRecord>& rows);
