// One client's session at the loopback sign centre: checks the client's
// requests and answers from a script, so that tests can ask for each reply
// the real sign centre can give (a signature, a refusal, a bad digest,
// notices and messages, an out-of-sequence or over-long reply).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sign_message.h"

namespace quill::signcentre {

using sign::Bytes;

enum class Outcome {
  kSignature,          // 1101, then 1301 after the client's second request
  kWrongPassword,      // 9999 "密码错误" whatever the password
  kTemporaryPassword,  // 9999 telling the user to replace a temporary password,
                       // except to a sign-on that replaces it
  kRefusal,            // 9999 with the script's refusal text
  kBadDigestFirst,     // 1101 whose digest does not match its body
  kBadDigestSecond,    // 1301 whose digest does not match
  kOutOfSequence,      // 1102 in place of 1101
  kUnkeyedReply,       // 1101 also to a keyed sign-on (nonzero mode value)
  kBadLength,          // a header that announces 24 bytes
  kEmptyParts,         // 1101 and 1301 whose parts each state a length of 0
  kClose,              // closes without a reply
  kSilent,             // keeps the connection and never replies
};

// The mode value of the alternative exchange.
inline constexpr uint16_t kAlternativeMode = 200;

// The service a password change signs on to (the client's password service).
inline constexpr uint32_t kPasswordChangeService = 1400;

inline constexpr const char kTextWrongPassword[] = "密码错误";
inline constexpr const char kTextTemporaryPassword[] = "您使用的是临时密码，请修改密码后重新登录";

// The body of a 9999: the terminal reads a text length, the updater a
// refusal code (7 wrong password, 25 temporary password).
enum class ErrorForm { kTextLength, kRefusalCode };

inline constexpr uint16_t kCodeWrongPassword = 7;
inline constexpr uint16_t kCodeTemporaryPassword = 25;

struct Script {
  Outcome outcome = Outcome::kSignature;
  ErrorForm errorForm = ErrorForm::kTextLength;
  std::string refusalText = "用户不存在";
  uint16_t refusalCode = 6;  // of a refusal in the code form
  // Accounts and their passwords (wire bytes). An account not listed, or a
  // sign-on that does not decipher with its password, is refused with
  // "密码错误". With checkPasswords off every account is accepted and the
  // request is opened with the empty password's key when that works. An
  // empty password is either client's: the terminal's default key or the
  // updater's key of no bytes.
  std::map<std::string, std::string> passwords;
  bool checkPasswords = true;
  // Sent before 1101 and between 1101 and 1301.
  std::vector<uint32_t> notices;
  std::vector<std::string> messages;  // UTF-8
  sign::SignatureInfo signature;
  // Texts travel in code page 936; the tool sets the converter.
  std::function<std::string(const std::string& utf8)> toWire;
  // Accounts whose temporary password was replaced: they sign on as usual.
  std::set<std::string> replaced;
  // Told of every confirmed password change (account and new password in
  // wire bytes), so that the next session knows it.
  std::function<void(const std::string& account, const std::string& password)> onPasswordChanged;
  // Told of the fresh key of each keyed exchange (a sign-on with a nonzero
  // mode value is answered with 1102, and its 1201 must carry that key).
  std::function<void(const Bytes& key)> onKeyIssued;
  // A renewal (1700, sealed with the old sign data it carries) is answered
  // like a sign-on; told of the old sign data of each one.
  std::function<void(const Bytes& oldSignData)> onRenewal;
  // Nonzero: a password change (1251) is refused with this code and the
  // refusal text.
  uint16_t passwordChangeRefusal = 0;
};

class CSignCentreSession {
 public:
  explicit CSignCentreSession(Script script) : script_(std::move(script)) {}

  // Bytes from the client; the reply bytes to send back.
  Bytes OnBytes(const uint8_t* data, size_t n);
  // The session has said all it will; the connection is to be closed.
  bool Finished() const { return state_ == State::kFinished; }

  // What the client sent, for tests.
  const sign::SignOnFields& signOn() const { return signOn_; }
  const Bytes& newPassword() const { return newPassword_; }
  bool passwordChanged() const { return passwordChanged_; }

 private:
  enum class State { kAwaitSignOn, kAwaitSecond, kFinished };

  void SetState(State s) { state_ = s; }
  void OnRequest(const sign::Header& h, const Bytes& message, Bytes& out);
  void OnSignOn(const Bytes& message, Bytes& out);
  void OnRenewal(const Bytes& message, Bytes& out);
  void Grant(Bytes& out);
  void OnSecond(const sign::Header& h, const Bytes& message, Bytes& out);
  void Refuse(const std::string& text, uint16_t code, Bytes& out);
  bool Open(const Bytes& message, const std::string& password);
  void AppendNotices(Bytes& out);
  std::string Wire(const std::string& utf8) const;

  Script script_;
  State state_ = State::kAwaitSignOn;
  sign::CMessageReader reader_;
  sign::SignOnFields signOn_;
  Bytes trailer_;
  Bytes newPassword_;
  uint8_t newKey_[sign::kRandomKeySize] = {};
  bool passwordChanged_ = false;
};

}  // namespace quill::signcentre
