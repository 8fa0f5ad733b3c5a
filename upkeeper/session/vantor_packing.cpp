/*
 * Packs bodies with LZO and decodes them by method, for the packet code and for the session
 * manager's DecodeBody. DecodeBodyTo checks the sizes, then hands the body to the decoder its
 * method names; a result counts just when it has exactly the announced length.
 */
#include "vantor_packing.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include "byte_io.h"
#include "gzip_member.h"
#include "lzo_block.h"

namespace quill::vantor {
namespace {

// The static runs lzo_init once, on first use, even when several threads arrive together.
bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

bool PackLzo(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity, size_t* packedLength) {
  if (!source || !destination || length < 256 || capacity / 2 < length || !LzoReady()) return false;
  if (length > UINT32_MAX) return false;
  thread_local std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  // The first four bytes are left for the length. LZO1X-1 can grow its input by length / 16 + 67
  // bytes; for the shortest body, 256, that makes 339 at most, against the 508 available here.
  lzo_uint out = capacity - 4;
  if (lzo1x_1_compress(source, lzo_uint(length), destination + 4, &out, work.data()) != LZO_E_OK) return false;
  if (4 + size_t(out) > length) return false;
  StoreU32LE(destination, uint32_t(length));
  *packedLength = 4 + size_t(out);
  return true;
}

bool UnpackLzo(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t capacity,
               size_t* length) {
  if (!source || !destination || sourceLength <= 4 || sourceLength > capacity || capacity > UINT32_MAX) return false;
  uint32_t produced = 0;
  if (!LzoBlockDecompress(source, uint32_t(sourceLength), destination, uint32_t(capacity), &produced)) return false;
  *length = produced;
  return true;
}

bool DecodeBodyTo(uint8_t method, const uint8_t* data, int64_t packedLength, int64_t length,
                  std::vector<uint8_t>& out) {
  if (!data || packedLength <= 0 || length <= 0) return false;
  if (uint64_t(packedLength) > kMaxPacketBytes || uint64_t(length) > kMaxPacketBytes) return false;
  switch (method) {
    case kStored:
      if (packedLength != length) return false;
      out.assign(data, data + length);
      return true;
    case kLzo: {
      // Sized before decoding, so on false the output may hold partial data and must be ignored.
      out.resize(size_t(length));
      size_t n = 0;
      return UnpackLzo(data, size_t(packedLength), out.data(), out.size(), &n) && n == size_t(length);
    }
    case kGzip: {
      if (packedLength > INT32_MAX || length > INT32_MAX) return false;
      out.resize(size_t(length));
      int n = int(length);
      if (GzipDecompress(data, int(packedLength), out.data(), &n) != 0 || n != int(length)) return false;
      return true;
    }
    case kZlib: {
      out.resize(size_t(length));
      uLongf n = uLongf(length);
      if (uncompress(out.data(), &n, data, uLong(packedLength)) != Z_OK || n != uLongf(length)) return false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace quill::vantor
