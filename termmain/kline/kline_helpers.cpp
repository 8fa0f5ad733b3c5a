/*
 * Supports K-line handling with free functions that keep no state between calls. They reset a
 * stock's realtime data, map periods and indicator ids to groups, unpack packed dates, and produce
 * date labels and price scale levels. The largest part folds a day's running report records into
 * minute bars: each usable record is mapped to a time bucket, and a bar is closed when the bucket
 * changes or the input ends. Results go back through return values, out pointers or the passed
 * stock.
 */
#include "kline_helpers.h"

#include <algorithm>
#include <cstring>

#include "sp_time.h"
#include "stock.h"
#include "stock_container.h"

void ClearStockRealtimeData(CStock* stock) {
  if (!stock) return;
  // Only realtime containers are emptied here; a null stock is ignored.
  stock->GetReport().RemoveAll();
  stock->GetMinute().RemoveAll();
  stock->GetTrade().RemoveAll();
  stock->GetBSDetail().RemoveAll();
  stock->GetTop50BS().Clear();
  stock->GetKDataWav2CJFenshi().RemoveAll();
  stock->GetDataWav2ZnFenshi() = SWav2ZnData{};
  stock->GetQuillForestData().RemoveAll();
  stock->GetQuillLtData().RemoveAll();
  stock->GetQuillCjData().RemoveAll();
  stock->GetQuillTransData().RemoveAll();
  CStockInfo info;
  // If the lookup fails, the stock keeps the info it had. The reload comes before the zero report
  // below, because assigning afterwards would overwrite what that update writes.
  if (AfxGetStockContainer().GetStockInfoByStkID(stock->GetStkID(), &info)) {
    // Assigned in place: SetStockInfo would take the stock for another one
    // and empty its K-lines too.
    stock->GetStockInfo() = info;
  }
  const report_t zero{};
  UpdateStockInfoByREPORT(stock->GetStockInfo(), &zero);
}

int KLineKindOfPeriod(int period) {
  if (period == CKData::ktypeMin1 || period == CKData::ktypeMin5) return DATAKIND_KDATA_MIN_SHORT;
  // The range test relies on the ktype constants from Min15 to Min60 being consecutive, with no
  // unrelated period between them.
  if (period >= CKData::ktypeMin15 && period <= CKData::ktypeMin60) return DATAKIND_KDATA_MIN_LONG;
  return DATAKIND_KDATA;
}

// Ids in the gaps, such as 20 to 23 or 34 to 53, yield 0, meaning no group.
int GetTechGroup(int id) {
  if (id >= 9 && id <= 11) return 1;
  if (id >= 12 && id <= 19) return 2;
  if (id >= 24 && id <= 33) return 3;
  if ((id >= 54 && id <= 70) || id == 81) return 4;
  if (id >= 71 && id <= 80) return 5;
  return 0;
}

// The decimal layout is years since 1990, month, day, then HHMM. For example, 3403151030 gives
// date 20240315 and time 1030. Either pointer may be null if that half is not wanted.
void SplitPackedDateTime(unsigned packed, int* date, int* time) {
  if (date)
    *date = int(19900000 + (packed / 10000 % 100) + (packed / 1000000 % 100) * 100 + (packed / 100000000) * 10000);
  if (time) *time = int(packed % 10000);
}

unsigned ClampSessionTime(time_t t, int period) { return CKData::MinuteBarOfTime(int64_t(t), period); }

namespace {

bool TakesPart(const report_t& r) {
  return r.m_fOpen >= 0.0001f && r.m_fNew >= 0.0001f && r.m_fVolume > 0 && r.m_fAmount > 0 && r.m_time != 0 &&
         r.m_time != -1;
}

// Closes the bar against the cumulative figures of the record before the
// next bucket; a bar without trades is dropped.
void Finish(CKData* out, kdata_t& bar, float baseVolume, float baseAmount, const report_t& last) {
  bar.m_fVolume = last.m_fVolume - baseVolume;
  bar.m_fAmount = last.m_fAmount - baseAmount;
  if (bar.m_fVolume > 0 && bar.m_fAmount > 0) out->Add(bar);
}

}  // namespace

