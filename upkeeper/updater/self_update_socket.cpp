/*
 * Runs one self-update exchange at a time and reports its end to the sheet. Start resets the state
 * and connects; the request goes out once the connection, or the proxy negotiation, is ready, and
 * OnReadable collects the head and then the body. The callbacks share the byte counters and done_,
 * which marks the exchange as over and silences later events. CountSecond has to be called once a
 * second for the stall limit to work.
 */
#include "self_update_socket.h"

#include <atomic>
#include <cstring>

#include "self_update_records.h"
#include "ui_resource.h"
#include "update_sheet.h"
#include "winport_raw_socket.h"

namespace {
constexpr int kWouldBlock = 10035;
constexpr int kTimedOut = 10060;
std::atomic<int> g_stallSeconds{60};
}  // namespace

// Zero or a negative number restores 60. The value is shared by all sockets and also applies to an
// exchange already running.
void CSelfUpdateSocket::SetStallSeconds(int seconds) { g_stallSeconds = seconds > 0 ? seconds : 60; }
int CSelfUpdateSocket::StallSeconds() { return g_stallSeconds; }

// Compares byte counts between calls, so any new byte restarts the silence. At a limit of 60, the
// 60th call in a row without one fails the exchange.
bool CSelfUpdateSocket::CountSecond() {
  if (done_) return false;
  if (receivedBytes_ != seenBytes_) {
    seenBytes_ = receivedBytes_;
    silentSeconds_ = 0;
  } else if (++silentSeconds_ >= g_stallSeconds) {
    Fail(SocketErrorText(kTimedOut));
    return false;
  }
  return true;
}

CSelfUpdateSocket::CSelfUpdateSocket(CUpdateSheet& owner)
    : CProxySocket(quill::link::CWinportRawSocket::Factory()), owner_(owner) {}

CSelfUpdateSocket::~CSelfUpdateSocket() { Close(); }

std::string CSelfUpdateSocket::Text(unsigned id) const {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

bool CSelfUpdateSocket::Start(const std::string& host, int port, const ProxyInfo& proxy, uint32_t toolId,
                              const uint8_t md5[16]) {
  Close();
  request_ = BuildSelfUpdateRequest(toolId, md5);
  // SetProxyInfo receives a pointer, so it gets the member copy, which outlives the caller's
  // argument.
  proxy_ = proxy;
  SetProxyInfo(&proxy_);
  sentBytes_ = 0;
  std::memset(replyHead_, 0, sizeof replyHead_);
  receivedBytes_ = 0;
  seenBytes_ = 0;
  silentSeconds_ = 0;
  replyBody_.clear();
  done_ = false;
  if (!Create()) {
    owner_.Fail(Text(61235), MB_ICONSTOP, Text(61236));
    return false;
  }
  // Would-block is the normal start of an asynchronous connect; OnConnected brings the result.
  if (!ConnectHost(host, port) && LastError() != kWouldBlock) {
    int error = LastError();
    Close();
    owner_.Fail(SocketErrorText(error), MB_ICONEXCLAMATION, Text(61234));
    return false;
  }
  return true;
}

// done_ is set before the socket closes and the sheet is told, so events raised meanwhile cannot
// report a second failure.
void CSelfUpdateSocket::Fail(const std::string& text) {
  if (done_) return;
  done_ = true;
  Close();
  owner_.OnSelfUpdateFailed(text);
}

void CSelfUpdateSocket::OnConnected(int error, bool hadNegotiator) {
  if (error) {
    Fail(SocketErrorText(error));
    return;
  }
  // With a negotiator the request must wait for OnProxyConnected.
  if (!hadNegotiator) SendRequest();
}

void CSelfUpdateSocket::OnProxyConnected() { SendRequest(); }

void CSelfUpdateSocket::OnProxyError(int, const std::string& text) { Fail(Text(61224) + " " + text); }

void CSelfUpdateSocket::SendRequest() {
  // A send may take only part of the request. sentBytes_ keeps the position, and OnWritable
  // resumes from there after a would-block.
  while (!done_ && sentBytes_ < request_.size()) {
    int n = Send(request_.data() + sentBytes_, int(std::min<size_t>(1024, request_.size() - sentBytes_)));
    if (n < 0) {
      if (LastError() != kWouldBlock) Fail(SocketErrorText(LastError()));
      return;
    }
    sentBytes_ += size_t(n);
  }
}

void CSelfUpdateSocket::OnWritable(int error) {
  if (error) {
    Fail(SocketErrorText(error));
    return;
  }
  SendRequest();
}

void CSelfUpdateSocket::OnReadable(int error) {
  if (done_) return;
  if (error) {
    Fail(SocketErrorText(error));
    return;
  }
  // Bytes into the buffer; false when nothing more comes now (or the
  // exchange failed).
  auto receive = [&](uint8_t* into, size_t room) {
    int n = Receive(into, int(room));
    if (n < 0) {
      if (LastError() != kWouldBlock) Fail(SocketErrorText(LastError()));
      return false;
    }
    // Zero bytes mean the server closed before the answer was complete.
    if (n == 0) {
      Fail(Text(61223));
      return false;
    }
    receivedBytes_ += size_t(n);
    return true;
  };
  for (;;) {
    // An empty replyBody_ means the head is still incomplete. receivedBytes_ counts the head too,
    // so after the copy below the body continues at offset 8.
    if (replyBody_.empty()) {
      if (!receive(replyHead_ + receivedBytes_, sizeof replyHead_ - receivedBytes_)) return;
      if (receivedBytes_ < sizeof replyHead_) continue;
      uint32_t total = CheckSelfUpdateHead(replyHead_);
      if (!total) {
        Fail(Text(32873));
        return;
      }
      replyBody_.resize(total);
      std::memcpy(replyBody_.data(), replyHead_, sizeof replyHead_);
    }
    if (receivedBytes_ < replyBody_.size()) {
      if (!receive(replyBody_.data() + receivedBytes_, replyBody_.size() - receivedBytes_)) return;
      // An answer of exactly 113 bytes has no payload and reports no progress.
      if (replyBody_.size() > kSelfUpdateBodyHeadSize) owner_.OnSelfUpdateProgress(receivedBytes_, replyBody_.size());
    }
    if (receivedBytes_ < replyBody_.size()) continue;
    done_ = true;
    Close();
    SelfUpdateAnswer answer;
    if (!ParseSelfUpdateAnswer(replyBody_.data(), replyBody_.size(), answer)) {
      // The sheet is told directly, since Fail does nothing once done_ is set.
      owner_.OnSelfUpdateFailed(Text(32873));
      return;
    }
    owner_.OnSelfUpdateAnswer(answer);
    return;
  }
}

// Reading the rest may itself finish or fail the exchange, so done_ is tested again afterwards.
void CSelfUpdateSocket::OnClosed(int error) {
  if (done_) return;
  // What is still buffered is read first.
  OnReadable(0);
  if (!done_) Fail(error ? SocketErrorText(error) : Text(61223));
}
