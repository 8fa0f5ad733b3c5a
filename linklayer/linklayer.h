// The root object of the connection layer: named connections by log-in type
// and account, the compression methods, and the person id and server time
// offset of the last signature.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "link_connection.h"
#include "linklayer_api.h"

namespace quill::link {

class CLinklayer : public ILinklayer, public ILinkContext {
 public:
  CLinklayer();
  ~CLinklayer() override;

  // ILinklayer
  void* QueryObject(int objectId) override;
  ILinkConnection* GetConnection(int loginType, const char* account) override;
  void InitConnectionMap(int bucketCount) override;
  int Compress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
               int* destinationLength) override;
  int Decompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                 int rawLength) override;
  uint32_t GetPersonId() override { return personId_; }
  double GetServerTimeOffset() override { return serverTimeOffset_; }
  void SetHost(IHostServices* host) override { host_ = host; }

  // ILinkContext
  IHostServices* Host() override { return host_; }
  ILinkFactory& Factory() override;
  void SetPersonId(uint32_t personId) override { personId_ = personId; }
  void SetServerTimeOffset(double days) override { serverTimeOffset_ = days; }
  int64_t Now() override;
  uint32_t TickCount() override;
  void RefreshSettings() override {
    if (refreshSettings_) refreshSettings_();
  }

  // What makes the channels' sockets and sign-centre clients; the library
  // sets its own, tests their fakes. Not owned.
  void SetFactory(ILinkFactory* factory) { factory_ = factory; }
  void SetClock(std::function<int64_t()> now) { now_ = std::move(now); }
  void SetSettingsLoader(std::function<void()> load) { refreshSettings_ = std::move(load); }
  size_t BucketCount();

 private:
  std::recursive_mutex lock_;
  std::unordered_map<std::string, std::unique_ptr<CLinkConnection>> connections_;
  IHostServices* host_ = nullptr;
  uint32_t personId_ = 0;
  double serverTimeOffset_ = 0.0;
  ILinkFactory* factory_ = nullptr;
  std::function<int64_t()> now_;
  std::function<void()> refreshSettings_;
};

// The process's root object, built when the library is loaded: channels
// connect over winport's sockets and read the user's settings.
CLinklayer& TheLinklayer();

}  // namespace quill::link
