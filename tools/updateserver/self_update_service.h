// The loopback update server's self-update exchange: it reads the
// updater's 28-byte request and answers with the sign-centre host and, when
// the request's MD5 is not that of the updater file it serves, that file.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace quill::updateserver {

enum class SelfUpdateFault {
  kStatus500,      // "status-500": the head's status is 500
  kTotalTooLarge,  // "total-5242880": the head announces 5,242,880 bytes
  kPayloadLength,  // "payload-length": the payload length disagrees with the total
  kSilent,         // "silent": the request read, nothing answered, the connection held
  kFreeze,         // "freeze": half the answer, then nothing, the connection held
};
bool ParseSelfUpdateFault(const std::string& name, SelfUpdateFault* fault);

struct SelfUpdateScript {
  std::string signHost;     // the host the answer names
  std::string updaterFile;  // the newer updater; empty: none
  std::set<SelfUpdateFault> faults;
};

// The answer to one request (the file is read at each request).
std::vector<uint8_t> AnswerSelfUpdate(const SelfUpdateScript& script, uint32_t toolId, const uint8_t md5[16]);

std::unique_ptr<tools::ILoopbackSession> MakeSelfUpdateSession(const SelfUpdateScript& script);

}  // namespace quill::updateserver
