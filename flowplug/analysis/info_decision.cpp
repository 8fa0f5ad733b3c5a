/*
 * Selects stocks that had a yearly or quarterly information record within recent trading days and
 * whose fund behaviour around that event passes a threshold. Compute drives it: Candidates turns
 * the date into a trading-day window and loads the matching files through the store, then Evaluate
 * tests each candidate against its stock's bars and records. The index's bars serve as the trading
 * calendar in both steps. Results are keyed by stock, so of several passing events of one stock
 * the last in candidate order remains.
 */
#include "info_decision.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "byte_io.h"
#include "flow_analysis.h"
#include "stock_objects.h"

using quill::LoadU32LE;

namespace {

int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32LE(p)); }

// The whole file, or false when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) out.insert(out.end(), chunk, chunk + n);
  // A zero read means either the end or an error; the check keeps a partly read file from passing
  // as whole.
  return !std::ferror(f.get());
}

bool EndsWithDat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The cast matters because tolower is undefined for negative char values, which bytes above 127
  // can be.
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".dat";
}

int CompareCodesNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = std::tolower(static_cast<unsigned char>(*a)), y = std::tolower(static_cast<unsigned char>(*b));
    // Ends at the first difference or at the common terminator, so both codes must be
    // null-terminated.
    if (x != y || !x) return x - y;
  }
}

uint32_t BarDate(IKDataObject* k, int index) { return k ? k->GetDate(index) : 0; }

}  // namespace

// ---- the files ----

std::string CInfoDecisionStore::PathOf(int kind, int number) const {
  return folder_ + std::to_string(kind) + "/" + std::to_string(number) + ".dat";
}

// Maps yyyymmdd to year x 100 + quarter: 20240815 has month 8, so 2024 x 100 + 7 / 3 + 1 = 202403.
// An impossible month gives 0.
int CInfoDecisionStore::YearQuarter(int32_t date) {
  const int month = (date % 10000) / 100;
  if (month < 1 || month > 12) return 0;
  return date / 10000 * 100 + (month - 1) / 3 + 1;
}

bool CInfoDecisionStore::ReadFile(const std::string& path, size_t recordSize, bool filter, int32_t from, int32_t to,
                                  std::vector<InfoFileRecord>& out) const {
  std::vector<uint8_t> bytes;
  return ReadWhole(path, bytes) && ParseInfoFile(bytes.data(), bytes.size(), recordSize, filter, from, to, out);
}

void CInfoDecisionStore::ReadFolder(int kind, size_t recordSize, std::vector<InfoFileRecord>& out) const {
  std::error_code ec;
  std::vector<std::string> names;
  // With the error code given, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_ + std::to_string(kind), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (EndsWithDat(name)) names.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting the paths makes the record order repeatable.
  std::sort(names.begin(), names.end());
  // The result is ignored on purpose of the loop: one unreadable file does not keep the others
  // from loading.
  for (const std::string& path : names) ReadFile(path, recordSize, false, 0, -1, out);
}

void CInfoDecisionStore::LoadYearRecords(int32_t from, int32_t to, std::vector<InfoFileRecord>& out) const {
  // An end of -1, or either date without a year, means no usable range, and the whole folder is
  // read unfiltered.
  const int yf = from / 10000, yt = to == -1 ? 0 : to / 10000;
  if (yf == 0 || yt == 0) return ReadFolder(2, kInfoYearRecordSize, out);
  // A range of 20231228 to 20240105 opens 20202300.dat and 20202400.dat, and the filter then
  // applies the exact dates.
  for (int y = yf; y <= yt; ++y) ReadFile(PathOf(2, 20000000 + y * 100), kInfoYearRecordSize, true, from, to, out);
}

void CInfoDecisionStore::LoadQuarterRecords(int32_t from, int32_t to, std::vector<InfoFileRecord>& out) const {
  const int yf = from / 10000, yt = to == -1 ? 0 : to / 10000;
  if (yf == 0 || yt == 0) return ReadFolder(3, kInfoQuarterRecordSize, out);
  const int qf = YearQuarter(from), qt = YearQuarter(to);
  for (int y = yf; y <= yt; ++y) {
    for (int q = 1; q <= 4; ++q) {
      const int i = y * 100 + q;
      // From 20231115 to 20240210 the bounds are 202304 and 202401, so only those two quarters'
      // files are opened.
      if (i < qf) continue;
      if (i > qt) break;
      ReadFile(PathOf(3, 30000000 + i), kInfoQuarterRecordSize, true, from, to, out);
    }
  }
}

