/*
 * Writes the client's quote packets as byte vectors and reads them back from raw bytes. A builder
 * starts a PacketWriter, appends the body and lets Finish fill in the lengths; a parser first has
 * Expect demand one whole packet of the right id and only then touches the body. The list,
 * subscription and log-in parsers hand out pointers into the input instead of copies, so that
 * buffer must outlive their results. Output arguments may be partly filled when a parser returns
 * false.
 */
#include "quote_packets.h"

#include <algorithm>
#include <cstring>

namespace quill::proto {

bool ReadPacketHeader(const uint8_t* p, size_t n, PacketHeader& out) {
  if (!p || n < kHeaderSize) return false;
  out.id = p[0];
  out.compression = p[1];
  out.total = LoadU32LE(p + 2);
  out.raw = LoadU32LE(p + 6);
  return true;
}

void WritePacketHeader(uint8_t* p, uint8_t id, uint8_t compression, uint32_t total, uint32_t raw) {
  p[0] = id;
  p[1] = compression;
  StoreU32LE(p + 2, total);
  StoreU32LE(p + 6, raw);
}

// 0 stands for an id without an entry here, so a caller has to tell it apart from a real length.
size_t CompressedHeaderLength(uint8_t id) {
  switch (id) {
    case PKT_LOGIN: return 12;
    case PKT_DYNINFO:
    case PKT_MARKETINFO:
    case PKT_MKTDATA:
    case PKT_STATICDATA: return 14;
    default: return 0;
  }
}

// Compression stays 0, and the eight bytes of the two lengths are only reserved until Finish knows
// the size.
PacketWriter::PacketWriter(uint8_t id) {
  w_.u8(id);
  w_.u8(0);
  w_.zeros(8);
}

// Call it once, after the whole body is written, because it moves the buffer out. Both lengths get
// the same value since the packet is not compressed here.
std::vector<uint8_t> PacketWriter::Finish() {
  std::vector<uint8_t> out = std::move(w_.bytes());
  auto total = uint32_t(out.size());
  StoreU32LE(out.data() + 2, total);
  StoreU32LE(out.data() + 6, total);
  return out;
}

DataRange SplitDataRange(uint8_t dynId, int32_t from, int32_t to) {
  DataRange r;
  if (!IsDateTimeDynamicId(dynId)) {
    // Ids without a time of day take both values as dates unchanged and span every time.
    r.fromDate = uint32_t(from);
    r.toDate = uint32_t(to);
    r.fromTime = 0;
    r.toTime = 0xFFFFFFFFu;
    return r;
  }
  // The value holds decimal digits, two for the years since 1990 and then month, day, hour and
  // minute: 3401150930 gives date 20240115 and time 93000. Such values exceed int32_t and arrive
  // negative, which the cast to unsigned undoes.
  auto split = [](int32_t value, uint32_t& date, uint32_t& time) {
    auto v = uint32_t(value);
    // 0 and -1 go unchanged into both fields; the arithmetic below would turn 0 into the date
    // 19900000.
    if (v == 0 || v == 0xFFFFFFFFu) {
      date = time = v;
      return;
    }
    date = (v / 100000000u + 1990u) * 10000u + (v / 10000u) % 10000u;
    time = (v % 10000u) * 100u;
  };
  split(from, r.fromDate, r.fromTime);
  split(to, r.toDate, r.toTime);
  return r;
}

std::vector<uint8_t> BuildDataRequest(uint32_t requestId, int flag, uint8_t dynId, uint32_t stkId, int32_t from,
                                      int32_t to, int32_t count) {
  DataRange r = SplitDataRange(dynId, from, to);
  PacketWriter pw(PKT_DATA);
  ByteWriter& w = pw.body();
  w.u32(TagRequestId(requestId, flag));
  w.u8(dynId);
  w.u32(stkId);
  w.u32(r.fromDate);
  // These two zero bytes follow the first date only, not the second. ParseDataRequest skips them
  // at the same place, so the two functions must change together.
  w.u16(0);
  w.u32(r.fromTime);
  w.u32(r.toDate);
  w.u32(r.toTime);
  w.i32(count);
  return pw.Finish();
}

std::vector<uint8_t> BuildListRequest(uint32_t requestId, int flag, const ListItem* items, int count) {
  // The count travels in 16 bits, so more than 65535 items are refused rather than sent with a
  // cut-off count.
  if (!items || count <= 0 || count > 0xFFFF) return {};
  std::vector<uint8_t> coded = codec::EncodeListItems(items, count);
  if (coded.empty()) return {};
  PacketWriter pw(PKT_LIST);
  pw.body().u16(uint16_t(count));
  pw.body().u32(TagRequestId(requestId, flag));
  pw.body().bytes(coded.data(), coded.size());
  return pw.Finish();
}

bool SubscribeItemLess(const SubscribeItem& a, const SubscribeItem& b) {
  if (a.m_nDynId != b.m_nDynId) return a.m_nDynId < b.m_nDynId;
  return a.m_dwStockId < b.m_dwStockId;
}

std::vector<uint8_t> BuildSubscription(const SubscribeItem* items, int count) {
  PacketWriter pw(PKT_SUBSCRIBE);
  // No items still makes a complete 14-byte packet with count 0, whereas the list and ranking
  // builders return an empty vector.
  if (!items || count <= 0) {
    pw.body().u32(0);
    return pw.Finish();
  }
  // Sorting a copy leaves the caller's array alone. Items with the same dynamic id and stock keep
  // their given order and are not merged.
  std::vector<SubscribeItem> sorted(items, items + count);
  std::stable_sort(sorted.begin(), sorted.end(), SubscribeItemLess);
  std::vector<uint8_t> coded = codec::EncodeSubscribeItems(sorted.data(), count);
  pw.body().u32(uint32_t(count));
  pw.body().bytes(coded.data(), coded.size());
  return pw.Finish();
}

std::vector<uint8_t> BuildMktDataRequest(const MktDataItem* items, int count) {
  if (!items || count <= 0) return {};
  PacketWriter pw(PKT_MKTDATA);
  ByteWriter& w = pw.body();
  w.u32(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    w.u16(items[i].kind);
    w.u32(items[i].market);
    w.bytes(items[i].digest.data(), items[i].digest.size());
  }
  return pw.Finish();
}

std::vector<uint8_t> BuildHeartbeat(uint32_t date, uint32_t hhmmss) {
  PacketWriter pw(PKT_HEARTBEAT);
  pw.body().u32(date);
  pw.body().u32(hhmmss);
  return pw.Finish();
}

std::vector<uint8_t> BuildCancel(uint32_t requestId) {
  PacketWriter pw(PKT_CANCEL);
  pw.body().u32(requestId);
  return pw.Finish();
}

std::vector<uint8_t> BuildLogin(const void* signature, size_t length, uint8_t id) {
  PacketWriter pw(id);
  // Zeros fill the rest of the log-in header so that the signature starts at kLoginHeaderSize,
  // where ParseLogin looks for it. ParseLogin accepts PKT_LOGIN only, whatever other id is passed
  // here.
  pw.body().zeros(kLoginHeaderSize - kHeaderSize);
  if (signature && length) pw.body().bytes(signature, length);
  return pw.Finish();
}

std::vector<uint8_t> BuildNoop() { return PacketWriter(PKT_NOOP).Finish(); }

std::vector<uint8_t> BuildStaticDataRequest(const StaticDataKey* keys, int count) {
  // A null array is accepted with count 0, which makes a request that names no item.
  if (count < 0 || (count > 0 && !keys)) return {};
  PacketWriter pw(PKT_STATICDATA);
  pw.body().u32(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    pw.body().u32(keys[i].market);
    pw.body().u8(keys[i].type);
  }
  return pw.Finish();
}

namespace {

// The header of a packet of the given id whose total length matches the
// bytes that are there.
bool Expect(const uint8_t* p, size_t n, uint8_t id, size_t minimum, PacketHeader& h) {
  // The total must equal n, so p has to hold exactly one packet with nothing after it. The
  // compression byte and the raw length are left to the caller.
  return ReadPacketHeader(p, n, h) && h.id == id && h.total == n && n >= minimum;
}

}  // namespace

bool ParseDataRequest(const uint8_t* p, size_t n, DataRequest& out) {
  PacketHeader h;
  if (!Expect(p, n, PKT_DATA, kDataRequestSize, h) || n != kDataRequestSize) return false;
  ByteReader r(p + kHeaderSize, n - kHeaderSize);
  out.taggedId = r.u32();
  out.dynId = r.u8();
  out.stkId = r.u32();
  out.range.fromDate = r.u32();
  r.skip(2);
  out.range.fromTime = r.u32();
  out.range.toDate = r.u32();
  out.range.toTime = r.u32();
  out.count = r.i32();
  return r.ok();
}

bool ParseListRequest(const uint8_t* p, size_t n, CodedItems& out) {
  PacketHeader h;
  if (!Expect(p, n, PKT_LIST, kListRequestHeaderSize, h)) return false;
  out.count = LoadU16LE(p + 10);
  out.taggedId = LoadU32LE(p + 12);
  out.coded = p + kListRequestHeaderSize;
  out.codedLength = uint32_t(n - kListRequestHeaderSize);
  // Every item costs bits; a count the bytes cannot hold is refused.
  return out.count > 0 && uint64_t(out.count) <= uint64_t(out.codedLength) * 8;
}

bool ParseSubscription(const uint8_t* p, size_t n, CodedItems& out) {
  PacketHeader h;
  if (!Expect(p, n, PKT_SUBSCRIBE, kSubscriptionHeaderSize, h)) return false;
  out.taggedId = 0;
  out.count = LoadU32LE(p + 10);
  out.coded = p + kSubscriptionHeaderSize;
  out.codedLength = uint32_t(n - kSubscriptionHeaderSize);
  // A count of 0 passes, as BuildSubscription sends it. With 3 coded bytes, 24 is the largest
  // count accepted.
  return uint64_t(out.count) <= uint64_t(out.codedLength) * 8;
}

bool ParseMktDataRequest(const uint8_t* p, size_t n, std::vector<MktDataItem>& out) {
  PacketHeader h;
  if (!Expect(p, n, PKT_MKTDATA, 14, h)) return false;
  uint32_t count = LoadU32LE(p + 10);
  // Compared before resize, so a count that disagrees with the bytes present allocates nothing.
  if (uint64_t(count) * kMktDataItemSize != n - 14) return false;
  out.resize(count);
  ByteReader r(p + 14, n - 14);
  for (MktDataItem& item : out) {
    item.kind = r.u16();
    item.market = r.u32();
    r.bytes(item.digest.data(), item.digest.size());
  }
  return r.ok();
}

bool ParseHeartbeat(const uint8_t* p, size_t n, uint32_t& date, uint32_t& hhmmss) {
  PacketHeader h;
  // The size is a minimum: a longer packet passes if its total says so, and the extra bytes are
  // ignored. Neither value is checked for range.
  if (!Expect(p, n, PKT_HEARTBEAT, kHeartbeatSize, h)) return false;
  date = LoadU32LE(p + 10);
  hhmmss = LoadU32LE(p + 14);
  return true;
}

bool ParseCancel(const uint8_t* p, size_t n, uint32_t& requestId) {
  PacketHeader h;
  if (!Expect(p, n, PKT_CANCEL, kCancelSize, h)) return false;
  requestId = LoadU32LE(p + 10);
  return true;
}

bool ParseLogin(const uint8_t* p, size_t n, const uint8_t*& signature, size_t& length) {
  PacketHeader h;
  if (!Expect(p, n, PKT_LOGIN, kLoginHeaderSize, h)) return false;
  signature = p + kLoginHeaderSize;
  length = n - kLoginHeaderSize;
  return true;
}

bool ParseStaticDataRequest(const uint8_t* p, size_t n, std::vector<StaticDataKey>& out) {
  PacketHeader h;
  if (!Expect(p, n, PKT_STATICDATA, 14, h)) return false;
  uint32_t count = LoadU32LE(p + 10);
  // The product needs 64 bits: 858993460 keys of 5 bytes would wrap to 4 in 32 bits and could
  // match a tiny packet.
  if (uint64_t(count) * kStaticDataKeySize != n - 14) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    out[i].market = LoadU32LE(p + 14 + 5 * size_t(i));
    out[i].type = p[14 + 5 * size_t(i) + 4];
  }
  return true;
}

// Reads exactly four bytes and needs no terminator; "SHHQ" becomes 0x51484853.
uint32_t MarketCodeValue(const char code[4]) { return LoadU32LE(reinterpret_cast<const uint8_t*>(code)); }

std::string MarketCodeText(uint32_t market) {
  char text[4];
  StoreU32LE(reinterpret_cast<uint8_t*>(text), market);
  // The explicit length keeps zero bytes, so the text has four characters for every value.
  return std::string(text, 4);
}

}  // namespace quill::proto
