/*
 * Carries the application object from start to exit: command line, profile settings, recent files,
 * idle work and message filtering. The first CWinApp built becomes g_app and must exist before
 * AfxWinMain, which stores the arguments, fills in names still unset and calls InitInstance, then
 * Run or, on a failed start, ExitInstance. Profile access passes through SyncProfile, which first
 * hands the current name fields to the shared profile. The recent file list reads and writes
 * through the same calls, so it does nothing without an application object.
 */
#include "app.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "app_profile.h"
#include "frame.h"
#include "message_box.h"
#include "paths.h"
#include "resources.h"
#include "ui_log.h"
#include "wnd_private.h"

namespace {

CWinApp* g_app = nullptr;

char* Dup(const char* s) { return s ? strdup(s) : nullptr; }

// The slot owns its string, which must come from malloc or strdup because it is freed here and in
// the destructor. Copying before freeing lets value point into the old string; null empties the
// slot.
void Replace(const char*& slot, const char* value) {
  char* copy = Dup(value);
  free(const_cast<char*>(slot));
  slot = copy;
}

bool SameNoCase(const char* a, const char* b) { return CString(a).CompareNoCase(b) == 0; }

}  // namespace

// ---- CCommandLineInfo ----

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
  if (!param) return;
  if (flag) ParseParamFlag(param);
  else ParseParamNotFlag(param);
  // Runs after the parameter is stored, so the final decisions see the last one too.
  ParseLast(last);
}

// Gets the flag without its leading / or - and compares the whole word, so "pt" is not taken for
// "p". An unknown flag is ignored.
void CCommandLineInfo::ParseParamFlag(const char* param) {
  if (SameNoCase(param, "pt")) {
    m_nShellCommand = FilePrintTo;
  } else if (SameNoCase(param, "p")) {
    m_nShellCommand = FilePrint;
  } else if (SameNoCase(param, "Register") || SameNoCase(param, "Regserver")) {
    m_nShellCommand = AppRegister;
  } else if (SameNoCase(param, "Unregister") || SameNoCase(param, "Unregserver")) {
    m_nShellCommand = AppUnregister;
  } else if (SameNoCase(param, "dde")) {
    m_nShellCommand = FileDDE;
  } else if (SameNoCase(param, "Embedding")) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (SameNoCase(param, "Automation")) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  }
}

// Fills the names by position: "/pt a.txt printer driver port" sets all four. The flag must come
// before the extra names, since without FilePrintTo those after the first are dropped.
void CCommandLineInfo::ParseParamNotFlag(const char* param) {
  if (m_strFileName.IsEmpty()) m_strFileName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) m_strPrinterName = param;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) m_strDriverName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) m_strPortName = param;
}

void CCommandLineInfo::ParseLast(BOOL last) {
  if (!last) return;
  // A file name alone means open: "a.txt" turns FileNew into FileOpen, while "/p a.txt" stays
  // FilePrint.
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
  m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

// ---- CRecentFileList ----

CRecentFileList::CRecentFileList(UINT start, const char* section, const char* entryFormat, int size)
    : start_(start), section_(section ? section : "Recent File List"), format_(entryFormat ? entryFormat : "File%d"),
      size_(size < 0 ? 0 : size) {}

CString CRecentFileList::operator[](int index) const {
  return index >= 0 && index < GetCount() ? CString(names_[size_t(index)].c_str()) : CString();
}

// Puts the path first and drops an older entry that differs at most in case. With room for three,
// a, b, c becomes B, a, c after adding B, and then d, B, a after adding d.
void CRecentFileList::Add(const char* path) {
  if (!path || !*path || size_ == 0) return;
  for (size_t i = 0; i < names_.size(); ++i)
    if (SameNoCase(names_[i].c_str(), path)) {
      names_.erase(names_.begin() + long(i));
      break;
    }
  names_.insert(names_.begin(), path);
  if (int(names_.size()) > size_) names_.resize(size_t(size_));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < GetCount()) names_.erase(names_.begin() + index);
}

