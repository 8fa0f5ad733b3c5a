// What a service channel needs of its socket and of its sign-centre client.
// The layer's own classes over winport implement them (the proxy-capable
// channel socket, the sign-centre client); tests put scripted ones in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proxy_info.h"
#include "win_types.h"

namespace quill::link {

class CServiceChannel;

// The channel's connection to its data server. Its events come back as
// CServiceChannel::OnSocketConnect, OnSocketSend, OnSocketReceive,
// OnSocketClose and OnProxyFailure.
class IChannelSocket {
 public:
  virtual ~IChannelSocket() = default;
  // A stream socket with all notifications; false when it cannot be made.
  virtual bool Create() = 0;
  virtual void Close() = 0;
  virtual bool HasHandle() const = 0;
  // The record the socket reads when it connects (the channel's own copy).
  virtual void SetProxy(ProxyInfo* record) = 0;
  // Connect by name, directly or through the proxy; false with LastError()
  // when the call failed (a started connect counts as success).
  virtual bool ConnectHost(const std::string& host, int port) = 0;
  // As the framework's: bytes written or read, 0 for a closed stream, -1
  // with LastError() (10035 for would-block).
  virtual int Send(const uint8_t* data, int length) = 0;
  virtual int Receive(uint8_t* data, int length) = 0;
  virtual int LastError() const = 0;
};

// Who the sign centre should sign on, and where to find it.
struct SignCenterAddress {
  std::string host;  // at most 40 characters
  int port = 0;
};

struct SignRequest {
  std::vector<SignCenterAddress> hosts;
  std::string account;  // code-page bytes
  uint8_t loginCode = 99;
  int serviceId = 0;
  std::vector<uint8_t> cipherKey;  // the password, or the old password for a change
  HWND notifyWindow = 0;
  bool passwordChange = false;
  std::vector<uint8_t> newPassword;
};

// kind 0: the signature; 1: a failure text (UTF-8, with its terminator);
// 2: the body of the sign centre's error reply (u16 length, text).
using SignResultCallback = std::function<void(int kind, std::vector<uint8_t> data)>;

class ISignCenterClient {
 public:
  virtual ~ISignCenterClient() = default;
  // 0 when an attempt is under way, non-zero when the request is refused.
  virtual int Apply(const SignRequest& request, SignResultCallback callback) = 0;
  virtual void Close() = 0;
};

class ILinkFactory {
 public:
  virtual ~ILinkFactory() = default;
  virtual std::unique_ptr<IChannelSocket> MakeChannelSocket(CServiceChannel& channel) = 0;
  virtual std::unique_ptr<ISignCenterClient> MakeSignCenterClient(CServiceChannel& channel) = 0;
};

}  // namespace quill::link
