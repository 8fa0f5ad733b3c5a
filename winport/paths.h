// Folders of the program and joining outside names onto folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win_types.h"
#include "winport_export.h"

namespace wp {

// folder + "/" + name when name is a plain file name; nothing when it is
// empty, ".", "..", holds a separator or a NUL, or is absolute. Names that
// come from outside (a server, a file, a peer) go through this.
WINPORT_API std::optional<std::string> SafeJoin(std::string_view folder, std::string_view name);

// The folder of the running program, ending in "/".
WINPORT_API std::string ProgramFolder();
// The current (work) folder, ending in "/".
WINPORT_API std::string WorkFolder();
WINPORT_API bool SetWorkFolder(const std::string& folder);

}  // namespace wp

// The path of the program (module null) or of a loaded library; the
// length written, 0 on failure. Cut to fit like the original.
WINPORT_API DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);
WINPORT_API BOOL SetCurrentDirectory(const char* path);
WINPORT_API DWORD GetCurrentDirectory(DWORD size, char* buffer);
