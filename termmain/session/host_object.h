// The terminal's host object: the service locator that lives for the whole
// run. It loads the connection layer and the market-data service from
// Dlls/ and wires them together, owns the receiver and the board and group
// services, makes the drawing-tool registry, the subscription collector and
// the stock navigator on first request, drives the plug-ins, and hands all
// of them out through IHostServices. The same pointer goes to the
// libraries and to every plug-in.
#pragma once

#include <memory>
#include <string>

#include "board_services.h"
#include "host_services.h"
#include "linklayer_api.h"
#include "net_async_request.h"
#include "plugin_api.h"
#include "plugin_manager.h"
#include "proxy_info.h"
#include "quotenet_api.h"
#include "stk_receiver_store.h"
#include "subscription_collector.h"

class CDrawToolRegistry;

// What the host needs of the shell's frames and command registry. Until the
// shell sets one, the host answers as without a main frame.
class IHostFrame {
 public:
  virtual ~IHostFrame() = default;
  virtual int AddIcon(void* icon) = 0;
  virtual int AddBitmap(void* bitmap, COLORREF mask) = 0;
  virtual int AddImageList(void* imageList) = 0;
  // The root command item, with a reference added.
  virtual void* GetRootItem() = 0;
  virtual IFrameWindow* CreatePluginFrame(IPluginWindow* window) = 0;
  virtual IFrameWindow* GetMainFrame() = 0;
  virtual HWND GetMainWindow() = 0;
  // Hint 7 to the views, then the K-line view shown and focused.
  virtual void ShowCurrentStock() = 0;
  virtual IStockChart* CreateKLineWindow(const char* name, HWND parent) = 0;
  virtual BOOL IsChatLinked() = 0;
};

class CHostServices final : public IHostServices,
                            public IPluginManager,
                            public IHostSink,
                            private ISubscriptionTarget {
 public:
  static constexpr const char kRegistryCompany[] = "MRDL Software";
  static constexpr const char kRegistryProduct[] = "MRDL";
  static constexpr int kUiRootItem = 10;
  static constexpr UINT kWmCommand = 0x0111;
  static constexpr UINT kDownloadCommand = 32901;

  CHostServices();
  ~CHostServices();
  CHostServices(const CHostServices&) = delete;
  CHostServices& operator=(const CHostServices&) = delete;

  // IUnknown of all three faces.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IHostServices.
  int AddIcon(void* icon) override;
  int AddMaskedBitmap(void* bitmap, int, int, COLORREF mask) override;
  int AddImageList(void* imageList) override;
  void Reserved6(int, int, int, int, int) override {}
  void Reserved7(int) override {}
  void* GetUIService(int id) override;
  void GetAppDirectory(IString* out) override;
  void GetAppDirectory2(IString* out) override;
  void GetPluginDirectory(IString* out) override;
  void GetRegistryRoot(void* root, IString* subKey) override;
  IFrameWindow* CreatePluginFrame(IPluginWindow* window, int reserved) override;
  int Reserved14(HWND, ICommandHandler*) override { return 0; }
  IFrameWindow* GetMainFrame() override;
  HWND GetMainWindow() override;
  int Reserved17(int) override { return 0; }
  void GetLoginAccount(IString* text, int* loginType, char* userName) override;
  HRESULT GetServiceObject(REFCLSID classId, REFIID interfaceId, void** out) override;
  BOOL GetNetObject(int id, void** out) override;
  HRESULT QueryService(const GUID& serviceId, REFIID interfaceId, void** out) override;
  int SelectStock(const char* code) override;
  int SelectStockByMarketCode(const char* marketCode) override;
  IStockChart* CreateKLineWindow(const char* name, HWND parent) override;
  void OpenDownloadDialog() override;
  BOOL IsChatLinked() override;
  ILinklayer* GetLinklayer() override { return linklayer_; }
  int GetSignServerList(SignServerEntry** out, char* userName, BYTE* password) override;
  int Reserved29() override { return 0; }
  void FreeBuffer(void** buffer) override;
  ProxyInfo* GetProxyInfo() override;

  // IPluginManager.
  void SetPluginFolderName(IString* name) override;
  void LoadPlugins() override;
  void FireStartupEvents() override;
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }

  // IHostSink: nothing in the system calls it.
  void Reserved3(int) override {}
  void Reserved4(int) override {}
  int Reserved5() override { return 0; }

  // The application's side.
  // Folders from the running program, the libraries, the static-data cache.
  BOOL Initialize();
  // The same with the program folder given (the tests' build folder).
  BOOL InitializeAt(const std::string& programFolder);
  BOOL LoadNetLibraries();
  BOOL GetNetAsyncRequest(INetAsyncRequest** out);
  BOOL GetQuotenet(IQuotenet** out);
  void Shutdown();
  void BroadcastEvent(int code) { plugins_.BroadcastEvent(code); }
  BOOL RestorePluginToolState(int tag, const BYTE* state, int length) {
    return plugins_.RestorePluginToolState(tag, state, length);
  }
  void CollectPluginSubscriptions(ISubscriptionCollector* collector) {
    plugins_.CollectPluginSubscriptions(collector);
  }
  // The main frame's command range 47001 up: no table answers it.
  BOOL IsPluginCommandEnabled(int) { return 0; }
  void ExecPluginCommand(int) {}

  void SetFrame(IHostFrame* frame) { frame_ = frame; }
  CStkReceiver& Receiver() { return receiver_; }
  CStockGroups& StockGroups() { return groups_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& PluginFolder() const { return pluginFolder_; }
  const CPluginManager& Plugins() const { return plugins_; }
  // How many subscription sets went to the market-data service.
  int SubscriptionsSent() const { return subscriptionsSent_; }

 private:
  // ISubscriptionTarget over the market-data service.
  bool IsAvailable() override { return request_ != nullptr; }
  int SendSubscription(const SubscriptionItem* items, int count) override;
  unsigned DroppedSubscriptions() override { return request_ ? request_->GetUnsubscribeAllCount() : 0; }
  BOOL IsKindAvailable(const char* stockKey, int dynamicId) override;
  BOOL HasDynamicData(uint32_t market, int dynamicId) override;
  BOOL HasRequestKind(uint32_t market, int kind) override;

  void SetFolders(const std::string& programFolder);
  template <class T>
  HRESULT Kept(T*& object, REFIID iid, void** out);

  wp::RefCount refs_{0};
  std::string programFolder_;  // without its trailing separator
  std::string pluginFolder_;
  CPluginManager plugins_;
  CStkReceiver receiver_;
  CBoardData board_;
  CStockGroups groups_;
  CDrawToolRegistry* drawTools_ = nullptr;
  ILinklayer* linklayer_ = nullptr;
  INetAsyncRequest* request_ = nullptr;
  IQuotenet* quotenet_ = nullptr;
  CSubscriptionCollector* collector_ = nullptr;
  CStockNavigator* navigator_ = nullptr;
  HMODULE linklayerModule_ = nullptr;
  HMODULE quotenetModule_ = nullptr;
  IHostFrame* frame_ = nullptr;
  ProxyInfo proxy_{};
  int subscriptionsSent_ = 0;
};
