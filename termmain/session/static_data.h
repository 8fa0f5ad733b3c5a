// The static data of the quote servers as the terminal keeps them: items
// of a market and a type (the security list, per-stock values, board
// memberships), each a 35-byte head and a payload, in the same form in the
// servers' 'K' packets and in the cache file. Pure byte-level code without
// Qt, so that the fuzz targets build it alone.
//
// Item (little-endian, packed):
//   0 u32 market code | 4 u8 type | 5 18 bytes version | 23 u32 payload length
//   27 u32 record count | 31 u32 (not read) | 35 payload
// 'K' packet and cache file:
//   0 u8 'K' | 1 u8 compression | 2 u32 length | 6 u32 raw length | 10 u32 item count
//   14 items
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

enum : uint8_t {
  STATICITEM_VALUES5 = 5,    // 20-byte records: StkID and four values
  STATICITEM_SECURITIES = 6, // 48-byte records: the security list
  STATICITEM_BOARDS = 10,    // 8-byte records: board StkID, member StkID
  STATICITEM_VALUES11 = 11,  // 48-byte records: StkID, three values, 32 unread bytes
};

enum : unsigned {
  STATICDATA_ERR_OPEN = 30030,   // the cache file cannot be opened
  STATICDATA_ERR_CONTENT = 30031, // its contents are refused
};

constexpr uint8_t kStaticPacketId = 'K';
constexpr size_t kStaticPacketHeadSize = 14;
constexpr size_t kStaticItemHeadSize = 35;
constexpr size_t kStaticKeySize = 5;
constexpr size_t kStaticListEntrySize = 23;
constexpr size_t kStaticVersionSize = 18;

constexpr size_t kSecurityRecordSize = 48;
constexpr size_t kValues5RecordSize = 20;
constexpr size_t kBoardRecordSize = 8;
constexpr size_t kValues11RecordSize = 48;

struct StaticDataKey {
  uint32_t market = 0;  // four characters, the first in the lowest byte
  uint8_t type = 0;

  uint64_t Packed() const { return uint64_t(market) << 8 | type; }
  friend bool operator==(const StaticDataKey&, const StaticDataKey&) = default;
};

// Types 10 and 11 of any market; types 5 and 6 of the stock markets only.
bool IsStoredStaticItem(uint32_t market, uint8_t type);

// One item inside a buffer, its length checked against the buffer.
struct StaticItemView {
  const uint8_t* bytes = nullptr;  // the head
  size_t size = 0;                 // head and payload
  StaticDataKey key;
  uint32_t payloadLength = 0;
  uint32_t recordCount = 0;
  const uint8_t* payload() const { return bytes + kStaticItemHeadSize; }
};

// Reads the item at offset; false when its head or its payload would run
// past size (a length near the 32-bit limit included).
bool ReadStaticItem(const uint8_t* data, size_t size, size_t offset, StaticItemView& out);

// Undoes the byte planes of a payload: n records of r = length / n bytes
// whose byte b of record k stands at b * n + k. Refuses a record count of 0
// and one that leaves records of 0 bytes.
bool DecodeStaticPayload(const StaticItemView& item, std::vector<uint8_t>& out, size_t& recordSize);
// The inverse, for the servers' side and the tests.
std::vector<uint8_t> EncodeStaticPayload(const uint8_t* records, size_t recordSize, uint32_t count);
// A whole item from its parts.
std::vector<uint8_t> MakeStaticItem(StaticDataKey key, const uint8_t version[kStaticVersionSize],
                                    const std::vector<uint8_t>& payload, uint32_t recordCount);

// The kept items, by key, in the order of their keys.
class CStaticDataStore {
 public:
  using Items = std::map<uint64_t, std::vector<uint8_t>>;

  const Items& GetItems() const { return items_; }
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  const std::vector<uint8_t>* Find(StaticDataKey key) const;
  // Keeps a copy of the item when the keep rule lets it; true when kept.
  bool Put(const StaticItemView& item);

  // The items of a 'K' packet (the decompressed packet of the server, size
  // bytes; no item is read past them or past the raw length at byte 6):
  // each kept item replaces the one of its key. Returns whether anything
  // changed; a damaged packet keeps the items it held before the damage.
  bool ApplyPacket(const uint8_t* packet, size_t size);

  // The server's list of 23-byte entries: the keys of kept entries whose
  // version differs from the stored item go to request; stored items the
  // list no longer names are removed. Returns the number removed.
  int CompareList(const uint8_t* entries, int count, std::vector<StaticDataKey>& request);

  // The cache file's bytes of every item.
  std::vector<uint8_t> Serialize() const;
  // Replaces the items with those of cache-file bytes; 0, or 30031 with
  // the items left as they were. status receives the report line.
  unsigned LoadSerialized(const uint8_t* data, size_t size, std::string* status);

 private:
  Items items_;
};

// A static-data request 'K' of the keys: 14-byte head and 5 bytes a key.
std::vector<uint8_t> BuildStaticDataRequest(const std::vector<StaticDataKey>& keys);
