/*
 * Answers a sign-on dialogue of two requests, driven by state_. OnBytes rebuilds whole messages
 * and OnRequest routes them: first a sign-on or a renewal, then an apply or a password change.
 * Both openings fill signOn_ and meet in Grant, which leaves trailer_ and perhaps newKey_ behind
 * for OnSecond. Refuse ends the session from any step, and replies made before it in the same call
 * are still returned.
 */
#include "sign_centre_session.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace quill::signcentre {
namespace {

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

std::string CSignCentreSession::Wire(const std::string& utf8) const {
  return script_.toWire ? script_.toWire(utf8) : utf8;
}

Bytes CSignCentreSession::OnBytes(const uint8_t* data, size_t n) {
  Bytes out;
  while (state_ != State::kFinished) {
    auto e = reader_.Step(data, n);
    if (e == sign::CMessageReader::Event::kNeedMore) break;
    // A length the reader rejects ends the session without an error reply.
    if (e == sign::CMessageReader::Event::kBadLength) {
      SetState(State::kFinished);
      break;
    }
    if (e == sign::CMessageReader::Event::kHeader) continue;
    // The header is copied and the message put together again from head and body, because the
    // functions that open requests take it whole. Both copies are made before Reset clears the
    // reader for the next message.
    sign::Header h = reader_.header();
    Bytes message(sign::kHeaderSize);
    sign::EncodeHeader(h, message.data());
    Append(message, reader_.body());
    reader_.Reset();
    OnRequest(h, message, out);
  }
  return out;
}

// A request that does not fit the state is refused, which ends the session; a second sign-on after
// a granted one is such a case.
void CSignCentreSession::OnRequest(const sign::Header& h, const Bytes& message, Bytes& out) {
  if (state_ == State::kAwaitSignOn && h.type == sign::kSignOnRequest)
    OnSignOn(message, out);
  else if (state_ == State::kAwaitSignOn && h.type == sign::kRenewalRequest)
    OnRenewal(message, out);
  else if (state_ == State::kAwaitSecond &&
           (h.type == sign::kApplyRequest || h.type == sign::kPasswordRequest))
    OnSecond(h, message, out);
  else
    Refuse("请求序列错误", 10, out);
}

// The text is given in UTF-8 and converted here. The code is sent only in the refusal-code form
// and otherwise dropped.
void CSignCentreSession::Refuse(const std::string& text, uint16_t code, Bytes& out) {
  if (script_.errorForm == ErrorForm::kRefusalCode)
    Append(out, sign::BuildRefusalReply(code, Wire(text)));
  else
    Append(out, sign::BuildErrorReply(Wire(text)));
  SetState(State::kFinished);
}

bool CSignCentreSession::Open(const Bytes& message, const std::string& password) {
  // The alternative exchange (mode value 200, flag byte 0) is opened with
  // the first four bytes of the password.
  if (message.size() > 78 && (message[25] | message[26] << 8) == kAlternativeMode) {
    // The mode value was read from bytes 25 and 26, low byte first, so C8 00 is 200. A password
    // shorter than four bytes is filled up with zeros: "ab" gives 61 62 00 00. There is no second
    // try with the full password.
    uint8_t value[4] = {};
    std::memcpy(value, password.data(), std::min<size_t>(password.size(), 4));
    return message[78] == 0 && sign::OpenSignOn(message, value, 4, signOn_);
  }
  const auto* key = reinterpret_cast<const uint8_t*>(password.data());
  if (sign::OpenSignOn(message, key, password.size(), signOn_)) return true;
  return password.empty() && sign::OpenSignOn(message, key, 0, signOn_, sign::EmptyKey::kNoBytes);
}

void CSignCentreSession::AppendNotices(Bytes& out) {
  for (uint32_t v : script_.notices) Append(out, sign::BuildNoticeReply(v));
  for (const std::string& m : script_.messages) Append(out, sign::BuildMessageReply(Wire(m)));
}

void CSignCentreSession::OnSignOn(const Bytes& message, Bytes& out) {
  uint8_t code = 0;
  std::string account;
  // The account is read before anything is deciphered, since it decides which password opens the
  // rest.
  if (!sign::PeekSignOn(message, code, account)) {
    Refuse("请求格式错误", 9, out);
    return;
  }
  std::string password;
  auto it = script_.passwords.find(account);
  // A listed account must match its password even when checkPasswords is off; only an unlisted one
  // then goes on with an empty password.
  if (it != script_.passwords.end()) password = it->second;
  else if (script_.checkPasswords) {
    Refuse(kTextWrongPassword, kCodeWrongPassword, out);
    return;
  }
  if (!Open(message, password)) {
    Refuse(kTextWrongPassword, kCodeWrongPassword, out);
    return;
  }
  // The scripted outcome counts only once the request has opened. Under kSilent, for example, a
  // wrong password is still refused aloud.
  switch (script_.outcome) {
    case Outcome::kWrongPassword:
      Refuse(kTextWrongPassword, kCodeWrongPassword, out);
      return;
    case Outcome::kTemporaryPassword:
      // A temporary password signs on only to be replaced.
      if (signOn_.serviceId != kPasswordChangeService && !script_.replaced.count(account)) {
        Refuse(kTextTemporaryPassword, kCodeTemporaryPassword, out);
        return;
      }
      break;
    case Outcome::kRefusal:
      Refuse(script_.refusalText, script_.refusalCode, out);
      return;
    case Outcome::kClose:
      SetState(State::kFinished);
      return;
    case Outcome::kSilent:
      // The state stays at kAwaitSignOn, so a further sign-on on this connection is read and
      // treated the same way.
      return;
    case Outcome::kBadLength: {
      Bytes bad(sign::kHeaderSize);
      sign::Header h;
      h.total = sign::kHeaderSize;
      h.type = sign::kSignatureReply;
      sign::EncodeHeader(h, bad.data());
      Append(out, bad);
      SetState(State::kFinished);
      return;
    }
    case Outcome::kOutOfSequence:
      Append(out, sign::BuildPlainReply(1102, Bytes(8, 0)));
      SetState(State::kFinished);
      return;
    // The remaining outcomes shape replies that are built later, in Grant and OnSecond.
    default:
      break;
  }
  Grant(out);
}

// Sign data this centre could have issued, presented again: answered with
// a fresh signature in the form the mode value asks for.
void CSignCentreSession::OnRenewal(const Bytes& message, Bytes& out) {
  sign::RenewalFields r;
  if (!sign::OpenRenewalRequest(message, r) ||
      !sign::ReadSignatureBlock(r.oldBlock.data(), r.oldBlock.size()).consistent) {
    Refuse("请求校验错误", 15, out);
    return;
  }
  // Clears what an earlier request left, then copies in the fields that Grant and OnSecond use, so
  // that both work as after a sign-on.
  signOn_ = {};
  signOn_.modeValue = r.modeValue;
  signOn_.hhmmss = r.hhmmss;
  signOn_.yyyymmdd = r.yyyymmdd;
  signOn_.serviceId = r.serviceId;
  std::memcpy(signOn_.randomKey, r.randomKey, sizeof r.randomKey);
  // Called before the scripted refusal, so refused renewals are reported too.
  if (script_.onRenewal) script_.onRenewal(r.oldBlock);
  if (script_.outcome == Outcome::kRefusal) {
    Refuse(script_.refusalText, script_.refusalCode, out);
    return;
  }
  Grant(out);
}

void CSignCentreSession::Grant(Bytes& out) {
  Bytes first;
  // trailer_ is made together with the first part but kept back until OnSecond confirms.
  sign::BuildSignatureBlock(script_.signature, first, trailer_);
  if (script_.outcome == Outcome::kEmptyParts) first = trailer_ = Bytes(4, 0);
  sign::ReplyOptions o;
  o.spoilDigest = script_.outcome == Outcome::kBadDigestFirst;
  AppendNotices(out);
  // A nonzero mode value asks for a keyed reply. Its fresh key stays in newKey_, because the apply
  // request that follows must open with it as well as with the client's random key.
  if (signOn_.modeValue != 0 && script_.outcome != Outcome::kUnkeyedReply) {
    std::random_device random;
    for (uint8_t& b : newKey_) b = uint8_t(random());
    if (script_.onKeyIssued) script_.onKeyIssued(Bytes(newKey_, newKey_ + sizeof newKey_));
    Append(out, sign::BuildKeyedSignatureReply(newKey_, first, signOn_.randomKey, o));
  } else {
    Append(out, sign::BuildSignatureReply(first, signOn_.randomKey, o));
  }
  // These go out together with the signature reply, before the client's second request is awaited.
  AppendNotices(out);
  SetState(State::kAwaitSecond);
}

void CSignCentreSession::OnSecond(const sign::Header& h, const Bytes& message, Bytes& out) {
  // A password request opens with the random key alone. An apply request also needs newKey_ if the
  // mode value was nonzero.
  bool fine = h.type != sign::kApplyRequest ? sign::OpenPasswordRequest(message, signOn_.randomKey, newPassword_)
              : signOn_.modeValue != 0      ? sign::OpenKeyedApply(message, signOn_.randomKey, newKey_)
                                            : sign::OpenApply(message, signOn_.randomKey);
  if (!fine) {
    Refuse("请求校验错误", 15, out);
    return;
  }
  // Refused before anything is recorded, so the old password stays in force.
  if (h.type == sign::kPasswordRequest && script_.passwordChangeRefusal) {
    Refuse(script_.refusalText, script_.passwordChangeRefusal, out);
    return;
  }
  if (h.type == sign::kPasswordRequest) {
    passwordChanged_ = true;
    std::string changed(newPassword_.begin(), newPassword_.end());
    // script_ is this session's own copy, so the change reaches the outside only through
    // onPasswordChanged.
    script_.passwords[signOn_.account] = changed;
    script_.replaced.insert(signOn_.account);
    if (script_.onPasswordChanged) script_.onPasswordChanged(signOn_.account, changed);
  }
  sign::ReplyOptions o;
  o.spoilDigest = script_.outcome == Outcome::kBadDigestSecond;
  // An apply request and a password change get the same confirmation, built from the trailer that
  // Grant kept.
  Append(out, sign::BuildConfirmReply(trailer_, o));
  SetState(State::kFinished);
}

}  // namespace quill::signcentre
