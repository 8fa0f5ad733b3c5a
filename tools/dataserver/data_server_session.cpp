/*
 * Makes the server's packets, whose bodies are computed from position and length so that a
 * receiver can check every byte, and echoes what the client sends.
 */
#include "data_server_session.h"

#include "byte_io.h"

namespace quill::tools {

// The length counts the 2-byte header, so it must be at least 2: SmallPacket(1, 12) carries the
// ten bytes 14 to 23.
std::vector<uint8_t> CDataServerSession::SmallPacket(uint8_t id, uint8_t length) {
  std::vector<uint8_t> p(length, 0);
  p[0] = id;
  p[1] = length;
  for (size_t i = 2; i < p.size(); ++i) p[i] = uint8_t(length + i);
  return p;
}

// The length counts the 10-byte header, which holds it twice, so it must be at least 10.
std::vector<uint8_t> CDataServerSession::LargePacket(char id, uint32_t length) {
  std::vector<uint8_t> p(length, 0);
  p[0] = uint8_t(id);
  StoreU32LE(&p[2], length);
  StoreU32LE(&p[6], length);
  for (size_t i = 10; i < p.size(); ++i) p[i] = uint8_t(i * 31 + length);
  return p;
}

std::vector<uint8_t> CDataServerSession::OpeningPackets() {
  std::vector<uint8_t> out;
  auto add = [&](const std::vector<uint8_t>& p) { out.insert(out.end(), p.begin(), p.end()); };
  add(LargePacket('H', 30));
  add(SmallPacket(1, 12));
  add(SmallPacket(2, 2));
  add(LargePacket('E', 40000));
  add(SmallPacket(1, 32));
  add(LargePacket('B', 10));
  return out;
}

std::vector<uint8_t> CDataServerSession::OnBytes(const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  cutter_.Feed(data, n);
  auto r = cutter_.Cut([&](const uint8_t* p, size_t len) {
    out.insert(out.end(), p, p + len);
    return true;
  });
  // Once set this stays set and Finished reports it; packets cut before the failure are still
  // returned.
  if (!r.ok) broken_ = true;
  return out;
}

}  // namespace quill::tools
