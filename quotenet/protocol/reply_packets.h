// What quote servers send: the log-in reply and its four tables, the
// dynamic-data and market-open announcements, the MktData tables, reply
// parts, pushes, errors and log-in refusals. Each layout has a builder (the
// server's side) and a reader (the client's) that checks every count and
// length against the bytes received before anything is sized by it.
// Readers take the packet as decompressed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quote_packets.h"
#include "static_data_records.h"

namespace quill::proto {

using ::MarketOpenEntry;
using ::StaticDataListEntry;

// A data set the service carries for a market (9 bytes on the wire: char[4]
// market code, u8 dynamic id, 4 bytes not read).
struct DynDataNode {
  uint32_t market = 0;
  uint8_t dynId = 0;
};
constexpr size_t kDynDataNodeSize = 9;

// The dynamic id that serves a data kind in a market (11 bytes: char[4]
// market code, u16 kind, 4 bytes not read, u8 dynamic id).
struct KindMapEntry {
  uint32_t market = 0;
  uint16_t kind = 0;
  uint8_t dynId = 0;
};
constexpr size_t kKindMapEntrySize = 11;
constexpr size_t kStaticDataListEntrySize = 23;
constexpr size_t kMarketOpenEntrySize = 8;

// PKT_LOGIN reply, compressible behind 12 bytes:
//   10 u16 result: 0 accepted; 1 refused with a reason text from 12;
//      other values refused, the value being the code
//   12 u16 N1 | 14 u16 N2 | 16 u16 N3 | 18 u16 N4 | 20 8 bytes not read
//   28 N1 static-data list entries, N2 nodes, N3 kind-map entries,
//      N4 market-open entries, one table after the other
constexpr size_t kLoginReplyTablesOffset = 28;
struct LoginReply {
  uint16_t result = 0;
  std::string reason;  // code-page bytes, result 1 only
  std::vector<StaticDataListEntry> staticList;
  std::vector<DynDataNode> nodes;
  std::vector<KindMapEntry> kinds;
  std::vector<MarketOpenEntry> opens;
};
std::vector<uint8_t> BuildLoginReply(const LoginReply& reply);
// A refused reply needs only its result (and reason); an accepted one its
// four tables whole. why gets the reason of a false result.
bool ParseLoginReply(const uint8_t* p, size_t n, LoginReply& out, std::string* why = nullptr);

// PKT_DYNINFO, compressible behind 14: 10 u32 node count | 14 nodes.
std::vector<uint8_t> BuildDynInfo(const std::vector<DynDataNode>& nodes);
bool ParseDynInfo(const uint8_t* p, size_t n, std::vector<DynDataNode>& out, std::string* why = nullptr);

// PKT_MARKETINFO, compressible behind 14: 10 u32 entry count | 14 entries.
std::vector<uint8_t> BuildMarketInfo(const std::vector<MarketOpenEntry>& entries);
bool ParseMarketInfo(const uint8_t* p, size_t n, std::vector<MarketOpenEntry>& out, std::string* why = nullptr);

// PKT_STATICDATA reply, compressible behind 14: 10 u32 item count | 14 the
// items, which only the receiver reads; each has a 35-byte head.
constexpr size_t kStaticDataItemHeadSize = 35;
std::vector<uint8_t> BuildStaticDataReply(uint32_t itemCount, const std::vector<uint8_t>& items);
// Refuses an item count whose heads alone would run past the packet.
bool ParseStaticDataReply(const uint8_t* p, size_t n, uint32_t& itemCount);

// PKT_MKTDATA reply, compressible behind 14: 10 u32 block count | 14 the
// blocks, each
//   0 u16 data kind | 2 char[4] market code | 6 16-byte MD5 of the decoded
//   entries (count * 13 bytes) | 22 u32 entry count n | 26 u32 coded
//   length m | 30 m bytes of coded MktDataEntry
constexpr size_t kMktDataBlockHeaderSize = 30;
// The most entries one block may announce; a real table ranks a market's
// securities, a few thousand.
constexpr uint32_t kMaxMktDataEntries = 1u << 20;
struct MktDataBlock {
  uint16_t kind = 0;
  uint32_t market = 0;
  std::array<uint8_t, 16> digest{};
  uint32_t count = 0;
  std::vector<uint8_t> coded;
};
std::vector<uint8_t> BuildMktDataReply(const std::vector<MktDataBlock>& blocks);
// Blocks whose n or m is 0 come back with count 0 and nothing coded.
bool ParseMktDataReply(const uint8_t* p, size_t n, std::vector<MktDataBlock>& out, std::string* why = nullptr);

// Reply parts PKT_FILLIN, PKT_DATA, PKT_LIST, never compressed:
//   10 u32 plain request id | 14 u16 part count | 16 u16 part index (1 to
//   count) | 18 u8 dynamic id | 19 u32 record count | 23 the coded records
constexpr size_t kReplyPartHeaderSize = 23;
struct ReplyPartHeader {
  uint8_t id = PKT_LIST;
  uint32_t requestId = 0;
  uint16_t partCount = 1;
  uint16_t partIndex = 1;
  uint8_t dynId = 0;
  uint32_t recordCount = 0;
};
std::vector<uint8_t> BuildReplyPart(const ReplyPartHeader& header, const std::vector<uint8_t>& coded);
// Reads the header; refuses a part index outside 1..part count and a record
// count that the coded bytes cannot hold (every record costs bits).
bool ParseReplyPart(const uint8_t* p, size_t n, ReplyPartHeader& out, std::string* why = nullptr);

// Pushes. Large (PKT_PUSH, PKT_PUSH_DELTA): 10 u8 dynamic id | 11 one coded
// record. Small (PKT_SMALL_PUSH, PKT_SMALL_PUSH_DELTA): 0 id | 1 u8 total
// length | 2 u8 dynamic id | 3 one coded record; at most 255 bytes.
constexpr size_t kLargePushHeaderSize = 11;
constexpr size_t kSmallPushHeaderSize = 3;
std::vector<uint8_t> BuildPush(uint8_t id, uint8_t dynId, const std::vector<uint8_t>& coded);
// Empty when the record does not fit a small packet.
std::vector<uint8_t> BuildSmallPush(uint8_t id, uint8_t dynId, const std::vector<uint8_t>& coded);
struct PushView {
  uint8_t id = 0;
  uint8_t dynId = 0;
  const uint8_t* coded = nullptr;
  uint32_t codedLength = 0;
};
bool ParsePush(const uint8_t* p, size_t n, PushView& out);

// PKT_ERROR: 10 4 bytes not read | 14 u8 non-zero when the server ends the
// connection | 15 zero-terminated text (code-page bytes).
constexpr size_t kErrorHeaderSize = 15;
std::vector<uint8_t> BuildError(const std::string& text, bool endsConnection);
bool ParseError(const uint8_t* p, size_t n, bool& endsConnection, std::string& text);

// Log-in refusals 'g', 'i', 'j', 'k': 10 u16 result | 12 reason text.
std::vector<uint8_t> BuildLoginFail(uint8_t id, uint16_t result, const std::string& reason);
bool ParseLoginFail(const uint8_t* p, size_t n, uint16_t& result, std::string& reason);

// A zero-terminated text at offset, cut at the end of the bytes.
std::string TextAt(const uint8_t* p, size_t n, size_t offset);

// A packet whose body behind its compressed header (CompressedHeaderLength)
// was replaced by `body`, compressed with `method`; raw keeps the length
// of the uncompressed packet.
std::vector<uint8_t> WithCompressedBody(const std::vector<uint8_t>& packet, uint8_t method,
                                        const std::vector<uint8_t>& body);

}  // namespace quill::proto
