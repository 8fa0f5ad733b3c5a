/*
 * Holds a series of price bars of one period, shows it raw or adjusted for ex-rights events, and
 * builds longer periods and indicator values from it. bars_ is what readers see; while an adjusted
 * format is on, raw_ holds the unscaled bars at the same indexes, and in the original format raw_
 * is empty. Inserted and merged bars arrive raw, and ApplyFormat or FactorOfBar derives the shown
 * prices. Lookups use binary search, so the bars must be in ascending date order. A bar's date is
 * yyyymmdd for day periods and a packed minute for minute periods.
 */
#include "kdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "market_time.h"
#include "sp_time.h"

using namespace quill;

namespace {

constexpr DWORD kFirstPackedMinute = 100000000u;  // a packed minute of 1991 or later

bool SameBytes(const kdata_t& a, const kdata_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Volume and amount stay raw, which is why MaindataAt has to scale an average price itself.
void ScalePrices(kdata_t& bar, double f) {
  bar.m_fOpen = float(bar.m_fOpen * f);
  bar.m_fHigh = float(bar.m_fHigh * f);
  bar.m_fLow = float(bar.m_fLow * f);
  bar.m_fClose = float(bar.m_fClose * f);
}

// Folds bar into the open aggregate (first bar opens it).
void Accumulate(kdata_t& agg, const kdata_t& bar, bool first) {
  if (first) {
    agg = bar;
    return;
  }
  agg.m_fHigh = std::max(agg.m_fHigh, bar.m_fHigh);
  // A low of zero or less counts as no price and never replaces a real one.
  if (bar.m_fLow > 0 && (agg.m_fLow <= 0 || bar.m_fLow < agg.m_fLow)) agg.m_fLow = bar.m_fLow;
  agg.m_fClose = bar.m_fClose;
  agg.m_fVolume += bar.m_fVolume;
  agg.m_fAmount += bar.m_fAmount;
  agg.m_time = bar.m_time;
}

int64_t DayNumber(DWORD yyyymmdd) {
  return mkt::DaysFromCivil(int(yyyymmdd / 10000), int(yyyymmdd / 100 % 100), int(yyyymmdd % 100));
}

}  // namespace

CKData::CKData(int ktype, int maindataType) : ktype_(ktype), maindataType_(maindataType) {}

BOOL CKData::IsDayOrMin(int ktype) { return ktype >= ktypeDay && ktype <= ktypeMax; }

int CKData::MinutesOfKType(int ktype) {
  switch (ktype) {
    case ktypeMin1: return 1;
    case ktypeMin5: return 5;
    case ktypeMin15: return 15;
    case ktypeMin30: return 30;
    case ktypeMin60: return 60;
    default: return 0;
  }
}

int CKData::DaysOfKType(int ktype) {
  switch (ktype) {
    case ktypeDay3: return 3;
    case ktypeDay5: return 5;
    case ktypeDay8: return 8;
    case ktypeDay13: return 13;
    default: return 0;
  }
}

// Bars are named by their last minute, and times outside the sessions are pulled to a session
// edge: 12:10 becomes 11:30 and 13:00 becomes 13:01. With a 5-minute step 09:31 gives 09:35, and
// 09:35 stays as it is.
DWORD CKData::MinuteBarOfTime(int64_t t, int ktype) {
  mkt::CivilTime c = mkt::CstFromTime(t);
  int hhmm = c.hour * 100 + c.minute;
  if (hhmm < 930)
    hhmm = 930;
  else if (hhmm >= 1131 && hhmm <= 1230)
    hhmm = 1130;
  else if (hhmm >= 1231 && hhmm <= 1301)
    hhmm = 1301;
  else if (hhmm > 1500)
    hhmm = 1500;
  const int step = MinutesOfKType(ktype);
  if (step >= 5 && step <= 30) {
    int h = hhmm / 100, m = hhmm % 100;
    // 09:30 is the opening call and belongs to the first bar after it.
    if (m % step != 0 || hhmm == 930) {
      m = step * (m / step + 1);
      if (m >= 60) {
        m -= 60;
        ++h;
      }
    }
    hhmm = h * 100 + m;
  } else if (step == 60) {
    hhmm = hhmm <= 1030 ? 1030 : hhmm <= 1130 ? 1130 : hhmm <= 1400 ? 1400 : 1500;
  }
  return sptime::PackMinute(c.year * 10000 + c.month * 100 + c.day, hhmm);
}

DWORD CKData::DayOfDate(DWORD date, int ktype) {
  // A yyyymmdd date has at most eight digits and so lies below kFirstPackedMinute; it passes
  // through unchanged.
  if (IsDayOrMin(ktype) || date < kFirstPackedMinute) return date;
  int day = 0;
  return sptime::SplitPackedMinute(date, &day, nullptr) ? DWORD(day) : 0;
}

void CKData::SetDRData(std::shared_ptr<const CDrTqData> dr) {
  dr_ = std::move(dr);
  // Shown prices were scaled with the old factors and must be made again from raw_. In the
  // original format nothing is scaled.
  if (format_ != formatOriginal) ChangeCurFormat(format_);
}

double CKData::DrOfDay(DWORD day) const {
  if (dr_ && !dr_->IsEmpty()) return dr_->GetDR(day);
  if (autoDR_) return autoDR_->GetDR(day);
  return 1.0;
}

double CKData::FactorOfBar(size_t i) const {
  if (format_ == formatOriginal) return 1.0;
  const std::vector<kdata_t>& src = raw_.size() == bars_.size() ? raw_ : bars_;
  double dr = DrOfDay(DayOfDate(src[i].m_date, ktype_));
  if (!(dr > 0)) dr = 1.0;
  // With one event of factor 2 between two bars, DR is 2 and then 1. formatXDRdown multiplies them
  // by 0.5 and 1, keeping the newest prices; the other format has baseDR_ = 2 and multiplies by 1
  // and 2, keeping the oldest.
  return format_ == formatXDRdown ? 1.0 / dr : baseDR_ / dr;
}

void CKData::ApplyFormat(bool barsAreRaw) {
  if (format_ == formatOriginal) {
    // This moves raw_ over the shown bars, so it must be reached only while raw_ is filled;
    // ChangeCurFormat returns early when both the old and the new format are original.
    bars_ = std::move(raw_);
    raw_.clear();
    return;
  }
  // FactorOfBar reads baseDR_, so it has to be set before the loop below.
  baseDR_ = raw_.empty() ? 1.0 : DrOfDay(DayOfDate(raw_.front().m_date, ktype_));
  if (!(baseDR_ > 0)) baseDR_ = 1.0;
  // Bars already scaled must be replaced by the raw ones first, or the new factor would be applied
  // on top of the old.
  if (!barsAreRaw) bars_ = raw_;
  for (size_t i = 0; i < bars_.size(); ++i) ScalePrices(bars_[i], FactorOfBar(i));
}

void CKData::FindAutoEvents(const std::vector<kdata_t>& src, DWORD fromDay, double limit) {
  autoDR_ = std::make_shared<CDrTqData>();
  for (size_t i = 1; i < src.size(); ++i) {
    DWORD day = DayOfDate(src[i].m_date, ktype_);
    double prev = src[i - 1].m_fClose, open = src[i].m_fOpen;
    // Only a drop beyond the limit counts. With limit 0.2 and a previous close of 10, an open of 5
    // is under 8 and gives the factor 10 / 5 = 2, while an open of 9 is ignored.
    if (day < fromDay || !(prev > 0) || !(open > 0) || open >= prev * (1.0 - limit)) continue;
    drdata_t ev{};
    std::memcpy(ev.m_szCode, src[i].m_szCode, sizeof ev.m_szCode);
    ev.m_date = day;
    ev.m_fRatio2 = float(prev / open);
    autoDR_->InsertSort(ev);
  }
}

void CKData::ChangeCurFormat(int format, DWORD dateAutoDRBegin, double autoDRLimit) {
  if (format < formatOriginal || format > formatXDRdown) return;
  const bool fromOriginal = format_ == formatOriginal;
  autoDR_.reset();
  const bool findEvents = autoDRLimit > 0 && (!dr_ || dr_->IsEmpty()) && IsDayOrMin(ktype_);
  // The raw bars shown raw again: nothing to copy.
  if (fromOriginal && format == formatOriginal) {
    if (findEvents) FindAutoEvents(bars_, dateAutoDRBegin, autoDRLimit);
    return;
  }
  // Only in the original format are bars_ unscaled; coming from an adjusted one, raw_ already
  // holds the raw bars and must not be overwritten.
  if (fromOriginal) raw_ = bars_;
  if (findEvents) FindAutoEvents(raw_, dateAutoDRBegin, autoDRLimit);
  format_ = format;
  ApplyFormat(fromOriginal);
}

void CKData::RemoveAll() {
  bars_.clear();
  raw_.clear();
}

void CKData::SetSize(int n) {
  size_t size = size_t(std::max(n, 0));
  bars_.resize(size, kdata_t{});
  if (format_ != formatOriginal) raw_.resize(size, kdata_t{});
}

int CKData::Add(const kdata_t& bar) {
  bars_.push_back(bar);
  if (format_ != formatOriginal) {
    raw_.push_back(bar);
    // The bar comes in the shown scale, unlike in InsertKDataSort, so its raw prices are found by
    // dividing: a shown 5 at factor 0.5 is a raw 10. The date isn't checked; the caller must
    // append in order.
    double f = FactorOfBar(bars_.size() - 1);
    ScalePrices(raw_.back(), f > 0 ? 1.0 / f : 1.0);
  }
  return GetSize() - 1;
}

void CKData::RemoveAt(int i, int count) {
  if (i < 0 || count <= 0 || i >= GetSize()) return;
  count = std::min(count, GetSize() - i);
  bars_.erase(bars_.begin() + i, bars_.begin() + i + count);
  if (format_ != formatOriginal && raw_.size() >= size_t(i + count))
    raw_.erase(raw_.begin() + i, raw_.begin() + i + count);
}

// Returns the position of the date, or the one where it would have to be inserted; exact tells the
// two apart.
int CKData::IndexOf(DWORD date, bool* exact) const {
  // Replies usually append, so look at the end first.
  if (!bars_.empty() && bars_.back().m_date < date) {
    *exact = false;
    return GetSize();
  }
  auto it = std::lower_bound(bars_.begin(), bars_.end(), date,
                             [](const kdata_t& b, DWORD d) { return b.m_date < d; });
  *exact = it != bars_.end() && it->m_date == date;
  return int(it - bars_.begin());
}

int CKData::InsertKDataSort(const kdata_t& raw) {
  if (raw.m_date == 0) return -1;
  bool exact = false;
  int i = IndexOf(raw.m_date, &exact);
  if (format_ == formatOriginal) {
    if (exact)
      bars_[size_t(i)] = raw;
    else
      bars_.insert(bars_.begin() + i, raw);
    return i;
  }
  if (exact)
    raw_[size_t(i)] = raw;
  else
    raw_.insert(raw_.begin() + i, raw);
  if (format_ == formatXDRup && i == 0) {
    ApplyFormat();  // a new first bar moves the base of the whole series
    return i;
  }
  kdata_t shown = raw;
  // bars_ must grow before FactorOfBar is called: it reads raw_ only when both lengths agree, and
  // would otherwise look at another bar's date.
  if (!exact) bars_.insert(bars_.begin() + i, shown);
  ScalePrices(shown, FactorOfBar(size_t(i)));
  bars_[size_t(i)] = shown;
  return i;
}

int CKData::MergeKData(const CKData* other) {
  if (!other || other == this) return 0;
  const std::vector<kdata_t>& src = other->format_ == formatOriginal ? other->bars_ : other->raw_;
  std::vector<kdata_t>& mine = format_ == formatOriginal ? bars_ : raw_;
  bool ascending = true;
  for (size_t i = 1; i < src.size() && ascending; ++i) ascending = src[i - 1].m_date < src[i].m_date;
  // Input out of order or starting with date 0 can't go through the single pass, so its bars are
  // inserted one by one; InsertKDataSort refuses the zero dates.
  if (!ascending || (!src.empty() && src.front().m_date == 0)) {
    int changed = 0;
    for (const kdata_t& bar : src) {
      bool exact = false;
      int i = IndexOf(bar.m_date, &exact);
      if (exact && SameBytes(mine[size_t(i)], bar)) continue;
      if (InsertKDataSort(bar) >= 0) ++changed;
    }
    return changed;
  }
  // Both sides are in date order: one pass, the other's bar winning a tie.
  std::vector<kdata_t> merged;
  merged.reserve(mine.size() + src.size());
  int changed = 0;
  size_t a = 0, b = 0;
  while (a < mine.size() || b < src.size()) {
    // Days 1, 2, 3 here and a different 2 and a 4 in the other give 1, 2, 3, 4 with the other's 2,
    // and changed = 2.
    if (b == src.size() || (a < mine.size() && mine[a].m_date < src[b].m_date)) {
      merged.push_back(mine[a++]);
    } else if (a == mine.size() || src[b].m_date < mine[a].m_date) {
      merged.push_back(src[b++]);
      ++changed;
    } else {
      if (!SameBytes(mine[a], src[b])) ++changed;
      merged.push_back(src[b++]);
      ++a;
    }
  }
  if (changed == 0) return 0;
  mine = std::move(merged);
  if (format_ != formatOriginal) ApplyFormat();
  return changed;
}

BOOL CKData::DateAt(int i, int& year, int& month, int& day, int& hour, int& minute) const {
  if (i < 0 || i >= GetSize()) return FALSE;
  DWORD date = GetDate(i);
  if (IsDayOrMin(ktype_)) {
    if (!mkt::IsValidDate(int(date))) return FALSE;
    year = int(date / 10000);
    month = int(date / 100 % 100);
    day = int(date % 100);
    hour = minute = 0;
    return TRUE;
  }
  int ymd, hhmm;
  if (!sptime::SplitPackedMinute(date, &ymd, &hhmm)) return FALSE;
  year = ymd / 10000;
  month = ymd / 100 % 100;
  day = ymd % 100;
  hour = hhmm / 100;
  minute = hhmm % 100;
  return TRUE;
}

BOOL CKData::LatestDate(int& year, int& month, int& day, int& hour, int& minute) const {
  return DateAt(GetSize() - 1, year, month, day, hour, minute);
}

int CKData::GetAboutIndexByDate(DWORD date) const {
  if (bars_.empty()) return -1;
  int i;
  if (!IsDayOrMin(ktype_) && date < kFirstPackedMinute) {
    // A plain day asked of a minute series finds the first bar of that day, or of the next day
    // present.
    i = int(std::lower_bound(bars_.begin(), bars_.end(), date,
                             [this](const kdata_t& b, DWORD d) { return DayOfDate(b.m_date, ktype_) < d; }) -
            bars_.begin());
  } else {
    bool exact;
    i = IndexOf(date, &exact);
  }
  return std::min(i, GetSize() - 1);
}

int CKData::GetIndexByDate(DWORD date) const {
  int i = GetAboutIndexByDate(date);
  if (i < 0) return -1;
  DWORD have = (!IsDayOrMin(ktype_) && date < kFirstPackedMinute) ? GetDateDay(i) : GetDate(i);
  return have == date ? i : -1;
}

float CKData::MaindataAt(int i) const {
  if (i < 0 || i >= GetSize()) return 0.0f;
  const kdata_t& b = bars_[size_t(i)];
  switch (maindataType_) {
    case mdtypeOpen: return b.m_fOpen;
    case mdtypeAverage: {
      if (b.m_fVolume <= 0) return b.m_fClose;
      // Amount over volume is a raw price, while the low and high it is checked against are in the
      // shown scale, hence the factor.
      double avg = double(b.m_fAmount) / b.m_fVolume * FactorOfBar(size_t(i));
      // An amount in another unit than the volume gives a price outside the
      // bar; the close is then the better sample.
      if (avg < b.m_fLow * 0.999 || avg > b.m_fHigh * 1.001) return b.m_fClose;
      return float(avg);
    }
    default: return b.m_fClose;
  }
}

BOOL CKData::GetMinMaxInfo(int first, int last, float* pmin, float* pmax) const {
  if (first < 0) first = 0;
  if (last >= GetSize()) last = GetSize() - 1;
  if (first > last) return FALSE;
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (int i = first; i <= last; ++i) {
    const kdata_t& b = bars_[size_t(i)];
    if (b.m_fLow > 0) lo = std::min(lo, b.m_fLow);
    hi = std::max(hi, b.m_fHigh);
  }
  // Without a positive low in the range, lo is still at its start value, above hi, and the call
  // fails.
  if (lo > hi) return FALSE;
  if (pmin) *pmin = lo;
  if (pmax) *pmax = hi;
  return TRUE;
}

BOOL CKData::IsAdjacentDays(int i, int maxDays) const {
  if (i < 1 || i >= GetSize()) return FALSE;
  DWORD a = GetDateDay(i - 1), b = GetDateDay(i);
  if (!mkt::IsValidDate(int(a)) || !mkt::IsValidDate(int(b))) return FALSE;
  // These are calendar days: Friday to Monday counts 3.
  return DayNumber(b) - DayNumber(a) <= maxDays;
}

float CKData::GetDR(int i) const {
  if (i < 0 || i >= GetSize()) return 1.0f;
  return float(DrOfDay(GetDateDay(i)));
}

float CKData::GetTQ(int i) const {
  if (i < 0 || i >= GetSize()) return 0.0f;
  if (dr_ && !dr_->IsEmpty()) return float(dr_->GetShareCurrency(GetDateDay(i)));
  return shareFallback_;
}

float CKData::GetHCTQ(int i, int) const { return GetTQ(i); }

// Date 0 stands for the latest bar; an empty series gives -1, which the callers below treat as
// failure.
int CKData::BarOfDate(DWORD date) const { return date == 0 ? GetSize() - 1 : GetIndexByDate(date); }

int CKData::GetDiff(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  // days counts bars back from i, not calendar days. When the result is 0, out is left untouched.
  if (i < 0 || days < 1 || i - days < 0 || !out) return 0;
  *out = double(bars_[size_t(i)].m_fClose) - bars_[size_t(i - days)].m_fClose;
  return 1;
}

int CKData::GetDiffPercent(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  if (i < 0 || days < 1 || i - days < 0 || !out) return 0;
  double ref = bars_[size_t(i - days)].m_fClose;
  if (!(ref > 0)) return 0;
  *out = (bars_[size_t(i)].m_fClose - ref) * 100.0 / ref;
  return 1;
}

int CKData::GetScope(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  if (i < 0 || days < 1 || i - days < 0 || !out) return 0;
  double ref = bars_[size_t(i - days)].m_fClose;
  float lo, hi;
  // With a high of 12 and a low of 9 over the span, and 10 as the close before it, the result is
  // 30.
  if (!(ref > 0) || !GetMinMaxInfo(i - days + 1, i, &lo, &hi)) return 0;
  *out = (hi - lo) * 100.0 / ref;
  return 1;
}

int CKData::GetVolumeSum(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  if (i < 0 || days < 1 || i - days + 1 < 0 || !out) return 0;
  double sum = 0;
  for (int k = i - days + 1; k <= i; ++k) sum += bars_[size_t(k)].m_fVolume;
  *out = sum;
  return 1;
}

int CKData::GetRatioVolume(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  if (i < 0 || days < 1 || i - days < 0 || !out) return 0;
  double sum = 0;
  // Bar i is left out of the average: volumes 100, 300 and then 400 with days = 2 give 400 / 200 =
  // 2.
  for (int k = i - days; k < i; ++k) sum += bars_[size_t(k)].m_fVolume;
  if (!(sum > 0)) return 0;
  *out = bars_[size_t(i)].m_fVolume / (sum / days);
  return 1;
}

int CKData::GetRS(double* out, DWORD date, int days) const {
  int i = BarOfDate(date);
  if (i < 0 || days < 1 || i - days < 0 || !out) return 0;
  double up = 0, all = 0;
  for (int k = i - days + 1; k <= i; ++k) {
    // Closes 10, 12, 11 with days = 2 give up = 2 and all = 3, so about 66.7; a span without
    // movement gives 50.
    double d = double(bars_[size_t(k)].m_fClose) - bars_[size_t(k - 1)].m_fClose;
    if (d > 0) up += d;
    all += std::fabs(d);
  }
  *out = all > 0 ? up * 100.0 / all : 50.0;
  return 1;
}

BOOL CKData::GetMA(double* out, int index, int n) const {
  if (!out || n < 1 || index < 0 || index >= GetSize() || index - n + 1 < 0) return FALSE;
  double sum = 0;
  for (int k = index - n + 1; k <= index; ++k) sum += MaindataAt(k);
  *out = sum / n;
  return TRUE;
}

// Day-type targets need daily bars, and minute targets need minute bars no longer than their own;
// a source of the same type is copied bar by bar. A refusal returns before any member changes.
int CKData::ConvertFrom(const CKData& source, int ktype) {
  if (&source == this || !IsValidKType(ktype)) return -1;
  const int from = source.ktype_;
  const bool dayTarget = IsDayOrMin(ktype);
  if (dayTarget) {
    if (from != ktypeDay && from != ktype) return -1;
  } else {
    int a = MinutesOfKType(from), b = MinutesOfKType(ktype);
    if (a == 0 || a > b) return -1;
  }
  const std::vector<kdata_t>& src = source.format_ == formatOriginal ? source.bars_ : source.raw_;
  std::vector<kdata_t> out;
  out.reserve(src.size());
  int64_t groupKey = std::numeric_limits<int64_t>::min();
  int inGroup = 0;
  const int nDays = DaysOfKType(ktype);
  for (size_t i = 0; i < src.size(); ++i) {
    const kdata_t& bar = src[i];
    int64_t key;
    DWORD label = bar.m_date;
    if (from == ktype) {
      key = int64_t(i);
    } else if (ktype == ktypeWeek) {
      key = (DayNumber(bar.m_date) + 3) / 7;  // weeks from Monday
    } else if (ktype == ktypeMonth) {
      key = bar.m_date / 100;
    } else if (nDays > 0) {
      // Groups are counted from the first bar, so with 3 days bars 0 to 2 form one and bars 3 to 5
      // the next.
      key = int64_t(i) / nDays;
    } else {
      int day, hhmm;
      if (!sptime::SplitPackedMinute(bar.m_date, &day, &hhmm)) continue;
      label = MinuteBarOfTime(mkt::TimeFromCstDateHms(day, hhmm * 100), ktype);
      key = label;
    }
    bool first = key != groupKey || inGroup == 0;
    if (first) {
      out.push_back(bar);
      groupKey = key;
      inGroup = 0;
    } else {
      Accumulate(out.back(), bar, false);
    }
    // Day groups take the date of their last bar, minute groups the label worked out above.
    out.back().m_date = label;
    ++inGroup;
  }
  ktype_ = ktype;
  dr_ = source.dr_;
  shareFallback_ = source.shareFallback_;
  autoDR_ = source.autoDR_;
  format_ = formatOriginal;
  raw_.clear();
  bars_ = std::move(out);
  if (source.format_ != formatOriginal) {
    raw_ = bars_;
    format_ = source.format_;
    ApplyFormat();
  }
  return GetSize();
}

// Volume and amount in the records are running totals, so a bar gets the difference to the total
// at the end of the bar before: totals 100, 250 and then 400 in a new bucket give 250 and 150. The
// records must come in time order, since a changed bucket always opens a new bar.
int CKData::FromMinutes(const minute_t* records, int count, int ktype) {
  if (IsDayOrMin(ktype) || !IsValidKType(ktype)) return -1;
  RemoveAll();
  ktype_ = ktype;
  format_ = formatOriginal;
  if (!records || count <= 0) return 0;
  double baseVolume = 0, baseAmount = 0, lastVolume = 0, lastAmount = 0;
  for (int i = 0; i < count; ++i) {
    const minute_t& m = records[i];
    if (!(m.m_fNew > 0) || m.m_time <= 0) continue;
    DWORD bucket = MinuteBarOfTime(m.m_time, ktype);
    if (bars_.empty() || bars_.back().m_date != bucket) {
      if (!bars_.empty()) {
        baseVolume = lastVolume;
        baseAmount = lastAmount;
      }
      kdata_t bar{};
      std::memcpy(bar.m_szCode, m.m_szCode, sizeof bar.m_szCode);
      bar.m_date = bucket;
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = m.m_fNew;
      bars_.push_back(bar);
    }
    kdata_t& bar = bars_.back();
    bar.m_time = m.m_time;
    bar.m_fClose = m.m_fNew;
    bar.m_fHigh = std::max(bar.m_fHigh, m.m_fNew);
    bar.m_fLow = std::min(bar.m_fLow, m.m_fNew);
    // The maximum keeps a total that falls back from making a volume negative.
    lastVolume = std::max(double(m.m_fVolume), lastVolume);
    lastAmount = std::max(double(m.m_fAmount), lastAmount);
    bar.m_fVolume = float(lastVolume - baseVolume);
    bar.m_fAmount = float(lastAmount - baseAmount);
  }
  return GetSize();
}
