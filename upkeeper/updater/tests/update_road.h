// The updater's road as real processes: an installation of its own in a
// temporary folder (with its own profile, desktop and menu folders through
// HOME and the XDG variables), the loopback sign centre, update server and
// self-update server on an address of their own, and the updater started
// as the terminal starts it, its password handed over.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "md5.h"
#include "messages.h"
#include "peer_process.h"
#include "registry.h"
#include "temp_folder.h"
#include "update_records.h"
#include "user_folders.h"

namespace upkeeper_road {

inline void Write(const std::string& path, const std::string& text, bool program = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (program) std::filesystem::permissions(path, std::filesystem::perms(0755));
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A package file of the temp folder: its head for the target, then the
// content; a provisional head (second length 0) with the content left out.
inline void WritePackage(const std::string& temp, uint32_t fileId, uint32_t package, const std::string& target,
                         const std::string& content, bool provisional = false) {
  UdpFileHead head;
  head.fileId = fileId;
  head.package = package;
  Md5Digest(reinterpret_cast<const uint8_t*>(content.data()), int(content.size()), head.md5);
  head.target = target;
  head.lengthA = uint32_t(content.size());
  head.lengthB = provisional ? 0 : head.lengthA;
  UpdateBytes bytes = WriteUdpFileHead(head);
  char name[16];
  std::snprintf(name, sizeof name, "%08u.udp", package);
  Write(temp + name, std::string(bytes.begin(), bytes.end()) + (provisional ? std::string() : content));
}

// A window of the test process that counts a registered message.
class NotifyWindow : public CMessageWindow {
 public:
  explicit NotifyWindow(const char* message) : message_(RegisterWindowMessage(message)) {
    CreateMessageWindow("upkeeper road caller");
  }
  ~NotifyWindow() override { DestroyWindow(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == message_) {
      ++count;
      return 0;
    }
    return CMessageWindow::WindowProc(message, wParam, lParam);
  }
  int count = 0;

 private:
  UINT message_;
};

class UpdateRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    inst = root / "inst";
    home = root / "home";
    config = root / "config";
    serverFolder = root / "server";
    std::filesystem::create_directories(inst);
    std::filesystem::create_directories(serverFolder);
    std::filesystem::create_directories(home + "/Desktop");
    updater = inst + "/upkeeper";
    std::filesystem::copy_file(QUILL_BIN_DIR "/upkeeper", updater);
    address = quill::tools::UniqueLoopbackAddress();
  }
  void TearDown() override {
    signCentre.Stop();
    updateServer.Stop();
    selfServer.Stop();
  }

  std::string Desktop() const { return home + "/Desktop"; }

  // The sign centre, the update server (faults by name) and the
  // self-update server, which names the sign centre's host.
  void StartPeers(const std::vector<std::string>& faults = {}, const std::vector<std::string>& selfFaults = {},
                  const std::string& newerUpdater = std::string()) {
    std::vector<std::string> argv = {QUILL_BIN_DIR "/updateserver", "--address", address, "--port", "0",
                                     "--folder", serverFolder};
    for (const std::string& f : faults) argv.insert(argv.end(), {"--fault", f});
    argv.insert(argv.end(), serverOptions.begin(), serverOptions.end());
    uint16_t port = 0;
    ASSERT_TRUE(updateServer.StartServer(argv, root / "updateserver.log", &port));
    ASSERT_TRUE(signCentre.StartServer({QUILL_BIN_DIR "/signcentre", "--address", address, "--port", "4010",
                                        "--error-form", "code", "--user", "10001:secret", "--server",
                                        address + ":" + std::to_string(port) + ":更新:5:1"},
                                       root / "signcentre.log"));
    std::vector<std::string> self = {QUILL_BIN_DIR "/updateserver", "--self-update", "--address", address,
                                     "--port", "0", "--sign-host", address};
    if (!newerUpdater.empty()) self.insert(self.end(), {"--updater", newerUpdater});
    for (const std::string& f : selfFaults) self.insert(self.end(), {"--fault", f});
    ASSERT_TRUE(selfServer.StartServer(self, root / "selfupdate.log", &selfPort));
    SetProfile("A：" + std::to_string(selfPort));
  }

  // The updater's profile of this installation's user: the typed
  // self-update server (full-width colon) and the language.
  void SetProfile(const std::string& server) {
    std::string typed = server;
    typed.replace(0, 1, address);
    std::string saved = wp::UserConfigFolder();
    wp::SetUserConfigFolder(config + "/quill");
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Pellune\\Calvore", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueEx(key, "UpdateServerIP", 0, REG_SZ, reinterpret_cast<const BYTE*>(typed.c_str()), DWORD(typed.size() + 1));
    DWORD language = 2052;
    RegSetValueEx(key, "LanId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof language);
    RegCloseKey(key);
    wp::SetUserConfigFolder(saved);
  }

  // Runs a program with the installation's environment, the password
  // handed over as the terminal hands it, serving this process's
  // messages while it runs; its exit code (1000 after a time-out).
  int Run(const std::string& program, const std::vector<std::string>& args, const std::string& password,
          bool handOver = true, int timeoutMs = 60000) {
    int secret[2] = {-1, -1};
    if (handOver) {
      if (pipe2(secret, O_CLOEXEC) != 0) return 1002;
      (void)!write(secret[1], password.data(), password.size());
      close(secret[1]);
    }
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 ||
          v.rfind("QUILL_HANDOVER_FD=", 0) == 0 || v.rfind("LANG=", 0) == 0 || v.rfind("LC_ALL=", 0) == 0 ||
          v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("XDG_DESKTOP_DIR=", 0) == 0)
        continue;
      envStore.push_back(v);
    }
    envStore.push_back("HOME=" + home);
    envStore.push_back("XDG_CONFIG_HOME=" + config);
    envStore.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    envStore.push_back("LANG=zh_CN.UTF-8");
    envStore.push_back("QT_QPA_PLATFORM=offscreen");
    if (handOver) envStore.push_back("QUILL_HANDOVER_FD=" + std::to_string(secret[0]));
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log = root / ("run" + std::to_string(++runs) + ".log");
    int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
      if (handOver) fcntl(secret[0], F_SETFD, 0);
      if (logFd >= 0) {
        dup2(logFd, 1);
        dup2(logFd, 2);
      }
      chdir(inst.c_str());
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (handOver) close(secret[0]);
    if (logFd >= 0) close(logFd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return 1000;
      }
      wp::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? int(int8_t(WEXITSTATUS(status))) : 1001;
  }

  std::string LastLog() const { return Read(root / ("run" + std::to_string(runs) + ".log")); }

  TempFolder root;
  std::string inst, home, config, serverFolder, updater, address;
  uint16_t selfPort = 0;
  std::vector<std::string> serverOptions;  // more options of the update server
  quill::tools::CPeerProcess signCentre, updateServer, selfServer;
  int runs = 0;
};

}  // namespace upkeeper_road
