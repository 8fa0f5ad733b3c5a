// A server's log-in reply and its announcements as the client reads them:
// whatever the counts say, every table entry read must lie inside the
// packet, and an accepted reply's tables must account for the bytes they
// stand in.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reply_packets.h"

using namespace quill;
using namespace quill::proto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzzer's bytes follow a valid header, so the readers get past it.
  std::vector<uint8_t> p(kHeaderSize + size);
  p[0] = PKT_LOGIN;
  StoreU32LE(p.data() + 2, uint32_t(p.size()));
  StoreU32LE(p.data() + 6, uint32_t(p.size()));
  std::copy(data, data + size, p.begin() + kHeaderSize);

  LoginReply reply;
  std::string why;
  if (ParseLoginReply(p.data(), p.size(), reply, &why) && reply.result == 0) {
    const size_t used = kLoginReplyTablesOffset + reply.staticList.size() * kStaticDataListEntrySize +
                        reply.nodes.size() * kDynDataNodeSize + reply.kinds.size() * kKindMapEntrySize +
                        reply.opens.size() * kMarketOpenEntrySize;
    if (used > p.size()) __builtin_trap();
  }
  std::vector<DynDataNode> nodes;
  p[0] = PKT_DYNINFO;
  if (ParseDynInfo(p.data(), p.size(), nodes) && 14 + nodes.size() * kDynDataNodeSize > p.size()) __builtin_trap();
  std::vector<MarketOpenEntry> opens;
  p[0] = PKT_MARKETINFO;
  if (ParseMarketInfo(p.data(), p.size(), opens) && 14 + opens.size() * kMarketOpenEntrySize > p.size())
    __builtin_trap();
  return 0;
}
