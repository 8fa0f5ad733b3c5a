/*
 * Converts mine items between their packed file layout and MineRecord. Fields are loaded and
 * stored one by one at fixed offsets, so neither struct padding nor the machine's byte order
 * matters. Reading takes the header, then all record bytes, sorts small keys and decodes in that
 * order; writing keeps the order it is given, so a written index may come back rearranged.
 */
#include "mine_records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "byte_io.h"

namespace {

constexpr size_t kCountAt = 14;
constexpr size_t kIdAt = 0, kDateAt = 4, kSortKeyAt = 8, kTimeAt = 24, kTitleAt = 28, kFileNameAt = 229,
                 kBodyOffsetAt = 309, kBodyLengthAt = 313;
// These tie the offsets to the field sizes: changing one without the other stops the build.
static_assert(kBodyLengthAt + 4 == kMineRecordSize);
static_assert(kTitleAt + kMineTitleSize == kFileNameAt && kFileNameAt + kMineFileNameSize == kBodyOffsetAt);

// A field's text up to its first zero, never past the field.
void CopyText(const uint8_t* field, size_t width, char* out) {
  // The output needs width + 1 bytes, because a field without a zero is copied whole and the
  // terminator goes after it.
  const void* end = std::memchr(field, 0, width);
  const size_t n = end ? size_t(static_cast<const uint8_t*>(end) - field) : width;
  std::memcpy(out, field, n);
  out[n] = 0;
}

void PutText(const char* text, size_t width, uint8_t* field) {
  // Clearing first pads short texts with zeros; a text that fills the field is stored without a
  // terminator.
  std::memset(field, 0, width);
  std::memcpy(field, text, strnlen(text, width));
}

}  // namespace

MineRecord DecodeMineRecord(const uint8_t* b) {
  MineRecord r;
  r.m_dwId = quill::LoadU32LE(b + kIdAt);
  r.m_dwDate = quill::LoadU32LE(b + kDateAt);
  r.m_dwSortKey = quill::LoadU32LE(b + kSortKeyAt);
  r.m_dwTime = quill::LoadU32LE(b + kTimeAt);
  CopyText(b + kTitleAt, kMineTitleSize, r.m_szTitle);
  CopyText(b + kFileNameAt, kMineFileNameSize, r.m_szFileName);
  r.m_dwBodyOffset = quill::LoadU32LE(b + kBodyOffsetAt);
  r.m_dwBodyLength = quill::LoadU32LE(b + kBodyLengthAt);
  return r;
}

void EncodeMineRecord(const MineRecord& r, uint8_t* b) {
  // The bytes that belong to no field are written as zeros and not as leftovers of the buffer.
  std::memset(b, 0, kMineRecordSize);
  quill::StoreU32LE(b + kIdAt, r.m_dwId);
  quill::StoreU32LE(b + kDateAt, r.m_dwDate);
  quill::StoreU32LE(b + kSortKeyAt, r.m_dwSortKey);
  quill::StoreU32LE(b + kTimeAt, r.m_dwTime);
  PutText(r.m_szTitle, kMineTitleSize, b + kTitleAt);
  PutText(r.m_szFileName, kMineFileNameSize, b + kFileNameAt);
  quill::StoreU32LE(b + kBodyOffsetAt, r.m_dwBodyOffset);
  quill::StoreU32LE(b + kBodyLengthAt, r.m_dwBodyLength);
}

bool ReadMineIndex(std::FILE* file, std::vector<MineRecord>& out) {
  if (!file) return false;
  uint8_t header[kMineIndexHeaderSize];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  const size_t count = quill::LoadU16LE(header + kCountAt);
  if (count == 0) return false;
  std::vector<MineRecord> records;
  std::vector<uint8_t> bytes;
  try {
    // The count is a u16, so this is at most 65535 * 317 = 20774595 bytes, whatever the header
    // says.
    bytes.resize(count * kMineRecordSize);
    records.reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  // The order is found on the keys alone, then each record is decoded once
  // into its place: the records are too big to move around while sorting.
  struct Key {
    uint32_t date, sortKey, index;
  };
  std::vector<Key> keys(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = bytes.data() + i * kMineRecordSize;
    keys[i] = {quill::LoadU32LE(r + kDateAt), quill::LoadU32LE(r + kSortKeyAt), uint32_t(i)};
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.date != b.date) return a.date > b.date;
    if (a.sortKey != b.sortKey) return a.sortKey > b.sortKey;
    // std::sort does not keep equal elements in order, so the file position decides ties. Within
    // one date, sort keys 7, 9, 7 at positions 0, 1, 2 come out as positions 1, 0, 2.
    return a.index < b.index;
  });
  for (const Key& k : keys) records.push_back(DecodeMineRecord(bytes.data() + size_t(k.index) * kMineRecordSize));
  // The caller's vector is replaced only here, after every step that can fail on a bad file.
  out = std::move(records);
  return true;
}

std::vector<uint8_t> EncodeMineIndex(const std::vector<MineRecord>& records) {
  // The count field has 16 bits; without the cap, 65536 records would be stored as a count of 0.
  const size_t count = std::min<size_t>(records.size(), 0xFFFF);
  std::vector<uint8_t> index(kMineIndexHeaderSize + count * kMineRecordSize, 0);
  quill::StoreU16LE(index.data() + kCountAt, uint16_t(count));
  for (size_t i = 0; i < count; ++i) EncodeMineRecord(records[i], index.data() + kMineIndexHeaderSize + i * kMineRecordSize);
  return index;
}
