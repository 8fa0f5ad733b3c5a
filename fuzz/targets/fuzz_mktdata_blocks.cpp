// A MktData reply as the client applies it: the blocks are walked, each
// block's entries decoded into a buffer sized by its count, digested and
// sorted. Counts and lengths must never reach past the packet, and a
// count may not make the client allocate more than its coded bytes allow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "item_coding.h"
#include "md5.h"
#include "reply_packets.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> p(proto::kHeaderSize + size);
  p[0] = PKT_MKTDATA;
  StoreU32LE(p.data() + 2, uint32_t(p.size()));
  StoreU32LE(p.data() + 6, uint32_t(p.size()));
  std::copy(data, data + size, p.begin() + proto::kHeaderSize);

  std::vector<proto::MktDataBlock> blocks;
  if (!proto::ParseMktDataReply(p.data(), p.size(), blocks)) return 0;
  size_t coded = 0;
  for (const proto::MktDataBlock& b : blocks) {
    coded += b.coded.size() + proto::kMktDataBlockHeaderSize;
    if (b.count == 0) continue;
    if (uint64_t(b.count) > uint64_t(b.coded.size()) * 8) __builtin_trap();
    std::vector<codec::MktDataEntry> entries(b.count);
    codec::DecodeMktDataEntries(b.coded.data(), uint32_t(b.coded.size()), entries.data(), int(b.count));
    uint8_t digest[16];
    Md5Digest(reinterpret_cast<const uint8_t*>(entries.data()), int(entries.size() * sizeof(codec::MktDataEntry)),
              digest);
    std::sort(entries.begin(), entries.end(), [](const codec::MktDataEntry& a, const codec::MktDataEntry& b) {
      return a.m_nValue != b.m_nValue ? a.m_nValue > b.m_nValue : a.m_dwStockId > b.m_dwStockId;
    });
  }
  if (coded + 14 > p.size()) __builtin_trap();
  return 0;
}
