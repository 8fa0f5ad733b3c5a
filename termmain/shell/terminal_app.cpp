/*
 * Runs the terminal from process start to exit. InitInstance builds it in order of dependency:
 * instance check, profile, hooks, document, main frame, database, host, sign-on, plug-ins and the
 * first view. During sign-on the dialog calls LoadDomainFilesCallback, which fills the domain
 * containers and leaves the closing notices to a worker thread. ExitInstance takes the pieces down
 * and then starts whatever ExitModeLaunch derives from m_nExitMode. StartUpdater serves the
 * running terminal; in the foreground it sends the exit command before it launches the updater.
 */
#include "terminal_app.h"
#include "quote_list_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_helpers.h"
#include "atomic_file.h"
#include "command_registry.h"
#include "crash_reporter.h"
#include "database.h"
#include "domain.h"
#include "download_dlg.h"
#include "frame_command_dialogs.h"
#include "hyper_link.h"
#include "main_frame.h"
#include "message_box.h"
#include "paths.h"
#include "process.h"
#include "profile.h"
#include "quick_search_dlg.h"
#include "shell_views.h"
#include "sign_on_dlg.h"
#include "static_doc.h"
#include "stock_container.h"
#include "tech_param_tree_dlg.h"
#include "terminal_globals.h"
#include "terminal_ids.h"
#include "terminal_resources.h"
#include "updater_launch.h"
#include "user_account.h"
#include "web_browser.h"
#include "web_query.h"
#include "win_thread.h"

namespace {

constexpr const char kAppName[] = "MeriKorvane";
constexpr const char kRegistryCompany[] = "MRDL Software";
constexpr const char kRegistryProduct[] = "MRDL";

// The old text goes to free and the new one comes from strdup, so the field must hold null or
// malloc memory.
void Replace(const char*& field, const std::string& value) {
  std::free(const_cast<char*>(field));
  field = strdup(value.c_str());
}

BOOL StartUpdaterOfApp(BOOL silent, BOOL background) {
  CTerminalApp* app = GetTerminalApp();
  return app ? app->StartUpdater(silent, background) : FALSE;
}

std::string InstanceFile() { return wp::ProgramFolder() + "Plugins/instance.ini"; }

// Runs on a worker thread and posts its messages instead of sending them, so it does not wait for
// the main frame to handle them. Offline, the stock container is told first.
UINT LoadFinishedThread(void*) {
  if (AfxGetProfile().GetOffline() == 1) AfxGetStockContainer().OnDataChanged();
  if (CWnd* main = GetMainFrame()) {
    ::PostMessage(main->m_hWnd, WM_STATIC_LOADED, 0, 0);
    ::PostMessage(main->m_hWnd, WM_DATA_LOADED, 0, 0);
  }
  return 0;
}

}  // namespace

CTerminalApp* GetTerminalApp() { return dynamic_cast<CTerminalApp*>(AfxGetApp()); }

CTerminalApp::CTerminalApp() {
  m_strProgramFolder = wp::ProgramFolder();
  // Needs the program folder set in the line above.
  SetProductId(ReadProductId(m_strProgramFolder));
  MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CTerminalApp::~CTerminalApp() = default;

// A missing file or one without a number reads as 0, the same as no running terminal.
HWND ReadInstanceWindow() {
  FILE* f = std::fopen(InstanceFile().c_str(), "r");
  if (!f) return 0;
  unsigned value = 0;
  if (std::fscanf(f, "%u", &value) != 1) value = 0;
  std::fclose(f);
  return HWND(value);
}

void WriteInstanceWindow(HWND hwnd) {
  const std::string path = InstanceFile();
  // fopen creates the file but not its folder, so the folder has to exist first.
  EnsureDirectory(wp::ProgramFolder().append("Plugins").c_str());
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    // The text must stay in the form that ReadInstanceWindow scans.
    std::fprintf(f, "%u", unsigned(hwnd));
    std::fclose(f);
  }
}

