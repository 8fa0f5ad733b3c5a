/*
 * Turns command-line switches into the fields of an UpdateSwitches and back again, and picks the
 * wizard pages for a mode. Both parsers write into the same record and touch few fields whose
 * switch is absent, so values set beforehand act as defaults. BuildRestartArguments spells the
 * switches as the parsers read them, which lets a restarted process recover its mode and log-in
 * identity; a change to one side needs the same change on the other.
 */
#include "update_switches.h"

#include <cstdlib>

namespace {

long Number(const std::string& value) { return std::atol(value.c_str()); }

// An absent switch leaves the field as it was, while one without leading digits sets it to 0.
void ReadNumber(const std::vector<std::string>& args, const char* name, int& into) {
  std::string v;
  if (FindSwitch(args, name, &v)) into = int(Number(v));
}

}  // namespace

std::vector<UpdatePage> PagesOfMode(int mode) {
  switch (mode) {
    case kModeBackgroundDownload: return {kPageLogin, kPageProductTree, kPageDownload, kPageFinish};
    case kModeInstall: return {kPageFinish};
    case kModeRollback: return {kPageRollback, kPageFinish};
    default: return {kPageLogin, kPageProductTree, kPageDownload, kPageFinish, kPageRollback};
  }
}

// Matches by prefix and the first hit wins, so the name must include its "="; an empty value still
// counts as found.
bool FindSwitch(const std::vector<std::string>& args, const std::string& name, std::string* value) {
  for (const std::string& a : args)
    if (a.compare(0, name.size(), name) == 0) {
      if (value) *value = a.substr(name.size());
      return true;
    }
  return false;
}

void ParseModeSwitches(const std::vector<std::string>& args, UpdateSwitches& s) {
  std::string v;
  ReadNumber(args, "/model=", s.mode);
  // A window handle is an unsigned 32-bit number.
  if (FindSwitch(args, "/pwnd=", &v)) s.notifyWindow = uint32_t(std::strtoll(v.c_str(), nullptr, 10));
  ReadNumber(args, "/startmain=", s.startMain);
  ReadNumber(args, "/slient=", s.silent);
}

// The last identity switch tested here decides the login type, whatever the argument order: /pid=7
// with /email=x gives kLoginEmail, though userNumber stays 7.
void ParseIdentitySwitches(const std::vector<std::string>& args, UpdateSwitches& s) {
  std::string v;
  ReadNumber(args, "/md5=", s.verifyMd5);
  if (FindSwitch(args, "/autostart=", &v)) {
    s.autoStart = true;
    s.signCenterHost = v;
  }
  if (FindSwitch(args, "/selfupdate=", &v)) {
    s.runningAsCopy = true;
    s.signCenterHost = v;
  }
  if (FindSwitch(args, "/pid=", &v)) {
    // Parsed in 64 bits so that numbers above 2147483647 survive; zero is ignored and keeps the
    // earlier login type.
    auto number = uint32_t(std::strtoll(v.c_str(), nullptr, 10));
    if (number != 0) {
      s.userNumber = number;
      s.loginType = kLoginUserNumber;
    }
  }
  if (FindSwitch(args, "/alias=", &v)) {
    s.alias = v;
    s.loginType = kLoginAlias;
  }
  if (FindSwitch(args, "/email=", &v)) {
    s.email = v;
    s.loginType = kLoginEmail;
  }
  if (FindSwitch(args, "/mobile=", &v)) {
    s.mobile = v;
    s.loginType = kLoginMobile;
  }
  if (FindSwitch(args, "/brokeralias=", &v)) {
    s.loginType = kLoginBrokerAccount;
    size_t slash = v.find('/');
    s.brokerId = slash == std::string::npos ? std::string() : v.substr(0, slash);
    std::string account = slash == std::string::npos ? v : v.substr(slash + 1);
    // The first four characters are the branch: "12/00015678" gives broker "12", branch "0001" and
    // account "5678". Shorter input is all branch.
    if (account.size() < 5) {
      s.branchCode = account;
      s.accountNo.clear();
    } else {
      s.branchCode = account.substr(0, 4);
      s.accountNo = account.substr(4);
    }
    s.credential = s.branchCode + s.accountNo;
    s.brokerMode = true;
  } else {
    s.brokerId.clear();
  }
}

std::string FormatBrokerAccount(const UpdateSwitches& s) {
  std::string text = s.brokerId.empty() ? std::string() : s.brokerId + "/";
  return text + s.branchCode + s.accountNo;
}

// The toCopy flag decides whether the receiver sets runningAsCopy or autoStart.
std::vector<std::string> BuildRestartArguments(const UpdateSwitches& s, bool toCopy) {
  std::vector<std::string> args = {
      "/model=" + std::to_string(s.mode),     "/pwnd=" + std::to_string(s.notifyWindow),
      "/startmain=" + std::to_string(s.startMain), "/slient=" + std::to_string(s.silent),
      "/md5=" + std::to_string(s.verifyMd5),  (toCopy ? "/selfupdate=" : "/autostart=") + s.signCenterHost,
  };
  switch (s.loginType) {
    case kLoginUserNumber: args.push_back("/pid=" + std::to_string(s.userNumber)); break;
    case kLoginEmail: args.push_back("/email=" + s.email); break;
    case kLoginMobile: args.push_back("/mobile=" + s.mobile); break;
    case kLoginAlias: args.push_back("/alias=" + s.alias); break;
    case kLoginBrokerAccount: args.push_back("/brokeralias=" + FormatBrokerAccount(s)); break;
    default: break;
  }
  return args;
}
