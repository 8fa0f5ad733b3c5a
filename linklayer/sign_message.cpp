/*
 * Lays out and takes apart the messages of the sign-centre exchange, in little-endian order behind
 * a 24-byte header. Most requests go through Seal, which takes the digest of the clear bytes
 * before it enciphers them; the openers decipher first and then compare the digest. The renewal
 * does the same by hand, as only a middle stretch of it is enciphered. Replies are put together by
 * WithHeader, and CMessageReader cuts an incoming stream back into header and body. The signature
 * block is built in two parts and read as one.
 */
#include "sign_message.h"

#include <algorithm>
#include <cstring>

#include "block_cipher.h"
#include "byte_io.h"
#include "md5.h"

namespace quill::sign {
namespace {

// Offsets count from the start of the message, header included. The sign-on's secret starts at 24
// + 1 + 2 + 51 + 1 + 11 = 90 and holds 12 bytes of clock and service id and 32 of key, up to 134.
constexpr size_t kSignOnSize = 134;
constexpr size_t kSignOnSecretAt = 90;
constexpr size_t kApplySize = 56;
// The renewal's clock follows the header and a 2-byte mode value, at 26; 12 + 32 bytes are
// enciphered, and 16 zeros more lead to the old block at 86.
constexpr size_t kRenewalSecretAt = 26;
constexpr size_t kRenewalSecretSize = 44;
constexpr size_t kRenewalBlockAt = 86;

void Digest(const uint8_t* data, size_t n, uint8_t out[16]) { Md5Digest(data, int(n), out); }

const uint8_t kNoBytes[1] = {0};

const uint8_t* KeyOrDefault(const uint8_t* key, size_t length, EmptyKey empty = EmptyKey::kDefaultKey) {
  // The cipher takes a null key as "the default key", an empty non-null one
  // as a key of no bytes.
  if (length) return key;
  return empty == EmptyKey::kNoBytes ? kNoBytes : nullptr;
}

// Header with the digest of [from, end) taken before that range is
// enciphered with the key.
Bytes Seal(uint16_t type, Bytes message, size_t from, const uint8_t* key, size_t keyLength,
           EmptyKey empty = EmptyKey::kDefaultKey) {
  // The message must come with kHeaderSize bytes free in front, and from must not lie before their
  // end, or the header would be enciphered too.
  Header h;
  h.cipher = kCipherBlock;
  h.hash = kHashMd5;
  h.total = uint32_t(message.size());
  h.type = type;
  Digest(message.data() + from, message.size() - from, h.digest);
  EncodeHeader(h, message.data());
  BlockCipherEncrypt(message.data() + from, int(message.size() - from), KeyOrDefault(key, keyLength, empty),
                     int(keyLength));
  return message;
}

// Deciphers [from, end) of a copy and checks the header's digest over it.
bool Unseal(const Bytes& message, uint16_t type, size_t from, const uint8_t* key, size_t keyLength,
            Bytes& clear, EmptyKey empty = EmptyKey::kDefaultKey) {
  // Keeps DecodeHeader inside the message and the subtraction below from wrapping.
  if (message.size() < kHeaderSize || message.size() < from) return false;
  Header h = DecodeHeader(message.data());
  if (h.type != type || h.total != message.size() || h.cipher != kCipherBlock || h.hash != kHashMd5)
    return false;
  // clear is filled even if the digest then fails, so it counts only when true is returned.
  clear = message;
  BlockCipherDecrypt(clear.data() + from, int(clear.size() - from), KeyOrDefault(key, keyLength, empty),
                     int(keyLength));
  uint8_t d[16];
  Digest(clear.data() + from, clear.size() - from, d);
  return std::memcmp(d, h.digest, 16) == 0;
}

// cipher only labels the message; a caller that names one enciphers the body itself afterwards.
Bytes WithHeader(uint16_t type, uint8_t cipher, uint8_t hash, const uint8_t digest[16],
                 const Bytes& body) {
  Bytes m(kHeaderSize + body.size());
  Header h;
  h.cipher = cipher;
  h.hash = hash;
  if (digest) std::memcpy(h.digest, digest, 16);
  h.total = uint32_t(m.size());
  h.type = type;
  EncodeHeader(h, m.data());
  if (!body.empty()) std::memcpy(m.data() + kHeaderSize, body.data(), body.size());
  return m;
}

// Ends at the first zero or at the field's full width, so a field without a zero is still read
// within its bounds.
std::string FixedText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// p must hold 24 bytes: cipher, hash, 16 of digest, then the total at 18, which counts the header
// too, and the type at 22.
Header DecodeHeader(const uint8_t* p) {
  Header h;
  h.cipher = p[0];
  h.hash = p[1];
  std::memcpy(h.digest, p + 2, 16);
  h.total = LoadU32LE(p + 18);
  h.type = LoadU16LE(p + 22);
  return h;
}

void EncodeHeader(const Header& h, uint8_t* p) {
  p[0] = h.cipher;
  p[1] = h.hash;
  std::memcpy(p + 2, h.digest, 16);
  StoreU32LE(p + 18, h.total);
  StoreU16LE(p + 22, h.type);
}

// Takes no more than the current stage needs and leaves the rest in data and n for the next call.
// A 56-byte message read as 10 and 46 bytes gives kNeedMore, then kHeader after 14 more, then
// kMessage after the last 32.
CMessageReader::Event CMessageReader::Step(const uint8_t*& data, size_t& n) {
  switch (stage_) {
    case Stage::kHeader: {
      size_t take = std::min(n, kHeaderSize - headerCount_);
      std::memcpy(headerBytes_ + headerCount_, data, take);
      headerCount_ += take;
      data += take;
      n -= take;
      if (headerCount_ < kHeaderSize) return Event::kNeedMore;
      header_ = DecodeHeader(headerBytes_);
      // Tested before the subtraction, which would wrap for a total under 24 and ask for a huge
      // body.
      if (!TotalLengthValid(header_.total)) return Event::kBadLength;
      body_.assign(header_.total - kHeaderSize, 0);
      bodyCount_ = 0;
      stage_ = Stage::kHeaderDone;
      return Event::kHeader;
    }
    case Stage::kHeaderDone:
      stage_ = Stage::kBody;
      [[fallthrough]];
    case Stage::kBody: {
      size_t take = std::min(n, body_.size() - bodyCount_);
      std::memcpy(body_.data() + bodyCount_, data, take);
      bodyCount_ += take;
      data += take;
      n -= take;
      // With a total of 24 the body is empty and the message is complete here without another
      // byte.
      if (bodyCount_ < body_.size()) return Event::kNeedMore;
      stage_ = Stage::kDone;
      return Event::kMessage;
    }
    case Stage::kDone:
      return Event::kMessage;
  }
  return Event::kNeedMore;
}

// Needed after each message: in kDone, Step takes nothing and reports the same message again.
void CMessageReader::Reset() {
  stage_ = Stage::kHeader;
  headerCount_ = 0;
  header_ = Header{};
  body_.clear();
  bodyCount_ = 0;
}

// Everything before offset 90 stays in clear, so PeekSignOn can read the account without the key;
// the clock, service id and random key are sealed.
Bytes BuildSignOnRequest(const SignOnFields& f, const uint8_t* key, size_t keyLength, EmptyKey empty) {
  ByteWriter w;
  w.zeros(kHeaderSize);
  w.u8(f.loginCode);
  w.u16(f.modeValue);
  w.fixed(std::string_view(f.account).substr(0, kMaxAccountLength), kAccountField);
  w.u8(f.flag);
  w.zeros(11);
  w.u32(f.hhmmss);
  w.u32(f.yyyymmdd);
  w.u32(f.serviceId);
  w.bytes(f.randomKey, kRandomKeySize);
  return Seal(kSignOnRequest, std::move(w.bytes()), kSignOnSecretAt, key, keyLength, empty);
}

// The key is sealed with itself: OpenApply deciphers it and compares it with the key it already
// holds.
Bytes BuildApplyRequest(const uint8_t randomKey[kRandomKeySize]) {
  ByteWriter w;
  w.zeros(kHeaderSize);
  w.bytes(randomKey, kRandomKeySize);
  return Seal(kApplyRequest, std::move(w.bytes()), kHeaderSize, randomKey, kRandomKeySize);
}

// Differs from the plain apply in its content, the new key; the session key still does the
// sealing.
Bytes BuildKeyedApplyRequest(const uint8_t newKey[kRandomKeySize], const uint8_t sessionKey[kRandomKeySize]) {
  ByteWriter w;
  w.zeros(kHeaderSize);
  w.bytes(newKey, kRandomKeySize);
  return Seal(kApplyRequest, std::move(w.bytes()), kHeaderSize, sessionKey, kRandomKeySize);
}

Bytes BuildPasswordRequest(const uint8_t randomKey[kRandomKeySize], const uint8_t* newPassword,
                           size_t length) {
  ByteWriter w;
  w.zeros(kHeaderSize);
  w.u32(uint32_t(length));
  w.bytes(newPassword, length);
  return Seal(kPasswordRequest, std::move(w.bytes()), kHeaderSize, randomKey, kRandomKeySize);
}

Bytes BuildRenewalRequest(const RenewalFields& f) {
  // An empty result tells the caller the block cannot be sent. The block is also the key, so it
  // must not be empty.
  if (f.oldBlock.empty() || kRenewalBlockAt + f.oldBlock.size() > kMaxMessageLength) return {};
  ByteWriter w;
  w.zeros(kHeaderSize);
  w.u16(f.modeValue);
  w.u32(f.hhmmss);
  w.u32(f.yyyymmdd);
  w.u32(f.serviceId);
  w.bytes(f.randomKey, kRandomKeySize);
  w.zeros(16);
  w.bytes(f.oldBlock.data(), f.oldBlock.size());
  Bytes m = std::move(w.bytes());
  // Only the 44 bytes from the clock on are sealed, with the old block
  // itself as the key; the block travels in clear behind them.
  Header h;
  h.cipher = kCipherBlock;
  h.hash = kHashMd5;
  h.total = uint32_t(m.size());
  h.type = kRenewalRequest;
  Digest(m.data() + kRenewalSecretAt, kRenewalSecretSize, h.digest);
  EncodeHeader(h, m.data());
  BlockCipherEncrypt(m.data() + kRenewalSecretAt, int(kRenewalSecretSize), f.oldBlock.data(), int(f.oldBlock.size()));
  return m;
}

bool OpenRenewalRequest(const Bytes& message, RenewalFields& out) {
  if (message.size() <= kRenewalBlockAt) return false;
  Header h = DecodeHeader(message.data());
  if (h.type != kRenewalRequest || h.total != message.size() || h.cipher != kCipherBlock || h.hash != kHashMd5)
    return false;
  // Needed before the check, as it is the key; out.oldBlock is therefore changed even if the
  // digest fails.
  out.oldBlock.assign(message.begin() + kRenewalBlockAt, message.end());
  uint8_t clear[kRenewalSecretSize];
  std::memcpy(clear, message.data() + kRenewalSecretAt, sizeof clear);
  BlockCipherDecrypt(clear, int(sizeof clear), out.oldBlock.data(), int(out.oldBlock.size()));
  uint8_t d[16];
  Digest(clear, sizeof clear, d);
  if (std::memcmp(d, h.digest, 16) != 0) return false;
  out.modeValue = LoadU16LE(message.data() + 24);
  out.hhmmss = LoadU32LE(clear);
  out.yyyymmdd = LoadU32LE(clear + 4);
  out.serviceId = LoadU32LE(clear + 8);
  std::memcpy(out.randomKey, clear + 12, kRandomKeySize);
  return true;
}

// Reads just the clear part and checks no digest, so the values are only claims until OpenSignOn
// succeeds.
bool PeekSignOn(const Bytes& message, uint8_t& loginCode, std::string& account) {
  if (message.size() != kSignOnSize) return false;
  Header h = DecodeHeader(message.data());
  if (h.type != kSignOnRequest || h.total != kSignOnSize) return false;
  loginCode = message[24];
  account = FixedText(message.data() + 27, kAccountField);
  return true;
}

bool OpenSignOn(const Bytes& message, const uint8_t* key, size_t keyLength, SignOnFields& out,
                EmptyKey empty) {
  Bytes clear;
  if (!PeekSignOn(message, out.loginCode, out.account)) return false;
  if (!Unseal(message, kSignOnRequest, kSignOnSecretAt, key, keyLength, clear, empty)) return false;
  out.modeValue = LoadU16LE(message.data() + 25);
  out.flag = message[78];
  out.hhmmss = LoadU32LE(clear.data() + 90);
  out.yyyymmdd = LoadU32LE(clear.data() + 94);
  out.serviceId = LoadU32LE(clear.data() + 98);
  std::memcpy(out.randomKey, clear.data() + 102, kRandomKeySize);
  return true;
}

bool OpenApply(const Bytes& message, const uint8_t randomKey[kRandomKeySize]) {
  Bytes clear;
  if (message.size() != kApplySize) return false;
  if (!Unseal(message, kApplyRequest, kHeaderSize, randomKey, kRandomKeySize, clear)) return false;
  return std::memcmp(clear.data() + kHeaderSize, randomKey, kRandomKeySize) == 0;
}

bool OpenKeyedApply(const Bytes& message, const uint8_t sessionKey[kRandomKeySize],
                    const uint8_t newKey[kRandomKeySize]) {
  Bytes clear;
  if (message.size() != kApplySize) return false;
  if (!Unseal(message, kApplyRequest, kHeaderSize, sessionKey, kRandomKeySize, clear)) return false;
  return std::memcmp(clear.data() + kHeaderSize, newKey, kRandomKeySize) == 0;
}

bool OpenPasswordRequest(const Bytes& message, const uint8_t randomKey[kRandomKeySize],
                         Bytes& newPassword) {
  Bytes clear;
  // At least 24 + 4 bytes, so that the length can be read and the subtraction below cannot wrap. A
  // 34-byte message must state 6.
  if (message.size() < kHeaderSize + 4) return false;
  if (!Unseal(message, kPasswordRequest, kHeaderSize, randomKey, kRandomKeySize, clear))
    return false;
  uint32_t n = LoadU32LE(clear.data() + kHeaderSize);
  if (n != clear.size() - kHeaderSize - 4) return false;
  newPassword.assign(clear.begin() + kHeaderSize + 4, clear.end());
  return true;
}

Bytes BuildSignatureReply(const Bytes& firstPart, const uint8_t randomKey[kRandomKeySize],
                          const ReplyOptions& o) {
  uint8_t d[16];
  Digest(firstPart.data(), firstPart.size(), d);
  // One inverted byte makes the digest differ from the true one, so the receiver's check fails
  // when o.hash asks for it.
  if (o.spoilDigest) d[0] ^= 0xFF;
  Bytes m = WithHeader(kSignatureReply, o.cipher, o.hash, d, firstPart);
  if (o.cipher == kCipherBlock)
    BlockCipherEncrypt(m.data() + kHeaderSize, int(firstPart.size()), randomKey, kRandomKeySize);
  return m;
}

Bytes BuildKeyedSignatureReply(const uint8_t newKey[kRandomKeySize], const Bytes& firstPart,
                               const uint8_t sessionKey[kRandomKeySize], const ReplyOptions& o) {
  Bytes body(newKey, newKey + kRandomKeySize);
  body.insert(body.end(), firstPart.begin(), firstPart.end());
  uint8_t d[16];
  // Taken over key and first part together, since the client checks the digest before it cuts the
  // key off.
  Digest(body.data(), body.size(), d);
  if (o.spoilDigest) d[0] ^= 0xFF;
  Bytes m = WithHeader(kKeyedSignatureReply, o.cipher, o.hash, d, body);
  if (o.cipher == kCipherBlock)
    BlockCipherEncrypt(m.data() + kHeaderSize, int(body.size()), sessionKey, kRandomKeySize);
  return m;
}

Bytes BuildConfirmReply(const Bytes& trailer, const ReplyOptions& o) {
  uint32_t l = 0;
  ReadU32LE(trailer.data(), trailer.size(), 0, l);
  uint8_t d[16];
  // Digests only the bytes the trailer claims, capped at what it has: one that states 40 and
  // carries 20 is digested over 20, and the client rejects it by its length.
  Digest(trailer.data(), std::min<size_t>(l, trailer.size()), d);
  if (o.spoilDigest) d[0] ^= 0xFF;
  return WithHeader(kConfirmReply, kCipherNone, o.hash, d, trailer);
}

Bytes BuildNoticeReply(uint32_t value) {
  Bytes body(4);
  StoreU32LE(body.data(), value);
  return WithHeader(kNoticeReply, kCipherNone, kHashNone, nullptr, body);
}

Bytes BuildMessageReply(std::string_view text) {
  Bytes body(text.begin(), text.end());
  body.push_back(0);
  return WithHeader(kMessageReply, kCipherNone, kHashNone, nullptr, body);
}

// text may hold up to 65535 bytes; beyond that the 2-byte length keeps just the low bits.
Bytes BuildErrorReply(std::string_view text) {
  ByteWriter w;
  w.u16(uint16_t(text.size()));
  w.bytes(text.data(), text.size());
  return WithHeader(kErrorReply, kCipherNone, kHashNone, nullptr, w.bytes());
}

// Same type as BuildErrorReply, but the first 2 bytes are a code, not a length: ErrorReplyText
// would take code 5 as 5 bytes of text.
Bytes BuildRefusalReply(uint16_t code, std::string_view text) {
  ByteWriter w;
  w.u16(code);
  w.bytes(text.data(), text.size());
  w.u8(0);
  return WithHeader(kErrorReply, kCipherNone, kHashNone, nullptr, w.bytes());
}

Bytes BuildPlainReply(uint16_t type, const Bytes& body) {
  return WithHeader(type, kCipherNone, kHashNone, nullptr, body);
}

// The view points into body, which must outlive it. A stated length of 10 with 6 bytes behind it
// gives 6.
std::string_view ErrorReplyText(const Bytes& body) {
  uint16_t n = 0;
  if (!ReadU16LE(body.data(), body.size(), 0, n)) return {};
  size_t arrived = body.size() - 2;
  return std::string_view(reinterpret_cast<const char*>(body.data()) + 2,
                          std::min<size_t>(n, arrived));
}

std::string MessageReplyText(const Bytes& body) { return FixedText(body.data(), body.size()); }

void BuildSignatureBlock(const SignatureInfo& info, Bytes& firstPart, Bytes& trailer) {
  ByteWriter w;
  // t is both the length of the first part and the offset of the trailer. 16 bytes of numbers, 83
  // of text and 2 of count put the first record at 101.
  uint32_t t = uint32_t(kServerListOffset + kServerRecordSize * info.servers.size());
  w.u32(t);
  w.u32(info.hhmmss);
  w.u32(info.yyyymmdd);
  w.u32(info.personId);
  w.fixed(std::string_view(info.userText).substr(0, kMaxAccountLength), kAccountField);
  w.zeros(83 - kAccountField);
  w.u16(uint16_t(info.servers.size()));
  for (const ServerRecord& s : info.servers) {
    w.u16(s.id);
    w.u32(s.port);
    if (s.ability == 0) {
      w.fixed(std::string_view(s.host).substr(0, kHostField - 1), kHostField);
    } else {
      // The shorter address and the 2 ability bytes must fill the same space as kHostField, as the
      // reader expects the name at offset 24 of the record in both forms.
      w.fixed(std::string_view(s.host).substr(0, kAddressField - 1), kAddressField);
      w.u16(s.ability);
    }
    w.fixed(std::string_view(s.name).substr(0, kNameField - 1), kNameField);
  }
  firstPart = std::move(w.bytes());
  ByteWriter tw;
  // The trailer's length counts its own 4 bytes: a payload of 16 states 20.
  tw.u32(uint32_t(4 + info.trailerPayload.size()));
  tw.bytes(info.trailerPayload.data(), info.trailerPayload.size());
  trailer = std::move(tw.bytes());
}

SignatureView ReadSignatureBlock(const uint8_t* data, size_t length) {
  SignatureView v;
  ReadU32LE(data, length, 0, v.trailerOffset);
  ReadU32LE(data, length, 4, v.hhmmss);
  ReadU32LE(data, length, 8, v.yyyymmdd);
  ReadU32LE(data, length, 12, v.personId);
  uint32_t l = 0;
  // 64 bits keep t + 4 and t + l from wrapping. With t = 101 and l = 20, only a length of 121 is
  // consistent.
  uint64_t t = v.trailerOffset;
  if (t > 100 && length >= t + 4 && ReadU32LE(data, length, size_t(t), l))
    v.consistent = uint64_t(length) == t + l;
  uint16_t n = 0;
  ReadU16LE(data, length, 99, n);
  for (size_t i = 0; i < n; ++i) {
    size_t at = kServerListOffset + i * kServerRecordSize;
    // The stated count may exceed what arrived; the list ends at the last whole record.
    if (!FitsIn(length, at, kServerRecordSize)) break;
    ServerRecord r;
    r.id = LoadU16LE(data + at);
    r.port = LoadU32LE(data + at + 2);
    r.host = FixedText(data + at + 6, kHostField);
    r.name = FixedText(data + at + 24, kNameField);
    v.servers.push_back(std::move(r));
  }
  return v;
}

}  // namespace quill::sign
