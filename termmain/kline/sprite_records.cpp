/*
 * Keeps daily signal records in date order and answers questions about one day. FindSpriteRecord
 * searches by halves, so the records must first have gone through SortSpriteRecords. The record it
 * fills can then be handed to IsSpriteSignal, which reads one five-bit state from its bits.
 */
#include "sprite_records.h"

#include <algorithm>
#include <cstring>

// Dates are compared, not subtracted, since an unsigned difference would wrap.
int CompareSpriteDates(const SWav2ZnData* a, const SWav2ZnData* b) {
  if (!a) return 1;
  if (!b) return -1;
  if (a->m_dwDate < b->m_dwDate) return -1;
  return a->m_dwDate > b->m_dwDate ? 1 : 0;
}

void SortSpriteRecords(std::vector<SWav2ZnData>& records) {
  // The sort is stable, so of several records with one date the first in the input stays in front
  // and survives the pass below.
  std::stable_sort(records.begin(), records.end(),
                   [](const SWav2ZnData& a, const SWav2ZnData& b) { return CompareSpriteDates(&a, &b) < 0; });
  // Runs from the back, so an erase does not shift the entries still to be visited. Dates 5, 5, 7
  // lose the second 5 at i = 1.
  for (size_t i = records.size(); i-- > 1;)
    if (records[i].m_dwDate == records[i - 1].m_dwDate) records.erase(records.begin() + long(i));
}

BOOL FindSpriteRecord(const std::vector<SWav2ZnData>& records, unsigned date, SWav2ZnData* out) {
  if (!out) return FALSE;
  std::memset(out, 0, sizeof *out);
  out->m_dwDate = date;
  auto it = std::lower_bound(records.begin(), records.end(), date,
                             [](const SWav2ZnData& r, unsigned d) { return r.m_dwDate < d; });
  if (it != records.end() && it->m_dwDate == date) {
    *out = *it;
    return TRUE;
  }
  // Bits 20 to 22 are carried over from the nearest earlier date; before the first record they
  // stay 0.
  if (it != records.begin()) out->m_dwBits = std::prev(it)->m_dwBits & (0x7u << 20);
  return FALSE;
}

BOOL IsSpriteSignal(int shape, const SWav2ZnData* record, BOOL otherwise) {
  if (!record) return otherwise;
  int shift;
  switch (shape) {
    case 4: shift = 5; break;
    case 5: shift = 10; break;
    case 6: shift = 15; break;
    default: return otherwise;
  }
  // Shape 5 with bits 0x1400 gives 0x1400 >> 10 = 5, a signal.
  const unsigned state = (record->m_dwBits >> shift) & 0x1F;
  return state == 4 || state == 5;
}
