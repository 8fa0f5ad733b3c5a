// The shell's ShellExecute on this desktop: programs start themselves,
// Explorer becomes the desktop's file manager, everything else goes to the
// desktop's handler.
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <cstring>
#include <string>

#include "process.h"
#include "ui_log.h"
#include "wnd.h"

namespace {

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(intptr_t(code)); }

constexpr int kStarted = 42;
constexpr int kFileNotFound = 2;

bool IsProgramFile(const char* path) {
  struct stat st {};
  return std::strchr(path, '/') && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool IsExplorer(const char* file) {
  return strcasecmp(file, "Explorer.exe") == 0 || strcasecmp(file, "Explorer") == 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool wp::ShowInFileManager(const std::string& path) {
  if (path.empty()) return false;
  const std::string folder = FolderOf(path);
  // A connection of its own, made at the first request: the session bus is
  // the one the environment names then.
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "quill-shell");
  if (!bus.isConnected()) return wp::OpenWithDesktop(folder);
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded)} << QString();
  // The desktop answers later; one without the service gets its folder
  // opened the plain way then.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
    if (w->isError()) {
      qCInfo(lcUiWnd) << "no file manager to select in:" << w->error().message();
      wp::OpenWithDesktop(folder);
    }
    w->deleteLater();
  });
  return true;
}

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, int) {
  if (!file || !*file) return Result(kFileNotFound);
  if (verb && *verb && std::strcmp(verb, "open") != 0 && std::strcmp(verb, "explore") != 0)
    return Result(SE_ERR_NOASSOC);
  const std::string arguments = parameters ? parameters : "";
  if (IsExplorer(file)) {
    static constexpr char kSelect[] = "/select,";
    const bool select = arguments.compare(0, std::strlen(kSelect), kSelect) == 0;
    const std::string target = select ? arguments.substr(std::strlen(kSelect)) : arguments;
    if (target.empty()) return Result(kFileNotFound);
    const bool ok = select ? wp::ShowInFileManager(target) : wp::OpenWithDesktop(target);
    return Result(ok ? kStarted : SE_ERR_NOASSOC);
  }
  if (IsProgramFile(file)) {
    const int64_t pid = wp::StartProgramWithCommandLine(file, arguments, folder ? folder : "");
    return Result(pid > 0 ? kStarted : kFileNotFound);
  }
  // The desktop's handler opens documents, folders and addresses alike.
  return Result(wp::OpenWithDesktop(file) ? kStarted : SE_ERR_NOASSOC);
}
