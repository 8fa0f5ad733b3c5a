/*
 * Formats in two passes, the first to measure and the second to write; an empty result or a
 * formatting error gives an empty string.
 */
#include "string_printf.h"

#include <cstdio>

namespace quill {

std::string StringVPrintf(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // The extra byte is for the terminating zero, cut off again below.
    out.resize(size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
  }
  return out;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = StringVPrintf(format, args);
  va_end(args);
  return out;
}

}  // namespace quill
