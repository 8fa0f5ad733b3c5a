/*
 * Keeps a table of stock rows current from pushed packets and rebuilds single rows for a past day.
 * BuildRows must fill live first, because the merges look rows up by stock id and skip unknown
 * ones. MergePush checks a packet, then decodes its records itself or passes them to MergeRuns or
 * MergeServerSort, which write into the rows and tell the sink what moved. Pushed fund records
 * stay raw in the row, so the fund values can be worked out again with the current weights.
 * RecomputeRow takes its figures from day bars and stored records and calls no sink.
 */
#include "zjls_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "binary_search.h"
#include "byte_io.h"
#include "flow_analysis.h"
#include "leader_calc.h"
#include "lt_records.h"
#include "pattern_file.h"
#include "session_services.h"
#include "stock_objects.h"

using quill::LoadU16LE;
using quill::LoadU32LE;
using quill::LoadU64LE;

namespace {

// Strides of packed records. A server-sort record ends with an 8-byte value at byte 11, hence 19,
// so neighbouring records are not aligned and their fields are loaded byte by byte.
constexpr size_t kServerSortSize = 19;
constexpr size_t kReportSize = 260;
constexpr size_t kSignalSize = 76;
constexpr size_t kForecastSize = 40;
constexpr char kIndexCode[] = "SHHQ000001";

int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32LE(p)); }

// The receiver's look-ups hand out a reference; its stock objects live as
// long as the host, so the pointer is kept without it.
IStockObject* StockById(IStkReceiver* receiver, uint32_t id) {
  IStockObject* stock = receiver ? receiver->GetStockById(id) : nullptr;
  if (stock) stock->Release();
  return stock;
}

// The stored records of a kind, sorted by the date at byte 4.
std::vector<uint8_t> DatedRecords(IStockObject* stock, int kind, size_t size, int* count) {
  std::vector<uint8_t> bytes = CopyStoredRecords(stock, kind, size, count);
  // The order is checked first so that records already in order skip the split and sort. Equal
  // dates count as ordered.
  bool sorted = true;
  for (int i = 1; i < *count && sorted; ++i)
    sorted = LoadU32LE(&bytes[size_t(i - 1) * size + 4]) <= LoadU32LE(&bytes[size_t(i) * size + 4]);
  if (!sorted) {
    // Each record gets its own vector because the sort has to move whole records of a size known
    // only at run time.
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < *count; ++i)
      records.emplace_back(bytes.begin() + ptrdiff_t(size_t(i) * size), bytes.begin() + ptrdiff_t(size_t(i + 1) * size));
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return LoadU32LE(&a[4]) < LoadU32LE(&b[4]); });
    bytes.clear();
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

// The key is a plain uint32_t while the element is a raw record. The two are compared rather than
// subtracted, since an unsigned difference turned into an int could get the wrong sign.
int CompareDate(const void* key, const void* element) {
  const uint32_t k = *static_cast<const uint32_t*>(key);
  const uint32_t d = LoadU32LE(static_cast<const uint8_t*>(element) + 4);
  return k < d ? -1 : k == d ? 0 : 1;
}

// The stored record of the date, or null; records is kept for the pointer.
const uint8_t* RecordOfDate(IStockObject* stock, int kind, size_t size, uint32_t date, std::vector<uint8_t>& records) {
  int count = 0;
  records = DatedRecords(stock, kind, size, &count);
  int at = 0;
  if (count <= 0 || !BinarySearch(records.data(), size, count, &date, &at, CompareDate)) return nullptr;
  return &records[size_t(at) * size];
}

// Percent, so 10.00 to 10.50 gives 5. Callers must rule out a zero previous close first.
float ChangeOf(float price, float previousClose) { return (price - previousClose) / previousClose * 100.0f; }

}  // namespace

double ServerSortScaled(int64_t mantissa, uint8_t scale) {
  // Only the low three bits of scale count. Mantissa 1234 at scale 4 gives 12.34; at scale 2 it
  // comes through unchanged.
  return double(mantissa) * std::pow(10.0, 2 - int(scale & 7));
}

