/*
 * Brings up a private X server with a window manager and drives it with xdotool. Start launches
 * Xvfb, reads the display number it picked from a pipe, puts that into DISPLAY and then starts
 * openbox, whose start-up command touches a file that Start polls for. Each of the two waits has
 * 15 seconds. DISPLAY is set in this process's own environment, so the latest Start or RunXdotool
 * decides what later children inherit.
 */
#include "x11_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quill::tools {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    // The last entry has no colon, so it ends at the string's length and at = end + 1 then stops
    // the loop: for "/a:/b", at goes 0, 3, 6.
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string MissingX11Program() {
  for (const char* program : {"Xvfb", "openbox", "xdotool"})
    if (FindProgram(program).empty()) return program;
  return {};
}

bool CX11Display::Start(const std::string& logFolder, int width, int height) {
  Stop();
  if (std::string missing = MissingX11Program(); !missing.empty()) {
    error_ = missing + " is not installed";
    return false;
  }
  // Xvfb picks a free display number itself and writes it to the pipe
  // once it accepts clients.
  int fds[2];
  // Both ends close on exec, and only the write end is let through to Xvfb by keepFds.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return false;
  }
  const std::string xvfb = FindProgram("Xvfb");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  if (!server_.Start({xvfb, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                     logFolder + "/xvfb.log", {fds[1]})) {
    close(fds[0]);
    close(fds[1]);
    error_ = "Xvfb did not start";
    return false;
  }
  // With our copy of the write end closed, read sees the end of the pipe when Xvfb dies, and the
  // wait need not run its full time.
  close(fds[1]);
  std::string number;
  int64_t end = NowMs() + 15000;
  // The number counts only once its line feed is in: a lone "1" may be the start of "12".
  while (number.empty() || number.back() != '\n') {
    int64_t left = end - NowMs();
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    error_ = "Xvfb named no display (see " + logFolder + "/xvfb.log)";
    Stop();
    return false;
  }
  number.pop_back();
  name_ = ":" + number;
  // The window manager runs its start-up command once it manages the screen.
  const std::string ready = logFolder + "/openbox.ready";
  // A file left by an earlier run in this folder would end the wait below at once.
  unlink(ready.c_str());
  setenv("DISPLAY", name_.c_str(), 1);
  if (!manager_.Start({FindProgram("openbox"), "--startup", "/usr/bin/touch '" + ready + "'"},
                      logFolder + "/openbox.log")) {
    error_ = "openbox did not start";
    Stop();
    return false;
  }
  end = NowMs() + 15000;
  while (!FileExists(ready)) {
    if (NowMs() >= end || !manager_.Running()) {
      error_ = "openbox did not manage the screen (see " + logFolder + "/openbox.log)";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The manager is a client of the server, so it goes first. error_ is kept, since Start sets it
// before calling this.
void CX11Display::Stop() {
  manager_.Stop();
  server_.Stop();
  name_.clear();
}

bool RunXdotool(const std::string& display, const std::vector<std::string>& args, const std::function<void()>& pump,
                int timeoutMs) {
  std::vector<std::string> argv = {FindProgram("xdotool")};
  argv.insert(argv.end(), args.begin(), args.end());
  setenv("DISPLAY", display.c_str(), 1);
  CPeerProcess tool;
  if (argv[0].empty() || !tool.Start(argv, "/dev/null")) return false;
  int64_t end = NowMs() + timeoutMs;
  int status = -1;
  while (!tool.Exited(&status)) {
    // The destructor of tool stops an xdotool that is still running.
    if (NowMs() >= end) return false;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quill::tools