// The saved handle may be stale, so it counts only if it still names a window of suitable style
// whose process runs the same image as this one.
BOOL CheckSingleInstance() {
  const HWND other = ReadInstanceWindow();
  wp::WindowInfo info;
  if (!other || !wp::QueryWindow(other, info)) return FALSE;
  if (info.style & (WS_POPUP | WS_CHILD)) return FALSE;
  if (!info.processId) return FALSE;
  // A window of another program that took the handle's place is not ours.
  const std::string theirs = wp::ProcessImageName(info.processId);
  const std::string ours = wp::ProcessImageName(GetCurrentProcessId());
  // The comparison ignores case and is skipped when either name is empty; the window then counts
  // as the other terminal.
  if (!theirs.empty() && !ours.empty() && strcasecmp(theirs.c_str(), ours.c_str()) != 0) return FALSE;
  // The running terminal restores and raises itself.
  ::PostMessage(other, WM_SYSCOMMAND, SC_RESTORE, 0);
  return TRUE;
}

int RunSignOnDialog(int (*callback)(HWND, int, int), int arg) {
  CSignOnDlg dlg;
  if (callback) dlg.SetLoadCallback(callback);
  // The web engine of the first view starts while the user signs on.
  dlg.SetShownCallback(&wp::web::StartWebEngine);
  dlg.SetLoadArg(arg);
  return int(dlg.DoModal());
}

// Progress runs from "from" to "to" in thirtieths of the span. With 10 and 70 the span is 60, and
// the dialog gets 10, 18, 26, 34 and finally 70. Multiplying before dividing matters, since 4 / 30
// alone is 0 in integers.
int LoadDomainFilesCallback(HWND dialog, int from, int to) {
  if (!AfxGetApp()) return 0;
  const int d = to - from;
  auto progress = [dialog](int value) { ::SendMessage(dialog, WM_LOGIN_PROGRESS, WPARAM(value), 0); };
  progress(from);
  CStProfile& profile = AfxGetProfile();
  AfxGetTradeDomainContainer().LoadDomainFile(profile.GetTradeDomainFile(), 4);
  AfxGetIndexDomainContainer().LoadDomainFile(profile.GetIndexDomainFile(), 34);
  progress(from + d * 4 / 30);
  AfxGetNotionDomainContainer().LoadDomainFile(profile.GetNotionDomainFile(), 35);
  AfxGetAddrDomainContainer().LoadDomainFile(profile.GetAddrDomainFile(), 33);
  AfxGetGroupContainer().Load(profile.GetGroupFile());
  AfxGetPlateStockContainer().Load(profile.GetStkPlateFile());
  progress(from + d * 8 / 30);
  progress(from + d * 12 / 30);
  if (CMainFrame* frame = GetMainFrame()) {
    if (CQuickSearchDlg* search = frame->QuickSearch()) search->SelectCurrentStock();
  }
  // Started only after the loads above, because the thread announces the data as loaded.
  AfxBeginThread(&LoadFinishedThread, nullptr);
  progress(to);
  return 1;
}

