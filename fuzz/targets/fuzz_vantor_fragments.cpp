// Arbitrary bytes from a service server to a logged-in link with requests
// outstanding: fragments are read, control fragments handled, packets
// reassembled, deciphered and unpacked. Whatever arrives, a delivered body
// is no larger than the ceiling and the bytes held in reassembly stay
// under it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sink_transport.h"
#include "vantor_packing.h"

namespace {

using namespace quill;

struct Link : vantor::testing::SinkLink {
  bool OnDeliver(vantor::Bytes& body, uint32_t, uint32_t) override {
    if (body.empty() || body.size() > vantor::kMaxPacketBytes) __builtin_trap();
    return body.size() % 3 != 0;  // some refused, as a link may
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Link link;
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  link.SetSessionKey(key);
  const uint8_t body[4] = {1, 2, 3, 4};
  for (uint32_t id = 0x10001; id < 0x10005; ++id) link.SendRequest(body, 4, 51000, id, 2, false, false, false);
  // Pieces of 1, 2, 3... bytes, as reads come.
  size_t pos = 0, step = 1;
  while (pos < size) {
    size_t n = step < size - pos ? step : size - pos;
    if (!link.FeedBytes(data + pos, n)) break;
    if (link.BytesInReassembly() > vantor::kMaxPacketBytes) __builtin_trap();
    pos += n;
    step = step % 61 + 1;
  }
  return 0;
}
