// One security with all its series: K-lines of every period, the day's
// reports, minutes, ticks and order queues, the fund-flow and signal
// series, and the ex-rights records they share. PrepareData fills a kind's
// series from the local database.
#pragma once

#include <map>
#include <memory>

#include "drtq_data.h"
#include "kdata.h"
#include "series.h"
#include "stock_info.h"
#include "stkbase_export.h"

class CStDatabase;

class STKBASE_API CStock {
 public:
  CStock();
  explicit CStock(CStDatabase* db);
  CStock(const CStock& other);
  CStock& operator=(const CStock& other);
  ~CStock();

  void SetDatabase(CStDatabase* db) { database_ = db; }
  CStDatabase* GetDatabase() const { return database_; }

  // A new security clears the series of the previous one.
  void SetStockInfo(const CStockInfo* info);
  CStockInfo& GetStockInfo() { return info_; }
  const CStockInfo& GetStockInfo() const { return info_; }
  BOOL SetStockMarketCode(const char* marketCode);
  void SetStockMarketCode(DWORD market, const char* code);
  const char* GetStockCode() const { return info_.GetStockCode(); }
  const char* GetStockMarketCode() const { return info_.GetStockMarketCode(); }
  DWORD GetStkID() const { return info_.GetStkID(); }

  // Empties every series; the security stays.
  void Clear();

  // Loads the records of a data kind from the database into its series;
  // for the K-line kinds ktype chooses the period. Without reload a series
  // that already holds records is left as it is; with reload the stored
  // records replace it, keeping records that are newer than every stored
  // one. TRUE when the series holds records afterwards.
  BOOL PrepareData(int kind, int ktype = CKData::ktypeDay, BOOL reload = FALSE);

  CKData& GetKData(int ktype);
  CKData& GetKDataDay() { return GetKData(CKData::ktypeDay); }
  CDrTqData& GetDrTqData() { return *drtq_; }
  std::shared_ptr<const CDrTqData> GetDrTqShared() const { return drtq_; }
  CReport& GetReport() { return report_; }
  CMinute& GetMinute() { return minute_; }
  CTrade& GetTrade() { return trade_; }
  CBSDetail& GetBSDetail() { return bsdetail_; }
  CTop50BS& GetTop50BS() { return top50bs_; }
  CKDataWav2CJ& GetKDataWav2CJFenshi() { return wav2cjMin_; }
  CKDataWav2CJ& GetKDataWav2CJ() { return wav2cjDay_; }
  CQuillCjData& GetQuillCjData() { return cjMin_; }
  CQuillCjData& GetQuillCjDataDay() { return cjDay_; }
  CQuillLtData& GetQuillLtData() { return ltMin_; }
  CQuillLtData& GetQuillLtDataB() { return ltB_; }
  CQuillForestData& GetQuillForestData() { return forecast_; }
  CQuillForestData& GetQuillForestDataB() { return forecastB_; }
  CQuillTransData& GetQuillTransData() { return trans_; }
  // The latest intraday signal record (kind 35).
  SWav2ZnData& GetDataWav2ZnFenshi() { return wav2znLive_; }
  // The series of a kind kept as whole records (34, 36, 57, 64, 65, 68, 69).
  CStockRecords& GetExtRecords(unsigned kind);
  // The day bars that PrepareData of DATAKIND_KDATA would hold, dated on or
  // after fromDate with `before` bars ahead of them, into out (raw, with
  // the ex-rights records): the stored ones read for those days only, and
  // the held ones newer than the stored. The held series stay as they are.
  BOOL PrepareDayKDataFrom(CKData& out, DWORD fromDate, int before);

 private:
  void CopyFrom(const CStock& other);
  void BindSeries();
  BOOL PrepareKData(int ktype, BOOL reload);
  BOOL PrepareDrData(BOOL reload);
  template <class Series>
  BOOL PrepareSeries(int kind, Series& series, BOOL reload);
  BOOL PrepareExt(unsigned kind, BOOL reload);
  DWORD IntradayDate(int kind);

  CStDatabase* database_ = nullptr;
  CStockInfo info_;
  std::shared_ptr<CDrTqData> drtq_;
  CKData kdata_[CKData::ktypeMax + 1];
  CReport report_;
  CMinute minute_;
  CTrade trade_;
  CBSDetail bsdetail_;
  CTop50BS top50bs_;
  CKDataWav2CJ wav2cjMin_, wav2cjDay_;
  CQuillCjData cjMin_, cjDay_, ltMin_, ltB_;
  CQuillForestData forecast_, forecastB_;
  CQuillTransData trans_;
  SWav2ZnData wav2znLive_{};
  std::map<unsigned, CStockRecords> ext_;
};

// Bits of the extension series that AfxPrepareStockExtData loads.
enum : int {
  PREPARE_EXT_FUNDFLOW = 1,  // day fund flow (33), fund behaviour (49), Lt (56), signals (36)
  PREPARE_EXT_FORECAST = 2,  // forecasts (70) and Wav_GzPrice (34)
  PREPARE_EXT_REFERENCE = 4, // key finance (57), paid data (64), Simu_Kline (65), Close_Arg (69)
};

// Prepares the K-line series of ktype: the ex-rights records, the stored
// bars, with fullFill today's bar from the quote of the day, and the price
// format and sample type asked for. TRUE when the series holds bars.
STKBASE_API BOOL AfxPrepareStockData(CStDatabase* db, CStock* stock, int ktype, int format, int maindataType,
                                     BOOL fullFill, BOOL reload);
// The same after new ex-rights records arrived: those are read again first.
STKBASE_API BOOL AfxPrepareStockData2(CStDatabase* db, CStock* stock, int ktype, int format, int maindataType,
                                      BOOL fullFill, BOOL reload);
// The day bars of AfxPrepareStockData2 (days, reload) from fromDate on with
// `before` bars ahead of them, into out: each bar as it stands in the whole
// series, which itself is not filled. TRUE when out holds bars.
STKBASE_API BOOL AfxPrepareDayKDataFrom(CStDatabase* db, CStock* stock, CKData& out, DWORD fromDate, int before,
                                        int format, int maindataType);
// Loads the extension series named by the PREPARE_EXT_ bits.
STKBASE_API BOOL AfxPrepareStockExtData(CStDatabase* db, CStock* stock, int ktype, int kinds);
