// Arbitrary bytes as a stored block of records; the first byte picks the
// kind. A block that decodes must hold the number of records its head
// announces, and coding those records again must give them back byte for
// byte. The rest of the input, taken as records of the kind, must also come
// back unchanged through a block of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "packet_records.h"
#include "record_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const unsigned kinds[] = {2, 3, 33, 49, 57, 64, 65, 66, 67, 7, 36, 71};
  const unsigned kind = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
  const size_t recordSize = RecordSizeOfKind(kind);
  const uint8_t* block = data + 1;
  const size_t blockSize = size - 1;

  std::vector<uint8_t> records = {0x5a};
  if (stkrec::DecodeBlock(kind, block, blockSize, records)) {
    const size_t got = records.size() - 1;
    if (got % recordSize != 0) __builtin_trap();
    if (stkrec::BlockCount(block, blockSize) != long(got / recordSize)) __builtin_trap();
    std::vector<uint8_t> again;
    stkrec::EncodeBlock(kind, records.data() + 1, got / recordSize, again);
    std::vector<uint8_t> back;
    if (!stkrec::DecodeBlock(kind, again.data(), again.size(), back)) __builtin_trap();
    if (back.size() != got || (got > 0 && std::memcmp(back.data(), records.data() + 1, got) != 0)) __builtin_trap();
  } else if (records.size() != 1 || records[0] != 0x5a) {
    __builtin_trap();
  }

  const size_t count = blockSize / recordSize;
  std::vector<uint8_t> coded;
  stkrec::EncodeBlock(kind, block, count, coded);
  std::vector<uint8_t> back;
  if (!stkrec::DecodeBlock(kind, coded.data(), coded.size(), back)) __builtin_trap();
  if (back.size() != count * recordSize) __builtin_trap();
  if (count > 0 && std::memcmp(back.data(), block, back.size()) != 0) __builtin_trap();
  return 0;
}
