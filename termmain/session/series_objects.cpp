/*
 * Serves one stock's bar, minute, report and record series through reference-counted interfaces,
 * and works out for a bar how the holding spreads over 100 price bands. GetCostDistribution picks
 * the route by bar type: day bars are computed directly, week and longer bars ask the day object,
 * and minute bars join their own day so far with older day bars. The day and minute routes take a
 * slot from the object's cache, describe their bars through a lambda and let Distribute fill the
 * slot. CacheSlot must run before a slot is read, because it rebuilds the cache when the bar count
 * changes.
 */
#include "series_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "market_wide_store.h"
#include "stock_object.h"

namespace {

template <class Iface>
HRESULT QuerySingle(Iface* self, REFIID own, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != own && iid != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

template <class Object>
ULONG ReleaseAndDelete(Object* self, wp::RefCount& refs) {
  // The count is kept in a local because refs lives inside self and is gone after the delete.
  const ULONG n = refs.Release();
  if (n == 0) delete self;
  return n;
}

// A walk stops once it has covered more than this fraction of the holding.
constexpr double kDayThreshold = 0.96;
constexpr int kLongHistoryBars = 400;

bool IsDistributionMarket(const char* marketCode) {
  return marketCode && (std::strncmp(marketCode, "BARD", 4) == 0 || std::strncmp(marketCode, "SHHQ", 4) == 0 ||
                        std::strncmp(marketCode, "SZHQ", 4) == 0);
}

// One step of a holding walk: the bar's share of the volume (a fraction)
// and its price range; no data gives share 0.
struct WalkBar {
  double turnover = 0;  // percent
  double low = 0, high = 0;
};

// The two walks over the bars from `first` down to `lowest`, shared by the
// day and the intraday computation.
template <class BarAt>
void Distribute(CostDistribution& out, int first, int lowest, double threshold, double low, double high,
                BarAt barAt) {
  // Zeroing replaces the 0xFF fill from CacheSlot, so a bar without turnover data also counts as
  // computed and keeps an all-zero result.
  std::memset(&out, 0, sizeof out);
  double covered = 0, remaining = 1;
  // Going back in time, a bar takes its turnover from what newer bars left. Two bars of 50 percent
  // get shares 0.5 and 0.25, which makes covered 0.75.
  for (int pos = first; pos >= lowest; --pos) {
    const WalkBar b = barAt(pos);
    if (!(b.turnover > 0)) continue;
    const double t = std::min(b.turnover / 100.0, 1.0);
    covered += t * remaining;
    remaining *= 1 - t;
    low = std::min(low, b.low);
    high = std::max(high, b.high);
    if (covered > threshold) break;
  }
  // With nothing covered the zeros stand, and the division by covered below is not reached.
  if (!(covered > 0)) return;
  // A range of 10 to 12 gives bands of 0.02. A flat range would give width 0 and a division by it,
  // so it gets 0.01.
  const double width = high == low ? 0.01 : (high - low) / 100.0;
  out.high = float(high);
  out.low = float(low);
  covered = 0;
  remaining = 1;
  // The bands need the final range, hence a second walk. It must skip and stop at the same bars as
  // the first, so barAt has to return the same values for a position both times.
  for (int pos = first; pos >= lowest; --pos) {
    const WalkBar b = barAt(pos);
    if (!(b.turnover > 0)) continue;
    const double t = std::min(b.turnover / 100.0, 1.0);
    const float share = float(t * remaining);
    covered += t * remaining;
    remaining *= 1 - t;
    if (b.low - low > -0.001 && b.high - high < 0.001) {
      // With low 10 and width 0.02, a bar from 10.51 to 10.59 covers bands 25 to 29, and each gets
      // a fifth of its share. A price equal to high works out to 100 and is clamped to 99.
      const int from = std::clamp(int(std::floor((b.low - low) / width)), 0, 99);
      const int to = std::clamp(int(std::floor((b.high - low) / width)), 0, 99);
      const float each = share / float(to - from + 1);
      for (int k = from; k <= to; ++k) out.bands[k] += each;
    }
    if (covered > threshold) break;
  }
  // Scales the shares to the covered part: 0.5 and 0.25 over 0.75 become about 0.67 and 0.33.
  for (float& band : out.bands) band = float(band / covered);
}

}  // namespace

CKDataObject::CKDataObject(CKData* series, CStockObject* stock) : s_(series), stock_(stock) {}
// copy_ is initialised before s_, following the member order, so s_ points at the bars now owned
// here.
CKDataObject::CKDataObject(std::unique_ptr<CKData> copy, CStockObject* stock)
    : copy_(std::move(copy)), s_(copy_.get()), stock_(stock) {}

CKDataObject::~CKDataObject() {
  if (day_) day_->Release();
}

HRESULT CKDataObject::QueryInterface(REFIID iid, void** out) {
  return QuerySingle<IKDataObject>(this, IID_IKDataObject, iid, out);
}
ULONG CKDataObject::Release() { return ReleaseAndDelete(this, refs_); }

int CKDataObject::GetAt(int index, kdata_t* out) {
  if (out && Valid(index)) *out = s_->ElementAt(index);
  return 0;
}
const kdata_t* CKDataObject::ElementAt(int index) { return Valid(index) ? &s_->ElementAt(index) : nullptr; }

int CKDataObject::DateAt(int index, int& year, int& month, int& day, int& hour, int& minute) {
  return Valid(index) ? s_->DateAt(index, year, month, day, hour, minute) : 0;
}
int CKDataObject::LatestDate(int& year, int& month, int& day, int& hour, int& minute) {
  return s_ ? s_->LatestDate(year, month, day, hour, minute) : 0;
}

// Only formatOriginal divides: a price of 20 with DR 2 becomes 10. A DR below 1, or NaN, counts as
// 1, so callers can divide without a check.
float CKDataObject::Divisor(int i) const {
  if (!s_ || s_->GetCurFormat() != CKData::formatOriginal) return 1.0f;
  const float dr = s_->GetDR(i);
  return dr >= 1.0f ? dr : 1.0f;
}

// Fetched at first use and then kept; a null result is tried again next time. Callers borrow the
// pointer and must not release it.
IKDataObject* CKDataObject::DaySeries() {
  // A copy reads the day bars of its moment, not the moving series.
  if (!day_ && stock_) day_ = copy_ ? stock_->CopyKData(CKData::ktypeDay) : stock_->GetKData(CKData::ktypeDay);
  return day_;
}

// index must already have passed Valid. The pointer leads into the vector, so it lasts only until
// a changed bar count rebuilds the cache.
CostDistribution* CKDataObject::CacheSlot(int index) {
  if (cache_.size() != size_t(s_->GetSize())) {
    cache_.assign(size_t(s_->GetSize()), CostDistribution{});
    std::memset(cache_.data(), 0xFF, cache_.size() * sizeof(CostDistribution));
    marketLoaded_ = false;
  }
  return &cache_[size_t(index)];
}

static bool Computed(const CostDistribution* d) {
  uint32_t first;
  std::memcpy(&first, d, 4);
  return first != 0xFFFFFFFFu;
}

const CostDistribution* CKDataObject::GetCostDistribution(int index) {
  if (!s_ || !stock_ || !IsDistributionMarket(stock_->GetStockMarketCode())) return nullptr;
  const int ktype = s_->GetKType();
  if (ktype == CKData::ktypeDay) return DayDistribution(index);
  if (ktype >= CKData::ktypeWeek && ktype <= CKData::ktypeMax) {
    if (!Valid(index)) return nullptr;
    IKDataObject* day = DaySeries();
    // The result lies in the day object's cache. A day index outside its series gives null there.
    return day ? day->GetCostDistribution(day->GetAboutIndexByDate(s_->GetDateDay(index))) : nullptr;
  }
  if (ktype >= CKData::ktypeMin1 && ktype <= CKData::ktypeMin60) {
    // No day record stands for an index's minute bar.
    if (IsIndexWithMarketSeries(stock_->GetStockMarketCode())) return nullptr;
    return IntradayDistribution(index);
  }
  return nullptr;
}

const CostDistribution* CKDataObject::DayDistribution(int index) {
  if (!Valid(index)) return nullptr;
  CostDistribution* slot = CacheSlot(index);
  if (Computed(slot)) return slot;
  const float issue = stock_->Info().GetIssuePrice() / Divisor(index);
  const bool withIssue = issue > 0;
  // A known issue price and an index below 400 let the walk run on towards position -1, the issue
  // itself. Otherwise it may stop at 0.96 and leave the oldest bars out.
  const double threshold = withIssue && index < kLongHistoryBars ? 1.0 : kDayThreshold;
  // An index turns over what its market turns over, when that series is
  // there: 0.6 of the market's daily value.
  if (!marketLoaded_ && IsIndexWithMarketSeries(stock_->GetStockMarketCode())) {
    LoadIndexMarketData(stock_, market_, MarketWideStore());
    marketLoaded_ = !market_.empty();  // a series that comes later is still found
  }
  const IndexMarketSeries& market = market_;
  auto barAt = [&](int pos) {
    WalkBar b;
    // Turnover 100 hands the whole remaining holding to the issue price: with 0.3 left, the share
    // is 0.3.
    if (pos < 0) {
      b.turnover = 100;
      b.low = b.high = issue;
      return b;
    }
    const kdata_t& k = s_->ElementAt(pos);
    const float div = Divisor(pos);
    if (!market.empty()) {
      if (!(div > 0)) return b;
      b.turnover = LookupIndexMarketValue(k.m_date, market) * 0.6;
      b.low = k.m_fLow / div;
      b.high = k.m_fHigh / div;
      return b;
    }
    const float hctq = s_->GetHCTQ(pos, 0);
    if (!(hctq > 0) || !(div > 0) || !(k.m_fVolume > 0)) return b;
    // A volume of 5,000 against an HCTQ of 100,000 is 5 percent.
    b.turnover = double(k.m_fVolume) / hctq * 100.0;
    b.low = k.m_fLow / div;
    b.high = k.m_fHigh / div;
    return b;
  };
  const kdata_t& own = s_->ElementAt(index);
  Distribute(*slot, index, withIssue ? -1 : 0, threshold, own.m_fLow / Divisor(index), own.m_fHigh / Divisor(index),
             barAt);
  return slot;
}

const CostDistribution* CKDataObject::IntradayDistribution(int index) {
  if (!Valid(index)) return nullptr;
  IKDataObject* dayIface = DaySeries();
  // The cast gives access to the day object's s_ and Divisor, so DaySeries must yield a
  // CKDataObject.
  auto* day = static_cast<CKDataObject*>(dayIface);
  if (!day || !day->s_) return nullptr;
  const DWORD date = s_->GetDateDay(index);
  const int d = day->GetAboutIndexByDate(date);
  if (d < 0) return nullptr;
  CostDistribution* slot = CacheSlot(index);
  if (Computed(slot)) return slot;
  // Bar d: the minute bars of that date up to index.
  double low = 1e30, high = -1e30;
  for (int i = index; i >= 0 && s_->GetDateDay(i) == date; --i) {
    const float div = Divisor(i);
    low = std::min(low, double(s_->ElementAt(i).m_fLow / div));
    high = std::max(high, double(s_->ElementAt(i).m_fHigh / div));
  }
  const float todayTurnover = CalcDayVolumePercent(this, index, day, d);
  auto barAt = [&](int pos) {
    WalkBar b;
    // Day d is described by the minute bars so far, not by its day record, which may hold later
    // trading.
    if (pos == d) {
      b.turnover = todayTurnover;
      b.low = low;
      b.high = high;
      return b;
    }
    const kdata_t& k = day->s_->ElementAt(pos);
    const float hctq = day->s_->GetHCTQ(pos, 0);
    const float div = day->Divisor(pos);
    if (!(hctq > 0) || !(k.m_fVolume > 0)) return b;
    b.turnover = double(k.m_fVolume) / hctq * 100.0;
    b.low = k.m_fLow / div;
    b.high = k.m_fHigh / div;
    return b;
  };
  Distribute(*slot, d, 0, kDayThreshold, low, high, barAt);
  return slot;
}

float CalcDayVolumePercent(IKDataObject* series, int n, IKDataObject* daySeries, int dayIndex) {
  if (!series || !daySeries || n < 0 || n >= series->GetSize() || dayIndex < 0 || dayIndex >= daySeries->GetSize())
    return 0;
  if (!(daySeries->GetHCTQ(dayIndex) > 0)) return 0;
  const uint32_t date = series->GetDateDay(n);
  double volume = 0;
  for (int i = n; i >= 0 && series->GetDateDay(i) == date; --i) {
    const kdata_t* k = series->ElementAt(i);
    if (!k || !(k->m_fVolume > 0)) break;
    volume += k->m_fVolume;
  }
  return DayVolumePercent(volume, daySeries, dayIndex);
}

float DayVolumePercent(double volume, IKDataObject* daySeries, int dayIndex) {
  if (!daySeries || dayIndex < 0 || dayIndex >= daySeries->GetSize()) return 0;
  const float hctq = daySeries->GetHCTQ(dayIndex);
  if (!(hctq > 0)) return 0;
  // A volume of 2,000 against 100,000 is 2 percent; a day before with 5,000 against 100,000 adds
  // 5, giving 7.
  double percent = volume * 100.0 / hctq;
  if (dayIndex >= 1) {
    const float before = daySeries->GetHCTQ(dayIndex - 1);
    const kdata_t* k = daySeries->ElementAt(dayIndex - 1);
    if (before > 0 && k && k->m_fVolume > 0) percent += double(k->m_fVolume) * 100.0 / before;
  }
  return float(percent);
}

HRESULT CMinuteObject::QueryInterface(REFIID iid, void** out) {
  return QuerySingle<IMinuteObject>(this, IID_IMinuteObject, iid, out);
}
ULONG CMinuteObject::Release() { return ReleaseAndDelete(this, refs_); }
// The result is 0 whether or not a point was copied, and out is left untouched for an index
// outside the series.
int CMinuteObject::GetAt(int index, minute_t* out) {
  if (out && Valid(index)) *out = s_->ElementAt(index);
  return 0;
}

HRESULT CReportObject::QueryInterface(REFIID iid, void** out) {
  return QuerySingle<IReportObject>(this, IID_IReportObject, iid, out);
}
ULONG CReportObject::Release() { return ReleaseAndDelete(this, refs_); }
int CReportObject::GetAt(int index, report_t* out) {
  if (out && Valid(index)) *out = s_->ElementAt(index);
  return 0;
}

HRESULT CStockRecordList::QueryInterface(REFIID iid, void** out) {
  return QuerySingle<IStockRecordList>(this, IID_IStockRecordList, iid, out);
}
ULONG CStockRecordList::Release() { return ReleaseAndDelete(this, refs_); }
// Callers that need to know whether a record exists can test ElementAt for null.
int CStockRecordList::GetAt(int index, drdata_t* out) {
  if (out && Valid(index)) *out = s_->ElementAt(index);
  return 0;
}
