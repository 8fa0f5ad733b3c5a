#include "profile_ini.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "text_codec.h"
#include "user_folders.h"

namespace {

std::mutex g_mu;

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The file as UTF-8 lines. Each line read keeps its bytes and its line
// end, and a line that no write touched is written back with them: bytes
// that are not code page 936 (a file saved by an editor in another
// encoding) survive a write of some other key, and a file keeps the line
// ends it has. A new line ends as the file's first line does; in a new
// file with a line feed, the line end of this system.
struct IniText {
  std::vector<std::string> lines;
  std::vector<std::optional<std::string>> bytes;  // as read; empty once changed
  std::vector<std::string> ends;
  std::string newEnd = "\n";

  static IniText Load(const char* file) {
    IniText t;
    std::string all;
    if (!wp::ReadWholeFile(file, all)) return t;
    // A line feed is never the second byte of a double-byte character.
    size_t start = 0;
    bool first = true;
    while (start < all.size()) {
      size_t nl = all.find('\n', start);
      std::string line = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      std::string end = nl == std::string::npos ? "" : "\n";
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        end = "\r" + end;
      }
      if (first && !end.empty()) {
        t.newEnd = end == "\r" ? "\r\n" : end;
        first = false;
      }
      t.lines.push_back(wp::FromCodePage(line, CP_GBK));
      t.bytes.emplace_back(std::move(line));
      t.ends.push_back(std::move(end));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return t;
  }

  bool Save(const char* file) const {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      out += bytes[i] ? *bytes[i] : wp::ToCodePage(lines[i], CP_GBK);
      // The last line ends too, so that a line added later starts a line.
      out += ends[i].empty() || ends[i] == "\r" ? newEnd : ends[i];
    }
    return wp::ReplaceFileAtomically(file, out);
  }

  void Erase(size_t from, size_t to) {
    lines.erase(lines.begin() + long(from), lines.begin() + long(to));
    bytes.erase(bytes.begin() + long(from), bytes.begin() + long(to));
    ends.erase(ends.begin() + long(from), ends.begin() + long(to));
  }
  void Insert(size_t at, std::string line) {
    lines.insert(lines.begin() + long(at), std::move(line));
    bytes.insert(bytes.begin() + long(at), std::nullopt);
    ends.insert(ends.begin() + long(at), newEnd);
  }
  void Append(std::string line) { Insert(lines.size(), std::move(line)); }
  void Set(size_t at, std::string line) {
    lines[at] = std::move(line);
    bytes[at].reset();
  }

  static std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  }

  static bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
  }

  // Index of the section header, or -1; its lines run to end().
  int FindSection(const char* name, size_t& end) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      auto s = SectionName(lines[i]);
      if (!s || !SameNoCase(*s, name)) continue;
      end = i + 1;
      while (end < lines.size() && !SectionName(lines[end])) ++end;
      return int(i);
    }
    return -1;
  }

  int FindKey(size_t from, size_t end, const char* key) const {
    std::string k, v;
    for (size_t i = from; i < end; ++i)
      if (KeyOf(lines[i], k, v) && SameNoCase(k, key)) return int(i);
    return -1;
  }
};

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* file) {
  IniText t = IniText::Load(file);
  size_t end;
  int s = t.FindSection(section, end);
  if (s < 0) return std::nullopt;
  int k = t.FindKey(size_t(s) + 1, end, key);
  if (k < 0) return std::nullopt;
  std::string name, value;
  IniText::KeyOf(t.lines[size_t(k)], name, value);
  return Unquote(value);
}

// Copies text into the buffer without splitting a character. The length
// limit applies to the text as the file holds it (code page 936), then to
// its UTF-8 form in the buffer.
DWORD CopyOut(const std::string& utf8, char* buffer, DWORD size) {
  std::string text = wp::FromCodePage(wp::TruncateBytes(wp::ToCodePage(utf8, CP_GBK), size - 1, CP_GBK), CP_GBK);
  size_t n = wp::CharBoundary(text, size - 1, CP_UTF8);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return DWORD(n);
}

// Zero-separated list, ended by one more zero; cut to whole names.
DWORD CopyList(const std::vector<std::string>& names, char* buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (const auto& name : names) {
    size_t room = size - 2 - pos;  // keep two for the terminators
    size_t n = wp::CharBoundary(name, room, CP_UTF8);
    std::memcpy(buffer + pos, name.data(), n);
    pos += n;
    buffer[pos++] = '\0';
    if (n < name.size()) {
      buffer[pos] = '\0';
      return size - 2;
    }
    if (pos >= size - 1) break;
  }
  buffer[pos] = '\0';
  return DWORD(pos);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* file) {
  if (!buffer || size == 0 || !file) return 0;
  std::lock_guard lock(g_mu);
  if (!section || !key) {
    IniText t = IniText::Load(file);
    std::vector<std::string> names;
    size_t end = t.lines.size();
    size_t from = 0;
    if (section) {
      int s = t.FindSection(section, end);
      if (s < 0) end = 0;
      from = size_t(s + 1);
    }
    std::string k, v;
    for (size_t i = from; i < end; ++i) {
      if (!section) {
        if (auto s = IniText::SectionName(t.lines[i])) names.push_back(*s);
      } else if (IniText::KeyOf(t.lines[i], k, v)) {
        names.push_back(k);
      }
    }
    return CopyList(names, buffer, size);
  }
  auto found = Lookup(section, key, file);
  if (found) return CopyOut(*found, buffer, size);
  // The default loses its trailing blanks.
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return CopyOut(def, buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  if (!section || !key || !file) return UINT(defaultValue);
  std::optional<std::string> found;
  {
    std::lock_guard lock(g_mu);
    found = Lookup(section, key, file);
  }
  if (!found) return UINT(defaultValue);
  const std::string& v = *found;
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  unsigned base = 10;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  uint32_t value = 0;
  for (; i < v.size(); ++i) {
    char c = v[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else break;
    value = value * base + d;
  }
  return negative ? UINT(0u - value) : UINT(value);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !file) return FALSE;
  std::lock_guard lock(g_mu);
  IniText t = IniText::Load(file);
  size_t end;
  int s = t.FindSection(section, end);
  if (!key) {
    if (s < 0) return TRUE;
    t.Erase(size_t(s), end);
    return t.Save(file) ? TRUE : FALSE;
  }
  if (s < 0) {
    if (!value) return TRUE;
    if (!t.lines.empty() && !Trim(t.lines.back()).empty()) t.Append(std::string());
    t.Append(std::string("[") + section + "]");
    t.Append(std::string(key) + "=" + value);
    return t.Save(file) ? TRUE : FALSE;
  }
  int k = t.FindKey(size_t(s) + 1, end, key);
  if (!value) {
    if (k < 0) return TRUE;
    t.Erase(size_t(k), size_t(k) + 1);
  } else if (k >= 0) {
    std::string name, old;
    IniText::KeyOf(t.lines[size_t(k)], name, old);
    t.Set(size_t(k), name + "=" + value);
  } else {
    // After the section's last non-empty line.
    size_t at = end;
    while (at > size_t(s) + 1 && Trim(t.lines[at - 1]).empty()) --at;
    t.Insert(at, std::string(key) + "=" + value);
  }
  return t.Save(file) ? TRUE : FALSE;
}