// ---- the selection ----

void TradingDayWindow(IKDataObject* index, uint32_t date, int n, uint32_t* from, uint32_t* to) {
  *from = *to = date;
  const int size = index ? index->GetSize() : 0;
  // An index without bars keeps the date at both ends, as a missing one.
  if (size <= 0) return;
  n = std::max(n, 1);
  // The lookup may fall outside the series, so it is clamped before any bar is read.
  const int c = std::clamp(index->GetAboutIndexByDate(date), 0, size - 1);
  // Steps back when the bar found is later than the date, so e is the last bar on or before it.
  // With Monday to Friday at 10-14, a Sunday and n = 3 give e = 14 and s = 12, Wednesday to
  // Friday.
  int e = date < BarDate(index, c) ? c - 1 : c;
  const int s = std::max(0, e - n + 1);
  // A date before the first bar makes e -1; both ends then become the first bar.
  e = std::max(e, 0);
  *from = BarDate(index, s);
  *to = BarDate(index, std::min(e, size - 1));
}

// Measures lift and follow at the newest record on or before the event and once more one record
// earlier. The records must be in ascending date order, since the search takes the first match
// from the end.
bool FundBehaviourAt(const uint8_t* records, int count, uint32_t eventDate, float* l1, float* l2, float* g1,
                     float* g2) {
  *l1 = *l2 = *g1 = *g2 = 0;
  if (!records || count < 2) return false;
  int m = -1;
  // Stops at 1 because record m - 1 is read as well; an event that only record 0 precedes fails.
  for (int i = count - 1; i >= 1; --i) {
    if (LoadU32LE(records + size_t(i) * kQuillCjSize + 4) <= eventDate) {
      m = i;
      break;
    }
  }
  if (m < 0) return false;
  auto at = [&](int k, int offset) { return LoadI32(records + size_t(k) * kQuillCjSize + offset); };
  // Widening to double before subtracting avoids int32_t overflow. Values of 400 and 100 give 0.1
  // x 300 = 30.
  auto lift = [&](int k) { return float(0.1 * (double(at(k, 12)) - at(k, 24))); };
  // Places before the first record count as 0: with m = 1, g1 sums records 1 and 0, and g2 is
  // record 0 alone.
  auto follow = [&](int k) { return k >= 0 ? float(0.08 * (double(at(k, 16)) - at(k, 28))) : 0.0f; };
  *l1 = lift(m);
  *l2 = lift(m - 1);
  *g1 = follow(m) + follow(m - 1) + follow(m - 2);
  *g2 = follow(m - 1) + follow(m - 2) + follow(m - 3);
  return true;
}

std::vector<InfoCandidate> CInfoDecision::Candidates(IKDataObject* index, uint32_t date) const {
  uint32_t from = date, to = date;
  TradingDayWindow(index, date, std::max(infoDays, 1), &from, &to);
  std::vector<InfoCandidate> out;
  auto append = [&](const std::vector<InfoFileRecord>& records, uint8_t kind) {
    for (const InfoFileRecord& r : records) {
      InfoCandidate c;
      std::memcpy(c.code, r.code, sizeof c.code);
      c.date = r.date;
      c.kind = kind;
      out.push_back(c);
    }
  };
  std::vector<InfoFileRecord> records;
  if (useBonus) {
    store.LoadYearRecords(int32_t(from), int32_t(to), records);
    append(records, InfoResultRecord::kBonus);
  }
  if (useForecast) {
    records.clear();
    store.LoadQuarterRecords(int32_t(from), int32_t(to), records);
    append(records, InfoResultRecord::kProfitForecast);
    // Orders both kinds together by code, then date. Being stable, it leaves a bonus record ahead
    // of a forecast of the same code and date, so in Compute the forecast is evaluated later and
    // prevails.
    std::stable_sort(out.begin(), out.end(), [](const InfoCandidate& a, const InfoCandidate& b) {
      const int c = CompareCodesNoCase(a.code, b.code);
      return c != 0 ? c < 0 : a.date < b.date;
    });
  }
  return out;
}

