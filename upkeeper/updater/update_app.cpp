/*
 * Runs the updater's life around the update itself: Start loads the saved settings, applies the
 * command line, claims the installation's mutex and sets up the folders, and Exit saves the
 * settings and starts whatever comes next. For a self-update the program restarts as a copy in the
 * temp folder; that copy later puts itself into the installation and starts the program there. The
 * mutex has to be given up before each of these restarts, or the new process would find it taken.
 * The remaining methods supply paths and settings from an ini file next to the executable.
 */
#include "update_app.h"

#include <sys/stat.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "md5.h"
#include "paths.h"
#include "profile_ini.h"
#include "process.h"
#include "sync.h"
#include "ui_resource.h"
#include "message_box.h"
#include "updater_message_box.h"

namespace {

// Keeps the final slash: "/opt/app/up" gives "/opt/app/". To go one folder up, callers cut that
// slash off first, or they would get the same folder back.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Empty when there is no resource service or the string is missing.
std::string Text(UINT id) {
  std::string text;
  if (IUIResource* ui = GetUIResource()) ui->GetString(text, nullptr, id);
  return text;
}

}  // namespace

CUpdateApp::CUpdateApp() : identity(std::make_unique<CProductIdentity>()) {}

CUpdateApp::~CUpdateApp() { CloseMutex(); }

// May be called repeatedly: the handle is cleared, so the destructor does nothing after Exit has
// closed it.
void CUpdateApp::CloseMutex() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

// No value means go on; a number is the code to end with.
std::optional<int> CUpdateApp::Start(const std::vector<std::string>& args, const std::string& executablePath,
                                     const std::optional<std::string>& handOver) {
  UseUpdaterProfile();
  LoadUserInfo(switches);
  LoadServerSettings(settings);
  LoadUpdaterProxyInfo(&proxyInfo);
  // These two are not taken over from the saved user info; they start blank on each run, before
  // the command line is parsed.
  switches.signCenterHost.clear();
  switches.silent = 0;

  ParseModeSwitches(args, switches);
  SetQuietModeSource(switches.mode, switches.silent);
  // One updater at a time per installation: the self-update copy, in the
  // temp folder, belongs to the installation above it.
  std::string root = FolderOf(executablePath);
  // A copy at /opt/app/__upkeeper_temp/up gives first /opt/app/__upkeeper_temp/ and then
  // /opt/app/, the same root as the installed program's.
  if (FindSwitch(args, "/selfupdate=", nullptr)) root = FolderOf(root.substr(0, root.size() - 1));
  std::error_code ec;
  // Resolves links and relative parts, so different spellings of one folder give one mutex name.
  // If that fails, the plain root is used.
  std::string canonical = std::filesystem::weakly_canonical(root, ec).string();
  mutex_ = CreateMutex(nullptr, FALSE, (identity->GetMutexName() + ":" + (ec ? root : canonical)).c_str());
  // CreateMutex returns a handle even when the mutex exists; only the last error tells, so it must
  // be read before another call changes it.
  if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
    UpdaterEndingMessageBox("存在相同的升级程序正在运行，请稍候再试。", nullptr, MB_OK);
    CloseMutex();
    return -1;
  }
  ParseIdentitySwitches(args, switches);
  // A broker account takes no credential from the hand-over, just as HandOverPassword passes none
  // on.
  if (handOver && switches.loginType != kLoginBrokerAccount) switches.credential = *handOver;

  // A hidden download has no one to ask for a password: without one it
  // would wait unseen, holding the mutex the install at exit needs.
  if (IsQuiet() && switches.mode == kModeBackgroundDownload && (!handOver || handOver->empty())) {
    CloseMutex();
    return -1;
  }
  SetUpFolders(executablePath);
  return std::nullopt;
}

