// The quote packets' common header and the requests a client sends, built
// byte by byte, with the server's reading of each. All integers are
// little-endian and unaligned; lengths count the whole packet.
//
//   large packet header (first byte 33 or above):
//     +----+------+-----------+-----------+
//     | id | comp | total u32 | raw u32   |   comp: 0 none, 2 gzip member,
//     +----+------+-----------+-----------+         3 zlib stream
//       0     1      2..5        6..9           raw: total after decompression
//
// Compression covers only what lies behind the packet's own (possibly
// extended) header; CompressedHeaderLength gives that header per id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "item_coding.h"
#include "packet_ids.h"

namespace quill::proto {

using codec::ListItem;
using codec::SubscribeItem;

constexpr size_t kHeaderSize = 10;

struct PacketHeader {
  uint8_t id = 0;
  uint8_t compression = 0;
  uint32_t total = 0;
  uint32_t raw = 0;
};

// False when fewer than kHeaderSize bytes are there.
bool ReadPacketHeader(const uint8_t* p, size_t n, PacketHeader& out);
void WritePacketHeader(uint8_t* p, uint8_t id, uint8_t compression, uint32_t total, uint32_t raw);

// The header that compression leaves alone: 12 for the log-in reply, 14 for
// PKT_DYNINFO, PKT_MARKETINFO, PKT_MKTDATA and PKT_STATICDATA replies, 0 for
// ids that are never compressed.
size_t CompressedHeaderLength(uint8_t id);

// A packet built field by field behind its header. Finish writes the total
// and raw lengths (equal: the client never compresses).
class PacketWriter {
 public:
  explicit PacketWriter(uint8_t id);
  ByteWriter& body() { return w_; }
  std::vector<uint8_t> Finish();

 private:
  ByteWriter w_;
};

// A request id as requests carry it: the id shifted left by two bits with
// the caller's 2-bit flag below. Replies carry the plain id.
constexpr uint32_t TagRequestId(uint32_t requestId, int flag) { return requestId * 4u + (uint32_t(flag) & 3u); }
constexpr uint32_t UntagRequestId(uint32_t tagged) { return tagged >> 2; }
constexpr int RequestFlagOf(uint32_t tagged) { return int(tagged & 3u); }

// Dynamic ids whose records carry date and time: their data requests take
// packed date-times (year - 1990) * 100000000 + MMDD * 10000 + HHMM.
constexpr bool IsDateTimeDynamicId(uint8_t dynId) { return dynId == 11 || dynId == 94; }

struct DataRange {
  uint32_t fromDate = 0;
  uint32_t fromTime = 0;
  uint32_t toDate = 0;
  uint32_t toTime = 0;
};
// The from and to arguments of a data request as the packet carries them.
DataRange SplitDataRange(uint8_t dynId, int32_t from, int32_t to);

// PKT_DATA (41 bytes):
//   10 u32 tagged request id | 14 u8 dynamic id | 15 u32 StkID
//   19 u32 from-date | 23 u16 0 | 25 u32 from-time | 29 u32 to-date
//   33 u32 to-time | 37 i32 count (negative: the last records up to to-date)
constexpr size_t kDataRequestSize = 41;
std::vector<uint8_t> BuildDataRequest(uint32_t requestId, int flag, uint8_t dynId, uint32_t stkId, int32_t from,
                                      int32_t to, int32_t count);

// PKT_LIST request: 10 u16 item count | 12 u32 tagged request id | 16 the
// coded ListItem array. Empty for no items.
constexpr size_t kListRequestHeaderSize = 16;
std::vector<uint8_t> BuildListRequest(uint32_t requestId, int flag, const ListItem* items, int count);

// PKT_SUBSCRIBE: 10 u32 item count | 14 the items sorted by dynamic id and
// then StkID, coded. No items: the 14-byte packet that ends every push.
constexpr size_t kSubscriptionHeaderSize = 14;
bool SubscribeItemLess(const SubscribeItem& a, const SubscribeItem& b);
std::vector<uint8_t> BuildSubscription(const SubscribeItem* items, int count);

// One wanted ranking table and the digest of the copy the client holds.
struct MktDataItem {
  uint16_t kind = 0;
  uint32_t market = 0;
  std::array<uint8_t, 16> digest{};
};
constexpr size_t kMktDataItemSize = 22;
// PKT_MKTDATA request: 10 u32 count | 14 22-byte items {u16 kind, u32
// market code, 16-byte digest}. Empty for no items.
std::vector<uint8_t> BuildMktDataRequest(const MktDataItem* items, int count);

// PKT_HEARTBEAT (18 bytes): 10 u32 local date YYYYMMDD | 14 u32 HHMMSS.
constexpr size_t kHeartbeatSize = 18;
std::vector<uint8_t> BuildHeartbeat(uint32_t date, uint32_t hhmmss);

// PKT_CANCEL (14 bytes): 10 u32 plain request id.
constexpr size_t kCancelSize = 14;
std::vector<uint8_t> BuildCancel(uint32_t requestId);

// PKT_LOGIN (and the unused client form of 'k'): 32 zero bytes from 10,
// then the signature block from 42.
constexpr size_t kLoginHeaderSize = 42;
std::vector<uint8_t> BuildLogin(const void* signature, size_t length, uint8_t id = PKT_LOGIN);

std::vector<uint8_t> BuildNoop();

// Static data: a key names one item (market code and item type); the
// request 'K' is 10 u32 key count | 14 5-byte keys.
struct StaticDataKey {
  uint32_t market = 0;
  uint8_t type = 0;
};
constexpr size_t kStaticDataKeySize = 5;
std::vector<uint8_t> BuildStaticDataRequest(const StaticDataKey* keys, int count);

// The server's reading of the requests. Each returns false for a packet
// of another id, a short packet or counts the bytes cannot hold.
struct DataRequest {
  uint32_t taggedId = 0;
  uint8_t dynId = 0;
  uint32_t stkId = 0;
  DataRange range;
  int32_t count = 0;
};
bool ParseDataRequest(const uint8_t* p, size_t n, DataRequest& out);

struct CodedItems {
  uint32_t taggedId = 0;  // list requests only
  uint32_t count = 0;
  const uint8_t* coded = nullptr;
  uint32_t codedLength = 0;
};
bool ParseListRequest(const uint8_t* p, size_t n, CodedItems& out);
bool ParseSubscription(const uint8_t* p, size_t n, CodedItems& out);
bool ParseMktDataRequest(const uint8_t* p, size_t n, std::vector<MktDataItem>& out);
bool ParseHeartbeat(const uint8_t* p, size_t n, uint32_t& date, uint32_t& hhmmss);
bool ParseCancel(const uint8_t* p, size_t n, uint32_t& requestId);
bool ParseLogin(const uint8_t* p, size_t n, const uint8_t*& signature, size_t& length);
bool ParseStaticDataRequest(const uint8_t* p, size_t n, std::vector<StaticDataKey>& out);

// A market code's four characters as the u32 that packets carry (first
// character in the lowest byte), and back.
uint32_t MarketCodeValue(const char code[4]);
std::string MarketCodeText(uint32_t market);

}  // namespace quill::proto