float LimitProbability(float p, float c, int32_t h, int zdfLimit) {
  // With zdfLimit 100, d is 10 and a previous close of 10.00 gives limits of 11.00 and 9.00. A
  // price within about a cent of a limit already counts as having reached it and returns exactly
  // 100 or -100.
  const int d = zdfLimit != 0 ? zdfLimit / 10 : 10;
  const float up = float((d * 0.01 + 1) * p);
  const float down = float(p * (1 - d * 0.01));
  if (c - up > -0.01) return 100.0f;
  if (down - c > -0.01) return -100.0f;
  const double m = c * (h * 0.001 + 1);
  const float y = float(h * 0.1);
  const float change = float((c - p) / p * 100);
  constexpr double kTwentyOverPi = 6.366197832271441;
  // If the forecast price m reaches the limit, the result starts at 90 and nears 100 through the
  // arctangent. Otherwise it is the share of the remaining way that the forecast covers: p 10, c
  // 10.5, h 30 gives m 10.815, y 3 and change 5, so 3 / (10 - 5) · 100 = 60.
  if (h >= 0) {
    float v = up <= m ? float(90 + std::atan(y) * kTwentyOverPi) : float(y / (d - change) * 100);
    // Capped so that 100 stays reserved for a price already at its limit; RowInPool uses that to
    // leave such rows out.
    return v >= 100 ? 99.99f : v;
  }
  // The mirror case: p 10, c 9.5, h -30 gives m 9.215, still above 9.00, and so -60.
  float v = down >= m ? float(-90 - std::atan(std::fabs(y)) * kTwentyOverPi) : float(-(y / (-d - change) * 100));
  return v <= -100 ? -99.99f : v;
}

void CalcLimitProbability(PoolRow& row) {
  // A row turned away here keeps the probability it had, which is why RecomputeRow zeroes the
  // field beforehand.
  if (!row.stock || row.previousClose < 0.01f || row.price < 0.01f) return;
  row.probability15 = LimitProbability(row.previousClose, row.price, row.forecast15, row.stock->GetZdfLimit());
}

void DecodeSignalFlags(uint32_t word, int32_t* flagsA, int32_t* flagsB) {
  const SignalFlags f = DecodeSignalFlags(word);
  if (flagsA) *flagsA = int32_t(f.a);
  if (flagsB) *flagsB = int32_t(f.b);
}

void DecodeSignalFlags(const uint8_t* record, PoolRow& row) {
  DecodeSignalFlags(LoadU32LE(record + 12), &row.signalFlagsA, &row.signalFlagsB);
}

float WeightedSupplyDemand(const uint8_t* record, const float weights[6]) {
  SQuillCjData r;
  // Copied into the struct rather than cast, because a packed record gives no alignment. The
  // caller must supply at least sizeof r bytes.
  std::memcpy(&r, record, sizeof r);
  float buy = 0, sell = 0;
  CalcLtRatio(r, 66, &buy, &sell, weights);
  return buy - sell;
}

void CopyCodePageField(char* field, size_t size, const char* text) {
  if (!field || size == 0) return;
  // Clearing the whole field puts a NUL behind the text wherever it is cut. For the same reason
  // text must not point into field.
  std::memset(field, 0, size);
  if (!text) return;
  size_t n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (s[n]) {
    // A lead byte of a double-byte character takes its trail byte along.
    const size_t width = s[n] >= 0x81 && s[n] <= 0xFE && s[n + 1] ? 2 : 1;
    // One byte is held back for the NUL. In a 6-byte field, two single-byte characters and a
    // double-byte one take 4 bytes; another double-byte one would need 6 and is dropped whole.
    if (n + width > size - 1) break;
    n += width;
  }
  std::memcpy(field, text, n);
}

ForecastThresholds ThresholdsFor(float high, float low, float price) {
  ForecastThresholds t;
  if (high == -1.0f || low == -1.0f || price == -1.0f) return t;
  // An index above its window eases the rising threshold to 80 and tightens the falling one to
  // -95; below the window it is the reverse. Both window bounds count as inside.
  if (price > high) return {80, -95};
  if (price >= low) return {90, -90};
  return {95, -80};
}

