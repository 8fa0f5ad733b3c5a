/*
 * The object through which plug-ins and the session reach the rest of the program. Window calls
 * are passed to frame_ when there is one, service objects are made on first request and kept, and
 * the network objects come from two libraries loaded at run time. InitializeAt sets the folders,
 * loads those libraries and then the receiver's static data; LoadPlugins works from the plug-in
 * folder set before it. Shutdown takes it all down in a fixed order, after which the network calls
 * that check their pointer answer FALSE.
 */
#include "host_object.h"

#include <cstring>

#include "diag.h"
#include "draw_tool_registry.h"
#include "messages.h"
#include "paths.h"
#include "process.h"
#include "profile.h"
#include "proxy_settings_key.h"
#include "server_config.h"
#include "session_log.h"
#include "sign_server_list.h"
#include "string_value.h"
#include "text_codec.h"
#include "user_account.h"

namespace {

// The host hands out byte buffers that its callers free with FreeBuffer.
uint8_t* HostAlloc(size_t size) { return new (std::nothrow) uint8_t[size](); }

// "/opt/wp//" becomes "/opt/wp", while a lone "/" is kept because the loop stops at one character.
std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

}  // namespace

CHostServices::CHostServices() = default;

// After Shutdown these pointers are null and the deletes do nothing; they matter only when
// Shutdown was not called.
CHostServices::~CHostServices() {
  delete drawTools_;
  delete collector_;
  delete navigator_;
}

