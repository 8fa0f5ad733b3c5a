/*
 * Reads, keeps and writes static items as raw bytes. ReadStaticItem checks an item against its
 * buffer and yields a view, and Put copies the viewed bytes into a map under the packed key.
 * Packets and cache files are both walked this way, but a damaged packet keeps its good part while
 * a damaged file is refused whole. CompareList then drops what the server no longer names and
 * gathers the keys that BuildStaticDataRequest can turn into a request. Payloads stay in byte
 * planes until DecodeStaticPayload is called.
 */
#include "static_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "byte_io.h"
#include "string_printf.h"

namespace {

// Puts the first character in the lowest byte, to match a code read with LoadU32LE: "SHHQ" becomes
// 0x51484853. The array length of 5 admits only literals of four characters and their terminator.
constexpr uint32_t MarketCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kStockMarkets[] = {MarketCode("SHHQ"), MarketCode("SZHQ"), MarketCode("Z_SA"),
                                      MarketCode("SZSB"), MarketCode("BARD"), MarketCode("2HKH"),
                                      MarketCode("2HZH"), MarketCode("Z_SK"), MarketCode("OST_")};

// Reads five bytes unchecked, so the caller must know that they are there.
StaticDataKey KeyAt(const uint8_t* p) { return {quill::LoadU32LE(p), p[4]}; }

// Writes into bytes that must already exist: out has to hold at least kStaticPacketHeadSize bytes
// before the call.
void WriteHead(std::vector<uint8_t>& out, uint32_t length, uint32_t rawLength, uint32_t count) {
  out[0] = kStaticPacketId;
  out[1] = 0;
  quill::StoreU32LE(out.data() + 2, length);
  quill::StoreU32LE(out.data() + 6, rawLength);
  quill::StoreU32LE(out.data() + 10, count);
}

}  // namespace

bool IsStoredStaticItem(uint32_t market, uint8_t type) {
  if (type == STATICITEM_BOARDS || type == STATICITEM_VALUES11) return true;
  if (type != STATICITEM_VALUES5 && type != STATICITEM_SECURITIES) return false;
  for (uint32_t m : kStockMarkets)
    if (m == market) return true;
  return false;
}

bool ReadStaticItem(const uint8_t* data, size_t size, size_t offset, StaticItemView& out) {
  // The head must fit before the payload length can be read, since that length is itself a field
  // of the head.
  if (!data || !quill::FitsIn(size, offset, kStaticItemHeadSize)) return false;
  const uint8_t* p = data + offset;
  const uint32_t length = quill::LoadU32LE(p + 23);
  // In 64 bits, so that a length near the limit cannot wrap the sum.
  if (!quill::FitsIn(size, offset, kStaticItemHeadSize + uint64_t(length))) return false;
  out.bytes = p;
  out.size = kStaticItemHeadSize + length;
  out.key = KeyAt(p);
  out.payloadLength = length;
  out.recordCount = quill::LoadU32LE(p + 27);
  return true;
}

bool DecodeStaticPayload(const StaticItemView& item, std::vector<uint8_t>& out, size_t& recordSize) {
  out.clear();
  recordSize = 0;
  const uint32_t n = item.recordCount;
  if (n == 0) return false;
  // The division rounds down and the remainder is ignored: 50 payload bytes with 4 records give r
  // = 12, and the last 2 bytes are not read.
  const size_t r = item.payloadLength / n;
  // A record count above the payload length ends here. Past this point r * n is at most the
  // payload length, so a huge count cannot cause a huge allocation or a read beyond the item.
  if (r == 0) return false;
  out.resize(r * n);
  const uint8_t* in = item.payload();
  // With n = 3 and r = 2, the payload a0 a1 a2 b0 b1 b2 becomes the records a0 b0, a1 b1, a2 b2.
  for (size_t b = 0; b < r; ++b) {
    const uint8_t* plane = in + b * n;
    for (size_t k = 0; k < n; ++k) out[k * r + b] = plane[k];
  }
  recordSize = r;
  return true;
}

