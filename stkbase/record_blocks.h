// The stored form of a run of records of one kind and one stock: the
// records field by field (all dates, then all opens, ...), each field coded
// as one value, a step, or differences from the record before in as few
// bytes as they need. Prices the servers send in cents or mills come back
// to the same bits from their decimal integers; a field that does not fit
// a form is kept as it is. Decoding gives the records back byte for byte.
//
//   block   := format count field*          (format 1; count records)
//   field   := form payload                 one per field of the kind's layout
//   form    := u8: bits 0-2 the form, bits 3-5 the decimal scale of a float
//              (0: its bits, 1: units, 2: tenths ... 5: ten-thousandths),
//              bit 6 set: the values are differences from the field's guess
//              from fields before it in the record (the totals and amounts
//              of the fund flow kinds)
//   payload := const: value | step: first step | deltas: divisor first d*
//              | bytes: count raw bytes (byte fields only)
// Numbers are little-endian base-128 varints, signed ones zigzag-coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stkbase_export.h"

namespace stkrec {

// Appends the block of `count` records of the kind (each RecordSizeOfKind
// bytes) to out.
STKBASE_API void EncodeBlock(unsigned kind, const uint8_t* records, size_t count, std::vector<uint8_t>& out);
// Appends the records of a block to out; false, with out as it was, for a
// block that is not a whole block of the kind.
STKBASE_API bool DecodeBlock(unsigned kind, const uint8_t* block, size_t size, std::vector<uint8_t>& out);
// TRUE for a kind whose records are coded field by field (the others are
// kept as runs of bytes).
STKBASE_API bool HasFieldLayout(unsigned kind);
// The number of records a block holds, or -1 when its head is not a
// block's.
STKBASE_API long BlockCount(const uint8_t* block, size_t size);

}  // namespace stkrec
