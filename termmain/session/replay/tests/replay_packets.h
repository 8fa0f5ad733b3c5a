// Records and reply packets of a replayed day, as the service hands them
// to the replay: for the engine's tests and its benchmark.
#pragma once

#include <cstring>
#include <vector>

#include "packet_records.h"
#include "replay_store.h"

namespace replaytest {

template <class R>
R Zeroed() {
  R r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

// A packet of the kind holding the records, as the service hands it over.
class Packet {
 public:
  template <class R>
  Packet(unsigned kind, const std::vector<R>& records) : bytes_(kPacketHeaderSize + records.size() * sizeof(R)) {
    auto* p = reinterpret_cast<RcvDataPacket*>(bytes_.data());
    std::memcpy(p->m_magic, "RVPK", 4);
    p->m_nKind = kind;
    p->m_nCount = uint32_t(records.size());
    p->m_pRecords = records.empty() ? nullptr : bytes_.data() + kPacketHeaderSize;
    if (!records.empty()) std::memcpy(bytes_.data() + kPacketHeaderSize, records.data(), records.size() * sizeof(R));
  }
  RcvDataPacket* get() { return reinterpret_cast<RcvDataPacket*>(bytes_.data()); }

 private:
  std::vector<uint8_t> bytes_;
};

template <class R>
void Feed(CReplayStore& store, unsigned kind, const std::vector<R>& records) {
  Packet p(kind, records);
  store.OnPacket(kind, p.get());
}

}  // namespace replaytest
