/*
 * Finds what a clean-up would remove by walking a folder against an index of the files to keep.
 * The index lower-cases the targets and also stores the folders above them, so one lookup tells
 * the walk whether to enter a sub-folder or collect it whole. The index has to be built from the
 * full target list first, because a file missing from it counts as unwanted.
 */
#include "update_cleanup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

// For "/a/b/c.so" this stores "/a/b/" and "/a/"; the loop stops at the leading slash, so "/"
// itself is not recorded.
CCleanupIndex::CCleanupIndex(const std::vector<std::string>& targets) {
  for (const std::string& t : targets) {
    std::string path = Lower(t);
    // From the deepest folder up: once a folder is known, so are those above.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
      if (!folders_.insert(path.substr(0, slash + 1)).second) break;
    files_.insert(std::move(path));
  }
}

bool CCleanupIndex::IsListed(const std::string& path) const { return files_.count(Lower(path)) != 0; }
bool CCleanupIndex::HoldsListed(const std::string& folder) const { return folders_.count(Lower(folder)) != 0; }

void CollectCleanup(const std::string& folder, const CCleanupIndex& index, const CleanupGuards& guards,
                    std::vector<std::string>& deletePaths) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::string backup = Lower(guards.installRoot + "Backup/"), temp = Lower(guards.installRoot + "__upkeeper_temp/");
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    // Links are removed as links, never followed.
    bool isFolder = it->is_directory(typeError) && !it->is_symlink(typeError);
    std::string path = base + name;
    if (isFolder) {
      std::string sub = path + "/";
      std::string lower = Lower(sub);
      // The last test is a prefix match: a folder above the running updater is skipped whole,
      // along with any unlisted files in it.
      if (lower == backup || lower == temp || Lower(guards.runningUpdater).rfind(lower, 0) == 0) continue;
      if (index.HoldsListed(sub))
        CollectCleanup(sub, index, guards, deletePaths);
      else
        deletePaths.push_back(sub);
    } else if (!index.IsListed(path) && path != guards.runningUpdater) {
      deletePaths.push_back(path);
    }
  }
}
