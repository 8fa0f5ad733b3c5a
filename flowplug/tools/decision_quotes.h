// How pushed records change a decision tool's live quote entry: the
// weighted fund-behaviour values of a kind-48 record, the scaled value of a
// server-sort item (kind 24) and the price, change and volume of a quote
// report (kind 7). Pure arithmetic, without windows.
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
