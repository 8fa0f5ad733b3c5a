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
// A file handed to WriteFileSoon and not yet written reads as the bytes
// it was handed.
STKBASE_API bool ReadWholeFile(const std::string& path, std::string& out, size_t limit = 64u << 20);

// Hands the bytes to the file writer's thread and returns at once: the
// file is written whole, as WriteFileAtomically writes it, soon after.
// When a path is handed again before it was written, only the newest
// bytes are written. A kill before the write leaves the previous file.
STKBASE_API void WriteFileSoon(const std::string& path, std::string bytes);
// Waits until every file handed to WriteFileSoon so far is written. False
// when a write failed since the last call (the old file stays then).
STKBASE_API bool FinishFileWrites();
// Holds the file writer's thread before its next write while held is
// true: the tests of readers that come before the write use it. A
// finish or a direct write of a waiting path while held waits for the
// hold to end.
STKBASE_API void HoldFileWrites(bool held);
}  // namespace stkfile
