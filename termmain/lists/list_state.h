// The saved state of the quote list: a sequence of tag-length records
// (u8 tag, u16 length, payload; integers little-endian), tags counting down
// from 0xFF:
//
//   0xFF  4  requested list type (i32)      0xFB  n  domain name, n bytes
//   0xFE  4  domain id (i32)                0xFA  4  sort column (i32)
//   0xFD  4  grid top row (i32)             0xF9  1  sort order flag
//   0xFC  4  grid left column (i32)         0xF8  m  column list (below)
//
// The column list holds [0xFF, 4, column count], then one [0xFE, len, entry]
// per column; an entry is [0xFF, 4, variant] and, for the variants that
// take a number of days (5, 3, 11, 30), [0xFE, 4, 1] [0xFD, 4, days].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sp_types.h"

struct SListColumnState {
  DWORD variant = 0;
  bool hasDays = false;
  int days = 0;
};

struct SListViewState {
  int listType = -1;
  int domainId = 0;
  int topRow = 0;
  int leftColumn = 0;
  std::string domainName;  // code page 936 bytes, at most 255
  int sortColumn = -1;
  uint8_t sortOrder = 0;
  std::vector<SListColumnState> columns;
  // Which records a decoded state carried.
  bool hasListType = false, hasDomainId = false, hasTopRow = false, hasLeftColumn = false, hasDomainName = false,
       hasSortColumn = false, hasSortOrder = false, hasColumns = false;
};

// The variants whose column carries a number of days.
bool IsDaysVariant(DWORD variant);

// Writes every record; the bytes written, or -1 when the buffer cannot hold
// them with room to spare (a record must end strictly before size).
int EncodeSListViewState(const SListViewState& state, uint8_t* buffer, int size);

// Reads a state; false for a record that runs past the end, a record of a
// known tag with the wrong length, or a column list that does not read.
// Records of other tags are skipped.
bool DecodeSListViewState(const uint8_t* data, int length, SListViewState* out);
