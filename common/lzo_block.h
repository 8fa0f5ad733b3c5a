// Length-prefixed LZO1X blocks: a u32 little-endian uncompressed length,
// then the LZO1X data. Packed F10 blocks and the information-mine bodies
// come in this form.
#pragma once

#include <cstdint>

// Unpacks the block into destination, which holds capacity bytes. Fails for
// a block of 4 bytes or fewer and for an announced length above the
// capacity; the capacity bounds only the unpacked length, so a block that
// did not shrink under LZO still unpacks into a buffer of its own length.
// A stream that would run past the capacity fails. *outLength (when given)
// is what was produced; true exactly when that is the announced length.
bool LzoBlockDecompress(const uint8_t* block, uint32_t blockLength, uint8_t* destination, uint32_t capacity,
                        uint32_t* outLength);
