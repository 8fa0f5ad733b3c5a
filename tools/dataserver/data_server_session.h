// One client's session at the loopback data server: on connection it sends a
// fixed series of packets in both header forms, then answers every packet
// the client sends with the same packet.
#pragma once

#include <cstdint>
#include <vector>

#include "loopback_server.h"
#include "packet_cutter.h"

namespace quill::tools {

class CDataServerSession : public ILoopbackSession {
 public:
  std::vector<uint8_t> OnOpen() override { return OpeningPackets(); }
  std::vector<uint8_t> OnBytes(const uint8_t* data, size_t n) override;
  bool Finished() const override { return broken_; }

  // The series sent on connection: small packets (ids 1 and 2, lengths from
  // the 2-byte header alone up to 32) and large ones (10 bytes to 40000).
  static std::vector<uint8_t> OpeningPackets();
  static std::vector<uint8_t> SmallPacket(uint8_t id, uint8_t length);
  static std::vector<uint8_t> LargePacket(char id, uint32_t length);

 private:
  link::CPacketCutter cutter_;
  bool broken_ = false;
};

}  // namespace quill::tools
