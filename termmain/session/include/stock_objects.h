// The series objects that a stock object (declared with the receiver in
// quotenet's stk_receiver.h) hands to windows and plug-ins: its K-line,
// minute, report and ex-rights series. Stock objects live
// in the receiver for the whole run; series objects delete themselves at
// their last Release and must not outlive the receiver.
#pragma once

#include <cstdint>

#include "com_base.h"
#include "packet_records.h"
#include "stk_receiver.h"

struct IKDataObject;
struct IMinuteObject;
struct IReportObject;
struct IStockRecordList;

constexpr IID IID_IKDataObject = wp::MakeGuid("{2C0866E1-6E80-4AC4-8425-89C0A423D3EC}");
constexpr IID IID_IMinuteObject = wp::MakeGuid("{9784E6EC-E02A-4A2C-97A7-FB10194DBF97}");
constexpr IID IID_IReportObject = wp::MakeGuid("{2820789F-6530-4761-BB6B-0ED751A6BBE5}");
constexpr IID IID_IStockRecordList = wp::MakeGuid("{B638D3FA-8B23-4CD5-AFEF-19F06568CFD7}");

// The holding-cost distribution of one bar: highest and lowest price, then
// the share of the volume in 100 equal price bands from low to high.
struct CostDistribution {
  float high;
  float low;
  float bands[100];
};
static_assert(sizeof(CostDistribution) == 408);

struct IKDataObject : IUnknown {
  virtual int GetSize() = 0;
  virtual double Reserved4(int a) = 0;
  virtual int GetAt(int index, kdata_t* out) = 0;
  virtual const kdata_t* ElementAt(int index) = 0;
  virtual const kdata_t* GetData() = 0;
  virtual int DateAt(int index, int& year, int& month, int& day, int& hour, int& minute) = 0;
  virtual int LatestDate(int& year, int& month, int& day, int& hour, int& minute) = 0;
  virtual uint32_t GetDate(int index) = 0;
  virtual uint32_t GetDateDay(int index) = 0;
  virtual int GetAboutIndexByDate(uint32_t date) = 0;
  virtual int GetAboutIndexByDate2(uint32_t date) = 0;
  virtual int GetMinMaxInfo(int first, int last, float* min, float* max) = 0;
  virtual int GetKType() = 0;
  virtual int GetCurFormat() = 0;
  virtual int Reserved17() = 0;
  virtual void ChangeCurFormat(int format, uint32_t dateAutoDRBegin, double autoDRLimit) = 0;
  virtual void SetMaindataType(int type) = 0;
  virtual int GetMaindataType() = 0;
  virtual float MaindataAt(int index) = 0;
  virtual BOOL IsAdjacentDays(int index, int maxDays) = 0;
  virtual int GetDiff(double* out, uint32_t date, int days) = 0;
  virtual int GetDiffPercent(double* out, uint32_t date, int days) = 0;
  virtual int GetScope(double* out, uint32_t date, int days) = 0;
  virtual int GetVolumeSum(double* out, uint32_t date, int days) = 0;
  virtual int GetRatioVolume(double* out, uint32_t date, int days) = 0;
  virtual int GetRS(double* out, uint32_t date, int days) = 0;
  virtual int GetMA(double* out, int index, int n) = 0;
  virtual const CostDistribution* GetCostDistribution(int index) = 0;
  virtual float GetTQ(int index) = 0;
  virtual float GetDR(int index) = 0;
  virtual float GetHCTQ(int index) = 0;

 protected:
  virtual ~IKDataObject() = default;
};

// The lock of one stock object's series and latest records, reached by
// QueryInterface on the stock object. The host's own fills and merges take
// it, and so does a static-data refresh that changes the security's names
// or static values; code on another thread holds it over a call that
// fills a series (LoadData, PrepareData2, GetKData) and over its copy of
// what the call handed out, and over its reads of what a refresh may
// change. It is re-entrant.
constexpr IID IID_IStockLock = wp::MakeGuid("{BFB99DB9-8D9B-43DE-B6C4-D32906F3EEFA}");

