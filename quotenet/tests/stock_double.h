// A stock object of the tests: its market-code text, its name (code page
// 936) and its StkID, with a reference count that deletes nothing. Header
// only, for the tests of any module that hands stock objects around.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "byte_io.h"
#include "stk_receiver.h"

namespace qn_test {

// Questions about identity are answered from three values fixed at construction, and the rest with
// constants that mean no data. Market, code and market code are all read from one string whose
// first four characters are the market, so they cannot disagree. The text pointers lead into the
// object's own strings and stay valid as long as the object lives. AddRef and Release only count;
// whoever created the double ends its life.
class StockDouble : public IStockObject {
 public:
  StockDouble(uint32_t stkId, std::string marketCode, std::string name)
      : stkId_(stkId), marketCode_(std::move(marketCode)), name_(std::move(name)) {}
  ~StockDouble() override = default;

  // Clears the out pointer before refusing, so a caller that ignores the result finds null. The
  // out pointer itself is written unchecked and must not be null.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++refs_); }
  // Nothing happens at zero, and an extra Release takes the count on to -1, where refs() still
  // shows it.
  ULONG Release() override { return ULONG(--refs_); }
  int refs() const { return refs_; }

  BOOL IsEqualTo(uint32_t, const char*) override { return FALSE; }
  // Reads the first four characters as a little-endian number: for "SHHQ600000" that is
  // 0x51484853, with 'S' in the lowest byte. The text needs at least four characters.
  uint32_t GetMarket() override { return quill::LoadU32LE(reinterpret_cast<const uint8_t*>(marketCode_.c_str())); }
  // Skips the four market characters, so "SHHQ600000" gives "600000".
  const char* GetStockCode() override { return marketCode_.c_str() + 4; }
  const char* GetStockMarketCode() override { return marketCode_.c_str(); }
  LONG GetType() override { return 0; }
  void ResolveTypeAndMarket() override {}
  const char* GetStockName() override { return name_.c_str(); }
  const char* GetStockNameEnu() override { return ""; }
  const char* GetStockNameChs() override { return name_.c_str(); }
  const char* GetStockShortName() override { return ""; }
  const char* GetStockDomain() override { return ""; }
  const char* GetStockProvince() override { return ""; }
  int StatTechIndex(uint32_t) override { return 0; }
  BOOL IsValidStock() override { return TRUE; }
  // FALSE even for a stock of SHHQ; only GetMarket and the market code tell the market here.
  BOOL IsShangHai() override { return FALSE; }
  BOOL IsShenZhen() override { return FALSE; }
  BOOL IsIndex() override { return FALSE; }
  BOOL IsBond() override { return FALSE; }
  BOOL IsBondIndex() override { return FALSE; }
  BOOL IsFund() override { return FALSE; }
  BOOL IsRight() override { return FALSE; }
  int DigitBit() override { return 2; }
  int GetZdfLimit() override { return 10; }
  float GetLimitPrice(int) override { return 0; }
  int GetAverage(double*) override { return 0; }
  int GetDiff(double*, uint32_t, int) override { return 0; }
  int GetDiffPercent(double*, uint32_t, int) override { return 0; }
  int GetScope(double*, uint32_t, int) override { return 0; }
  int GetStockShareCurrency(double*) override { return 0; }
  int GetRatioChangeHand(double*, uint32_t, int) override { return 0; }
  int GetRatioChangeHand2(double*, double) override { return 0; }
  int GetRatioVolume(double*, uint32_t, int) override { return 0; }
  int GetRS(double*, uint32_t, int) override { return 0; }
  int GetSellBuyRatio(double*, double*) override { return 0; }
  BOOL PrepareData(int) override { return FALSE; }
  BOOL PrepareData2() override { return FALSE; }
  // The count is optional. When given it is set to 0, so that it agrees with the null answer.
  const void* LoadData(int, int, int* count) override {
    if (count) *count = 0;
    return nullptr;
  }
  const void* GetLatestRecord(int, int, int* found) override {
    if (found) *found = 0;
    return nullptr;
  }
  IKDataObject* GetKData(int) override { return nullptr; }
  IStockRecordList* GetExRightsList() override { return nullptr; }
  IReportObject* GetReport() override { return nullptr; }
  IMinuteObject* GetMinute() override { return nullptr; }
  uint32_t GetStkID() override { return stkId_; }
  float GetInfoNumber() override { return 0; }

 private:
  uint32_t stkId_;
  std::string marketCode_;
  std::string name_;
  // Starts at 1 for the creator, so refs() is back at 1 when the code under test has balanced its
  // calls.
  int refs_ = 1;
};

}  // namespace qn_test
