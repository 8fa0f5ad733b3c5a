// The interfaces of the connection layer that the market-data service and
// the terminal share. Objects are tables of virtual operations without
// reference counting, in this slot order; the library hands out static
// objects that its users never delete.
//
// Texts that the layer hands to its users (the data of a failure through
// ILinkNotify::OnServiceState, "Sign Server Message") are UTF-8; what goes to
// the sign centre and the servers is in code page 936.
#pragma once

#include <cstdint>

#include "proxy_info.h"
#include "win_types.h"

struct IHostServices;

enum : int {
  OBJID_LINKLAYER = 100,
  OBJID_LINKCONNECTION = 101,
};
// The only version the library's export answers.
constexpr int kLinklayerVersion = 31;

// The password-change exchange runs on a service of its own.
constexpr int SERVICEID_PASSWORD = 1400;

enum : int {
  SERVICESTATE_NONE = 0,  // unknown service id
  SERVICESTATE_CREATED = 1,
  SERVICESTATE_SIGNING = 2,
  SERVICESTATE_CONNECTING = 3,
  SERVICESTATE_CONNECTED = 4,
};

// Compression methods of packet bodies.
enum : uint8_t {
  LINK_COMPRESS_GZIP = 2,
  LINK_COMPRESS_ZLIB = 3,
};

// What the layer calls for every change of a service's state and every
// packet. Pointers are valid during the call only.
struct ILinkNotify {
  virtual void* QueryObject(int objectId) = 0;
  // state: SERVICESTATE_*; code: 0 or a NETERR_ code; data and length as
  // the state says (the signature when signing succeeded, a failure text).
  virtual void OnServiceState(int serviceId, int cookie, int state, int code, const void* data,
                              int length) = 0;
  // One complete quote packet; non-zero lets the layer go on cutting.
  virtual int OnReceive(int serviceId, int cookie, int code, const BYTE* packet, int length) = 0;

 protected:
  ~ILinkNotify() = default;
};

struct ILinkConnection {
  virtual void* QueryObject(int objectId) = 0;
  virtual int Configure(const void* password, int passwordLength, int hostCount, const char** hostNames,
                        const int* ports, HWND notifyWindow, const char* ispWord, const char* filter2,
                        const char* filter3) = 0;
  virtual int OpenService(int serviceId, ILinkNotify* notify, const char* preferredHost,
                          int preferredPort) = 0;
  virtual int ChangePassword(const void* oldPassword, int oldLength, const void* newPassword, int newLength,
                             ILinkNotify* notify) = 0;
  virtual int CommitPassword() = 0;
  virtual int SetServiceCookie(int serviceId, int cookie) = 0;
  virtual int GetServiceState(int serviceId) = 0;
  // serverName and serverHost hold 256 bytes each.
  virtual int GetServiceInfo(int serviceId, int* state, int* cookie, char* serverName, char* serverHost,
                             int* serverPort) = 0;
  virtual int CloseService(int serviceId) = 0;
  virtual int Send(int serviceId, const void* data, int length) = 0;
  virtual ~ILinkConnection() = default;
};

struct ILinklayer {
  virtual void* QueryObject(int objectId) = 0;
  // loginType: 0 numeric user id, 1 user name (the terminal's values).
  virtual ILinkConnection* GetConnection(int loginType, const char* account) = 0;
  virtual void InitConnectionMap(int bucketCount) = 0;
  // *destinationLength: the capacity on entry, the length produced on success.
  virtual int Compress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                       int* destinationLength) = 0;
  // The destination holds rawLength bytes, which the result must fill exactly.
  virtual int Decompress(uint8_t algorithm, const void* source, int sourceLength, void* destination,
                         int rawLength) = 0;
  virtual uint32_t GetPersonId() = 0;
  // Server time minus local time, in days, from the last signature.
  virtual double GetServerTimeOffset() = 0;
  virtual void SetHost(IHostServices* host) = 0;
  virtual ~ILinklayer() = default;
};

// The one export of the library: the object of objectId for version 31.
extern "C" void* QuillGetDllObject(int objectId, int version);
using QuillGetDllObjectFn = void* (*)(int objectId, int version);
