// The sign-centre hosts to try for the user's network provider word and
// server alias, as the sign-on dialog lists them and the host hands them to
// the connection layer. The built-in hosts are settings with defaults.
#pragma once

#include <string>
#include <vector>

struct SignServerItem {
  std::string displayName;  // UTF-8
  std::string host;
  std::string zone;  // UTF-8
};

// The built-in sign-centre endpoints.
struct SignCentreHosts {
  std::string shanghaiName = "sh.sign.merikorvane.cn";
  std::string shanghaiAddress = "203.0.113.10";
  std::string beijingName = "bj.sign.merikorvane.cn";
  std::string mainName = "sign.merikorvane.cn";
  std::string mainAddress = "203.0.113.20";
  std::string backupName = "backup.sign.merikorvane.cn";
  std::string backupAddress = "203.0.113.30";
};

// The hosts of the program's Servers.ini section SignCentres where it
// names them, the defaults otherwise.
SignCentreHosts LoadSignCentreHosts(const std::string& serversIni);

// ISP word and alias in UTF-8, compared without regard to the case of
// their letters.
void BuildSignServerList(const std::string& ispWord, const std::string& alias, const SignCentreHosts& hosts,
                         std::vector<SignServerItem>& list);
