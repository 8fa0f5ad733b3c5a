/*
 * Fills buffers from getrandom, all or nothing, with a process-wide switch that forces failure.
 */
#include "random_source.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace quill {
namespace {
std::atomic<bool> g_failing{false};
}

void SetRandomSourceFailing(bool failing) { g_failing = failing; }

bool RandomBytes(void* buffer, size_t length) {
  if (g_failing.load() || (!buffer && length)) return false;
  // Draw into scratch space so that a partial failure keeps the preset.
  std::vector<uint8_t> scratch(length);
  size_t got = 0;
  while (got < length) {
    // The call may return fewer bytes than asked or be interrupted by a signal, so the loop
    // resumes at got until scratch is full.
    ssize_t n = getrandom(scratch.data() + got, length - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += size_t(n);
  }
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < length; ++i) out[i] = scratch[i];
  return true;
}

}  // namespace quill
