// The record packet that the market-data service builds for every reply and
// push, and the fixed record layouts of its data kinds. The same records are
// the series records of stkbase, kept in memory as these packed structures
// and stored through the byte helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Data kinds of packets and requests.
enum : unsigned {
  DATAKIND_KDATA = 2,
  DATAKIND_EXRIGHTS = 3,
  DATAKIND_F10 = 5,
  DATAKIND_REPORT = 7,
  DATAKIND_MINUTE = 8,
  DATAKIND_KIND10 = 10,
  DATAKIND_SORTBOARD = 11,
  DATAKIND_TRADE = 12,
  DATAKIND_TICKS = 14,
  DATAKIND_ORDERQUEUE = 15,
  DATAKIND_SERVERSORT = 24,
  DATAKIND_FUNDFLOW_MIN = 32,
  DATAKIND_FUNDFLOW_DAY = 33,
  DATAKIND_GZPRICE = 34,
  DATAKIND_WAV2ZN = 35,
  DATAKIND_WAV2ZN_B = 36,
  DATAKIND_FUNDACTION = 48,
  DATAKIND_FUNDACTION_DAY = 49,
  DATAKIND_FUNDFORECAST = 50,
  DATAKIND_QUILLLT = 55,
  DATAKIND_QUILLLT_B = 56,
  DATAKIND_KEYFINANCE = 57,
  DATAKIND_PAIDDATA = 64,
  DATAKIND_SIMUKLINE = 65,
  DATAKIND_KDATA_MIN_SHORT = 66,
  DATAKIND_KDATA_MIN_LONG = 67,
  DATAKIND_CLOSEARG = 68,
  DATAKIND_CLOSEARG_B = 69,
  DATAKIND_FUNDFORECAST_B = 70,
  DATAKIND_QUILLTRANS = 71,
  DATAKIND_RESET = 72,
};

// Bytes of one record of the kind; 0 for kinds without records.
unsigned RecordSizeOfKind(unsigned kind);

// The stock key text: four-character market code then the security code,
// NUL-terminated, at most 10 characters kept.
constexpr size_t kStockKeySize = 11;
void SetStockKey(char key[kStockKeySize], std::string_view marketCode);
std::string_view StockKeyView(const char key[kStockKeySize]);

#pragma pack(push, 1)

// Kinds 2, 66, 67. For 66 and 67 the date is the packed form
// (year - 1990) * 100000000 + MMDD * 10000 + HHMM.
struct kdata_t {
  char m_szCode[kStockKeySize];
  uint32_t m_date;
  int32_t m_time;  // calendar seconds of the bar
  float m_fOpen;
  float m_fHigh;
  float m_fLow;
  float m_fClose;
  float m_fVolume;
  float m_fAmount;
  uint8_t m_reserved[12];
};
static_assert(sizeof(kdata_t) == 55);

// Kind 3: ex-rights.
struct drdata_t {
  char m_szCode[kStockKeySize];
  uint32_t m_date;
  float m_fRatio1;  // decoded ratio * 0.0001
  float m_fRatio2;
  uint8_t m_flags[4];
  float m_fAmounts[8];
};
static_assert(sizeof(drdata_t) == 59);

// Kind 7: one quote report.
struct report_t {
  char m_szCode[kStockKeySize];
  char m_szName[13];
  int32_t m_time;
  uint8_t m_reserved1[8];
  float m_fOpen;
  float m_fHigh;
  float m_fLow;
  float m_fNew;
  float m_fVolume;
  float m_fAmount;
  float m_fBuyPrice[10];
  float m_fBuyVolume[10];
  float m_fSellPrice[10];
  float m_fSellVolume[10];
  float m_fQuantityB;
  float m_fStatQuantity1;
  float m_fStatQuantity2;
  float m_fStatCount1;
  float m_fStatCount2;
  uint32_t m_nQuantityA;
  uint8_t m_reserved2[4];
  uint32_t m_nIndexCounts[3];
};
static_assert(sizeof(report_t) == 260);

