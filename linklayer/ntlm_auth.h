// NTLMv2 responses (MD4 and HMAC-MD5 from nettle) and the context that turns
// a proxy's challenge into the Base64 authenticate token.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ntlm_messages.h"

struct ProxyInfo;

namespace quill::ntlm {

using Digest16 = std::array<uint8_t, 16>;

// NTOWFv2 = HMAC-MD5(MD4(UTF-16LE(password)), UTF-16LE(upper(user) + domain)).
Digest16 NtowfV2(std::u16string_view password, std::u16string_view user,
                 std::u16string_view domain);

struct V2Responses {
  Digest16 ntProof{};
  Bytes ntResponse;  // NTProofStr followed by the client's blob
  Bytes lmResponse;  // HMAC over both challenges, then the client challenge
  Digest16 sessionBaseKey{};
};

// timestamp: Windows file time (100 ns since 1601) of the client's blob.
V2Responses ComputeV2(const Digest16& ntowf, const uint8_t serverChallenge[8],
                      const uint8_t clientChallenge[8], uint64_t timestamp,
                      const Bytes& targetInfo);

// What the context needs that this module cannot know: the text of the
// record in UTF-16 (the record holds code-page bytes), the clock and the
// client challenge. Tests replace them.
struct Environment {
  std::function<std::u16string(std::string_view codePageText)> toUtf16;  // empty: bytes widened
  std::function<uint64_t()> fileTimeNow;                                 // empty: the system clock
  std::function<bool(uint8_t out[8])> clientChallenge;                   // empty: the random source
};

class CNtlmContext {
 public:
  explicit CNtlmContext(const Environment& env = {}) : env_(env) {}

  // The authenticate token for a Proxy-Authenticate value "NTLM <challenge>".
  // Without explicit credentials in the record (the negotiator asks
  // winbind's helper for the user who runs the program then), or with a
  // challenge that does not parse, the result is false and the token empty.
  bool Respond(std::string_view challengeHeaderValue, const ProxyInfo* record,
               std::string& token);

 private:
  std::u16string Wide(std::string_view text) const;

  Environment env_;
};

}  // namespace quill::ntlm
