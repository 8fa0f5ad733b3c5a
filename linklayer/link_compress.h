// The two compression methods of packet bodies: 2, one gzip member; 3, a
// zlib stream.
#pragma once

#include <cstdint>

namespace quill::link {

// *destinationLength: the capacity on entry, the length produced on success.
// Returns 0, NETERR_COMPRESS or NETERR_UNKNOWN_COMPRESSION; the destination
// is untouched for an unknown method.
int LinkCompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                 int* destinationLength);
// The result must fill rawLength bytes exactly. Returns 0, NETERR_DECOMPRESS
// or NETERR_UNKNOWN_COMPRESSION.
int LinkDecompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                   int rawLength);

}  // namespace quill::link
