/*
 * Derives statistics from quote reports and minute records, and keeps queue halves and raw records
 * for other kinds. The minute methods walk the series in stored order and treat the volume field
 * as a running day total, so a minute's own volume is the rise over the highest total so far.
 * Results go out through pointers, with a return of 0 or FALSE when the series is empty. The byte
 * series holds equal-sized records in one vector; its kind, set at construction, decides both the
 * record size and the key that keeps the records sorted.
 */
#include "series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "byte_io.h"
#include "record_keys.h"

using namespace quill;

// A bad index returns 0 and leaves the outputs untouched. Null outputs are skipped, so a caller
// can ask for the difference alone, as GetMMLDMinMaxInfo does.
int CReport::GetMMLD(int i, double* buy, double* sell, double* diff) const {
  if (i < 0 || i >= GetSize()) return 0;
  const report_t& r = ElementAt(i);
  double b = 0, s = 0;
  for (int k = 0; k < 10; ++k) {
    b += r.m_fBuyVolume[k];
    s += r.m_fSellVolume[k];
  }
  if (buy) *buy = b;
  if (sell) *sell = s;
  if (diff) *diff = b - s;
  return 1;
}

int CReport::GetMMLDMinMaxInfo(double* pmin, double* pmax) const {
  if (IsEmpty()) return 0;
  // These extremes make the first report's difference replace both bounds; the empty check above
  // ensures there is a first report.
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (int i = 0; i < GetSize(); ++i) {
    double d = 0;
    GetMMLD(i, nullptr, nullptr, &d);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  if (pmin) *pmin = lo;
  if (pmax) *pmax = hi;
  return 1;
}

int CReport::StatBuySellEx(float* buyPrice, float* buyVolume, float* sellPrice, float* sellVolume,
                           int n) const {
  if (IsEmpty() || n <= 0) return 0;
  const report_t& r = ElementAt(GetSize() - 1);
  // A record has ten levels, so n = 20 fills ten entries and returns 10; the rest of the caller's
  // arrays stays as it was.
  int levels = std::min(n, 10);
  for (int k = 0; k < levels; ++k) {
    if (buyPrice) buyPrice[k] = r.m_fBuyPrice[k];
    if (buyVolume) buyVolume[k] = r.m_fBuyVolume[k];
    if (sellPrice) sellPrice[k] = r.m_fSellPrice[k];
    if (sellVolume) sellVolume[k] = r.m_fSellVolume[k];
  }
  return levels;
}

BOOL CMinute::StatDealInfo(CSPDWordArray& prices, CSPDWordArray& volumes, double* maxVolume) const {
  prices.RemoveAll();
  volumes.RemoveAll();
  if (IsEmpty()) return FALSE;
  std::map<DWORD, double> atPrice;
  double prevCum = 0;
  for (const minute_t& m : *this) {
    // Totals of 100, 250, 240 and 300 give 100, 150, -10 (skipped) and 50. Keeping the maximum as
    // the reference stops a dip in the total from being counted again when it recovers.
    double v = double(m.m_fVolume) - prevCum;
    prevCum = std::max(prevCum, double(m.m_fVolume));
    if (!(m.m_fNew > 0) || !(v > 0)) continue;
    // Rounding to thousandths gives equal prices one integer key, 12.34 becoming 12340, and the
    // map's order yields the ascending price list.
    atPrice[DWORD(std::lround(double(m.m_fNew) * 1000.0))] += v;
  }
  // The caller's value is the starting maximum, so one variable can be carried through several
  // calls.
  double most = maxVolume ? *maxVolume : 0;
  for (const auto& [price, v] : atPrice) {
    prices.Add(price);
    // The stored volume is capped at the largest DWORD, while the maximum below uses the uncapped
    // value.
    volumes.Add(DWORD(std::min(v, 4294967295.0)));
    most = std::max(most, v);
  }
  if (maxVolume) *maxVolume = most;
  return TRUE;
}

int CMinute::StatVolumeInfo(double* total, double* outer, double* inner) const {
  if (IsEmpty()) return 0;
  double out = 0, in = 0, prevCum = 0, prevPrice = 0;
  for (const minute_t& m : *this) {
    double v = std::max(0.0, double(m.m_fVolume) - prevCum);
    prevCum = std::max(prevCum, double(m.m_fVolume));
    // Until a price is known there is no direction, so the volume is halved. Prices 10, 10.1, 10.1
    // with totals 100, 300, 400 give outer 50 + 200 + 50 = 300 and inner 50 + 50 = 100.
    if (prevPrice <= 0 || m.m_fNew == prevPrice) {
      out += v / 2;
      in += v / 2;
    } else if (m.m_fNew > prevPrice) {
      out += v;
    } else {
      in += v;
    }
    if (m.m_fNew > 0) prevPrice = m.m_fNew;
  }
  if (total) *total = prevCum;
  if (outer) *outer = out;
  if (inner) *inner = in;
  return 1;
}

int CMinute::GetDiffPercentMin5(double* out) const {
  if (IsEmpty() || !out) return 0;
  const minute_t& last = ElementAt(GetSize() - 1);
  // The reference is found by time, 300 seconds before the last record, and not by counting five
  // records back, so gaps between minutes do not shift it.
  int i = IndexAtOrBefore(uint64_t(uint32_t(last.m_time - 300)));
  if (i < 0 || !(ElementAt(i).m_fNew > 0)) return 0;
  *out = (last.m_fNew - ElementAt(i).m_fNew) * 100.0 / ElementAt(i).m_fNew;
  return 1;
}

int CMinute::GetLBDKMinMaxInfo(double averageDayVolume, double* pmin, double* pmax) const {
  if (IsEmpty() || !(averageDayVolume > 0)) return 0;
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  int n = 0;
  for (const minute_t& m : *this) {
    // Minutes traded so far, counted from 09:30, at least one.
    int64_t local = (int64_t(m.m_time) + 8 * 3600) % 86400;
    int hm = int(local / 3600) * 100 + int(local / 60 % 60);
    // 570 is 09:30 in minutes, and 660 also takes off the 90-minute break: 10:15 gives 615 - 570 =
    // 45 and 13:30 gives 810 - 660 = 150. The clamp below keeps the divisor above zero before the
    // open.
    int mins = hm <= 1130 ? (hm / 100 * 60 + hm % 100) - 570 : hm < 1300 ? 120 : (hm / 100 * 60 + hm % 100) - 660;
    mins = std::clamp(mins, 1, 240);
    double ratio = m.m_fVolume / (averageDayVolume * mins / 240.0);
    lo = std::min(lo, ratio);
    hi = std::max(hi, ratio);
    ++n;
  }
  if (!n) return 0;
  if (pmin) *pmin = lo;
  if (pmax) *pmax = hi;
  return 1;
}

int CMinute::GetIndexWave(double* out, int n) const {
  if (!out || n < 1 || GetSize() < 2) return 0;
  // Each change needs the minute before it, so the loop starts at 1 or later. With 5 minutes and n
  // = 2 it starts at 3 and uses the pairs (2,3) and (3,4).
  int first = std::max(1, GetSize() - n);
  double sum = 0;
  int count = 0;
  for (int i = first; i < GetSize(); ++i) {
    double a = ElementAt(i - 1).m_fNew, b = ElementAt(i).m_fNew;
    // Pairs lacking a price are left out of both the sum and the count, so they do not pull the
    // average down.
    if (!(a > 0) || !(b > 0)) continue;
    sum += std::fabs(b - a) * 100.0 / a;
    ++count;
  }
  if (!count) return 0;
  *out = sum / count;
  return 1;
}

BOOL CTop50BS::SetData(const top50bs_t* rec) {
  if (!rec) return FALSE;
  halves_[rec->m_nSide == 1 ? 0 : 1] = *rec;
  return TRUE;
}

CStockRecords::CStockRecords(unsigned kind) : kind_(kind), size_(RecordSizeOfKind(kind)) {}

// Can only shorten the series; a negative or larger n changes nothing.
void CStockRecords::Truncate(int n) {
  if (n >= 0 && size_t(n) * size_ < bytes_.size()) bytes_.resize(size_t(n) * size_);
}

uint64_t CStockRecords::KeyOf(unsigned kind, const uint8_t* rec) { return stkrec::OrderKey(kind, rec); }

DWORD CStockRecords::DateAt(int i) const { return stkrec::DateOf(kind_, ElementAt(i)); }

int CStockRecords::InsertSort(const void* rec, int size) {
  if (!rec || size_ == 0 || size != int(size_)) return -1;
  const uint8_t* r = static_cast<const uint8_t*>(rec);
  const uint64_t k = KeyOf(kind_, r);
  if (k == 0) return -1;
  int n = GetSize();
  // Binary search over the keys; appends are the common case.
  int lo = 0, hi = n;
  // A key above the last one goes straight to the end without a search.
  if (n > 0 && KeyOf(kind_, ElementAt(n - 1)) < k) {
    lo = hi = n;
  }
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (KeyOf(kind_, ElementAt(mid)) < k)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo is now the first position whose key is not below k. Among keys 10, 20, 30, a new 20
  // overwrites position 1, while 25 is inserted at position 2, so a key occurs once.
  if (lo < n && KeyOf(kind_, ElementAt(lo)) == k) {
    std::memcpy(bytes_.data() + size_t(lo) * size_, r, size_);
  } else {
    bytes_.insert(bytes_.begin() + long(size_t(lo) * size_), r, r + size_);
  }
  return lo;
}
