/*
 * Copies an index's market-wide values out of a stock that holds them as fixed-size records, and
 * looks them up by date. Loading sorts the copy, and the lookup relies on that order because it
 * searches by halves.
 */
#include "index_market_data.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "byte_io.h"
#include "packet_records.h"
#include "stk_receiver.h"

namespace {

constexpr int kSeriesRecordSize = 38;  // u32 date at byte 4, f32 value at byte 34

}  // namespace

bool IsIndexWithMarketSeries(const char* code) {
  return code && (strcasecmp(code, "SHHQ000001") == 0 || strcasecmp(code, "SZHQ399001") == 0);
}

void LoadIndexMarketData(IStockObject* stock, IndexMarketSeries& out, IStkReceiver* receiver) {
  out.clear();
  if (!stock || !receiver) return;
  const char* code = stock->GetStockMarketCode();
  const char* set = nullptr;
  if (code && std::strcmp(code, "SHHQ000001") == 0) set = "Z_SADAPAN2";
  else if (code && std::strcmp(code, "SZHQ399001") == 0) set = "Z_SAGRPS";
  if (!set) return;
  IStockObject* series = receiver->GetStockByCode(set);
  if (!series) return;
  int count = 0;
  // count is set by the load, and the loop below also stops at once if no records came back.
  const auto* records = static_cast<const uint8_t*>(series->LoadData(DATAKIND_SIMUKLINE, kSeriesRecordSize, &count));
  for (int i = 0; records && i < count; ++i) {
    const uint8_t* r = records + size_t(i) * kSeriesRecordSize;
    float value;
    std::memcpy(&value, r + 34, sizeof value);
    out.push_back({quill::LoadU32LE(r + 4), value});
  }
  // The values are already copied into out, so the records are not read after the release.
  series->Release();
  std::sort(out.begin(), out.end(), [](const IndexMarketValue& a, const IndexMarketValue& b) { return a.date < b.date; });
}

double LookupIndexMarketValue(uint32_t date, const IndexMarketSeries& values) {
  // Finds the first value dated after the key and steps back one. With dates 20240102 and
  // 20240105, the key 20240104 gives the value of 20240102; a key before both finds begin() and
  // gives 0.
  auto it = std::upper_bound(values.begin(), values.end(), date,
                             [](uint32_t d, const IndexMarketValue& v) { return d < v.date; });
  return it == values.begin() ? 0.0 : double((it - 1)->value);
}
