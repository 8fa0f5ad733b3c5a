// The updater's command line and log-in identity: the switches the terminal
// (or the previous process of a self-update) starts it with, and the
// arguments it hands to the next process of that chain.
//
// Every switch is one argument: a switch counts only at the start of an
// argument and its value is the rest of that argument, so that a user name
// holding " /selfupdate=" stays a user name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Log-in types of the updater.
enum UpdateLoginType {
  kLoginUserNumber = 0,
  kLoginEmail = 1,
  kLoginMobile = 2,
  kLoginAlias = 3,
  kLoginBrokerAccount = 5,
};

// Modes of "/model=".
enum UpdateMode {
  kModeInteractive = 0,
  kModeBackgroundDownload = 1,
  kModeInstall = 2,
  kModeRollback = 3,
};

// The wizard's pages.
enum UpdatePage {
  kPageLogin,
  kPageProductTree,
  kPageDownload,
  kPageFinish,
  kPageRollback,
};

// The pages a mode adds, in order; any other mode is the interactive one.
std::vector<UpdatePage> PagesOfMode(int mode);

struct UpdateSwitches {
  int mode = 0;
  uint32_t notifyWindow = 0;
  int startMain = 0;
  int silent = 0;
  int verifyMd5 = 1;
  bool autoStart = false;
  bool runningAsCopy = false;
  std::string signCenterHost;
  bool brokerMode = false;

  // The log-in identity (the profile's "UserInfo" first, then the switches).
  uint32_t userNumber = 0;
  std::string email, mobile, alias;
  std::string credential;  // the password; the account number of a broker account
  std::string brokerId, branchCode, accountNo;
  int loginType = kLoginUserNumber;
};

// The value of `name` ("/model=") in the arguments: the rest of the first
// argument that begins with it; false when none does.
bool FindSwitch(const std::vector<std::string>& args, const std::string& name, std::string* value);

// "/model=", "/pwnd=", "/startmain=", "/slient=": read before the
// single-instance test.
void ParseModeSwitches(const std::vector<std::string>& args, UpdateSwitches& s);
// The remaining switches, in their order: "/md5=", "/autostart=",
// "/selfupdate=", then the identity switches, the latest of which decides
// the log-in type.
void ParseIdentitySwitches(const std::vector<std::string>& args, UpdateSwitches& s);

// Broker, "/", then branch and account ("8888/1234"); no "/" without a broker.
std::string FormatBrokerAccount(const UpdateSwitches& s);

// The arguments of the next process of a self-update: the mode switches
// with their values, "/selfupdate=" (to the copy) or "/autostart=" (back to
// the installed updater) with the sign-centre host, and the identity
// switch. Never the password.
std::vector<std::string> BuildRestartArguments(const UpdateSwitches& s, bool toCopy);

// Quiet: silent and a background download or an install; no box shows.
inline bool IsQuietRun(int mode, int silent) {
  return silent != 0 && (mode == kModeBackgroundDownload || mode == kModeInstall);
}
inline bool IsQuietMode(const UpdateSwitches& s) { return IsQuietRun(s.mode, s.silent); }