HRESULT CHostServices::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IHostServices || iid == IID_IUnknown) {
    *out = static_cast<IHostServices*>(this);
  } else if (iid == IID_IPluginManager) {
    *out = static_cast<IPluginManager*>(this);
  } else if (iid == IID_IHostSink) {
    *out = static_cast<IHostSink*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Counted for form only: the host lives as long as the application.
ULONG CHostServices::AddRef() { return refs_.AddRef(); }
ULONG CHostServices::Release() { return refs_.Release(); }

int CHostServices::AddIcon(void* icon) { return frame_ ? frame_->AddIcon(icon) : -1; }
// The two sizes are ignored; only the bitmap and the mask colour are passed on.
int CHostServices::AddMaskedBitmap(void* bitmap, int, int, COLORREF mask) {
  return frame_ ? frame_->AddBitmap(bitmap, mask) : -1;
}
int CHostServices::AddImageList(void* imageList) { return frame_ ? frame_->AddImageList(imageList) : -1; }

void* CHostServices::GetUIService(int id) {
  return id == kUiRootItem && frame_ ? frame_->GetRootItem() : nullptr;
}

void CHostServices::GetAppDirectory(IString* out) {
  WP_ASSERT(out, return);
  // Folders are converted to the code page only on the way out. SetPluginFolderName converts the
  // other way for the name it gets.
  out->SetString(wp::ToCodePage(programFolder_).c_str());
}

void CHostServices::GetAppDirectory2(IString* out) {
  if (out) out->SetString(wp::ToCodePage(programFolder_).c_str());
}

void CHostServices::GetPluginDirectory(IString* out) {
  if (out) out->SetString(wp::ToCodePage(pluginFolder_).c_str());
}

// root must point to an HKEY, though it is passed as void*. Either argument may be null. The path
// ends without a backslash, so callers such as the drawing tool registry add their own before a
// sub key.
void CHostServices::GetRegistryRoot(void* root, IString* subKey) {
  if (root) *static_cast<HKEY*>(root) = HKEY_CURRENT_USER;
  if (!subKey) return;
  const std::string path = std::string("Software\\") + kRegistryCompany + "\\" + kRegistryProduct;
  subKey->SetString(path.c_str());
}

IFrameWindow* CHostServices::CreatePluginFrame(IPluginWindow* window, int) {
  return frame_ && window ? frame_->CreatePluginFrame(window) : nullptr;
}

IFrameWindow* CHostServices::GetMainFrame() { return frame_ ? frame_->GetMainFrame() : nullptr; }
HWND CHostServices::GetMainWindow() { return frame_ ? frame_->GetMainWindow() : 0; }

// userName must have room for 256 bytes. The text is set to an empty string, and each output may
// be null.
void CHostServices::GetLoginAccount(IString* text, int* loginType, char* userName) {
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  if (loginType) *loginType = account.GetLoginType();
  if (text) text->SetString("");
  if (userName) wp::CopyToField(userName, 256, account.GetUserName());
}

template <class T>
HRESULT CHostServices::Kept(T*& object, REFIID iid, void** out) {
  return object->QueryInterface(iid, out);
}

// The three classes known here exist once per host: the first request creates the object and later
// ones get the same. Any other class id is put to the plug-ins.
HRESULT CHostServices::GetServiceObject(REFCLSID classId, REFIID interfaceId, void** out) {
  if (!out) return E_POINTER;
  if (classId == CLSID_DrawToolRegistry) {
    if (!drawTools_) {
      // The registry's count starts at 0 and it deletes itself on falling back to 0. With this
      // AddRef a client goes from 1 to 2 and back to 1, so the host's pointer stays good.
      drawTools_ = new CDrawToolRegistry(this);
      // The host's own pointer is not counted; it deletes the registry itself.
      drawTools_->AddRef();
    }
    return drawTools_->QueryInterface(interfaceId, out);
  }
  if (classId == CLSID_SubscriptionCollector) {
    if (!collector_) collector_ = new CSubscriptionCollector(this);
    return collector_->QueryInterface(interfaceId, out);
  }
  if (classId == CLSID_StockNavigator) {
    if (!navigator_) navigator_ = new CStockNavigator;
    return navigator_->QueryInterface(interfaceId, out);
  }
  return plugins_.QueryPlugins(interfaceId, out);
}

// The pointer is borrowed: no reference is added here, and it is good only until Shutdown unloads
// the library behind it.
BOOL CHostServices::GetNetObject(int id, void** out) {
  if (id != OBJID_NETASYNCREQUEST || !request_ || !out) return FALSE;
  *out = request_;
  return TRUE;
}

// Service id and interface id must both match; otherwise the result is E_NOTIMPL and out is not
// written.
HRESULT CHostServices::QueryService(const GUID& serviceId, REFIID interfaceId, void** out) {
  if (serviceId == SID_StkReceiver && interfaceId == IID_IStkReceiver)
    return receiver_.QueryInterface(interfaceId, out);
  if (serviceId == SID_BoardData && interfaceId == IID_IBoardData) return board_.QueryInterface(interfaceId, out);
  if (serviceId == SID_StockGroups && interfaceId == IID_IStockGroups)
    return groups_.QueryInterface(interfaceId, out);
  return E_NOTIMPL;
}

int CHostServices::SelectStock(const char* code) {
  // The profile comes first, since ShowCurrentStock is given no code and can only show what is
  // already set as current.
  AfxGetProfile().SetCurrentStock(code, FALSE);
  if (frame_) frame_->ShowCurrentStock();
  return 1;
}

int CHostServices::SelectStockByMarketCode(const char* marketCode) {
  AfxGetProfile().SetCurrentStockByMarketStkCode(marketCode, FALSE);
  if (frame_) frame_->ShowCurrentStock();
  return 1;
}

IStockChart* CHostServices::CreateKLineWindow(const char* name, HWND parent) {
  return frame_ ? frame_->CreateKLineWindow(name, parent) : nullptr;
}

void CHostServices::OpenDownloadDialog() {
  // Only a main frame has the download command.
  const HWND main = frame_ ? frame_->GetMainWindow() : 0;
  // SendMessage returns only after the window has handled the command.
  if (main) SendMessage(main, kWmCommand, kDownloadCommand, 0);
}

BOOL CHostServices::IsChatLinked() { return frame_ ? frame_->IsChatLinked() : FALSE; }

// userName needs 256 bytes and password 64. Both are filled even when the result is 0, which means
// an empty list, a null out or no memory. Otherwise the result is the number of entries, and the
// caller has to give the array back through FreeBuffer.
int CHostServices::GetSignServerList(SignServerEntry** out, char* userName, BYTE* password) {
  quill::settings::CServerConfig& config = quill::settings::GetServerConfig();
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  if (userName) wp::CopyToField(userName, 256, account.GetUserName());
  if (password && account.GetPasswordSize() > 0)
    std::memcpy(password, account.GetPasswordData(), std::min(account.GetPasswordSize(), 64));
  std::vector<SignServerItem> list;
  BuildSignServerList(config.m_isp, config.m_serverAlias, LoadSignCentreHosts(programFolder_ + "/Servers.ini"), list);
  if (list.empty() || !out) return 0;
  // Allocated as bytes, not as entries, to match the delete[] on uint8_t in FreeBuffer.
  auto* entries = reinterpret_cast<SignServerEntry*>(HostAlloc(list.size() * sizeof(SignServerEntry)));
  if (!entries) return 0;
  for (size_t i = 0; i < list.size(); ++i) {
    wp::CopyToField(entries[i].host, sizeof entries[i].host, list[i].host);
    // All entries get the one configured port; only the hosts differ.
    entries[i].port = config.m_port;
  }
  *out = entries;
  return int(list.size());
}

// Takes the address of the caller's pointer so that it can be set to null, which makes a second
// call do nothing.
void CHostServices::FreeBuffer(void** buffer) {
  if (!buffer) return;
  delete[] static_cast<uint8_t*>(*buffer);
  *buffer = nullptr;
}

// Returns the host's own member, loaded again at each call. A pointer kept from an earlier call
// therefore shows the new values and must not be freed.
ProxyInfo* CHostServices::GetProxyInfo() {
  CRegistryProxyKey key;
  quill::settings::LoadProxyInfo(&proxy_, key);
  return &proxy_;
}

// Builds on programFolder_, so it belongs after SetFolders, which would put the default folder
// back, and before LoadPlugins.
void CHostServices::SetPluginFolderName(IString* name) {
  const char* text = name ? name->GetString() : nullptr;
  pluginFolder_ = programFolder_ + "/" + wp::FromCodePage(text ? text : "");
}

void CHostServices::LoadPlugins() { plugins_.LoadPlugins(pluginFolder_, this); }
void CHostServices::FireStartupEvents() { plugins_.FireStartupEvents(); }

void CHostServices::SetFolders(const std::string& programFolder) {
  programFolder_ = WithoutTrailingSeparator(programFolder);
  // An empty program folder leaves this empty too, instead of "/Plugins" at the root of the file
  // system.
  pluginFolder_ = programFolder_.empty() ? std::string() : programFolder_ + "/Plugins";
}

BOOL CHostServices::Initialize() {
  char path[260] = {};
  const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  // Built from the returned length. A failed call gives 0 and so an empty folder, while
  // "/opt/wp/app" gives "/opt/wp".
  std::string folder(path, n);
  const size_t slash = folder.rfind('/');
  return InitializeAt(slash == std::string::npos ? std::string() : folder.substr(0, slash));
}

// The folders must be set first, because LoadNetLibraries looks in "Dlls" below the program
// folder. The receiver's static data is read only once the libraries are there, and its result is
// the result of the whole start.
BOOL CHostServices::InitializeAt(const std::string& programFolder) {
  SetFolders(programFolder);
  if (!LoadNetLibraries()) {
    qCWarning(lcSession) << "the network libraries cannot be loaded from" << programFolder_.c_str();
    return FALSE;
  }
  return receiver_.LoadStaticData();
}

// The linklayer library is loaded before quotenet because the request object from quotenet is
// handed linklayer_ at the end. Objects are fetched by id and version through the
// QuillGetDllObject function that each library exports.
BOOL CHostServices::LoadNetLibraries() {
  const std::string base = programFolder_ + "/Dlls/";
  if (!linklayerModule_) {
    HMODULE module = LoadLibrary((base + wp::LibraryFileName("linklayer")).c_str());
    if (!module) return FALSE;
    linklayerModule_ = module;
    auto get = reinterpret_cast<QuillGetDllObjectFn>(GetProcAddress(module, "QuillGetDllObject"));
    if (!get) return FALSE;
    if (!linklayer_) linklayer_ = static_cast<ILinklayer*>(get(OBJID_LINKLAYER, kLinklayerVersion));
    if (!linklayer_) return FALSE;
    linklayer_->SetHost(this);
  }
  if (quotenetModule_) return TRUE;
  HMODULE module = LoadLibrary((base + wp::LibraryFileName("quotenet")).c_str());
  if (!module) return FALSE;
  quotenetModule_ = module;
  auto get = reinterpret_cast<QuillGetDllObjectFn>(GetProcAddress(module, "QuillGetDllObject"));
  if (!get) return FALSE;
  if (!quotenet_) quotenet_ = static_cast<IQuotenet*>(get(OBJID_QUOTENET, kQuotenetVersion));
  // Both objects come from the same library and entry point, told apart by their ids.
  if (!request_) request_ = static_cast<INetAsyncRequest*>(get(OBJID_NETASYNCREQUEST, kQuotenetVersion));
  if (!quotenet_ || !request_) return FALSE;
  quotenet_->Init(this);
  request_->SetLinklayer(linklayer_);
  return TRUE;
}

BOOL CHostServices::GetNetAsyncRequest(INetAsyncRequest** out) {
  if (!out || !request_) return FALSE;
  *out = request_;
  return TRUE;
}

BOOL CHostServices::GetQuotenet(IQuotenet** out) {
  if (!out || !quotenet_) return FALSE;
  *out = quotenet_;
  return TRUE;
}

// The plug-ins go first: their Shutdown ends their workers, which may
// still hold the kept service objects or call the network libraries.
void CHostServices::Shutdown() {
  receiver_.SaveNameCache();
  // The registry lets its tools go before their providers' libraries are
  // unloaded: a tool's Destroy is the provider's code.
  delete drawTools_;
  // Set to null so that neither the destructor nor a second Shutdown deletes it again.
  drawTools_ = nullptr;
  plugins_.Shutdown();
  delete collector_;
  collector_ = nullptr;
  delete navigator_;
  navigator_ = nullptr;
  if (quotenet_) {
    // quotenet is unloaded before linklayer because its request object was given a pointer into
    // linklayer. The object pointers are only cleared, not deleted: their code went with the
    // libraries.
    if (quotenetModule_) FreeLibrary(quotenetModule_);
    quotenetModule_ = nullptr;
    if (linklayerModule_) FreeLibrary(linklayerModule_);
    linklayerModule_ = nullptr;
    quotenet_ = nullptr;
    request_ = nullptr;
    linklayer_ = nullptr;
  }
}

// Needs request_, so it may run only between a successful LoadNetLibraries and Shutdown. The
// counter goes up before the call and so counts attempts, whatever the request returns.
int CHostServices::SendSubscription(const SubscriptionItem* items, int count) {
  ++subscriptionsSent_;
  // Comes before SetSubscription so that the clearing cannot touch anything the new subscription
  // brings in.
  request_->ClearPendingMktData();
  return request_->SetSubscription(items, count, 0);
}

// This and the two questions below answer FALSE while quotenet_ is null, that is before loading
// and after Shutdown.
BOOL CHostServices::IsKindAvailable(const char* stockKey, int dynamicId) {
  return quotenet_ ? quotenet_->IsKindAvailable(stockKey, dynamicId) : FALSE;
}
BOOL CHostServices::HasDynamicData(uint32_t market, int dynamicId) {
  return quotenet_ ? quotenet_->HasDynamicData(market, unsigned(dynamicId)) : FALSE;
}
BOOL CHostServices::HasRequestKind(uint32_t market, int kind) {
  return quotenet_ ? quotenet_->HasRequestKind(market, unsigned(kind)) : FALSE;
}
