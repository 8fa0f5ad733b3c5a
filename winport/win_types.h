// The scalar types, handles and constants of the Windows vocabulary that the
// ported code is written in. Sizes follow the 32-bit originals where a value
// is stored or sent (DWORD, LONG, HWND are 32 bits); pointer-carrying message
// parameters are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using ULONG = uint32_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;

// A window handle: a 32-bit number, unique on the machine while its window
// lives, printable with "%u".
using HWND = uint32_t;
// Kernel objects (events, mutexes, threads) are opaque numbers looked up in a
// table, so a closed or stale handle fails a call instead of touching freed
// memory.
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr DWORD INFINITE = 0xFFFFFFFFu;

#include "win_structs.h"

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

// Messages the core itself produces or routes.
enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_COPYDATA = 0x004A,
  WM_NCDESTROY = 0x0082,
  WM_TIMER = 0x0113,
  WM_USER = 0x0400,
  WM_APP = 0x8000,
};

// Registered messages are numbered from here, as on the original platform.
constexpr UINT kFirstRegisteredMessage = 0xC000;

struct COPYDATASTRUCT {
  UINT_PTR dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

// PeekMessage options.
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// Error numbers of the last-error slot that the core sets.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_KEY_DELETED = 1018,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_TIMEOUT = 1460,
};
