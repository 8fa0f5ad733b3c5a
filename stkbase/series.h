// The intraday and fund-flow series of one security, each over the record
// layout of its data kind: quote reports (7), minutes (8), trade ticks
// (12), tick-by-tick trades (14), the order queues (15), fund flow
// (32, 33), fund behaviour (48, 49), Lt series (55, 56), forecasts (50,
// 70), Wav_Trans statistics (71), and a generic series for the kinds whose
// records begin with the record header (34, 36, 57, 64, 65, 68, 69).
#pragma once

#include <cstring>
#include <vector>

#include "packet_records.h"
#include "record_series.h"
#include "sp_array.h"
#include "stkbase_export.h"

class STKBASE_API CReport : public CRecordSeries<report_t, TimeKeyOfRecord> {
 public:
  int InsertReportSort(const report_t& r) { return InsertSort(r); }
  // Buying and selling force (买卖力道) of report i: the volumes offered on
  // the buy and the sell side and their difference.
  int GetMMLD(int i, double* buy, double* sell, double* diff) const;
  int GetMMLDMinMaxInfo(double* min, double* max) const;
  // The price levels of the latest report, best first: up to n of each.
  int StatBuySellEx(float* buyPrice, float* buyVolume, float* sellPrice, float* sellVolume, int n) const;
};

class STKBASE_API CMinute : public CRecordSeries<minute_t, TimeKeyOfRecord> {
 public:
  int InsertMinuteSort(const minute_t& m) { return InsertSort(m); }
  // Volume traded at each price (prices in thousandths, ascending) from the
  // minutes' cumulative volumes; *maxVolume rises to the largest volume.
  BOOL StatDealInfo(CSPDWordArray& prices, CSPDWordArray& volumes, double* maxVolume) const;
  // Total, outer (bought at rising prices) and inner (sold at falling
  // prices) volume; an unchanged price splits its minute's volume.
  int StatVolumeInfo(double* total, double* outer, double* inner) const;
  // Change of the last price against five minutes before, in percent.
  int GetDiffPercentMin5(double* out) const;
  // Range of the volume ratio over the day against an average daily volume.
  int GetLBDKMinMaxInfo(double averageDayVolume, double* min, double* max) const;
  // Average absolute change from minute to minute over the last n minutes,
  // in percent of the price.
  int GetIndexWave(double* out, int n) const;
};

class STKBASE_API CTrade : public CRecordSeries<trade_t, TimeKeyOfRecord> {};

struct TickKeyOfRecord {
  static uint64_t Key(const bsdetail_t& r) {
    return r.m_time > 0 ? (uint64_t(uint32_t(r.m_time)) << 32) | r.m_nSeq : 0;
  }
};
class STKBASE_API CBSDetail : public CRecordSeries<bsdetail_t, TickKeyOfRecord> {};

// The order queues at the best buy and sell prices.
class STKBASE_API CTop50BS {
 public:
  // Side byte 1 sets the buy queue, any other the sell queue.
  BOOL SetData(const top50bs_t* rec);
  BOOL SetData(const top50bs_t& rec) { return SetData(&rec); }
  const top50bs_t& GetBuy() const { return halves_[0]; }
  const top50bs_t& GetSell() const { return halves_[1]; }
  top50bs_t* GetData() { return halves_; }
  void Clear() { std::memset(halves_, 0, sizeof halves_); }

 private:
  top50bs_t halves_[2] = {};
};

class STKBASE_API CKDataWav2CJ : public CRecordSeries<SWav2CjData, DateTimeKeyOfRecord> {};
class STKBASE_API CQuillCjData : public CRecordSeries<SQuillCjData, DateTimeKeyOfRecord> {};
using CQuillLtData = CQuillCjData;
class STKBASE_API CQuillForestData : public CRecordSeries<SQuillForecastData, DateTimeKeyOfRecord> {};

struct TransKeyOfRecord {
  // The clock time of the statistics, then their sequence number.
  static uint64_t Key(const SDds_I_Dyn_Wav_Trans& r) {
    if (r.m_header.m_dwDate == 0) return 0;
    return (uint64_t(r.m_header.m_dwDate & 0x1FFFFFF) << 39) | (uint64_t(r.m_dwTime1 & 0x3FFFF) << 21) |
           (r.m_header.m_dwTime & 0x1FFFFF);
  }
};
class STKBASE_API CQuillTransData : public CRecordSeries<SDds_I_Dyn_Wav_Trans, TransKeyOfRecord> {};

// Records of a kind as bytes, for the kinds that the library keeps and
// hands out whole without reading more than their date and time.
class STKBASE_API CStockRecords {
 public:
  explicit CStockRecords(unsigned kind = 0);
  unsigned GetKind() const { return kind_; }
  int GetRecordSize() const { return int(size_); }
  int GetSize() const { return size_ ? int(bytes_.size() / size_) : 0; }
  const uint8_t* GetData() const { return bytes_.empty() ? nullptr : bytes_.data(); }
  const uint8_t* ElementAt(int i) const { return bytes_.data() + size_t(i) * size_; }
  void RemoveAll() { std::vector<uint8_t>().swap(bytes_); }
  void Truncate(int n);
  // Sorted insert by the record's (date, time); -1 for a record without a
  // date or of the wrong size.
  int InsertSort(const void* rec, int size);
  // The date of record i (YYYYMMDD).
  DWORD DateAt(int i) const;
  // The (date, time) key of a record of this kind.
  static uint64_t KeyOf(unsigned kind, const uint8_t* rec);

 private:
  unsigned kind_;
  size_t size_;
  std::vector<uint8_t> bytes_;
};
