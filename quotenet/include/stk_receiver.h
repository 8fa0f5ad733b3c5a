// The host's market-data receiver and its stock objects, as the market-data
// service, the views and the plug-in reach them: COM-style tables in their
// fixed slot order. The receiver lives as long as the host (its AddRef and
// Release count nothing); each stock object it hands out carries a
// reference that the caller releases. Texts are the code page 936 bytes
// that the stock data keep.
#pragma once

#include <cstdint>

#include "com_base.h"
#include "packet_records.h"
#include "static_data_records.h"

struct IKDataObject;
struct IMinuteObject;
struct IReportObject;
struct IStockRecordList;

constexpr GUID SID_StkReceiver = wp::MakeGuid("{61D7DC62-4B52-4F03-930E-066D5C78A0DC}");
constexpr IID IID_IStkReceiver = wp::MakeGuid("{64C92835-B001-4B15-ABF2-7E3331115AE7}");
constexpr IID IID_IStockObject = wp::MakeGuid("{18BF4D4E-4393-464D-84E5-6066F49EB7E2}");

// One security. The operations up to GetSellBuyRatio forward to the
// security's information record.
struct IStockObject : IUnknown {
  virtual BOOL IsEqualTo(uint32_t market, const char* code) = 0;
  virtual uint32_t GetMarket() = 0;
  virtual const char* GetStockCode() = 0;
  // The 4-character market code followed by the security code.
  virtual const char* GetStockMarketCode() = 0;
  virtual LONG GetType() = 0;
  virtual void ResolveTypeAndMarket() = 0;
  virtual const char* GetStockName() = 0;
  virtual const char* GetStockNameEnu() = 0;
  virtual const char* GetStockNameChs() = 0;
  virtual const char* GetStockShortName() = 0;
  virtual const char* GetStockDomain() = 0;
  virtual const char* GetStockProvince() = 0;
  virtual int StatTechIndex(uint32_t date) = 0;
  virtual BOOL IsValidStock() = 0;
  virtual BOOL IsShangHai() = 0;
  virtual BOOL IsShenZhen() = 0;
  virtual BOOL IsIndex() = 0;
  virtual BOOL IsBond() = 0;
  virtual BOOL IsBondIndex() = 0;
  virtual BOOL IsFund() = 0;
  virtual BOOL IsRight() = 0;
  virtual int DigitBit() = 0;
  virtual int GetZdfLimit() = 0;
  virtual float GetLimitPrice(int up) = 0;
  virtual int GetAverage(double* out) = 0;
  virtual int GetDiff(double* out, uint32_t date, int days) = 0;
  virtual int GetDiffPercent(double* out, uint32_t date, int days) = 0;
  virtual int GetScope(double* out, uint32_t date, int days) = 0;
  virtual int GetStockShareCurrency(double* out) = 0;
  virtual int GetRatioChangeHand(double* out, uint32_t date, int days) = 0;
  virtual int GetRatioChangeHand2(double* out, double volume) = 0;
  virtual int GetRatioVolume(double* out, uint32_t ignored1, int ignored2) = 0;
  virtual int GetRS(double* out, uint32_t date, int days) = 0;
  virtual int GetSellBuyRatio(double* ratio, double* difference) = 0;
  virtual BOOL PrepareData(int kind) = 0;
  virtual BOOL PrepareData2() = 0;
  virtual const void* LoadData(int kind, int recordSize, int* count) = 0;
  virtual const void* GetLatestRecord(int kind, int recordSize, int* found) = 0;
  virtual IKDataObject* GetKData(int period) = 0;
  virtual IStockRecordList* GetExRightsList() = 0;
  virtual IReportObject* GetReport() = 0;
  virtual IMinuteObject* GetMinute() = 0;
  virtual uint32_t GetStkID() = 0;
  virtual float GetInfoNumber() = 0;

 protected:
  virtual ~IStockObject() = default;
};

// The store of securities that the market-data service feeds before it
// sends each packet to the windows.
struct IStkReceiver : IUnknown {
  virtual int GetStockObjectCount() = 0;
  virtual IStockObject* GetStockByIndex(int index) = 0;
  virtual IStockObject* GetStockByCode(const char* code) = 0;
  // Looks up the first 16 characters of the market-code text.
  virtual IStockObject* GetStockByMarketCode(const char* marketCode) = 0;
  virtual IStockObject* GetStockById(uint32_t stkId) = 0;
  // *out: count + 1 pointers ending with null, freed by FreeStockArray.
  virtual int GetMarketStocks(int market, IStockObject*** out) = 0;
  virtual void FreeStockArray(IStockObject** array) = 0;
  virtual void SetTradeDate(uint32_t date) = 0;
  // The server's static-data list; *request gets a new static-data request
  // ('K') of the items that changed, or null. Buffers the receiver hands
  // out are freed through IHostServices::FreeBuffer.
  virtual int OnStaticDataList(const StaticDataListEntry* entries, int count, BYTE** request, BOOL always) = 0;
  // TRUE when a newer "SHHQ" or "SZHQ" date began a new trading day.
  virtual BOOL OnMarketOpen(const MarketOpenEntry* entries, int count) = 0;
  // The decompressed static-data packet, header included.
  virtual void OnStaticData(const BYTE* packet) = 0;
  virtual void OnHistoryData(RcvDataPacket* packet) = 0;
  virtual uint32_t GetTradeDate() = 0;
  // A new request naming every kept item, freed like the one above.
  virtual BYTE* BuildStaticDataListRequest() = 0;
  virtual void* LookupHistoryKey(int fieldId, int key) = 0;
  virtual ~IStkReceiver() = default;
  virtual void UpdateByReport(const report_t* record) = 0;
  virtual int UpdateByKData(const kdata_t* records, int count) = 0;
  virtual int Reserved21(int a, int b) = 0;
};
