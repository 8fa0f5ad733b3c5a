// Listing a folder as a search for "*.ext" does: the plain files whose name
// ends in the extension, whatever the case of its letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winport_export.h"

namespace wp {

// The names (not paths) of the plain files of folder that end in extension
// (".for"), compared without regard to ASCII case; in no particular order,
// empty for a missing folder. Folders and other entries are left out.
WINPORT_API std::vector<std::string> ListFilesWithExtension(const std::string& folder, std::string_view extension);

}  // namespace wp
