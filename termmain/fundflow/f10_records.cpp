/*
 * Looks up providers, judges stock keys, checks packets, unpacks their blocks and holds the
 * resulting text and index. CheckF10Packet compares the lengths a packet claims with its total
 * length and the block limit, and the unpackers then insist on exactly the raw length. CF10Content
 * keeps the text and the index separately and cuts each section to the text on reading, so the two
 * can be set in either order.
 */
#include "f10_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "byte_io.h"
#include "gzip_member.h"
#include "lzo_block.h"

using namespace quill;

namespace {

// The rows stand in menu order, so a provider's number is not its position: number 1 is the second
// row. Search by number or menu id instead of indexing.
const F10Provider kProviders[kF10ProviderCount] = {
    {3, 1574, "巨潮F10", "巨潮F10 ▼", "JcF10"},
    {1, 1575, "维赛特F10", "维赛特F10▼", "VsatF10"},
    {2, 1576, "巨灵F10", "巨灵F10 ▼", "JlF10"},
    {4, 1577, "港澳F10", "港澳F10 ▼", "GaF10"},
};

bool IsMarketTag(std::string_view tag) { return tag == "SHHQ" || tag == "SZHQ"; }

}  // namespace

const F10Provider* F10Providers() { return kProviders; }

const F10Provider* FindF10Provider(int number) {
  for (const F10Provider& p : kProviders)
    if (p.number == number) return &p;
  return nullptr;
}

const F10Provider* FindF10ProviderByMenu(unsigned menuId) {
  for (const F10Provider& p : kProviders)
    if (p.menuId == menuId) return &p;
  return nullptr;
}

// The tag may stand anywhere here: 600000SHHQ passes, but fails IsFileSafeF10Key, which wants the
// tag in front.
bool IsF10Key(std::string_view key) {
  return key.size() >= 10 && (key.find("SHHQ") != std::string_view::npos || key.find("SZHQ") != std::string_view::npos);
}

bool IsFileSafeF10Key(std::string_view key) {
  if (key.size() < 10 || !IsMarketTag(F10KeyMarket(key))) return false;
  // With the tag in front and letters and digits after it, a key can hold no slash or dot that
  // would change a path. The cast matters because isalnum is undefined for negative char values.
  for (char c : F10KeyCode(key))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool DecompressF10Block(int method, const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                        uint32_t destinationLength) {
  // A null source is accepted only with length 0, and the stored case then skips memcpy.
  if (!source && sourceLength) return false;
  switch (method) {
    case 0:
      if (sourceLength != destinationLength) return false;
      if (sourceLength) std::memcpy(destination, source, sourceLength);
      return true;
    case 1: {
      uint32_t produced = 0;
      return LzoBlockDecompress(source, sourceLength, destination, destinationLength, &produced) &&
             produced == destinationLength;
    }
    case 2: {
      if (destinationLength > uint32_t(INT32_MAX) || sourceLength > uint32_t(INT32_MAX)) return false;
      // Goes in as the room in destination and comes back as the bytes written, so a short result
      // is caught by the comparison below.
      int produced = int(destinationLength);
      return GzipDecompress(source, int(sourceLength), destination, &produced) == 0 &&
             uint32_t(produced) == destinationLength;
    }
    default:
      return false;
  }
}

// Unpacks into a local buffer, so a failure leaves out as it was.
bool UnpackF10Block(int method, const uint8_t* source, uint32_t sourceLength, uint32_t rawLength,
                    std::string* out) {
  if (rawLength > kMaxF10BlockLength) return false;
  std::string buffer(rawLength, '\0');
  if (!DecompressF10Block(method, source, sourceLength, reinterpret_cast<uint8_t*>(buffer.data()), rawLength))
    return false;
  *out = std::move(buffer);
  return true;
}

F10PacketCheck CheckF10Packet(const uint8_t* packet, std::string_view viewKey, f10::PacketHeader* header,
                              std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return F10PacketCheck::kRefused;
  };
  f10::PacketHeader h;
  if (!packet) return refuse("no packet");
  // The total length comes first: the service keeps at least that many
  // bytes, and below the header nothing else may be read.
  const uint32_t total = LoadU32LE(packet + 8);
  // Must precede ReadPacketHeader, which would otherwise read past a short packet. It also keeps
  // the subtraction of the header size further down from wrapping.
  if (total < f10::kPacketHeaderSize) return refuse("total length below the 45-byte header");
  f10::ReadPacketHeader(packet, total, &h);
  // Filled before the remaining checks, so a caller can get a header even with a refusal.
  if (header) *header = h;
  if (!FindF10Provider(h.provider)) return refuse("provider outside 1 to 4");
  if (!h.keyTerminated || !IsFileSafeF10Key(h.key)) return refuse("stock key not usable");
  if (h.key != viewKey) return refuse("stock key is not the view's");
  // A packet of exactly 45 bytes is the answer for no data, given only once provider and key have
  // matched.
  if (total == f10::kPacketHeaderSize) return F10PacketCheck::kNoData;
  // Summed in 64 bits so that two huge lengths cannot wrap to a small one. A total of 100 leaves
  // 55 bytes for both blocks.
  const uint64_t blocks = uint64_t(h.textPacked) + h.indexPacked;
  if (blocks > total - f10::kPacketHeaderSize) return refuse("blocks past the total length");
  if (h.textRaw > kMaxF10BlockLength || h.indexRaw > kMaxF10BlockLength) return refuse("raw length above the limit");
  // A stored packet may come without an index: a packed index length of 0 passes whatever its raw
  // length.
  if (h.method == 0 && (h.textPacked != h.textRaw || (h.indexPacked != 0 && h.indexPacked != h.indexRaw)))
    return refuse("stored block not as long as its raw length");
  return F10PacketCheck::kData;
}

void CF10Content::Set(std::string text, std::string index) {
  SetText(std::move(text));
  SetIndex(std::move(index));
}

void CF10Content::Clear() {
  text_.clear();
  index_.clear();
  hasText_ = hasIndex_ = false;
  sections_ = {};
}

void CF10Content::SetText(std::string text) {
  text_ = std::move(text);
  hasText_ = true;
}

void CF10Content::SetIndex(std::string index) {
  index_ = std::move(index);
  hasIndex_ = true;
  // A failed read may have filled part of the sections, so they are emptied; HasIndex still
  // answers true.
  if (!f10::ReadIndex(reinterpret_cast<const uint8_t*>(index_.data()), index_.size(), &sections_)) sections_ = {};
}

// With 300 bytes of text, an entry at offset 280 of length 50 yields the last 20 bytes. The view
// points into text_ and is good only until the text is set or cleared.
std::string_view CF10Content::SectionText(int n) const {
  if (n < 0 || n >= SectionCount()) return {};
  const f10::IndexEntry& e = Section(n);
  if (e.offset >= text_.size()) return {};
  const size_t length = std::min<size_t>(e.length, text_.size() - e.offset);
  return std::string_view(text_).substr(e.offset, length);
}

bool TakeF10CacheFiles(std::string index, std::string text, CF10Content* content) {
  if (index.size() < f10::kIndexHeaderSize || text.size() < 256) return false;
  if (index.size() > kMaxF10BlockLength || text.size() > kMaxF10BlockLength) return false;
  content->Set(std::move(text), std::move(index));
  return true;
}
