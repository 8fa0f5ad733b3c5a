/*
 * Works out the fund-flow, crossing and trend figures of a stock and the decisions drawn from
 * them. Stored records are copied out of the stock object under its lock or through its IStockDays
 * interface, then read by byte offset. Closes give moving-average crossings, the crossings'
 * extremes choose where a short fitted line starts, and that line's value at each bar forms the
 * trend series whose percent change the fund decision tests. The trend has two paths, a search for
 * each bar and a single forward walk, which must keep the same arithmetic step for step. The list
 * sort and the technical series stand beside this chain.
 */
#include "flow_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "binary_search.h"
#include "byte_io.h"
#include "chip_cost.h"
#include "stock_objects.h"

namespace {

using quill::LoadU32LE;
using quill::LoadU64LE;

int64_t LoadI64(const uint8_t* p) { return int64_t(LoadU64LE(p)); }
int32_t LoadI32(const uint8_t* p) { return int32_t(LoadU32LE(p)); }

// Net of a fund-flow class: the buy amount at byte 12 of its block less
// the sell amount at byte 32.
int64_t ClassNet(const uint8_t* record, int k) {
  // Blocks are 40 bytes long and start at byte 12, so class 6 starts at byte 252, with its buy
  // amount at 264 and its sell amount at 284.
  const uint8_t* block = record + 12 + 40 * k;
  return LoadI64(block + 12) - LoadI64(block + 32);
}

std::vector<uint8_t> CopyRecords(IStockObject* stock, int kind, size_t size, int* count) {
  *count = 0;
  if (!stock) return {};
  int n = 0;
  // LoadData hands out a pointer into the stock's data, so the lock is held until the bytes are
  // copied; the caller then reads its own copy without it.
  CStockLockGuard hold(stock);
  const void* data = stock->LoadData(kind, int(size), &n);
  if (!data || n <= 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  *count = n;
  return std::vector<uint8_t>(bytes, bytes + size_t(n) * size);
}

// Searching from the last record backward, the index of the first one
// dated on or before the date, when it is dated exactly that date; -1
// otherwise.
int RecordDatedExactly(const std::vector<uint8_t>& records, size_t size, int count, uint32_t date) {
  for (int i = count - 1; i >= 0; --i) {
    const uint32_t d = LoadU32LE(records.data() + size_t(i) * size + 4);
    // Relies on dates rising through the records. With 5, 8 and 12 stored, a search for 10 passes
    // 12 and stops at 8 with -1, without looking further back.
    if (d <= date) return d == date ? i : -1;
  }
  return -1;
}

// A missing object or bar reads as a close of 0, which callers that divide by a close test for
// first.
float CloseOf(IKDataObject* k, int index) {
  const kdata_t* bar = k ? k->ElementAt(index) : nullptr;
  return bar ? bar->m_fClose : 0.0f;
}

// Pair p fills the lists 2p and 2p + 1 of a cross table. The pairs go from short to long periods,
// and FindTrendAnchors relies on that order; lookBack is how many bars before a crossing are
// searched for its extreme.
constexpr struct {
  int shortPeriod, longPeriod, lookBack;
} kPairs[4] = {{5, 10, 10}, {6, 12, 6}, {7, 14, 7}, {20, 40, 20}};

// The key is a bare date and the element a whole record, so the two arguments cannot change
// places.
int CompareCrossDate(const void* key, const void* element) {
  const uint32_t d = *static_cast<const uint32_t*>(key);
  const uint32_t e = static_cast<const CrossingRecord*>(element)->crossDate;
  return d < e ? -1 : d == e ? 0 : 1;
}

// The fitting matrix of a small degree stays on the stack.
constexpr int kStackDegree = 7;
constexpr int kStackPoints = 32;

}  // namespace

std::vector<uint8_t> CopyStoredRecords(IStockObject* stock, int kind, size_t size, int* count) {
  return CopyRecords(stock, kind, size, count);
}

std::vector<uint8_t> CopyLastStoredRecords(IStockObject* stock, int kind, size_t size, uint32_t toDate, int last,
                                           int* count) {
  *count = 0;
  void* face = nullptr;
  // Without the interface all the stored records are copied, so the result may hold more than last
  // records and some later than toDate. Callers therefore still check the dates themselves.
  if (!stock || stock->QueryInterface(IID_IStockDays, &face) != S_OK || !face)
    return CopyRecords(stock, kind, size, count);
  auto* days = static_cast<IStockDays*>(face);
  // Room for the full number asked for, since CopyLastRecords writes straight into it; it is cut
  // afterwards to what was delivered, and a negative count becomes 0.
  std::vector<uint8_t> out(size * size_t(std::max(last, 0)));
  const int n = last > 0 ? days->CopyLastRecords(kind, int(size), toDate, last, out.data()) : 0;
  days->Release();
  out.resize(size * size_t(std::max(n, 0)));
  *count = std::max(n, 0);
  return out;
}

// Gives null when the stock does not offer IStockDays. The interface is released here, before the
// bars are handed on.
IKDataObject* CopyDayBarsFrom(IStockObject* stock, uint32_t date, int before) {
  void* face = nullptr;
  if (!stock || stock->QueryInterface(IID_IStockDays, &face) != S_OK || !face) return nullptr;
  auto* days = static_cast<IStockDays*>(face);
  IKDataObject* k = days->CopyDayKDataFrom(date, before);
  days->Release();
  return k;
}

// Types 1 and 2 split the default figure: class 6 alone, and classes 0 and 1 less class 6, so the
// two add up to it. Type 4, which the board rows pass, takes the default branch. The sum is made
// in 64-bit integers and turned into a double only at the end.
double CalcFundFlowAmount(const uint8_t* record, int type) {
  if (!record) return 0;
  int64_t sum;
  switch (type) {
    case 1:
      sum = ClassNet(record, 6);
      break;
    case 2:
      sum = ClassNet(record, 0) + ClassNet(record, 1) - ClassNet(record, 6);
      break;
    case 3:
      sum = ClassNet(record, 2) + ClassNet(record, 3);
      break;
    default:
      sum = ClassNet(record, 0) + ClassNet(record, 1);
      break;
  }
  return double(sum);
}

// ---- the lists' sort ----------------------------------------------------------

namespace {

// What one sort needs at every depth: the array as raw bytes, the callbacks with their user
// pointer, and room for one element while two change places.
struct SortJob {
  uint8_t* base;
  size_t size;
  SortCompare compare;
  void* user;
  SortSwapNotice onSwap;
  uint8_t* scratch;

