/*
 * Turns the path texts of update records into "/" paths and decides whether each lies where the
 * update may write or delete. CheckListPaths drives the work: it decodes a record's bytes, expands
 * the fixed macros, then "$ROOT$" and "$PERSONID$", and hands the finished folder to
 * TargetRefusal, which rests on PathIsInside. The checks have to follow the expansion, since a
 * macro's value can itself bring in "..". They compare text alone; ResolveExistingCase is the one
 * function here that reads the disk.
 */
#include "update_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>
#include <unordered_map>

#include "text_codec.h"

namespace {

// Only the text is raised to upper case, so the word must already be in capitals. `at` must not
// exceed the text's length, or the unsigned subtraction wraps around.
bool StartsWithNoCase(const std::string& s, size_t at, const std::string& word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  return true;
}

// Works in one pass from left to right and does not scan an inserted value again, so a value that
// contains the macro cannot cause an endless loop.
std::string ReplaceNoCase(const std::string& s, const std::string& macro, const std::string& value) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '$' && StartsWithNoCase(s, i, macro)) {
      out += value;
      i += macro.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// A lone "/" is kept, so the file system's root does not become an empty string.
std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Record texts are code-page bytes; paths are UTF-8 with "/".
std::string Text(const std::string& field) {
  bool ascii = std::all_of(field.begin(), field.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  std::string s = ascii ? field : wp::FromCodePage(field, CP_GBK);
  // Must come after the decoding: the second byte of a GBK character can be 0x5C, the code of "\",
  // and replacing it earlier would corrupt the character.
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string Slashed(const std::string& path) {
  std::string s = path;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace

// With installRoot "/opt/u/", "$system$\a.dll" becomes "/opt/u/Ostrel/Win/System/a.dll". The
// closing "$" is part of each macro, so "$PROGRAM$" cannot match the start of "$PROGRAMFILE$".
std::string ExpandPathMacros(const std::string& path, const UpdatePathContext& c) {
  std::string root = WithoutTrailingSlash(c.installRoot);
  std::string s = Slashed(path);
  s = ReplaceNoCase(s, "$PROGRAMFILE$", root + "/Ostrel");
  s = ReplaceNoCase(s, "$SYSTEM$", root + "/Ostrel/Win/System");
  s = ReplaceNoCase(s, "$WINDOWS$", root + "/Ostrel/Win");
  s = ReplaceNoCase(s, "$DESKTOP$", WithoutTrailingSlash(c.desktop));
  s = ReplaceNoCase(s, "$PROGRAM$", WithoutTrailingSlash(c.programs));
  return s;
}

// An empty root simply removes the macro: "$ROOT$\bin" becomes "/bin", an absolute path that the
// later folder checks have to judge.
std::string ExpandRoot(const std::string& path, const std::string& root) {
  return ReplaceNoCase(Slashed(path), "$ROOT$", root.empty() ? root : WithoutTrailingSlash(Slashed(root)));
}

// The number is written as signed, so 4294967295 appears as "-1".
std::string ExpandPersonId(const std::string& path, uint32_t userNumber) {
  return ReplaceNoCase(path, "$PERSONID$", std::to_string(int32_t(userNumber)));
}

namespace {

// An absolute path without "." or ".." components (empty ones are fine).
bool IsCleanAbsolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t at = 1; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    size_t n = slash - at;
    // Only whole components count: "/a/../b" is rejected, "/a/..b" is accepted.
    if ((n == 1 && path[at] == '.') || (n == 2 && path[at] == '.' && path[at + 1] == '.')) return false;
    at = slash + 1;
  }
  return true;
}

// Runs of "/" as one: "a//b" names "a/b", and no check may be passed by
// doubling a separator.
std::string SingleSlashes(const std::string& path) {
  std::string out;
  for (char ch : path)
    if (ch != '/' || out.empty() || out.back() != '/') out += ch;
  return out;
}

}  // namespace

bool PathIsInside(const std::string& anyPath, const std::string& anyFolder) {
  const std::string path = SingleSlashes(anyPath), folder = SingleSlashes(anyFolder);
  if (!IsCleanAbsolute(path) || !IsCleanAbsolute(folder)) return false;
  size_t n = folder.size();
  while (n > 1 && folder[n - 1] == '/') --n;
  if (path.compare(0, n, folder, 0, n) != 0) return false;
  // The prefix must end at a component boundary: for the folder "/opt/app", "/opt/app/x" is inside
  // and "/opt/apple" is not. n is 1 only for "/", which contains every absolute path.
  return path.size() == n || path[n] == '/' || n == 1;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string LowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return s;
}

}  // namespace

std::string RefusalText(const std::string& path, const std::string& why) { return "拒绝“" + path + "”：" + why; }

std::string TargetRefusal(const std::string& target, const std::string& installRoot, const std::string& ownFolder) {
  if (!PathIsInside(target, installRoot) && (ownFolder.empty() || !PathIsInside(target, ownFolder)))
    return "不在安装目录内";
  // The installer's own folders, in whatever case the list writes them.
  std::string root = WithoutTrailingSlash(installRoot);
  // Both sides are lowered, so "/opt/u/BACKUP/x" is refused as well. This also applies to a target
  // that was accepted through ownFolder.
  if (PathIsInside(LowerAscii(target), LowerAscii(root + "/Backup"))) return "在备份目录(Backup)内";
  if (PathIsInside(LowerAscii(target), LowerAscii(root + "/__upkeeper_temp"))) return "在临时目录(__upkeeper_temp)内";
  return std::string();
}

bool CheckListPaths(const UpdateList& list, const UpdatePathContext& c, std::string* reason) {
  auto fail = [&](const std::string& path, const std::string& why) {
    if (reason) *reason = RefusalText(path, why);
    return false;
  };
  // Indexed once: a list has thousands of files and few products.
  std::unordered_map<uint32_t, uint32_t> productOfModule;
  // emplace keeps the first entry, so a module listed twice belongs to the product of its first
  // record; the product map below behaves the same way.
  for (const UpdateModuleRecord& m : list.modules) productOfModule.emplace(m.module, m.product);
  std::unordered_map<uint32_t, std::string> folderOfProduct;
  for (const UpdateProductRecord& p : list.products) folderOfProduct.emplace(p.product, Text(p.installFolder));
  auto ownFolder = [&](uint32_t product) -> const std::string& {
    // The function returns a reference, so the empty result has to outlive the call.
    static const std::string none;
    auto it = folderOfProduct.find(product);
    return it == folderOfProduct.end() ? none : it->second;
  };
  // Product 999 may live in a folder of its own; every other product in
  // the installation.
  auto refusal = [&](const std::string& path, uint32_t product) {
    // For other products the empty folder switches off TargetRefusal's second alternative, leaving
    // the installation as the only place allowed.
    return TargetRefusal(path, c.installRoot, product == 999 ? ownFolder(product) : std::string());
  };
  for (const UpdateProductRecord& p : list.products)
    if (p.product != 999 && !p.installFolder.empty() && !PathIsInside(Text(p.installFolder), c.installRoot))
      return fail(Text(p.installFolder), "产品“" + Text(p.displayName) + "”的安装目录不在安装目录内");
  for (const UpdateFileRecord& f : list.files) {
    auto m = productOfModule.find(f.module);
    uint32_t product = m == productOfModule.end() ? 0 : m->second;
    // "$PERSONID$" goes last, so it is also replaced when the product's install folder brought it
    // in. Fixed macros inside that folder are not expanded, because their step has already run.
    std::string folder = ExpandPersonId(ExpandRoot(ExpandPathMacros(Text(f.folder), c), ownFolder(product)), c.userNumber);
    std::string name = Text(f.name);
    std::string path = Joined(folder, name);
    // Tested before the folder, so that the folder check below can leave the name out: a plain
    // name cannot lead out of its folder.
    if (!IsPlainName(name)) return fail(path, "文件名不正确");
    if (std::string why = refusal(folder, product); !why.empty()) return fail(path, "目标" + why);
  }
  for (const UpdateCleanupRecord& r : list.cleanups) {
    std::string folder =
        ExpandPersonId(ExpandRoot(ExpandPathMacros(Text(r.folder), c), ownFolder(r.product)), c.userNumber);
    if (std::string why = refusal(folder, r.product); !why.empty()) return fail(folder, "清理目录" + why);
  }
  for (const UpdateShortcutRecord& s : list.shortcuts) {
    // Only the fixed macros apply to shortcuts. A folder starting with "$ROOT$" keeps that text,
    // is therefore not absolute, and is refused below.
    std::string folder = ExpandPathMacros(Text(s.folder), c);
    std::string path = Joined(folder, Text(s.name));
    if (!PathIsInside(folder, c.desktop) && !PathIsInside(folder, c.programs))
      return fail(path, "快捷方式不在桌面或程序菜单内");
    if (!IsPlainName(Text(s.name))) return fail(path, "快捷方式名不正确");
  }
  return true;
}

// An exact match wins, because a folder is listed only when the name as written does not exist. If
// several entries differ only in case, the first one the iterator yields is taken, and that order
// is unspecified.
std::string ResolveExistingCase(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty() || path[0] != '/') return path;
  std::string resolved;
  size_t at = 1;
  bool searching = true;
  // The "<=" gives a trailing slash its own empty component, so "/a/" comes back as "/a/" and not
  // "/a".
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string name = path.substr(at, slash - at);
    std::string folder = resolved.empty() ? "/" : resolved;
    if (searching && !name.empty() && name != "." && name != "..") {
      std::error_code ec;
      if (!fs::exists(folder + "/" + name, ec)) {
        bool found = false;
        // The error-code overloads make an unreadable or missing folder end the loop without an
        // exception; it then counts as not found.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
          std::string entry = it->path().filename().string();
          if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
            name = entry;
            found = true;
            break;
          }
        }
        // Nothing can exist below a missing component, so the rest is copied without touching the
        // disk.
        searching = found;
      }
    }
    resolved += "/" + name;
    at = slash + 1;
  }
  return resolved;
}
