// The library's one export: the plug-in object for the host.
#include "fund_flow_plugin.h"
#include "resources.h"

extern "C" __attribute__((visibility("default"))) void* DllGetPluginObject(int kind, const GUID* iid) {
  if (kind != 1 || !iid) return nullptr;
  RegisterFlowResources();
  auto* plugin = new CFundFlowPlugin;
  void* out = nullptr;
  if (plugin->QueryInterface(*iid, &out) != S_OK) {
    plugin->Release();
    return nullptr;
  }
  return out;
}

// Unloaded, the library leaves no tables behind under its handle, which a
// later library may be given.
__attribute__((destructor)) static void ForgetFlowResources() {
  if (FlowResourcesRegistered()) wp::ui::ForgetModule(FlowModule());
}
