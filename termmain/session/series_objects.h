// Series objects over one stock's K-line, minute, report and ex-rights
// series. They point into the stock object's series, delete themselves at
// their last Release and must not outlive the receiver.
#pragma once

#include <memory>
#include <vector>

#include "index_market_data.h"
#include "kdata.h"
#include "series.h"
#include "stock_objects.h"

class CStockObject;

// Bars of one period behind IKDataObject, with the cost distribution computed on top. Without a
// series the forwarding calls return a neutral value: 0, null, -1 for the index lookup or 1 for
// the DR. Only methods that use Valid check the index here; the others pass it on as given.
class CKDataObject final : public IKDataObject {
 public:
  // series is borrowed and may be null. The other constructor differs only in taking ownership of
  // its bars.
  CKDataObject(CKData* series, CStockObject* stock);
  // Over a copy of the bars that the object owns, which no fill moves.
  CKDataObject(std::unique_ptr<CKData> copy, CStockObject* stock);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;

  int GetSize() override { return s_ ? s_->GetSize() : 0; }
  double Reserved4(int) override { return 0.0; }
  int GetAt(int index, kdata_t* out) override;
  // The address is that of the series' own element, not of a copy; null means the index is outside
  // the series.
  const kdata_t* ElementAt(int index) override;
  const kdata_t* GetData() override { return s_ ? s_->GetData() : nullptr; }
  int DateAt(int index, int& year, int& month, int& day, int& hour, int& minute) override;
  int LatestDate(int& year, int& month, int& day, int& hour, int& minute) override;
  uint32_t GetDate(int index) override { return Valid(index) ? s_->GetDate(index) : 0; }
  uint32_t GetDateDay(int index) override { return Valid(index) ? s_->GetDateDay(index) : 0; }
  // The -1 for a missing series fits the callers: IntradayDistribution gives up on a negative day
  // index, and Valid rejects it.
  int GetAboutIndexByDate(uint32_t date) override { return s_ ? s_->GetAboutIndexByDate(date) : -1; }
  int GetAboutIndexByDate2(uint32_t date) override { return GetAboutIndexByDate(date); }
  int GetMinMaxInfo(int first, int last, float* min, float* max) override {
    return s_ ? s_->GetMinMaxInfo(first, last, min, max) : 0;
  }
  int GetKType() override { return s_ ? s_->GetKType() : 0; }
  int GetCurFormat() override { return s_ ? s_->GetCurFormat() : 0; }
  int Reserved17() override { return 0; }
  void ChangeCurFormat(int format, uint32_t dateAutoDRBegin, double autoDRLimit) override {
    if (s_) s_->ChangeCurFormat(format, dateAutoDRBegin, autoDRLimit);
  }
  void SetMaindataType(int type) override {
    if (s_) s_->SetMaindataType(type);
  }
  int GetMaindataType() override { return s_ ? s_->GetMaindataType() : 0; }
  float MaindataAt(int index) override { return Valid(index) ? s_->MaindataAt(index) : 0.0f; }
  BOOL IsAdjacentDays(int index, int maxDays) override { return s_ ? s_->IsAdjacentDays(index, maxDays) : 0; }
  int GetDiff(double* out, uint32_t date, int days) override { return s_ ? s_->GetDiff(out, date, days) : 0; }
  int GetDiffPercent(double* out, uint32_t date, int days) override {
    return s_ ? s_->GetDiffPercent(out, date, days) : 0;
  }
  int GetScope(double* out, uint32_t date, int days) override { return s_ ? s_->GetScope(out, date, days) : 0; }
  int GetVolumeSum(double* out, uint32_t date, int days) override {
    return s_ ? s_->GetVolumeSum(out, date, days) : 0;
  }
  int GetRatioVolume(double* out, uint32_t date, int days) override {
    return s_ ? s_->GetRatioVolume(out, date, days) : 0;
  }
  int GetRS(double* out, uint32_t date, int days) override { return s_ ? s_->GetRS(out, date, days) : 0; }
  int GetMA(double* out, int index, int n) override { return s_ ? s_->GetMA(out, index, n) : 0; }
  const CostDistribution* GetCostDistribution(int index) override;
  float GetTQ(int index) override { return s_ ? s_->GetTQ(index) : 0.0f; }
  // The fallback is 1 and not 0 because a DR serves as a price divisor.
  float GetDR(int index) override { return s_ ? s_->GetDR(index) : 1.0f; }
  // index goes on unchecked, so DayVolumePercent tests its range before calling this.
  float GetHCTQ(int index) override { return s_ ? s_->GetHCTQ(index, 0) : 0.0f; }

  // Price divisor of bar i: its DR when the series shows adjusted prices.
  float Divisor(int i) const;
  // The stock's own series, into which a chart inserts the day bars it
  // builds from quotes.
  CKData* GetCKData() const { return s_; }

 public:
  // Public because the free function ReleaseAndDelete runs the delete; holders call Release
  // instead.
  ~CKDataObject() override;

 private:
  // Tests s_ first, so a true result also proves that the series is there, and code behind it uses
  // s_ without a check.
  bool Valid(int index) const { return s_ && index >= 0 && index < s_->GetSize(); }
  CostDistribution* CacheSlot(int index);
  // A repeated request for the same index is answered from the cache without walking the bars
  // again.
  const CostDistribution* DayDistribution(int index);
  const CostDistribution* IntradayDistribution(int index);
  IKDataObject* DaySeries();

