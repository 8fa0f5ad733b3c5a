// The plug-ins of the terminal: every shared library of the plug-in
// folder that exports DllGetPluginObject, initialised with the host's
// services after sign-on, told of the host's events, asked for push
// subscriptions and saved tool states, and shut down and unloaded at exit,
// always in load order.
#pragma once

#include <list>
#include <string>

#include "plugin_api.h"
#include "win_types.h"

struct IHostServices;
struct ISubscriptionCollector;

class CPluginModule {
 public:
  static constexpr size_t kMaxPath = 255;

  // Loads the library and asks it for its plug-in object; false (with the
  // library unloaded) when it has no export or gives no object.
  BOOL Load(const char* path, int ignored = 0);
  void Unload();

  const std::string& Path() const { return path_; }
  HMODULE Module() const { return module_; }
  IPlugin* Plugin() const { return plugin_; }
  const int* EventCodes() const { return eventCodes_; }
  void SetEventCodes(const int* codes) { eventCodes_ = codes; }

 private:
  std::string path_;
  HMODULE module_ = nullptr;
  IPlugin* plugin_ = nullptr;
  const int* eventCodes_ = nullptr;
};

class CPluginManager {
 public:
  // The suffix of a plug-in library, compared with its case.
  static constexpr const char kLibrarySuffix[] = ".so";

  // Loads the plug-ins of folder in name order; the ones that fail to
  // load or refuse to initialise are left out.
  void LoadPlugins(const std::string& folder, IHostServices* host);
  void BroadcastEvent(int code);
  void FireStartupEvents();
  BOOL RestorePluginToolState(int tag, const BYTE* state, int length);
  void CollectPluginSubscriptions(ISubscriptionCollector* collector);
  // The first plug-in that answers the interface; E_NOTIMPL when none does.
  HRESULT QueryPlugins(REFIID iid, void** out);
  // IPlugin::Shutdown and unload of every plug-in, in load order.
  void Shutdown();

  const std::list<CPluginModule>& Modules() const { return modules_; }

 private:
  std::list<CPluginModule> modules_;
};
