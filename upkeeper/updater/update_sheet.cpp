/*
 * Drives the updater's wizard: the self-update exchange, the log-in session, the update list, the
 * package downloads and the install. The session library reports through registered window
 * messages, which WindowProc passes to OnSessionEvent and OnRequestEvent; each reply leads to the
 * next request, from permission (background mode only) to the list and then package after package.
 * Between these messages list, fileIndex and doneCount hold the state of the download. Fail and
 * Quit end the run, and quitting_ keeps later steps from going on. Questions to the user about a
 * server or a password are sent over to the user-interface thread.
 */
#include "update_sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "code_signature.h"
#include "md5.h"
#include "messages.h"
#include "paths.h"
#include "profile_ini.h"
#include "secrets.h"
#include "self_update_records.h"
#include "self_update_socket.h"
#include "server_filter.h"
#include "text_codec.h"
#include "text_format.h"
#include "ui_resource.h"
#include "update_app.h"
#include "update_cleanup.h"
#include "update_install.h"
#include "update_package.h"
#include "update_paths.h"
#include "update_password_dlg.h"
#include "update_proxy_dlg.h"
#include "update_server_dlg.h"
#include "updater_message_box.h"

namespace {

std::string Utf8(const std::string& codePage) { return wp::FromCodePage(codePage, CP_GBK); }
std::string CodePage(const std::string& utf8) { return wp::ToCodePage(utf8, CP_GBK); }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Replaces the whole file. The stream is closed before its state is returned, so an error while
// flushing the last bytes also counts as a failed write.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size, mode_t mode = 0644) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  out.close();
  chmod(path.c_str(), mode);
  return bool(out);
}

// Carries SelectServer's arguments through one lParam. It lies on the caller's stack, which works
// because SendMessage does not return until the dialog has been answered.
struct SelectServerCall {
  uint32_t service;
  const char* name;
  int count;
  ServerListRecord* records;
  int* index;
};

}  // namespace

CUpdateSheet::CUpdateSheet(CUpdateApp& app) : CPropertySheet(UINT(104)), app_(app) {
  sessionMessage_ = RegisterWindowMessage(kVantorSessionEventMessage);
  requestMessage_ = RegisterWindowMessage(kVantorRequestEventMessage);
  signNotifyMessage_ = RegisterWindowMessage(kSignServerNotifyMessage);
  signTextMessage_ = RegisterWindowMessage(kSignServerTextMessage);
  selectServerMessage_ = RegisterWindowMessage("UPKEEPER_SELECT_SERVER");
  askPasswordMessage_ = RegisterWindowMessage("UPKEEPER_ASK_PASSWORD");
  for (UpdatePage page : PagesOfMode(app.switches.mode)) {
    switch (page) {
      case kPageLogin: AddPage(&loginPage); break;
      case kPageProductTree: AddPage(&productPage); break;
      case kPageDownload: AddPage(&downloadPage); break;
      case kPageFinish: AddPage(&finishPage); break;
      case kPageRollback: AddPage(&rollbackPage); break;
    }
  }
  SetWizardMode();
  productPage.smartDownload = app.switches.verifyMd5;
  if (app.switches.mode == kModeBackgroundDownload) {
    char value[32] = {};
    GetPrivateProfileString("Common", "IsTestVer", "0", value, sizeof value, app.ModuleIniPath().c_str());
    productPage.testVersion = std::atoi(value) != 0;
  }
  selfUpdate_ = std::make_unique<CSelfUpdateSocket>(*this);
}

CUpdateSheet::~CUpdateSheet() {
  if (library_) library_->Shutdown();
  selfUpdate_.reset();
}

int CUpdateSheet::Run() {
  library_ = GetVantorLibrary();
  library_->SetClientParams(1000, 0);
  hidden_ = app_.switches.silent && (app_.switches.mode == kModeBackgroundDownload ||
                                     app_.switches.mode == kModeInstall);
  INT_PTR result = DoModal();
  (void)result;
  if (!wp::PumpMessages()) return wp::RunMessageLoop();
  return exitCode_;
}

// The first caller fixes the exit code; later calls change nothing. While there is no window, only
// the code is recorded.
void CUpdateSheet::Quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exitCode_ = code;
  if (m_hWnd) EndDialog(code);
}