  uint8_t* At(int i) const { return base + size_t(i) * size; }
  int Compare(int a, int b) const { return compare(At(a), At(b), user); }
  void Swap(int a, int b) const {
    std::memcpy(scratch, At(a), size);
    std::memcpy(At(a), At(b), size);
    std::memcpy(At(b), scratch, size);
  }

  // Splits lo..hi around the middle element, scanning from both ends and swapping what stands on
  // the wrong side. The pivot is known by its index m and not copied, and each scan stops when it
  // reaches m.
  int Partition(int lo, int hi) const {
    int m = (lo + hi) / 2;
    int i = lo - 1;
    int j = hi + 1;
    for (;;) {
      --j;
      while (j != m && Compare(j, m) > 0) --j;
      ++i;
      while (i != m && Compare(i, m) < 0) ++i;
      // The result is never hi: the caller sorts lo..p next, and with p equal to hi it would be
      // given the same range again without end.
      if (i >= j) return j == hi ? j - 1 : j;
      Swap(i, j);
      // Told after the bytes have moved, with indices counted from the array's start, so that the
      // caller can move along whatever it keeps beside the elements.
      if (onSwap) onSwap(i, j, user);
      // The pivot is read where it now lies.
      if (m == i) {
        m = j;
      } else if (m == j) {
        // With the pivot at 6, a swap of 2 and 6 carries it to 2; left at 6, m would name another
        // element and the later comparisons would use a wrong pivot.
        m = i;
      }
    }
  }

  void Sort(int lo, int hi) const {
    // Thirteen elements or more are partitioned, the left part by recursion and the right part by
    // going round the loop; twelve or fewer are sorted by plain exchanges.
    while (hi - lo >= 12) {
      const int p = Partition(lo, hi);
      Sort(lo, p);
      lo = p + 1;
    }
    for (int b = lo; b < hi; ++b) {
      for (int j = b + 1; j <= hi; ++j) {
        if (Compare(b, j) > 0) {
          Swap(b, j);
          if (onSwap) onSwap(b, j, user);
        }
      }
    }
  }
};

}  // namespace

// Does nothing for a null array, fewer than two elements, a zero size or no comparison. Elements
// are moved as raw bytes, so they must bear being copied that way, and equal elements may change
// their order.
void QuickSortByCallback(void* base, int count, size_t size, SortCompare compare, void* user,
                         SortSwapNotice onSwap) {
  if (!base || count < 2 || size == 0 || !compare) return;
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[size]);
  const SortJob job{static_cast<uint8_t*>(base), size, compare, user, onSwap, scratch.get()};
  job.Sort(0, count - 1);
}

// ---- moving-average crossings -----------------------------------------------

namespace {

// The crossings of n bars' closes read through close(i) and dated by
// date(i).
template <class Close, class Date>
void ScanCrossingsOf(int n, const Close& close, const Date& date, int s, int l, int w,
                     std::vector<CrossingRecord>& out) {
  out.clear();
  if (s <= 0 || l <= 0 || w <= 0) return;
  float sumShort = 0, sumLong = 0, previous = 0;
  for (int i = 0; i < n; ++i) {
    const float c = close(i);
    sumShort += c;
    // Keeps the sum over the last s closes: at bar 5 with s = 5 the close of bar 0 leaves as that
    // of bar 5 comes in.
    if (i >= s) sumShort -= close(i - s);
    sumLong += c;
    if (i >= l) sumLong -= close(i - l);
    // The first bars average what there is: bar 2 with s = 5 divides by 3.
    const float shortAverage = sumShort / float(std::min(i + 1, s));
    const float longAverage = sumLong / float(std::min(i + 1, l));
    const float d = shortAverage - longAverage;
    if (i > 0) {
      const int b = std::max(i - w, 0);
      // A crossing needs strictly opposite signs on neighbouring bars. A difference of exactly 0
      // counts as neither side, so a change from plus to minus through a 0 bar is not recorded.
      const bool down = d < 0 && previous > 0;
      const bool up = !down && d > 0 && previous < 0;
      if (down || up) {
        // The highest close for a downward crossing, the lowest for an upward one, over at most w
        // bars before the crossing and the crossing bar itself. The comparison is strict, so the
        // earliest of equal closes stays.
        int extreme = b;
        for (int j = b + 1; j <= i; ++j) {
          const float cj = close(j);
          if (down ? cj > close(extreme) : cj < close(extreme)) extreme = j;
        }
        // Direction 1 is downward and 0 upward. The close is stored in hundredths with the rest
        // cut off, 12.5 as 1250.
        out.push_back({date(extreme), date(i), down ? 1 : 0, int32_t(close(extreme) * 100.0f)});
      }
    }
    previous = d;
  }
}

template <class Close, class Date>
void BuildCrossTableOf(int n, const Close& close, const Date& date, CrossTable& table) {
  for (auto& list : table.lists) list.clear();
  std::vector<CrossingRecord> found;
  for (int p = 0; p < 4; ++p) {
    ScanCrossingsOf(n, close, date, kPairs[p].shortPeriod, kPairs[p].longPeriod, kPairs[p].lookBack, found);
    // Downward crossings go to the even list and upward ones to the odd: pair 2, with periods 7
    // and 14, fills lists 4 and 5.
    for (const CrossingRecord& r : found) table.lists[2 * p + (r.direction == 1 ? 0 : 1)].push_back(r);
    for (int side = 0; side < 2; ++side) {
      auto& list = table.lists[2 * p + side];
      // Both the binary search and the forward walk need rising crossing dates. The sort is
      // stable, so crossings of equal date stay in bar order.
      std::stable_sort(list.begin(), list.end(),
                       [](const CrossingRecord& a, const CrossingRecord& b) { return a.crossDate < b.crossDate; });
    }
  }
}

}  // namespace

