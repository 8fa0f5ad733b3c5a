// Walking what the host hands the pool tools: the records of a pushed
// packet with the stock each names, ranking values with their scale, and
// the fixed-width text slots of the board and group services.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "byte_io.h"
#include "leader_calc.h"
#include "packet_records.h"

inline bool HasPacketRecords(const RcvDataPacket* packet, uint32_t kind) {
  return packet && packet->m_nKind == kind && packet->m_nCount > 0 && packet->m_pRecords;
}

// A ranking item's value: raw x 10^(2 - (scale & 7)).
inline double ServerSortValue(const ServerSortRecord& r) {
  static const double kPowers[8] = {100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
  return double(r.m_nValue) * kPowers[r.m_nScale & 7];
}

// fn(stock, record) for each record of a packet of its own kind whose
// first field (the StkID) names a stock the receiver knows.
template <class Fn>
void EachStockRecord(const RcvDataPacket* packet, uint32_t kind, size_t size, IStkReceiver* receiver, Fn&& fn) {
  if (!HasPacketRecords(packet, kind)) return;
  const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
  for (uint32_t i = 0; i < packet->m_nCount; ++i) {
    const uint8_t* record = bytes + size_t(i) * size;
    if (IStockObject* stock = LookupStockById(receiver, quill::LoadU32LE(record))) fn(stock, record);
  }
}

// The text of slot i of a host buffer, cut at its NUL or the slot's end.
inline std::string SlotText(const char* buffer, int i, size_t slot) {
  const char* p = buffer + size_t(i) * slot;
  return std::string(p, strnlen(p, slot));
}

// fn(text) for each slot of a host buffer, which is then freed with free.
template <class Free, class Fn>
void EachSlot(char* buffer, int n, size_t slot, Free&& free, Fn&& fn) {
  if (!buffer) return;
  for (int i = 0; i < n; ++i) fn(SlotText(buffer, i, slot));
  void* p = buffer;
  free(&p);
}
