// One security of the security list: its market, code, names, type and
// stock id, the day's quote as the reports bring it, the reference values
// that the ratios and the N-day list columns are measured against, and a
// short day K-line series. Texts are the code page 936 bytes they came in.
#pragma once

#include <cstdint>

#include "kdata.h"
#include "packet_records.h"
#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

// A four-character market code as the little-endian u32 of its bytes
// ('S' lowest for "SHHQ").
STKBASE_API DWORD AfxMarketFromText(const char* text);
// The four characters of a market code, NUL-terminated, into out[5].
STKBASE_API void AfxMarketToText(DWORD market, char out[5]);

// The class of a security from its market and code (the table the static
// data use), and the stock type of a class.
STKBASE_API int AfxClassifySecurity(const char* market, const char* code);
STKBASE_API LONG AfxStockTypeOfClass(int securityClass);

class STKBASE_API CStockInfo {
 public:
  enum StockTypes {
    typeNone = 0,
    typeshIndex = 16,
    typeshA = 17,
    typeshB = 18,
    typeshBond = 19,
    typeshRight = 20,
    typeshFund = 23,
    typeshIndexA = 24,
    typeshIndexB = 25,
    typeshIndexFund = 26,
    typeszIndex = 32,
    typeszA = 33,
    typeszB = 34,
    typeszBond = 35,
    typeszRight = 36,
    typeszFund = 39,
    typeszIndexA = 40,
    typeszIndexB = 41,
    typeszIndexFund = 42,
    typeszChiNext = 43,
    typeszSME = 46,
    typeOther = 64,
  };
  static constexpr int kLevels = 10;
  // The marker of an N-day reference value that is to be computed again.
  static float UnsetReference();
  static bool IsSetReference(float v);

  CStockInfo();

  void Clear();
  BOOL IsEqualTo(DWORD market, const char* code) const;
  BOOL IsValidStock() const { return m_szCode[0] != 0; }

  // Identity.
  void SetStockCode(DWORD market, const char* code);
  // "SHHQ600000": the market from the first four characters.
  BOOL SetMarketStkCode(const char* marketCode);
  DWORD GetMarket() const { return m_dwMarket; }
  const char* GetStockCode() const { return m_szCode; }
  const char* GetStockMarketCode() const { return m_szMarketCode; }
  void SetStkID(DWORD id) { m_dwStkID = id; }
  DWORD GetStkID() const { return m_dwStkID; }
  void SetType(LONG type) { m_type = type; }
  LONG GetType() const { return m_type; }
  // Market from the market code and type from the class table.
  void ResolveTypeAndMarket();

  void SetStockName(const char* name);
  void SetStockNameEnu(const char* name);
  void SetStockShortName(const char* name);
  void SetStockDomain(const char* name);
  void SetStockProvince(const char* name);
  const char* GetStockName() const { return m_szName; }
  const char* GetStockNameChs() const { return m_szName; }
  const char* GetStockNameEnu() const { return m_szNameEnu; }
  const char* GetStockShortName() const { return m_szShortName; }
  const char* GetStockDomain() const { return m_szDomain; }
  const char* GetStockProvince() const { return m_szProvince; }

  // Kinds of security.
  BOOL IsShangHai() const;
  BOOL IsShenZhen() const;
  BOOL IsIndex() const;
  // The composite indexes of the two exchanges, whose quotes carry the
  // counts of rising, unchanged and falling stocks.
  BOOL IsShzs() const;
  BOOL IsBond() const;
  BOOL IsBondIndex() const;
  BOOL IsFund() const;
  BOOL IsRight() const;
  BOOL IsBShare() const;
  // Price decimals: 3 for funds, warrants and B shares, else 2.
  int DigitBit() const;
  // Daily price limit in thousandths (100 = 10%), 0 for none.
  int GetZdfLimit() const;
  // The limit-up (up nonzero) or limit-down price from the previous close;
  // both are also stored when the pointers are given. 0 without a limit.
  float GetLimitPrice(int up, float* pUp = nullptr, float* pDown = nullptr) const;

  // Values of the static data: type 5 (the first is the previous close in
  // thousandths of a yuan, then total and tradable shares in units of
  // 10,000 and the average daily volume of the last five days in lots of
  // 100 shares) and type 11 (the third is the issue price in thousandths).
  void SetStaticValues5(const DWORD values[4]);
  void SetStaticValues11(const DWORD values[3]);
  DWORD GetStaticValue5(int i) const { return i >= 0 && i < 4 ? m_adwStatic5[i] : 0; }
  DWORD GetStaticValue11(int i) const { return i >= 0 && i < 3 ? m_adwStatic11[i] : 0; }
  float GetInfoNumber() const { return float(m_adwStatic5[0] * 0.001); }
  float GetIssuePrice() const { return m_fIssuePrice; }
  void SetIssuePrice(float p) { m_fIssuePrice = p; }
  // The price of the stock's first day where the history is too short.
  float GetBasePrice() const { return m_fIssuePrice; }

