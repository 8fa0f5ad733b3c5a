// Folders of the program, joining outside names onto folders, and the
// folder and file calls that the programs share.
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

// The module handle of the running program itself, as the resource tables
// and GetModuleFileName know it.
WINPORT_API HMODULE ProgramModuleHandle();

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

// Last-error numbers of the file calls besides those of win_types.h.
enum : DWORD { ERROR_PATH_NOT_FOUND = 3, ERROR_FILE_EXISTS = 80 };

// Folder and file tests of the programs. A folder path may end in one "/".
// EnsureDirectory: 1 when the folder exists or every missing folder of its
// chain was made, else 0.
WINPORT_API int EnsureDirectory(const char* path);
WINPORT_API bool FileExists(const char* path);  // exists and is not a folder
WINPORT_API bool DirectoryExists(const char* path);

// Removes a file (never a folder); the reason of a failure is in the last
// error.
WINPORT_API BOOL DeleteFile(const char* path);
// Copies a file with the source's permissions. The copy is written beside
// the target and renamed over it, so a program that is running from the
// target can be replaced and nobody reads half a file; a read-only target
// is replaced as well. With failIfExists an existing target is left alone
// (ERROR_FILE_EXISTS).
WINPORT_API BOOL CopyFile(const char* from, const char* to, BOOL failIfExists);