// Kind 8: one minute of the intraday line.
struct minute_t {
  uint32_t m_dwType;  // always 1
  char m_szCode[kStockKeySize];
  int32_t m_time;
  float m_fHigh;
  float m_fLow;
  float m_fNew;
  float m_fVolume;  // cumulative
  float m_fAmount;  // cumulative
};
static_assert(sizeof(minute_t) == 39);

// Kind 12: one trade tick.
struct trade_t {
  char m_szCode[kStockKeySize];
  int32_t m_time;
  uint8_t m_nDirection;  // 0 to 3
  float m_fPrice;
  float m_fVolume;  // cumulative
  float m_fAmount;  // cumulative
};
static_assert(sizeof(trade_t) == 28);

// Kind 14: one tick-by-tick trade; the stock key is in the packet header.
struct bsdetail_t {
  uint32_t m_nSeq;
  int32_t m_time;
  uint8_t m_nDirection;  // 0, 1 or 2
  float m_fVolume;
  float m_fPrice;
};
static_assert(sizeof(bsdetail_t) == 17);

// Kind 15: the order queue of one price level and side; key in header.
struct top50bs_t {
  int32_t m_time;
  uint16_t m_nOrders;
  uint8_t m_nListed;  // 0 to 50
  uint8_t m_nSide;    // 1 or 2
  float m_fPrice;
  uint32_t m_dwVolumes[50];
};
static_assert(sizeof(top50bs_t) == 212);

// One fund-flow group of the Wav_2Cj record.
struct SFundFlowGroup {
  int32_t m_nCount1;
  int64_t m_nVolume1;
  int64_t m_nAmount1;
  int32_t m_nCount2;
  int64_t m_nVolume2;
  int64_t m_nAmount2;
};
static_assert(sizeof(SFundFlowGroup) == 40);

// Kinds 32 and 33; key in header.
struct SWav2CjData {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint32_t m_dwTime;
  SFundFlowGroup m_groups[7];
};
static_assert(sizeof(SWav2CjData) == 292);

// Kind 34; key in header.
struct SGzPriceData {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint32_t m_dwTime;
  int32_t m_nValue;
  float m_fPrice1;
  float m_fPrice2;
};
static_assert(sizeof(SGzPriceData) == 24);

// Kinds 35 and 36; key in header.
struct SWav2ZnData {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint32_t m_dwTime;
  uint32_t m_dwBits;
  float m_fPrices[9];
  uint32_t m_dwTime1;  // HHMMSS
  uint32_t m_dwTime2;  // HHMMSS
  int32_t m_nValues[4];
};
static_assert(sizeof(SWav2ZnData) == 76);

// Kinds 48, 49 (fund behaviour) and 55, 56 (Lt series); key in header.
struct SQuillCjData {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint32_t m_dwTime;
  int32_t m_nValues[10];
};
static_assert(sizeof(SQuillCjData) == 52);
using SQuillLtData = SQuillCjData;

// Kinds 50 and 70; key in header.
struct SQuillForecastData {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint32_t m_dwTime;
  float m_fPrice;
  int32_t m_nValues[6];
};
static_assert(sizeof(SQuillForecastData) == 40);

// The 14-byte header that begins every record the quote servers code.
// Price word: bits 0-2 price code, 3-4 unit exponent, 5-11 unit multiplier
// less one.
struct RecordHeader {
  uint32_t m_dwStockId;
  uint32_t m_dwDate;
  uint16_t m_wPriceWord;
  uint32_t m_dwTime;
};
static_assert(sizeof(RecordHeader) == 14);

// Kind 71: the Wav_Trans record, kept as decoded.
struct SDds_I_Dyn_Wav_Trans {
  RecordHeader m_header;  // time is a plain sequence number here
  uint32_t m_dwTime1;     // HHMMSS
  uint32_t m_dwTime2;     // HHMMSS
  int32_t m_nRawPrice;
  uint8_t m_bits;         // bits 0-5 and 6-7: two small values
  uint32_t m_dwValue1;
  uint32_t m_dwValue2;
  int32_t m_nValue3;
  int64_t m_nValues[5];
};
static_assert(sizeof(SDds_I_Dyn_Wav_Trans) == 79);

