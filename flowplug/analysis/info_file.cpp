/*
 * Decodes the bytes of one information file into code and date pairs and appends them to the
 * caller's list.
 */
#include "info_file.h"

#include <algorithm>
#include <cstring>

#include "byte_io.h"

bool ParseInfoFile(const uint8_t* bytes, size_t size, size_t recordSize, bool filter, int32_t from, int32_t to,
                   std::vector<InfoFileRecord>& out) {
  if (!bytes || recordSize == 0 || size < kInfoFileHeaderSize) return false;
  if (quill::LoadU32LE(bytes) != kInfoFileMagic) return false;
  // The count comes from the file: only the whole records it holds count.
  const size_t held = (size - kInfoFileHeaderSize) / recordSize;
  // With 136-byte records, 450 bytes leave 418 after the header: three records are read even if
  // the count says 1000.
  const size_t count = std::min<size_t>(quill::LoadU32LE(bytes + 12), held);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = bytes + kInfoFileHeaderSize + i * recordSize;
    InfoFileRecord rec;
    rec.date = int32_t(quill::LoadU32LE(r + 16));
    if (filter && (rec.date < from || (to != -1 && rec.date > to))) continue;
    const void* nul = std::memchr(r, 0, 10);
    // At most ten characters enter the zeroed 12-byte field, so the text stays terminated.
    std::memcpy(rec.code, r, nul ? size_t(static_cast<const uint8_t*>(nul) - r) : 10);
    out.push_back(rec);
  }
  return true;
}
