/*
 * Gathers names from a single folder, without entering its subfolders, by comparing the tail of
 * each plain file's name with the extension.
 */
#include "file_list.h"

#include <algorithm>
#include <filesystem>

namespace wp {

std::vector<std::string> ListFilesWithExtension(const std::string& folder, std::string_view extension) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // Errors come back as codes, not exceptions: an error while advancing ends the walk and keeps
  // the names found so far.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    // Keeps the subtraction below from wrapping. "A.FOR" against ".for" starts the tail at 5 - 4 =
    // 1.
    if (name.size() < extension.size()) continue;
    const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
    if (std::equal(tail.begin(), tail.end(), extension.begin(),
                   [&](char a, char b) { return lower(a) == lower(b); }))
      names.push_back(std::move(name));
  }
  return names;
}

}  // namespace wp