std::vector<uint8_t> EncodeStaticPayload(const uint8_t* records, size_t recordSize, uint32_t count) {
  std::vector<uint8_t> out(recordSize * count);
  for (size_t k = 0; k < count; ++k)
    for (size_t b = 0; b < recordSize; ++b) out[b * count + k] = records[k * recordSize + b];
  return out;
}

std::vector<uint8_t> MakeStaticItem(StaticDataKey key, const uint8_t version[kStaticVersionSize],
                                    const std::vector<uint8_t>& payload, uint32_t recordCount) {
  std::vector<uint8_t> item(kStaticItemHeadSize + payload.size(), 0);
  quill::StoreU32LE(item.data(), key.market);
  item[4] = key.type;
  // Without a version its 18 bytes stay zero from the constructor, as do the four bytes at 31.
  if (version) std::memcpy(item.data() + 5, version, kStaticVersionSize);
  quill::StoreU32LE(item.data() + 23, uint32_t(payload.size()));
  quill::StoreU32LE(item.data() + 27, recordCount);
  if (!payload.empty()) std::memcpy(item.data() + kStaticItemHeadSize, payload.data(), payload.size());
  return item;
}

// The pointer leads into the map: it holds until the item is erased or the store is cleared, and a
// later Put of the same key changes the vector behind it.
const std::vector<uint8_t>* CStaticDataStore::Find(StaticDataKey key) const {
  auto it = items_.find(key.Packed());
  return it == items_.end() ? nullptr : &it->second;
}

bool CStaticDataStore::Put(const StaticItemView& item) {
  if (!IsStoredStaticItem(item.key.market, item.key.type)) return false;
  // The bytes are copied, so the buffer behind the view may go away afterwards.
  items_[item.key.Packed()].assign(item.bytes, item.bytes + item.size);
  return true;
}

bool CStaticDataStore::ApplyPacket(const uint8_t* packet, size_t size) {
  uint32_t rawLength = 0, count = 0;
  if (!quill::ReadU32LE(packet, size, 6, rawLength) || !quill::ReadU32LE(packet, size, 10, count)) return false;
  // Byte 2 of a packet that arrived compressed still holds the compressed
  // length; the walk stays inside the bytes given and the raw length.
  const size_t end = std::min<size_t>(size, rawLength);
  bool changed = false;
  size_t offset = kStaticPacketHeadSize;
  for (uint32_t i = 0; i < count; ++i) {
    StaticItemView item;
    // Without a valid length the start of the next item is unknown, so the walk cannot skip a
    // damaged item and go on.
    if (!ReadStaticItem(packet, end, offset, item)) break;
    // Put tells that an item was kept, not that its bytes differ, so an identical item sent again
    // also counts.
    if (Put(item)) changed = true;
    // Items that Put turned down are stepped over too.
    offset += item.size;
  }
  return changed;
}

int CStaticDataStore::CompareList(const uint8_t* entries, int count, std::vector<StaticDataKey>& request) {
  request.clear();
  std::set<uint64_t> named;
  // With null entries or a count of 0 nothing is named, and the loop below empties the store.
  for (int i = 0; entries && i < count; ++i) {
    const uint8_t* e = entries + size_t(i) * kStaticListEntrySize;
    const StaticDataKey key = KeyAt(e);
    if (!IsStoredStaticItem(key.market, key.type)) continue;
    // Named even when its version is out of date, so the old item stays in use until a new one
    // replaces it.
    named.insert(key.Packed());
    const std::vector<uint8_t>* stored = Find(key);
    // An entry has the layout of the first 23 bytes of an item, 4 market, 1 type and 18 version,
    // so one comparison covers key and version.
    if (!stored || std::memcmp(stored->data(), e, kStaticListEntrySize) != 0) request.push_back(key);
  }
  int deleted = 0;
  for (auto it = items_.begin(); it != items_.end();) {
    if (named.count(it->first)) {
      ++it;
      continue;
    }
    it = items_.erase(it);
    ++deleted;
  }
  return deleted;
}

