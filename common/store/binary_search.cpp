/*
 * Halves the range between low and high until compare reports a match or the range is empty; then
 * low is the insertion index.
 */
#include "binary_search.h"

int BinarySearch(const void* base, size_t elementSize, int count, const void* key, int* position,
                 BinarySearchCompare compare) {
  int dummy = 0;
  int& pos = position ? *position : dummy;
  pos = 0;
  if (count <= 0 || !base || !compare) return 0;
  const char* bytes = static_cast<const char*>(base);
  int low = 0, high = count;
  while (low != high) {
    const int mid = low + (high - low) / 2;
    pos = mid;
    const int r = compare(key, bytes + size_t(mid) * elementSize);
    if (r == 0) return 1;
    if (r == -1)
      high = mid;
    else
      low = mid + 1;
  }
  // pos still holds the last mid tried, which is one too low when that step went right.
  pos = low;
  return 0;
}
