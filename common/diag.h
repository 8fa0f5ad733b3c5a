// "Cannot happen" checks that log and recover instead of ending the user's
// terminal, and the hook through which common code logs.
#pragma once

#include <string_view>

namespace quill {

// Where common code reports a line. The default writes to stderr; winport
// routes it into Qt's categorised logging.
using DiagSink = void (*)(std::string_view category, std::string_view message);
void SetDiagSink(DiagSink sink);
void DiagLog(std::string_view category, std::string_view message);

void ReportAssert(const char* condition, const char* file, int line);

}  // namespace quill

// WP_ASSERT(cond, action): when cond is false, log it with file and line and
// run action (typically `return false`, `break` or `continue`).
#define WP_ASSERT(cond, action)                              \
  if (cond) {                                                \
  } else {                                                   \
    ::quill::ReportAssert(#cond, __FILE__, __LINE__);        \
    action;                                                  \
  }                                                          \
  do {                                                       \
  } while (0)
