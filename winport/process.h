// Shared libraries, other programs and the desktop's handler.
#pragma once

#include <string>
#include <vector>

#include "win_types.h"
#include "winport_export.h"

// A library by path (dlopen); null on failure, with the reason logged.
WINPORT_API HMODULE LoadLibrary(const char* path);
WINPORT_API void* GetProcAddress(HMODULE module, const char* name);
WINPORT_API BOOL FreeLibrary(HMODULE module);

namespace wp {

// "linklayer" -> "liblinklayer.so": the file name of a library of the tree.
WINPORT_API std::string LibraryFileName(const std::string& name);

// Starts a program with an argument list (never through a shell), in
// workFolder when given, detached from this process. The process id, or 0
// when it could not start.
WINPORT_API int64_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workFolder = std::string());
// Opens a file or an address with the desktop's handler (xdg-open).
// Targets that would read as an option are refused.
WINPORT_API bool OpenWithDesktop(const std::string& target);

// The executable file of a running process ("" when it cannot be read).
WINPORT_API std::string ProcessImageName(DWORD processId);
WINPORT_API bool IsProcessAlive(DWORD processId);

}  // namespace wp
