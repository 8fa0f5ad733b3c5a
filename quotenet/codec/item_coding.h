// The items that requests carry and MktData replies return, bit-coded with
// the records' value coding: list items of PKT_LIST and subscription items
// of PKT_SUBSCRIBE (coded by the client), and the entries of a MktData
// block (decoded by the client).
#pragma once

#include <cstdint>
#include <vector>

#include "bit_stream.h"

namespace quill::codec {

#pragma pack(push, 1)

// One wanted series of one stock and dynamic id, as the request layer
// fills it.
struct ListItem {
  uint8_t m_nDynId;
  uint32_t m_dwStockId;
  uint32_t m_dwFromDate;  // YYYYMMDD
  uint16_t m_wZero;       // not transmitted
  uint32_t m_dwFromTime;
  uint32_t m_dwToDate;    // YYYYMMDD, or all bits set for none
  uint32_t m_dwToTime;    // or all bits set for none
};
static_assert(sizeof(ListItem) == 23);

// One push subscription: a stock, or a market code (four characters) for a
// market-wide item.
struct SubscribeItem {
  uint32_t m_dwStockId;
  uint8_t m_nDynId;
  uint8_t m_nNew;  // only the lowest bit is transmitted
};
static_assert(sizeof(SubscribeItem) == 6);

// One entry of a MktData table, as decoded; the MD5 of a block covers
// these 13 bytes per entry.
struct MktDataEntry {
  uint32_t m_dwStockId;
  uint8_t m_nScale;  // bits 0-2 scale code, bits 3-7 zero
  int64_t m_nValue;
};
static_assert(sizeof(MktDataEntry) == 13);

#pragma pack(pop)

constexpr uint32_t kNoEnd = 0xFFFFFFFF;

// Appends the coded items to a bit stream.
void WriteListItems(const ListItem* items, int count, BitWriter& w);
void WriteSubscribeItems(const SubscribeItem* items, int count, BitWriter& w);
// The coded stream of the items (its last byte padded with zero bits);
// empty for null items or a count of 0 or less.
std::vector<uint8_t> EncodeListItems(const ListItem* items, int count);
std::vector<uint8_t> EncodeSubscribeItems(const SubscribeItem* items, int count);
// The same copied into the caller's buffer: the number of bytes, or 0 when
// there is nothing to code or the stream does not fit.
uint32_t EncodeListItems(const ListItem* items, int count, uint8_t* out, uint32_t capacity);
uint32_t EncodeSubscribeItems(const SubscribeItem* items, int count, uint8_t* out, uint32_t capacity);

// Decodes count entries (zeroed first): 1 when all were read, 0 when the
// bits ran out or the first entry of a block without a shared scale code
// would copy its code.
int DecodeMktDataEntries(const uint8_t* data, uint32_t len, MktDataEntry* entries, int count);

}  // namespace quill::codec
