// The stock objects and series objects that the receiver hands out: the
// COM-style faces over a security's stkbase information record, its stock
// with its series, and the latest pushed record of each kind.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "stock.h"
#include "stock_objects.h"

// The receiver's stock objects are read from the user-interface thread and
// from the plug-in's workers: every fill of the series and every change of
// the latest records takes the object's lock (IStockLock).
class CStockObject final : public IStockObject, public IStockLock, public IStockDays {
 public:
  static constexpr int kLatestKinds[] = {7, 32, 35, 48, 50, 55, 68};

  // One reference, the receiver's cache's own.
  explicit CStockObject(const CStockInfo& info);
  CStockObject(const CStockObject&) = delete;
  CStockObject& operator=(const CStockObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  BOOL IsEqualTo(uint32_t market, const char* code) override { return info_.IsEqualTo(market, code); }
  uint32_t GetMarket() override { return info_.GetMarket(); }
  const char* GetStockCode() override { return info_.GetStockCode(); }
  const char* GetStockMarketCode() override { return info_.GetStockMarketCode(); }
  LONG GetType() override { return info_.GetType(); }
  void ResolveTypeAndMarket() override { info_.ResolveTypeAndMarket(); }
  const char* GetStockName() override { return info_.GetStockName(); }
  const char* GetStockNameEnu() override { return info_.GetStockNameEnu(); }
  const char* GetStockNameChs() override { return info_.GetStockNameChs(); }
  const char* GetStockShortName() override { return info_.GetStockShortName(); }
  const char* GetStockDomain() override { return info_.GetStockDomain(); }
  const char* GetStockProvince() override { return info_.GetStockProvince(); }
  int StatTechIndex(uint32_t date) override { return info_.StatTechIndex(date); }
  BOOL IsValidStock() override { return info_.IsValidStock(); }
  BOOL IsShangHai() override { return info_.IsShangHai(); }
  BOOL IsShenZhen() override { return info_.IsShenZhen(); }
  BOOL IsIndex() override { return info_.IsIndex(); }
  BOOL IsBond() override { return info_.IsBond(); }
  BOOL IsBondIndex() override { return info_.IsBondIndex(); }
  BOOL IsFund() override { return info_.IsFund(); }
  BOOL IsRight() override { return info_.IsRight(); }
  int DigitBit() override { return info_.DigitBit(); }
  int GetZdfLimit() override { return info_.GetZdfLimit(); }
  float GetLimitPrice(int up) override { return info_.GetLimitPrice(up, nullptr, nullptr); }
  int GetAverage(double* out) override { return info_.GetAverage(out); }
  int GetDiff(double* out, uint32_t date, int days) override { return info_.GetDiff(out, date, days); }
  int GetDiffPercent(double* out, uint32_t date, int days) override { return info_.GetDiffPercent(out, date, days); }
  int GetScope(double* out, uint32_t date, int days) override { return info_.GetScope(out, date, days); }
  int GetStockShareCurrency(double* out) override { return info_.GetStockShareCurrency(out); }
  int GetRatioChangeHand(double* out, uint32_t date, int fromKData) override {
    return info_.GetRatioChangeHand(out, date, fromKData);
  }
  int GetRatioChangeHand2(double* out, double volume) override { return info_.GetRatioChangeHand(out, volume); }
  int GetRatioVolume(double* out, uint32_t, int) override { return info_.GetRatioVolume(out); }
  int GetRS(double* out, uint32_t date, int days) override { return info_.GetRS(out, date, days); }
  int GetSellBuyRatio(double* ratio, double* difference) override { return info_.GetSellBuyRatio(ratio, difference); }
  BOOL PrepareData(int ktype) override;
  BOOL PrepareData2() override;
  const void* LoadData(int kind, int recordSize, int* count) override;
  const void* GetLatestRecord(int kind, int recordSize, int* found) override;
  IKDataObject* GetKData(int period) override;
  IStockRecordList* GetExRightsList() override;
  IReportObject* GetReport() override;
  IMinuteObject* GetMinute() override;
  uint32_t GetStkID() override { return info_.GetStkID(); }
  float GetInfoNumber() override { return info_.GetInfoNumber(); }

  void LockStock() override { lock_.lock(); }
  void UnlockStock() override { lock_.unlock(); }
  IKDataObject* CopyKData(int period) override;
  int CopyLastRecords(int kind, int recordSize, uint32_t toDate, int count, void* out) override;
  IKDataObject* CopyDayKDataFrom(uint32_t date, int before) override;
  DaySeriesStamp DayStamp() override;

  // The receiver's side.
  CStockInfo& Info() { return info_; }
  // A static-data refresh: the security's code, names, type and id as the
  // list gives them now, under the lock. Every static-data packet applies
  // the whole list again, and workers read these values through the
  // getters without the lock: only what differs is written, so that a
  // refresh that repeats a security writes nothing they read.
  void TakeSecurity(const CStockInfo& listed);
  // The static values of types 5 and 11 (previous close, shares, average
  // volume, issue price), under the lock.
  void TakeStaticValues5(const DWORD values[4]);
  void TakeStaticValues11(const DWORD values[3]);
  CStock& Stock() { return stock_; }
  // Keeps a pushed record as the latest of its kind when it is not older.
  void SetLatestRecord(int kind, const uint8_t* record);
  // A new trading day: the day's quote, the series and the latest records go.
  void MarketOpenClear();
  ULONG RefCount() const { return ULONG(refs_.Count()); }
  // Where the security stands in the stkbase security list, -1 unknown.
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int i) { listIndex_ = i; }

 private:
  ~CStockObject() override = default;
  std::vector<uint8_t>* LatestSlot(int kind);
  struct RecordArrayView {
    int count;
    uint32_t lastDate;
  };
  bool Rereads(int kind, const RecordArrayView& held);

  wp::RefCount refs_{1};
  std::recursive_mutex lock_;
  CStockInfo info_;
  CStock stock_;
  std::vector<uint8_t> latest_[std::size(kLatestKinds)];
  int listIndex_ = -1;
  // Counts the trading days the object went through.
  uint32_t day_ = 0;
};
