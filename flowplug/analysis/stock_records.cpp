/*
 * Loads a stock's dated record series by kind and keeps each as a private copy in ascending date
 * order, which the lookups by date search in halves. CStockRecords::Of fetches a kind on its first
 * request and answers from that copy afterwards.
 */
#include "stock_records.h"

#include <algorithm>
#include <numeric>

#include "byte_io.h"
#include "packet_records.h"
#include "stock_objects.h"

namespace {

// The place in this list is also the index into loaded_ and kinds_, so a new kind needs room
// there, a higher bound in SlotOf and a size in RecordSizeOf.
constexpr int kKinds[5] = {DATAKIND_FUNDFLOW_DAY, DATAKIND_GZPRICE, DATAKIND_WAV2ZN_B, DATAKIND_FUNDACTION_DAY,
                           DATAKIND_QUILLLT_B};

int SlotOf(int kind) {
  for (int i = 0; i < 5; ++i)
    if (kKinds[i] == kind) return i;
  return -1;
}

}  // namespace

CDatedRecords::CDatedRecords(const uint8_t* records, int count, size_t size) : size_(size) {
  // The date fills bytes 4 to 7, so a shorter record can't hold one.
  if (!records || count <= 0 || size < 8) return;
  count_ = count;
  auto dateOf = [&](int i) { return quill::LoadU32LE(records + size_t(i) * size + 4); };
  bool sorted = true;
  for (int i = 1; i < count && sorted; ++i) sorted = dateOf(i - 1) <= dateOf(i);
  if (sorted) {
    bytes_.assign(records, records + size_t(count) * size);
    return;
  }
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices, not records; being stable, it keeps records of one date in their given order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dateOf(a) < dateOf(b); });
  bytes_.resize(size_t(count) * size);
  for (int i = 0; i < count; ++i)
    std::copy_n(records + size_t(order[size_t(i)]) * size, size, bytes_.data() + size_t(i) * size);
}

uint32_t CDatedRecords::DateAt(int index) const { return quill::LoadU32LE(At(index) + 4); }

// index is set even on false, to the first record of a later date or to the count. With dates 3, 5
// and 8, date 6 gives 2, so AtOrBefore answers 1; date 2 gives 0 and AtOrBefore -1.
bool CDatedRecords::Find(uint32_t date, int* index) const {
  int lo = 0, hi = count_;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (DateAt(mid) < date) lo = mid + 1;
    else hi = mid;
  }
  *index = lo;
  return lo < count_ && DateAt(lo) == date;
}

int CDatedRecords::AtOrBefore(uint32_t date) const {
  int i;
  return Find(date, &i) ? i : i - 1;
}

const uint8_t* CDatedRecords::Exact(uint32_t date) const {
  int i;
  return Find(date, &i) ? At(i) : nullptr;
}

size_t CStockRecords::RecordSizeOf(int kind) {
  switch (kind) {
    case DATAKIND_FUNDFLOW_DAY: return sizeof(SWav2CjData);
    case DATAKIND_GZPRICE: return sizeof(SGzPriceData);
    case DATAKIND_WAV2ZN_B: return sizeof(SWav2ZnData);
    case DATAKIND_FUNDACTION_DAY:
    case DATAKIND_QUILLLT_B: return sizeof(SQuillCjData);
    default: return 0;
  }
}

const CDatedRecords& CStockRecords::Of(int kind) {
  static const CDatedRecords kNone;
  const int slot = SlotOf(kind);
  if (slot < 0 || !stock_) return kNone;
  if (!loaded_[slot]) {
    // Set before the load, so an empty series isn't asked for again and later additions need a new
    // CStockRecords.
    loaded_[slot] = true;
    const size_t size = RecordSizeOf(kind);
    int n = 0;
    // The store may refill the series on another thread: copy under its
    // lock, sort outside it.
    std::vector<uint8_t> copy;
    {
      CStockLockGuard hold(stock_);
      const void* data = stock_->LoadData(kind, int(size), &n);
      if (data && n > 0) copy.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size_t(n) * size);
    }
    kinds_[slot] = CDatedRecords(copy.data(), copy.empty() ? 0 : n, size);
  }
  return kinds_[slot];
}
