// Arbitrary text through the tolerant decoder; what decodes must re-encode
// to text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base64_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBase64Coder coder;
  std::vector<uint8_t> out;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!coder.Decode(text, out)) {
    if (!out.empty()) __builtin_trap();
    return 0;
  }
  if (out.size() > 1 + size * 3 / 4) __builtin_trap();
  std::vector<uint8_t> again;
  if (!coder.Decode(coder.EncodeText(out), again) || again != out) __builtin_trap();
  return 0;
}
