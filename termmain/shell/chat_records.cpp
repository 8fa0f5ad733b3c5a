/*
 * Turns the bytes of one WM_COPYDATA into a checked LinkRecord, builds such records, and walks or
 * heads the view records in their data. What comes out of decoding points into the caller's bytes,
 * so it is good only while that buffer lives.
 */
#include "chat_records.h"

#include <cstring>

#include "byte_io.h"

using quill::LoadU16LE;
using quill::LoadU32LE;
using quill::StoreU16LE;
using quill::StoreU32LE;

bool DecodeLinkRecord(const uint8_t* bytes, size_t cbData, LinkRecord& out) {
  // Size and type take eight bytes; a record of no more is nothing.
  if (!bytes || cbData <= 8) return false;
  const uint32_t size = LoadU32LE(bytes);
  if (size != cbData) return false;
  LinkRecord r;
  r.type = LoadU32LE(bytes + 4);
  // A record of 9 to 11 bytes has a type but no whole value; LINK_REQUEST alone is accepted that
  // way.
  const bool hasValue = cbData >= kLinkHeaderSize;
  if (hasValue) r.value = LoadU32LE(bytes + 8);
  switch (r.type) {
    case LINK_REQUEST:
      break;
    case LINK_VIEW:
      // The first test keeps the subtraction from wrapping. In a 20-byte record the value may be
      // at most 8.
      if (cbData <= kLinkHeaderSize || r.value > cbData - kLinkHeaderSize) return false;
      r.data = bytes + kLinkHeaderSize;
      r.dataLength = r.value;
      break;
    default:
      if (!hasValue) return false;
      break;
  }
  out = r;
  return true;
}

void PutLinkHeader(uint8_t* out, uint32_t size, uint32_t type, uint32_t value) {
  StoreU32LE(out, size);
  StoreU32LE(out + 4, type);
  StoreU32LE(out + 8, value);
}

std::vector<uint8_t> MakeLinkRecord(uint32_t type, uint32_t value, const uint8_t* data, size_t dataLength) {
  std::vector<uint8_t> record(kLinkHeaderSize + dataLength);
  PutLinkHeader(record.data(), uint32_t(record.size()), type, value);
  if (dataLength) std::memcpy(record.data() + kLinkHeaderSize, data, dataLength);
  return record;
}

void WalkViewRecords(const uint8_t* data, size_t size, const std::function<bool(const ViewRecord&)>& visit) {
  if (!data) return;
  size_t at = 0;
  while (at < size && size - at >= kViewRecordHeader) {
    const size_t length = LoadU16LE(data + at + 1);
    // Written as a subtraction so that nothing can overflow: with size 10 and at 4, 3 bytes remain
    // after the header, and a length of 4 ends the walk.
    if (length > size - at - kViewRecordHeader) return;
    if (length != 0) {
      ViewRecord r;
      r.tag = data[at];
      r.state = data + at + kViewRecordHeader;
      r.length = int(length);
      if (!visit(r)) return;
    }
    at += kViewRecordHeader + length;
  }
}

bool PutViewRecordHeader(uint8_t* out, size_t size, uint8_t tag, int length) {
  if (!out || size < kViewRecordHeader || length < 0 || length > kMaxViewState) return false;
  out[0] = tag;
  StoreU16LE(out + 1, uint16_t(length));
  return true;
}
