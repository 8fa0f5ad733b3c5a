// The daily signal records of the sprite shapes (波段精灵, 中线精灵, 价值精灵):
// their order, the lookup of a bar's record and the state a shape reads.
#pragma once

#include <vector>

#include "packet_records.h"
#include "win_types.h"

// Null sorts after everything; dates compare as unsigned numbers.
int CompareSpriteDates(const SWav2ZnData* a, const SWav2ZnData* b);
// Sorts by date and keeps one record of each date.
void SortSpriteRecords(std::vector<SWav2ZnData>& records);
// The record of the date (TRUE). Without one, out is cleared with the date
// set and, after an earlier record, that record's carry bits (20-22).
BOOL FindSpriteRecord(const std::vector<SWav2ZnData>& records, unsigned date, SWav2ZnData* out);
// The state of the shape (bits 5-9, 10-14, 15-19 for shapes 4, 5, 6) is a
// signal when it is 4 or 5; any other shape answers otherwise.
BOOL IsSpriteSignal(int shape, const SWav2ZnData* record, BOOL otherwise);
