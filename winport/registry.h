// The registry stand-in: typed values (string, dword, binary) under key
// paths per root, kept in files under the user's configuration folder.
// Key paths and value names are matched without regard to case and keep
// the case they were created with. Every change is written at once,
// atomically, under a lock shared with the other processes of the user.
#pragma once

#include "win_types.h"
#include "winport_export.h"

struct RegKeyTag;
using HKEY = RegKeyTag*;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002u)))

enum : DWORD {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_BINARY = 3,
  REG_DWORD = 4,
};
enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };
enum : DWORD { REG_OPTION_NON_VOLATILE = 0 };
enum : REGSAM { KEY_QUERY_VALUE = 0x1, KEY_SET_VALUE = 0x2, KEY_CREATE_SUB_KEY = 0x4, KEY_READ = 0x20019,
                KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F };

// Results are ERROR_ codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such
// key or value), ERROR_MORE_DATA (the buffer is short; the size needed is
// returned), ERROR_NO_MORE_ITEMS, ERROR_INVALID_HANDLE, ERROR_KEY_DELETED.
WINPORT_API LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* className, DWORD options,
                                REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
WINPORT_API LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result);
WINPORT_API LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
WINPORT_API LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result);
WINPORT_API LONG RegCloseKey(HKEY key);
// A null or empty name is the key's default value.
WINPORT_API LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                                 DWORD* dataSize);
WINPORT_API LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                               DWORD dataSize);
WINPORT_API LONG RegDeleteValue(HKEY key, const char* name);
// Refused (ERROR_ACCESS_DENIED) while the key has subkeys.
WINPORT_API LONG RegDeleteKey(HKEY key, const char* subKey);
WINPORT_API LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                              BYTE* data, DWORD* dataSize);
WINPORT_API LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                              char* className, DWORD* classSize, void* lastWrite);
// Counts and longest lengths (names without their terminator, data in
// bytes) of the key's subkeys and values; any output may be null.
WINPORT_API LONG RegQueryInfoKey(HKEY key, char* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                                 DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                                 DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptor,
                                 void* lastWrite);