std::string CUpdateSheet::Text(UINT id) const {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

// An empty caption means text 32871. A failure reported once the run is already ending is dropped,
// so closing down does not raise further boxes.
void CUpdateSheet::Fail(const std::string& text, UINT icon, const std::string& caption) {
  if (quitting_) return;
  UpdaterSystemMessageBox(m_hWnd, text.c_str(), caption.empty() ? Text(32871).c_str() : caption.c_str(),
                          MB_OK | icon);
  Quit(-1);
}

BOOL CUpdateSheet::OnInitDialog() {
  if (hidden_) ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
  // The install at the terminal's exit runs before its finish page shows.
  if (app_.switches.mode == kModeInstall) {
    // Reads what FinishDownload saved in background mode. No update list has been fetched at this
    // point, so the record must be loaded before the install starts.
    installInfo.Load(app_.installInfoPath);
    InstallPackages(*this);
    finishPage.startProgram = app_.switches.startMain;
  }
  CPropertySheet::OnInitDialog();
  if (hidden_) ShowWindow(SW_HIDE);
  // Only the log-in page's window holds the first set-up.
  if (loginPage.m_hWnd) loginPage.FirstSetUp();
  return FALSE;
}

void CUpdateSheet::OnShowWindow(BOOL show, UINT status) {
  CPropertySheet::OnShowWindow(show, status);
  // The modal loop shows the sheet once it is made: a hidden run hides it
  // again at once.
  if (show && hidden_) PostMessage(WM_SHOWWINDOW + 0x400 + 1, 0, 0);
}

void CUpdateSheet::OnDestroy() {
  CloseUpdateSession();
  CPropertySheet::OnDestroy();
}

LRESULT CUpdateSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW + 0x400 + 1) {
    if (hidden_) ShowWindow(SW_HIDE);
    return 0;
  }
  if (message == PSM_SETWIZBUTTONS) {
    SetWizardButtons(DWORD(lParam));
    return 0;
  }
  // RegisterWindowMessage returns 0 on failure, and WM_NULL is 0 as well. Without the test for a
  // nonzero message, a failed registration would make a WM_NULL look like an event and its wParam
  // like a pointer.
  if (message == sessionMessage_ && message) {
    OnSessionEvent(reinterpret_cast<VantorEvent*>(wParam));
    return 0;
  }
  if (message == requestMessage_ && message) {
    OnRequestEvent(reinterpret_cast<VantorEvent*>(wParam));
    return 0;
  }
  if (message == signNotifyMessage_ && message) return 0;
  if (message == signTextMessage_ && message) {
    // The text is the library's; it frees it once this returns.
    if (const char* text = reinterpret_cast<const char*>(wParam))
      UpdaterSystemMessageBox(m_hWnd, text, Text(61250).c_str(), MB_OK);
    return 0;
  }
  if (message == selectServerMessage_ && message) {
    auto* c = reinterpret_cast<SelectServerCall*>(lParam);
    return SelectServerOnUiThread(c->service, c->name, c->count, c->records, c->index);
  }
  if (message == askPasswordMessage_ && message) return AskPasswordOnUiThread();
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

// ---- the session library's client ----

void* CUpdateSheet::QueryInterface(int id) {
  return id == 0 || id == VANTOR_IID_CLIENT ? static_cast<IVantorClient*>(this) : nullptr;
}

// Copies the log-in data under loginLock_, so that GetLoginInfo can read a consistent set from
// another thread. It must run after a change to the switches and before OpenSession, or the
// library gets the earlier values. A type not named here becomes -1, and GetLoginInfo then leaves
// user and loginType as they were. For a broker account, branchCode followed by accountNo takes
// the password's place.
void CUpdateSheet::TakeLoginSnapshot() {
  const UpdateSwitches& s = app_.switches;
  LoginSnapshot l;
  l.loginType = s.loginType;
  switch (s.loginType) {
    case kLoginUserNumber: l.user = std::to_string(s.userNumber); break;
    case kLoginEmail: l.user = s.email; break;
    case kLoginMobile: l.user = s.mobile; break;
    case kLoginAlias: l.user = s.alias; break;
    case kLoginBrokerAccount: l.user = FormatBrokerAccount(s); break;
    default: l.loginType = -1; break;
  }
  l.password = s.loginType == kLoginBrokerAccount ? s.branchCode + s.accountNo : s.credential;
  l.host = s.signCenterHost;
  l.port = SignPortNumber(app_.settings.signPort);
  std::lock_guard lock(loginLock_);
  login_ = std::move(l);
}

int CUpdateSheet::GetLoginInfo(SignCenterAddress** addresses, int* count, int* loginType, char user[256],
                               char password[32], int* passwordLength, int altSign) {
  if (altSign) return 0;
  LoginSnapshot l;
  {
    std::lock_guard lock(loginLock_);
    l = login_;
  }
  if (l.loginType >= 0) {
    std::string u = CodePage(l.user).substr(0, 255);
    std::memcpy(user, u.c_str(), u.size() + 1);
    *loginType = l.loginType;
  }
  std::memset(password, 0, 32);
  // The password has no terminator: all 32 bytes may be used, and the length goes back separately.
  // The user, in contrast, is cut to 255 bytes to leave room for its zero.
  std::string p = CodePage(l.password).substr(0, 32);
  std::memcpy(password, p.data(), p.size());
  *passwordLength = int(p.size());
  // FreeBuffer releases this with delete[], so it has to be allocated with new[].
  auto* a = new SignCenterAddress[1];
  std::memset(a, 0, sizeof *a);
  std::strncpy(a->host, l.host.c_str(), sizeof a->host - 1);
  a->port = l.port;
  *addresses = a;
  *count = 1;
  return 1;
}

