// The multi-sort board: nine small ranking tables of one market at once
// (today's risers and fallers, the five-minute risers and fallers, the
// highest and lowest order ratios, the widest range, the highest volume
// ratio and the largest turnover, six stocks each), built from the
// market-wide snapshot pushes. The board keeps one entry per stock, builds
// the tables on the view's timer, lays them out in a 3 x 3 grid, paints and
// hit-tests them.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry.h"
#include "packet_records.h"
#include "ui_types.h"

class CDC;
class CWnd;

#pragma pack(push, 1)
// One stock's figures, made from its latest snapshot.
struct MultiSortEntry {
  uint32_t stkId;
  float price;        // last price x 1000
  float change;       // percent against the previous close
  float change5;      // percent against the price five minutes ago
  float orderRatio;   // 委比, percent
  float range;        // daily range, percent
  float volumeRatio;  // 量比
  int64_t turnover;   // thousands
};
static_assert(sizeof(MultiSortEntry) == 36);

// A row of a table; empty when stkId and price are both 0.
struct MultiSortRow {
  uint32_t stkId;
  uint32_t price;  // last price x 1000
  float key;
};
struct MultiSortTable {
  int32_t id;
  MultiSortRow rows[6];
};
static_assert(sizeof(MultiSortTable) == 76);
#pragma pack(pop)

// A snapshot record as a board entry, with the stock's previous close and
// the volume that its volume ratio is measured against (0: unknown).
MultiSortEntry MakeMultiSortEntry(const SortRecord& record, double previousClose, double referenceVolume);

class CMultiSortBoard {
 public:
  static constexpr int kTables = 9;
  static constexpr int kRows = 6;
  static constexpr int kNoMarket = 17;
  // The list type of the multi-sort container for a market mode, 0 for a
  // mode the board does not know.
  static int ListTypeOfMode(int mode);
  // The markets a mode subscribes.
  static bool ModeHasShanghai(int mode);
  static bool ModeHasShenzhen(int mode);

  CMultiSortBoard();
  virtual ~CMultiSortBoard();

  void SetOwner(CWnd* view) { owner_ = view; }
  void SetMarketMode(int mode) { mode_ = mode; }
  int GetMarketMode() const { return mode_; }

  void SetBounds(int left, int top, int right, int bottom);
  // The rectangle of a table by id.
  const RECT& GetTableRect(int id) const { return rects_[size_t(id)]; }
  void Refresh();
  int OnData(int kind, RcvDataPacket* packet);
  void Paint(CDC* dc, int left, int top, int right, int bottom);
  void HitTest(int x, int y);
  void OpenSelected(int x, int y);

  const MultiSortTable& GetTable(int id) const { return tables_[size_t(id)]; }
  size_t GetEntryCount() const { return entries_.size(); }
  const MultiSortEntry* FindEntry(uint32_t stkId) const;
  // The selected table's hit number (1-9, 0 none) and row.
  int GetSelectedHit() const { return hit_; }
  int GetSelectedRow() const { return row_; }
  int GetHeaderHeight() const { return header_; }
  // The top of a row band of a table, and the band height.
  int RowTop(int id, int row) const;
  int RowHeight(int id) const;

 private:
  // The highlight rectangle of a row of the table with the hit number.
  RECT HighlightRect(int hit, int row) const;
  void InvalidateRow(int hit, int row);
  void PaintTable(CDC* dc, int id);

  CWnd* owner_ = nullptr;
  int mode_ = kNoMarket;
  SIZE glyph_{0, 16};
  RECT bounds_{};
  std::array<RECT, kTables> rects_{};
  int header_ = 18;
  int hit_ = 0, row_ = 0, previousHit_ = 0, previousRow_ = 0;
  bool dirty_ = false;
  int builtMode_ = -1;
  std::array<MultiSortTable, kTables> tables_{};
  std::unordered_map<uint32_t, MultiSortEntry> entries_;
  // The StkIDs of the market of membersMode_, and the rows of each key of
  // the last build (kept for their storage).
  std::unordered_set<uint32_t> members_;
  int membersMode_ = -1;
  bool membersLoaded_ = false;
  std::array<std::vector<MultiSortRow>, 6> rows_;
};
