// A market-data receiver of the tests that answers nothing: the tests of
// the indicator sort override the lookups their worker makes.
#pragma once

#include "stk_receiver.h"

// Answers lookups with zero counts and null pointers and ignores the data it is fed, so a derived
// receiver overrides just what its test needs; StockSource replaces GetStockObjectCount and
// GetStockById.
class ReceiverStub : public IStkReceiver {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed and Release deletes nothing, so the object can be a plain member of a test,
  // whose scope ends its life.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetStockObjectCount() override { return 0; }
  IStockObject* GetStockByIndex(int) override { return nullptr; }
  IStockObject* GetStockByCode(const char*) override { return nullptr; }
  IStockObject* GetStockByMarketCode(const char*) override { return nullptr; }
  IStockObject* GetStockById(uint32_t) override { return nullptr; }
  int GetMarketStocks(int, IStockObject*** out) override {
    // Cleared so that a caller going by the pointer instead of the count finds no array either.
    if (out) *out = nullptr;
    return 0;
  }
  void FreeStockArray(IStockObject**) override {}
  void SetTradeDate(uint32_t) override {}
  int OnStaticDataList(const StaticDataListEntry*, int, BYTE** request, BOOL) override {
    // No request is built, so the caller has no buffer to send or free.
    if (request) *request = nullptr;
    return 0;
  }
  BOOL OnMarketOpen(const MarketOpenEntry*, int) override { return 0; }
  void OnStaticData(const BYTE*) override {}
  void OnHistoryData(RcvDataPacket*) override {}
  uint32_t GetTradeDate() override { return 0; }
  BYTE* BuildStaticDataListRequest() override { return nullptr; }
  void* LookupHistoryKey(int, int) override { return nullptr; }
  void UpdateByReport(const report_t*) override {}
  int UpdateByKData(const kdata_t*, int) override { return 0; }
  int Reserved21(int, int) override { return 0; }
};