void ScanMACrossings(IKDataObject* k, int s, int l, int w, std::vector<CrossingRecord>& out) {
  out.clear();
  if (!k) return;
  ScanCrossingsOf(
      k->GetSize(), [k](int i) { return CloseOf(k, i); }, [k](int i) { return k->GetDate(i); }, s, l, w, out);
}

void BuildCrossTable(IKDataObject* k, CrossTable& table) {
  if (!k) {
    // Emptied and not left alone, so that a table used before does not keep another stock's
    // crossings.
    for (auto& list : table.lists) list.clear();
    return;
  }
  BuildCrossTableOf(
      k->GetSize(), [k](int i) { return CloseOf(k, i); }, [k](int i) { return k->GetDate(i); }, table);
}

// Gives the extreme's date for the list's crossing on the bar's date or the last one before it.
// The result is 64 bits wide so that -1 stays apart from every 32-bit date.
int64_t FindCrossExtremeDate(IKDataObject* k, int index, int list, const CrossTable& table) {
  if (!k || index == -1 || list < 0 || list > 7) return -1;
  const uint32_t date = k->GetDate(index);
  const auto& records = table.lists[list];
  int position = 0;
  if (BinarySearch(records.data(), sizeof(CrossingRecord), int(records.size()), &date, &position,
                   &CompareCrossDate)) {
    return records[size_t(position)].extremeDate;
  }
  // Without an exact match, position is taken as the place where the date would go. For crossings
  // on 10, 20 and 30 and a date of 25 it is 2, and record 1, dated 20, is used.
  return position > 0 ? int64_t(records[size_t(position - 1)].extremeDate) : -1;
}

// Tries the pairs from short to long and stops at the first whose two extremes lie more than 30
// percent apart, or where one side has no crossing. The dates of the last pair tried are what the
// caller gets, so one of them, or both, may be -1.
int64_t FindTrendAnchors(IKDataObject* k, int index, int64_t* down, int64_t* up, const CrossTable& table) {
  int64_t dd = -1, du = -1;
  for (int p = 0; p < 4; ++p) {
    dd = FindCrossExtremeDate(k, index, 2 * p, table);
    du = FindCrossExtremeDate(k, index, 2 * p + 1, table);
    if (dd == -1 || du == -1) break;
    const int a = k->GetAboutIndexByDate(uint32_t(dd));
    const int b = k->GetAboutIndexByDate(uint32_t(du));
    const float c0 = CloseOf(k, std::min(a, b));
    const float c1 = CloseOf(k, std::max(a, b));
    if (c0 > 0) {
      // The move is measured from the earlier extreme to the later: from 10 to 13.5 is 0.35 and
      // ends the search, from 10 to 12 is 0.2 and leads on to the next pair.
      const float move = (c1 - c0) / c0;
      if (move > 0.3f || move < -0.3f) break;
    }
  }
  if (down) *down = dd;
  if (up) *up = du;
  return du;
}

// ---- the fitted trend ------------------------------------------------------------

namespace {

// The coefficients of degree d from the normal equations' matrix a (d + 1
// rows of d + 2 columns, the sums of y last): elimination in single
// precision, a vanishing pivot giving 0, substitution in extended
// precision.
void SolveNormalEquations(float* a, int d, float* coefficients) {
  const int cols = d + 2;
  auto at = [a, cols](int r, int c) -> float& { return a[r * cols + c]; };
  bool stopped = false;
  for (int c = 0; c < d && !stopped; ++c) {
    for (int r = c + 1; r <= d; ++r) {
      // Rows are exchanged only when the pivot is exactly 0. If the whole column below is 0 as
      // well, elimination ends here and the substitution deals with the missing pivot.
      if (at(c, c) == 0) {
        int k = c + 1;
        while (k <= d && at(k, c) == 0) ++k;
        if (k > d) {
          stopped = true;
          break;
        }
        for (int col = 0; col < cols; ++col) std::swap(at(k, col), at(c, col));
      }
      const float factor = at(r, c) / at(c, c);
      for (int col = c; col < cols; ++col) {
        float v = at(r, col) - factor * at(c, col);
        // Rounding residue is set to 0 so that a dependent row shows up as a vanishing pivot
        // instead of giving a huge coefficient.
        if (std::fabs(v) <= 0.00001f) v = 0;
        at(r, col) = v;
      }
    }
  }
  // Runs from the highest power down, since each coefficient needs those above it.
  for (int r = d; r >= 0; --r) {
    long double s = at(r, d + 1);
    for (int j = r + 1; j <= d; ++j) s -= (long double)(at(r, j)) * coefficients[j];
    // For the single point (4, 10) and degree 1 the second row becomes all zeros, so the slope is
    // 0 and the constant 10: a level line through the point.
    coefficients[r] = std::fabs(at(r, r)) >= 0.00001f ? float(s / at(r, r)) : 0.0f;
  }
}

}  // namespace

