// The records of static data and market-open dates as the market-data
// service hands them to the host's receiver: arrays of these exact layouts.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
// One entry of the server's static-data list: the item's key (market code,
// first character in the lowest byte, and item type) and its version bytes.
// Two entries are equal when all 23 bytes are.
struct StaticDataListEntry {
  uint32_t m_dwMarket;
  uint8_t m_nType;
  uint8_t m_version[18];
};
static_assert(sizeof(StaticDataListEntry) == 23);
#pragma pack(pop)

// One market-open date.
struct MarketOpenEntry {
  uint32_t market = 0;  // four characters, first in the lowest byte
  uint32_t date = 0;    // YYYYMMDD
};
static_assert(sizeof(MarketOpenEntry) == 8);
