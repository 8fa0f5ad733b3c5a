/*
 * Chooses the hosts to offer for a network provider word and a server alias. LoadSignCentreHosts
 * lays the ini values over the defaults, and BuildSignServerList takes such a set of hosts as an
 * argument and reads no file itself. There the provider word selects the branch, and within it the
 * alias selects the suggested hosts, the backup pair or, when it is neither word, itself as the
 * host.
 */
#include "sign_server_list.h"

#include <strings.h>

#include "profile_ini.h"
#include "text_codec.h"

namespace {

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A missing key and an empty value both leave the buffer empty, so neither can blank out a
// default.
std::string Setting(const std::string& file, const char* key, const std::string& fallback) {
  char buffer[256] = {};
  GetPrivateProfileString("SignCentres", key, "", buffer, sizeof buffer, file.c_str());
  return buffer[0] ? std::string(buffer) : fallback;
}

}  // namespace

SignCentreHosts LoadSignCentreHosts(const std::string& serversIni) {
  SignCentreHosts h;
  h.shanghaiName = Setting(serversIni, "ShanghaiHost", h.shanghaiName);
  h.shanghaiAddress = Setting(serversIni, "ShanghaiAddress", h.shanghaiAddress);
  h.beijingName = Setting(serversIni, "BeijingHost", h.beijingName);
  h.mainName = Setting(serversIni, "MainHost", h.mainName);
  h.mainAddress = Setting(serversIni, "MainAddress", h.mainAddress);
  h.backupName = Setting(serversIni, "BackupHost", h.backupName);
  h.backupAddress = Setting(serversIni, "BackupAddress", h.backupAddress);
  return h;
}

void BuildSignServerList(const std::string& isp, const std::string& alias, const SignCentreHosts& h,
                         std::vector<SignServerItem>& list) {
  // Cleared before the branches, so a provider word that none of them knows yields an empty list,
  // not the one of an earlier call.
  list.clear();
  const bool suggested = Same(alias, "建议服务器"), backup = Same(alias, "备用服务器");
  if (Same(isp, "电信")) {
    if (suggested)
      list = {{"上海电信", h.shanghaiName, "电信"},
              {"电信三", h.shanghaiAddress, "电信"},
              {"签名服务器", h.mainName, "F5"},
              {"签名服务器IP", h.mainAddress, "F5"}};
    else if (backup)
      list = {{"备用服务器", h.backupName, "电信"}, {"备用服务器IP", h.backupAddress, "电信"}};
    else
      list = {{"指定服务器", alias, "电信"}};
  } else if (Same(isp, "联通") || Same(isp, "网通")) {
    if (suggested)
      list = {{"北京网通", h.beijingName, "网通"}, {"北京网通IP", h.mainAddress, "网通"}, {"签名服务器", h.mainName, "F5"}};
    else if (backup)
      list = {{"备用服务器", h.backupName, "网通"}, {"备用服务器IP", h.backupAddress, "网通"}};
    else
      list = {{"指定服务器", alias, "网通"}};
  } else if (Same(isp, "其它")) {
    if (suggested)
      list = {{"签名服务器", h.mainName, "F5"}, {"签名服务器IP", h.mainAddress, "F5"}};
    else if (backup)
      list = {{"备用服务器", h.backupName, "其它"}, {"备用服务器IP", h.backupAddress, "其它"}};
    else
      list = {{"指定服务器", alias, "其它"}};
  }
}
