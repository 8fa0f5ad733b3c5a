/*
 * Builds the negotiate and authenticate messages and takes the proxy's challenge apart, all as raw
 * bytes without Base64. The builders write a fixed header whose fields point into a payload
 * appended behind it, so the offsets and the payload order have to agree. Parsing goes the other
 * way: a field's range is checked before its bytes are used.
 */
#include "ntlm_messages.h"

#include <cstring>

#include "byte_io.h"

namespace quill::ntlm {
namespace {

const uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};

void Field(ByteWriter& w, size_t length, size_t offset) {
  w.u16(uint16_t(length));
  w.u16(uint16_t(length));
  w.u32(uint32_t(offset));
}

bool ReadField(const uint8_t* data, size_t n, size_t at, size_t& offset, size_t& length) {
  uint16_t len = 0;
  uint32_t off = 0;
  if (!ReadU16LE(data, n, at, len) || !ReadU32LE(data, n, at + 4, off)) return false;
  if (!FitsIn(n, off, len)) return false;
  offset = off;
  length = len;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

Bytes BuildNtlmNegotiate(std::string_view hostUpper, std::string_view domain) {
  uint32_t flags = kNegotiateUnicode | kNegotiateOem | kNegotiateNtlm | kOemWorkstationSupplied |
                   kAlwaysSign;
  if (!domain.empty()) flags |= kOemDomainSupplied;
  ByteWriter w;
  w.bytes(kSignature, 8);
  w.u32(1);
  w.u32(flags);
  // The domain's field comes first in the header but its bytes come last: host PC01 with domain
  // CORP puts the workstation at 32 and the domain at 36.
  Field(w, domain.size(), 32 + hostUpper.size());
  Field(w, hostUpper.size(), 32);
  w.bytes(hostUpper.data(), hostUpper.size());
  w.bytes(domain.data(), domain.size());
  return std::move(w.bytes());
}

bool ParseChallenge(const uint8_t* data, size_t n, Challenge& out) {
  Challenge c;
  uint32_t type = 0;
  // These 32 bytes cover the flags at 20 and the server challenge at 24 to 31, which are loaded
  // below without checks of their own.
  if (n < 32 || std::memcmp(data, kSignature, 8) != 0) return false;
  if (!ReadU32LE(data, n, 8, type) || type != 2) return false;
  size_t off, len;
  if (!ReadField(data, n, 12, off, len)) return false;  // target name, not used
  c.flags = LoadU32LE(data + 20);
  std::memcpy(c.serverChallenge, data + 24, 8);
  // Older servers end the message before the target information.
  if (n >= 48) {
    if (!ReadField(data, n, 40, off, len)) return false;
    c.targetInfo.assign(data + off, data + off + len);
  }
  // Walk the AV pairs: each u16 id, u16 length, value; ends with MsvAvEOL.
  const uint8_t* av = c.targetInfo.data();
  size_t avn = c.targetInfo.size(), pos = 0;
  // A tail of one to three bytes fails, while a list that ends exactly after a pair passes even
  // without MsvAvEOL. An 8-byte timestamp at 0 moves pos to 12.
  while (pos < avn) {
    uint16_t id, alen;
    if (!ReadU16LE(av, avn, pos, id) || !ReadU16LE(av, avn, pos + 2, alen)) return false;
    if (!FitsIn(avn, pos + 4, alen)) return false;
    if (id == kAvEol) break;
    if (id == kAvTimestamp && alen == 8) {
      c.hasTimestamp = true;
      c.timestamp = LoadU64LE(av + pos + 4);
    }
    pos += 4 + size_t(alen);
  }
  out = std::move(c);
  return true;
}

bool ChallengeToken(std::string_view value, std::string& base64) {
  if (value.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if ((value[i] & ~0x20) != "NTLM"[i]) return false;
  size_t pos = 4;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  // A bare "NTLM" gives true with an empty token, which tells it apart from a value that is not
  // NTLM.
  size_t end = value.find('\r', pos);
  base64.assign(value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  return true;
}

Bytes BuildAuthenticate(const AuthenticateFields& f) {
  constexpr size_t kFixed = 64;
  size_t at = kFixed;
  ByteWriter w;
  w.bytes(kSignature, 8);
  w.u32(3);
  const Bytes* parts[] = {&f.lmResponse, &f.ntResponse, &f.domain, &f.user, &f.workstation};
  // Offsets follow from the lengths in the order the payload loop uses: LM and NT responses of 24
  // bytes each land at 64 and 88, and the domain at 112.
  for (const Bytes* p : parts) {
    Field(w, p->size(), at);
    at += p->size();
  }
  Field(w, 0, at);  // no key exchange, so no session key
  w.u32(f.flags);
  for (const Bytes* p : parts) w.bytes(p->data(), p->size());
  return std::move(w.bytes());
}

Bytes Utf16Bytes(std::u16string_view text) {
  Bytes out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  return out;
}

}  // namespace quill::ntlm
