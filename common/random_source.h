// The process-wide source of cryptographically random bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

// Fills the buffer from the kernel's generator. Callers preset the buffer:
// on failure it is left as it was and false is returned; nothing is reported.
bool RandomBytes(void* buffer, size_t length);

// Tests make the generator fail to exercise the callers' presets.
void SetRandomSourceFailing(bool failing);

}  // namespace quill