// Report volume and amount are running totals, so a bar's figures are differences. With totals
// 100, 250 and 400, the last in a new bucket, the bars get 250 and 150. Bad arguments or a
// rejected period return -1.
int MinutesToKData(const report_t* records, int count, CKData* out, int period) {
  if (!records || count <= 0 || !out || CKData::IsDayOrMin(period)) return -1;
  out->SetKType(period);
  bool open = false;
  kdata_t bar{};
  float baseVolume = 0, baseAmount = 0;
  for (int i = 0; i < count; ++i) {
    const report_t& r = records[i];
    if (!TakesPart(r)) continue;
    const unsigned bucket = ClampSessionTime(time_t(r.m_time), period);
    if (!open) {
      bar = kdata_t{};
      std::memcpy(bar.m_szCode, r.m_szCode, sizeof bar.m_szCode);
      bar.m_date = bucket;
      bar.m_time = r.m_time;
      // The first bar takes the record's own open, high and low, and its base totals stay 0, so it
      // includes everything traded up to then.
      bar.m_fOpen = r.m_fOpen;
      bar.m_fHigh = r.m_fHigh;
      bar.m_fLow = r.m_fLow;
      bar.m_fClose = r.m_fNew;
      open = true;
      continue;
    }
    // A bar is only open after an earlier iteration, so i is at least 1 here.
    const report_t& before = records[i - 1];
    if (bucket != bar.m_date) {
      Finish(out, bar, baseVolume, baseAmount, before);
      bar.m_date = bucket;
      bar.m_time = r.m_time;
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = r.m_fNew;
      // The new bar counts from the totals at which the previous bar was closed, so no volume is
      // lost or counted twice.
      baseVolume = before.m_fVolume;
      baseAmount = before.m_fAmount;
      continue;
    }
    bar.m_time = r.m_time;
    bar.m_fClose = r.m_fNew;
    bar.m_fHigh = std::max(bar.m_fHigh, r.m_fNew);
    bar.m_fLow = std::min(bar.m_fLow, r.m_fNew);
    // The day's high or low moved between the two records: the move
    // happened inside this bar.
    if (r.m_fHigh > before.m_fHigh) bar.m_fHigh = r.m_fHigh;
    if (r.m_fLow < before.m_fLow) bar.m_fLow = r.m_fLow;
  }
  if (open) Finish(out, bar, baseVolume, baseAmount, records[count - 1]);
  return out->GetSize();
}

std::string FormatBarDate(const kdata_t& bar, int period) {
  if (bar.m_date == 0) return {};
  CSPTime t;
  CSPString text;
  if (period >= CKData::ktypeMin1 && period <= CKData::ktypeMin60) {
    if (!t.FromStockTimeMin(bar.m_date, DWORD(-1))) return {};
    text = t.Format("%m-%d %H:%M ");
  } else {
    if (!t.FromStockTimeDay(bar.m_date)) return {};
    text = t.Format("%Y-%m-%d ");
  }
  // Indexed by tm_wday, where 0 is Sunday.
  static const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
  struct tm tm {};
  t.GetLocalTm(&tm);
  return std::string(text.c_str()) + kWeekdays[std::clamp(tm.tm_wday, 0, 6)];
}

// Levels are in two runs, not sorted: base upwards, then downwards. Base 10 with max 13 and min 8
// gives 10, 11, 12.1, then 9 and 8.1 if their pixels allow. The result is empty unless base lies
// at least 0.001 inside both limits.
std::vector<double> PriceScaleLevels(double base, double min, double max, const std::function<int(double)>& toY) {
  std::vector<double> levels;
  if (base < 0.001 || base - min < 0.001 || max - base < 0.001) return levels;
  for (double v = base; v > 0.001 && v < max; v *= 1.1) levels.push_back(v);
  int yPrev = toY(base);
  double v = base - base * 0.1;
  if (base - v <= 0.01) return levels;
  while (v > 0.001 && v > min) {
    const int y = toY(v);
    // Y grows downwards; a level less than one pixel below the last kept one is skipped, though
    // the stepping continues from it.
    if (y - yPrev >= 1) {
      levels.push_back(v);
      yPrev = y;
    }
    const double next = v - v * 0.1;
    // Steps shrink with the price, so the loop ends once they are no larger than 0.01.
    if (!(v - next > 0.01)) break;
    v = next;
  }
  return levels;
}
