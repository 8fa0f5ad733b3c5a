// The clean-up of a product's folders: everything below a cleanup folder
// that the update list does not name is to be deleted. Nothing is deleted
// here: the paths are collected (in their real case) and deleted after the
// backup. Names are compared without regard to case.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

// The chosen files' target paths, indexed once: the files themselves and
// every folder above them.
class CCleanupIndex {
 public:
  explicit CCleanupIndex(const std::vector<std::string>& targets);
  bool IsListed(const std::string& path) const;
  // Some listed file lies below the folder (given with its trailing "/").
  bool HoldsListed(const std::string& folder) const;

 private:
  std::unordered_set<std::string> files_, folders_;
};

struct CleanupGuards {
  std::string installRoot;     // ends in "/": its "Backup/" and "__upkeeper_temp/" are never entered
  std::string runningUpdater;  // never deleted
};

// Walks the folder: a sub-folder that holds a listed file is walked in
// turn, any other sub-folder is collected whole (with a trailing "/"), a
// file not listed is collected.
void CollectCleanup(const std::string& folder, const CCleanupIndex& index, const CleanupGuards& guards,
                    std::vector<std::string>& deletePaths);