void CUpdateSheet::FreeBuffer(SignCenterAddress* addresses) { delete[] addresses; }
int CUpdateSheet::OnTemporaryPassword(int, const char*) { return 0; }
int CUpdateSheet::GetRegionId() { return app_.settings.regionId; }
int CUpdateSheet::IncludeTestServers() { return app_.settings.includeTestServer != 0; }
void CUpdateSheet::GetExtraSignData(uint8_t*, uint32_t*) {}
void CUpdateSheet::ReleaseExtraSignData(const uint8_t*) {}

// Tries the filter first and asks the user only when it names no server. Returns 1 with index set,
// or 0 for no choice; a quiet run or a sheet without a window cannot ask and gives 0.
int CUpdateSheet::SelectServer(uint32_t service, const char* serviceName, int count, ServerListRecord* records,
                               int* index) {
  int chosen = FilterServerList(service, count, records, TRUE);
  if (chosen >= 0) {
    *index = chosen;
    return 1;
  }
  if (IsQuietMode() || !m_hWnd) return 0;
  // The dialog belongs to the user-interface thread.
  SelectServerCall call{service, serviceName, count, records, index};
  return int(::SendMessage(m_hWnd, selectServerMessage_, 0, reinterpret_cast<LPARAM>(&call)));
}

int CUpdateSheet::SelectServerOnUiThread(uint32_t service, const char* serviceName, int count,
                                         ServerListRecord* records, int* index) {
  CUpdateServerDlg dlg(this);
  dlg.m_serviceId = service;
  // The session hands the service's name over in code page 936, as it came.
  dlg.m_serviceName = serviceName ? Utf8(serviceName) : std::string();
  dlg.m_provinces = CUpdateServerDlg::CountProvinces(records, count);
  if (dlg.DoModal() != IDOK) return 0;
  // The dialog hands back no index, only a stored province, so the filter runs again to turn that
  // choice into a server.
  int chosen = FilterServerList(service, count, records, FALSE);
  if (chosen < 0) return 0;
  *index = chosen;
  return 1;
}

int CUpdateSheet::AskPassword() {
  if (IsQuietMode() || !m_hWnd) return 0;
  return int(::SendMessage(m_hWnd, askPasswordMessage_, 0, 0));
}

int CUpdateSheet::AskPasswordOnUiThread() {
  CUpdatePasswordDlg dlg(this);
  if (dlg.DoModal() != IDOK) return 0;
  app_.switches.credential = dlg.m_password.str();
  if (loginPage.m_hWnd) loginPage.SetPassword(app_.switches.credential);
  // GetLoginInfo reads only the snapshot, so without this the library would go on getting the old
  // password.
  TakeLoginSnapshot();
  return 1;
}

void CUpdateSheet::EditProxy() {
  CUpdateProxyDlg dlg(&app_.proxyInfo, this);
  if (dlg.DoModal() == IDOK && library_) library_->SetProxyInfo(&app_.proxyInfo);
}

// ---- the session and its requests ----

void CUpdateSheet::CloseUpdateSession() {
  // A sessionId of 0 means that no session is open, so a repeated call does nothing.
  if (session_ && sessionId) session_->CloseSession(sessionId);
  sessionId = 0;
}

// Initialize is skipped once session_ is set; a later call only replaces the open session. The old
// session is closed and the log-in snapshot renewed before OpenSession, so that the library is
// given the current data.
void CUpdateSheet::OpenUpdateSession() {
  if (!session_) {
    ProxyInfo proxy = app_.proxyInfo;
    void* object = library_->Initialize(static_cast<IVantorClient*>(this), &proxy, "", 0, nullptr, m_hWnd);
    session_ = object ? static_cast<IVantorSession*>(static_cast<IVantorSession*>(object)->QueryInterface(0x4001))
                      : nullptr;
    // When the object does not answer for interface 0x4001, the object itself serves as the
    // session.
    if (!session_) session_ = static_cast<IVantorSession*>(object);
  }
  CloseUpdateSession();
  TakeLoginSnapshot();
  int r = session_ ? session_->OpenSession(51000, 0, &sessionId, 180, m_hWnd, nullptr, nullptr, 0, 1, 1, 0, nullptr)
                   : VANTOR_E_NOT_READY;
  if (r != 0) {
    char text[256] = {};
    if (session_) session_->GetErrorText(r, text, sizeof text);
    Fail(text);
  }
}

