// The static data the server offers for the open date: per market the
// security list (type 6: StkID, market, code, name in code page 936), the
// day's reference values (type 5: previous close in mills, total and
// tradable shares in units of 10,000, the average daily volume of the
// last five days in lots) and more values per stock (type 11: listing date,
// 0, issue price in mills); for the boards also their memberships (type
// 10: board StkID, member StkID); the market-wide series of "Z_SA" have
// their security list only.
//
// Each item is a 35-byte head and its records stored byte-plane by
// byte-plane:
//
//   0 u32 market | 4 u8 type | 5 version[18] | 23 u32 payload length
//   27 u32 record count | 31 u32 0 | 35 payload: byte b of record k at b*n+k
//
// The version is the payload's MD5 and its record count, so that a client
// asks again exactly for the items that changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "market.h"
#include "reply_packets.h"
#include "static_data_records.h"

namespace quill::quoteserver {

constexpr size_t kStaticItemHeadSize = proto::kStaticDataItemHeadSize;

enum : uint8_t {
  kStaticValues = 5,
  kStaticSecurities = 6,
  kStaticMembers = 10,
  kStaticMoreValues = 11,
};

struct StaticItem {
  uint32_t market = 0;
  uint8_t type = 0;
  std::array<uint8_t, 18> version{};
  std::vector<uint8_t> bytes;  // head and payload
};

class CStaticData {
 public:
  explicit CStaticData(const market::CMarket& market);

  const std::vector<StaticItem>& Items() const { return items_; }
  std::vector<StaticDataListEntry> List() const;
  const StaticItem* Find(uint32_t market, uint8_t type) const;

 private:
  void Add(uint32_t market, uint8_t type, size_t recordSize, const std::vector<uint8_t>& records);
  std::vector<StaticItem> items_;
};

// Record k's byte b moves to b * n + k; bytes past n whole records stay.
std::vector<uint8_t> ToBytePlanes(const std::vector<uint8_t>& records, size_t recordSize);

}  // namespace quill::quoteserver
