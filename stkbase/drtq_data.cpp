/*
 * Answers lookups by day over one security's ex-rights events with binary searches on a date array
 * and running products, both of which Rebuild must refresh after every change to the records.
 */
#include "drtq_data.h"

#include <algorithm>
#include <cmath>

#include "market_time.h"

void CDrTqData::RemoveAll() {
  records_.clear();
  Rebuild();
}

int CDrTqData::InsertSort(const drdata_t& rec) {
  if (!quill::mkt::IsValidDate(int(rec.m_date))) return -1;
  auto it = std::lower_bound(dates_.begin(), dates_.end(), rec.m_date);
  size_t i = size_t(it - dates_.begin());
  if (it != dates_.end() && *it == rec.m_date)
    records_[i] = rec;
  else
    records_.insert(records_.begin() + long(i), rec);
  Rebuild();
  return int(i);
}

double CDrTqData::FactorAt(int i) const {
  float f = records_[size_t(i)].m_fRatio2;
  // A zero, negative or non-finite ratio counts as 1, so one bad record can't spoil the products.
  return std::isfinite(f) && f > 0.0f ? double(f) : 1.0;
}

void CDrTqData::Rebuild() {
  dates_.resize(records_.size());
  suffix_.assign(records_.size() + 1, 1.0);
  for (size_t i = 0; i < records_.size(); ++i) dates_[i] = records_[i].m_date;
  // Runs from the last record back: factors 2 and 1.5 give suffix_ = 3, 1.5, 1.
  for (size_t i = records_.size(); i-- > 0;) suffix_[i] = suffix_[i + 1] * FactorAt(int(i));
}

double CDrTqData::GetDR(DWORD day) const {
  // A list never filled has no factors yet.
  if (suffix_.empty()) return 1.0;
  // Events on or before the bar's day are already in its price.
  size_t first = size_t(std::upper_bound(dates_.begin(), dates_.end(), day) - dates_.begin());
  return suffix_[first];
}

double CDrTqData::GetShareCurrency(DWORD day) const {
  if (records_.empty()) return 0.0;
  size_t n = size_t(std::upper_bound(dates_.begin(), dates_.end(), day) - dates_.begin());
  // n == 0 means the day is before the first record.
  const drdata_t& r = records_[n == 0 ? 0 : n - 1];
  return std::isfinite(r.m_fRatio1) && r.m_fRatio1 > 0 ? double(r.m_fRatio1) * 10000.0 : 0.0;
}