// Entry numbers start at 1, and empty entries are skipped: with only File1 and File3 set, the
// paths land at indexes 0 and 1.
void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  names_.clear();
  for (int i = 0; i < size_; ++i) {
    char entry[64];
    std::snprintf(entry, sizeof entry, format_.c_str(), i + 1);
    CString v = app->GetProfileString(section_.c_str(), entry, "");
    if (!v.IsEmpty()) names_.emplace_back(v.GetString());
  }
}

// Goes through all size_ entries: with room for 4 and 2 names, File1 and File2 get paths and File3
// and File4 get null.
void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < size_; ++i) {
    char entry[64];
    std::snprintf(entry, sizeof entry, format_.c_str(), i + 1);
    app->WriteProfileString(section_.c_str(), entry, i < GetCount() ? names_[size_t(i)].c_str() : nullptr);
  }
}

// ---- CWinApp ----

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(const char* name) {
  if (g_app) qCWarning(lcUiWnd) << "a second application object; the first stays the application";
  else g_app = this;
  // The program owns this object, so the thread code must not delete it when the loop ends.
  m_bAutoDelete = FALSE;
  m_pszAppName = Dup(name);
  m_hInstance = AfxGetInstanceHandle();
  if (g_app == this) {
    // Binds the address of the pointer, not the text, so a name set later is seen as well.
    wp::BindApplicationName(&m_pszAppName);
    wp::SetCurrentThreadObject(this);
    m_nThreadID = GetCurrentThreadId();
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
  }
}

CWinApp::~CWinApp() {
  if (g_app == this) {
    // Boxes shown after the application object is gone keep its name.
    wp::SetApplicationName(m_pszAppName ? m_pszAppName : "");
    // Must come before m_pszAppName is freed below, as the binding refers to that member.
    wp::BindApplicationName(nullptr);
    if (AfxGetThread() == this) wp::SetCurrentThreadObject(nullptr);
    g_app = nullptr;
  }
  delete m_pRecentFileList;
  for (const char** s : {&m_pszAppName, &m_pszExeName, &m_pszProfileName, &m_pszRegistryKey}) Replace(*s, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return CWinThread::Run(); }

// A run that unregisters the program does not write its settings back.
int CWinApp::ExitInstance() {
  if (!m_pCmdInfo || m_pCmdInfo->m_nShellCommand != CCommandLineInfo::AppUnregister) SaveStdProfileSettings();
  return CWinThread::ExitInstance();
}

// The first idle pass does the updating and asks for another; the next, with count 1, returns
// FALSE and ends the idle work.
BOOL CWinApp::OnIdle(LONG count) {
  if (count <= 0) {
    // The main window's bars, then those of the other frames of the thread.
    if (CWnd* main = GetMainWnd(); main && main->m_hWnd && main->IsWindowVisible()) {
      if (auto* frame = dynamic_cast<CFrameWnd*>(main)) frame->OnIdleUpdateCmdUI();
      else main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    return TRUE;
  }
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  if (!msg || !msg->hwnd) return FALSE;
  if (wp::ui::WalkPreTranslateTree(msg)) return TRUE;
  // A message of another top-level window (a modeless box) still meets the
  // main window's accelerators.
  CWnd* main = GetMainWnd();
  // The walk runs window code that may have destroyed the target, so the handle is checked again
  // here.
  if (!main || !main->m_hWnd || !::IsWindow(msg->hwnd)) return FALSE;
  CWnd* w = CWnd::FromHandle(msg->hwnd);
  CWnd* top = w ? w->GetTopLevelParent() : nullptr;
  // Only a message from outside the main window's tree goes on: one for an edit field in a
  // modeless box does, one for a child of the main window does not.
  if (top && top != main && !(main->IsChild(w))) return main->PreTranslateMessage(msg);
  return FALSE;
}

// Sends WM_CLOSE rather than ending the loop, so the main window's own close handling decides what
// happens.
void CWinApp::OnAppExit() {
  if (CWnd* main = GetMainWnd(); main && main->m_hWnd) main->SendMessage(WM_CLOSE);
}

// Needs the arguments stored by AfxWinMain. One leading / or - is removed, so "-p" arrives as the
// flag "p", while a lone "-" counts as a name. Without arguments ParseParam is not called at all,
// and info keeps its initial values.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  for (size_t i = 0; i < args_.size(); ++i) {
    const char* a = args_[i].c_str();
    BOOL flag = (a[0] == '/' || a[0] == '-') && a[1] != 0;
    if (flag) ++a;
    info.ParseParam(a, flag, i + 1 == args_.size());
  }
}