// Replaces each point's y by the fitted value and leaves x as it is. The coefficients array must
// hold d + 1 entries, constant first.
void PolyFit(FitPoint* points, int m, int d, float* coefficients) {
  if (d < 0 || !coefficients) return;
  // With no points all sums are 0, and the solver then gives zero for every coefficient.
  if (m < 0 || !points) m = 0;
  const int rows = d + 1, cols = d + 2;
  float stackMatrix[(kStackDegree + 1) * (kStackDegree + 2)];
  std::vector<float> heapMatrix;
  float* a = stackMatrix;
  // The stack matrix has room up to degree 7; higher degrees take theirs from the heap.
  if (d > kStackDegree) {
    heapMatrix.resize(size_t(rows) * size_t(cols));
    a = heapMatrix.data();
  }
  auto at = [a, cols](int r, int c) -> float& { return a[r * cols + c]; };
  // x^p, single precision.
  auto power = [](float x, int p) {
    float v = 1;
    for (int i = 0; i < p; ++i) v *= x;
    return v;
  };
  if (d == 1) {
    // A line: the same six sums, each over the points in the same order,
    // made in one pass.
    long double s00 = 0, s01 = 0, s10 = 0, s11 = 0, s0y = 0, s1y = 0;
    for (int i = 0; i < m; ++i) {
      const float p0 = power(points[i].x, 0), p1 = power(points[i].x, 1), y = points[i].y;
      s00 += (long double)(p0) * p0;
      s01 += (long double)(p0) * p1;
      s10 += (long double)(p1) * p0;
      s11 += (long double)(p1) * p1;
      s0y += (long double)(p0) * y;
      s1y += (long double)(p1) * y;
    }
    // The sums are gathered in extended precision and rounded to float once, here. ExactLineSums
    // has to arrive at the same six floats.
    at(0, 0) = float(s00), at(0, 1) = float(s01), at(0, 2) = float(s0y);
    at(1, 0) = float(s10), at(1, 1) = float(s11), at(1, 2) = float(s1y);
  } else {
    for (int p = 0; p < rows; ++p) {
      for (int q = 0; q < rows; ++q) {
        long double sum = 0;
        for (int i = 0; i < m; ++i) sum += (long double)(power(points[i].x, p)) * power(points[i].x, q);
        at(p, q) = float(sum);
      }
      long double sum = 0;
      for (int i = 0; i < m; ++i) sum += (long double)(power(points[i].x, p)) * points[i].y;
      at(p, d + 1) = float(sum);
    }
  }
  SolveNormalEquations(a, d, coefficients);
  // Powers are built up by multiplication in float. TrendBars::FittedClose repeats these steps for
  // one point, so a change here must be made there too.
  for (int i = 0; i < m; ++i) {
    float y = coefficients[0];
    float xp = 1;
    for (int p = 1; p <= d; ++p) {
      xp *= points[i].x;
      y += coefficients[p] * xp;
    }
    points[i].y = y;
  }
}

void PolyFit(std::vector<FitPoint>& points, int d, std::vector<float>& coefficients) {
  // A negative degree leaves the coefficients empty and the points untouched.
  coefficients.assign(size_t(std::max(d + 1, 0)), 0.0f);
  if (d < 0) return;
  PolyFit(points.data(), int(points.size()), d, coefficients.data());
}

namespace {

// The points of FitRecentCloses into a buffer of capacity entries; their
// count.
int CollectCloses(int n, int count, IKDataObject* k, FitPoint* out, int capacity) {
  const int size = k->GetSize();
  // A start past the end is moved back to the last bar.
  if (size < n) n = size - 1;
  int m = 0;
  // Goes from the newest bar back, so out[0] is the bar asked for when that one exists. A missing
  // bar uses up one of the count steps without giving a point, which is how callers notice a gap.
  for (int t = 0; t < count && n >= 0 && m < capacity; ++t, --n) {
    if (const kdata_t* bar = k->ElementAt(n)) out[m++] = {float(n), bar->m_fClose};
  }
  return m;
}

}  // namespace

void FitRecentCloses(int last, int count, int degree, IKDataObject* k, std::vector<float>& coefficients,
                     std::vector<FitPoint>& points) {
  // Without bars both outputs keep what they held.
  if (!k) return;
  coefficients.clear();
  points.assign(size_t(std::max(count, 0)), FitPoint{0, 0});
  // The buffer is first sized for count points and then cut to those found.
  points.resize(size_t(CollectCloses(last, count, k, points.data(), int(points.size()))));
  PolyFit(points, degree, coefficients);
}

float FittedCloseAt(IKDataObject* k, int a, int b, int degree) {
  const int count = b - a + 1;
  if (k && count >= 1 && degree >= 0) {
    // Short fits of low degree avoid the heap. Both branches collect the same points and run the
    // same fit, so the limits affect speed and not the result.
    if (count <= kStackPoints && degree <= kStackDegree) {
      FitPoint points[kStackPoints];
      float coefficients[kStackDegree + 1];
      const int m = CollectCloses(b, count, k, points, kStackPoints);
      PolyFit(points, m, degree, coefficients);
      // Entry 0 is bar b only if no bar was missing; with fewer points than asked for, the plain
      // close of b is returned instead.
      if (m >= count) return points[0].y;
    } else {
      std::vector<float> coefficients;
      std::vector<FitPoint> points;
      FitRecentCloses(b, count, degree, k, coefficients, points);
      if (int(points.size()) >= count) return points[0].y;
    }
  }
  return CloseOf(k, b);
}

