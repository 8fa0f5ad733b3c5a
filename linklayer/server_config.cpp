/*
 * Moves the sign-on settings between one process-wide object and an INI section. Load and Save
 * build the path from the program folder, get a file object from the current opener and hand it to
 * ReadSection or WriteSection, which also work on a file object passed in directly. The opener is
 * shared and guarded by a lock; the settings themselves have no lock.
 */
#include "server_config.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "settings_store.h"

namespace quill::settings {
namespace {

constexpr const char kSection[] = "SignServer";
constexpr const char kFileName[] = "Servers.ini";
constexpr size_t kMaxText = 1022;
// More services than any installation has; a larger count is a damaged file.
constexpr int kMaxServices = 256;

std::mutex g_openerLock;
ProfileOpener& Opener() {
  static ProfileOpener opener;
  return opener;
}

// Without a program's own opener the file is an INI file on disk.
std::unique_ptr<IProfileFile> OpenProfile(const std::string& path) {
  // The lock is held while the opener runs, so an opener must not call SetProfileOpener itself.
  std::lock_guard<std::mutex> lock(g_openerLock);
  return Opener() ? Opener()(path) : CIniProfileFile::Opener()(path);
}

}  // namespace

void CServerConfig::SetProfileOpener(ProfileOpener opener) {
  std::lock_guard<std::mutex> lock(g_openerLock);
  Opener() = std::move(opener);
}

std::string FolderOfPath(const std::string& path) {
  size_t at = path.rfind('\\');
  if (at == std::string::npos) at = path.rfind('/');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string CServerConfig::GetAppFolder() {
  if (m_appFolder.empty()) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the text is cut at n. On failure the folder stays empty, the
    // file name is used without a folder, and the next call tries again.
    if (n > 0) m_appFolder = FolderOfPath(std::string(buf, size_t(n)));
  }
  return m_appFolder;
}

void CServerConfig::Load() {
  std::unique_ptr<IProfileFile> file = OpenProfile(GetAppFolder() + kFileName);
  // A null file leaves the current settings as they were.
  if (file) ReadSection(kSection, *file);
}

void CServerConfig::Save() {
  std::unique_ptr<IProfileFile> file = OpenProfile(GetAppFolder() + kFileName);
  if (file) WriteSection(kSection, *file);
}

int CServerConfig::ReadSection(const std::string& section, IProfileFile& file) {
  // Cleared first, so that a second Load replaces the list instead of adding to it.
  m_serverTypes.clear();
  m_isp = file.GetString(section, "ISP", "", kMaxText);
  m_serverAlias = file.GetString(section, "ServerAlias", "", kMaxText);
  int count = file.GetInt(section, "ServerNumber", 0);
  // Only the upper end needs a limit: a negative count, like zero, simply runs no loop and gives
  // an empty list.
  if (count > kMaxServices) count = kMaxServices;
  for (int i = 0; i < count; ++i)
    m_serverTypes.push_back(file.GetInt(section, "ServerType" + std::to_string(i), 0));
  return int(m_serverTypes.size());
}

int CServerConfig::WriteSection(const std::string& section, IProfileFile& file) {
  // Keys beyond the new count stay in the file; ServerNumber says how many count.
  file.WriteString(section, "ISP", m_isp);
  file.WriteString(section, "ServerAlias", m_serverAlias);
  file.WriteString(section, "ServerNumber", std::to_string(m_serverTypes.size()));
  for (size_t i = 0; i < m_serverTypes.size(); ++i)
    file.WriteString(section, "ServerType" + std::to_string(i), std::to_string(m_serverTypes[i]));
  return int(m_serverTypes.size());
}

CServerConfig& GetServerConfig() {
  static CServerConfig config;
  return config;
}

}  // namespace quill::settings