// I, the event date, decides whether the stock passes; D only selects the day whose price and fund
// figures are reported. On false the result may not be used, as it is not filled.
bool CInfoDecision::Evaluate(uint32_t D, uint32_t I, IStockObject* stock, IKDataObject* k, IKDataObject* index,
                             uint32_t tradeDate, InfoResultRecord& result) const {
  if (!k || !stock) return false;
  uint32_t wf = I, wt = I;
  TradingDayWindow(index, I, 10, &wf, &wt);
  const int n = k->GetSize();
  const int c = k->GetAboutIndexByDate(wf);
  if (c < 0 || c >= n) return false;
  // The stock must have traded within the ten trading days up to the event.
  if (k->GetDate(c) < wf && (c + 1 >= n || I < k->GetDate(c + 1))) return false;

  int count = 0;
  const std::vector<uint8_t> records = CopyStoredRecords(stock, DATAKIND_FUNDACTION_DAY, kQuillCjSize, &count);
  float l1, l2, g1, g2;
  if (!FundBehaviourAt(records.data(), count, I, &l1, &l2, &g1, &g2)) return false;
  // One of the four figures is enough, but it must exceed its threshold; equality does not pass.
  if (!(l1 > ld || l2 > ld || g1 > gs || g2 > gs)) return false;

  // Without a usable bar the stock still passes, and its price, volume and change keep the values
  // they came with.
  const int g = k->GetAboutIndexByDate(D);
  if (g >= 0 && g <= n - 1) {
    if (const kdata_t* bar = k->ElementAt(g)) {
      result.price = bar->m_fClose;
      result.volume = bar->m_fVolume;
      float base = bar->m_fOpen;
      if (g > 0)
        if (const kdata_t* before = k->ElementAt(g - 1)) base = before->m_fClose;
      if (base > 0.0001f) result.changePercent = (result.price - base) / base * 100.0f;
    }
  }
  // Before the trade date the stored daily figures apply; from it on, the latest records do.
  if (D < tradeDate) {
    result.supplyDemand = CalcFundActionScoreAt(D, stock);
    result.mainFunds = CalcDayFundFlowAt(D, stock);
  } else {
    CStockLockGuard hold(stock);
    int found = 0;
    if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDACTION, kQuillCjSize, &found));
        r && found) {
      const double lift = LoadI32(r + 12), follow = LoadI32(r + 16), bottom = LoadI32(r + 20);
      const double press = LoadI32(r + 24), kill = LoadI32(r + 28), sell = LoadI32(r + 32);
      // The weights are fixed at 1, 0.8 and 0.5 on each side. Rises of 100, 50, 20 give 15 and
      // falls of 40, 50, 20 give 9, so the result is 6.
      result.supplyDemand = float(0.1 * (lift + 0.8 * follow + 0.5 * bottom) - 0.1 * (press + 0.8 * kill + 0.5 * sell));
    }
    found = 0;
    if (const auto* r = static_cast<const uint8_t*>(stock->GetLatestRecord(DATAKIND_FUNDFLOW_MIN, kWav2CjSize, &found));
        r && found)
      result.mainFunds = float(CalcFundFlowAmount(r, 4));
  }
  return true;
}

StockMap<InfoResultRecord> CInfoDecision::Compute(uint32_t date, uint32_t tradeDate, IStkReceiver* receiver,
                                                  const KDataOf& kdataOf, const std::atomic<int>* cancel,
                                                  const Progress& progress) const {
  StockMap<InfoResultRecord> results;
  IStockObject* indexStock = receiver ? receiver->GetStockByMarketCode("SHHQ000001") : nullptr;
  if (indexStock) indexStock->Release();
  // Without the index or its bars, TradingDayWindow returns the bare date, and the search narrows
  // to that one day.
  IKDataObject* index = indexStock && kdataOf ? kdataOf(indexStock) : nullptr;
  const std::vector<InfoCandidate> candidates = Candidates(index, date);
  if (progress) progress(0, int(candidates.size()));
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Cancelling ends the loop but still returns the results found so far.
    if (cancel && cancel->load()) break;
    // Reported before the candidate is looked up, so skipped ones count too and the total is
    // reached.
    if (progress) progress(int(i + 1), int(candidates.size()));
    const InfoCandidate& c = candidates[i];
    IStockObject* stock = receiver ? receiver->GetStockByMarketCode(c.code) : nullptr;
    if (!stock) continue;
    stock->Release();
    InfoResultRecord r;
    r.stock = stock;
    r.infoDate = c.date;
    r.infoKind = c.kind;
    if (Evaluate(date, uint32_t(c.date), stock, kdataOf ? kdataOf(stock) : nullptr, index, tradeDate, r))
      results[stock] = r;
  }
  return results;
}