// The value at bar i of a straight line fitted to the closes from a start bar s up to i. The start
// is the later of the two anchor extremes, the single one if only one was found, or else 15 bars
// back.
float TrendValueAt(IKDataObject* k, int i, const CrossTable& table) {
  if (!k) return 0;
  int64_t down = -1, up = -1;
  FindTrendAnchors(k, i, &down, &up, table);
  int s;
  if (down == -1 && up == -1) {
    s = std::max(i - 15, 0);
  } else if (down == -1 || up == -1) {
    s = k->GetAboutIndexByDate(uint32_t(down == -1 ? up : down));
  } else {
    s = k->GetAboutIndexByDate(uint32_t(std::max(down, up)));
  }
  // At most 15 bars enter the fit: for i = 100 and s = 60 the start moves to 86.
  if (i - s + 1 > 15) s = i - 14;
  // When the extreme is the bar itself there is no line to fit, so its close stands.
  if (s == i) return CloseOf(k, i);
  return FittedCloseAt(k, s, i, 1);
}

namespace {

// A stock's bars as the trend reads them, copied once: the dates rising
// and every bar there. The trend of the whole series then walks the
// crossing lists instead of searching them for each bar, with the same
// values and the same arithmetic.
struct TrendBars {
  std::vector<uint32_t> dates;
  std::vector<float> closes;

  // Returns false for a missing bar or for dates that do not strictly rise. AboutIndex and the
  // forward walk depend on both, so the caller must then take the path that searches for each bar.
  bool Load(IKDataObject* k) {
    const int size = k->GetSize();
    dates.resize(size_t(size));
    closes.resize(size_t(size));
    for (int i = 0; i < size; ++i) {
      const kdata_t* bar = k->ElementAt(i);
      if (!bar) return false;
      dates[size_t(i)] = k->GetDate(i);
      closes[size_t(i)] = bar->m_fClose;
      if (i > 0 && dates[size_t(i)] <= dates[size_t(i - 1)]) return false;
    }
    return true;
  }
  // As GetAboutIndexByDate: the first bar on or after the date, the last
  // bar past the end.
  int AboutIndex(uint32_t date) const {
    // A binary search over the dates, valid because Load accepted only rising ones.
    const int i = int(std::lower_bound(dates.begin(), dates.end(), date) - dates.begin());
    return std::min(i, int(dates.size()) - 1);
  }
  // As FittedCloseAt of degree 1 over at most kStackPoints bars: the line
  // through bar b back to bar a at bar b.
  float FittedClose(int a, int b) const {
    const int count = b - a + 1;
    if (count < 1) return closes[size_t(b)];
    float coefficients[2];
    float matrix[6];
    // The quick way is taken only where its sums are proved equal to those of the full fit;
    // otherwise the points go through PolyFit.
    if (ExactLineSums(a, b, matrix)) {
      SolveNormalEquations(matrix, 1, coefficients);
      float y = coefficients[0];
      // The same multiplications and additions, in the same order, as PolyFit's evaluation loop,
      // so the rounding comes out alike.
      float xp = 1;
      xp *= float(b);
      y += coefficients[1] * xp;
      return y;
    }
    FitPoint points[kStackPoints];
    for (int t = 0; t < count; ++t) points[t] = {float(b - t), closes[size_t(b - t)]};
    PolyFit(points, count, 1, coefficients);
    return points[0].y;
  }
  // The normal equations of the line through bars a..b (x the bar, y the
  // close) where their sums come out exact in double precision, and so
  // equal to the extended-precision sums of the fit: at most 15 bars, and
  // closes close enough in size. Every close is a multiple of
  // 2^(low - 150) and below 2^(high - 126), x below 2^xbits, so the sums
  // of x times the close stay below 2^(4 + xbits + high - 126), within the
  // 53 bits above 2^(low - 150) while high - low <= 25 - xbits.
  bool ExactLineSums(int a, int b, float* matrix) const {
    const int count = b - a + 1;
    if (count > 15 || a < 0) return false;
    int xbits = 0;
    while (xbits < 31 && (b >> xbits) != 0) ++xbits;
    // PolyFit holds x as a float, which has 24 bits for a whole number; a larger bar index could
    // be rounded there but not here.
    if (xbits > 24) return false;
    int low = 255, high = 0;
    for (int j = a; j <= b; ++j) {
      uint32_t bits;
      std::memcpy(&bits, &closes[size_t(j)], sizeof bits);
      // A close of 0 adds nothing to the sums and must not pull the lowest exponent down.
      if ((bits & 0x7FFFFFFFu) == 0) continue;
      const int e = int((bits >> 23) & 0xFFu);
      // Subnormal numbers, infinities and NaN do not follow the exponent reckoning above.
      if (e == 0 || e == 255) return false;
      low = std::min(low, e);
      high = std::max(high, e);
    }
    // For b = 1000 xbits is 10, so the closes' exponents may differ by at most 15.
    if (high - low > 25 - xbits) return false;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int t = 0; t < count; ++t) {
      const double x = double(b - t), y = double(closes[size_t(b - t)]);
      sx += x;
      sxx += x * x;
      sy += y;
      sxy += x * y;
    }
    matrix[0] = float(count), matrix[1] = float(sx), matrix[2] = float(sy);
    matrix[3] = float(sx), matrix[4] = float(sxx), matrix[5] = float(sxy);
    return true;
  }
};

// The crossing lists of the bars with the bar of each crossing's extreme
// (AboutIndex of its date), and where the walk over each list stands.
struct TrendWalk {
  // Built once from the loaded bars. extremeBar runs parallel to the table's lists, and walked
  // counts, for each list, the crossings already passed.
  CrossTable table;
  std::vector<int> extremeBar[8];
  size_t walked[8] = {};

