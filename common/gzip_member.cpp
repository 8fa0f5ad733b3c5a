/*
 * Packs a buffer into a single gzip member and unpacks one, with zlib doing the raw deflate while
 * the header and the trailer of CRC and length are handled here. Both functions take the
 * destination's capacity in *destinationLength and replace it with the length used only on
 * success. They return 0 or a nonzero error; after a failure the destination may hold partial
 * output.
 */
#include "gzip_member.h"

#include <zlib.h>

#include <cstring>

#include "byte_io.h"

namespace {

// Shorter sources are refused by GzipCompress, which returns -1 for them; GzipDecompress has no
// such minimum for the unpacked size.
constexpr int kMinSource = 128;
constexpr int kHeaderSize = 10;
constexpr int kTrailerSize = 8;
constexpr unsigned kWindow = 16384;
constexpr uint8_t kOsCode = 11;

enum : uint8_t { FHCRC = 0x02, FEXTRA = 0x04, FNAME = 0x08, FCOMMENT = 0x10 };

// Skips a zero-terminated field; false when it runs past the end.
bool SkipString(const uint8_t* p, int end, int& pos) {
  while (pos < end && p[pos] != 0) ++pos;
  if (pos >= end) return false;
  ++pos;
  return true;
}

// Parses the member header within [0, end); on success pos is the first
// byte of the deflate data.
bool ParseHeader(const uint8_t* p, int end, int& pos) {
  // The caller passes the start of the trailer as end, so no optional field can reach into it.
  if (end < kHeaderSize || p[0] != 0x1f || p[1] != 0x8b) return false;
  uint8_t flags = p[3];
  pos = kHeaderSize;
  if (flags & FEXTRA) {
    if (pos + 2 > end) return false;
    int extra = quill::LoadU16LE(p + pos);
    pos += 2;
    // Comparing with the bytes left keeps pos within end; extra can be as large as 65535.
    if (extra > end - pos) return false;
    pos += extra;
  }
  if ((flags & FNAME) && !SkipString(p, end, pos)) return false;
  if ((flags & FCOMMENT) && !SkipString(p, end, pos)) return false;
  if (flags & FHCRC) {
    if (pos + 2 > end) return false;
    pos += 2;
  }
  return true;
}

}  // namespace

int GzipCompress(const uint8_t* source, int sourceLength, uint8_t* destination,
                 int* destinationLength) {
  if (!source || !destination || !destinationLength) return -1;
  if (sourceLength < kMinSource) return -1;
  const int capacity = *destinationLength;
  if (capacity < kHeaderSize + kTrailerSize) return -1;
  std::memset(destination, 0, size_t(capacity));
  const uint8_t header[kHeaderSize] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, kOsCode};
  std::memcpy(destination, header, kHeaderSize);

  z_stream zs{};
  // Negative window bits select raw deflate, without zlib's own header and trailer.
  int rc = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return rc;

  const int outLimit = capacity - kTrailerSize;  // room left for the trailer
  int outPos = kHeaderSize;
  zs.next_in = const_cast<Bytef*>(source);
  zs.avail_in = uInt(sourceLength);
  int flush = Z_NO_FLUSH;
  for (;;) {
    // Once the input is used up, Z_FINISH is repeated until Z_STREAM_END, each pass with a new
    // window of at most 16384 bytes.
    if (zs.avail_in == 0) flush = Z_FINISH;
    int room = outLimit - outPos;
    // With a capacity of 1000 the deflate data must end by offset 992; reaching it before the
    // stream ends fails the call.
    if (room <= 0) {
      deflateEnd(&zs);
      return -1;
    }
    unsigned window = unsigned(room) < kWindow ? unsigned(room) : kWindow;
    zs.next_out = destination + outPos;
    zs.avail_out = window;
    rc = deflate(&zs, flush);
    outPos += int(window - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) continue;  // a filled window is no error
    if (rc != Z_OK) {
      deflateEnd(&zs);
      return rc == Z_BUF_ERROR ? -1 : rc;
    }
  }
  deflateEnd(&zs);
  quill::StoreU32LE(destination + outPos, uint32_t(crc32(0L, source, uInt(sourceLength))));
  quill::StoreU32LE(destination + outPos + 4, uint32_t(sourceLength));
  *destinationLength = outPos + kTrailerSize;
  return 0;
}

int GzipDecompress(const uint8_t* source, int sourceLength, uint8_t* destination,
                   int* destinationLength) {
  if (!source || !destinationLength || sourceLength < kHeaderSize + kTrailerSize) return -1;
  const int capacity = *destinationLength;
  const int dataEnd = sourceLength - kTrailerSize;
  int pos = 0;
  if (!ParseHeader(source, dataEnd, pos)) return -1;
  const uint32_t statedCrc = quill::LoadU32LE(source + dataEnd);
  const uint32_t statedSize = quill::LoadU32LE(source + dataEnd + 4);
  // Checked before inflating, because statedSize becomes avail_out: inflate can then write no more
  // than the stated capacity, whatever the stream contains.
  if (capacity < 0 || statedSize > uint32_t(capacity)) return -1;
  if (statedSize > 0 && !destination) return -1;

  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return -1;
  // zlib refuses a null output even when nothing is to be written.
  uint8_t none = 0;
  zs.next_out = destination ? destination : &none;
  zs.avail_out = uInt(statedSize);
  int rc = Z_OK;
  int inPos = pos;
  while (rc == Z_OK) {
    if (zs.avail_in == 0) {
      if (inPos >= dataEnd) break;  // input used up before the stream ended
      int piece = dataEnd - inPos;
      if (piece > int(kWindow)) piece = int(kWindow);
      zs.next_in = const_cast<Bytef*>(source + inPos);
      zs.avail_in = uInt(piece);
      inPos += piece;
    }
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) break;  // output full, stream not ended
  }
  const bool ended = rc == Z_STREAM_END;
  // Bytes left between the end of the deflate stream and the trailer fail the call, so a second
  // member appended to the first is refused.
  const bool allConsumed = zs.avail_in == 0 && inPos == dataEnd;
  const uLong produced = zs.total_out;
  inflateEnd(&zs);
  if (!ended || !allConsumed || produced != statedSize) return -1;
  if (uint32_t(crc32(0L, destination, uInt(produced))) != statedCrc) return -1;
  *destinationLength = int(statedSize);
  return 0;
}
