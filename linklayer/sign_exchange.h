// The client's side of the sign-centre exchange, free of sockets: request
// 1600 (or the renewal's 1700) when connected, then 1101 -> 1201 (or 1251) -> 1301, with notices,
// messages and error replies at any time. The sign-centre client feeds it
// the bytes it reads and carries out what it asks through the sink.
#pragma once

#include <cstdint>
#include <string>

#include "sign_message.h"

namespace quill::sign {

// Failure texts of the exchange (UTF-8).
inline constexpr const char kTextBadLength[] = "申请签名时接收数据失败，包长度不符";
inline constexpr const char kTextUnknownCipher[] = "签名服务未知加密算法。";
inline constexpr const char kTextUnknownHash[] = "签名服务未知哈希校验算法。";
inline constexpr const char kTextHashFailed[] = "哈希校验失败，请重试";
inline constexpr const char kTextHashFailed2[] = "哈希校验失败，请重试。";
inline constexpr const char kTextSequence[] = "签名服务包序列错误，请重试";
inline constexpr const char kTextSequence2[] = "签名服务包序列错误，请重试。";

enum ResultKind : int {
  kResultSignature = 0,  // the assembled signature block
  kResultFailure = 1,    // a failure text (UTF-8)
  kResultErrorReply = 2, // the body of a 9999 reply
};

// Why an exchange failed on its own (not by the client's socket).
enum class SignFailure {
  kBadLength,       // a header total out of range, or a part longer than its body
  kUnknownCipher,
  kUnknownHash,
  kFirstDigest,     // 1101
  kSecondDigest,    // 1301
  kTrailerLength,   // a 1301 that states more bytes than it carries
  kFirstSequence,   // a type not expected while waiting for 1101
  kSecondSequence,  // ... for 1301
};

class ISignExchangeSink {
 public:
  virtual ~ISignExchangeSink() = default;
  // The text of a failure; the terminal's texts unless a client has its own.
  virtual std::string FailureText(SignFailure failure) const;
  virtual void SendRequest(Bytes request) = 0;
  virtual void OnNotice(uint32_t value) = 0;
  virtual void OnMessage(const std::string& text) = 0;  // wire bytes, without the zero
  // Delivered once per exchange; the exchange is then finished and the
  // client closes its socket.
  virtual void OnResult(int kind, Bytes data) = 0;
  // The keyed exchange's new key, as the 1102 brought it.
  virtual void OnNewKey(const uint8_t key[kRandomKeySize]) {}
};

class CSignExchange {
 public:
  enum class State {
    kIdle = 0,
    kConnecting = 1,
    kFirstSent = 2,
    kSecondSent = 3,
    kFinished = 4,
  };

  struct Request {
    uint8_t loginCode = 99;
    std::string account;      // code-page bytes
    uint32_t serviceId = 0;
    Bytes cipherKey;          // the password (empty: see emptyKey)
    bool passwordChange = false;
    Bytes newPassword;
    sign::EmptyKey emptyKey = sign::EmptyKey::kDefaultKey;
    uint16_t modeValue = 0;
    uint8_t flag = 1;
    // Not empty: the renewal, opened with 1700 and this old signature
    // block in place of the sign-on.
    Bytes renewalBlock;
  };

  explicit CSignExchange(ISignExchangeSink& sink) : sink_(sink) {}

  // Resets everything and waits for the connection (state 1).
  void Begin(Request request);
  // Connected: queues request 1600 with the given clock and random key.
  void OnConnected(uint32_t hhmmss, uint32_t yyyymmdd, const uint8_t randomKey[kRandomKeySize]);
  // Bytes read from the sign centre. Stops at the end of the exchange.
  void OnBytes(const uint8_t* data, size_t n);
  // Ends with a failure text (socket and proxy failures of the client).
  void Fail(const std::string& text);
  void Fail(SignFailure failure) { Fail(sink_.FailureText(failure)); }
  // The client closed: a started exchange counts as finished.
  void Close();

  State state() const { return state_; }

 private:
  enum class Verdict { kContinue, kStop };

  void SetState(State next) { state_ = next; }
  Verdict OnHeader(const Header& h);
  Verdict OnMessage(const Header& h, Bytes& body);
  Verdict OnSignaturePart(const Header& h, Bytes& body);
  Verdict OnConfirmation(const Header& h, Bytes& body);

  ISignExchangeSink& sink_;
  State state_ = State::kIdle;
  Request request_;
  uint8_t randomKey_[kRandomKeySize] = {};
  uint8_t newKey_[kRandomKeySize] = {};
  CMessageReader reader_;
  Bytes firstPart_;
};

}  // namespace quill::sign
