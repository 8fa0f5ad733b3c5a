// Arbitrary bytes as a message request from another process: the decoder
// must refuse or accept without reading past the buffer, and what it
// accepts must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "winport/ipc_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t total = wp::ipc::RequestLength(data, size);
  if (total != 0 && total < wp::ipc::kRequestHeader) __builtin_trap();
  wp::ipc::Request request;
  if (wp::ipc::DecodeRequest(data, size, request)) {
    std::vector<uint8_t> again = wp::ipc::EncodeRequest(request);
    // Byte 5 is ignored on reading; everything else must come back.
    if (again.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; ++i)
      if (i != 5 && again[i] != data[i]) __builtin_trap();
  }
  wp::ipc::Reply reply;
  wp::ipc::DecodeReply(data, size, reply);
  return 0;
}