  // Starts at 1 for the creator, who owes one Release.
  wp::RefCount refs_{1};
  // Empty when the series is borrowed; DaySeries reads it to choose between copied and moving day
  // bars. It must stay declared above s_, which is initialised from it.
  std::unique_ptr<CKData> copy_;
  // Either the borrowed series or the bars in copy_, so the forwarding methods need not know
  // which.
  CKData* s_;
  CStockObject* stock_;  // no reference held: the receiver keeps it
  // One slot for each bar, at the bar's own index, sized by CacheSlot.
  std::vector<CostDistribution> cache_;
  // An index's market-wide series, loaded once for each new cache.
  IndexMarketSeries market_;
  // Stays false while the load brings nothing, so the next uncached bar tries again.
  bool marketLoaded_ = false;
  // One reference, held from the first successful DaySeries call until the destructor.
  IKDataObject* day_ = nullptr;
};


// Minute points over a borrowed series. A null series is allowed: the size is 0, pointers are null
// and the statistics return 0.
class CMinuteObject final : public IMinuteObject {
 public:
  explicit CMinuteObject(CMinute* series) : s_(series) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;
  int GetSize() override { return s_ ? s_->GetSize() : 0; }
  int GetAt(int index, minute_t* out) override;
  const minute_t* ElementAt(int index) override { return Valid(index) ? &s_->ElementAt(index) : nullptr; }
  const minute_t* GetData() override { return s_ ? s_->GetData() : nullptr; }
  // Without a series the outputs stay as the caller left them.
  int StatVolumeInfo(double* total, double* outer, double* inner) override {
    return s_ ? s_->StatVolumeInfo(total, outer, inner) : 0;
  }
  int GetDiffPercentMin5(double* out) override { return s_ ? s_->GetDiffPercentMin5(out) : 0; }
  int GetLBDKMinMaxInfo(double average, double* min, double* max) override {
    return s_ ? s_->GetLBDKMinMaxInfo(average, min, max) : 0;
  }
  int GetIndexWave(double* out, int n) override { return s_ ? s_->GetIndexWave(out, n) : 0; }

 public:
  ~CMinuteObject() override = default;

 private:
  bool Valid(int index) const { return s_ && index >= 0 && index < s_->GetSize(); }
  wp::RefCount refs_{1};
  // The destructor does not delete it, since the series belongs to the stock object.
  CMinute* s_;
};

// Follows the pattern of CMinuteObject for a CReport: borrowed series, own reference count,
// deletion at the last Release.
class CReportObject final : public IReportObject {
 public:
  explicit CReportObject(CReport* series) : s_(series) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;
  int GetSize() override { return s_ ? s_->GetSize() : 0; }
  int GetAt(int index, report_t* out) override;
  const report_t* ElementAt(int index) override { return Valid(index) ? &s_->ElementAt(index) : nullptr; }
  const report_t* GetData() override { return s_ ? s_->GetData() : nullptr; }
  // index reaches the series as given, whereas GetAt and ElementAt test it here first.
  int GetMMLD(int index, double* buy, double* sell, double* diff) override {
    return s_ ? s_->GetMMLD(index, buy, sell, diff) : 0;
  }
  int GetMMLDMinMaxInfo(double* min, double* max) override { return s_ ? s_->GetMMLDMinMaxInfo(min, max) : 0; }
  int StatBuySellEx(float* bp, float* bv, float* sp, float* sv, int n) override {
    return s_ ? s_->StatBuySellEx(bp, bv, sp, sv, n) : 0;
  }

 public:
  ~CReportObject() override = default;

 private:
  bool Valid(int index) const { return s_ && index >= 0 && index < s_->GetSize(); }
  wp::RefCount refs_{1};
  CReport* s_;
};

// Read access to the ex-rights records. The pointer is to const, so this object cannot change the
// list.
class CStockRecordList final : public IStockRecordList {
 public:
  explicit CStockRecordList(const CDrTqData* records) : s_(records) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;
  int GetSize() override { return s_ ? s_->GetSize() : 0; }
  int GetAt(int index, drdata_t* out) override;
  const drdata_t* ElementAt(int index) override { return Valid(index) ? &s_->ElementAt(index) : nullptr; }
  const drdata_t* GetData() override { return s_ ? s_->GetData() : nullptr; }

 public:
  ~CStockRecordList() override = default;

 private:
  // An empty list has no valid index, so ElementAt gives null even for 0.
  bool Valid(int index) const { return s_ && index >= 0 && index < s_->GetSize(); }
  wp::RefCount refs_{1};
  const CDrTqData* s_;
};

// Sums the volume of bar n's day back from n and turns it into a percentage through
// DayVolumePercent, which adds the day before. Null series, an index out of range or an HCTQ not
// above 0 give 0.
float CalcDayVolumePercent(IKDataObject* series, int n, IKDataObject* daySeries, int dayIndex);
// The same from the volume of bar n's day up to it, for callers that walk
// the bars in order and keep that sum themselves.
float DayVolumePercent(double dayVolume, IKDataObject* daySeries, int dayIndex);
