/*
 * Turns a record into the date and body text that a dialog can show. ReadMineBody gets its path
 * from MineBodyPath, which checks the stored name part by part, and gives nothing at the first
 * step that fails.
 */
#include "info_mine_items.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "paths.h"
#include "text_codec.h"

bool IsListedMineDate(uint32_t date) { return date > 19801230u && date <= 99999999u; }

std::string MineDateText(uint32_t date) {
  char text[64];
  // 20240305 splits into 2024, 202403 % 100 = 3 and 5.
  std::snprintf(text, sizeof text, "%u年%u月%u日", date / 10000, date / 100 % 100, date % 100);
  return text;
}

std::optional<std::string> MineBodyPath(const std::string& folder, const char* name) {
  const std::string_view raw = wp::FieldText(name, kMineFileNameSize);
  if (raw.empty()) return std::nullopt;
  // A name such as "C:news" has no separator, so the split below would see it as one plain part.
  if (raw.size() >= 2 && raw[1] == ':') return std::nullopt;
  std::string path = folder;
  if (!path.empty() && path.back() == '/') path.pop_back();
  size_t start = 0;
  while (true) {
    const size_t end = raw.find_first_of("/\\", start);
    const std::string_view part = raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty first part is an absolute name; SafeJoin refuses ".", ".."
    // and empty parts.
    std::optional<std::string> joined = wp::SafeJoin(path, part);
    if (!joined) return std::nullopt;
    path = std::move(*joined);
    if (end == std::string_view::npos) break;
    // After a trailing separator the next part is empty, so "news/" is refused as well.
    start = end + 1;
  }
  return path;
}

std::optional<std::string> ReadMineBody(const std::string& folder, const MineRecord& record) {
  if (record.m_dwBodyLength == 0) return std::nullopt;
  const std::optional<std::string> path = MineBodyPath(folder, record.m_szFileName);
  if (!path) return std::nullopt;
  std::FILE* file = std::fopen(path->c_str(), "rb");
  if (!file) return std::nullopt;
  std::optional<std::string> body;
  // The length is checked against the file before anything is allocated.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    // Widened before adding: in 32 bits a large offset plus the length could wrap to a small sum
    // and pass the size check.
    const uint64_t end = uint64_t(record.m_dwBodyOffset) + record.m_dwBodyLength;
    // The position is read back because the offset is cast to long, which has 32 bits on Windows.
    if (size >= 0 && end <= uint64_t(size) && std::fseek(file, long(record.m_dwBodyOffset), SEEK_SET) == 0 &&
        std::ftell(file) == long(record.m_dwBodyOffset)) {
      std::string bytes(record.m_dwBodyLength, '\0');
      if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) body = wp::FromCodePage(bytes);
    }
  }
  std::fclose(file);
  return body;
}
