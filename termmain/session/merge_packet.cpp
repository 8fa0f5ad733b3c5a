/*
 * Folds the records of one packet into the series of one stock. The packet passes the checks at
 * the top, then its kind picks the record layout and how a record is tied to the stock: by a key
 * inside the record, by a stock id in its first four bytes, or by the key in the packet's head. A
 * shared walk hands over each record's raw bytes, and the matching ones are copied out and put
 * into the series.
 */
#include "merge_packet.h"

#include <cstring>

#include "byte_io.h"

namespace {

// A record's or the packet's stock key: the market as a u32, then the code
// text (at most what the key field holds).
bool MatchesKey(const CStock& stock, const char* key, size_t keySize) {
  if (keySize < 4) return false;
  // The buffer starts zeroed and the copy is at least four bytes shorter than the key field, so
  // the code ends with a zero even when the field is full.
  char code[kStockKeySize] = {};
  std::memcpy(code, key + 4, strnlen(key + 4, keySize - 4));
  return stock.GetStockInfo().IsEqualTo(quill::LoadU32LE(reinterpret_cast<const uint8_t*>(key)), code);
}

bool MatchesId(const CStock& stock, const uint8_t* record) {
  return quill::LoadU32LE(record) == stock.GetStkID();
}

// Walks the count records of size bytes and hands each one to take, which
// returns whether it changed the stock.
template <class Take>
BOOL Walk(const RcvDataPacket* packet, size_t size, Take take) {
  const uint8_t* p = static_cast<const uint8_t*>(packet->m_pRecords);
  BOOL changed = FALSE;
  // There is no early exit after a change, since the remaining records still have to be merged.
  // The buffer must hold m_nCount records of exactly size bytes.
  for (uint32_t i = 0; i < packet->m_nCount; ++i, p += size)
    if (take(p)) changed = TRUE;
  return changed;
}

template <class Record>
Record Copy(const uint8_t* p) {
  // Records lie back to back in the byte buffer and may be misaligned for their type, so they are
  // copied out and not cast in place.
  Record r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

}  // namespace

bool StockKeyMatches(const CStock& stock, const char* key) { return key && MatchesKey(stock, key, kStockKeySize); }

BOOL MergePacketIntoStock(CStock* stock, int kind, const RcvDataPacket* packet) {
  if (!stock || !packet || kind < 2 || kind > 71 || int(packet->m_nKind) != kind || packet->m_nCount == 0 ||
      !packet->m_pRecords)
    return FALSE;
  CStock& s = *stock;
  // Used by the kinds whose records are not matched one by one; for those a foreign key in the
  // head rejects the whole packet.
  const bool headMatches = MatchesKey(s, packet->m_szKey, kStockKeySize);
  switch (kind) {
    case DATAKIND_KDATA:
      return Walk(packet, sizeof(kdata_t), [&](const uint8_t* p) {
        if (!MatchesKey(s, reinterpret_cast<const char*>(p), kStockKeySize)) return false;
        s.GetStockInfo().GetKData().InsertKDataSort(Copy<kdata_t>(p));
        return true;
      });
    case DATAKIND_REPORT:
      return Walk(packet, sizeof(report_t), [&](const uint8_t* p) {
        if (!MatchesKey(s, reinterpret_cast<const char*>(p), kStockKeySize)) return false;
        const report_t report = Copy<report_t>(p);
        UpdateStockInfoByREPORT(s.GetStockInfo(), &report);
        if (s.GetReport().InsertReportSort(report) == -1) return false;
        minute_t minute{};
        // The report also feeds the minute series, but only after it went into its own series and
        // could be converted.
        if (convert_REPORT_to_MINUTE(&report, &minute)) s.GetMinute().InsertMinuteSort(minute);
        return true;
      });
    case DATAKIND_MINUTE:
      return Walk(packet, sizeof(minute_t), [&](const uint8_t* p) {
        // In a minute record the key follows the first four bytes.
        if (!MatchesKey(s, reinterpret_cast<const char*>(p + 4), kStockKeySize)) return false;
        return s.GetMinute().InsertMinuteSort(Copy<minute_t>(p)) != -1;
      });
    case DATAKIND_TRADE:
      return Walk(packet, sizeof(trade_t), [&](const uint8_t* p) {
        if (!MatchesKey(s, reinterpret_cast<const char*>(p), kStockKeySize)) return false;
        return s.GetTrade().InsertSort(Copy<trade_t>(p)) != -1;
      });
    case DATAKIND_TICKS:
      if (!headMatches) return FALSE;
      return Walk(packet, sizeof(bsdetail_t),
                  [&](const uint8_t* p) { return s.GetBSDetail().InsertSort(Copy<bsdetail_t>(p)) != -1; });
    case DATAKIND_ORDERQUEUE:
      if (!headMatches) return FALSE;
      return Walk(packet, sizeof(top50bs_t), [&](const uint8_t* p) {
        s.GetTop50BS().SetData(Copy<top50bs_t>(p));
        return true;
      });
    case DATAKIND_FUNDFLOW_MIN:
      return Walk(packet, sizeof(SWav2CjData), [&](const uint8_t* p) {
        // A foreign id stops at the &&, so the insert sees only this stock's records; a result of
        // -1 counts as no change.
        return MatchesId(s, p) && s.GetKDataWav2CJFenshi().InsertSort(Copy<SWav2CjData>(p)) != -1;
      });
    case DATAKIND_FUNDACTION:
      return Walk(packet, sizeof(SQuillCjData), [&](const uint8_t* p) {
        return MatchesId(s, p) && s.GetQuillCjData().InsertSort(Copy<SQuillCjData>(p)) != -1;
      });
    case DATAKIND_FUNDFORECAST:
      if (!headMatches) return FALSE;
      return Walk(packet, sizeof(SQuillForecastData), [&](const uint8_t* p) {
        return s.GetQuillForestData().InsertSort(Copy<SQuillForecastData>(p)) != -1;
      });
    case DATAKIND_QUILLLT:
      return Walk(packet, sizeof(SQuillLtData), [&](const uint8_t* p) {
        return MatchesId(s, p) && s.GetQuillLtData().InsertSort(Copy<SQuillLtData>(p)) != -1;
      });
    case DATAKIND_QUILLTRANS:
      return Walk(packet, sizeof(SDds_I_Dyn_Wav_Trans), [&](const uint8_t* p) {
        return MatchesId(s, p) && s.GetQuillTransData().InsertSort(Copy<SDds_I_Dyn_Wav_Trans>(p)) != -1;
      });
    default:
      return FALSE;
  }
}