  explicit TrendWalk(const TrendBars& bars) {
    BuildCrossTableOf(
        int(bars.dates.size()), [&](int i) { return bars.closes[size_t(i)]; },
        [&](int i) { return bars.dates[size_t(i)]; }, table);
    for (int list = 0; list < 8; ++list) {
      extremeBar[list].reserve(table.lists[list].size());
      for (const CrossingRecord& r : table.lists[list]) extremeBar[list].push_back(bars.AboutIndex(r.extremeDate));
    }
  }
};

// TrendValueAt for bar i of bars whose walk stands at the bar before. The
// bar of a later date is never earlier, so the bar of the later of two
// extremes is the later of their bars.
float WalkedTrendValue(const TrendBars& bars, int i, TrendWalk& walk) {
  const uint32_t date = bars.dates[size_t(i)];
  // The bar of the extreme of the list's crossing on or last before the
  // date; -1 without one.
  auto extreme = [&](int list) -> int {
    const auto& records = walk.table.lists[list];
    // This position only moves forward, so bars must be asked for in rising order. A list not
    // reached because an earlier pair ended the search stays behind and catches up when it is next
    // asked for.
    size_t& at = walk.walked[list];
    while (at < records.size() && records[at].crossDate <= date) ++at;
    return at > 0 ? walk.extremeBar[list][at - 1] : -1;
  };
  int dd = -1, du = -1;
  // The same stopping rules as FindTrendAnchors, on bar indices in place of dates. The two must
  // change together, or the trend would depend on which path was taken.
  for (int p = 0; p < 4; ++p) {
    dd = extreme(2 * p);
    du = extreme(2 * p + 1);
    if (dd == -1 || du == -1) break;
    const float c0 = bars.closes[size_t(std::min(dd, du))];
    const float c1 = bars.closes[size_t(std::max(dd, du))];
    if (c0 > 0) {
      const float move = (c1 - c0) / c0;
      if (move > 0.3f || move < -0.3f) break;
    }
  }
  int s;
  if (dd == -1 && du == -1) {
    s = std::max(i - 15, 0);
  } else if (dd == -1 || du == -1) {
    s = dd == -1 ? du : dd;
  } else {
    s = std::max(dd, du);
  }
  if (i - s + 1 > 15) s = i - 14;
  if (s == i) return bars.closes[size_t(i)];
  return bars.FittedClose(s, i);
}

}  // namespace

// Fills one value per bar: the trend, averaged over the last n values when n is above 1. Null or
// empty bars give an empty series.
void BuildTrendSeries(IKDataObject* k, int n, std::vector<float>& out) {
  out.clear();
  if (!k) return;
  const int size = k->GetSize();
  if (size <= 0) return;
  TrendBars bars;
  std::unique_ptr<TrendWalk> walk;
  CrossTable table;
  if (bars.Load(k))
    walk = std::make_unique<TrendWalk>(bars);
  else
    BuildCrossTable(k, table);
  out.assign(size_t(size), 0.0f);
  // The window of the last n values, as a ring.
  std::vector<float> window(size_t(std::max(n, 1)), 0.0f);
  int held = 0, oldest = 0;
  float sum = 0;
  for (int i = 0; i < size; ++i) {
    float v = walk ? WalkedTrendValue(bars, i, *walk) : TrendValueAt(k, i, table);
    if (n > 1) {
      // With n = 5, bar 5 finds the ring full: the value of bar 0 leaves the sum, bar 5 takes its
      // slot, and slot 1 becomes the oldest.
      if (held == n) {
        sum -= window[size_t(oldest)];
        window[size_t(oldest)] = v;
        oldest = (oldest + 1) % n;
      } else {
        window[size_t((oldest + held) % n)] = v;
        ++held;
      }
      sum += v;
      // Divides by the values held so far, so the first n - 1 bars are averaged over fewer.
      v = sum / float(held);
    }
    out[size_t(i)] = v;
  }
}

// The percent change of the trend, averaged over 5 bars, from each bar to the next. The first bar
// and any bar after a trend not above 0 stay at 0; from 10 to 11 gives 10.
void CalcPercentChangeSeries(IKDataObject* k, std::vector<float>& out) {
  out.clear();
  if (!k) return;
  std::vector<float> trend;
  BuildTrendSeries(k, 5, trend);
  if (int(trend.size()) != k->GetSize()) return;
  out.assign(trend.size(), 0.0f);
  for (size_t i = 1; i < trend.size(); ++i)
    if (trend[i - 1] > 0) out[i] = (trend[i] - trend[i - 1]) / trend[i - 1] * 100;
}

float TrendChangeAt(uint32_t date, IKDataObject* k, const std::vector<float>* change) {
  // Without bars there is no bar of the date (and no series to read).
  if (!k || k->GetSize() <= 0) return 0;
  std::vector<float> own;
  // Without a series the whole of it is computed for this one date, so callers asking for several
  // dates should pass theirs.
  if (!change) {
    CalcPercentChangeSeries(k, own);
    change = &own;
  }
  const int i = k->GetAboutIndexByDate(date);
  // The about-index may name a bar of a neighbouring date, so the date is compared again and a day
  // without a bar gives 0.
  if (i < 0 || size_t(i) >= change->size() || k->GetDate(i) != date) return 0;
  return (*change)[size_t(i)];
}

float WindowHigh(IKDataObject* k, int i, int n) {
  if (!k || i < 0 || i >= k->GetSize()) return 0;
  // A length of 0 means every bar from the first up to i.
  if (n == 0) n = i + 1;
  float high = 0;
  for (int j = i; j >= std::max(i - n + 1, 0); --j)
    if (const kdata_t* bar = k->ElementAt(j)) high = std::max(high, bar->m_fHigh);
  return high;
}

