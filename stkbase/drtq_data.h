// The ex-rights (除权) records of one security, kept sorted by ex-rights
// date. Each record carries the tradable shares from that date on (the
// first ratio, in units of 10,000 shares) and the price factor of the
// event (the second ratio: the close before the event over the reference
// price after it, 1 when the event changed no price). The price factor of
// a bar, DR, is the product of the factors of every event after the bar's
// day: dividing a raw price by it gives the price on today's scale.
#pragma once

#include <vector>

#include "packet_records.h"
#include "sp_types.h"
#include "stkbase_export.h"

class STKBASE_API CDrTqData {
 public:
  int GetSize() const { return int(records_.size()); }
  bool IsEmpty() const { return records_.empty(); }
  const drdata_t& ElementAt(int i) const { return records_[size_t(i)]; }
  const drdata_t* GetData() const { return records_.empty() ? nullptr : records_.data(); }
  void RemoveAll();

  // Sorted insert by ex-rights date; an equal date replaces the record.
  // Returns the record's index, or -1 for a record without a valid date.
  int InsertSort(const drdata_t& rec);

  // DR of a bar on the day yyyymmdd (1.0 without records).
  double GetDR(DWORD yyyymmdd) const;
  // Tradable shares (in shares) in force on the day: the latest record on
  // or before it, else the earliest record; 0 without records.
  double GetShareCurrency(DWORD yyyymmdd) const;
  // The price factor of record i, 1.0 when the record holds no usable one.
  double FactorAt(int i) const;

 private:
  void Rebuild();
  std::vector<drdata_t> records_;
  std::vector<DWORD> dates_;
  // suffix_[i]: product of the factors of records i.. (suffix_[n] = 1).
  std::vector<double> suffix_;
};
