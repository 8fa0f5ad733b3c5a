// Writing a file whole: the bytes go to a temporary file beside it, are
// flushed, and the temporary is renamed over the old file, so a failed
// write never loses the previous version.
#pragma once

#include <string>
#include <string_view>

#include "stkbase_export.h"

namespace stkfile {
STKBASE_API bool WriteFileAtomically(const std::string& path, std::string_view bytes);
// The whole file, or false when it cannot be read or is larger than limit.
STKBASE_API bool ReadWholeFile(const std::string& path, std::string& out, size_t limit = 64u << 20);
}  // namespace stkfile
