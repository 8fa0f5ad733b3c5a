// The handful of Windows scalar types and small structures that the stock
// library's interface speaks in (DWORD dates, BOOL results, COLORREF
// colours, LOGFONT fonts, window placement). winport defines the same names
// with the same underlying types; whichever header comes first wins, and
// the guard keeps the structures from being defined twice.
#pragma once

#include <cstdint>

#ifndef QUILL_WIN_BASIC_TYPES
#define QUILL_WIN_BASIC_TYPES
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t COLORREF;
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#include "win_structs.h"
