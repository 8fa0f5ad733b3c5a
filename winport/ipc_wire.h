// The records by which one process hands a window message to another over
// the receiving process's local socket. Pure code (no Qt): it is fuzzed.
//
// Request (little-endian):
//   0  u32  magic "WPM1"
//   4  u8   kind: 1 query, 2 post, 3 send, 4 copy data
//   5  u8   0
//   6  u16  name length N (0: the message travels by number)
//   8  u32  window handle
//  12  u32  message number (registered messages travel by name)
//  16  u64  wParam
//  24  u64  lParam
//  32  u64  dwData of WM_COPYDATA
//  40  u32  data length D (WM_COPYDATA bytes)
//  44  N    name, UTF-8
//  44+N D   data
//
// Reply (28 bytes):
//   0  u32  magic "WPR1"
//   4  u8   status: 0 done, 1 no such window, 2 bad request
//   5  3    0
//   8  i64  result
//  16  u32  process id, 20 u32 thread id, 24 u32 style of the window
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wp::ipc {

constexpr uint32_t kRequestMagic = 0x314D5057;  // "WPM1"
constexpr uint32_t kReplyMagic = 0x31525057;    // "WPR1"
constexpr size_t kRequestHeader = 44;
constexpr size_t kReplySize = 28;
constexpr size_t kMaxName = 255;
constexpr uint32_t kMaxData = 16u << 20;

enum class Kind : uint8_t { Query = 1, Post = 2, Send = 3, CopyData = 4 };
enum class Status : uint8_t { Done = 0, NoWindow = 1, BadRequest = 2 };

struct Request {
  Kind kind = Kind::Query;
  uint32_t hwnd = 0;
  uint32_t message = 0;
  std::string name;
  uint64_t wParam = 0;
  uint64_t lParam = 0;
  uint64_t copyDataTag = 0;
  std::vector<uint8_t> data;
};

struct Reply {
  Status status = Status::BadRequest;
  int64_t result = 0;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  uint32_t style = 0;
};

std::vector<uint8_t> EncodeRequest(const Request& r);
// The whole length of the request whose header is at hand, or 0 when the
// header is malformed (bad magic, kind, or lengths over the limits).
size_t RequestLength(const uint8_t* header, size_t size);
bool DecodeRequest(const uint8_t* bytes, size_t size, Request& out);

std::vector<uint8_t> EncodeReply(const Reply& r);
bool DecodeReply(const uint8_t* bytes, size_t size, Reply& out);

}  // namespace wp::ipc
