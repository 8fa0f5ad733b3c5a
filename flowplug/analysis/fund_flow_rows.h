// 资金流向: a board's or a stock's row at the end date from its day bars and
// its daily fund-behaviour and fund-flow records: the day's values, the
// 3日 and 5日 sums (records 0-2 and 0-4 of the walk back from the end date)
// and the 翻红 day counts over the A and B newest records up to it; today
// the latest report and intraday fund behaviour take the day's place.
#pragma once

#include <cstdint>

#include "pool_records.h"

struct IKDataObject;

// The 主力增减仓 of a stock without a share base.
constexpr float kNoShareChange = 3.4028235e38f;

struct FundFlowInputs {
  uint32_t endDate = 0;    // D
  int days = 1;            // N: 1, 3 or 5
  int turnRedA = 0;        // 翻红天数 of the fund-behaviour counts
  int turnRedB = 0;        // of the 主力资金 count
  float weights[6] = {1, 1, 1, 1, 1, 1};  // 拉升, 跟风, 抄底, 打压, 杀跌, 抛压
  uint32_t tradeDate = 0;  // the receiver's
};

// Fills the row (zeroed first, its stock set); k is the stock's day K-data
// or null. Records are read through the locked copy.
void ComputeFundFlowRow(IStockObject* stock, IKDataObject* k, const FundFlowInputs& in, FundFlowRow* row);

// 板块轮值表's row of a board, an index or a member stock at the day d: for
// a past calculation date the day's bar and the daily records dated d (the
// last of several), else the latest report, ex-rights float shares and
// intraday records. Only the day's fields are set.
void ComputeDutyRow(IStockObject* stock, IKDataObject* k, uint32_t d, uint32_t calcDate, uint32_t tradeDate,
                    const float weights[6], FundFlowRow* row);
