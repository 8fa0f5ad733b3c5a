/*
 * Turns reply structures into packet bytes and back; a builder and its reader must agree on the
 * order and width of the fields. Builders append to a PacketWriter, whose Finish fills in the
 * lengths. Readers check the stated length first, then hold the stated counts against the bytes
 * left, and only then resize or read. Log-in replies, counted tables and errors go through Header,
 * while parts, pushes and log-in refusals check their own headers because several ids share one
 * layout.
 */
#include "reply_packets.h"

#include <cstring>

namespace quill::proto {
namespace {

// Callers that want no reason pass null, so the text is dropped here instead of at each check.
void Why(std::string* why, const char* text) {
  if (why) *why = text;
}

// The header of a packet whose stated total length is the length given:
// anything else is a packet cut or padded on the way.
bool Header(const uint8_t* p, size_t n, uint8_t id, size_t minimum, std::string* why) {
  PacketHeader h;
  // The minimum lets the caller read its fixed fields by plain offset afterwards.
  if (!ReadPacketHeader(p, n, h) || n < minimum) {
    Why(why, "packet too short");
    return false;
  }
  if (h.id != id) {
    Why(why, "packet of another id");
    return false;
  }
  // Either length may match: a decompressed packet can still state its compressed size in total,
  // and then raw is the one that equals n. A 100-byte packet that travelled as 54 bytes passes
  // through raw.
  if (h.total != n && h.raw != n) {
    Why(why, "stated length differs from the bytes");
    return false;
  }
  return true;
}

void WriteNode(ByteWriter& w, const DynDataNode& node) {
  w.u32(node.market);
  w.u8(node.dynId);
  // These four bytes belong to the 9-byte entry (4 + 1 + 4); ReadNode skips them, so both must
  // change together.
  w.zeros(4);
}

DynDataNode ReadNode(ByteReader& r) {
  DynDataNode node;
  node.market = r.u32();
  node.dynId = r.u8();
  r.skip(4);
  return node;
}

void WriteOpen(ByteWriter& w, const MarketOpenEntry& e) {
  w.u32(e.market);
  w.u32(e.date);
}

MarketOpenEntry ReadOpen(ByteReader& r) {
  MarketOpenEntry e;
  e.market = r.u32();
  e.date = r.u32();
  return e;
}

// A table behind a u32 count at 10, entries from 14.
template <class Entry, class Read>
bool ReadCountedTable(const uint8_t* p, size_t n, uint8_t id, size_t entrySize, std::vector<Entry>& out,
                      Read read, std::string* why) {
  if (!Header(p, n, id, 14, why)) return false;
  uint32_t count = LoadU32LE(p + 10);
  // The product is taken in 64 bits so that a huge count cannot wrap and pass. With 9-byte entries
  // a 32-byte packet leaves 18 bytes, so a count of 2 passes and 3 is refused. Bytes left over
  // after the last entry are accepted.
  if (uint64_t(count) * entrySize > n - 14) {
    Why(why, "entry count runs past the packet");
    return false;
  }
  ByteReader r(p + 14, n - 14);
  out.resize(count);
  for (Entry& e : out) e = read(r);
  return r.ok();
}

}  // namespace

std::string TextAt(const uint8_t* p, size_t n, size_t offset) {
  // An offset equal to n is normal, as in a 12-byte refusal with no reason text, and gives an
  // empty string.
  if (!p || offset >= n) return {};
  const char* s = reinterpret_cast<const char*>(p + offset);
  // strnlen stops at the end of the bytes, so a text without its terminating zero is cut there and
  // not read past.
  return std::string(s, strnlen(s, n - offset));
}

std::vector<uint8_t> BuildLoginReply(const LoginReply& reply) {
  PacketWriter pw(PKT_LOGIN);
  ByteWriter& w = pw.body();
  w.u16(reply.result);
  // A refusal ends early: result 1 adds the reason and its zero, while other codes leave a 12-byte
  // packet without table counts.
  if (reply.result != 0) {
    if (reply.result == 1) {
      w.bytes(reply.reason.data(), reply.reason.size());
      w.u8(0);
    }
    return pw.Finish();
  }
  // The counts travel as u16, so a table may hold at most 65535 entries. Their order must match
  // the order in which the tables follow.
  w.u16(uint16_t(reply.staticList.size()));
  w.u16(uint16_t(reply.nodes.size()));
  w.u16(uint16_t(reply.kinds.size()));
  w.u16(uint16_t(reply.opens.size()));
  w.zeros(8);
  for (const StaticDataListEntry& e : reply.staticList) {
    w.u32(e.m_dwMarket);
    w.u8(e.m_nType);
    w.bytes(e.m_version, sizeof e.m_version);
  }
  for (const DynDataNode& node : reply.nodes) WriteNode(w, node);
  for (const KindMapEntry& k : reply.kinds) {
    w.u32(k.market);
    w.u16(k.kind);
    w.zeros(4);
    w.u8(k.dynId);
  }
  for (const MarketOpenEntry& e : reply.opens) WriteOpen(w, e);
  return pw.Finish();
}

bool ParseLoginReply(const uint8_t* p, size_t n, LoginReply& out, std::string* why) {
  if (!Header(p, n, PKT_LOGIN, 12, why)) return false;
  // Cleared only once the header has passed, so a packet refused by Header leaves the caller's
  // reply as it was.
  out = LoginReply{};
  out.result = LoadU16LE(p + 10);
  // A refusal is still a successful parse; the caller has to look at result to learn whether the
  // log-in was accepted.
  if (out.result != 0) {
    if (out.result == 1) out.reason = TextAt(p, n, 12);
    return true;
  }
  if (n < kLoginReplyTablesOffset) {
    Why(why, "log-in reply without its table counts");
    return false;
  }
  const size_t n1 = LoadU16LE(p + 12), n2 = LoadU16LE(p + 14), n3 = LoadU16LE(p + 16), n4 = LoadU16LE(p + 18);
  // One check covers all four tables before anything is resized. The u16 counts keep the sum
  // small: four full tables need 28 + 65535 * 51 = 3342313 bytes, which cannot overflow size_t.
  const size_t need = kLoginReplyTablesOffset + n1 * kStaticDataListEntrySize + n2 * kDynDataNodeSize +
                      n3 * kKindMapEntrySize + n4 * kMarketOpenEntrySize;
  if (need > n) {
    Why(why, "log-in reply tables run past the packet");
    return false;
  }
  // A single reader runs through the tables without seeking, so the loops below must stay in wire
  // order and consume exactly the entry sizes used in need.
  ByteReader r(p + kLoginReplyTablesOffset, n - kLoginReplyTablesOffset);
  out.staticList.resize(n1);
  for (StaticDataListEntry& e : out.staticList) {
    e.m_dwMarket = r.u32();
    e.m_nType = r.u8();
    r.bytes(e.m_version, sizeof e.m_version);
  }
  out.nodes.resize(n2);
  for (DynDataNode& node : out.nodes) node = ReadNode(r);
  out.kinds.resize(n3);
  for (KindMapEntry& k : out.kinds) {
    k.market = r.u32();
    k.kind = r.u16();
    r.skip(4);
    k.dynId = r.u8();
  }
  out.opens.resize(n4);
  for (MarketOpenEntry& e : out.opens) e = ReadOpen(r);
  return r.ok();
}

std::vector<uint8_t> BuildDynInfo(const std::vector<DynDataNode>& nodes) {
  PacketWriter pw(PKT_DYNINFO);
  pw.body().u32(uint32_t(nodes.size()));
  for (const DynDataNode& node : nodes) WriteNode(pw.body(), node);
  return pw.Finish();
}

bool ParseDynInfo(const uint8_t* p, size_t n, std::vector<DynDataNode>& out, std::string* why) {
  return ReadCountedTable(p, n, PKT_DYNINFO, kDynDataNodeSize, out, ReadNode, why);
}

std::vector<uint8_t> BuildMarketInfo(const std::vector<MarketOpenEntry>& entries) {
  PacketWriter pw(PKT_MARKETINFO);
  pw.body().u32(uint32_t(entries.size()));
  for (const MarketOpenEntry& e : entries) WriteOpen(pw.body(), e);
  return pw.Finish();
}

bool ParseMarketInfo(const uint8_t* p, size_t n, std::vector<MarketOpenEntry>& out, std::string* why) {
  return ReadCountedTable(p, n, PKT_MARKETINFO, kMarketOpenEntrySize, out, ReadOpen, why);
}

std::vector<uint8_t> BuildStaticDataReply(uint32_t itemCount, const std::vector<uint8_t>& items) {
  PacketWriter pw(PKT_STATICDATA);
  pw.body().u32(itemCount);
  pw.body().bytes(items.data(), items.size());
  return pw.Finish();
}

bool ParseStaticDataReply(const uint8_t* p, size_t n, uint32_t& itemCount) {
  if (!Header(p, n, PKT_STATICDATA, 14, nullptr)) return false;
  itemCount = LoadU32LE(p + 10);
  // Only the 35-byte heads are counted, since the items are not read here: an 84-byte packet
  // leaves 70 bytes and so allows at most 2 items. itemCount is already set when this returns
  // false.
  return uint64_t(itemCount) * kStaticDataItemHeadSize <= n - 14;
}

std::vector<uint8_t> BuildMktDataReply(const std::vector<MktDataBlock>& blocks) {
  PacketWriter pw(PKT_MKTDATA);
  ByteWriter& w = pw.body();
  w.u32(uint32_t(blocks.size()));
  for (const MktDataBlock& b : blocks) {
    w.u16(b.kind);
    w.u32(b.market);
    w.bytes(b.digest.data(), b.digest.size());
    w.u32(b.count);
    w.u32(uint32_t(b.coded.size()));
    w.bytes(b.coded.data(), b.coded.size());
  }
  return pw.Finish();
}

bool ParseMktDataReply(const uint8_t* p, size_t n, std::vector<MktDataBlock>& out, std::string* why) {
  if (!Header(p, n, PKT_MKTDATA, 14, why)) return false;
  const uint32_t count = LoadU32LE(p + 10);
  // Bounds the count before reserve uses it. This is only a lower limit on the space needed,
  // because coded bytes add to each block, so the loop checks every block again.
  if (uint64_t(count) * kMktDataBlockHeaderSize > n - 14) {
    Why(why, "block count runs past the packet");
    return false;
  }
  out.clear();
  out.reserve(count);
  size_t at = 14;
  for (uint32_t i = 0; i < count; ++i) {
    // at is the start of the current block; both the header and the coded bytes are checked before
    // they are read or stepped over.
    if (!FitsIn(n, at, kMktDataBlockHeaderSize)) {
      Why(why, "block header runs past the packet");
      return false;
    }
    MktDataBlock b;
    b.kind = LoadU16LE(p + at);
    b.market = LoadU32LE(p + at + 2);
    std::memcpy(b.digest.data(), p + at + 6, 16);
    const uint32_t entries = LoadU32LE(p + at + 22);
    const uint32_t m = LoadU32LE(p + at + 26);
    at += kMktDataBlockHeaderSize;
    if (!FitsIn(n, at, m)) {
      Why(why, "coded entries run past the packet");
      return false;
    }
    // A block with either number at zero keeps its kind, market and digest but has count 0, and
    // any m bytes it states are still skipped below.
    if (entries != 0 && m != 0) {
      // Each entry is taken to cost at least one bit, so 10 coded bytes can announce at most 80
      // entries; the fixed cap also limits what a large m would allow.
      if (entries > kMaxMktDataEntries || uint64_t(entries) > uint64_t(m) * 8) {
        Why(why, "entry count the coded bytes cannot hold");
        return false;
      }
      b.count = entries;
      b.coded.assign(p + at, p + at + m);
    }
    at += m;
    out.push_back(std::move(b));
  }
  return true;
}

std::vector<uint8_t> BuildReplyPart(const ReplyPartHeader& header, const std::vector<uint8_t>& coded) {
  PacketWriter pw(header.id);
  ByteWriter& w = pw.body();
  w.u32(header.requestId);
  w.u16(header.partCount);
  w.u16(header.partIndex);
  w.u8(header.dynId);
  w.u32(header.recordCount);
  w.bytes(coded.data(), coded.size());
  return pw.Finish();
}

bool ParseReplyPart(const uint8_t* p, size_t n, ReplyPartHeader& out, std::string* why) {
  PacketHeader h;
  // The id is tested against the whole group of part ids, and the one found is passed on in
  // out.id.
  if (!ReadPacketHeader(p, n, h) || n < kReplyPartHeaderSize || !IsReplyPartId(h.id)) {
    Why(why, "not a reply part");
    return false;
  }
  // Only total is compared, as parts are never compressed and need no match through raw.
  if (h.total != n) {
    Why(why, "stated length differs from the bytes");
    return false;
  }
  out.id = h.id;
  out.requestId = LoadU32LE(p + 10);
  out.partCount = LoadU16LE(p + 14);
  out.partIndex = LoadU16LE(p + 16);
  out.dynId = p[18];
  out.recordCount = LoadU32LE(p + 19);
  // Indexes start at 1. Refusing others here lets CReplyAssembler judge a reply complete by the
  // number of distinct parts alone.
  if (out.partCount == 0 || out.partIndex == 0 || out.partIndex > out.partCount) {
    Why(why, "part index outside its part count");
    return false;
  }
  // A 33-byte part has 10 coded bytes and so at most 80 records; a part with no coded bytes must
  // state 0.
  if (uint64_t(out.recordCount) > uint64_t(n - kReplyPartHeaderSize) * 8) {
    Why(why, "record count the coded bytes cannot hold");
    return false;
  }
  return true;
}

std::vector<uint8_t> BuildPush(uint8_t id, uint8_t dynId, const std::vector<uint8_t>& coded) {
  PacketWriter pw(id);
  pw.body().u8(dynId);
  pw.body().bytes(coded.data(), coded.size());
  return pw.Finish();
}

std::vector<uint8_t> BuildSmallPush(uint8_t id, uint8_t dynId, const std::vector<uint8_t>& coded) {
  // The length byte covers the 3-byte header too, so 252 coded bytes fit and 253 give an empty
  // result.
  if (coded.size() + kSmallPushHeaderSize > 255) return {};
  std::vector<uint8_t> out;
  out.reserve(coded.size() + kSmallPushHeaderSize);
  out.push_back(id);
  out.push_back(uint8_t(coded.size() + kSmallPushHeaderSize));
  out.push_back(dynId);
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

// Tells the two push forms apart by id, since a small push has no large header to read. The view's
// coded pointer leads into p, so the packet must outlive the view. On false, out may be partly
// filled.
bool ParsePush(const uint8_t* p, size_t n, PushView& out) {
  if (!p || n < 2) return false;
  out.id = p[0];
  if (out.id == PKT_SMALL_PUSH || out.id == PKT_SMALL_PUSH_DELTA) {
    // The length is a single byte, so a buffer longer than 255 bytes never matches.
    if (n < kSmallPushHeaderSize || p[1] != n) return false;
    out.dynId = p[2];
    out.coded = p + kSmallPushHeaderSize;
    out.codedLength = uint32_t(n - kSmallPushHeaderSize);
    return true;
  }
  PacketHeader h;
  if (out.id != PKT_PUSH && out.id != PKT_PUSH_DELTA) return false;
  if (!ReadPacketHeader(p, n, h) || n < kLargePushHeaderSize || h.total != n) return false;
  out.dynId = p[10];
  out.coded = p + kLargePushHeaderSize;
  out.codedLength = uint32_t(n - kLargePushHeaderSize);
  return true;
}

std::vector<uint8_t> BuildError(const std::string& text, bool endsConnection) {
  PacketWriter pw(PKT_ERROR);
  pw.body().zeros(4);
  pw.body().u8(endsConnection ? 1 : 0);
  pw.body().bytes(text.data(), text.size());
  pw.body().u8(0);
  return pw.Finish();
}

bool ParseError(const uint8_t* p, size_t n, bool& endsConnection, std::string& text) {
  if (!Header(p, n, PKT_ERROR, kErrorHeaderSize, nullptr)) return false;
  // Header was asked for 15 bytes, which makes offset 14 readable even when no text follows.
  endsConnection = p[14] != 0;
  text = TextAt(p, n, kErrorHeaderSize);
  return true;
}

std::vector<uint8_t> BuildLoginFail(uint8_t id, uint16_t result, const std::string& reason) {
  PacketWriter pw(id);
  pw.body().u16(result);
  pw.body().bytes(reason.data(), reason.size());
  pw.body().u8(0);
  return pw.Finish();
}

bool ParseLoginFail(const uint8_t* p, size_t n, uint16_t& result, std::string& reason) {
  PacketHeader h;
  if (!ReadPacketHeader(p, n, h) || n < 12 || !IsLoginFailId(h.id) || h.total != n) return false;
  result = LoadU16LE(p + 10);
  reason = TextAt(p, n, 12);
  return true;
}

// Takes a body that is already compressed and puts it behind the untouched leading header. A
// packet whose id has no such header, or which is shorter than it, comes back unchanged.
std::vector<uint8_t> WithCompressedBody(const std::vector<uint8_t>& packet, uint8_t method,
                                        const std::vector<uint8_t>& body) {
  const size_t h = CompressedHeaderLength(packet.empty() ? 0 : packet[0]);
  if (h == 0 || packet.size() < h) return packet;
  std::vector<uint8_t> out(packet.begin(), packet.begin() + ptrdiff_t(h));
  out.insert(out.end(), body.begin(), body.end());
  out[1] = method;
  // total becomes the new size and raw the old one: a 100-byte PKT_DYNINFO with a 40-byte
  // compressed body gives 14 + 40, so total 54 and raw 100. Header relies on raw once the body is
  // decompressed.
  StoreU32LE(out.data() + 2, uint32_t(out.size()));
  StoreU32LE(out.data() + 6, uint32_t(packet.size()));
  return out;
}

}  // namespace quill::proto
