// The Windows structures that both winport and stkbase speak in (points,
// rectangles, LOGFONT, window placement) and the RGB macro, defined once.
// The including header defines BYTE, WORD, DWORD, LONG and UINT first.
#pragma once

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
