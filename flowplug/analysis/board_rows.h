// The rows of 化龙池: a stock's, index's or board's quote figures and its
// two fund figures, built from the stock object's latest records, and the
// table of rows that pushed reports and fund records keep current.
#pragma once

#include <unordered_set>

#include "pool_records.h"

struct IStkReceiver;
struct IStockObject;
struct RcvDataPacket;

// The row of a stock from its current data.
void BuildBoardRow(IStockObject* stock, const float weights[6], FVStockRow* row);
// A report's figures into a row (change percent and amplitude only over a
// previous close, turnover only for a non-index with known shares).
void ApplyReportToRow(const uint8_t* report, IStockObject* stock, FVStockRow* row);

class CBoardRowTable {
 public:
  StockMap<FVStockRow>& Rows() { return rows_; }
  const StockMap<FVStockRow>& Rows() const { return rows_; }
  void Clear() { rows_.clear(); }
  // The row of the stock, built anew and stored.
  const FVStockRow& Add(IStockObject* stock, const float weights[6]);

  // Each updates the rows of its records and adds the touched stocks:
  // reports only for stocks with a row, fund records adding a row.
  void ApplyReports(const RcvDataPacket* packet, IStkReceiver* receiver, std::unordered_set<IStockObject*>* touched);
  void ApplyFundFlows(const RcvDataPacket* packet, IStkReceiver* receiver,
                      std::unordered_set<IStockObject*>* touched);
  void ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6],
                        std::unordered_set<IStockObject*>* touched);

 private:
  StockMap<FVStockRow> rows_;
};