bool RowInPool(const PoolRow& row, int pool, const ForecastThresholds& limits, const PatternCondition* filters) {
  const float p = row.probability15;
  // Both bounds are strict: with a threshold of 90, a row at exactly 90 stays out, as does one at
  // 100.
  if (pool == 1) return limits.up < p && p < 100;
  if (pool == 2) return -100 < p && p < limits.down;
  if (row.price < 0.01f) return false;
  // The order must match that of the conditions in filters, since one index reads both. Bounds are
  // inclusive, and null filters leave just the price test.
  const float values[ZJLSParams::kCount] = {row.mainFunds, row.supplyDemand, row.probability15, row.price,
                                            row.changePercent};
  for (int i = 0; filters && i < ZJLSParams::kCount; ++i)
    if (filters[i].enabled && !(filters[i].min <= values[i] && values[i] <= filters[i].max)) return false;
  return true;
}

void CZJLSRows::BuildRows(IBoardData* board, IStkReceiver* receiver, ISubscriptionCollector* collector) {
  // Cleared before anything can fail, so without a code list the table ends up empty rather than
  // stale.
  live.clear();
  char* codes = nullptr;
  const int count = board && receiver ? board->GetCodesOfTypes(&codes) : 0;
  if (!codes) return;
  live.reserve(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // Codes lie in slots of 11 bytes: the third starts at byte 22.
    const char* code = codes + 11 * size_t(i);
    IStockObject* stock = receiver->GetStockByMarketCode(code);
    if (!stock) continue;
    stock->Release();
    PoolRow row;
    CopyCodePageField(row.code, sizeof row.code, stock->GetStockCode());
    row.stock = stock;
    char industry[256] = {};
    if (board->GetTradeBoardByStockCode(code, industry)) {
      industry[sizeof industry - 1] = 0;
      CopyCodePageField(row.industry, sizeof row.industry, industry);
    }
    row.l2 = collector && collector->HasDynamicData(stock->GetMarket(), 82) ? 1 : 0;
    live[stock->GetStkID()] = row;
  }
  // The list came from board and goes back through it. Stocks skipped in the loop use continue,
  // not return, so that this line is still reached.
  board->FreeBuffer2(reinterpret_cast<void**>(&codes));
}

// ---- pushes ----

void CZJLSRows::MergePush(int kind, const RcvDataPacket* packet, IStkReceiver* receiver, ZJLSRowSink& sink) {
  // The kind decides the record layout used below, so a packet of another kind must not get past
  // this line.
  if (!packet || int(packet->m_nKind) != kind || packet->m_nCount == 0 || !packet->m_pRecords) return;
  const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
  const uint32_t n = packet->m_nCount;
  switch (kind) {
    case DATAKIND_SERVERSORT:
      MergeServerSort(packet, sink);
      return;
    case DATAKIND_REPORT:
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = bytes + size_t(i) * kReportSize;
        // sizeof includes the terminating NUL, so a longer code with the same beginning does not
        // match.
        if (std::strncmp(reinterpret_cast<const char*>(r), kIndexCode, sizeof kIndexCode) != 0) continue;
        float price;
        std::memcpy(&price, r + 48, sizeof price);
        sink.IndexPrice(price);
      }
      return;
    case DATAKIND_FUNDFLOW_MIN:
    case DATAKIND_WAV2ZN:
    case DATAKIND_FUNDACTION: {
      const size_t size = kind == DATAKIND_FUNDFLOW_MIN ? kWav2CjSize : kind == DATAKIND_WAV2ZN ? kSignalSize
                                                                                               : kQuillCjSize;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = bytes + size_t(i) * size;
        const uint32_t id = LoadU32LE(r);
        const auto it = live.find(id);
        if (it == live.end()) continue;
        IStockObject* stock = StockById(receiver, id);
        if (!stock) continue;
        PoolRow& row = it->second;
        row.stock = stock;
        if (kind == DATAKIND_WAV2ZN) {
          DecodeSignalFlags(r, row);
        } else {
          // Either record changes one of the two fund values; both are
          // taken again so that neither lags a push behind its record.
          if (kind == DATAKIND_FUNDFLOW_MIN)
            std::memcpy(row.fundFlowRecord, r, size);
          else
            std::memcpy(row.fundBehaviourRecord, r, size);
          row.supplyDemand = WeightedSupplyDemand(row.fundBehaviourRecord, weights);
          row.mainFunds = float(CalcFundFlowAmount(row.fundFlowRecord, 4));
        }
        sink.RowChanged(row);
      }
      return;
    }
    case DATAKIND_FUNDFORECAST:
      MergeRuns(kind, packet, kForecastSize, receiver, sink);
      return;
    case DATAKIND_QUILLLT:
      MergeRuns(kind, packet, kQuillCjSize, receiver, sink);
      return;
    default:
      return;
  }
}

