/*
 * Looks up fund-behaviour records through the shared binary search, with a comparator for the date
 * and one for the time, and weighs the amounts of a record. The caller keeps the records sorted by
 * the field that is searched; the searches do not check it. A found record is copied to the
 * caller, so it does not depend on the array afterwards.
 */
#include "lt_records.h"

#include "binary_search.h"

namespace {

int CompareDate(const void* key, const void* element) {
  // The key is a bare uint32_t, not a record, so callers pass the address of the date or time
  // itself.
  const uint32_t k = *static_cast<const uint32_t*>(key);
  const uint32_t e = static_cast<const SQuillCjData*>(element)->m_dwDate;
  return k < e ? -1 : k == e ? 0 : 1;
}

int CompareTime(const void* key, const void* element) {
  const uint32_t k = *static_cast<const uint32_t*>(key);
  const uint32_t e = static_cast<const SQuillCjData*>(element)->m_dwTime;
  return k < e ? -1 : k == e ? 0 : 1;
}

}  // namespace

bool FindLtDataExact(const SQuillCjData* records, int count, uint32_t date, SQuillCjData* out) {
  int at = 0;
  if (!BinarySearch(records, sizeof(SQuillCjData), count, &date, &at, CompareDate)) return false;
  if (out) *out = records[at];
  return true;
}

bool FindLtDataFloor(const SQuillCjData* records, int count, uint32_t time, SQuillCjData* out) {
  int at = 0;
  // On a miss, at is the index of the first later record, so the one before it is in force. At
  // index 0 there is no earlier record.
  if (!BinarySearch(records, sizeof(SQuillCjData), count, &time, &at, CompareTime)) {
    if (at <= 0) return false;
    --at;
  }
  if (out) *out = records[at];
  return true;
}

// Either result pointer may be null. With g1 = 100 and w[0] = 0.5, column 10 gives a = 100 * 0.5 *
// 0.1 = 5.
bool CalcLtRatio(const SQuillCjData& r, int column, float* a, float* b, const float w[6]) {
  const float g1 = float(r.m_nValues[0]), g2 = float(r.m_nValues[1]), g3 = float(r.m_nValues[2]);
  const float h1 = float(r.m_nValues[3]), h2 = float(r.m_nValues[4]), h3 = float(r.m_nValues[5]);
  float x = 0, y = 0;
  bool known = true;
  switch (column) {
    case 9: case 66:
      x = (g3 * w[2] + g2 * w[1] + g1 * w[0]) * 0.1f;
      y = (h3 * w[5] + h2 * w[4] + h1 * w[3]) * 0.1f;
      break;
    case 10: case 67:
      x = g1 * w[0] * 0.1f;
      y = h1 * w[3] * 0.1f;
      break;
    case 11: case 68:
      x = g2 * w[1] * 0.1f;
      y = h2 * w[4] * 0.1f;
      break;
    case 12: case 69:
      x = g3 * w[2] * 0.1f;
      y = h3 * w[5] * 0.1f;
      break;
    default:
      known = false;
      break;
  }
  if (a) *a = x;
  if (b) *b = y;
  return known;
}
