// The log-in dialogue's messages read by both ends: the server's answers
// as a link reads them, and the client's log-in and details as the service
// server reads them.
#include <cstddef>
#include <cstdint>

#include "vantor_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::vantor::Bytes fragment(data, data + size);
  quill::vantor::LoginAnswer a = quill::vantor::ReadLoginAnswer(fragment);
  if (a.kind == quill::vantor::LoginAnswer::kServers && a.servers.empty()) __builtin_trap();
  for (const auto& s : a.servers)
    if (s.name.size() > 50 || s.address.size() > 16) __builtin_trap();
  quill::vantor::LoginRequest r;
  if (quill::vantor::ReadLoginRequest(fragment, r) && r.signData.size() + 84 != size) __builtin_trap();
  quill::vantor::DetailsAnswer d;
  quill::vantor::ReadDetailsAnswer(fragment, d);
  return 0;
}
