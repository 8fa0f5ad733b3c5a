// A link record of the chat program from arbitrary bytes, and the view
// records of its data or of the bytes themselves. What is taken must lie
// inside the bytes, and the records a walk visits never add up past them.
#include <cstddef>
#include <cstdint>

#include "chat_records.h"

namespace {

void WalkAll(const uint8_t* data, size_t size) {
  size_t covered = 0;
  WalkViewRecords(data, size, [&](const ViewRecord& r) {
    if (r.length <= 0 || r.state < data || r.state + r.length > data + size) __builtin_trap();
    covered += kViewRecordHeader + size_t(r.length);
    if (covered > size) __builtin_trap();
    // Touch the whole state: the sanitizer sees a read past the end.
    volatile uint8_t sum = 0;
    for (int i = 0; i < r.length; ++i) sum = uint8_t(sum + r.state[i]);
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LinkRecord r;
  if (DecodeLinkRecord(data, size, r)) {
    if (r.dataLength > 0 && (r.data < data || r.data + r.dataLength > data + size)) __builtin_trap();
    if (r.type == LINK_VIEW) WalkAll(r.data, r.dataLength);
  }
  WalkAll(data, size);
  return 0;
}