// False means that Fail has already been called, so callers just return. On true the answer is
// still to come: it arrives through OnRequestEvent.
bool CUpdateSheet::SendRequest(const UpdateBytes& body, int timeoutSeconds) {
  if (!session_) {
    Fail(Text(61263));
    return false;
  }
  int r = session_->SendRequest(sessionId, 51000, &requestId, body.data(), int(body.size()), timeoutSeconds, 0,
                                m_hWnd, nullptr, nullptr, 0, 0, 1);
  if (r != 0) {
    char text[256] = {};
    session_->GetErrorText(r, text, sizeof text);
    Fail(text);
    return false;
  }
  return true;
}

void CUpdateSheet::SendListRequest() {
  if (!SendRequest(BuildUpdateListRequest(uint32_t(app_.settings.languageId)), 100)) return;
  loginPage.ShowConnecting(Text(61276));
}

void CUpdateSheet::SendPermissionRequest() {
  if (!SendRequest(BuildUpdatePermissionRequest(), 100)) return;
  loginPage.ShowConnecting("正在查询后台模式升级权限...");
}

void CUpdateSheet::OnSessionEvent(VantorEvent* e) {
  if (!e) return;
  e->handled = 1;
  std::string media = app_.installRoot + "Media/";
  std::string defs = ResolveExistingCase(media + "updatedefs.dat");
  if (e->body && e->bodyLength) {
    // The sign data stay sealed for the user.
    EnsureDirectory(media.c_str());
    // The length goes in front as four little-endian bytes, so 300 is stored as 44, 1, 0, 0, and
    // the body follows; both are sealed together. If sealing yields nothing, the earlier file
    // stays as it is.
    std::vector<uint8_t> plain(4);
    for (int i = 0; i < 4; ++i) plain[size_t(i)] = uint8_t(e->bodyLength >> (8 * i));
    plain.insert(plain.end(), e->body, e->body + e->bodyLength);
    if (std::optional<std::vector<uint8_t>> sealed = wp::ProtectForUser(plain.data(), plain.size()))
      WriteFile(defs, sealed->data(), sealed->size(), 0600);
  } else {
    DeleteFile(defs.c_str());
  }
  // When another window is the main one, the event serves only to renew or remove the stored sign
  // data. The wizard goes on when this sheet is the main window or there is none.
  if (AfxGetMainWnd() != this && AfxGetMainWnd()) return;
  switch (e->type) {
    case VANTOR_SESSION_READY:
      // Background mode first asks whether it may run at all; OnRequestEvent sends the list
      // request once permission has been given.
      if (app_.switches.mode == kModeBackgroundDownload) SendPermissionRequest();
      else SendListRequest();
      return;
    case VANTOR_SESSION_ENDED: Fail(Text(61254)); return;
    case VANTOR_SERVER_REQUEST:
    case VANTOR_SERVER_NOTICE: Fail(Text(61255)); return;
    case VANTOR_SESSION_PUT_OUT: Fail(Text(61256), MB_ICONEXCLAMATION, Text(61241)); return;
    default: {
      std::string text = e->text;
      if (session_ && sessionId) session_->CloseSession(sessionId);
      sessionId = 0;
      Fail(text);
    }
  }
}

void CUpdateSheet::OnRequestEvent(VantorEvent* e) {
  if (!e) return;
  e->handled = 1;
  switch (e->type) {
    case VANTOR_REQUEST_SENT_PART: return;
    case VANTOR_REQUEST_RECEIVED_PART: {
      // A part count of 0 moves nothing.
      if (e->partCount == 0) return;
      // partIndex counts from 0, so the first of 4 parts shows 25 and the last shows 100.
      int percent = (int(e->partIndex) + 1) * 100 / int(e->partCount);
      // The active page tells what is being received: on the log-in page it is the permission or
      // list reply, afterwards the package of list.files[fileIndex].
      if (GetActivePage() == &loginPage) {
        loginPage.SetProgress(percent);
        return;
      }
      if (fileIndex >= list.files.size()) {
        Fail(Text(61259));
        return;
      }
      UpdateFileRecord& f = list.files[fileIndex];
      f.downloadNeeded = 0;
      double done = (double(e->partIndex) + 1) * 100.0 / double(e->partCount);
      downloadPage.SetItemText(CUpdatePage3::IDC_STATUS,
                               FormatTableText(Text(61253), "ff", {done, double(f.downloadSize) * 0.001}));
      downloadPage.SetBar(CUpdatePage3::IDC_FILE_PROGRESS, percent);
      return;
    }
    case VANTOR_REQUEST_REPLY: break;
    case VANTOR_REQUEST_TIMEOUT: requestId = 0; Fail(Text(61262)); return;
    case VANTOR_REQUEST_REPLY_ERROR: requestId = 0; Fail(Text(61263)); return;
    case VANTOR_REQUEST_PEER_CANCELLED: requestId = 0; Fail(Text(61264)); return;
    case VANTOR_REQUEST_NO_SERVICE: requestId = 0; Fail(Text(61265)); return;
    case VANTOR_REQUEST_NO_SESSION: requestId = 0; return;
    default: return;
  }
  // Cleared before the reply is handled, because handling it may send the next request, which sets
  // requestId anew.
  requestId = 0;
  const uint8_t* body = e->body;
  size_t size = e->bodyLength;
  uint32_t kind = 0;
  if (!ReadBodyKind(body, size, &kind)) {
    Fail(Text(61257));
    return;
  }
  switch (kind) {
    case kReplyError: {
      int code = ReadErrorCode(body, size);
      // The number is shown after its text: code 12 gives text 61279 followed by [12].
      Fail(FormatTableText(Text(ErrorTextId(code)) + "[%d]", "d", {double(code)}));
      return;
    }
    case kReplyList: OnListReply(body, size); return;
    case kReplyPackage: OnPackageReply(body, size); return;
    case kReplyPermission: {
      if (app_.switches.mode != kModeBackgroundDownload) return;
      bool allowed = false;
      if (!ReadPermissionReply(body, size, &allowed)) {
        Fail(Text(61258));
        return;
      }
      // A refusal ends the background run with -1 and without a message.
      if (allowed) SendListRequest();
      else Quit(-1);
      return;
    }
    default: Fail(Text(61257)); return;
  }
}

