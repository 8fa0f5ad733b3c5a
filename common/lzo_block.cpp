/*
 * Unpacks a length-prefixed LZO1X block, holding the announced length against the capacity
 * beforehand and against the bytes actually produced afterwards.
 */
#include "lzo_block.h"

#include <lzo/lzo1x.h>

#include "byte_io.h"

namespace {

bool LzoReady() {
  // The first caller initialises the library; later calls reuse that result, a failure included.
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

bool LzoBlockDecompress(const uint8_t* block, uint32_t blockLength, uint8_t* destination, uint32_t capacity,
                        uint32_t* outLength) {
  if (outLength) *outLength = 0;
  if (!block || blockLength <= 4 || !LzoReady()) return false;
  const uint32_t announced = quill::LoadU32LE(block);
  if (announced > capacity || (capacity > 0 && !destination)) return false;
  lzo_uint produced = capacity;
  const int rc = lzo1x_decompress_safe(block + 4, blockLength - 4, destination, &produced, nullptr);
  if (outLength) *outLength = uint32_t(produced);
  return rc == LZO_E_OK && produced == announced;
}
