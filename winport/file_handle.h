// Files opened as handles, for the code that hands an open file to another
// module (the drawing tools read and write their lines at the position of
// the file they are given). A file handle is closed with CloseHandle
// (sync.h), like every kernel handle.
#pragma once

#include "win_types.h"
#include "winport_export.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));

enum : DWORD {
  GENERIC_READ = 0x80000000u,
  GENERIC_WRITE = 0x40000000u,
  FILE_SHARE_READ = 1,
  FILE_SHARE_WRITE = 2,
  FILE_SHARE_DELETE = 4,
  // What to do with the path.
  CREATE_NEW = 1,
  CREATE_ALWAYS = 2,
  OPEN_EXISTING = 3,
  OPEN_ALWAYS = 4,
  TRUNCATE_EXISTING = 5,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  // Where a move counts from.
  FILE_BEGIN = 0,
  FILE_CURRENT = 1,
  FILE_END = 2,
  INVALID_SET_FILE_POINTER = 0xFFFFFFFFu,
  ERROR_HANDLE_EOF = 38,
  ERROR_WRITE_FAULT = 29,
  ERROR_NEGATIVE_SEEK = 131,
};

struct SECURITY_ATTRIBUTES;

// The sharing mode is accepted and not enforced (POSIX files are shared).
// INVALID_HANDLE_VALUE on failure, with the reason in the last error.
WINPORT_API HANDLE CreateFile(const char* path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                              DWORD disposition, DWORD flags, HANDLE templateFile);
// FALSE on an error. Reading at the end succeeds with 0 bytes read.
WINPORT_API BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
// Writes everything or fails; a failure (or a short write) is remembered by
// the handle until it is closed (see FileWriteFailed).
WINPORT_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void* overlapped);
// The file's bytes to the disk; FALSE (and remembered as a failed write)
// when the disk refuses.
WINPORT_API BOOL FlushFileBuffers(HANDLE file);
// The new position's low 32 bits (the high ones in *distanceHigh when
// given), or INVALID_SET_FILE_POINTER with the reason in the last error.
WINPORT_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);

namespace wp {
// Whether any write through the handle failed since it was opened: code
// that hands its file to a writer which reports nothing learns here that
// the file is not whole. A handle that is not an open file counts as failed.
WINPORT_API bool FileWriteFailed(HANDLE file);
}  // namespace wp
