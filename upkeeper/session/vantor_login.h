// The log-in dialogue between a link and its service server, both ends.
// Its messages are single fragments of id 0 with a 14-byte head:
//
//   0 u32 id 0 | 4 u16 count 1 | 6 u16 index 0 | 8 u16 length
//   10 u16 body length (length - 10) | 12 u8 class 1 | 13 u8 type
//
// Client:
//   type 1 log-in, 84 + L bytes: 14 u32 1 | 18 u16 5120 | 20 u32 first param
//     24 u32 service | 28 u32 param | 32 u32 second param | 36 zero[48]
//     84 the sign data (L bytes)
//   type 4 details, 82 bytes: 14 u32 region | 18 u32 service | 22 u32 0
//     26 u32 test servers | 30 u32 1 (0 on an extra link) | zero to the end
// Server:
//   type 0 error, 274 bytes: 18 text[256]
//   type 2 accepted, 88 bytes: 14 u16 largest fragment it accepts
//   type 3 details asked, 82 bytes: 14 u32 scheme (1)
//   type 5 server list: 14 service name[51] | 65 u32 service | 69 u32 n
//     73 reserved[64] | 137 n x 78-byte entries: 0 u32 | 4 name[50]
//     54 address[16] | 70 u32 port | 74 u32
//   A fragment whose id, without its top two bits, is 3 puts the link's
//   sessions out, also after the log-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::vantor {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kLoginHeadSize = 84;
inline constexpr size_t kLoginAcceptSize = 88;
inline constexpr size_t kLoginErrorSize = 274;
inline constexpr size_t kDetailsSize = 82;
inline constexpr size_t kServerListHeadSize = 137;
inline constexpr size_t kServerEntrySize = 78;
inline constexpr uint32_t kPutOutId = 3;

enum LoginType : uint8_t {
  kLoginError = 0,
  kLoginRequest = 1,
  kLoginAccepted = 2,
  kDetailsAsked = 3,
  kDetailsAnswer = 4,
  kServerList = 5,
};

struct LoginRequest {
  int32_t firstParam = 0;
  int32_t secondParam = 0;
  uint32_t service = 0;
  uint32_t param = 0;
  Bytes signData;
};

// Empty when 84 + L does not fit a fragment's length.
Bytes BuildLoginRequest(const LoginRequest& r);
bool ReadLoginRequest(const Bytes& fragment, LoginRequest& out);

Bytes BuildDetailsAnswer(int32_t regionId, uint32_t service, int32_t testServers, bool extraLink);

struct DetailsAnswer {
  uint32_t region = 0, service = 0, testServers = 0, mainLink = 0;
};
bool ReadDetailsAnswer(const Bytes& fragment, DetailsAnswer& out);

struct ServerEntry {
  uint32_t first = 0, last = 0;  // kept unchanged
  std::string name, address;     // code-page bytes
  uint32_t port = 0;
};

// What the server said during the log-in.
struct LoginAnswer {
  enum Kind {
    kPutOut,
    kAccepted,
    kError,       // text: the server's
    kDetails,
    kServers,
    kBadProtocol,  // fragment id not 0
    kBadData,      // lengths that do not add up
    kBadVersion,   // class not 1
    kBadScheme,    // a details question of another scheme
    kNoServers,    // a list without entries
    kUnknown,      // another type
  };
  Kind kind = kUnknown;
  uint16_t maxInbound = 0;
  std::string text;  // code-page bytes
  std::string serviceName;
  uint32_t service = 0;
  std::vector<ServerEntry> servers;
};
LoginAnswer ReadLoginAnswer(const Bytes& fragment);

// The server's side.
Bytes BuildLoginAccepted(uint16_t maxInbound, size_t length = kLoginAcceptSize);
Bytes BuildLoginError(const std::string& text);
Bytes BuildDetailsQuestion(uint32_t scheme);
Bytes BuildServerList(const std::string& serviceName, uint32_t service, const std::vector<ServerEntry>& entries);
Bytes BuildPutOut();

}  // namespace quill::vantor
