/*
 * Stateless integer arithmetic that fits lists into an area and pages through them.
 */
#include "list_geometry.h"

int ListColumnCount(int left, int, int right, int) {
  const int n = (right - left) / kListColumnWidth;
  return n < 1 ? 1 : n;
}

int ListRowCount(int, int top, int, int bottom) {
  const int n = (bottom - top - 48) / kListRowHeight;
  return n < 1 ? 1 : n;
}

int ListTopFor(int top, int count, int page, bool pageAligned) {
  int result = top;
  if (top == -1) {
    if (pageAligned) {
      result = 0;
      // A page of no rows would never end the walk: no page then.
      if (page > 0 && page < count)
        for (int d = count; d > page; d -= page) result += page;
    } else {
      result = count - page > 0 ? count - page : 0;
    }
  } else if (top < 0) {
    result = 0;
  }
  return result < count ? result : 0;
}

namespace {
int InList(int p, int n) { return p < 0 || p >= n ? -1 : p; }
}  // namespace

int ListPagedUp(int p, int n, int page) {
  if (p == 0) return 0;
  // With 45 records and pages of 20 the end state becomes 40, so one page back is 20.
  if (p == -1) p = ListTopFor(-1, n, page, true);
  return InList(p - page, n);
}

int ListPagedDown(int p, int n, int page) {
  if (p == -1) return -1;
  return InList(p + page, n);
}
