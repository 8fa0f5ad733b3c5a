// Length-prefixed LZO1X blocks: a u32 little-endian uncompressed length,
// then the LZO1X stream. Packed F10 blocks come in this form.
#pragma once

#include <cstdint>

// Unpacks the block into destination, which holds capacity bytes. Fails for
// a block of 4 bytes or fewer and for an announced length above the
// capacity. The capacity bounds only the unpacked length, never the packed
// one: incompressible data come out of LZO a little longer than they went
// in, and such a block must still unpack into a buffer of its own length.
// The bounded decompressor stops at the capacity, so a stream that would
// run past it fails. *outLength (when given) is what was produced; true
// exactly when that is the announced length.
bool LzoBlockDecompress(const uint8_t* block, uint32_t blockLength, uint8_t* destination, uint32_t capacity,
                        uint32_t* outLength);
