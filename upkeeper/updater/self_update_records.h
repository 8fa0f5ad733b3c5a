// The self-update exchange: the updater sends its tool id and the MD5 of
// its own file; the answer names the sign-centre host and, when the
// updater is outdated, carries the new updater.
//
//   request, 28 bytes: 0 u32 200 | 4 u32 28 | 8 u32 tool id | 12 md5[16]
//   answer: 0 u32 status 200 | 4 u32 total (113 .. 5,242,879) |
//           8 host[101], zero-terminated | 109 u32 payload length |
//           113 payload; total = 113 + payload length
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kSelfUpdateRequestSize = 28;
constexpr size_t kSelfUpdateReplyHeadSize = 8;
constexpr size_t kSelfUpdateBodyHeadSize = 113;
constexpr uint32_t kSelfUpdateMaxTotal = 5242880;  // refused from here on
constexpr size_t kSelfUpdateHostBytes = 101;

std::vector<uint8_t> BuildSelfUpdateRequest(uint32_t toolId, const uint8_t md5[16]);
// A request the server reads; false when it is not one.
bool ReadSelfUpdateRequest(const uint8_t* data, size_t size, uint32_t* toolId, uint8_t md5[16]);

// The total length the head announces, or 0 when the head is refused
// (status not 200, total outside 113 .. 5,242,879).
uint32_t CheckSelfUpdateHead(const uint8_t head[kSelfUpdateReplyHeadSize]);

struct SelfUpdateAnswer {
  std::string host;
  std::vector<uint8_t> payload;
};
// The whole answer: its head again, a host that ends within its field and
// a payload length that makes up the total.
bool ParseSelfUpdateAnswer(const uint8_t* data, size_t size, SelfUpdateAnswer& answer);
std::vector<uint8_t> BuildSelfUpdateAnswer(const std::string& host, const std::vector<uint8_t>& payload,
                                           uint32_t status = 200);

// Where the exchange goes, from the update-server setting: the three named
// choices and the placeholders go to their configured host on 5220 + a
// number 0..4; any other text is "host:port" (a full-width colon counts as
// ":"), split at the last colon; no colon, one at the start, or a port
// that reads as 0 gives port 5220.
struct SelfUpdateHosts {
  std::string general, unicom, telecom;
};
struct SelfUpdateEndpoint {
  std::string host;
  int port = 0;
};
struct SelfUpdateChoiceTexts {
  std::string suggested, spare, automatic, unicom, telecom, fullWidthColon;
};
SelfUpdateEndpoint ChooseSelfUpdateEndpoint(const std::string& setting, const SelfUpdateChoiceTexts& texts,
                                            const SelfUpdateHosts& hosts, int random);
