// One security's K-line series of one period over kdata_t bars, kept in
// time order by the bar date (YYYYMMDD for day periods, the packed minute
// form for the minute periods). The series knows its price adjustment
// (复权) format: bars come in raw (InsertKDataSort, MergeKData) and are
// shown in the current format; switching formats recomputes from the raw
// bars, so switching back and forth never drifts.
#pragma once

#include <memory>
#include <vector>

#include "drtq_data.h"
#include "packet_records.h"
#include "sp_types.h"
#include "stkbase_export.h"

class STKBASE_API CKData {
 public:
  enum KTypes {
    ktypeNone = 0,
    ktypeMin1 = 1,
    ktypeMin5 = 2,
    ktypeMin15 = 3,
    ktypeMin30 = 4,
    ktypeMin60 = 5,
    ktypeDay = 6,
    ktypeWeek = 7,
    ktypeMonth = 8,
    ktypeDay3 = 9,  // 宝塔线3 .. 宝塔线13: bars of 3, 5, 8 and 13 trading days
    ktypeDay5 = 10,
    ktypeDay8 = 11,
    ktypeDay13 = 12,
    ktypeMin = ktypeMin1,
    ktypeMax = ktypeDay13,
  };
  enum Formats {
    formatOriginal = 1,  // 不复权
    formatXDRup = 2,     // 向上复权: the first bar keeps its price
    formatXDRdown = 3,   // 向下复权: the last bar keeps its price
  };
  enum MaindataTypes {
    mdtypeClose = 1,
    mdtypeOpen = 2,
    mdtypeAverage = 3,
  };

  explicit CKData(int ktype = ktypeDay, int maindataType = mdtypeClose);

  // TRUE for the periods whose dates are days (6 to 12), FALSE for the
  // minute periods.
  static BOOL IsDayOrMin(int ktype);
  static BOOL IsValidKType(int ktype) { return ktype >= ktypeMin && ktype <= ktypeMax; }
  // Minutes of one bar of a minute period, 0 for the day periods.
  static int MinutesOfKType(int ktype);
  // Trading days of one bar of the multi-day periods 9 to 12, else 0.
  static int DaysOfKType(int ktype);
  // The packed minute time of the bar a calendar time belongs to: the
  // clock is clamped into the sessions and rounded up to the end of its
  // bar (60-minute bars end at 10:30, 11:30, 14:00 and 15:00).
  static DWORD MinuteBarOfTime(int64_t t, int ktype);
  // The day (YYYYMMDD) of a bar date of either form.
  static DWORD DayOfDate(DWORD date, int ktype);

  void SetKType(int ktype) { ktype_ = ktype; }
  int GetKType() const { return ktype_; }
  void SetMaindataType(int type) { maindataType_ = type; }
  int GetMaindataType() const { return maindataType_; }

  // The ex-rights records that adjustment and the share figures use; the
  // owning stock shares them with all its series.
  void SetDRData(std::shared_ptr<const CDrTqData> dr);
  const CDrTqData* GetDRData() const { return dr_.get(); }
  // Tradable shares used by GetTQ when there are no ex-rights records.
  void SetShareFallback(float shares) { shareFallback_ = shares; }

  int GetCurFormat() const { return format_; }
  // Shows the bars in another format. Without ex-rights records, a limit
  // above 0 lets the series find events itself: from the day
  // dateAutoDRBegin on, a day bar that opens more than the limit (a
  // fraction, 0.11 for 11%) below the previous close counts as an event
  // with the factor previous close / open.
  void ChangeCurFormat(int format, DWORD dateAutoDRBegin = 0, double autoDRLimit = 0.0);

