/*
 * Turns a stock object's latest records into one row of quote and fund figures, and keeps a table
 * of such rows current from pushed packets. BuildBoardRow reads the stock under its lock, and Add
 * stores the row under the stock's pointer. Pushed reports go through ApplyReportToRow, the step
 * the build uses too, so both ways give the same figures. The previous close and the circulating
 * shares come from the build alone, so a report's ratios need a row built before.
 */
#include "board_rows.h"

#include <cstring>

#include "byte_io.h"
#include "flow_analysis.h"
#include "leader_calc.h"
#include "packet_records.h"
#include "push_records.h"
#include "stock_objects.h"

namespace {

float FloatAt(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void ApplyReportToRow(const uint8_t* report, IStockObject* stock, FVStockRow* row) {
  row->open = FloatAt(report + 36);
  row->high = FloatAt(report + 40);
  row->low = FloatAt(report + 44);
  row->price = FloatAt(report + 48);
  row->change = row->price - row->previousClose;
  // Below this limit both ratios keep the values the row already had. With a previous close of 10,
  // a price of 10.5, a high of 10.8 and a low of 10.2, the change is 5 percent and the amplitude
  // 6.
  if (row->previousClose > 0.0001f) {
    row->changePercent = row->change / row->previousClose * 100;
    row->amplitude = (row->high - row->low) / row->previousClose * 100;
  }
  if (stock && !stock->IsIndex() && row->circulatingShares > 0.0001f)
    row->turnover = FloatAt(report + 52) / row->circulatingShares * 100;
}

void BuildBoardRow(IStockObject* stock, const float weights[6], FVStockRow* row) {
  *row = FVStockRow{};
  row->stock = stock;
  if (!stock) return;
  // The record pointers fetched below are read in place, so the lock is held until the row is
  // filled.
  CStockLockGuard hold(stock);
  // Must be set before the report is applied, which divides by it.
  row->previousClose = stock->GetInfoNumber();
  if (IStockRecordList* list = stock->GetExRightsList()) {
    const int n = list->GetSize();
    if (const drdata_t* last = n > 0 ? list->ElementAt(n - 1) : nullptr)
      row->circulatingShares = last->m_fRatio1 * 10000.0f;
    // The element is read before the list is released.
    list->Release();
  }
  int found = 0;
  if (const void* r = stock->GetLatestRecord(DATAKIND_REPORT, sizeof(report_t), &found); r && found)
    ApplyReportToRow(static_cast<const uint8_t*>(r), stock, row);
  found = 0;
  if (const void* r = stock->GetLatestRecord(DATAKIND_FUNDACTION, sizeof(SQuillCjData), &found); r && found)
    row->fundBehaviour = FundBehaviourOf(static_cast<const uint8_t*>(r), weights);
  found = 0;
  if (const void* r = stock->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData), &found); r && found)
    row->fundFlowAmount = float(CalcFundFlowAmount(static_cast<const uint8_t*>(r), 4));
}

const FVStockRow& CBoardRowTable::Add(IStockObject* stock, const float weights[6]) {
  FVStockRow& row = rows_[stock];
  BuildBoardRow(stock, weights, &row);
  return row;
}

void CBoardRowTable::ApplyReports(const RcvDataPacket* packet, IStkReceiver* receiver,
                                  std::unordered_set<IStockObject*>* touched) {
  if (!HasPacketRecords(packet, DATAKIND_REPORT)) return;
  const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const uint8_t* report = bytes + size_t(i) * sizeof(report_t);
    // One byte longer than the key and zeroed, so a code that fills all its bytes still ends in a
    // null.
    char code[kStockKeySize + 1] = {};
    std::memcpy(code, report, kStockKeySize);
    IStockObject* stock = LookupStockByCode(receiver, code);
    const auto it = stock ? rows_.find(stock) : rows_.end();
    if (it == rows_.end()) continue;
    ApplyReportToRow(report, stock, &it->second);
    touched->insert(stock);
  }
}

void CBoardRowTable::ApplyFundFlows(const RcvDataPacket* packet, IStkReceiver* receiver,
                                    std::unordered_set<IStockObject*>* touched) {
  EachStockRecord(packet, DATAKIND_FUNDFLOW_MIN, sizeof(SWav2CjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    // A stock without a row gets a default one here: its quote figures stay at
                    // their defaults until Add builds it.
                    FVStockRow& row = rows_[stock];
                    row.stock = stock;
                    row.fundFlowAmount = float(CalcFundFlowAmount(record, 4));
                    touched->insert(stock);
                  });
}

void CBoardRowTable::ApplyFundActions(const RcvDataPacket* packet, IStkReceiver* receiver, const float weights[6],
                                      std::unordered_set<IStockObject*>* touched) {
  EachStockRecord(packet, DATAKIND_FUNDACTION, sizeof(SQuillCjData), receiver,
                  [&](IStockObject* stock, const uint8_t* record) {
                    FVStockRow& row = rows_[stock];
                    row.stock = stock;
                    row.fundBehaviour = FundBehaviourOf(record, weights);
                    touched->insert(stock);
                  });
}