  // Quote figures (StatTechIndex and the reports keep them current).
  int GetAverage(double* out) const;
  int GetDiff(double* out, DWORD date = 0, int days = 1) const;
  int GetDiffPercent(double* out, DWORD date = 0, int days = 1) const;
  int GetScope(double* out, DWORD date = 0, int days = 1) const;
  int GetStockShareCurrency(double* out) const;
  // Turnover in percent of the tradable shares on a date (0: the quote's).
  int GetRatioChangeHand(double* out, DWORD date = 0, BOOL fromKData = TRUE) const;
  // A volume as a share of the tradable shares (a fraction, not percent).
  int GetRatioChangeHand(double* out, double volume) const;
  // The day's volume against the average daily volume of the last days,
  // not scaled by the part of the day that has passed.
  int GetRatioVolume(double* out, DWORD date = 0, int days = 5) const;
  int GetRS(double* out, DWORD date = 0, int days = 10) const;
  // 委比 in percent and 委差 in shares over the book's levels.
  int GetSellBuyRatio(double* ratio, double* difference) const;
  // Total, outer (bought at the ask) and inner (sold at the bid) volume.
  int StatVolumeInfo(double* total, double* outer, double* inner) const;
  // Recomputes the reference values (average volume, previous close) from
  // the stock's day bars up to the date (0: the quote date); 1 when bars
  // gave them.
  int StatTechIndex(DWORD date);

  // Values of the quote-list variants, as displayed and sorted.
  BOOL GetVariantValue(DWORD variant, double* out) const;
  // Takes a value pushed by a server sort for the variant: quote fields
  // are written, derived values kept until the next report.
  BOOL SetVariantValue(DWORD variant, double value);

  // Clears the day's quote for a new trading day; the close becomes the
  // previous close and the N-day references are to be computed again.
  void MarketOpenClear();

  CKData& GetKData() { return m_kdata; }
  const CKData& GetKData() const { return m_kdata; }

  // The quote. Volumes in shares, amounts in yuan.
  DWORD m_dwDate = 0;  // YYYYMMDD of the last report
  int32_t m_time = 0;  // its calendar time
  float m_fLast = 0;   // previous close
  float m_fOpen = 0, m_fHigh = 0, m_fLow = 0, m_fClose = 0;
  float m_fVolume = 0, m_fAmount = 0;
  float m_fBuyPrice[kLevels] = {}, m_fBuyVolume[kLevels] = {};
  float m_fSellPrice[kLevels] = {}, m_fSellVolume[kLevels] = {};
  float m_fLastVolume = 0;   // 现手: volume of the last trade
  float m_fOuterVolume = 0;  // 外盘
  float m_fInnerVolume = 0;  // 内盘
  float m_fQuantityB = 0, m_fStatQuantity1 = 0, m_fStatQuantity2 = 0;
  float m_fStatCount1 = 0, m_fStatCount2 = 0;
  DWORD m_dwQuantityA = 0;
  DWORD m_adwIndexCounts[3] = {};  // rising, unchanged, falling (index quotes)

  // References.
  float m_fShareTotal = 0;       // shares
  float m_fShareTradable = 0;    // shares
  float m_fVolumeAverage = 0;    // average daily volume of the last days, shares
  float m_fRefDiffClose;         // variant 5: close N days ago
  float m_fRefDiffPercentClose;  // variant 3
  float m_fRefScopeHigh, m_fRefScopeLow, m_fRefScopeClose;  // variant 11
  float m_fRefRatioVolume;       // variant 30: average volume of N days

 private:
  friend STKBASE_API BOOL UpdateStockInfoByREPORT(CStockInfo& info, const report_t* report);
  void SetText(char* field, size_t size, const char* text);
  void ClearQuote();

  DWORD m_dwMarket = 0;
  char m_szCode[16] = {};
  char m_szMarketCode[24] = {};
  char m_szName[32] = {};
  char m_szNameEnu[64] = {};
  char m_szShortName[16] = {};
  char m_szDomain[32] = {};
  char m_szProvince[32] = {};
  LONG m_type = typeNone;
  DWORD m_dwStkID = 0;
  float m_fIssuePrice = 0;
  DWORD m_adwStatic5[4] = {};
  DWORD m_adwStatic11[3] = {};
  // Values pushed by a server sort for variants without a field of their own.
  static constexpr int kPushedSlots = 32;
  float m_afPushed[kPushedSlots] = {};
  uint32_t m_pushedMask = 0;
  CKData m_kdata;  // recent day bars
};

// Merges a quote report into the security (an all-zero report clears the
// day's quote); TRUE when the record was taken.
STKBASE_API BOOL UpdateStockInfoByREPORT(CStockInfo& info, const report_t* report);
// The minute record of a report; FALSE when the report has no time, price
// or volume.
STKBASE_API BOOL convert_REPORT_to_MINUTE(const report_t* report, minute_t* minute);
// The day bar of a report; FALSE when the report has no time or open.
STKBASE_API BOOL UpdateKDATAByREPORT(kdata_t& bar, const report_t* report);
