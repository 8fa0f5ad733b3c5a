/*
 * Builds and reads the fixed-layout records of the self-update exchange and turns the server
 * setting into a host and port. Numbers are written and read byte by byte in little-endian order,
 * so neither alignment nor the machine's byte order matters. A receiver checks the 8-byte head
 * first to learn the total, then parses the complete answer, which repeats that check.
 */
#include "self_update_records.h"

#include <cstdlib>
#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

std::vector<uint8_t> BuildSelfUpdateRequest(uint32_t toolId, const uint8_t md5[16]) {
  std::vector<uint8_t> out(kSelfUpdateRequestSize);
  Put32(out, 0, 200);
  Put32(out, 4, kSelfUpdateRequestSize);
  Put32(out, 8, toolId);
  std::memcpy(out.data() + 12, md5, 16);
  return out;
}

bool ReadSelfUpdateRequest(const uint8_t* data, size_t size, uint32_t* toolId, uint8_t md5[16]) {
  if (size < kSelfUpdateRequestSize || Get32(data) != 200 || Get32(data + 4) != kSelfUpdateRequestSize) return false;
  *toolId = Get32(data + 8);
  std::memcpy(md5, data + 12, 16);
  return true;
}

uint32_t CheckSelfUpdateHead(const uint8_t head[kSelfUpdateReplyHeadSize]) {
  uint32_t total = Get32(head + 4);
  if (Get32(head) != 200 || total < kSelfUpdateBodyHeadSize || total >= kSelfUpdateMaxTotal) return 0;
  return total;
}

bool ParseSelfUpdateAnswer(const uint8_t* data, size_t size, SelfUpdateAnswer& answer) {
  // The size test comes first because the head check reads eight bytes. The announced total must
  // equal size exactly.
  if (size < kSelfUpdateBodyHeadSize || CheckSelfUpdateHead(data) != size) return false;
  const char* host = reinterpret_cast<const char*>(data + 8);
  size_t length = strnlen(host, kSelfUpdateHostBytes);
  // No terminator within the 101 bytes means the host field is malformed.
  if (length == kSelfUpdateHostBytes) return false;
  uint32_t payload = Get32(data + 109);
  // Added in 64 bits: a payload length of 4,294,967,295 plus 113 would wrap to 112 in 32 bits.
  if (uint64_t(kSelfUpdateBodyHeadSize) + payload != size) return false;
  answer.host.assign(host, length);
  answer.payload.assign(data + kSelfUpdateBodyHeadSize, data + size);
  return true;
}

std::vector<uint8_t> BuildSelfUpdateAnswer(const std::string& host, const std::vector<uint8_t>& payload,
                                           uint32_t status) {
  std::vector<uint8_t> out(kSelfUpdateBodyHeadSize);
  Put32(out, 0, status);
  Put32(out, 4, uint32_t(kSelfUpdateBodyHeadSize + payload.size()));
  // At most 100 bytes are copied, so the zero-filled field keeps its terminator; a longer host is
  // cut.
  std::memcpy(out.data() + 8, host.data(), std::min(host.size(), kSelfUpdateHostBytes - 1));
  Put32(out, 109, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

SelfUpdateEndpoint ChooseSelfUpdateEndpoint(const std::string& setting, const SelfUpdateChoiceTexts& texts,
                                            const SelfUpdateHosts& hosts, int random) {
  SelfUpdateEndpoint e;
  // The remainder of a negative number is negative in C++, hence the second step: -7 gives -2,
  // then 3, so port 5223.
  int named = 5220 + ((random % 5) + 5) % 5;
  if (setting == texts.suggested || setting == texts.spare || setting == texts.automatic) {
    e.host = hosts.general;
    e.port = named;
    return e;
  }
  if (setting == texts.unicom || setting == texts.telecom) {
    e.host = setting == texts.unicom ? hosts.unicom : hosts.telecom;
    e.port = named;
    return e;
  }
  std::string text = setting;
  // An empty search text is found at position 0 every time, and the loop would not end.
  if (!texts.fullWidthColon.empty())
    for (size_t at; (at = text.find(texts.fullWidthColon)) != std::string::npos;)
      text.replace(at, texts.fullWidthColon.size(), ":");
  size_t colon = text.rfind(':');
  e.port = 5220;
  if (colon == std::string::npos || colon == 0) {
    e.host = text;
    return e;
  }
  e.host = text.substr(0, colon);
  int port = std::atoi(text.c_str() + colon + 1);
  // "host:" and "host:70000" both keep 5220, the first because atoi reads 0.
  if (port > 0 && port < 65536) e.port = port;
  return e;
}
