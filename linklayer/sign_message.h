// Messages of the sign-centre protocol, both ends: the client's requests and
// reply checks, the sign centre's request checks and replies, and the
// signature block that the sign centre issues and the channel reads.
//
// Every message starts with this 24-byte header (little-endian):
//
//   +--------+------+--------------------+-------------+-----------+
//   | cipher | hash | MD5 digest (16)    | total (u32) | type (u16)|
//   +--------+------+--------------------+-------------+-----------+
//       0       1     2..17                18..21        22..23
//
//   cipher: 0 none, 1 the block cipher;  hash: 0 none, 1 MD5
//   total: the whole message, header included
//
// Requests (client):
//   1600 sign-on, 134 bytes:
//     24 u8 log-in code | 25 u16 mode | 27 account[51] | 78 u8 flag | 79 zero[11]
//     90 u32 HHMMSS | 94 u32 YYYYMMDD | 98 u32 service id | 102 random key[32]
//     digest of 90..133 in the clear; 90..133 enciphered with the password
//   1201 apply, 56 bytes: 24 random key[32]; digest and cipher over 24..55,
//     keyed with the random key (keyed exchange: the 1102's new key,
//     sealed with the session key)
//   1251 password change, 28 + n bytes: 24 u32 n | 28 new password[n];
//     digest and cipher over 24..end, keyed with the random key
//   1700 renewal (the updater's second half of a double sign-in), 86 + n:
//     24 u16 mode | 26 u32 HHMMSS | 30 u32 YYYYMMDD | 34 u32 service id
//     38 random key[32] | 70 zero[16] | 86 old signature block[n], in clear;
//     digest of 26..69 in the clear; 26..69 enciphered with all n bytes of
//     the old block
// Replies (sign centre):
//   1101 first part of the signature, enciphered with the random key;
//        digest of the whole body in the clear
//   1102 the keyed exchange's (mode value not 0): new key[32], first part;
//        as 1101
//   1301 trailer of the signature, in the clear; digest of its first L bytes
//   1401 notice: u32 | 1501 message: text
//   9999 error, in one of two forms by client: the terminal's u16 n, text[n];
//        the updater's u16 refusal code, text (to the end, or its zero)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::sign {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeaderSize = 24;
constexpr uint32_t kMaxMessageLength = 0xFFFFF;
constexpr size_t kRandomKeySize = 32;
constexpr size_t kAccountField = 51;
constexpr size_t kMaxAccountLength = 50;

enum MessageType : uint16_t {
  kSignOnRequest = 1600,
  kRenewalRequest = 1700,
  kApplyRequest = 1201,
  kPasswordRequest = 1251,
  kSignatureReply = 1101,
  kKeyedSignatureReply = 1102,
  kConfirmReply = 1301,
  kNoticeReply = 1401,
  kMessageReply = 1501,
  kErrorReply = 9999,
};

constexpr uint8_t kCipherNone = 0, kCipherBlock = 1;
constexpr uint8_t kHashNone = 0, kHashMd5 = 1;

struct Header {
  uint8_t cipher = 0;
  uint8_t hash = 0;
  uint8_t digest[16] = {};
  uint32_t total = 0;
  uint16_t type = 0;
};

Header DecodeHeader(const uint8_t* p);  // p holds kHeaderSize bytes
void EncodeHeader(const Header& h, uint8_t* p);

// A header whose total cannot be a message of this protocol.
inline bool TotalLengthValid(uint32_t total) {
  return total > kHeaderSize && total <= kMaxMessageLength;
}

// Collects one message (header, then body) from a byte stream. The header is
// reported on its own first, so that a reader can refuse a message by its
// type before its body arrives.
class CMessageReader {
 public:
  enum class Event { kNeedMore, kHeader, kMessage, kBadLength };

  // Consumes from [data, data + n) and moves data and n past what it took.
  Event Step(const uint8_t*& data, size_t& n);
  void Reset();

  const Header& header() const { return header_; }
  const Bytes& body() const { return body_; }

 private:
  enum class Stage { kHeader, kHeaderDone, kBody, kDone };

  Stage stage_ = Stage::kHeader;
  uint8_t headerBytes_[kHeaderSize] = {};
  size_t headerCount_ = 0;
  Header header_;
  Bytes body_;
  size_t bodyCount_ = 0;
};

// --- requests (client side) ---

struct SignOnFields {
  uint8_t loginCode = 0;
  uint16_t modeValue = 0;  // the updater's exchanges; 0 for the terminal
  uint8_t flag = 1;
  std::string account;  // code-page bytes, cut to 50
  uint32_t hhmmss = 0;
  uint32_t yyyymmdd = 0;
  uint32_t serviceId = 0;
  uint8_t randomKey[kRandomKeySize] = {};
};

// What an empty password enciphers with: the terminal's default key, or
// the updater's key of no bytes.
enum class EmptyKey { kDefaultKey, kNoBytes };

Bytes BuildSignOnRequest(const SignOnFields& f, const uint8_t* key, size_t keyLength,
                         EmptyKey empty = EmptyKey::kDefaultKey);
