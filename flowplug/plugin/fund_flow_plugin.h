// The decision-tools plug-in object: what the host initialises, tells of
// its events, asks for commands, tools, saved tool states and push
// subscriptions, and shuts down. It also keeps the host's services for
// every window and worker of the library, the workers themselves, and a
// per-stock cache of day K-line data for them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "command_item.h"
#include "flow_tools.h"
#include "plugin_api.h"
#include "stock_objects.h"

class CFont;
class CWinThread;
class CFundBehaviorDlg;
struct IBoardData;
struct IHostServices;
struct IKDataObject;
struct INetAsyncRequest;
struct IStkReceiver;
struct IStockGroups;
struct IStockNavigator;
struct IStockObject;
struct ISubscriptionCollector;

constexpr CLSID CLSID_FundFlowPlugin = wp::MakeGuid("{B6CD712A-FB93-46C6-A54E-C16708C0AF03}");

// The workers, by the flag each holds while it runs (化龙池 has none).
enum FlowWorker : int {
  kWorkerZJLSChart = 0,
  kWorkerDragonPool,
  kWorkerJLPool,
  kWorkerFundFlow,
  kWorkerPlateDuty,
  kWorkerZJPool,
  kWorkerQBPool,
  kWorkerInfoPool,
  kFlowWorkerCount
};

class CFundFlowPlugin final : public IPlugin,
                              public ICommandHandler,
                              public IToolLauncher,
                              public IToolStateRestorer,
                              public IDataSubscription {
 public:
  static constexpr int kSignedOnEvent = 0x2000;
  static constexpr int kRootItem = 10;
  static constexpr UINT kFundBehaviorDialog = 1041;
  static constexpr char kName[] = "Pluginflowplug";

  CFundFlowPlugin();
  CFundFlowPlugin(const CFundFlowPlugin&) = delete;
  CFundFlowPlugin& operator=(const CFundFlowPlugin&) = delete;

  // IUnknown of all five faces.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override;

  // IPlugin.
  const int* GetEventCodes() override;
  BOOL Initialize(IHostServices* host) override;
  void OnHostEvent(int code) override;
  void Shutdown() override;
  int GetName(IString* out) override;
  BOOL GetClassId(GUID* out) override;

  // ICommandHandler.
  void Reserved3() override {}
  void UpdateCommandUI(ICommandItem*) override {}
  void ExecCommand(ICommandItem* item) override;

  // IToolLauncher.
  void OpenTool(int index) override;
  void RefreshColors() override;
  void GetPlateDutyData(void** out) override;

  // IToolStateRestorer.
  BOOL RestoreTool(int tag, const BYTE* state, int length) override;

  // IDataSubscription.
  BOOL SubscribeData(ISubscriptionCollector* collector, int param) override;

  // The tools' side.
  // The open tool of a slot, or null.
  IPluginWindow* Tool(int slot) const;
  // A tool object's destructor calls this; the slot is cleared only when
  // it still names that object.
  void ToolGone(int slot, IPluginWindow* window);
  CFundBehaviorDlg* FundBehaviorDlg() const { return behaviorDlg_.get(); }
  void ShowFundBehaviorDlg();

  // The stock's day K-line data, a copy made under the cache's lock that
  // the cache owns; 0 for a null stock or one without data. The copy is
  // made again when the stock's bars changed since (bars stored, a new
  // trading day); a copy replaced so lives on until no worker runs, so a
  // worker's bars never change or go under it.
  IKDataObject* GetDayKData(IStockObject* stock);
  void ClearKDataCache();

  // Runs body on a worker thread that holds the worker's flag meanwhile;
  // Shutdown waits for it while serving messages sent to this thread.
  // False when the thread could not start.
  // The workers' thread name.
  static constexpr char kWorkerThreadName[] = "flowplug-work";
  bool StartWorker(int worker, std::function<void()> body);
  bool WorkerBusy(int worker) const;
  // A tool's own worker: the worker holds its busy flag while it runs (the
  // flag's clearing is its last write, and wakes this thread); the thread
  // object, which the tool owns and deletes, is joined by Shutdown while
  // the tool has not joined it.
  void SetWorkerBusy(int worker, bool busy);
  void AdoptToolThread(CWinThread* thread);
  void ForgetToolThread(CWinThread* thread);

  // The settings file in the plug-in folder; empty without a folder.
  std::string GetPoolsIniPath() const;

  CFont* TextFont() const { return fonts_[0].get(); }
  CFont* BoldFont() const { return fonts_[1].get(); }
  CFont* SmallFont() const { return fonts_[2].get(); }

 private:
  ~CFundFlowPlugin();

  void LaunchTool(int slot);
  bool AnyWorkerBusy() const;
  void JoinFinishedWorkers();
  // Releases the replaced day K-line copies; called when no worker runs.
  void ReleaseReplacedKData();

  std::unique_ptr<CFont> fonts_[3];
  IPluginWindow* tools_[kFlowToolCount] = {};
  std::unique_ptr<CFundBehaviorDlg> behaviorDlg_;
  std::atomic<int> busy_[kFlowWorkerCount] = {};
  struct DayKCopy {
    IKDataObject* k = nullptr;
    DaySeriesStamp stamp;
    bool stamped = false;
  };
  std::unordered_map<IStockObject*, DayKCopy> kdata_;
  std::vector<IKDataObject*> replacedKData_;
  std::mutex kdataLock_;
  std::mutex workersLock_;
  std::vector<std::thread> workers_;
  std::vector<CWinThread*> toolThreads_;
  DWORD uiThread_ = 0;
  bool hostKept_ = false;
};

// The process-wide services that Initialize set (null before it, and the
// ones a failing Initialize never reached).
struct FlowServices {
  CFundFlowPlugin* plugin = nullptr;
  IStkReceiver* receiver = nullptr;
  IHostServices* host = nullptr;
  IBoardData* board = nullptr;
  ISubscriptionCollector* collector = nullptr;
  INetAsyncRequest* request = nullptr;
  IStockGroups* groups = nullptr;
  IStockNavigator* navigator = nullptr;
};
FlowServices& Flow();

// The plug-in folder the host names (UTF-8, without a trailing "/"), or
// empty.
std::string FlowPluginFolder();

// The library's module handle, under which its resources are registered.
HINSTANCE FlowModule();
// Registers the library's resources and window messages under its module;
// called once when the library is loaded.
void RegisterFlowResources();
bool FlowResourcesRegistered();

// Runs fn with the program's resources current, as the host's commands
// expect, and puts the previous module back.
void WithProgramResources(const std::function<void()>& fn);

// Reads of the settings file, in the C locale: a missing file or key gives
// the default; a number that does not parse gives 0.
int ReadPoolsInt(const char* section, const char* key, int defaultValue);
float ReadPoolsNumber(const char* section, const char* key, const char* defaultText);
