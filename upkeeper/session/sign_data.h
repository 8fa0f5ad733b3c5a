// What the session library reads of sign data: the grant part (its own
// length H first) followed by the completion part (its own length T
// first). Everything else is carried unchanged: it is the body of event
// 100 and travels in the log-in message.
//
//     0 u32 H | 4 u32 HHMMSS | 8 u32 YYYYMMDD | 12 u32 user number
//    16 user[51] | 99 u16 n | 101 n x SignServerRecord | ... | H u32 T | ...
//
//   SignServerRecord, 65 bytes: 0 u16 server id | 2 u32 port
//     6 address[16] | 22 u16 ability | 24 name[41]
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::vantor {

inline constexpr size_t kSignDataMinimum = 101;
inline constexpr size_t kSignServerRecordSize = 65;

struct SignServer {
  uint16_t key = 0;  // the server id; 0 = none
  uint32_t port = 0;
  std::string address;  // code-page text, NUL-terminated within the record
};

struct SignDataView {
  bool valid = false;
  uint32_t grantLength = 0;
  uint32_t userNumber = 0;
  std::string user;
  std::vector<SignServer> servers;
};

// Valid when L >= 101, H >= 101, L >= H + 4, L = H + T and the n records
// lie inside the grant part (sums in 64 bits).
SignDataView ReadSignData(const uint8_t* data, size_t length);

}  // namespace quill::vantor