float WindowLow(IKDataObject* k, int i, int n) {
  if (!k || i < 0 || i >= k->GetSize()) return 0;
  if (n == 0) n = i + 1;
  // A start value above the prices expected; it is also the result when no bar in the window
  // exists.
  float low = 1e10f;
  for (int j = i; j >= std::max(i - n + 1, 0); --j)
    if (const kdata_t* bar = k->ElementAt(j)) low = std::min(low, bar->m_fLow);
  return low;
}

// ---- the technical decision's series -------------------------------------------

void CTechAnalyzer::BuildIndexRelativeSeries(IStockObject* stock, std::vector<TechSignalRecord>& out,
                                             IStkReceiver* receiver, IKDataObject* k) {
  out.clear();
  if (!k) return;
  const char* code = stock ? stock->GetStockMarketCode() : nullptr;
  IndexMarketSeries wide;
  // Loaded only for codes that have such a series; for the others an empty one goes to
  // BuildDailyChipCost.
  if (IsIndexWithMarketSeries(code)) LoadIndexMarketData(stock, wide, receiver);
  std::vector<ChipCostPoint> chips;
  BuildDailyChipCost(k, code, 13, wide, chips);
  const int size = k->GetSize();
  // The cost points are read by bar index below, so any other number of them leaves the result
  // empty.
  if (int(chips.size()) != size) return;
  out.assign(size_t(size), TechSignalRecord{0, 0, 0, 0, 0, 0});
  // The bars side by side where the object holds them so: WindowLow and
  // WindowHigh over them, bar by bar in the same order.
  const kdata_t* bars = k->GetData();
  auto barAt = [&](int i) { return bars ? bars + i : k->ElementAt(i); };
  auto windowLow = [&](int i) {
    float low = 1e10f;
    for (int j = i; j >= std::max(i - 9 + 1, 0); --j)
      if (const kdata_t* bar = barAt(j)) low = std::min(low, bar->m_fLow);
    return low;
  };
  auto windowHigh = [&](int i) {
    float high = 0;
    for (int j = i; j >= std::max(i - 9 + 1, 0); --j)
      if (const kdata_t* bar = barAt(j)) high = std::max(high, bar->m_fHigh);
    return high;
  };
  float rsv = 0, kv = 0, dv = 0;
  for (int i = 0; i < size; ++i) {
    const float low = windowLow(i);
    const float high = windowHigh(i);
    const kdata_t* bar = barAt(i);
    // A missing bar keeps its all-zero record, and the running values pass over it unchanged.
    if (!bar) continue;
    // In a flat window of nine bars there is no range to divide by, so the last rsv is used again.
    if (high - low > 0.0001f) rsv = (bar->m_fClose - low) / (high - low) * 100;
    // Both averages start from 0 and move half way each bar. With rsv at 80 twice, kv goes 40, 60
    // and dv goes 20, 40.
    kv = (rsv + kv) / 2;
    dv = (dv + kv) / 2;
    TechSignalRecord& r = out[size_t(i)];
    r.date = k->GetDate(i);
    r.k = kv;
    r.d = dv;
    float sum = 0;
    int count = 0;
    // Covers this bar and up to two before it, so r.d has to be stored first.
    for (int j = i; j >= std::max(i - 2, 0); --j, ++count) sum += out[size_t(j)].d;
    r.meanD = sum / float(count);
    // In that example the second bar has a mean of 30 and a dv of 40, which is above 33, so it is
    // a surge; the first bar equals its own mean and is none.
    r.surge = r.d > 1.1f * r.meanD ? 1 : 0;
    // Only a surge with none in the three bars before it may set the bits, so a run of surges
    // marks its first bar alone.
    bool fresh = true;
    for (int j = i - 1; j >= std::max(i - 3, 0); --j)
      if (out[size_t(j)].surge) fresh = false;
    const float p = chips[size_t(i)].profit;
    if (r.surge && fresh) {
      // A profit of -7 sets 0x1, while -10 and below sets 0x10; above -5 neither is set.
      if (p > -10 && p <= -5) r.bits |= 0x1;
      if (p <= -10) r.bits |= 0x10;
    }
  }
  // Bars in date order are in order already.
  auto earlier = [](const TechSignalRecord& a, const TechSignalRecord& b) { return a.date < b.date; };
  if (!std::is_sorted(out.begin(), out.end(), earlier)) std::stable_sort(out.begin(), out.end(), earlier);
}

// ---- the money figures of a day -----------------------------------------------

float CalcFundActionScoreAt(uint32_t date, IStockObject* stock) {
  int count = 0;
  const std::vector<uint8_t> records = CopyLastStoredRecords(stock, 49, kQuillCjSize, date, 1, &count);
  // Asks for the last record up to the date, then accepts it only if it is of that very day; any
  // other day scores 0.
  const int i = RecordDatedExactly(records, kQuillCjSize, count, date);
  if (i < 0) return 0;
  const uint8_t* r = records.data() + size_t(i) * kQuillCjSize;
  const double lift = LoadI32(r + 12), follow = LoadI32(r + 16), bottom = LoadI32(r + 20);
  const double press = LoadI32(r + 24), kill = LoadI32(r + 28), sell = LoadI32(r + 32);
  // Three buying figures less their three selling counterparts, weighted 1, 0.8 and 0.5. With lift
  // 100, follow 50, bottom 20, press 60 and the rest 0 this gives 15 - 6 = 9. The values are
  // doubles, so adding them cannot overflow an int.
  return float(0.1 * (lift + 0.8 * follow + 0.5 * bottom) - 0.1 * (press + 0.8 * kill + 0.5 * sell));
}

