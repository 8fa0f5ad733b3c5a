// INI files with the behaviour of the original profile calls: sections
// and keys without regard to case, defaults, truncation to the buffer,
// integer parsing. The files are in code page 936; the calls take and give
// UTF-8. A write replaces the file atomically.
#pragma once

#include "win_types.h"
#include "winport_export.h"

// With a null section: all section names; with a null key: all key names
// of the section; each ends with a zero and the list with another. A value
// is trimmed and loses one pair of surrounding quotes. Truncation keeps
// whole characters; the result counts the bytes written without the last
// terminator (size - 1, or size - 2 for a list, when cut).
WINPORT_API DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                          char* buffer, DWORD size, const char* file);
// The leading integer of the value (decimal, or hexadecimal after 0x; a
// sign is allowed); 0 when it does not start with one; the default when
// the key is missing.
WINPORT_API UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// A null key removes the section, a null value removes the key; a missing
// file or section is created.
WINPORT_API BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                           const char* file);
