// How pushed records change a decision tool's live quote entry: the
// weighted fund-behaviour values of a kind-48 record, the scaled value of a
// server-sort item (kind 24) and the price, change and volume of a quote
// report (kind 7); and the fixed part of the tools' view record. Pure
// arithmetic and parsing, without windows.
#pragma once

#include <cstdint>
#include <vector>

#include "packet_records.h"
#include "pool_records.h"

// Fields 6, 7, 8 and their sum 5 from the six amounts at record bytes 12
// to 32 (拉升, 跟风, 抄底, 打压, 杀跌, 抛压).
void ApplyFundAction(DecisionQuote& quote, const SQuillCjData& record);
// raw × 0.1 ^ ((scale & 7) − 2).
double ServerSortValue(const ServerSortRecord& record);
// The server's decision value as an integer: truncated, saturated at the
// int range, 0 for NaN.
int32_t SaturateToInt(double value);
// Latest price and volume of the report; the change against reference
// when that exceeds 0.0001.
void ApplyReport(DecisionQuote& quote, const report_t& report, float reference);

// The rows of 技术决策's today mode and of its quote map: stock, fields 1-4
// zero, fields 5-15 the entry's 11 words.
DecisionResultRecord RowFromQuote(IStockObject* stock, const DecisionQuote& quote);
// The record with fields 5, 6, 7, 9 and 10 from the entry (资金决策's live
// rows).
DecisionResultRecord OverlayQuote(const DecisionResultRecord& record, const DecisionQuote& quote);

// The fixed items of a decision tool's view record (tags 0xFF, 0xFE, 0xFD,
// 0xFA, four bytes each, in that order) and where its nested items begin.
struct DecisionViewRecord {
  uint32_t calcDate = 0;
  float horizontalRatio = 0;
  float verticalRatio = 0;
  int32_t panesHidden = 0;
  int nestedAt = 0;
};
// False for a record the chat program may have damaged: a fixed item
// missing or of another tag or length, a ratio outside 0..1 or not a
// number, or a nested item running past the end.
bool ReadDecisionViewRecord(const uint8_t* data, int size, DecisionViewRecord* out);
