// "setupinfo.kf": what a background download leaves for the install at the
// terminal's exit, the package files, the shortcuts to make and the paths
// to delete. The interactive modes keep the same lists in memory only.
//
//   head, 80 bytes: 0 u32 0 | 4 u32 packages | 8 u32 shortcuts |
//                   12 u32 deletions | 16 zero[64]
//   then the package records (276), shortcut records (1308) and deletion
//   records (260), kind after kind; texts in the code page, at most 259
//   bytes, zero-filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kInstallInfoHeadSize = 80;
constexpr size_t kPackageRecordSize = 276;
constexpr size_t kShortcutInfoRecordSize = 1308;
constexpr size_t kDeletePathRecordSize = 260;
// The longest path a record holds, in code-page bytes.
constexpr size_t kInstallInfoPathBytes = 259;

struct ShortcutInfoRecord {
  std::string folder;       // system macros expanded
  std::string name;         // without ".lnk"
  std::string target;
  std::string workFolder;   // the install folder of the target's product
  std::string icon;
  uint32_t option = 0;
  uint32_t product = 0;
};

// Paths are UTF-8 here and code-page bytes in the file.
class CInstallInfoFile {
 public:
  // False (and nothing appended) for a path that does not fit its field:
  // a cut path would name another file.
  bool AppendPackage(const std::string& path);
  bool AppendShortcut(const ShortcutInfoRecord& record);
  // A file path, or a folder path ending in "/"; its case is kept.
  bool AppendDeletePath(const std::string& path);

  const std::vector<std::string>& packages() const { return packages_; }
  const std::vector<ShortcutInfoRecord>& shortcuts() const { return shortcuts_; }
  const std::vector<std::string>& deletePaths() const { return deletePaths_; }

  // The whole file, at least its head and the records it announces (extra
  // bytes are ignored); on failure the lists stay as they were.
  bool Load(const std::string& path);
  // Nothing written without a package record; else the file made anew.
  bool Save(const std::string& path) const;

 private:
  std::vector<std::string> packages_;
  std::vector<ShortcutInfoRecord> shortcuts_;
  std::vector<std::string> deletePaths_;
};
