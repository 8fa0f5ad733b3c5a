/*
 * Loads the plug-in libraries of a folder and passes the host's calls on to them. Each library has
 * to deliver a plug-in object and accept its initialization before it joins the module list.
 * Events, tool states, subscriptions and interface queries then walk that list in load order, and
 * shutdown walks it once more to stop and unload each plug-in.
 */
#include "plugin_manager.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host_services.h"
#include "process.h"
#include "session_log.h"
#include "session_services.h"

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool Lists(const int* codes, int code) {
  // The list ends at a 0 code, so 0 itself can never be found; a null list holds nothing.
  for (const int* p = codes; p && *p; ++p)
    if (*p == code) return true;
  return false;
}

}  // namespace

BOOL CPluginModule::Load(const char* path, int) {
  if (!path) return FALSE;
  HMODULE module = LoadLibrary(path);
  if (!module) return FALSE;
  auto get = reinterpret_cast<DllGetPluginObjectFn>(GetProcAddress(module, kPluginExportName));
  IPlugin* plugin = get ? static_cast<IPlugin*>(get(1, &IID_IPlugin)) : nullptr;
  // A missing export and an export that returns null both end here. The members are set only after
  // this check, so a failed load leaves the module object as it was.
  if (!plugin) {
    qCWarning(lcPlugins) << "no plug-in object in" << path;
    FreeLibrary(module);
    return FALSE;
  }
  module_ = module;
  plugin_ = plugin;
  path_ = std::string(path).substr(0, kMaxPath);
  return TRUE;
}

void CPluginModule::Unload() {
  // The object's code lives in the library, so it must be released before the library is freed.
  // Clearing both members makes a second call do nothing.
  if (plugin_) plugin_->Release();
  plugin_ = nullptr;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

void CPluginManager::LoadPlugins(const std::string& folder, IHostServices* host) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_directory(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (EndsWith(name, kLibrarySuffix)) names.push_back(name);
  }
  if (names.empty()) return;
  // Directory iteration has no fixed order. Sorting by name fixes the load order, and with it
  // which plug-in is asked first later on.
  std::sort(names.begin(), names.end());
  // Stays null without a host or when the query fails, and Initialize is then called with null.
  // The reference is given back after the loop, so a plug-in that keeps the pointer needs one of
  // its own.
  IHostServices* services = nullptr;
  if (host) host->QueryInterface(IID_IHostServices, reinterpret_cast<void**>(&services));
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    CPluginModule module;
    if (!module.Load(path.c_str())) continue;
    module.SetEventCodes(module.Plugin()->GetEventCodes());
    if (!module.Plugin()->Initialize(services)) {
      qCInfo(lcPlugins) << "plug-in refused to start:" << path.c_str();
      // A plug-in that refuses is released without a Shutdown call, as it never started.
      module.Unload();
      continue;
    }
    qCInfo(lcPlugins) << "plug-in loaded:" << path.c_str();
    modules_.push_back(module);
  }
  if (services) services->Release();
}

void CPluginManager::BroadcastEvent(int code) {
  for (CPluginModule& m : modules_)
    if (m.EventCodes()) m.Plugin()->OnHostEvent(code);
}

void CPluginManager::FireStartupEvents() {
  // The codes form the outer loop, so all listed plug-ins get the first startup event before any
  // gets the next.
  for (int code : {HOSTEVENT_STARTUP_1, HOSTEVENT_STARTUP_3, HOSTEVENT_STARTUP_4})
    for (CPluginModule& m : modules_)
      if (Lists(m.EventCodes(), code)) m.Plugin()->OnHostEvent(code);
}

BOOL CPluginManager::RestorePluginToolState(int tag, const BYTE* state, int length) {
  for (CPluginModule& m : modules_) {
    IToolStateRestorer* restorer = nullptr;
    if (FAILED(m.Plugin()->QueryInterface(IID_IToolStateRestorer, reinterpret_cast<void**>(&restorer))) || !restorer)
      continue;
    // The first plug-in that accepts the state ends the search; later ones are not asked.
    if (restorer->RestoreTool(tag, state, length)) return TRUE;
  }
  return FALSE;
}

void CPluginManager::CollectPluginSubscriptions(ISubscriptionCollector* collector) {
  for (CPluginModule& m : modules_) {
    IDataSubscription* sub = nullptr;
    if (SUCCEEDED(m.Plugin()->QueryInterface(IID_IDataSubscription, reinterpret_cast<void**>(&sub))) && sub)
      sub->SubscribeData(collector, 0);
  }
}

HRESULT CPluginManager::QueryPlugins(REFIID iid, void** out) {
  for (CPluginModule& m : modules_) {
    const HRESULT hr = m.Plugin()->QueryInterface(iid, out);
    // The first plug-in in load order that has the interface wins, and out keeps what it stored
    // there.
    if (SUCCEEDED(hr)) return hr;
  }
  return E_NOTIMPL;
}

void CPluginManager::Shutdown() {
  for (CPluginModule& m : modules_) {
    // Unload leaves the entry in the list without its object, so a repeated shutdown passes over
    // it.
    if (m.Plugin()) m.Plugin()->Shutdown();
    m.Unload();
  }
}
