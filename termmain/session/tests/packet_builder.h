// Record packets as the market-data service builds them, for the tests of
// the receiver, the merge and the host.
#pragma once

#include <cstring>
#include <vector>

#include "packet_records.h"

// Lays out a packet in one byte vector, the header first and the records right behind it, so the
// vector owns everything and AsPacket only views it.
template <class Record>
std::vector<uint8_t> RecordPacket(unsigned kind, const std::vector<Record>& records, const char* key = "") {
  std::vector<uint8_t> bytes(kPacketHeaderSize + records.size() * sizeof(Record), 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(bytes.data());
  std::memcpy(p->m_magic, "RVPK", 4);
  p->m_nKind = kind;
  p->m_nCount = uint32_t(records.size());
  SetStockKey(p->m_szKey, key);
  if (!records.empty()) std::memcpy(bytes.data() + kPacketHeaderSize, records.data(), records.size() * sizeof(Record));
  // Points into this vector's own buffer: moving the vector keeps it valid, but a copy would still
  // point at the original's records.
  p->m_pRecords = records.empty() ? nullptr : bytes.data() + kPacketHeaderSize;
  return bytes;
}

inline RcvDataPacket* AsPacket(std::vector<uint8_t>& b) { return reinterpret_cast<RcvDataPacket*>(b.data()); }

inline report_t Report(const char* key, int32_t time, float price) {
  report_t r{};
  SetStockKey(r.m_szCode, key);
  r.m_time = time;
  r.m_fOpen = r.m_fHigh = r.m_fLow = r.m_fNew = price;
  r.m_fVolume = 100;
  // Matches the volume of 100: a price of 9.5 gives 950.
  r.m_fAmount = 100 * price;
  return r;
}
inline const RcvDataPacket* AsPacket(const std::vector<uint8_t>& b) {
  return reinterpret_cast<const RcvDataPacket*>(b.data());
}
