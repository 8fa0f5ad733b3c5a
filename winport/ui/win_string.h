// The framework's string: UTF-8 text inside the program (code-page text is
// converted at the boundary by the one codec of winport). Positions and
// lengths count bytes, as the narrow original did; case changes and
// comparisons without case touch ASCII letters only, so no multi-byte
// character is ever split or altered by them.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "ui_types.h"
#include "winport_ui_export.h"

class WINPORT_UI_API CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}
  CString(const char* s, int n) : s_(s && n > 0 ? std::string(s, size_t(n)) : std::string()) {}
  CString(std::string s) : s_(std::move(s)) {}
  CString(std::string_view s) : s_(s) {}
  explicit CString(char c, int repeat = 1) : s_(size_t(repeat < 0 ? 0 : repeat), c) {}

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return i >= 0 && i < GetLength() ? s_[size_t(i)] : '\0'; }
  void SetAt(int i, char c) {
    if (i >= 0 && i < GetLength()) s_[size_t(i)] = c;
  }
  char operator[](int i) const { return GetAt(i); }

  operator const char*() const { return s_.c_str(); }
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }

  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator=(std::string s) {
    s_ = std::move(s);
    return *this;
  }
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(const char* s) {
    if (s) s_ += s;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char c) { return CString(a.s_ + c); }

  // Byte-wise; the case of ASCII letters ignored by the NoCase forms.
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  CString Left(int n) const;
  CString Right(int n) const;
  CString Mid(int first, int n = -1) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;
  // The next token after start, moving start past it; start -1 at the end.
  CString Tokenize(const char* delimiters, int& start) const;

  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  int FindOneOf(const char* set) const;

  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char c);
  int Insert(int index, char c);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  CString& TrimLeft(const char* set);
  CString& TrimRight(const char* set);
  CString& Trim(const char* set);
  CString& TrimLeft(char c);
  CString& TrimRight(char c);

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  void Append(const char* s, int n) {
    if (s && n > 0) s_.append(s, size_t(n));
  }

  // Direct access to the bytes: GetBuffer makes room for at least n bytes
  // (plus the terminator); ReleaseBuffer(-1) takes the length up to the
  // first zero byte.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // A string of the resource table of the running program (see resources.h).
  BOOL LoadString(UINT id);

 private:
  std::string s_;
};

using CStringA = CString;
