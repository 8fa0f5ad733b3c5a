/*
 * Builds the updater's command lines, splits version texts and keeps the one function through
 * which windows start the updater. The builders have no side effects and only return a path with
 * its arguments. StartUpdater does no launching of its own but passes its two flags to the
 * registered starter.
 */
#include "updater_launch.h"

#include <cstdlib>

namespace {
UpdaterStarter g_starter = nullptr;
}  // namespace

void SetUpdaterStarter(UpdaterStarter starter) { g_starter = starter; }
BOOL StartUpdater(BOOL silent, BOOL background) { return g_starter ? g_starter(silent, background) : FALSE; }

std::string UpdaterPath(const std::string& programFolder) { return programFolder + "upkeeper"; }

UpdaterLaunch BuildUpdaterLaunch(const std::string& programFolder, bool silent, bool background, HWND frame,
                                 int loginType, const std::string& userName) {
  UpdaterLaunch l;
  l.program = UpdaterPath(programFolder);
  // Types outside 1 to 3, such as 0 or 7, fall through to "/pid=".
  const char* identity = loginType == 1 ? "/alias=" : loginType == 2 ? "/email=" : loginType == 3 ? "/mobile=" : "/pid=";
  l.arguments = {std::string("/model=") + (background ? "1" : "0"),
                 "/startmain=0",
                 "/pwnd=" + std::to_string(uint32_t(frame)),
                 "/md5=1",
                 std::string("/slient=") + (silent || background ? "1" : "0"),
                 identity + userName};
  return l;
}

UpdaterLaunch BuildInstallLaunch(const std::string& programFolder, bool startTerminal) {
  UpdaterLaunch l;
  l.program = UpdaterPath(programFolder);
  l.arguments = {"/model=2", startTerminal ? "/startmain=1" : "/startmain=0", "/slient=1"};
  return l;
}

void SplitVersionText(const std::string& text, long& major, long& minor, long& patch) {
  major = minor = patch = 0;
  size_t first = text.find('.');
  // Without a dot, first is npos and substr takes the whole text.
  major = std::atol(text.substr(0, first).c_str());
  if (first == std::string::npos) return;
  std::string rest = text.substr(first + 1);
  size_t second = rest.find('.');
  if (second == std::string::npos) {
    // For "3.0215" the rest is "0215", giving minor 2 and patch 15; "3.02" leaves nothing for the
    // patch, which stays 0.
    minor = std::atol(rest.substr(0, 2).c_str());
    patch = rest.size() > 2 ? std::atol(rest.substr(2).c_str()) : 0;
  } else {
    minor = std::atol(rest.substr(0, second).c_str());
    patch = std::atol(rest.substr(second + 1).c_str());
  }
}
