/*
 * Wraps POSIX path and file calls in Windows-style functions and a few std::string helpers. The
 * string helpers return an empty result on failure, while the file calls return FALSE and leave a
 * reason in the last error, translated from errno. The current folder belongs to the whole
 * process, so changing it affects relative paths in every thread.
 */
#include "paths.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "messages.h"
#include "user_folders.h"

namespace wp {

std::optional<std::string> SafeJoin(std::string_view folder, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
  // "C:name" means another drive on the original platform.
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::string out(folder);
  // "/a" and "/a/" both give "/a/b" for "b"; an empty folder gives plain "b", relative to the
  // current folder.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

HMODULE ProgramModuleHandle() {
  // Any unique address will do.
  static char tag;
  return &tag;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  std::string p(path, n);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string WorkFolder() {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return std::string();
  std::string p = path;
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

bool SetWorkFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

}  // namespace wp

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string path;
  // The program's handle is only the address of a tag, not a loader handle, so it must be caught
  // before dlinfo.
  if (!module || module == wp::ProgramModuleHandle()) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    // readlink writes no terminating NUL, so the length comes from its result.
    path.assign(exe, size_t(n));
  } else {
    // A handle from LoadLibrary: ask the loader which file it came from.
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
    path = map->l_name;
  }
  // One byte is kept for the NUL: "/a/bcd" with size 5 becomes "/a/b", returns 4 and sets the last
  // error.
  size_t n = std::min(path.size(), size_t(size - 1));
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  if (n < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return DWORD(n);
}

BOOL SetCurrentDirectory(const char* path) { return path && chdir(path) == 0 ? TRUE : FALSE; }

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return 0;
  DWORD need = DWORD(std::strlen(path));
  // For "/tmp", size 4 returns 5, the room needed with the NUL, and leaves the buffer alone; size
  // 5 copies and returns 4.
  if (!buffer || size <= need) return need + 1;
  std::memcpy(buffer, path, need + 1);
  return need;
}

namespace {

// The path without one trailing "/" (the root stays "/").
std::string FolderPath(const char* path) {
  std::string p = path ? path : "";
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

DWORD ErrorOfErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

int EnsureDirectory(const char* path) {
  std::string p = FolderPath(path);
  if (p.empty()) return 0;
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  // The result rests on a fresh look, not on ec, so a folder that already existed or that another
  // process just made counts as success.
  return DirectoryExists(p.c_str()) ? 1 : 0;
}

bool FileExists(const char* path) {
  struct stat st;
  // stat follows links, so a link whose target is gone does not exist here.
  return path && *path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const char* path) {
  std::string p = FolderPath(path);
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

BOOL DeleteFile(const char* path) {
  struct stat st;
  // lstat looks at the link itself: a link to a folder is removed as a link, and a dangling one
  // can still be deleted.
  if (!path || lstat(path, &st) != 0) {
    SetLastError(path ? ErrorOfErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFile(const char* from, const char* to, BOOL failIfExists) {
  if (!from || !to || !*to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (stat(from, &st) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat target;
  // lstat makes even a dangling link at the target count as existing.
  if (failIfExists && lstat(to, &target) == 0) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  std::string bytes;
  if (!wp::ReadWholeFile(from, bytes)) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
  // drops the file type.
  if (!wp::ReplaceFileAtomically(to, bytes, st.st_mode & 07777) || chmod(to, st.st_mode & 07777) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  return TRUE;
}
