// The parameter block of a real-time indicator in the minute line window's
// state record, records of the same tag scheme:
//
//   id 3        0xFF len 4 id | 0xFE len 4 = 1 | 0xFD len 4 = days (CLTZSPara)
//   id 9..12    0xFF len 4 id | 0xFE len 4 = 6 | six 0xFD len 4 = weights (CGQZJPara)
//   other 1..12 0xFF len 4 id | 0xFE len 4 = 0              (14 bytes)
//   outside     nothing
#pragma once

#include <cstdint>

#include "ui_types.h"

// The bytes written (0 for an id outside 1..12), or -1 when they do not fit.
int WriteTechParams(DWORD id, uint8_t* buffer, int size);
// TRUE for an empty block (id 0) or one whose records lie inside it and fit
// its id; with apply the parameters go to the profile's indicator
// parameters. *id gets the block's id (0 for none).
BOOL ReadTechParams(const uint8_t* data, int length, BOOL apply, DWORD* id);
