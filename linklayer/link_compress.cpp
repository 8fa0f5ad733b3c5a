/*
 * Selects gzip or zlib by the method number of a packet body and turns their failures into the
 * layer's own codes. Both directions check lengths and source before the method, so a bad argument
 * is reported even for an unknown method.
 */
#include "link_compress.h"

#include <zlib.h>

#include "gzip_member.h"
#include "net_errors.h"

namespace quill::link {

int LinkCompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                 int* destinationLength) {
  if (!destinationLength || sourceLength < 0 || (!source && sourceLength)) return NETERR_COMPRESS;
  switch (algorithm) {
    case 2:
      return GzipCompress(static_cast<const uint8_t*>(source), sourceLength, static_cast<uint8_t*>(destination),
                          destinationLength) == 0
                 ? 0
                 : int(NETERR_COMPRESS);
    case 3: {
      // A negative capacity would turn into a huge one in the unsigned uLongf.
      if (*destinationLength < 0) return NETERR_COMPRESS;
      // zlib takes the capacity from length and leaves the produced size there; the caller's value
      // changes only on success.
      uLongf length = uLongf(*destinationLength);
      if (compress(static_cast<Bytef*>(destination), &length, static_cast<const Bytef*>(source),
                   uLong(sourceLength)) != Z_OK)
        return NETERR_COMPRESS;
      *destinationLength = int(length);
      return 0;
    }
    default:
      return NETERR_UNKNOWN_COMPRESSION;
  }
}

int LinkDecompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                   int rawLength) {
  if (sourceLength < 0 || rawLength < 0 || (!source && sourceLength)) return NETERR_DECOMPRESS;
  switch (algorithm) {
    case 2: {
      int produced = rawLength;
      if (GzipDecompress(static_cast<const uint8_t*>(source), sourceLength, static_cast<uint8_t*>(destination),
                         &produced) != 0 ||
          produced != rawLength)
        return NETERR_DECOMPRESS;
      return 0;
    }
    case 3: {
      uLongf length = uLongf(rawLength);
      // Z_OK alone is not enough: a stream that ends after 80 bytes where 100 are expected also
      // returns it, so the length is compared too.
      if (uncompress(static_cast<Bytef*>(destination), &length, static_cast<const Bytef*>(source),
                     uLong(sourceLength)) != Z_OK ||
          length != uLongf(rawLength))
        return NETERR_DECOMPRESS;
      return 0;
    }
    default:
      return NETERR_UNKNOWN_COMPRESSION;
  }
}

}  // namespace quill::link
