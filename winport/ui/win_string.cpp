/*
 * Implements a byte string class over the std::string member s_, with int positions and -1 for
 * "not found". Extraction methods such as Left, Mid and Tokenize leave s_ alone and return new
 * strings, while the editing methods change it in place and return either a count, the new length
 * or the object for chaining. Formatting goes through FormatV. GetBuffer and GetBufferSetLength
 * expose the raw storage, and ReleaseBuffer then brings the length back in line with what was
 * written there.
 */
#include "win_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources.h"

namespace {

// Folds only A to Z, independent of locale; bytes above 0x7F pass through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// strchr also matches a set's terminator, so '\0' is ruled out first. A null set contains nothing.
bool InSet(char c, const char* set) { return set && c != '\0' && std::strchr(set, c) != nullptr; }

}  // namespace

int CString::Compare(const char* s) const {
  int r = std::strcmp(s_.c_str(), s ? s : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* s) const {
  const char* a = s_.c_str();
  const char* b = s ? s : "";
  for (;; ++a, ++b) {
    // The unsigned cast makes bytes above 0x7F sort after ASCII, whether or not plain char is
    // signed.
    unsigned char x = static_cast<unsigned char>(LowerAscii(*a));
    unsigned char y = static_cast<unsigned char>(LowerAscii(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

CString CString::Left(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CString(s_.substr(0, size_t(n)));
}

CString CString::Right(int n) const {
  n = std::clamp(n, 0, GetLength());
  return CString(s_.substr(s_.size() - size_t(n)));
}

CString CString::Mid(int first, int n) const {
  // Clamping keeps substr from throwing on a start past the end. On "hello", Mid(3, 10) has avail
  // 2 and yields "lo"; a negative n also takes the rest.
  first = std::clamp(first, 0, GetLength());
  int avail = GetLength() - first;
  if (n < 0 || n > avail) n = avail;
  return CString(s_.substr(size_t(first), size_t(n)));
}

CString CString::SpanIncluding(const char* set) const {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  return CString(s_.substr(0, i));
}

CString CString::SpanExcluding(const char* set) const {
  size_t i = 0;
  while (i < s_.size() && !InSet(s_[i], set)) ++i;
  return CString(s_.substr(0, i));
}

// Call repeatedly with the same start variable until it becomes -1; an empty result accompanies
// that. Runs of delimiters yield no empty tokens: "a,,b" split on "," gives "a" (start 2), "b"
// (start 4), then -1.
CString CString::Tokenize(const char* delimiters, int& start) const {
  if (start < 0) return CString();
  size_t i = size_t(start);
  while (i < s_.size() && InSet(s_[i], delimiters)) ++i;
  if (i >= s_.size()) {
    start = -1;
    return CString();
  }
  size_t j = i;
  while (j < s_.size() && !InSet(s_[j], delimiters)) ++j;
  start = int(j < s_.size() ? j + 1 : j);
  return CString(s_.substr(i, j - i));
}

int CString::Find(char c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = s_.find(c, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CString::Find(const char* sub, int start) const {
  // Unlike the char overload, start may equal the length, so an empty sub is found at the very
  // end.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : int(p);
}

int CString::FindOneOf(const char* set) const {
  if (!set) return -1;
  size_t p = s_.find_first_of(set);
  return p == std::string::npos ? -1 : int(p);
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (char& c : s_)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}

int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  std::string with = to ? to : "";
  size_t len = std::strlen(from);
  int n = 0;
  // Searching resumes after the inserted text, so a replacement containing from cannot loop: "a"
  // to "aa" turns "aba" into "aabaa" and returns 2.
  for (size_t p = s_.find(from); p != std::string::npos; p = s_.find(from, p + with.size())) {
    s_.replace(p, len, with);
    ++n;
  }
  return n;
}

int CString::Remove(char c) {
  size_t before = s_.size();
  // std::remove only moves the kept characters forward; erase cuts off the leftover tail.
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return int(before - s_.size());
}

int CString::Insert(int index, char c) {
  index = std::clamp(index, 0, GetLength());
  s_.insert(s_.begin() + index, c);
  return GetLength();
}

int CString::Insert(int index, const char* s) {
  index = std::clamp(index, 0, GetLength());
  if (s) s_.insert(size_t(index), s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // A negative index becomes 0 without reducing count, so Delete(-2, 3) removes the first three
  // characters.
  if (index < 0) index = 0;
  if (index < GetLength() && count > 0) s_.erase(size_t(index), size_t(count));
  return GetLength();
}

CString& CString::MakeUpper() {
  for (char& c : s_) c = UpperAscii(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_) c = LowerAscii(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(s_.begin(), s_.end());
  return *this;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && IsSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
  return *this;
}

// Trimming the right end first leaves TrimLeft fewer characters to shift.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(const char* set) {
  size_t i = 0;
  while (i < s_.size() && InSet(s_[i], set)) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight(const char* set) {
  while (!s_.empty() && InSet(s_.back(), set)) s_.pop_back();
  return *this;
}

CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft(char c) {
  const char set[2] = {c, 0};
  return TrimLeft(set);
}

CString& CString::TrimRight(char c) {
  const char set[2] = {c, 0};
  return TrimRight(set);
}

void CString::FormatV(const char* format, va_list args) {
  s_.clear();
  if (!format) return;
  va_list copy;
  // The measuring pass consumes its va_list, so it runs on a copy and args stays usable for the
  // writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  // One extra byte makes room for the terminator vsnprintf writes; the last resize drops it again.
  s_.resize(size_t(n) + 1);
  std::vsnprintf(s_.data(), s_.size(), format, args);
  s_.resize(size_t(n));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  // Formatting into a separate string keeps s_ intact meanwhile, so arguments may point into this
  // string's own text.
  CString more;
  va_list args;
  va_start(args, format);
  more.FormatV(format, args);
  va_end(args);
  s_ += more.s_;
}

char* CString::GetBuffer(int minLength) {
  // Growth counts toward the length at once: "abc" with minLength 10 has length 10, seven of them
  // zeros, until ReleaseBuffer trims it.
  if (minLength > GetLength()) s_.resize(size_t(minLength), '\0');
  return s_.data();
}

char* CString::GetBufferSetLength(int length) {
  s_.resize(size_t(std::max(length, 0)), '\0');
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  // A negative length means the text ends at the first zero byte. The min below lets this call
  // shrink the string but never grow it.
  if (newLength < 0) newLength = int(std::strlen(s_.c_str()));
  s_.resize(size_t(std::min(newLength, GetLength())));
}

BOOL CString::LoadString(UINT id) {
  const char* text = wp::ui::FindString(id);
  // An id without text leaves the current contents untouched.
  if (!text) return FALSE;
  s_ = text;
  return TRUE;
}
