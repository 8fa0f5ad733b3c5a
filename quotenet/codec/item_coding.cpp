/*
 * Packs list and subscription items into a bit stream and unpacks market data entries from one.
 * Both encoders go through CodeRuns, which groups neighbouring items of one dynamic id and lets a
 * callback write each item against the one before it. The overloads with an output buffer build
 * the whole stream first and then copy it. DecodeMktDataEntries works alone, on a stream of its
 * own layout.
 */
#include "item_coding.h"

#include <cstring>

#include "value_coding.h"

namespace quill::codec {

namespace {

// The items in runs of one dynamic id: the run's length, its id against
// the run before, then its items.
template <class Item, class CodeItem>
void CodeRuns(const Item* items, int count, BitWriter& w, bool signedIds, CodeItem&& codeItem) {
  // Ids 11, 11, 14 become a run of 2 with id 11 against 0, then a run of 1 with id 14 against 11.
  // Only neighbours are joined, so 11, 14, 11 makes three runs.
  uint8_t prevDynId = 0;
  for (int i = 0; i < count;) {
    int end = i + 1;
    while (end < count && items[end].m_nDynId == items[i].m_nDynId) ++end;
    WriteDelta32(end - i, 0, w, kLenMode3, true, false);
    WriteDelta32(items[i].m_nDynId, prevDynId, w, kLenMode1, true, signedIds);
    // The first item of a run gets no prior item and starts from 0. Unsigned differences depend on
    // this: from id 11, stock 900 to id 14, stock 5 the order is still rising, but the stock id
    // falls.
    for (int k = i; k < end; ++k) codeItem(items[k], k > i ? &items[k - 1] : nullptr);
    prevDynId = items[i].m_nDynId;
    i = end;
  }
}

}  // namespace

void WriteListItems(const ListItem* items, int count, BitWriter& w) {
  CodeRuns(items, count, w, true, [&](const ListItem& it, const ListItem* prior) {
    WriteDelta32(int32_t(it.m_dwStockId), prior ? int32_t(prior->m_dwStockId) : 0, w, kLenMode2, true, true);
    WriteDateDelta(it.m_dwFromDate, prior ? prior->m_dwFromDate : 0, w, false, true);
    WriteDelta32(int32_t(it.m_dwFromTime), prior ? int32_t(prior->m_dwFromTime) : 0, w, kLenMode2, false,
                 true);
    // The end has three forms: bit 1 for no end at all, bits 0 1 for the start date without an end
    // time, and bits 0 0 followed by date and time.
    if (it.m_dwToDate == kNoEnd && it.m_dwToTime == kNoEnd) {
      w.WriteValue(1, 1);
      return;
    }
    w.WriteValue(0, 1);
    if (it.m_dwToTime == kNoEnd && it.m_dwToDate == it.m_dwFromDate) {
      w.WriteValue(1, 1);
      return;
    }
    w.WriteValue(0, 1);
    // The end date is written against the item's own start date, not against the prior item.
    WriteDateDelta(it.m_dwToDate, it.m_dwFromDate, w, false, true);
    WriteDelta32(int32_t(it.m_dwToTime), 0, w, kLenMode3, false, true);
  });
}

namespace {

// Orders by dynamic id first and by stock id within it, the same order in which CodeRuns forms its
// differences.
bool LessThan(const SubscribeItem& a, const SubscribeItem& b) {
  return a.m_nDynId != b.m_nDynId ? a.m_nDynId < b.m_nDynId : a.m_dwStockId < b.m_dwStockId;
}

}  // namespace

// Sorted items go without sign bits.
void WriteSubscribeItems(const SubscribeItem* items, int count, BitWriter& w) {
  bool sorted = true;
  // Only a step down breaks the order, so equal neighbours still count as sorted.
  for (int i = 1; i < count && sorted; ++i) sorted = !LessThan(items[i], items[i - 1]);
  // The flag goes ahead of the runs because it decides whether their id differences carry sign
  // bits.
  w.WriteValue(sorted, 1);
  CodeRuns(items, count, w, !sorted, [&](const SubscribeItem& it, const SubscribeItem* prior) {
    WriteDelta32(int32_t(it.m_dwStockId), prior ? int32_t(prior->m_dwStockId) : 0, w, kLenMode2, true,
                 !sorted);
    w.WriteValue(it.m_nNew & 1, 1);
  });
}

namespace {

uint32_t CopyOut(const std::vector<uint8_t>& stream, uint8_t* out, uint32_t capacity) {
  // All or nothing: a stream larger than capacity leaves out untouched and gives 0, as an empty
  // stream does.
  if (stream.empty() || !out || stream.size() > capacity) return 0;
  std::memcpy(out, stream.data(), stream.size());
  return uint32_t(stream.size());
}

}  // namespace

std::vector<uint8_t> EncodeListItems(const ListItem* items, int count) {
  if (!items || count <= 0) return {};
  BitWriter w;
  WriteListItems(items, count, w);
  return w.Bytes();
}

std::vector<uint8_t> EncodeSubscribeItems(const SubscribeItem* items, int count) {
  if (!items || count <= 0) return {};
  BitWriter w;
  WriteSubscribeItems(items, count, w);
  return w.Bytes();
}

uint32_t EncodeListItems(const ListItem* items, int count, uint8_t* out, uint32_t capacity) {
  return CopyOut(EncodeListItems(items, count), out, capacity);
}

uint32_t EncodeSubscribeItems(const SubscribeItem* items, int count, uint8_t* out, uint32_t capacity) {
  return CopyOut(EncodeSubscribeItems(items, count), out, capacity);
}

int DecodeMktDataEntries(const uint8_t* data, uint32_t len, MktDataEntry* entries, int count) {
  if (!data || !len || !entries || count <= 0) return 0;
  std::memset(static_cast<void*>(entries), 0, sizeof(MktDataEntry) * size_t(count));
  DataCodecContext ctx(data, len, 0, false);
  BitReader& r = ctx.reader;
  uint32_t common, shared = 0;
  // One leading bit tells whether all entries share a scale; if so, its three bits follow here,
  // once.
  if (!r.ReadBits32(1, &common) || (common && !r.ReadBits32(3, &shared))) return 0;
  for (int i = 0; i < count; ++i) {
    MktDataEntry& e = entries[i];
    const MktDataEntry* prev = i ? &entries[i - 1] : nullptr;
    int32_t id;
    if (!ReadDelta32(&id, prev ? int32_t(prev->m_dwStockId) : 0, ctx, kLenMode2, true, true)) return 0;
    e.m_dwStockId = uint32_t(id);
    uint32_t scale = shared, fresh;
    if (!common) {
      if (!r.ReadBits32(1, &fresh)) return 0;
      // Without a shared scale, each entry has a bit: 1 brings a new scale of three bits, 0
      // repeats the one before.
      if (fresh ? !r.ReadBits32(3, &scale) : !prev) return 0;  // the first entry has nothing to copy
      if (!fresh) scale = prev->m_nScale;
    }
    e.m_nScale = uint8_t(scale);
    uint64_t value;
    // The base is the previous stored value as it stands, even where the two scales differ. A
    // failure here returns 0 but leaves the earlier entries filled.
    if (!ReadDelta64(&value, prev ? uint64_t(prev->m_nValue) : 0, ctx, kLenMode3, true, true)) return 0;
    e.m_nValue = int64_t(value);
  }
  return 1;
}

}  // namespace quill::codec