void CUpdateApp::SetUpFolders(const std::string& executablePath) {
  this->executablePath = executablePath;
  size_t slash = executablePath.rfind('/');
  exeFileName = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  if (switches.runningAsCopy) {
    // The copy runs from the temp folder of the installation.
    tempFolder = FolderOf(executablePath);
    installRoot = FolderOf(tempFolder.substr(0, tempFolder.size() - 1));
    // The copy has no setup info file, and its digest is not computed.
    installInfoPath.clear();
    return;
  }
  installRoot = FolderOf(executablePath);
  tempFolder = installRoot + "__upkeeper_temp/";
  // A quiet run has nobody to answer a box: there it goes to the log.
  if (!EnsureDirectory(tempFolder.c_str())) UpdaterMessageBox(("创建临时目录失败(" + tempFolder + ")").c_str(), MB_OK);
  installInfoPath = tempFolder + "setupinfo.kf";
  std::ifstream in(executablePath, std::ios::binary);
  if (!in) {
    std::string text = Text(32876);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, executablePath);
    UpdaterSystemMessageBox(text.c_str(), Text(32871).c_str(), MB_OK | MB_ICONSTOP);
    // Without a readable executable selfMd5 is not set here.
    return;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Md5Digest(bytes.data(), int(bytes.size()), selfMd5);
}

std::string CUpdateApp::HandOverPassword() const {
  return switches.loginType == kLoginBrokerAccount ? std::string() : switches.credential;
}

// Meant for one call at the end, since it releases identity, which Start needs for the mutex name.
int CUpdateApp::Exit(int code) {
  SaveUserInfo(switches);
  SaveServerSettings(settings);
  SaveUpdaterProxyInfo(proxyInfo);
  if (selfUpdateReady) {
    // Released before the start, as the copy works out the same mutex name and would otherwise end
    // with -1.
    CloseMutex();
    std::string copy = tempFolder + exeFileName;
    chmod(copy.c_str(), 0755);
    if (wp::StartProgramWithHandOver(copy, RestartArguments(true), tempFolder, HandOverPassword()) == 0) code = -1;
  } else if (switches.runningAsCopy) {
    std::string installed = installRoot + exeFileName;
    // FALSE lets the copy overwrite the installed program. Only if that succeeds is the installed
    // one started; otherwise a message is shown and the code is -1.
    if (CopyFile((tempFolder + exeFileName).c_str(), installed.c_str(), FALSE)) {
      chmod(installed.c_str(), 0755);
      CloseMutex();
      if (wp::StartProgramWithHandOver(installed, RestartArguments(false), installRoot, HandOverPassword()) == 0)
        code = -1;
    } else {
      UpdaterSystemMessageBox(Text(61229).c_str(), Text(32871).c_str(), MB_OK | MB_ICONSTOP);
      code = -1;
    }
  } else if (!afterUpdateFile.empty()) {
    // Whether this program starts has no effect on the exit code.
    wp::StartProgram(afterUpdateFile, wp::SplitCommandLine(afterUpdateParams), afterUpdateFolder);
  }
  identity.reset();
  CloseMutex();
  return code;
}

UpdatePathContext CUpdateApp::PathContext() const {
  UpdatePathContext c;
  c.installRoot = installRoot;
  c.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
  c.programs = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
  c.userNumber = switches.userNumber;
  return c;
}

std::string CUpdateApp::UserDesktopFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string CUpdateApp::ModuleIniPath() const {
  std::string path = executablePath.empty() ? installRoot + exeFileName : executablePath;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/opt/v1.2/up" becomes "/opt/v1.2/up.ini",
  // while "/opt/app/up.exe" becomes "/opt/app/up.ini".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".ini";
  return path.substr(0, dot + 1) + "ini";
}

std::string CUpdateApp::Setting(const char* key, const char* fallback) const {
  // Holds 511 bytes and a terminator; a longer value is cut. The file is read on each call, so
  // edits take effect at once.
  char value[512] = {};
  GetPrivateProfileString("Settings", key, fallback, value, sizeof value, ModuleIniPath().c_str());
  return value;
}

struct SelfUpdateHosts CUpdateApp::SelfUpdateHosts() const {
  return {Setting("SelfUpdateHost", "update.korvane.example"), Setting("SelfUpdateHostUnicom", "cnc.update.korvane.example"),
          Setting("SelfUpdateHostTelecom", "ct.update.korvane.example")};
}

std::string CUpdateApp::DefaultSignUpAddress() const {
  return Setting("SignUpAddress", "https://www.korvane.example/register");
}

std::string CUpdateApp::ToolbarProductName() const { return Setting("ToolbarProduct", "工具栏指标"); }
