// Routes the diagnostics of common code into Qt's categorised logging.
// common/ is a static library, so each module carries its own copy of the
// sink: a module calls RouteDiagnostics() once when it loads (winport does
// it for its own copy when the library is loaded).
#pragma once

#include <string_view>

#include "diag.h"
#include "winport_export.h"

namespace wp {

// Logs one line under the category of that name (made on first use).
WINPORT_API void LogDiagLine(std::string_view category, std::string_view message);

inline void RouteDiagnostics() { quill::SetDiagSink(&LogDiagLine); }

}  // namespace wp