void CUpdateSheet::OnListReply(const uint8_t* body, size_t size) {
  UpdateList parsed;
  std::string reason;
  if (!ParseUpdateList(body, size, parsed, &reason)) {
    Fail(Text(61258));
    return;
  }
  app_.switches.userNumber = parsed.userNumber;
  // The list never updates the running updater itself.
  std::string own = CodePage(app_.exeFileName);
  parsed.files.erase(std::remove_if(parsed.files.begin(), parsed.files.end(),
                                    [&](const UpdateFileRecord& f) { return strcasecmp(f.name.c_str(), own.c_str()) == 0; }),
                     parsed.files.end());
  list = std::move(parsed);
  if (app_.switches.mode == kModeBackgroundDownload) {
    // An install record from an earlier download must be gone before a new one starts. DeleteFile
    // also fails when there was no such file, so only a file that is still present counts as an
    // error.
    if (!DeleteFile(app_.installInfoPath.c_str()) && FileExists(app_.installInfoPath.c_str())) {
      Fail("无法删除安装关键信息文件");
      return;
    }
  }
  SetActivePage(&productPage);
}

// ---- lookups ----

uint32_t CUpdateSheet::GetProductOfModule(uint32_t module) const {
  for (const UpdateModuleRecord& m : list.modules)
    if (m.module == module) return m.product;
  return 0;
}

uint32_t CUpdateSheet::GetProductOfFile(uint32_t fileId) const {
  for (const UpdateFileRecord& f : list.files)
    if (f.fileId == fileId) return GetProductOfModule(f.module);
  return 0;
}

std::string CUpdateSheet::GetProductRoot(uint32_t product) const {
  for (const UpdateProductRecord& p : list.products)
    if (p.product == product) {
      // Trailing slashes are dropped, so "/opt/app//" becomes "/opt/app", but a lone "/" is kept.
      std::string folder = Utf8(p.installFolder);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      return folder;
    }
  return std::string();
}

std::string CUpdateSheet::GetModuleName(uint32_t module) const {
  for (const UpdateModuleRecord& m : list.modules)
    if (m.module == module) return Utf8(m.name);
  return std::string();
}

std::string CUpdateSheet::GetProductNameOfFile(uint32_t fileId) const {
  uint32_t product = GetProductOfFile(fileId);
  for (const UpdateProductRecord& p : list.products)
    if (p.product == product) return Utf8(p.displayName);
  return std::string();
}

// Turns a file record into its path on disk. The reuse of packages, their heads, the MD5 check of
// installed files and the cleanup all call it, so they agree on the same path. Macros are expanded
// first, then the product's root, then the user number, each step working on the result of the one
// before. An empty folder leaves the bare file name, without a slash in front.
std::string CUpdateSheet::TargetPathOf(const UpdateFileRecord& f) const {
  UpdatePathContext c = app_.PathContext();
  std::string folder = ExpandPersonId(ExpandRoot(ExpandPathMacros(Utf8(f.folder), c), GetProductRoot(GetProductOfModule(f.module))),
                                      c.userNumber);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return ResolveExistingCase(folder + Utf8(f.name));
}

std::string CUpdateSheet::GetFilePathById(uint32_t fileId) const {
  for (const UpdateFileRecord& f : list.files) {
    if (f.fileId != fileId) continue;
    std::string name = Utf8(f.name);
    // Records whose names end in ".ui", in upper or lower case, are passed over, but the search
    // goes on, so another record with the same id can still supply the path.
    if (name.size() >= 3 && strcasecmp(name.c_str() + name.size() - 3, ".ui") == 0) continue;
    return TargetPathOf(f);
  }
  return std::string();
}

