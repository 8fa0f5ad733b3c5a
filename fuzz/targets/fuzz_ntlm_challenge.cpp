// Arbitrary bytes as the proxy's NTLM challenge message.
#include <cstddef>
#include <cstdint>

#include "ntlm_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::ntlm::Challenge c;
  if (quill::ntlm::ParseChallenge(data, size, c) && c.targetInfo.size() > size) __builtin_trap();
  return 0;
}
