// The figures of 行业龙头 and 操盘精灵监控 for one stock and day, from its
// stored daily records and day bars, and the two worker passes of 行业龙头
// over a past day: the industry pass (the top boards by two leader figures
// and their members) and the oversold pass (A-shares whose leader figure
// against the market has just turned upward after a deep fall below their
// holding cost).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "pool_records.h"
#include "stock_records.h"

struct IBoardData;
struct IKDataObject;
struct IStkReceiver;
struct IStockObject;

// The position word holds 5-bit statuses for 波段 (bits 5-9), 中线
// (10-14) and 价值 (15-19). Flags A: each horizon's 翻红 (4, 16, 64) or
// 翻绿 (8, 32, 128) code; flags B: 1 and the holding bits (2, 4, 8).
struct SignalFlags {
  uint32_t a = 0;
  uint32_t b = 0;
};
SignalFlags DecodeSignalFlags(uint32_t word);
// Flags B of the word: the 持仓提示 of a leader row.
uint32_t PositionFlags(uint32_t word);
// The horizon's (0 波段, 1 中线, 2 价值) 翻红 code, 翻绿 code and holding bit.
uint32_t TurnRedCode(int horizon);
uint32_t TurnGreenCode(int horizon);
uint32_t HoldingBit(int horizon);
// Whether the horizon's status in the word decodes to its 翻红 code.
bool TurnsRed(uint32_t word, int horizon);

// Leader means over the 35 leader records (kind 56) ending at the record
// of the date or the one before it; the values are in hundredths.
void ComputeLeaderIndices(CStockRecords& records, uint32_t date, float* vsIndustry, float* vsMarket,
                          float* dragonIndex);
float LeaderIndexMean(CStockRecords& records, uint32_t date, bool vsMarket);
// The main-fund net of the day's fund-flow record (kind 33); 0 without it.
float DailyMainFundNet(CStockRecords& records, uint32_t date);
// The valuation price (kind 34) of the date, else of the record before it,
// else of the first; date 0 takes the last; 0 without records.
float ValuationPriceAt(CStockRecords& records, uint32_t date);
// Weighted buying less weighted selling of a 52-byte fund-behaviour record.
float FundBehaviourOf(const uint8_t* record, const float weights[6]);
// Of the day's fund-behaviour record (kind 49); 0 without one.
float FundBehaviourAt(CStockRecords& records, uint32_t date, const float weights[6]);
// PositionFlags of the day's position record (kind 36); 0 without one.
uint32_t PositionFlagsAt(CStockRecords& records, uint32_t date);
// The product of the ex-rights adjustment factors up to the date.
float ExRightsFactor(IStockObject* stock, uint32_t date);
// The volume as a percent of the circulating shares of the last ex-rights
// record on or before the date.
float TurnoverAt(IStockObject* stock, uint32_t date, float volume);
// The close's deviation (percent) from the turnover-weighted holding cost
// at the bar of the date; 0 without such a bar or a usable factor.
float CostDeviation(IStockObject* stock, IKDataObject* k, int days, uint32_t date);

// The day bar of a date as the passes read it: the base is the previous
// bar's close, else the day's open.
struct LeaderDayBar {
  int index = -1;
  float open = 0, high = 0, low = 0, close = 0, volume = 0, base = 0;
};
bool LeaderDayBarOf(IKDataObject* k, uint32_t date, LeaderDayBar* out);

// Rows ordered by the figure descending, ties by market code ascending.
using LeaderFigure = float LeaderRecord::*;
bool LeaderBefore(const LeaderRecord& a, const LeaderRecord& b, LeaderFigure figure);
// The first n rows in that order, moved to the front (the rest unordered).
void SelectTop(std::vector<LeaderRecord>& rows, size_t n, LeaderFigure figure);

// What a pass reads and whom it tells of its progress.
struct LeaderScanHost {
  IBoardData* board = nullptr;
  IStkReceiver* receiver = nullptr;
  std::function<IKDataObject*(IStockObject*)> dayK;
  const float* weights = nullptr;                  // six fund-behaviour weights
  std::function<void(int range)> showProgress;     // "PorcessShowHide"(5, range)
  std::function<void(int position)> progress;      // "PorcessPos"(0, position)
  const std::atomic<int>* cancel = nullptr;
};

// The groups of the top boards: 龙头指数TOP5 and 化龙指数TOP5.
constexpr int kLeaderTopGroup = 41;
constexpr int kDragonTopGroup = 42;

struct IndustryResult {
  std::vector<LeaderRecord> members;  // the top boards' member stocks
  std::vector<LeaderRecord> tops;     // five of group 41, then five of 42
};
// False when cancelled (nothing to show).
bool CalcIndustryLeaders(const LeaderScanHost& host, uint32_t date, IndustryResult* out);
// The oversold leaders, at most 100 by dragonIndex; false when cancelled.
bool CalcOversoldLeaders(const LeaderScanHost& host, uint32_t date, std::vector<LeaderRecord>* out);
// The oversold tests of a filled row, in order.
bool PassesOversold(IStockObject* stock, IKDataObject* k, CStockRecords& records, uint32_t date,
                    const LeaderDayBar& bar, LeaderRecord* row);

// The receiver's stock of a market code, without the reference the
// look-up hands out (stock objects live as long as the host).
IStockObject* LookupStockByCode(IStkReceiver* receiver, const char* marketCode);
IStockObject* LookupStockById(IStkReceiver* receiver, uint32_t stkId);