Bytes BuildApplyRequest(const uint8_t randomKey[kRandomKeySize]);
// The keyed exchange's 1201: the new key of the 1102, sealed with the
// session key.
Bytes BuildKeyedApplyRequest(const uint8_t newKey[kRandomKeySize], const uint8_t sessionKey[kRandomKeySize]);
Bytes BuildPasswordRequest(const uint8_t randomKey[kRandomKeySize], const uint8_t* newPassword,
                           size_t length);

struct RenewalFields {
  uint16_t modeValue = 0;
  uint32_t hhmmss = 0;
  uint32_t yyyymmdd = 0;
  uint32_t serviceId = 0;
  uint8_t randomKey[kRandomKeySize] = {};
  Bytes oldBlock;  // the signature block being renewed; also the key
};

// Empty when the old block is empty or too long for one message.
Bytes BuildRenewalRequest(const RenewalFields& f);

// --- requests (sign-centre side) ---

// The clear part of a 1600: enough to find the user's password.
bool PeekSignOn(const Bytes& message, uint8_t& loginCode, std::string& account);
// Deciphers with the password and checks the digest.
bool OpenSignOn(const Bytes& message, const uint8_t* key, size_t keyLength, SignOnFields& out,
                EmptyKey empty = EmptyKey::kDefaultKey);
bool OpenApply(const Bytes& message, const uint8_t randomKey[kRandomKeySize]);
// A keyed 1201 that carries newKey.
bool OpenKeyedApply(const Bytes& message, const uint8_t sessionKey[kRandomKeySize],
                    const uint8_t newKey[kRandomKeySize]);
bool OpenPasswordRequest(const Bytes& message, const uint8_t randomKey[kRandomKeySize],
                         Bytes& newPassword);
// Deciphers a 1700 with the old block it carries and checks the digest.
bool OpenRenewalRequest(const Bytes& message, RenewalFields& out);

// --- replies (sign-centre side) ---

struct ReplyOptions {
  uint8_t cipher = kCipherBlock;
  uint8_t hash = kHashMd5;
  bool spoilDigest = false;  // a digest that does not match, for tests
};

Bytes BuildSignatureReply(const Bytes& firstPart, const uint8_t randomKey[kRandomKeySize],
                          const ReplyOptions& options = {});
// 1102: a new 32-byte key, then the first part, enciphered together.
Bytes BuildKeyedSignatureReply(const uint8_t newKey[kRandomKeySize], const Bytes& firstPart,
                               const uint8_t sessionKey[kRandomKeySize], const ReplyOptions& options = {});
Bytes BuildConfirmReply(const Bytes& trailer, const ReplyOptions& options = {});
Bytes BuildNoticeReply(uint32_t value);
Bytes BuildMessageReply(std::string_view text);
Bytes BuildErrorReply(std::string_view text);
// The updater's form: a refusal code, then the text with its zero.
Bytes BuildRefusalReply(uint16_t code, std::string_view text);
// Any type with a plain body, for out-of-sequence replies.
Bytes BuildPlainReply(uint16_t type, const Bytes& body);

// --- replies (client side) ---

// The text of a 9999 body, cut to the bytes that arrived.
std::string_view ErrorReplyText(const Bytes& body);
// The text of a 1501 body: up to its first zero byte.
std::string MessageReplyText(const Bytes& body);

// --- the signature block ---
//
//   0 u32 T (length of the first part) | 4 u32 HHMMSS | 8 u32 YYYYMMDD
//   12 u32 person id | 16 user text[51] | 67 opaque[32] | 99 u16 N
//   101 N x ServerRecord
//   T u32 L (length of the trailer) | trailer bytes; whole block T + L
//
//   ServerRecord, 65 bytes: 0 u16 id | 2 u32 port | 6 host | 24 name[41]
//     host: the terminal reads host[18]; the updater reads address[16] and
//     u16 ability at 22, written only when the ability is not 0 (the host
//     is then cut to 15 bytes, so the terminal still finds its end)

constexpr size_t kServerRecordSize = 65;
constexpr size_t kServerListOffset = 101;
constexpr size_t kHostField = 18;
constexpr size_t kAddressField = 16;
constexpr size_t kNameField = 41;

struct ServerRecord {
  uint32_t port = 0;
  std::string host;  // code-page bytes
  std::string name;  // code-page bytes
  uint16_t id = 0;
  uint16_t ability = 0;
};

struct SignatureInfo {
  uint32_t hhmmss = 0;
  uint32_t yyyymmdd = 0;
  uint32_t personId = 0;
  std::string userText;  // code-page bytes, cut to 50
  std::vector<ServerRecord> servers;
  Bytes trailerPayload;  // what follows L in the trailer
};

// The two parts the sign centre sends in 1101 and 1301.
void BuildSignatureBlock(const SignatureInfo& info, Bytes& firstPart, Bytes& trailer);

struct SignatureView {
  bool consistent = false;  // T > 100, length >= T + 4, length == T + L
  uint32_t trailerOffset = 0;
  uint32_t hhmmss = 0, yyyymmdd = 0, personId = 0;
  std::vector<ServerRecord> servers;  // only records wholly inside the block
};

SignatureView ReadSignatureBlock(const uint8_t* data, size_t length);

}  // namespace quill::sign
