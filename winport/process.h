// Shared libraries, other programs and the desktop's handler.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win_types.h"
#include "winport_export.h"

// A library by path (dlopen); null on failure, with the reason logged.
WINPORT_API HMODULE LoadLibrary(const char* path);
WINPORT_API void* GetProcAddress(HMODULE module, const char* name);
WINPORT_API BOOL FreeLibrary(HMODULE module);

// This process's command line: the program and its arguments, each quoted
// where it needs to be, separated by one blank.
WINPORT_API const char* GetCommandLine();

namespace wp {

// The module that holds an address: the handle LoadLibrary gives for the
// library it lies in (a library may register its resources under it while
// it loads), or the program's module for an address of the program; null
// for an address of no module.
WINPORT_API HMODULE ModuleOfAddress(const void* address);

// "linklayer" -> "liblinklayer.so": the file name of a library of the tree.
WINPORT_API std::string LibraryFileName(const std::string& name);

// Starts a program with an argument list (never through a shell), in
// workFolder when given, detached from this process. The process id, or 0
// when it could not start.
WINPORT_API int64_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workFolder = std::string());
// Starts a program as StartProgram does and hands it bytes (a password)
// privately: they travel through a pipe that only the new process inherits,
// never on its command line or in its environment, and the program takes
// them with TakeHandOver(). At most kMaxHandOver bytes.
constexpr size_t kMaxHandOver = 4096;
WINPORT_API int64_t StartProgramWithHandOver(const std::string& program, const std::vector<std::string>& arguments,
                                             const std::string& workFolder, const std::string& handOver);
// The bytes the starting process handed over, once; nothing when it handed
// over none.
WINPORT_API std::optional<std::string> TakeHandOver();

// Opens a file or an address with the desktop's handler (xdg-open).
// Targets that would read as an option are refused.
WINPORT_API bool OpenWithDesktop(const std::string& target);

// The executable file of a running process ("" when it cannot be read).
WINPORT_API std::string ProcessImageName(DWORD processId);
WINPORT_API bool IsProcessAlive(DWORD processId);

// The arguments of a command line by the original platform's rules:
// blanks separate, double quotes group, backslashes escape only quotes.
WINPORT_API std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// One argument quoted so that SplitCommandLine gives it back unchanged.
WINPORT_API std::string QuoteArgument(const std::string& argument);
// Starts a program with its arguments given as one command line.
WINPORT_API int64_t StartProgramWithCommandLine(const std::string& program, const std::string& commandLine,
                                                const std::string& workFolder = std::string());

// True when length bytes at address can be read by this process. The probe
// never faults, so an object pointer handed in from outside can be checked
// before it is called through.
WINPORT_API bool IsReadableMemory(const void* address, size_t length);

}  // namespace wp
