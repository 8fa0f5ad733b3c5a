// The connection of one named connection to one quote service: a signature
// from the sign centre, the choice of a data server, the connection (direct
// or through the proxy) and then packets both ways, every change reported
// through the caller's ILinkNotify.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "channel_ports.h"
#include "linklayer_api.h"
#include "packet_cutter.h"
#include "proxy_info.h"

namespace quill::link {

class CLinkConnection;

class CServiceChannel {
 public:
  CServiceChannel(int serviceId, const std::string& preferredHost, int preferredPort,
                  CLinkConnection* connection, ILinkNotify* notify);
  ~CServiceChannel();
  CServiceChannel(const CServiceChannel&) = delete;
  CServiceChannel& operator=(const CServiceChannel&) = delete;

  int Start();
  int StartPasswordChange(const void* oldPassword, int oldLength, const void* newPassword, int newLength);
  int Send(const void* data, int length);
  void Fail(int code, const void* data, int length);
  // name and host receive at most 255 bytes and a terminator (UTF-8).
  void GetInfo(int* state, int* cookie, char* name, char* host, int* port) const;

  int state() const { return state_; }
  ILinkNotify* notify() const { return notify_; }
  int serviceId() const { return serviceId_; }
  void SetCookie(int cookie) { cookie_ = cookie; }
  const std::vector<uint8_t>& signature() const { return signature_; }

  // Events of the sign-centre client and the socket.
  void OnSignResult(int kind, const std::vector<uint8_t>& data);
  void OnSocketConnect(int error);
  void OnSocketSend(int error);
  void OnSocketReceive(int error);
  void OnSocketClose(int error);
  void OnProxyFailure(const char* text, int value);

  // Sizes of the I/O steps.
  static constexpr int kWriteChunk = 8192;
  static constexpr size_t kKeptSendCapacity = 16384;

 private:
  void SetState(int next) { state_ = next; }
  int StartSigning(bool passwordChange, const void* oldPassword, int oldLength, const void* newPassword,
                   int newLength);
  int ChooseServer(bool allowPreference);
  int ConnectServer();
  void Report(int state, int code, const void* data, int length);

  int serviceId_;
  std::string preferredHost_;  // code-page bytes
  int preferredPort_;
  CLinkConnection* connection_;
  ILinkNotify* notify_;
  int cookie_ = 0;
  int state_ = SERVICESTATE_CREATED;
  std::vector<uint8_t> signature_;
  CByteBuffer send_;
  CPacketCutter receive_;
  std::string serverHost_, serverName_;  // code-page bytes
  int serverPort_ = 0;
  ProxyInfo proxy_{};
  std::unique_ptr<ISignCenterClient> signClient_;
  uint32_t exchanges_ = 0;  // sign-ons started, to tell a result's own
  std::unique_ptr<IChannelSocket> socket_;
};

// The sign centre's code for the terminal's log-in type.
uint8_t SignCentreLoginCode(int loginType);

// Server time (from the signature) minus now, in days.
double ServerTimeOffsetDays(uint32_t yyyymmdd, uint32_t hhmmss, int64_t nowCstSeconds);

}  // namespace quill::link