std::string CUpdateSheet::ExpandShortcutFolder(const std::string& folder) const {
  return ExpandPathMacros(Utf8(folder), app_.PathContext());
}

// ---- the download ----

void CUpdateSheet::CollectCleanup() {
  // Takes the targets still flagged for download, so this has to run before
  // ReuseDownloadedPackages and RequestNextPackage clear those flags. Otherwise the files would be
  // missing from the index that the cleanup is given.
  std::vector<std::string> targets;
  for (const UpdateFileRecord& f : list.files)
    if (f.downloadNeeded) targets.push_back(TargetPathOf(f));
  CCleanupIndex index(targets);
  CleanupGuards guards{app_.installRoot, app_.installRoot + app_.exeFileName};
  UpdatePathContext c = app_.PathContext();
  for (const UpdateCleanupRecord& r : list.cleanups) {
    if (std::find(chosenProducts.begin(), chosenProducts.end(), r.product) == chosenProducts.end()) continue;
    std::string folder = ExpandPersonId(ExpandRoot(ExpandPathMacros(Utf8(r.folder), c), GetProductRoot(r.product)),
                                        c.userNumber);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<std::string> paths;
    ::CollectCleanup(ResolveExistingCase(folder), index, guards, paths);
    // Every mode deletes only after the backup.
    for (const std::string& p : paths) installInfo.AppendDeletePath(p);
  }
}

// Goes through the temp folder and keeps the packages that smart download can reuse; other entries
// are deleted, apart from the install record. A kept package is entered in installInfo, loses its
// download flag and counts as done, so RequestNextPackage passes over it.
void CUpdateSheet::ReuseDownloadedPackages() {
  doneCount = 0;
  std::unordered_map<uint32_t, size_t> byPackage;
  // emplace keeps the first entry, so when two records share a package number the earlier one is
  // tested.
  for (size_t i = 0; i < list.files.size(); ++i) byPackage.emplace(list.files[i].package, i);
  std::error_code ec;
  std::vector<std::filesystem::path> entries;
  // Paths are gathered first because the loop below deletes from this folder, and a directory
  // iterator does not promise what it shows after such changes.
  for (std::filesystem::directory_iterator it(app_.tempFolder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const std::filesystem::path& p : entries) {
    std::string path = p.string();
    // symlink_status does not follow links, so a link to a folder is treated as a file here and
    // the folder it leads to is not emptied.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(p))) {
      RemoveFolderTree(path + "/");
      continue;
    }
    bool keep = false;
    uint32_t number = PackageNumberOfName(p.filename().string());
    auto it = number ? byPackage.find(number) : byPackage.end();
    if (productPage.smartDownload && it != byPackage.end() && list.files[it->second].downloadNeeded == 1) {
      UpdateFileRecord& f = list.files[it->second];
      std::vector<uint8_t> bytes;
      if (ReadFile(path, bytes) && PackageFileMatches(bytes, f, CodePage(TargetPathOf(f)))) {
        keep = installInfo.AppendPackage(path);
        if (keep) {
          f.downloadNeeded = 0;
          ++doneCount;
        }
      }
    }
    if (!keep && path != app_.installInfoPath) DeleteFile(path.c_str());
  }
}

std::string CUpdateSheet::PackagePath(const UpdateFileRecord& f) const {
  // Package 17 gives 00000017.udp. The largest 32-bit number has ten digits, so the name takes at
  // most 15 bytes with its zero.
  char name[16];
  std::snprintf(name, sizeof name, "%08u.udp", f.package);
  return app_.tempFolder + name;
}

// The two lengths tell an unfinished package from a complete one: RequestNextPackage passes
// downloadSize and 0, OnPackageReply passes fileSize twice.
UpdateBytes CUpdateSheet::PackageHead(const UpdateFileRecord& f, uint32_t lengthA, uint32_t lengthB) const {
  UdpFileHead head;
  head.fileId = f.fileId;
  head.package = f.package;
  std::memcpy(head.md5, f.md5, 16);
  head.target = CodePage(TargetPathOf(f)).substr(0, 255);
  head.lengthA = lengthA;
  head.lengthB = lengthB;
  head.registerFlag = f.registerFlag;
  return WriteUdpFileHead(head);
}