  int GetSize() const { return int(bars_.size()); }
  bool IsEmpty() const { return bars_.empty(); }
  kdata_t& ElementAt(int i) { return bars_[size_t(i)]; }
  const kdata_t& ElementAt(int i) const { return bars_[size_t(i)]; }
  kdata_t GetAt(int i) const { return bars_[size_t(i)]; }
  kdata_t* GetData() { return bars_.empty() ? nullptr : bars_.data(); }
  const kdata_t* GetData() const { return bars_.empty() ? nullptr : bars_.data(); }
  void RemoveAll();
  void SetSize(int n);
  // Appends a bar given in the current format (a what-if bar copied from
  // the last one, or a bar of a new series).
  int Add(const kdata_t& bar);
  void RemoveAt(int i, int count = 1);

  // Puts a raw bar at its place in date order; a bar with the date of an
  // existing one replaces it. Returns its index, or -1 for a bar without a
  // date.
  int InsertKDataSort(const kdata_t& raw);
  // Inserts every bar of other (raw, same period) and returns how many
  // bars were added or changed.
  int MergeKData(const CKData* other);

  DWORD GetDate(int i) const { return bars_[size_t(i)].m_date; }
  DWORD GetDateDay(int i) const { return DayOfDate(GetDate(i), ktype_); }
  BOOL DateAt(int i, int& year, int& month, int& day, int& hour, int& minute) const;
  BOOL LatestDate(int& year, int& month, int& day, int& hour, int& minute) const;
  // The bar of that date, else the nearest one: the first later bar, or
  // the last bar when the date is after all bars; -1 without bars. A day
  // date given to a minute series finds the day's first bar.
  int GetAboutIndexByDate(DWORD date) const;
  // The bar of exactly that date, or -1.
  int GetIndexByDate(DWORD date) const;

  float MaindataAt(int i) const;
  BOOL GetMinMaxInfo(int first, int last, float* min, float* max) const;
  // TRUE when bar i follows bar i - 1 within maxDays calendar days (no
  // suspension between them).
  BOOL IsAdjacentDays(int i, int maxDays) const;

  float GetDR(int i) const;
  float GetTQ(int i) const;
  // Share base of the active float (活筹流通盘) at bar i; the ex-rights
  // records give no separate figure, so it is the tradable shares.
  float GetHCTQ(int i, int flag = 0) const;

  // N-bar figures ending at the bar of `date` (the last bar for date 0);
  // 1 and the value, or 0 when the bar or its history is missing.
  int GetDiff(double* out, DWORD date, int days) const;
  int GetDiffPercent(double* out, DWORD date, int days) const;
  int GetScope(double* out, DWORD date, int days) const;
  int GetVolumeSum(double* out, DWORD date, int days) const;
  int GetRatioVolume(double* out, DWORD date, int days) const;
  // Gains over all moves of the close in the window, in percent.
  int GetRS(double* out, DWORD date, int days) const;
  BOOL GetMA(double* out, int index, int n) const;

  // Builds bars of ktype from a series of a shorter period of the same
  // form: days into weeks, months or n-day bars; minutes into longer
  // minute bars. Returns the number of bars, -1 when ktype cannot be made
  // from the source's period.
  int ConvertFrom(const CKData& source, int ktype);
  // Builds minute bars of ktype from minute records (cumulative volume and
  // amount, one price each); -1 for a day period.
  int FromMinutes(const minute_t* records, int count, int ktype);

 private:
  double FactorOfBar(size_t i) const;
  double DrOfDay(DWORD day) const;
  // bars_ from raw_ in the current format; barsAreRaw: bars_ holds raw_'s
  // bars already.
  void ApplyFormat(bool barsAreRaw = false);
  int IndexOf(DWORD date, bool* exact) const;
  int BarOfDate(DWORD date) const;
  void FindAutoEvents(const std::vector<kdata_t>& raw, DWORD fromDay, double limit);

  std::vector<kdata_t> bars_;
  std::vector<kdata_t> raw_;  // the unadjusted bars while format_ is not original
  int ktype_;
  int maindataType_;
  int format_ = formatOriginal;
  double baseDR_ = 1.0;  // DR of the first bar, for 向上复权
  float shareFallback_ = 0.0f;
  std::shared_ptr<const CDrTqData> dr_;
  std::shared_ptr<CDrTqData> autoDR_;  // events found by ChangeCurFormat
};
