// The bytes the terminal and the chat program exchange: the link record
// that one WM_COPYDATA carries, and the view records inside it. Pure code
// (no windows): the chat program is another process, so everything read
// here comes from outside and is fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Link record (little-endian):
//
//   0  u32  size: the whole record in bytes
//   4  u32  type
//   8  u32  value (a window handle; for a view record the data length)
//  12  ...  data (view records only)
enum : uint32_t {
  LINK_HELLO = 1,     // terminal -> chat: the link window's handle
  LINK_LINKED = 2,    // chat -> terminal: the chat program's handle
  LINK_GOODBYE = 9,   // terminal -> chat: the link window goes
  LINK_UNLINK = 10,   // chat -> terminal: the chat program's handle
  LINK_REQUEST = 20,  // chat -> terminal: send the current view
  LINK_VIEW = 21,     // both: a view record in the data part
};
constexpr size_t kLinkHeaderSize = 12;

struct LinkRecord {
  uint32_t type = 0;
  uint32_t value = 0;
  const uint8_t* data = nullptr;  // the view record of type 21
  size_t dataLength = 0;
};

// The record of one WM_COPYDATA of cbData bytes, or false when it is to be
// ignored. Its stated size must be cbData itself; records that carry a
// handle must hold one; a view record needs data, and its stated data
// length must lie inside the record.
bool DecodeLinkRecord(const uint8_t* bytes, size_t cbData, LinkRecord& out);
// A record with its header filled in: {size, type, value} then data.
std::vector<uint8_t> MakeLinkRecord(uint32_t type, uint32_t value, const uint8_t* data = nullptr,
                                    size_t dataLength = 0);
void PutLinkHeader(uint8_t* out, uint32_t size, uint32_t type, uint32_t value);

// View record: the state of one view as a tag-length record.
//
//   0  u8   tag: 252 multi-sort, 253 intraday, 254 K-line, 255 quote list,
//           others a plug-in tool window's
//   1  u16  length n
//   3  n    the view's saved state
constexpr size_t kViewRecordHeader = 3;
constexpr int kMaxViewState = 0xFFFF;

struct ViewRecord {
  uint8_t tag = 0;
  const uint8_t* state = nullptr;
  int length = 0;
};

// The records of a buffer in order, those of length 0 skipped. The walk
// ends at the end, at the first record whose header or state runs past the
// end, or when visit answers false.
void WalkViewRecords(const uint8_t* data, size_t size, const std::function<bool(const ViewRecord&)>& visit);
// The header of a record whose state of `length` bytes follows it; false
// (nothing written) when the state does not fit the 16-bit length or the
// header does not fit the buffer.
bool PutViewRecordHeader(uint8_t* out, size_t size, uint8_t tag, int length);
