// A plug-in for the host's tests, built in several variants (PLUGIN_NAME,
// PLUGIN_CODES, PLUGIN_REFUSES, PLUGIN_NO_EXPORT). It writes every call the
// host makes into the file that QUILL_TEST_PLUGIN_LOG names, asks the host
// for its services as the terminal's plug-in does, and reads stocks through
// the host's data objects on request.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_services.h"
#include "net_async_request.h"
#include "plugin_api.h"
#include "session_services.h"
#include "stock_objects.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("QUILL_TEST_PLUGIN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", PLUGIN_NAME, line.c_str());
    std::fclose(f);
  }
}

#ifdef PLUGIN_CODES
const int kCodes[] = {PLUGIN_CODES};
#endif

class TestPlugin final : public IPlugin, public IDataSubscription, public IToolStateRestorer {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IPlugin || iid == IID_IUnknown) {
      *out = static_cast<IPlugin*>(this);
    } else if (iid == IID_IDataSubscription) {
      *out = static_cast<IDataSubscription*>(this);
    } else if (iid == IID_IToolStateRestorer) {
      *out = static_cast<IToolStateRestorer*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    Log("release");
    delete this;
    return 0;
  }
  const int* GetEventCodes() override {
#ifdef PLUGIN_CODES
    return kCodes;
#else
    return nullptr;
#endif
  }
  BOOL Initialize(IHostServices* host) override {
#ifdef PLUGIN_REFUSES
    Log("refuse");
    return 0;
#else
    host_ = host;
    void* net = nullptr;
    const BOOL hasNet = host->GetNetObject(202, &net);
    host->QueryService(SID_StkReceiver, IID_IStkReceiver, reinterpret_cast<void**>(&receiver_));
    void* board = nullptr;
    void* groups = nullptr;
    const bool wrongPair = host->QueryService(SID_StkReceiver, IID_IBoardData, &board) == E_NOTIMPL;
    host->QueryService(SID_BoardData, IID_IBoardData, &board);
    host->QueryService(SID_StockGroups, IID_IStockGroups, &groups);
    host->GetServiceObject(CLSID_SubscriptionCollector, IID_ISubscriptionCollector,
                           reinterpret_cast<void**>(&collector_));
    void* navigator = nullptr;
    host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &navigator);
    Log("init net=" + std::to_string(hasNet && net) + " receiver=" + std::to_string(receiver_ != nullptr) +
        " board=" + std::to_string(board != nullptr) + " groups=" + std::to_string(groups != nullptr) +
        " collector=" + std::to_string(collector_ != nullptr) + " navigator=" + std::to_string(navigator != nullptr) +
        " wrongPair=" + std::to_string(wrongPair));
    if (navigator) static_cast<IUnknown*>(navigator)->Release();
    host->AddRef();
    return 1;
#endif
  }
  void OnHostEvent(int code) override {
    char text[32];
    std::snprintf(text, sizeof text, "event %#x", unsigned(code));
    Log(text);
  }
  void Shutdown() override {
    // The host shuts the plug-ins down while the network libraries and its
    // service objects still live.
    void* net = nullptr;
    Log("shutdown net=" + std::to_string(host_ && host_->GetNetObject(202, &net)));
    if (collector_) collector_->Release();
    if (host_) host_->Release();
  }
  void GetName(IString*) override {}
  void GetClassId(GUID* out) override {
    if (out) *out = IID_IPlugin;
  }
  BOOL SubscribeData(ISubscriptionCollector* collector, int) override {
    IStockObject* s = receiver_ ? receiver_->GetStockByMarketCode("SHHQ600000") : nullptr;
    if (!s) return 0;
    collector->AddStock(0, s, 7, 0);
    s->Release();
    return 1;
  }
  BOOL RestoreTool(int tag, const BYTE*, int length) override {
    Log("restore " + std::to_string(tag) + " " + std::to_string(length));
    return tag == 0xF3;
  }

  // What the plug-in sees of a stock through the host's data objects.
  std::string Describe(const char* marketCode) {
    IStockObject* s = receiver_ ? receiver_->GetStockByMarketCode(marketCode) : nullptr;
    if (!s) return "none";
    IKDataObject* k = s->GetKData(6);
    IReportObject* r = s->GetReport();
    std::string out = std::string(s->GetStockShortName()) + " bars=" + std::to_string(k->GetSize()) +
                      " reports=" + std::to_string(r->GetSize());
    int found = 0;
    s->GetLatestRecord(7, sizeof(report_t), &found);
    out += " latest=" + std::to_string(found);
    r->Release();
    k->Release();
    s->Release();
    return out;
  }

 private:
  IHostServices* host_ = nullptr;
  IStkReceiver* receiver_ = nullptr;
  ISubscriptionCollector* collector_ = nullptr;
};

TestPlugin* g_plugin = nullptr;

}  // namespace

#ifndef PLUGIN_NO_EXPORT
extern "C" __attribute__((visibility("default"))) void* DllGetPluginObject(int kind, const GUID* iid) {
  if (kind != 1 || !iid) return nullptr;
  auto* p = new TestPlugin;
  void* out = nullptr;
  if (FAILED(p->QueryInterface(*iid, &out))) {
    delete p;
    return nullptr;
  }
  g_plugin = p;
  return out;
}
#endif

extern "C" __attribute__((visibility("default"))) int TestPluginDescribe(const char* marketCode, char* out, int size) {
  if (!g_plugin || !out || size <= 0) return 0;
  std::snprintf(out, size_t(size), "%s", g_plugin->Describe(marketCode).c_str());
  return 1;
}
