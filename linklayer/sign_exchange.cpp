/*
 * Runs the client's half of the exchange as a state machine driven by the bytes it is given.
 * Begin, OnConnected and OnBytes are called in that order; reader_ cuts the bytes into messages,
 * OnHeader checks each type against the state, and OnMessage acts on the full body. The first
 * signature part is kept in firstPart_ until the confirmation brings the trailer, and both go out
 * joined through OnResult. The sink may end or restart the exchange from inside a call, so a step
 * that changes the state does so before it calls the sink.
 */
#include "sign_exchange.h"

#include <algorithm>
#include <cstring>

#include "block_cipher.h"
#include "byte_io.h"
#include "md5.h"

namespace quill::sign {
namespace {

bool DigestMatches(const uint8_t* data, size_t n, const uint8_t expected[16]) {
  uint8_t d[16];
  Md5Digest(data, int(n), d);
  return std::memcmp(d, expected, 16) == 0;
}

}  // namespace

std::string ISignExchangeSink::FailureText(SignFailure failure) const {
  switch (failure) {
    case SignFailure::kBadLength: return kTextBadLength;
    case SignFailure::kUnknownCipher: return kTextUnknownCipher;
    case SignFailure::kUnknownHash: return kTextUnknownHash;
    case SignFailure::kFirstDigest: return kTextHashFailed;
    case SignFailure::kSecondDigest: return kTextHashFailed2;
    // A trailer shorter than it says cannot match its digest.
    case SignFailure::kTrailerLength: return kTextHashFailed2;
    case SignFailure::kFirstSequence: return kTextSequence;
    case SignFailure::kSecondSequence: return kTextSequence2;
  }
  return kTextBadLength;
}

void CSignExchange::Begin(Request request) {
  request_ = std::move(request);
  reader_.Reset();
  firstPart_.clear();
  std::memset(randomKey_, 0, sizeof randomKey_);
  SetState(State::kConnecting);
}

void CSignExchange::OnConnected(uint32_t hhmmss, uint32_t yyyymmdd,
                                const uint8_t randomKey[kRandomKeySize]) {
  if (state_ != State::kConnecting) return;
  // Kept after the request is built, because the first reply is deciphered with it and the second
  // request sealed with it.
  std::memcpy(randomKey_, randomKey, kRandomKeySize);
  if (!request_.renewalBlock.empty()) {
    RenewalFields r;
    r.modeValue = request_.modeValue;
    r.hhmmss = hhmmss;
    r.yyyymmdd = yyyymmdd;
    r.serviceId = request_.serviceId;
    std::memcpy(r.randomKey, randomKey_, kRandomKeySize);
    r.oldBlock = request_.renewalBlock;
    // Comes back empty when the old block is too large for one message.
    Bytes message = BuildRenewalRequest(r);
    std::fill(r.randomKey, r.randomKey + kRandomKeySize, 0);
    if (message.empty()) {
      Fail(SignFailure::kBadLength);
      return;
    }
    SetState(State::kFirstSent);
    sink_.SendRequest(std::move(message));
    return;
  }
  SignOnFields f;
  f.loginCode = request_.loginCode;
  f.modeValue = request_.modeValue;
  f.flag = request_.flag;
  f.account = request_.account;
  f.hhmmss = hhmmss;
  f.yyyymmdd = yyyymmdd;
  f.serviceId = request_.serviceId;
  std::memcpy(f.randomKey, randomKey_, kRandomKeySize);
  // Set before sending: a failed send finishes the exchange from inside SendRequest, and a later
  // assignment would bring it back to life.
  SetState(State::kFirstSent);
  sink_.SendRequest(BuildSignOnRequest(f, request_.cipherKey.data(), request_.cipherKey.size(), request_.emptyKey));
}

// Only the first end of an exchange is delivered, as a finished one returns at once. The text goes
// out with a closing zero, so 5 bytes arrive as 6.
void CSignExchange::Fail(const std::string& text) {
  if (state_ == State::kFinished) return;
  SetState(State::kFinished);
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  sink_.OnResult(kResultFailure, std::move(data));
}

// Finishes without a result, unlike Fail; an exchange that was not begun stays idle.
void CSignExchange::Close() {
  if (state_ != State::kIdle) SetState(State::kFinished);
}

// Step moves data and n past what it takes, so one read may hold part of a message or several; an
// unfinished one stays in reader_ for the next call.
void CSignExchange::OnBytes(const uint8_t* data, size_t n) {
  while (state_ != State::kFinished && state_ != State::kIdle) {
    CMessageReader::Event e = reader_.Step(data, n);
    if (e == CMessageReader::Event::kNeedMore) return;
    if (e == CMessageReader::Event::kBadLength) {
      Fail(SignFailure::kBadLength);
      return;
    }
    if (e == CMessageReader::Event::kHeader) {
      if (OnHeader(reader_.header()) == Verdict::kStop) return;
      continue;
    }
    Header h = reader_.header();
    Bytes body = reader_.body();
    // Copied out and reset before handling, since a handler may begin a new exchange that uses the
    // same reader.
    reader_.Reset();
    // The state test alone would not stop the loop if the receiver of a result has begun anew, and
    // leftover bytes would reach the new exchange.
    if (OnMessage(h, body) == Verdict::kStop) return;
  }
}

// The type is checked against the state before the body is read, so that an
// out-of-sequence reply fails without waiting for its body.
CSignExchange::Verdict CSignExchange::OnHeader(const Header& h) {
  // With mode value 0, a 1102 in kFirstSent leaves the switch and fails as kFirstSequence; a 1301
  // at that point does the same.
  switch (h.type) {
    case kNoticeReply:
    case kMessageReply:
    case kErrorReply:
      return Verdict::kContinue;
    // The first part comes as 1101 from the normal exchange (mode value
    // 0), as 1102 from the keyed one.
    case kSignatureReply:
      if (state_ == State::kFirstSent && request_.modeValue == 0) return Verdict::kContinue;
      break;
    case kKeyedSignatureReply:
      if (state_ == State::kFirstSent && request_.modeValue != 0) return Verdict::kContinue;
      break;
    case kConfirmReply:
      if (state_ == State::kSecondSent) return Verdict::kContinue;
      break;
    default:
      break;
  }
  if (state_ == State::kFirstSent)
    Fail(SignFailure::kFirstSequence);
  else if (state_ == State::kSecondSent)
    Fail(SignFailure::kSecondSequence);
  // In any other state the message is dropped and reading stops.
  return Verdict::kStop;
}

CSignExchange::Verdict CSignExchange::OnMessage(const Header& h, Bytes& body) {
  switch (h.type) {
    case kNoticeReply: {
      uint32_t value = 0;
      ReadU32LE(body.data(), body.size(), 0, value);
      sink_.OnNotice(value);
      return Verdict::kContinue;
    }
    case kMessageReply:
      sink_.OnMessage(MessageReplyText(body));
      return Verdict::kContinue;
    case kErrorReply:
      SetState(State::kFinished);
      // The body is delivered undecoded; ErrorReplyText can read a text from it.
      sink_.OnResult(kResultErrorReply, std::move(body));
      return Verdict::kStop;
    case kSignatureReply:
    case kKeyedSignatureReply:
      return OnSignaturePart(h, body);
    case kConfirmReply:
      return OnConfirmation(h, body);
    default:
      return Verdict::kStop;
  }
}

// Deciphering comes first because the digest is taken over the clear body, new key included; the
// key is cut off only after the check.
CSignExchange::Verdict CSignExchange::OnSignaturePart(const Header& h, Bytes& body) {
  if (h.cipher == kCipherBlock)
    BlockCipherDecrypt(body.data(), int(body.size()), randomKey_, int(kRandomKeySize));
  else if (h.cipher > kCipherBlock) {
    Fail(SignFailure::kUnknownCipher);
    return Verdict::kStop;
  }
  if (h.hash == kHashMd5) {
    if (!DigestMatches(body.data(), body.size(), h.digest)) {
      Fail(SignFailure::kFirstDigest);
      return Verdict::kStop;
    }
  } else if (h.hash > kHashMd5) {
    Fail(SignFailure::kUnknownHash);
    return Verdict::kStop;
  }
  bool keyed = h.type == kKeyedSignatureReply;
  if (keyed) {
    // The new key, then the first part.
    if (body.size() < kRandomKeySize) {
      Fail(SignFailure::kBadLength);
      return Verdict::kStop;
    }
    std::memcpy(newKey_, body.data(), kRandomKeySize);
    body.erase(body.begin(), body.begin() + kRandomKeySize);
  }
  // The first part's own length must lie inside what arrived.
  uint32_t t = 0;
  if (!ReadU32LE(body.data(), body.size(), 0, t) || t > body.size()) {
    Fail(SignFailure::kBadLength);
    return Verdict::kStop;
  }
  firstPart_ = std::move(body);
  SetState(State::kSecondSent);
  if (keyed) sink_.OnNewKey(newKey_);
  // OnNewKey may have ended or restarted the exchange; then no second request is due.
  if (state_ != State::kSecondSent) return Verdict::kStop;
  // A password change takes precedence over the keyed form: even after a 1102 it sends the
  // password request.
  if (keyed && !request_.passwordChange)
    sink_.SendRequest(BuildKeyedApplyRequest(newKey_, randomKey_));
  else if (request_.passwordChange)
    sink_.SendRequest(BuildPasswordRequest(randomKey_, request_.newPassword.data(),
                                           request_.newPassword.size()));
  else
    sink_.SendRequest(BuildApplyRequest(randomKey_));
  return Verdict::kContinue;
}

CSignExchange::Verdict CSignExchange::OnConfirmation(const Header& h, Bytes& body) {
  uint32_t l = 0;
  // l includes its own 4 bytes, and the digest covers just those l bytes, as BuildConfirmReply
  // makes it.
  bool lengthFits = ReadU32LE(body.data(), body.size(), 0, l) && l <= body.size();
  if (h.hash > kHashMd5) {
    Fail(SignFailure::kUnknownHash);
    return Verdict::kStop;
  }
  if (!lengthFits) {
    Fail(SignFailure::kTrailerLength);
    return Verdict::kStop;
  }
  if (h.hash == kHashMd5 && !DigestMatches(body.data(), l, h.digest)) {
    Fail(SignFailure::kSecondDigest);
    return Verdict::kStop;
  }
  // OnSignaturePart accepted the first part only with t inside it, so this read and the copy below
  // stay in bounds. With t = 101 and l = 20 the signature has 121 bytes and its trailer starts at
  // 101; bytes beyond t or l are left out.
  uint32_t t = LoadU32LE(firstPart_.data());
  Bytes signature;
  signature.reserve(size_t(t) + l);
  signature.insert(signature.end(), firstPart_.begin(), firstPart_.begin() + t);
  signature.insert(signature.end(), body.begin(), body.begin() + l);
  SetState(State::kFinished);
  sink_.OnResult(kResultSignature, std::move(signature));
  return Verdict::kStop;
}

}  // namespace quill::sign
