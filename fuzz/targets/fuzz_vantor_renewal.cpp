// Arbitrary bytes as the updater's renewal request (1700) at a sign centre:
// opened with the old sign data it carries, never read past its end; what
// opens must build back to the same message.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sign_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::sign::Bytes message(data, data + size);
  quill::sign::RenewalFields f;
  if (!quill::sign::OpenRenewalRequest(message, f)) return 0;
  if (f.oldBlock.size() + 86 != size) __builtin_trap();
  quill::sign::Bytes again = quill::sign::BuildRenewalRequest(f);
  // The digest and the sealed part are the message's own; the 16 bytes
  // after the key are free.
  if (again.size() != size || std::memcmp(again.data() + 2, data + 2, 68) != 0) __builtin_trap();
  return 0;
}
