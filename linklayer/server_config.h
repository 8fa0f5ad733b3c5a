// The sign-on settings of Servers.ini in the program folder: the quote
// services to open, the user's network provider word, the chosen sign-centre
// server and the sign-centre port.
//
//   [SignServer]
//   ISP=<text>            ServerAlias=<text>
//   ServerNumber=<n>      ServerType0=<id> ... ServerType<n-1>=<id>
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quill::settings {

// What the configuration needs of a profile file; the terminal backs it with
// the INI functions of winport. Texts are UTF-8.
class IProfileFile {
 public:
  virtual ~IProfileFile() = default;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& fallback, size_t maxChars) = 0;
  virtual int GetInt(const std::string& section, const std::string& key, int fallback) = 0;
  virtual bool WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
};

using ProfileOpener = std::function<std::unique_ptr<IProfileFile>(const std::string& path)>;

inline constexpr const char kSuggestedServer[] = "建议服务器";
inline constexpr const char kBackupServer[] = "备用服务器";

class CServerConfig {
 public:
  static constexpr int kSignCentrePort = 4010;

  // Reads section SignServer of Servers.ini; a missing file or key reads as
  // the defaults.
  void Load();
  void Save();
  int ReadSection(const std::string& section, IProfileFile& file);
  int WriteSection(const std::string& section, IProfileFile& file);

  // The program folder with its trailing separator, computed once.
  std::string GetAppFolder();
  std::string GetUpdateHost() const { return m_updateHost; }

  // Where Load and Save find their file (an INI file on disk unless a
  // program sets its own; null restores that).
  static void SetProfileOpener(ProfileOpener opener);
  // For tests: the folder in place of the program's.
  void SetAppFolder(const std::string& folder) { m_appFolder = folder; }

  int m_port = kSignCentrePort;
  std::string m_serverAlias;
  std::string m_isp;
  std::vector<int> m_serverTypes;

 private:
  std::string m_appFolder;
  std::string m_updateHost;
};

CServerConfig& GetServerConfig();

// The folder part of a module path, ending in its separator: the part up to
// the last backslash, or when there is none the last slash; "" without either.
std::string FolderOfPath(const std::string& path);

}  // namespace quill::settings