void CZJLSRows::MergeRuns(int kind, const RcvDataPacket* packet, size_t size, IStkReceiver*, ZJLSRowSink& sink) {
  const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
  const uint32_t n = packet->m_nCount;
  IStockObject* focused = sink.FocusedStock();
  bool gauge = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = bytes + size_t(i) * size;
    const uint32_t id = LoadU32LE(r);
    // Only the last record of a run of one stock counts.
    if (i + 1 < n && LoadU32LE(r + size) == id) continue;
    const auto it = live.find(id);
    if (it == live.end()) continue;
    PoolRow& row = it->second;
    if (kind == DATAKIND_FUNDFORECAST) {
      int32_t grade = LoadI32(r + 16);
      // Without L2 quotes the grade is held within ±50, so 73 becomes 50.
      if (row.l2 == 0) grade = std::clamp(grade, -50, 50);
      row.grade5 = grade;
      gauge = gauge || (row.stock && row.stock == focused);
    } else {
      row.leaderIndex = float(LoadI32(r + 12) * 0.01);
    }
    sink.RowChanged(row);
  }
  if (gauge) sink.GaugeChanged();
}

void CZJLSRows::MergeServerSort(const RcvDataPacket* packet, ZJLSRowSink& sink) {
  const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
  const uint32_t n = packet->m_nCount;
  const int pool = sink.ShownPool();
  IStockObject* focused = sink.FocusedStock();
  bool gauge = false;
  bool seen[5] = {};  // 123, 127, 160, 161, 162
  // These members are refilled for each packet and handed over by reference; a sink that needs the
  // ids later must copy them.
  forecastIds_.clear();
  pricedIds_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = bytes + size_t(i) * kServerSortSize;
    const int field = LoadU16LE(r);
    if (field != 123 && field != 127 && (field < 160 || field > 162)) continue;
    const uint32_t id = LoadU32LE(r + 6);
    const auto it = live.find(id);
    if (it == live.end()) continue;
    PoolRow& row = it->second;
    const int64_t mantissa = int64_t(LoadU64LE(r + 11));
    const uint8_t scale = r[10];
    bool shown = true;
    switch (field) {
      case 123: {
        // Has to be read before the price is overwritten, or a first price could not be told from
        // a later one.
        const bool unpriced = row.price < 0.01f;
        row.price = float(ServerSortScaled(mantissa, scale));
        // 资金流速 lists only priced rows: one priced now may enter it.
        if (pool == 3 && unpriced && row.price >= 0.01f) pricedIds_.push_back(id);
        // Fetched while the row has no previous close, and ahead of the change and the
        // probability, which both need it.
        if (row.previousClose < 0.01f && row.stock) row.previousClose = row.stock->GetInfoNumber();
        if (row.previousClose > 0) row.changePercent = ChangeOf(row.price, row.previousClose);
        CalcLimitProbability(row);
        seen[0] = true;
        break;
      }
      case 127:
        row.changePercent = float(ServerSortScaled(mantissa, scale));
        seen[1] = true;
        break;
      case 160: {
        // The grade is a plain integer in the low 32 bits; the scale is not applied.
        int32_t grade = int32_t(uint32_t(uint64_t(mantissa)));
        if (row.l2 == 0) grade = std::clamp(grade, -50, 50);
        row.grade5 = grade;
        gauge = gauge || (row.stock && row.stock == focused);
        seen[2] = true;
        break;
      }
      case 161:
        row.forecast15 = int32_t(uint32_t(uint64_t(mantissa)));
        CalcLimitProbability(row);
        shown = pool == 3;
        if (shown) gauge = gauge || (row.stock && row.stock == focused);
        else forecastIds_.push_back(id);
        seen[3] = true;
        break;
      case 162:
        row.leaderIndex = float(ServerSortScaled(mantissa, scale) * 0.01);
        seen[4] = true;
        break;
    }
    if (shown) sink.RowChanged(row);
  }
  if (!pricedIds_.empty()) sink.FirstPrices(pricedIds_);
  // Here one call replaces FieldChanged for the whole packet, so the sink hears of the other
  // fields through RowChanged alone.
  if ((pool == 1 || pool == 2) && seen[3]) {
    sink.ForecastsChanged(forecastIds_);
  } else {
    constexpr int kFields[5] = {123, 127, 160, 161, 162};
    for (int k = 0; k < 5; ++k)
      if (seen[k]) sink.FieldChanged(kFields[k]);
  }
  if (gauge) sink.GaugeChanged();
}