// Moves fileIndex on to the next file that must be fetched, sends one request and returns;
// OnPackageReply calls it again after storing the package. Only one package is therefore under way
// at a time. When no file is left, it goes on to FinishDownload.
void CUpdateSheet::RequestNextPackage() {
  if (quitting_) return;
  while (fileIndex < list.files.size()) {
    UpdateFileRecord& f = list.files[fileIndex];
    if (f.downloadNeeded) {
      if (!productPage.smartDownload) break;
      std::vector<uint8_t> bytes;
      uint8_t digest[16];
      // A target that cannot be read or has another MD5 must be fetched. One that already matches
      // the list is counted as done without a download.
      if (!ReadFile(TargetPathOf(f), bytes)) break;
      Md5Digest(bytes.data(), int(bytes.size()), digest);
      if (std::memcmp(digest, f.md5, 16) != 0) break;
      f.downloadNeeded = 0;
      ++doneCount;
    }
    ++fileIndex;
  }
  // At least 1, so that a count of zero does not lead to a division by zero below. With 3 of 8
  // done the bar shows 37.
  int total = std::max(totalCount, 1);
  std::string count = std::to_string(doneCount) + "/" + std::to_string(totalCount);
  if (fileIndex < list.files.size()) {
    UpdateFileRecord& f = list.files[fileIndex];
    f.downloadNeeded = 0;
    downloadPage.SetBar(CUpdatePage3::IDC_TOTAL_PROGRESS, doneCount * 100 / total);
    downloadPage.SetItemText(CUpdatePage3::IDC_COUNT, count);
    downloadPage.SetItemText(CUpdatePage3::IDC_MODULE, GetModuleName(f.module));
    downloadPage.SetItemText(CUpdatePage3::IDC_FILE, Utf8(f.name));
    downloadPage.SetBar(CUpdatePage3::IDC_FILE_PROGRESS, 0);
    downloadPage.SetItemText(CUpdatePage3::IDC_STATUS,
                             FormatTableText(Text(61266), "f", {double(f.downloadSize) * 0.001}));
    // A provisional head: no installer takes it as complete.
    std::string path = PackagePath(f);
    UpdateBytes bytes = PackageHead(f, f.downloadSize, 0);
    if (!WriteFile(path, bytes.data(), bytes.size())) {
      Fail(path + Text(61271) + Text(61252));
      return;
    }
    // The time limit grows with the size: 200000 bytes allow 2000 + 30 = 2030 seconds. The package
    // is entered in installInfo only after the request has been accepted.
    if (!SendRequest(BuildUpdatePackageRequest(f.fileId, f.package), int(f.downloadSize / 100 + 30))) return;
    installInfo.AppendPackage(path);
    return;
  }
  downloadPage.SetBar(CUpdatePage3::IDC_TOTAL_PROGRESS, 100);
  downloadPage.SetItemText(CUpdatePage3::IDC_COUNT, count);
  FinishDownload();
}

void CUpdateSheet::FinishDownload() {
  if (app_.switches.mode == kModeBackgroundDownload) {
    // Having nothing to install is a success: the run ends with 0 and saves no record.
    if (installInfo.packages().empty()) {
      Quit(0);
      return;
    }
    // The later install run loads installInfo before any update list exists, so ids and folders
    // are resolved to full paths now.
    for (const UpdateShortcutRecord& s : list.shortcuts) {
      uint32_t product = GetProductOfFile(s.targetFileId);
      if (std::find(chosenProducts.begin(), chosenProducts.end(), product) == chosenProducts.end()) continue;
      ShortcutInfoRecord r;
      r.folder = ExpandShortcutFolder(s.folder);
      r.name = Utf8(s.name);
      r.target = GetFilePathById(s.targetFileId);
      r.workFolder = GetProductRoot(product);
      r.icon = GetFilePathById(s.iconFileId);
      r.option = s.option;
      r.product = product;
      installInfo.AppendShortcut(r);
    }
    if (!installInfo.Save(app_.installInfoPath)) {
      Quit(-1);
      return;
    }
    // The window is told only after Save has succeeded, so the record is already there when it
    // hears of it. SendMessage waits until the window has handled the message, and only then does
    // the run end.
    HWND caller = HWND(uintptr_t(app_.switches.notifyWindow));
    if (caller && ::IsWindow(caller))
      ::SendMessage(caller, RegisterWindowMessage("WM_UPKEEPER_NOTIFY_DOWNLOAD_COMPLETE"), 0, 0);
    Quit(0);
    return;
  }
  InstallPackages(*this);
  // The install may have ended the run through Quit; in that case the finish page must not come
  // up.
  if (!quitting_) SetActivePage(&finishPage);
}

