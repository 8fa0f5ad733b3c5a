// A single gzip member (RFC 1952) in caller-supplied memory, for method 2 of
// the connection layer's Compress and Decompress.
#pragma once

#include <cstdint>

// On entry *destinationLength is the capacity; on success the member's
// length. Sources shorter than 128 bytes are refused. Returns 0 on success.
int GzipCompress(const uint8_t* source, int sourceLength, uint8_t* destination,
                 int* destinationLength);

// On entry *destinationLength is the capacity; on success the member's
// stated uncompressed length, which the inflated data must fill exactly.
// Returns 0 on success, -1 on failure.
int GzipDecompress(const uint8_t* source, int sourceLength, uint8_t* destination,
                   int* destinationLength);
