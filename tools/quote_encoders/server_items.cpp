/*
 * Reads request items out of a bit stream and writes value entries into one, most fields as a
 * difference from the item before. Both decoders hand ReadRuns a callback for the fields of one
 * item; ReadRuns takes the run lengths and the id shared by a run, then calls it item by item.
 * Every read moves the one reader in the context, so the order of the reads is the wire format
 * itself.
 */
#include "server_items.h"

#include "value_coding.h"

namespace quill::encoders {

using namespace quill::codec;

namespace {

// The runs of one dynamic id each; readItem(item, prior) reads one item.
template <class Item, class ReadItem>
bool ReadRuns(DataCodecContext& ctx, int count, bool signedIds, std::vector<Item>& items, ReadItem&& readItem) {
  items.assign(size_t(count > 0 ? count : 0), Item{});
  uint8_t prevDynId = 0;
  for (int i = 0; i < count;) {
    int32_t run, dynId;
    // An empty run would keep the loop from advancing and a run past count - i would index beyond
    // items, so both end the decoding: with count 5 and i 3, a run of 2 passes and a run of 3
    // fails.
    if (!ReadDelta32(&run, 0, ctx, kLenMode3, true, false) || run <= 0 || run > count - i ||
        !ReadDelta32(&dynId, prevDynId, ctx, kLenMode1, true, signedIds))
      return false;
    for (int k = i; k < i + run; ++k) {
      items[size_t(k)].m_nDynId = uint8_t(dynId);
      // prior is null at a run's start, so the first item of each run is coded against 0 and not
      // against the last item of the run before.
      if (!readItem(items[size_t(k)], k > i ? &items[size_t(k) - 1] : nullptr)) return false;
    }
    prevDynId = uint8_t(dynId);
    i += run;
  }
  return true;
}

}  // namespace

bool DecodeListItems(const uint8_t* data, uint32_t len, int count, std::vector<ListItem>& items) {
  if (!data || !len || count <= 0) return false;
  DataCodecContext ctx(data, len, 0, false);
  return ReadRuns(ctx, count, true, items, [&](ListItem& it, const ListItem* prior) {
    int32_t id, fromTime, toTime;
    uint8_t open, sameDay;
    if (!ReadDelta32(&id, prior ? int32_t(prior->m_dwStockId) : 0, ctx, kLenMode2, true, true) ||
        !ReadDateDelta(&it.m_dwFromDate, prior ? prior->m_dwFromDate : 0, ctx, false, true) ||
        !ReadDelta32(&fromTime, prior ? int32_t(prior->m_dwFromTime) : 0, ctx, kLenMode2, false, true) ||
        !ctx.reader.ReadBit(&open))
      return false;
    it.m_dwStockId = uint32_t(id);
    it.m_dwFromTime = uint32_t(fromTime);
    // Both ends start as kNoEnd: an open item keeps both, a same-day item replaces the date alone.
    it.m_dwToDate = it.m_dwToTime = kNoEnd;
    if (open) return true;
    if (!ctx.reader.ReadBit(&sameDay)) return false;
    if (sameDay) {
      it.m_dwToDate = it.m_dwFromDate;
      return true;
    }
    if (!ReadDateDelta(&it.m_dwToDate, it.m_dwFromDate, ctx, false, true) ||
        !ReadDelta32(&toTime, 0, ctx, kLenMode3, false, true))
      return false;
    it.m_dwToTime = uint32_t(toTime);
    return true;
  });
}

bool DecodeSubscribeItems(const uint8_t* data, uint32_t len, int count, std::vector<SubscribeItem>& items) {
  if (!data || !len || count <= 0) return false;
  DataCodecContext ctx(data, len, 0, false);
  uint8_t sorted;
  if (!ctx.reader.ReadBit(&sorted)) return false;
  // In a sorted list neither the ids of the runs nor the stock ids within one carry a sign.
  return ReadRuns(ctx, count, !sorted, items, [&](SubscribeItem& it, const SubscribeItem* prior) {
    int32_t id;
    if (!ReadDelta32(&id, prior ? int32_t(prior->m_dwStockId) : 0, ctx, kLenMode2, true, !sorted) ||
        !ctx.reader.ReadBit(&it.m_nNew))
      return false;
    it.m_dwStockId = uint32_t(id);
    return true;
  });
}

bool WriteMktDataEntries(const MktDataEntry* entries, int count, BitWriter& w) {
  if (!entries || count <= 0) return false;
  bool common = true;
  for (int i = 1; i < count; ++i) common = common && (entries[i].m_nScale & 7) == (entries[0].m_nScale & 7);
  w.WriteValue(common, 1);
  if (common) w.WriteValue(entries[0].m_nScale & 7, 3);
  for (int i = 0; i < count; ++i) {
    const MktDataEntry& e = entries[i];
    const MktDataEntry* prev = i ? &entries[i - 1] : nullptr;
    WriteDelta32(int32_t(e.m_dwStockId), prev ? int32_t(prev->m_dwStockId) : 0, w, kLenMode2, true, true);
    if (!common) {
      // The first entry has no predecessor, so its scale goes out in full behind a 1 bit; a later
      // entry with the same low three bits costs a single 0 bit.
      const bool copy = prev && (prev->m_nScale & 7) == (e.m_nScale & 7);
      w.WriteValue(!copy, 1);
      if (!copy) w.WriteValue(e.m_nScale & 7, 3);
    }
    if (WriteDelta64(e.m_nValue, prev ? prev->m_nValue : 0, w, kLenMode3, true, true) < 0) return false;
  }
  return true;
}

std::vector<uint8_t> EncodeMktDataEntries(const MktDataEntry* entries, int count) {
  BitWriter w;
  if (!WriteMktDataEntries(entries, count, w)) return {};
  return w.Bytes();
}

}  // namespace quill::encoders
