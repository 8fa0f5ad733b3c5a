/*
 * Patterns are converted here between a fixed little-endian record and PatternCondition values,
 * and their names to file paths and back. An empty string carries failure along: without a plug-in
 * folder PatternFolderOf gives "", PatternPathOf then gives "" too, and reading and writing refuse
 * an empty path. Callers can therefore chain these calls without a check between them.
 */
#include "pattern_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "atomic_file.h"
#include "byte_io.h"
#include "file_list.h"
#include "paths.h"

const char kBadPatternNameText[] = "定式名称不能包含“/”或“\\”，请重新输入！";

namespace {
constexpr char kExtension[] = ".for";
constexpr size_t kConditionSize = 12;
}  // namespace

PatternRecord DecodePatternRecord(const uint8_t* bytes, size_t size) {
  // Starting from zeros makes a short file decode as unchecked conditions: 24 bytes fill the first
  // two, and the other six stay 0.
  uint8_t whole[PatternRecord::kSize] = {};
  if (bytes) std::memcpy(whole, bytes, std::min(size, PatternRecord::kSize));
  PatternRecord r;
  for (int i = 0; i < kPatternConditionCount; ++i) {
    // Condition 3, for example, starts at byte 36, with min at 40 and max at 44.
    const uint8_t* at = whole + size_t(i) * kConditionSize;
    r.conditions[i].enabled = int32_t(quill::LoadU32LE(at));
    const uint32_t lo = quill::LoadU32LE(at + 4), hi = quill::LoadU32LE(at + 8);
    // Copies the bit pattern; an assignment would convert the integer's value, turning 0x3F800000
    // into about 1.07e9 instead of 1.0.
    std::memcpy(&r.conditions[i].min, &lo, 4);
    std::memcpy(&r.conditions[i].max, &hi, 4);
  }
  return r;
}

std::string EncodePatternRecord(const PatternRecord& record) {
  std::string bytes(PatternRecord::kSize, '\0');
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  for (int i = 0; i < kPatternConditionCount; ++i) {
    uint8_t* at = out + size_t(i) * kConditionSize;
    uint32_t lo, hi;
    std::memcpy(&lo, &record.conditions[i].min, 4);
    std::memcpy(&hi, &record.conditions[i].max, 4);
    quill::StoreU32LE(at, uint32_t(record.conditions[i].enabled));
    quill::StoreU32LE(at + 4, lo);
    quill::StoreU32LE(at + 8, hi);
  }
  return bytes;
}

bool IsValidPatternName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // As a signed char, the bytes of UTF-8 characters would be negative and fail the test against
    // 0x20.
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
  });
}

std::string PatternFolderOf(const std::string& pluginFolder) {
  std::string folder = pluginFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without a plug-in folder the pattern folder would land at the root.
  if (folder.empty()) return {};
  // The root is handled apart to avoid "//HLPool"; "/opt/x//" has lost its trailing slashes by now
  // and gives "/opt/x/HLPool".
  return folder == "/" ? "/HLPool" : folder + "/HLPool";
}

std::string PatternPathOf(const std::string& folder, const std::string& name) {
  if (folder.empty() || !IsValidPatternName(name)) return {};
  return folder + "/" + name + kExtension;
}

std::vector<std::string> ListPatternNames(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  for (std::string& file : wp::ListFilesWithExtension(folder, kExtension)) {
    // sizeof counts the terminating zero, so 5 - 1 = 4 characters go: "Ab.FOR" becomes "Ab".
    file.resize(file.size() - (sizeof kExtension - 1));
    names.push_back(std::move(file));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool SamePatternName(const std::string& a, const std::string& b) {
  // Names are UTF-8, whose multibyte sequences hold no ASCII bytes, so
  // folding ASCII letters compares whole characters.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Only A to Z are folded; all other bytes must be equal.
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool ReadPatternFile(const std::string& path, PatternRecord* record) {
  if (path.empty() || !record) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t bytes[PatternRecord::kSize] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  *record = DecodePatternRecord(bytes, n);
  return true;
}

bool WritePatternFile(const std::string& path, const PatternRecord& record) {
  if (path.empty()) return false;
  return stkfile::WriteFileAtomically(path, EncodePatternRecord(record));
}

bool FolderExists(const std::string& path) { return !path.empty() && DirectoryExists(path.c_str()); }

bool MakeDirectoryChain(const std::string& path) { return !path.empty() && EnsureDirectory(path.c_str()) == 1; }
