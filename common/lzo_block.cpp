#include "lzo_block.h"

#include <lzo/lzo1x.h>

#include "byte_io.h"

namespace {

constexpr uint32_t kPrefixSize = 4;

bool LzoInitialised() {
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok;
}

}  // namespace

bool LzoBlockDecompress(const uint8_t* block, uint32_t blockLength, uint8_t* destination, uint32_t capacity,
                        uint32_t* outLength) {
  if (outLength) *outLength = 0;
  if (!block || blockLength <= kPrefixSize) return false;
  const uint32_t announced = quill::LoadU32LE(block);
  if (announced > capacity || (!destination && capacity > 0) || !LzoInitialised()) return false;
  lzo_uint produced = capacity;
  const int rc = lzo1x_decompress_safe(block + kPrefixSize, blockLength - kPrefixSize, destination, &produced,
                                       nullptr);
  if (outLength) *outLength = uint32_t(produced);
  return rc == LZO_E_OK && produced == announced;
}
