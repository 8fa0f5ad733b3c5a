// Arbitrary bytes as the F10 packet handed to the F10 view, which holds at
// least the total length it states (the service guarantees it; here the
// stated length is cut to the bytes there are). A packet the check takes
// must unpack inside its own bytes, and every section of what it carries
// must lie inside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "f10_records.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12 || size > (1u << 20)) return 0;
  std::vector<uint8_t> packet(data, data + size);
  if (LoadU32LE(packet.data() + 8) > size) StoreU32LE(packet.data() + 8, uint32_t(size));
  f10::PacketHeader h;
  f10::ReadPacketHeader(packet.data(), size, &h);
  // Checked against its own key, so that what follows the key is reached.
  const std::string viewKey = h.key;
  std::string why;
  const F10PacketCheck check = CheckF10Packet(packet.data(), viewKey, &h, &why);
  if (check == F10PacketCheck::kRefused && why.empty()) __builtin_trap();
  if (check != F10PacketCheck::kData) return 0;
  if (h.totalLength > size || 45 + uint64_t(h.textPacked) + h.indexPacked > h.totalLength) __builtin_trap();
  std::string text, index;
  if (!UnpackF10Block(h.method, packet.data() + 45, h.textPacked, h.textRaw, &text)) return 0;
  if (text.size() != h.textRaw) __builtin_trap();
  CF10Content content;
  content.SetText(text);
  if (h.indexPacked && UnpackF10Block(h.method, packet.data() + 45 + h.textPacked, h.indexPacked, h.indexRaw, &index))
    content.SetIndex(index);
  for (int i = 0; i < content.SectionCount(); ++i) {
    const std::string_view s = content.SectionText(i);
    if (!s.empty() && (s.data() < content.Text().data() || s.data() + s.size() > content.Text().data() + content.Text().size()))
      __builtin_trap();
  }
  return 0;
}
