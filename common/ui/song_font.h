// The font records the panels and the grid are drawn with.
#pragma once

#include <cstring>

#include "ui_types.h"

// "宋体" as font records hold face names (code page 936 bytes).
inline constexpr char kSongFaceName[] = "\xCB\xCE\xCC\xE5";

// A "宋体" record of the given pixel height and normal weight.
inline LOGFONT SongFontRecord(int height, BYTE charSet, BYTE quality) {
  LOGFONT font{};
  font.lfHeight = height;
  font.lfWeight = 400;
  font.lfCharSet = charSet;
  font.lfQuality = quality;
  std::memcpy(font.lfFaceName, kSongFaceName, sizeof kSongFaceName);
  return font;
}