// The provisional package stays in place until the reply has passed its checks: the layout, the
// listed size, the MD5 of the unpacked bytes and, for a file to register, the signature. A reply
// that fails one of them ends the run through Fail. A failed unpacking or a failed write shows a
// message and leaves the sheet open, unless it is hidden.
void CUpdateSheet::OnPackageReply(const uint8_t* body, size_t size) {
  UpdatePackageReply reply;
  if (!ParsePackageReply(body, size, reply)) {
    Fail(Text(61258));
    return;
  }
  if (fileIndex >= list.files.size()) {
    Fail(Text(61259));
    return;
  }
  UpdateFileRecord& f = list.files[fileIndex];
  f.downloadNeeded = 0;
  const std::string target = TargetPathOf(f);
  // The reply must announce the record's size before anything is unpacked.
  if (CheckPackageReply(body, size, f, reply) != 0) {
    Fail(Text(61258) + "\r\n" + RefusalText(target, "下载内容的长度与升级列表不符"));
    return;
  }
  // An empty file has nothing to unpack.
  static const uint8_t kNothing = 0;
  // kNothing gives an empty file a content pointer that is not null, so it is not mistaken for a
  // failed unpacking and still has its MD5 checked.
  const uint8_t* content =
      reply.unpackedLength == 0
          ? &kNothing
          : session_->DecodeBody(reply.method, reply.payload, int(reply.packedLength), int(reply.unpackedLength));
  // Each path after a successful unpacking has to call this once, and only when content is no
  // longer read. kNothing is static and must not be handed to the session.
  auto release = [&] {
    if (content != &kNothing) session_->FreeDecodedBody(reply.payload, &content);
  };
  auto stop = [&](UINT text) {
    // A hidden run has no one to wait on the page: it ends as failed.
    UpdaterSystemMessageBox(m_hWnd, Text(text).c_str(), Text(32871).c_str(), MB_OK | MB_ICONSTOP);
    if (hidden_) Quit(-1);
  };
  if (!content) {
    stop(61260);
    return;
  }
  if (CheckPackageContent(content, reply.unpackedLength, f) != 0) {
    release();
    Fail(Text(61258) + "\r\n" + RefusalText(target, "下载内容的校验码(MD5)与升级列表不符"));
    return;
  }
  // A file to register is taken only with the running updater's own
  // signature: the installer would refuse it after the whole download.
  if (f.registerFlag &&
      !SignedBySamePublisher(std::vector<uint8_t>(content, content + reply.unpackedLength),
                             app_.installRoot + app_.exeFileName)) {
    release();
    Fail(RefusalText(target, kUnsignedRefusal));
    return;
  }
  std::string path = PackagePath(f);
  UpdateBytes bytes = PackageHead(f, f.fileSize, f.fileSize);
  bytes.insert(bytes.end(), content, content + reply.unpackedLength);
  release();
  if (!WriteFile(path, bytes.data(), bytes.size())) {
    stop(61261);
    return;
  }
  // Advanced only after the package has been written, so a failed write leaves fileIndex on the
  // same file.
  ++doneCount;
  ++fileIndex;
  RequestNextPackage();
}

// ---- the self-update exchange ----

void CUpdateSheet::StartSelfUpdate(const std::string& host, int port) {
  if (selfUpdate_->Start(host, port, app_.proxyInfo, uint32_t(app_.identity->GetToolId()), app_.selfMd5))
    SetTimer(kSelfUpdateTimer, 1000, nullptr);
}

void CUpdateSheet::OnTimer(UINT_PTR id) {
  if (id != kSelfUpdateTimer) {
    CPropertySheet::OnTimer(id);
    return;
  }
  // The timer drives the exchange's clock once a second and stops itself when CountSecond returns
  // false.
  if (!selfUpdate_ || !selfUpdate_->CountSecond()) KillTimer(kSelfUpdateTimer);
}

void CUpdateSheet::OnSelfUpdateProgress(size_t received, size_t total) {
  loginPage.ShowConnecting(Text(32874));
  // With a total of 0 the bar stays at 0 instead of dividing by it; 512 of 2048 bytes give 25.
  loginPage.SetProgress(total ? int(received * 100 / total) : 0);
}

void CUpdateSheet::OnSelfUpdateFailed(const std::string& text) { Fail(text); }

// The host is stored first because the log-in snapshot taken in OpenUpdateSession reads it. An
// empty payload goes straight on to the session. Otherwise the new program is written to the temp
// folder: if its signature matches, selfUpdateReady is set and the run ends with 0; if not, the
// copy is deleted and the session opens with the running updater. When the copy cannot be written,
// a message is shown and no session is opened.
void CUpdateSheet::OnSelfUpdateAnswer(const SelfUpdateAnswer& answer) {
  app_.switches.signCenterHost = answer.host;
  if (!answer.payload.empty()) {
    std::string copy = app_.tempFolder + app_.exeFileName;
    if (!WriteFile(copy, answer.payload.data(), answer.payload.size(), 0755)) {
      UpdaterSystemMessageBox(m_hWnd, (copy + Text(32875)).c_str(), Text(32871).c_str(), MB_OK | MB_ICONSTOP);
      return;
    }
    // Downloaded code runs only with the running updater's own signature.
    if (FileSignedBySamePublisher(copy, app_.installRoot + app_.exeFileName)) {
      app_.selfUpdateReady = true;
      Quit(0);
      return;
    }
    DeleteFile(copy.c_str());
  }
  OpenUpdateSession();
}