std::vector<uint8_t> CStaticDataStore::Serialize() const {
  size_t total = kStaticPacketHeadSize;
  for (const auto& [key, item] : items_) total += item.size();
  std::vector<uint8_t> out(kStaticPacketHeadSize, 0);
  out.reserve(total);
  for (const auto& [key, item] : items_) out.insert(out.end(), item.begin(), item.end());
  // Written last, when the final size is known. Nothing is compressed, so both lengths are the
  // same, and LoadSerialized insists on that.
  WriteHead(out, uint32_t(out.size()), uint32_t(out.size()), uint32_t(items_.size()));
  return out;
}

unsigned CStaticDataStore::LoadSerialized(const uint8_t* data, size_t size, std::string* status) {
  std::string line;
  uint32_t length = 0, rawLength = 0, count = 0;
  const bool headRead = quill::ReadU32LE(data, size, 2, length) && quill::ReadU32LE(data, size, 6, rawLength) &&
                        quill::ReadU32LE(data, size, 10, count);
  // headRead must be tested first: it proves that 14 bytes are there, so data[0] and data[1] may
  // be read.
  if (!headRead || data[1] != 0 || data[0] != kStaticPacketId || size != length || rawLength != length) {
    line = quill::StringPrintf(
        "本地静态数据文件内容不合理，无法导入，等待重新申请！文件读取长度：%d，包ID：%u，压缩算法：%u，"
        "包长度：压缩(%u) 未压缩：(%u)，数量：%u",
        int(size), size > 0 ? unsigned(data[0]) : 0u, size > 1 ? unsigned(data[1]) : 0u, length, rawLength, count);
    if (status) *status = line;
    return STATICDATA_ERR_CONTENT;
  }
  // Walk the items before keeping any: a file that does not add up is
  // refused as a whole.
  std::vector<StaticItemView> walked;
  size_t offset = kStaticPacketHeadSize;
  while (walked.size() < count && offset < size) {
    StaticItemView item;
    if (!ReadStaticItem(data, size, offset, item)) break;
    walked.push_back(item);
    offset += item.size;
  }
  // Both tests are needed: the first catches too few items, the second bytes left over after the
  // last one.
  if (walked.size() != count || offset != size) {
    line = quill::StringPrintf(
        "本地静态数据文件包长度与静态数据项长度累加值不符，无法导入！包长度：%u，静态数据项数：%u，"
        "累加长度：%u，累加项数：%u",
        length, count, unsigned(offset), unsigned(walked.size()));
    if (status) *status = line;
    return STATICDATA_ERR_CONTENT;
  }
  items_.clear();
  // Put applies the keep rule here too, and a repeated key keeps its last item, so the number
  // reported below can be smaller than the count in the head.
  for (const StaticItemView& item : walked) Put(item);
  if (status) *status = quill::StringPrintf("从本地文件中导入 %d 个静态数据信息。", int(items_.size()));
  return 0;
}

std::vector<uint8_t> BuildStaticDataRequest(const std::vector<StaticDataKey>& keys) {
  // Three keys give 14 + 3 * 5 = 29 bytes; no keys give the bare head.
  std::vector<uint8_t> out(kStaticPacketHeadSize + kStaticKeySize * keys.size(), 0);
  WriteHead(out, uint32_t(out.size()), uint32_t(out.size()), uint32_t(keys.size()));
  uint8_t* p = out.data() + kStaticPacketHeadSize;
  for (const StaticDataKey& k : keys) {
    quill::StoreU32LE(p, k.market);
    p[4] = k.type;
    p += kStaticKeySize;
  }
  return out;
}
