// A host object that answers only what the connection layer asks of it: the
// proxy record.
#pragma once

#include "host_services.h"

namespace quill::link::testing {

// Stands in for the host application in tests of the connection layer. A test fills in record,
// GetProxyInfo hands out that same object, and proxyCalls tells how often it was asked for. The
// other methods do nothing or return fixed values, and those that look up an object by interface
// id clear the out pointer, so that a caller finds null beside the failure code.
class FakeHost : public IHostServices {
 public:
  ProxyInfo record{};
  int proxyCalls = 0;

  // The pointer is to the member itself: it is valid only while this object lives, and changes
  // made through it show in record.
  ProxyInfo* GetProxyInfo() override {
    ++proxyCalls;
    return &record;
  }

  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  // No references are counted and Release deletes nothing, so the test that creates the object
  // owns it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int AddIcon(void*) override { return -1; }
  int AddMaskedBitmap(void*, int, int, COLORREF) override { return -1; }
  int AddImageList(void*) override { return -1; }
  void Reserved6(int, int, int, int, int) override {}
  void Reserved7(int) override {}
  void* GetUIService(int) override { return nullptr; }
  void GetAppDirectory(IString*) override {}
  void GetAppDirectory2(IString*) override {}
  void GetPluginDirectory(IString*) override {}
  void GetRegistryRoot(void*, IString*) override {}
  IFrameWindow* CreatePluginFrame(IPluginWindow*, int) override { return nullptr; }
  int Reserved14(HWND, ICommandHandler*) override { return 0; }
  IFrameWindow* GetMainFrame() override { return nullptr; }
  HWND GetMainWindow() override { return 0; }
  int Reserved17(int) override { return 0; }
  void GetLoginAccount(IString*, int*, char*) override {}
  HRESULT GetServiceObject(REFCLSID, REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  BOOL GetNetObject(int, void**) override { return 0; }
  HRESULT QueryService(const GUID&, REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  int SelectStock(const char*) override { return 1; }
  int SelectStockByMarketCode(const char*) override { return 1; }
  IStockChart* CreateKLineWindow(const char*, HWND) override { return nullptr; }
  void OpenDownloadDialog() override {}
  BOOL IsChatLinked() override { return 0; }
  ILinklayer* GetLinklayer() override { return nullptr; }
  int GetSignServerList(SignServerEntry**, char*, BYTE*) override { return 0; }
  int Reserved29() override { return 0; }
  void FreeBuffer(void**) override {}
};

}  // namespace quill::link::testing