// Runs before each profile call because the name fields can change between calls. A null profile
// name leaves the file set earlier in force, whereas a null application name or registry key is
// passed on as empty.
void CWinApp::SyncProfile() {
  wp::AppProfile& p = wp::TheAppProfile();
  p.SetAppName(m_pszAppName ? m_pszAppName : "");
  if (m_pszProfileName) p.SetProfileFile(m_pszProfileName);
  p.SetRegistryKey(m_pszRegistryKey ? m_pszRegistryKey : "");
}

void CWinApp::SetRegistryKey(const char* company) {
  Replace(m_pszRegistryKey, company && *company ? company : nullptr);
  SyncProfile();
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  SyncProfile();
  return wp::TheAppProfile().GetProfileInt(section, entry, defaultValue);
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  SyncProfile();
  return CString(wp::TheAppProfile().GetProfileString(section, entry, defaultValue ? defaultValue : "").c_str());
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  SyncProfile();
  return wp::TheAppProfile().WriteProfileInt(section, entry, value);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  SyncProfile();
  return wp::TheAppProfile().WriteProfileString(section, entry, value);
}

// Reads the list at once, so the registry key and profile name must be set before this call. With
// 0 there is no list, and adding or saving does nothing.
void CWinApp::LoadStdProfileSettings(UINT maxRecent) {
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  if (maxRecent == 0) return;
  m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", int(maxRecent));
  m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)); }

HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const { return ::LoadCursor(nullptr, name); }

CWinApp* AfxGetApp() { return g_app; }

const char* AfxGetAppName() { return g_app ? g_app->m_pszAppName : nullptr; }

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    qCWarning(lcUiWnd) << "AfxWinMain without an application object";
    return -1;
  }
  if (!QCoreApplication::instance()) {
    // QApplication keeps a reference to argc for its whole life, so the variable must outlive this
    // call.
    static int qtArgc;
    qtArgc = argc;
    // Qt honours this attribute only when it is set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    new QApplication(qtArgc, argv);
  }
  // Set again because the thread that runs the loop need not be the one that built the object.
  wp::SetCurrentThreadObject(app);
  app->m_nThreadID = GetCurrentThreadId();
  app->args_.clear();
  app->cmdLine_.clear();
  for (int i = 1; i < argc && argv; ++i) {
    app->args_.emplace_back(argv[i] ? argv[i] : "");
    if (!app->cmdLine_.empty()) app->cmdLine_ += ' ';
    // Arguments with a space are quoted: /p and my file.txt give /p "my file.txt".
    bool quote = std::strchr(app->args_.back().c_str(), ' ') != nullptr;
    app->cmdLine_ += quote ? "\"" + app->args_.back() + "\"" : app->args_.back();
  }
  // Points into cmdLine_, so that string must not change afterwards.
  app->m_lpCmdLine = app->cmdLine_.c_str();
  std::string exe = argc > 0 && argv && argv[0] ? argv[0] : "program";
  if (size_t slash = exe.find_last_of("/\\"); slash != std::string::npos) exe = exe.substr(slash + 1);
  // These defaults fill only names that are still null, so values set before this point stay.
  // "/opt/x/app" gives "app" and, in the program folder, "app.ini"; the title resource is
  // preferred to the file name as application name.
  if (!app->m_pszExeName) Replace(app->m_pszExeName, exe.c_str());
  if (!app->m_pszAppName) {
    const char* title = wp::ui::FindString(AFX_IDS_APP_TITLE);
    Replace(app->m_pszAppName, title && *title ? title : exe.c_str());
  }
  if (!app->m_pszProfileName) Replace(app->m_pszProfileName, (wp::ProgramFolder() + exe + ".ini").c_str());

  int code;
  // After a failed start the loop is skipped, a main window already created is destroyed, and the
  // exit code comes from ExitInstance.
  if (!app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  return code;
}

// An id without a string shows an empty text, and the third argument is ignored.
int AfxMessageBox(UINT promptId, UINT type, UINT) {
  const char* text = wp::ui::FindString(promptId);
  return AfxMessageBox(text ? text : "", type);
}