// ---- values ----

float CZJLSRows::CalcSupplyDemandFunds(IStockObject* stock, uint32_t date) const {
  if (!stock) return 0;
  if (date == 0) {
    // Worked out from the raw record, not read from row.supplyDemand, so changed weights count
    // without a new push. A stock without a live row gives 0.
    const auto it = live.find(stock->GetStkID());
    return it == live.end() ? 0.0f : WeightedSupplyDemand(it->second.fundBehaviourRecord, weights);
  }
  std::vector<uint8_t> records;
  const uint8_t* r = RecordOfDate(stock, DATAKIND_FUNDACTION_DAY, kQuillCjSize, date, records);
  return r ? WeightedSupplyDemand(r, weights) : 0.0f;
}

float CZJLSRows::CalcMainFunds(IStockObject* stock, uint32_t date) const {
  if (!stock) return 0;
  if (date == 0) {
    const auto it = live.find(stock->GetStkID());
    return it == live.end() ? 0.0f : float(CalcFundFlowAmount(it->second.fundFlowRecord, 4));
  }
  std::vector<uint8_t> records;
  const uint8_t* r = RecordOfDate(stock, DATAKIND_FUNDFLOW_DAY, kWav2CjSize, date, records);
  return r ? float(CalcFundFlowAmount(r, 4)) : 0.0f;
}

void CZJLSRows::RecomputeRow(PoolRow& row, uint32_t date, IKDataObject* k) const {
  // Zeroed first so that a figure without a source for this day does not keep another day's value.
  row.previousClose = row.price = row.changePercent = 0;
  row.forecast15 = row.grade5 = 0;
  row.probability15 = row.leaderIndex = 0;
  const int size = k ? k->GetSize() : 0;
  const int b = k ? k->GetAboutIndexByDate(date) : -1;
  if (b < 0 || b >= size) return;
  const kdata_t* bar = k->ElementAt(b);
  if (!bar) return;
  row.price = bar->m_fClose;
  // The first bar has no predecessor: previousClose stays 0, and with it the change and the
  // probability.
  if (b > 0)
    if (const kdata_t* before = k->ElementAt(b - 1)) row.previousClose = before->m_fClose;
  if (row.previousClose > 0) row.changePercent = ChangeOf(row.price, row.previousClose);

  IStockObject* stock = row.stock;
  std::vector<uint8_t> records;
  // Comes after the bar is read, because CalcLimitProbability needs the price and previous close
  // set above.
  if (const uint8_t* r = RecordOfDate(stock, DATAKIND_FUNDFORECAST_B, kForecastSize, date, records)) {
    row.forecast15 = LoadI32(r + 20);
    row.grade5 = LoadI32(r + 16);
    CalcLimitProbability(row);
  }
  if (const uint8_t* r = RecordOfDate(stock, DATAKIND_QUILLLT_B, kQuillCjSize, date, records))
    row.leaderIndex = float(LoadI32(r + 12) * 0.01);
  if (const uint8_t* r = RecordOfDate(stock, DATAKIND_WAV2ZN_B, kSignalSize, date, records)) DecodeSignalFlags(r, row);
  // A nonzero date sends both calls to the stored records; 0 would give the live row's values.
  row.supplyDemand = CalcSupplyDemandFunds(stock, date);
  row.mainFunds = CalcMainFunds(stock, date);
}
