/*
 * Carries out the string operations on the bytes of one std::string, and the linear searches of
 * the string array. Positions and lengths count bytes, not characters. Left, Right, Mid and Insert
 * clamp their arguments into range, whereas Find answers -1 and Delete does nothing when the
 * position is outside the text. Case folding and blank tests use fixed ASCII sets, so the process
 * locale has no influence.
 */
#include "sp_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

// Null compares as empty text, and the sign of strcmp is reduced to exactly -1, 0 or 1.
int CSPString::Compare(const char* s) const {
  int r = std::strcmp(s_.c_str(), s ? s : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CSPString::CompareNoCase(const char* s) const {
  if (!s) s = "";
  const unsigned char* a = reinterpret_cast<const unsigned char*>(s_.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
  for (;; ++a, ++b) {
    // Bytes are compared unsigned, so values from 0x80 up sort after ASCII. A terminator is the
    // lowest value, which puts "ab" before "ABC" and ends the loop in time.
    unsigned char ca = static_cast<unsigned char>(AsciiUpper(char(*a)));
    unsigned char cb = static_cast<unsigned char>(AsciiUpper(char(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

CSPString CSPString::Left(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CSPString(s_.substr(0, size_t(n)));
}

CSPString CSPString::Right(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CSPString(s_.substr(s_.size() - size_t(n)));
}

CSPString CSPString::Mid(int first, int n) const {
  first = std::clamp(first, 0, GetLength());
  int avail = GetLength() - first;
  // A negative n means the rest of the text; "abcdef" with first 4 and n 5 has 2 bytes available
  // and gives "ef".
  if (n < 0 || n > avail) n = avail;
  return CSPString(s_.substr(size_t(first), size_t(n)));
}

int CSPString::Find(char c, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(c, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CSPString::Find(const char* sub, int start) const {
  // A start equal to the length is allowed: an empty sub is found there, other text is not.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CSPString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : int(p);
}

void CSPString::MakeUpper() {
  for (char& c : s_) c = AsciiUpper(c);
}

void CSPString::MakeLower() {
  for (char& c : s_) c = AsciiLower(c);
}

void CSPString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsBlank(s_[i])) ++i;
  s_.erase(0, i);
}

void CSPString::TrimRight() {
  size_t n = s_.size();
  while (n > 0 && IsBlank(s_[n - 1])) --n;
  s_.resize(n);
}

int CSPString::Replace(const char* from, const char* to) {
  // An empty search text would match at every position without end, so it is refused.
  if (!from || !*from) return 0;
  std::string f(from), t(to ? to : "");
  int count = 0;
  size_t p = 0;
  while ((p = s_.find(f, p)) != std::string::npos) {
    s_.replace(p, f.size(), t);
    // Stepping over the inserted text keeps it from being matched again: replacing "a" by "aa" in
    // "aba" gives "aabaa" and returns 2.
    p += t.size();
    ++count;
  }
  return count;
}

int CSPString::Remove(char c) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return int(before - s_.size());
}

int CSPString::Insert(int index, const char* s) {
  index = std::clamp(index, 0, GetLength());
  s_.insert(size_t(index), s ? s : "");
  return GetLength();
}

int CSPString::Delete(int index, int count) {
  // A count running past the end removes up to the end; the new length is returned whether or not
  // something was removed.
  if (index >= 0 && index < GetLength() && count > 0) s_.erase(size_t(index), size_t(count));
  return GetLength();
}

void CSPString::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CSPString::FormatV(const char* fmt, va_list args) {
  if (!fmt) {
    s_.clear();
    return;
  }
  va_list copy;
  // The first pass uses up the list it reads, so it works on a copy and leaves args for a second
  // pass.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  // The result n excludes the terminator, so 255 bytes still fit in the small buffer and 256 need
  // the larger one.
  if (size_t(n) < sizeof small) {
    s_.assign(small, size_t(n));
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, args);
  big.resize(size_t(n));
  // The text is built outside s_ and stored last, so an argument may point into this string's own
  // text.
  s_ = std::move(big);
}

// The field count is the number of separators plus one: "a,,b" gives "a", "" and "b", and an empty
// string gives one empty field.
std::vector<CSPString> CSPString::Split(char sep) const {
  std::vector<CSPString> out;
  size_t start = 0;
  for (;;) {
    size_t p = s_.find(sep, start);
    if (p == std::string::npos) {
      out.emplace_back(s_.substr(start));
      return out;
    }
    out.emplace_back(s_.substr(start, p - start));
    start = p + 1;
  }
}

// A null s counts as empty text and finds the first empty element.
int CSPStringArray::Find(const char* s) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == s) return int(i);
  return -1;
}

int CSPStringArray::FindNoCase(const char* s) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].CompareNoCase(s) == 0) return int(i);
  return -1;
}
