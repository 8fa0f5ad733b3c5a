/*
 * Lays out record packets in one reusable buffer and handles the fixed-size stock keys. MakePacket
 * sizes the buffer from RecordSizeOfKind, so those numbers must match the packed structures the
 * records are accessed through.
 */
#include "packet_records.h"

#include <algorithm>

unsigned RecordSizeOfKind(unsigned kind) {
  switch (kind) {
    case 2: case 66: case 67: return 55;
    case 3: return 59;
    case 7: return 260;
    case 8: return 39;
    case 10: return 11;
    case 11: return 78;
    case 12: return 28;
    case 14: return 17;
    case 15: return 212;
    case 24: return 19;
    case 32: case 33: return 292;
    case 34: return 24;
    case 35: case 36: return 76;
    case 48: case 49: case 55: case 56: return 52;
    case 50: case 70: return 40;
    case 57: return 178;
    case 64: return 26;
    case 65: return 38;
    case 68: case 69: return 46;
    case 71: return 79;
    default: return 0;
  }
}

void SetStockKey(char key[kStockKeySize], std::string_view marketCode) {
  std::memset(key, 0, kStockKeySize);
  // Stopping at 10 characters keeps the last zero of the memset as terminator.
  size_t n = std::min(marketCode.size(), kStockKeySize - 1);
  std::memcpy(key, marketCode.data(), n);
}

std::string_view StockKeyView(const char key[kStockKeySize]) {
  size_t n = 0;
  while (n < kStockKeySize && key[n]) ++n;
  // The view points into key, which must outlive it; a key with no NUL yields all 11 characters.
  return {key, n};
}

RcvDataPacket* CPacketBuffer::MakePacket(unsigned kind, unsigned count) {
  const size_t recordSize = RecordSizeOfKind(kind);
  const size_t size = kPacketHeaderSize + size_t(count) * recordSize;
  bytes_.assign(size, 0);
  auto* p = reinterpret_cast<RcvDataPacket*>(bytes_.data());
  std::memcpy(p->m_magic, "RVPK", 4);
  p->m_nKind = kind;
  p->m_nCount = count;
  // Points into bytes_, so it is good only until the next MakePacket.
  p->m_pRecords = count > 0 && recordSize > 0 ? bytes_.data() + kPacketHeaderSize : nullptr;
  return p;
}
