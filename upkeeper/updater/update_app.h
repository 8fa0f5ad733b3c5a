// The updater's application object: what outlives the wizard and what its
// pages read. The command line and the log-in identity, the folders, the
// settings and proxy record, the single-instance mutex and the identity of
// this build; at exit the next process of a self-update, or the program
// the finish page chose.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "product_identity.h"
#include "self_update_records.h"
#include "proxy_info.h"
#include "update_paths.h"
#include "update_profile.h"
#include "update_switches.h"
#include "win_types.h"

class CUpdateApp {
 public:
  CUpdateApp();
  ~CUpdateApp();
  CUpdateApp(const CUpdateApp&) = delete;
  CUpdateApp& operator=(const CUpdateApp&) = delete;

  // Everything before the wizard: settings, switches, the mutex, the
  // password handed over, the folders. The exit code when the run ends
  // here (a second instance, a hidden run without a password), else
  // nothing.
  std::optional<int> Start(const std::vector<std::string>& args, const std::string& executablePath,
                           const std::optional<std::string>& handOver);
  // Saves the settings and starts the successor; the exit code the run
  // ends with (`code` unless the successor could not be started).
  int Exit(int code);

  std::vector<std::string> RestartArguments(bool toCopy) const { return BuildRestartArguments(switches, toCopy); }
  bool IsQuiet() const { return IsQuietMode(switches); }
  // The folders the path macros name: the installation, the user's desktop
  // and menu folders ($XDG_DATA_HOME/applications).
  UpdatePathContext PathContext() const;
  static std::string UserDesktopFolder();

  // The updater's own INI file ("<program>.ini") and what it configures:
  // the self-update hosts, the sign-up address, the tool-bar product.
  std::string ModuleIniPath() const;
  struct SelfUpdateHosts SelfUpdateHosts() const;
  std::string SignUpAddress() const { return std::string(); }  // no product library brings one
  std::string DefaultSignUpAddress() const;
  std::string ToolbarProductName() const;

  UpdateSwitches switches;
  UpdateServerSettings settings;
  ProxyInfo proxyInfo{};
  std::unique_ptr<CProductIdentity> identity;
  std::string exeFileName;
  std::string installRoot;   // ends in "/"
  std::string tempFolder;    // ends in "/"
  std::string installInfoPath;
  std::string executablePath;
  uint8_t selfMd5[16] = {};
  bool selfUpdateReady = false;
  std::string afterUpdateFile, afterUpdateParams, afterUpdateFolder;

 private:
  void SetUpFolders(const std::string& executablePath);
  void CloseMutex();
  std::string HandOverPassword() const;
  std::string Setting(const char* key, const char* fallback) const;

  HANDLE mutex_ = nullptr;
};