BOOL CTerminalApp::InitInstance() {
  // Comes before anything is written, so a second start leaves the profile, registry and settings
  // alone.
  if (CheckSingleInstance()) return FALSE;
  Replace(m_pszAppName, kAppName);
  wp::SetApplicationName(kAppName);
  RegisterTerminalResources(m_strProgramFolder);

  CStProfile& profile = AfxGetProfile();
  // The work directory, the domain file paths and the window placement are all read from the
  // profile later, so it loads first.
  profile.LoadProfile();
  GetUserAccountStore().Load();
  const std::string work = profile.GetWorkDirectory().c_str();
  SetCurrentDirectory(work.c_str());
  WriteRegistryString(kRegistryCompany, kRegistryProduct, "Install", "Path", work.c_str());
  WriteRegistryString(kRegistryCompany, kRegistryProduct, "Install", "Version", CUserAccountStore::GetProductVersion());
  // Joined without a separator, so the work directory must end in one: "/w/" and "termmain" give
  // "/w/termmain.ini". The name has to be set before LoadStdProfileSettings uses it.
  Replace(m_pszProfileName, work + (m_pszExeName ? m_pszExeName : "termmain") + ".ini");
  LoadStdProfileSettings(64);
  UnregisterShellFileTypes();

  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  quill::crash::SetReportFolder(m_strProgramFolder + "Exception/");
  CreateCommandRegistry();
  SetUpdaterStarter(&StartUpdaterOfApp);
  // The hooks go in before the document and frame are created; ExitInstance takes them out again.
  InstallQuoteListShell(true);
  InstallIntradayServices(true);
  RegisterDownloadResources(m_strProgramFolder);
  CommandDialogs().downloadDialog = &CreateDownloadDialog;
  RegisterTechParamResources(m_strProgramFolder);
  CommandDialogs().techParameters = [](CWnd*) { return RunTechParamTreeDlg(); };

  // An unregister run ends here, before a document or window exists; an embedded one also shows no
  // message.
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister) {
    UnregisterShellFileTypes();
    if (!cmdInfo.m_bRunEmbedded) AfxMessageBox("系统注册表项已删除。", MB_ICONINFORMATION);
    return FALSE;
  }

  m_pDocument = OpenStaticDocument(nullptr);
  if (!m_pDocument) {
    AfxMessageBox(LoadStringText(IDS_PROGRAM_FAILED), MB_ICONINFORMATION);
    return FALSE;
  }
  // The application deletes the document itself, so closing it must not.
  m_pDocument->m_bAutoDelete = FALSE;
  m_pDocument->SetTitle(CUserAccountStore::GetProductName());
  // Published before the main frame is created, so code that runs during the creation can already
  // find the document.
  SetStaticDoc(m_pDocument);

  CMainFrame* frame = CreateMainFrame();
  if (!frame) {
    AfxMessageBox(LoadStringText(IDS_PROGRAM_FAILED), MB_ICONINFORMATION);
    SetStaticDoc(nullptr);
    delete m_pDocument;
    m_pDocument = nullptr;
    return FALSE;
  }
  m_pMainWnd = frame;

  char dbError[1024] = {};
  // A database failure is reported but does not stop the start-up.
  if (!AfxInitializeDB(dbError, sizeof(dbError))) AfxMessageBox(dbError, MB_ICONINFORMATION);

  m_host.AddRef();
  SetHost(&m_host);
  if (!m_host.Initialize()) {
    AfxMessageBox(LoadStringText(IDS_PLUGINS_FAILED), MB_ICONINFORMATION);
    return FALSE;
  }
  m_host.SetFrame(frame);
  INetAsyncRequest* request = nullptr;
  m_host.GetNetAsyncRequest(&request);
  SetNetRequest(request);

  m_bAskBeforeExit = TRUE;
  // The static data loads inside this dialog through the callback. Any result but IDOK ends the
  // start-up before plug-ins are loaded.
  if (RunSignOnDialog(&LoadDomainFilesCallback, 0) != IDOK) return FALSE;

  if (request) {
    // Sinks left from the sign-on are dropped, so the main frame's sink starts as the only one.
    request->RemoveAllNotifySinks();
    request->AddNotifySink(frame->NotifySink());
  }
  // Plug-ins load before the broadcast, so that they are there to receive it.
  m_host.LoadPlugins();
  m_host.BroadcastEvent(0x2000);
  m_host.FireStartupEvents();

  WINDOWPLACEMENT placement{};
  // A showCmd of 0 is SW_HIDE and would leave the frame invisible, so it is treated like no saved
  // placement.
  if (profile.GetWindowPlacement(&placement) && placement.showCmd != 0) {
    frame->m_placement = placement;
    frame->ActivateFrame(int(placement.showCmd));
  } else {
    frame->ActivateFrame(SW_SHOWMAXIMIZED);
  }
  frame->SetTraditionalStyle(FALSE);
  frame->OpenChatmainLink();
  ShowViewAndFocus(RUNTIME_CLASS(CInfoView));
  frame->StartWebServices();
  return TRUE;
}

// An empty program means nothing is started, which is the result for EXITMODE_NORMAL. A restart
// runs this program's own path without arguments.
CTerminalApp::ExitLaunch CTerminalApp::ExitModeLaunch() const {
  ExitLaunch l;
  switch (m_nExitMode) {
    case EXITMODE_RESTART: {
      char path[4096] = {};
      GetModuleFileName(nullptr, path, sizeof(path));
      l.program = path;
      break;
    }
    case EXITMODE_UPDATE_RESTART:
    case EXITMODE_UPDATE_ONLY: {
      // The flag is true for mode 2, which starts the terminal again after the install, and false
      // for mode 3.
      UpdaterLaunch u = BuildInstallLaunch(m_strProgramFolder, m_nExitMode == EXITMODE_UPDATE_RESTART);
      l.program = u.program;
      l.arguments = u.arguments;
      break;
    }
    default:
      break;
  }
  return l;
}

