// How the quote list orders its rows from the servers: the ranking field
// that each sortable list column has on the servers, the twin fields of
// level-2 markets, the market of a list type, and the server-sort items
// (kind 24) that refresh the sort values of the stocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sp_types.h"

class CStockInfo;
struct ISubscriptionCollector;

// Market tags: four characters read as a little-endian u32.
constexpr DWORD kMarketTagSHHQ = 0x51484853;
constexpr DWORD kMarketTagSZHQ = 0x51485A53;
// The dynamic id by which a market's service says it has level-2 data.
constexpr int kLevel2DynamicId = 82;
// A level-2 twin is its base field plus this.
constexpr uint16_t kLevel2FieldOffset = 70;
// Field 120 (the volume ranking) and its level-2 twin.
constexpr uint16_t kVolumeSortField = 120;
constexpr uint16_t kVolumeSortFieldL2 = 190;

// The server's ranking field of a list column's variant, 0 for a variant
// the servers do not rank.
uint16_t ServerSortFieldOf(DWORD variant);
// The level-2 twin of a base field when the market's service has level-2
// data; any other field unchanged.
uint16_t MapLevel2SortField(ISubscriptionCollector* collector, DWORD marketTag, uint16_t field);
// The market that a list type belongs to, 0 for lists of both markets.
DWORD MarketTagOfListType(int listType);

// One server-sort item as it lies in a kind-24 packet:
//
//   0       2          6        10     11            19
//   +-------+----------+--------+------+-------------+
//   | field | (market) | StkID  |scale | mantissa i64|
//   +-------+----------+--------+------+-------------+
//
// value = mantissa x 10^(2 - s), s the low 3 bits of the scale.
constexpr size_t kSortPushItemSize = 19;
struct SortPushItem {
  uint16_t field = 0;
  uint32_t stkId = 0;
  uint8_t scale = 0;
  int64_t mantissa = 0;
  float Value() const;
};
SortPushItem ReadSortPushItem(const uint8_t* item);

// Writes the item's value into the stock's value of the field's variant;
// TRUE when the field is one the list knows.
BOOL ApplySortPush(CStockInfo& info, const uint8_t* item);
BOOL ApplySortPush(CStockInfo& info, const SortPushItem& item);