// What a stock's day bars are read from: the database (which one, and how
// often the stock's bars and ex-rights records were stored there) and the
// trading day the stock object is in. A copy made under an equal stamp
// holds the bars a read now would give.
struct DaySeriesStamp {
  uint64_t database = 0;
  uint64_t stores = 0;
  uint32_t day = 0;
  bool operator==(const DaySeriesStamp&) const = default;
};

struct IStockLock : IUnknown {
  virtual void LockStock() = 0;
  virtual void UnlockStock() = 0;
  // A K-line object over a copy of the period's bars as they stand now,
  // which the caller reads without the lock while the stock's own series
  // moves on.
  virtual IKDataObject* CopyKData(int period) = 0;
  virtual DaySeriesStamp DayStamp() = 0;

 protected:
  virtual ~IStockLock() = default;
};

// Reads of a stock's stored days that need only some of them, reached by
// QueryInterface on the stock object: what they give is what LoadData and
// PrepareData2 with GetKData would give at those days, read for those days
// alone. The object's own series are neither filled nor changed.
constexpr IID IID_IStockDays = wp::MakeGuid("{7ECB0641-5C37-49F0-B805-493D20E5DE6B}");

struct IStockDays : IUnknown {
  // The newest `count` records of a kind that LoadData hands out, dated on
  // or before toDate, oldest first, into out (room for count records of
  // recordSize bytes); their number, 0 for a kind LoadData does not give.
  virtual int CopyLastRecords(int kind, int recordSize, uint32_t toDate, int count, void* out) = 0;
  // The day bars of PrepareData2 (today's bar from the quote, adjusted to
  // the last bar's price) dated on or after the date, with `before` bars
  // ahead of them: a K-line object the caller releases, each bar as it
  // stands in the whole series.
  virtual IKDataObject* CopyDayKDataFrom(uint32_t date, int before) = 0;

 protected:
  virtual ~IStockDays() = default;
};

// Holds a stock object's lock for a scope. A stock object without one (a
// test double) is read as it is.
class CStockLockGuard {
 public:
  explicit CStockLockGuard(IStockObject* stock) {
    void* face = nullptr;
    if (stock && stock->QueryInterface(IID_IStockLock, &face) == S_OK && face) {
      lock_ = static_cast<IStockLock*>(face);
      lock_->LockStock();
    }
  }
  ~CStockLockGuard() {
    if (!lock_) return;
    lock_->UnlockStock();
    lock_->Release();
  }
  CStockLockGuard(const CStockLockGuard&) = delete;
  CStockLockGuard& operator=(const CStockLockGuard&) = delete;
  IStockLock* Lock() const { return lock_; }

 private:
  IStockLock* lock_ = nullptr;
};

struct IMinuteObject : IUnknown {
  virtual int GetSize() = 0;
  virtual int GetAt(int index, minute_t* out) = 0;
  virtual const minute_t* ElementAt(int index) = 0;
  virtual const minute_t* GetData() = 0;
  virtual int StatVolumeInfo(double* total, double* outer, double* inner) = 0;
  virtual int GetDiffPercentMin5(double* out) = 0;
  virtual int GetLBDKMinMaxInfo(double averageDayVolume, double* min, double* max) = 0;
  virtual int GetIndexWave(double* out, int n) = 0;

 protected:
  virtual ~IMinuteObject() = default;
};

struct IReportObject : IUnknown {
  virtual int GetSize() = 0;
  virtual int GetAt(int index, report_t* out) = 0;
  virtual const report_t* ElementAt(int index) = 0;
  virtual const report_t* GetData() = 0;
  virtual int GetMMLD(int index, double* buy, double* sell, double* diff) = 0;
  virtual int GetMMLDMinMaxInfo(double* min, double* max) = 0;
  virtual int StatBuySellEx(float* buyPrice, float* buyVolume, float* sellPrice, float* sellVolume, int n) = 0;

 protected:
  virtual ~IReportObject() = default;
};

struct IStockRecordList : IUnknown {
  virtual int GetSize() = 0;
  virtual int GetAt(int index, drdata_t* out) = 0;
  virtual const drdata_t* ElementAt(int index) = 0;
  virtual const drdata_t* GetData() = 0;

 protected:
  virtual ~IStockRecordList() = default;
};
