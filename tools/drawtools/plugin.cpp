// The test drawing-tool provider as a plug-in of the terminal: at its
// initialisation it registers its tools with the host's registry.
#include "draw_tools.h"
#include "plugin_api.h"

namespace {

constexpr GUID kClassId = wp::MakeGuid("{5B0E7C11-3F2A-4D61-9C0B-7A4E2D9F1C30}");

class CDrawToolsPlugin final : public IPlugin {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IPlugin || iid == IID_IUnknown) {
      *out = static_cast<IPlugin*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  // The host's first Release ends the plug-in.
  ULONG Release() override {
    delete this;
    return 0;
  }
  const int* GetEventCodes() override { return nullptr; }
  BOOL Initialize(IHostServices* host) override { return drawtools::RegisterTools(host) > 0; }
  void OnHostEvent(int) override {}
  void Shutdown() override {}
  int GetName(IString*) override { return 0; }
  BOOL GetClassId(GUID* out) override {
    if (!out) return 0;
    *out = kClassId;
    return 1;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* DllGetPluginObject(int kind, const GUID* iid) {
  if (kind != 1 || !iid) return nullptr;
  auto* plugin = new CDrawToolsPlugin;
  void* out = nullptr;
  if (plugin->QueryInterface(*iid, &out) != S_OK) {
    delete plugin;
    return nullptr;
  }
  return out;
}
