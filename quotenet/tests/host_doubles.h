// Small doubles of the host side that the market-data service calls (the
// host's services, its receiver and stock objects) and of the connection
// layer (a connection that records what is sent and reports scripted
// states), plus test windows that keep the packets they receive.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_host.h"
#include "host_services.h"
#include "linklayer_api.h"
#include "messages.h"
#include "net_async_request.h"
#include "packet_records.h"
#include "quotenet_api.h"
#include "stk_receiver.h"
#include "stock_double.h"

namespace qn_test {

uint32_t Market(const char* code);

// What the receiver got, kept as copies.
struct ReceivedPacket {
  RcvDataPacket header{};
  std::vector<uint8_t> records;
};
ReceivedPacket CopyPacket(const RcvDataPacket* p);

class ReceiverDouble : public IStkReceiver {
 public:
  ~ReceiverDouble() override = default;
  void AddStock(uint32_t stkId, const std::string& marketCode, const std::string& name);

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int GetStockObjectCount() override { return int(stocks_.size()); }
  IStockObject* GetStockByIndex(int) override { return nullptr; }
  IStockObject* GetStockByCode(const char*) override { return nullptr; }
  IStockObject* GetStockByMarketCode(const char* marketCode) override;
  IStockObject* GetStockById(uint32_t stkId) override;
  int GetMarketStocks(int, IStockObject*** out) override {
    *out = nullptr;
    return 0;
  }
  void FreeStockArray(IStockObject**) override {}
  void SetTradeDate(uint32_t date) override { tradeDate = date; }
  int OnStaticDataList(const StaticDataListEntry* entries, int count, BYTE** request, BOOL always) override;
  BOOL OnMarketOpen(const MarketOpenEntry* entries, int count) override;
  void OnStaticData(const BYTE* packet) override;
  void OnHistoryData(RcvDataPacket* packet) override;
  uint32_t GetTradeDate() override { return tradeDate; }
  BYTE* BuildStaticDataListRequest() override;
  void* LookupHistoryKey(int, int) override { return nullptr; }
  void UpdateByReport(const report_t*) override {}
  int UpdateByKData(const kdata_t*, int) override { return 1; }
  int Reserved21(int, int) override { return 1; }

  // Static-data list entries that differ from these are asked for.
  std::vector<StaticDataListEntry> kept;
  uint32_t tradeDate = 0;
  std::map<uint32_t, uint32_t> openDates;
  std::vector<ReceivedPacket> packets;
  std::vector<std::vector<uint8_t>> staticPackets;
  int listCalls = 0;
  std::function<void(RcvDataPacket*)> onHistory;

 private:
  std::map<uint32_t, std::unique_ptr<StockDouble>> stocks_;
  std::map<std::string, uint32_t> byCode_;
};

// The host: its receiver, and FreeBuffer for what the receiver hands out.
class HostDouble : public quill::link::testing::FakeHost {
 public:
  explicit HostDouble(ReceiverDouble* receiver) : receiver_(receiver) {}
  HRESULT QueryService(const GUID& service, REFIID iid, void** out) override;
  void FreeBuffer(void** buffer) override;
  int freed = 0;

 private:
  ReceiverDouble* receiver_;
};

// A connection whose services move through the states a script gives, and
// which keeps every packet sent.
class ConnectionDouble : public ILinkConnection {
 public:
  ConnectionDouble();
  void* QueryObject(int) override { return nullptr; }
  int Configure(const void*, int, int hostCount, const char**, const int*, HWND, const char*, const char*,
                const char*) override {
    configured = hostCount;
    return configureResult;
  }
  int OpenService(int serviceId, ILinkNotify* notify, const char*, int) override;
  int ChangePassword(const void*, int, const void*, int, ILinkNotify*) override { return passwordResult; }
  int CommitPassword() override { return 0; }
  int SetServiceCookie(int, int) override { return 0; }
  int GetServiceState(int serviceId) override;
  int GetServiceInfo(int serviceId, int* state, int* cookie, char* name, char* host, int* port) override;
  int CloseService(int serviceId) override;
  int Send(int serviceId, const void* data, int length) override;
  // Steps of its scripts still queued when it goes are dropped, also when
  // another double takes its place in memory.
  ~ConnectionDouble() override;
  static ConnectionDouble* Alive(uint64_t serial);
  const uint64_t serial;

  // Reports a state as the layer would, from inside the event loop or at once.
  void Report(int serviceId, int state, int code = 0, const std::string& data = {});
  // What a service does when it is opened: the states it goes through, one
  // per pump pass; 4 connects, 1 fails.
  std::map<int, std::vector<int>> script;
  std::map<int, int> states;
  std::vector<int> opened, closed;
  std::map<int, std::vector<std::vector<uint8_t>>> sent;
  int configureResult = 0;
  int openResult = 0;
  int passwordResult = 0;
  int configured = 0;
  bool sendFails = false;
  // Called after each packet that was taken.
  std::function<void(int, const std::vector<uint8_t>&)> onSend;
  ILinkNotify* notify = nullptr;
  std::string signature = std::string(120, 'S');

  // Packets of one id sent to a service.
  std::vector<std::vector<uint8_t>> Sent(int serviceId, uint8_t id) const;
};

class LinklayerDouble : public ILinklayer {
 public:
  explicit LinklayerDouble(ConnectionDouble* c) : connection_(c) {}
  void* QueryObject(int) override { return this; }
  ILinkConnection* GetConnection(int, const char*) override { return connection_; }
  void InitConnectionMap(int) override {}
  int Compress(uint8_t, const void*, int, void*, int*) override { return 30017; }
  int Decompress(uint8_t algorithm, const void* source, int sourceLength, void* destination, int rawLength) override;
  uint32_t GetPersonId() override { return 0; }
  double GetServerTimeOffset() override { return 0; }
  void SetHost(IHostServices*) override {}
  ~LinklayerDouble() override = default;

 private:
  ConnectionDouble* connection_;
};

// A window that keeps copies of the data packets it is sent.
class PacketWindow : public CMessageWindow {
 public:
  PacketWindow();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  struct Got {
    bool batch = false;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool hasPacket = false;
    ReceivedPacket packet;
  };
  std::vector<Got> got;
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;
  UINT dataMessage, batchMessage;
};

// Runs fn from the thread's message loop, after the caller has returned.
void RunLater(std::function<void()> fn);

// A sink that keeps every notice.
struct Notice {
  int kind, serviceId;
  std::string text;
  int code, state;
};
class SinkDouble : public INetNotifySink {
 public:
  void OnNetNotify(int kind, int serviceId, const char* text, int code, int state) override {
    notices.push_back({kind, serviceId, text ? text : "", code, state});
    if (onNotice) onNotice(notices.back());
  }
  bool Has(const std::string& text) const;
  std::vector<Notice> notices;
  std::function<void(const Notice&)> onNotice;
};

}  // namespace qn_test
