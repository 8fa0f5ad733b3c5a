// A named connection: the log-in data of one (log-in type, account) pair,
// the server filters, and one service channel per service id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "channel_ports.h"
#include "linklayer_api.h"
#include "server_choice.h"

namespace quill::link {

class CServiceChannel;

// What connections and channels need of the root object.
class ILinkContext {
 public:
  virtual ~ILinkContext() = default;
  virtual IHostServices* Host() = 0;
  virtual ILinkFactory& Factory() = 0;
  virtual void SetPersonId(uint32_t personId) = 0;
  virtual void SetServerTimeOffset(double days) = 0;
  // Calendar seconds now (from the injectable clock).
  virtual int64_t Now() = 0;
  // Milliseconds since start, for seeding the server choice.
  virtual uint32_t TickCount() = 0;
  // Puts the layer's own settings in force; called before every sign-on.
  virtual void RefreshSettings() {}
};

class CLinkConnection : public ILinkConnection {
 public:
  CLinkConnection(int loginType, const std::string& account, ILinkContext& context);
  ~CLinkConnection() override;

  void* QueryObject(int objectId) override;
  int Configure(const void* password, int passwordLength, int hostCount, const char** hostNames,
                const int* ports, HWND notifyWindow, const char* ispWord, const char* filter2,
                const char* filter3) override;
  int OpenService(int serviceId, ILinkNotify* notify, const char* preferredHost, int preferredPort) override;
  int ChangePassword(const void* oldPassword, int oldLength, const void* newPassword, int newLength,
                     ILinkNotify* notify) override;
  int CommitPassword() override;
  int SetServiceCookie(int serviceId, int cookie) override;
  int GetServiceState(int serviceId) override;
  int GetServiceInfo(int serviceId, int* state, int* cookie, char* serverName, char* serverHost,
                     int* serverPort) override;
  int CloseService(int serviceId) override;
  int Send(int serviceId, const void* data, int length) override;

  // For the channels, under the connection lock.
  struct LoginData {
    int loginType = 0;
    std::string account;  // code-page bytes
    std::vector<uint8_t> password;
    std::vector<SignCenterAddress> signCentres;
    HWND notifyWindow = 0;
    ServerFilters filters;
  };
  LoginData Login() const;
  bool Complete() const;
  ILinkContext& context() { return context_; }

 private:
  CServiceChannel* Find(int serviceId);

  mutable std::recursive_mutex lock_;  // log-in data, filters, sign-centre list
  int loginType_;
  std::string account_;
  std::vector<uint8_t> password_;
  ServerFilters filters_;
  std::vector<SignCenterAddress> signCentres_;
  HWND notifyWindow_ = 0;
  std::recursive_mutex serviceLock_;  // the map and every call into a channel
  std::map<int, std::unique_ptr<CServiceChannel>> services_;
  std::vector<uint8_t> pendingPassword_;
  bool hasPendingPassword_ = false;
  ILinkContext& context_;
};

}  // namespace quill::link
