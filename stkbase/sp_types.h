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

#ifndef RGB
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#endif

#ifndef QUILL_WIN_STRUCTS
#define QUILL_WIN_STRUCTS
struct POINT {
  LONG x, y;
};
struct RECT {
  LONG left, top, right, bottom;
};

constexpr int LF_FACESIZE = 32;
// Face names are code page 936 bytes, as the original narrow structure.
struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
#endif
