// Sign data of any bytes: it is valid only when its lengths add up, and
// then every server record lies inside its grant part.
#include <cstddef>
#include <cstdint>

#include "sign_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::vantor::SignDataView v = quill::vantor::ReadSignData(data, size);
  if (v.valid && 101 + 65 * v.servers.size() > v.grantLength) __builtin_trap();
  if (!v.valid && !v.servers.empty()) __builtin_trap();
  return 0;
}
