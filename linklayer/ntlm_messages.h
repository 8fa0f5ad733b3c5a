// NTLM messages for proxy authentication: the negotiate message we send,
// the proxy's challenge, and the authenticate message with NTLMv2 responses
// computed by our own code from the proxy record's user, password and domain.
//
//   NEGOTIATE (type 1):  0 "NTLMSSP\0" | 8 u32 1 | 12 u32 flags
//     16 u16 D | 18 u16 D | 20 u32 32 + W      (domain field)
//     24 u16 W | 26 u16 W | 28 u32 32          (workstation field)
//     32 workstation[W] | 32 + W domain[D]
//   CHALLENGE (type 2):  0 signature | 8 u32 2 | 12 target name field (8)
//     20 u32 flags | 24 server challenge[8] | 32 reserved[8]
//     40 target info field (8) | [48 version[8]] | payload
//   AUTHENTICATE (type 3): 0 signature | 8 u32 3 | 12 LM response field
//     20 NT response field | 28 domain | 36 user | 44 workstation
//     52 session key field | 60 u32 flags | 64 payload
//   A field is u16 length, u16 maximum length, u32 offset from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::ntlm {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNegotiateUnicode = 0x00000001;
constexpr uint32_t kNegotiateOem = 0x00000002;
constexpr uint32_t kRequestTarget = 0x00000004;
constexpr uint32_t kNegotiateNtlm = 0x00000200;
constexpr uint32_t kOemDomainSupplied = 0x00001000;
constexpr uint32_t kOemWorkstationSupplied = 0x00002000;
constexpr uint32_t kAlwaysSign = 0x00008000;
constexpr uint32_t kExtendedSessionSecurity = 0x00080000;
constexpr uint32_t kTargetInfo = 0x00800000;
constexpr uint32_t kNegotiateVersion = 0x02000000;
constexpr uint32_t kKeyExchange = 0x40000000;

// AV pair ids of the target information.
constexpr uint16_t kAvEol = 0;
constexpr uint16_t kAvTimestamp = 7;

Bytes BuildNtlmNegotiate(std::string_view hostUpper, std::string_view domain);

struct Challenge {
  uint32_t flags = 0;
  uint8_t serverChallenge[8] = {};
  Bytes targetInfo;          // the AV pairs, as sent
  bool hasTimestamp = false;
  uint64_t timestamp = 0;    // MsvAvTimestamp, when present
};

// Checks every field against the message; false for anything malformed.
bool ParseChallenge(const uint8_t* data, size_t n, Challenge& out);

// The token of a Proxy-Authenticate value: "NTLM", blanks, then Base64 up
// to a carriage return or the end. False when the value is not NTLM.
bool ChallengeToken(std::string_view headerValue, std::string& base64);

struct AuthenticateFields {
  uint32_t flags = 0;
  Bytes lmResponse;
  Bytes ntResponse;
  // Already in the form the flags ask for: UTF-16LE with kNegotiateUnicode,
  // else code-page bytes.
  Bytes domain;
  Bytes user;
  Bytes workstation;
};

Bytes BuildAuthenticate(const AuthenticateFields& f);

// UTF-16LE bytes of a text that is already UTF-16.
Bytes Utf16Bytes(std::u16string_view text);

}  // namespace quill::ntlm