// Notifications stop first, while the frame and document they may touch still exist. The null
// checks let the steps run after a start-up that ended early.
int CTerminalApp::ExitInstance() {
  if (INetAsyncRequest* request = GetNetRequest()) request->RemoveAllNotifySinks();
  m_host.Shutdown();
  SetNetRequest(nullptr);
  AfxGetProfile().StoreProfile();
  // The static-data files handed to the file writer are on disk before
  // the terminal goes (and before a program started at exit reads them).
  stkfile::FinishFileWrites();
  AfxReleaseDB();
  AfxDelDB();
  if (m_pDocument) {
    // With m_bAutoDelete off, closing leaves the object alive, and the delete below frees it.
    m_pDocument->OnCloseDocument();
    delete m_pDocument;
    m_pDocument = nullptr;
    SetStaticDoc(nullptr);
  }
  if (CCommandRegistry* registry = GetCommandRegistry()) registry->RemoveAll();
  DestroyCommandRegistry();
  SetUpdaterStarter(nullptr);
  InstallQuoteListShell(false);
  InstallIntradayServices(false);
  // Launched late, once the profile is stored, file writes are finished and the database is
  // released, so the new program does not meet them half done.
  const ExitLaunch launch = ExitModeLaunch();
  if (!launch.program.empty()) wp::StartProgram(launch.program, launch.arguments, m_strProgramFolder);
  SetHost(nullptr);
  return CWinApp::ExitInstance();
}

// A failed background start returns FALSE silently; a failed foreground start shows a message and
// still returns TRUE.
BOOL CTerminalApp::StartUpdater(BOOL silent, BOOL background) {
  const CUserAccount& account = GetUserAccountStore().GetAccount();
  CMainFrame* frame = GetMainFrame();
  // Built before the exit command is sent, while the frame's handle is still valid.
  UpdaterLaunch launch = BuildUpdaterLaunch(m_strProgramFolder, silent, background, frame ? frame->m_hWnd : 0,
                                            account.GetLoginType(), account.GetUserName());
  if (!background) {
    // Turned off before the exit command, so that the close does not stop to ask the user.
    m_bAskBeforeExit = FALSE;
    if (frame) frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
  }
  // The password reaches the updater through a pipe of its own, never on
  // its command line.
  std::string password;
  if (account.GetPasswordSize() > 0) {
    password.assign(reinterpret_cast<const char*>(account.GetPasswordData()), size_t(account.GetPasswordSize()));
  }
  if (wp::StartProgramWithHandOver(launch.program, launch.arguments, m_strProgramFolder, password) > 0) return TRUE;
  if (background) return FALSE;
  AfxMessageBox(LoadStringText(IDS_UPDATER_FAILED));
  return TRUE;
}

// ---- the about box ----------------------------------------------------------

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr) {
  // The static initialiser registers the template once, when the first about box is constructed
  // and before DoModal needs it.
  static bool registered = [] {
    DialogTemplate t;
    t.caption = "关于";
    t.cx = 220;
    t.cy = 90;
    t.items = {
        DialogItem("Static", "", CAboutDlg::IDC_ICON, 10, 10, 20, 20, SS_ICON),
        DialogItem("Static", "", CAboutDlg::IDC_VERSION, 40, 10, 170, 10),
        DialogItem("Static", "", CAboutDlg::IDC_COMPANY, 40, 24, 170, 10),
        DialogItem("Static", "", CAboutDlg::IDC_HOME, 40, 38, 170, 10, SS_NOTIFY),
        DialogItem("Button", "确定", IDOK, 160, 68, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CAboutDlg::IDD, t);
    return true;
  }();
  (void)registered;
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  long major = 0, minor = 0, patch = 0;
  SplitVersionText(CUserAccountStore::GetProductVersion(), major, minor, patch);
  char text[128];
  std::snprintf(text, sizeof(text), "%s v%ld.%ld.%ld", CUserAccountStore::GetProductName(), major, minor, patch);
  SetDlgItemText(IDC_VERSION, text);
  SetDlgItemText(IDC_COMPANY, CUserAccountStore::GetCompanyName().c_str());
  // The link must be attached to its control before its window text can be set. The control's
  // SS_NOTIFY style is what lets a static receive mouse clicks.
  link_.SubclassDlgItem(IDC_HOME, this);
  const std::string home = CUserAccountStore::GetMakerHomeUrl();
  link_.SetURL(home.c_str());
  link_.SetWindowText(home.c_str());
  if (CStatic* icon = static_cast<CStatic*>(GetDlgItem(IDC_ICON))) {
    icon->SetIcon(::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)));
  }
  return TRUE;
}

void CTerminalApp::OnAppAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}
