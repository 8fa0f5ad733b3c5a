// The terminal host's service interface, as the libraries and plug-ins see
// it: a COM-style table in its fixed slot order. The connection layer calls
// only GetProxyInfo; the other slots are declared so that the table matches
// the host's. Handle parameters of the drawing system are pointer-sized.
#pragma once

#include "com_base.h"
#include "proxy_info.h"
#include "win_types.h"

struct IString;
struct IFrameWindow;
struct IPluginWindow;
struct ICommandHandler;
struct IStockChart;
struct ILinklayer;

// One sign-centre host as the host lists it: the name in the first 41
// bytes, the port at byte 44.
struct SignServerEntry {
  char host[41];
  char reserved[3];
  int32_t port;
};
static_assert(sizeof(SignServerEntry) == 48);

constexpr IID IID_IHostServices = wp::MakeGuid("{399A4487-FAEE-4228-B457-11B14CF9B500}");

struct IHostServices : IUnknown {
  virtual int AddIcon(void* icon) = 0;
  virtual int AddMaskedBitmap(void* bitmap, int unused1, int unused2, COLORREF mask) = 0;
  virtual int AddImageList(void* imageList) = 0;
  virtual void Reserved6(int a, int b, int c, int d, int e) = 0;
  virtual void Reserved7(int a) = 0;
  virtual void* GetUIService(int id) = 0;
  virtual void GetAppDirectory(IString* out) = 0;
  virtual void GetAppDirectory2(IString* out) = 0;
  virtual void GetPluginDirectory(IString* out) = 0;
  virtual void GetRegistryRoot(void* root, IString* subKey) = 0;
  virtual IFrameWindow* CreatePluginFrame(IPluginWindow* window, int reserved) = 0;
  virtual int Reserved14(HWND window, ICommandHandler* handler) = 0;
  virtual IFrameWindow* GetMainFrame() = 0;
  virtual HWND GetMainWindow() = 0;
  virtual int Reserved17(int a) = 0;
  virtual void GetLoginAccount(IString* text, int* loginType, char* userName) = 0;
  virtual HRESULT GetServiceObject(REFCLSID classId, REFIID interfaceId, void** out) = 0;
  virtual BOOL GetNetObject(int id, void** out) = 0;
  virtual HRESULT QueryService(const GUID& serviceId, REFIID interfaceId, void** out) = 0;
  virtual int SelectStock(const char* code) = 0;
  virtual int SelectStockByMarketCode(const char* marketCode) = 0;
  virtual IStockChart* CreateKLineWindow(const char* name, HWND parent) = 0;
  virtual void OpenDownloadDialog() = 0;
  virtual BOOL IsChatLinked() = 0;
  virtual ILinklayer* GetLinklayer() = 0;
  virtual int GetSignServerList(SignServerEntry** out, char* userName, BYTE* password) = 0;
  virtual int Reserved29() = 0;
  virtual void FreeBuffer(void** buffer) = 0;
  // Refreshes the host's record from the settings and returns it; the record
  // stays the host's.
  virtual ProxyInfo* GetProxyInfo() = 0;

 protected:
  ~IHostServices() = default;
};
