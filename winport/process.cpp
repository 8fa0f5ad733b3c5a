#include "process.h"

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>

#include "messages.h"
#include "winport_log.h"

HMODULE LoadLibrary(const char* path) {
  if (!path || !*path) return nullptr;
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    qCWarning(lcProcess) << "cannot load" << path << ":" << dlerror();
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return h;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  return dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }

namespace wp {

std::string LibraryFileName(const std::string& name) { return "lib" + name + ".so"; }

int64_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workFolder) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromStdString(program), args, QString::fromStdString(workFolder), &pid)) {
    qCWarning(lcProcess) << "cannot start" << program.c_str();
    return 0;
  }
  return pid;
}

bool OpenWithDesktop(const std::string& target) {
  if (target.empty() || target[0] == '-') {
    qCWarning(lcProcess) << "refused to open a target that reads as an option";
    return false;
  }
  return StartProgram("xdg-open", {target}) != 0;
}

std::string ProcessImageName(DWORD processId) {
  char path[PATH_MAX];
  std::string link = "/proc/" + std::to_string(processId) + "/exe";
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string image(path, size_t(n));
  // A replaced executable still runs: the link then carries a suffix.
  const std::string deleted = " (deleted)";
  if (image.size() > deleted.size() && image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0)
    image.resize(image.size() - deleted.size());
  return image;
}

bool IsProcessAlive(DWORD processId) {
  return processId != 0 && (kill(pid_t(processId), 0) == 0 || errno == EPERM);
}

}  // namespace wp