float CalcDayFundFlowAt(uint32_t date, IStockObject* stock) {
  int count = 0;
  const std::vector<uint8_t> records = CopyLastStoredRecords(stock, 33, kWav2CjSize, date, 1, &count);
  const int i = RecordDatedExactly(records, kWav2CjSize, count, date);
  if (i < 0) return 0;
  const uint8_t* r = records.data() + size_t(i) * kWav2CjSize;
  // The same sum as the default type of CalcFundFlowAmount, here 0 for a day without a record.
  return float(ClassNet(r, 0) + ClassNet(r, 1));
}

// ---- the fund decision ----------------------------------------------------------

bool CFundAnalyzer::AnalyzeStock(uint32_t t, IStockObject* stock, DecisionResultRecord& r, uint32_t cutOff,
                                 IKDataObject* k) {
  // For callers that already hold the full bars: they serve both for the day's prices and for the
  // trend.
  return AnalyzeStock(t, stock, r, cutOff, k, [k] { return k; });
}

bool CFundAnalyzer::AnalyzeStock(uint32_t t, IStockObject* stock, DecisionResultRecord& r, uint32_t cutOff,
                                 IKDataObject* near, const std::function<IKDataObject*()>& whole) {
  // Filled from here on whatever the outcome, so after a false return the record may still hold
  // prices and flags; only the return value tells whether the stock qualifies.
  r = DecisionResultRecord();
  r.stock = stock;
  if (near) {
    const int b = near->GetAboutIndexByDate(t);
    const kdata_t* bar = b >= 0 && b < near->GetSize() ? near->ElementAt(b) : nullptr;
    if (bar) {
      float base = bar->m_fOpen;
      // The change is measured from the close before, or from the bar's own open when it is the
      // first.
      if (b > 0)
        if (const kdata_t* before = near->ElementAt(b - 1)) base = before->m_fClose;
      r.SetFloat(5, bar->m_fClose);
      r.SetFloat(7, bar->m_fVolume);
      if (base > 0.0001f) r.SetFloat(6, (bar->m_fClose - base) / base * 100);
    }
  }

  // Today and the two days before it at most.
  int count = 0;
  const std::vector<uint8_t> records = CopyLastStoredRecords(stock, 49, kQuillCjSize, t, 3, &count);
  bool hasToday = false;
  float gt = 0, ft = 0, g1 = 0, f1 = 0, g2 = 0, f2 = 0;
  uint32_t d1 = 0;
  int earlier = 0;
  // Walks from the newest record back and ends once two days before t are found, since the copy
  // may hold the stock's whole history.
  for (int i = count - 1; i >= 0 && earlier < 2; --i) {
    const uint8_t* rec = records.data() + size_t(i) * kQuillCjSize;
    const uint32_t date = LoadU32LE(rec + 4);
    if (date > t) continue;
    // g weighs lift against press and f follow against kill, with the factors
    // CalcFundActionScoreAt uses. The suffix t is the day itself, 1 the stored day before it and 2
    // the one before that.
    const float g = float((LoadI32(rec + 12) - LoadI32(rec + 24)) * 0.1);
    const float f = float(0.1 * (0.8 * LoadI32(rec + 16) - 0.8 * LoadI32(rec + 28)));
    if (date == t) {
      hasToday = true;
      gt = g;
      ft = f;
    } else if (earlier++ == 0) {
      d1 = date;
      g1 = g;
      f1 = f;
    } else {
      g2 = g;
      f2 = f;
    }
  }
  // Both tests need two earlier days with records; these are the last two stored, not necessarily
  // neighbouring calendar days.
  if (earlier < 2) return false;

  // The two flags exclude each other: with both pairs of days positive, lift wins and follow stays
  // unset.
  const bool lift = g2 > 0 && g1 > 0;
  const bool follow = !lift && f2 > 0 && f1 > 0;
  r.words[3] = (lift ? DecisionResultRecord::kLiftFlag : 0) | (follow ? DecisionResultRecord::kFollowFlag : 0);

  // The trend's change over the whole series, made once it is needed.
  IKDataObject* k = nullptr;
  std::vector<float> change;
  auto trendChangeAt = [&](uint32_t date) {
    if (!k) {
      // The full series is fetched and worked out only for a stock that passed the fund tests, and
      // then serves both dates.
      k = whole ? whole() : nullptr;
      CalcPercentChangeSeries(k, change);
    }
    return TrendChangeAt(date, k, &change);
  };
  // From the cut-off on the day itself is not required to have a record: the two earlier days and
  // a trend change on d1 that is not negative decide.
  if (t >= cutOff) {
    const bool qualifies = (g2 > lift_ && (lift || follow)) || (f2 > follow_ && follow);
    if (!qualifies) return false;
    r.SetFloat(3, f2);
    r.SetFloat(2, g2);
    const float e = trendChangeAt(d1);
    if (e < 0) return false;
    r.SetFloat(1, e);
    return true;
  }
  if (!hasToday) return false;
  // Before the cut-off the day must confirm what the two earlier days began, gt above 0 for a lift
  // and ft above 0 for a follow, besides the strength asked of the older day.
  const bool qualifies =
      (g2 > lift_ && lift && gt > 0) || (g2 > lift_ && follow && ft > 0) || (f2 > follow_ && follow && ft > 0);
  if (!qualifies) return false;
  const float e1 = trendChangeAt(d1);
  const float e2 = trendChangeAt(t);
  // The trend must not have fallen on d1 and must change at least as much on t: changes of 0.5 and
  // 0.8 pass, 0.8 and 0.5 do not.
  if (e1 < 0 || e1 > e2) return false;
  r.SetFloat(10, CalcFundActionScoreAt(t, stock));
  r.SetFloat(9, CalcDayFundFlowAt(t, stock));
  r.SetFloat(1, e1);
  return true;
}