using WavTransRecord = SDds_I_Dyn_Wav_Trans;

// The records below are packet records of their kinds and, byte for byte,
// the decoded records of their data sets.

// Kind 11: the market-wide multi-sort snapshot, pushed only.
struct SortRecord {
  RecordHeader m_header;
  int32_t m_nPrice;   // last raw price
  int64_t m_nVolume;  // cumulative
  int64_t m_nAmount;  // cumulative
  int32_t m_nRising;  // a high
  int32_t m_nFalling; // a low
  int32_t m_nRecent[5];  // recent raw prices, newest first
  int64_t m_nValue1;
  int64_t m_nValue2;
};
static_assert(sizeof(SortRecord) == 78);

// Kind 57: key financial data, one quarterly report. The header's date is
// the report date (the quarter's end, YYYYMMDD); the order date, by which
// reports are ordered before their report dates, is the codec's date coded
// against it.
struct KeyFinanceRecord {
  RecordHeader m_header;  // m_dwDate: the report date
  uint32_t m_dwOrderDate;
  int64_t m_nValues1[3];
  int32_t m_nValues2[3];
  int64_t m_nValues3[8];
  int32_t m_nValues4[15];
};
static_assert(sizeof(KeyFinanceRecord) == 178);

// Kind 64: records of the paid data set; the header's time is a number.
struct PaidDataRecord {
  RecordHeader m_header;
  uint32_t m_dwDate;
  int32_t m_nValue;
  float m_fValue;
};
static_assert(sizeof(PaidDataRecord) == 26);

// Kind 65: the Simu_Kline series.
struct SimuKlineRecord {
  RecordHeader m_header;
  float m_fValues[6];
};
static_assert(sizeof(SimuKlineRecord) == 38);

// Kinds 68 and 69: the Wav_Close_Arg series.
struct CloseArgRecord {
  RecordHeader m_header;
  int32_t m_nValues[8];
};
static_assert(sizeof(CloseArgRecord) == 46);

// Kind 24: one entry of a server ranking table, tables one after another,
// each sorted by value (descending) and then StkID (descending).
struct ServerSortRecord {
  uint16_t m_wKind;       // data kind of the table
  char m_szMarket[4];     // market code of the table
  uint32_t m_dwStockId;
  uint8_t m_nScale;       // scale code of the value, 0 to 7
  int64_t m_nValue;
};
static_assert(sizeof(ServerSortRecord) == 19);

// The packet header, followed in the same buffer by the records. In memory
// only: the record pointer is pointer-sized here (4 bytes on the original
// 32-bit layout, whose header is 39 bytes).
struct RcvDataPacket {
  char m_magic[4];  // "RVPK"
  uint32_t m_nKind;
  uint32_t m_nCount;
  uint16_t m_nPartCount;
  uint16_t m_nPartIndex;
  uint32_t m_nRequestId;
  uint32_t m_nFlag;
  char m_szKey[kStockKeySize];
  void* m_pRecords;  // first record, or null when m_nCount is 0
};
static_assert(sizeof(RcvDataPacket) == 35 + sizeof(void*));

#pragma pack(pop)

constexpr size_t kPacketHeaderSize = sizeof(RcvDataPacket);

// Typed access to a packet's records (null when there are none).
template <class Record>
Record* PacketRecords(RcvDataPacket* p) {
  return static_cast<Record*>(p->m_pRecords);
}
template <class Record>
const Record* PacketRecords(const RcvDataPacket* p) {
  return static_cast<const Record*>(p->m_pRecords);
}

// The one buffer in which packets are built. MakePacket resizes (it may
// move), zeroes, and writes magic, kind, count and the record pointer; the
// previous packet is gone afterwards.
class CPacketBuffer {
 public:
  RcvDataPacket* MakePacket(unsigned kind, unsigned count);
  RcvDataPacket* Current() {
    return bytes_.empty() ? nullptr : reinterpret_cast<RcvDataPacket*>(bytes_.data());
  }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};
