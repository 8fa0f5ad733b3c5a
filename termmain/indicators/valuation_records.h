// The valuation records (kind 34, 24 bytes) and the points the valuation
// lines draw: the price against a risk level, a value centre and a safety
// level. No windows.
#pragma once

#include <cstdint>
#include <vector>

//   +0 stock id u32 | +4 date u32 | +8 .. +15 | +16 risk f32 | +20 safety f32
struct ValuationRecord {
  uint32_t date;
  float risk;
  float safety;
};
constexpr int kValuationRecordSize = 24;

struct ValuationPoint {
  float price, risk, centre, safety;
};

// The records of a LoadData block, sorted by date.
void ReadValuationRecords(const void* block, int count, std::vector<ValuationRecord>& out);
// The last record whose date is not after date; -1 when there is none.
int FindValuationRecord(const std::vector<ValuationRecord>& records, uint32_t date);

// The point of a record for a price: the centre is 0.64 of the risk for
// an index, else 46.5 % of the way from safety to risk. With a factor
// (the chart's own stock) the levels are divided by it while the chart
// shows its format 3, otherwise the price is multiplied by it. Without a
// record all four are 0.
ValuationPoint MakeValuationPoint(const ValuationRecord* record, bool index, float price, bool scaled,
                                  float factor, bool format3);

// (level - price) * 100 / min(price, level), the legend's percentage; 0
// when the smaller is below 0.0001 (a level of 0).
double ValuationPercent(float level, float price);
