/*
 * Gathers independent helpers for files, digests, the registry and keyboard codes; they share no
 * state. The registry functions build on one another: UnregisterShellFileTypes hands full key
 * paths to DeleteEmptyKeyChain, which climbs from the deepest key upwards. Md5Hex wraps
 * Md5HexDigest and supplies the terminated buffer it needs.
 */
#include "app_helpers.h"

#include <glob.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "md5.h"
#include "registry.h"

BOOL CreateDirectoryChain(const std::string& path) { return EnsureDirectory(path.c_str()) ? TRUE : FALSE; }

int32_t GetFileLength(const std::string& pathOrPattern) {
  glob_t found{};
  int32_t length = -1;
  // Matches come unsorted, so with several files the pattern yields the size of whichever the
  // folder lists first. Folders and entries that stat cannot read are passed over.
  if (glob(pathOrPattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat st;
      if (stat(found.gl_pathv[i], &st) == 0 && !S_ISDIR(st.st_mode)) {
        length = int32_t(st.st_size);
        break;
      }
    }
  }
  globfree(&found);
  return length;
}

void Md5HexDigest(const void* data, size_t length, char* out) {
  uint8_t digest[16];
  Md5Digest(static_cast<const uint8_t*>(data), int(length), digest);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // High half first: the byte 0xAF becomes "af".
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
}

std::string Md5Hex(const std::string& bytes) {
  char out[33] = {};
  Md5HexDigest(bytes.data(), bytes.size(), out);
  return out;
}

BOOL WriteRegistryString(const char* company, const char* product, const char* section, const char* valueName,
                         const char* text) {
  if (!section || !valueName || !text) return FALSE;
  std::string path = "Software";
  for (const char* part : {company, product, section}) {
    // Null or empty parts are skipped without a doubled backslash: company "A", product "" and
    // section "S" give Software\A\S.
    if (part && *part) path += std::string("\\") + part;
  }
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  LONG rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          DWORD(std::char_traits<char>::length(text) + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

BOOL DeleteEmptyKeyChain(const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty()) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) break;
    DWORD subKeys = 0;
    LONG rc = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    RegCloseKey(key);
    // Sub-keys alone hold a key back; one that still has values is deleted with them. A key that
    // cannot be opened ends the walk before its parents are tried.
    if (rc != ERROR_SUCCESS || subKeys > 0) break;
    if (RegDeleteKey(HKEY_CLASSES_ROOT, path.c_str()) != ERROR_SUCCESS) break;
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) break;
    path.resize(cut);
  }
  return TRUE;
}

void UnregisterShellFileTypes() {
  const std::string type = kDocumentTypeId;
  // With all four present, the first three calls stop at a parent that still has other sub-keys;
  // the printto call then clears shell and the type itself.
  for (const char* sub : {"\\DefaultIcon", "\\shell\\open\\command", "\\shell\\print\\command",
                          "\\shell\\printto\\command"}) {
    DeleteEmptyKeyChain(type + sub);
  }
  // The extension goes only while it still names this type (or nothing).
  const std::string ext = kDocumentExtension;
  HKEY key = nullptr;
  bool ours = true;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ext.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[260] = {};
    // One byte less than the buffer keeps a final zero, even for a value stored without a
    // terminator.
    DWORD kind = 0, size = sizeof(value) - 1;
    if (RegQueryValueEx(key, "", nullptr, &kind, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        kind == REG_SZ && value[0] && type != value) {
      ours = false;
    }
    RegCloseKey(key);
  }
  if (ours) {
    // This call also removes the extension when ShellNew was its last sub-key. The next one serves
    // an extension without ShellNew, where this call ends at once.
    DeleteEmptyKeyChain(ext + "\\ShellNew");
    DeleteEmptyKeyChain(ext);
  }
}

UINT ShortcutCommandId(int code, bool activeViewIsKLine) {
  struct Row {
    int code;
    UINT command;
  };
  static constexpr Row kRows[] = {
      {1, 34562},  {2, 32783},  {3, 34537},  {4, 34541},  {6, 34521},  {7, 32785},  {10, 34588},
      {26, 34525}, {27, 34526}, {28, 34528}, {29, 34529}, {30, 34527}, {31, 34530}, {32, 34713},
      {34, 34551}, {35, 34552}, {36, 34905}, {37, 34907},
  };
  // Code 5 and the two runs are answered before the table, so a row for them would never be
  // reached. Code 13 gives 32939 and code 20 gives 34548; 8, 9, 23 to 25 and 33 end at 0.
  if (code == 5) return activeViewIsKLine ? 32784 : 32786;
  if (code >= 11 && code <= 16) return UINT(32937 + (code - 11));
  if (code >= 17 && code <= 22) return UINT(34545 + (code - 17));
  for (const Row& r : kRows) {
    if (r.code == code) return r.command;
  }
  return 0;
}
