// The user's configuration folder (registry files, the secret key) and the
// atomic replacement of a file that the configuration stores use.
#pragma once

#include <string>
#include <string_view>

#include "winport_export.h"

namespace wp {

// $XDG_CONFIG_HOME/quill (or ~/.config/quill) unless set; made on demand
// with mode 0700.
WINPORT_API std::string UserConfigFolder();
// Tests point it at a temporary folder; "" restores the default.
WINPORT_API void SetUserConfigFolder(const std::string& folder);

// Writes bytes to a temporary file beside path, flushes it, and renames it
// over path, so a reader sees the old file or the new one, never a part.
// The mode of an existing file is kept; a new one gets newMode.
WINPORT_API bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned newMode = 0644);
WINPORT_API bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace wp
