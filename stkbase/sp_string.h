// The library's string and string array. Text is kept as the bytes it
// arrived in: code page 936 from records and files, UTF-8 for literals of
// this library until the winport codec takes over the conversion at the
// boundary. Comparisons and case changes touch ASCII letters only, so a
// double-byte character is never split or altered.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "sp_types.h"
#include "stkbase_export.h"

// A value string that owns its bytes in a std::string and offers int positions and lengths. Null
// char pointers are accepted as empty text by the constructors, assignment, appending and
// comparison. The single-argument constructors are implicit, so literals and std::string values
// can be passed where a CSPString is expected.
class STKBASE_API CSPString {
 public:
  CSPString() = default;
  CSPString(const char* s) : s_(s ? s : "") {}
  // Takes exactly n bytes, zero bytes included, without looking for a terminator, so s must have n
  // readable bytes. A negative n gives an empty string.
  CSPString(const char* s, int n) : s_(s ? std::string(s, size_t(n < 0 ? 0 : n)) : std::string()) {}
  CSPString(std::string s) : s_(std::move(s)) {}
  CSPString(std::string_view s) : s_(s) {}
  CSPString(char c, int repeat = 1) : s_(size_t(repeat < 0 ? 0 : repeat), c) {}

  int GetLength() const { return int(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return s_[size_t(i)]; }
  // No range check is made; i must lie from 0 to GetLength() - 1.
  void SetAt(int i, char c) { s_[size_t(i)] = c; }
  char operator[](int i) const { return s_[size_t(i)]; }

  // The pointer belongs to this string and holds until the text changes or the string is
  // destroyed. The conversion does not take place for variadic arguments, so pass c_str() to
  // Format.
  operator const char*() const { return s_.c_str(); }
  const char* c_str() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }

  CSPString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CSPString& operator+=(const CSPString& o) {
    s_ += o.s_;
    return *this;
  }
  CSPString& operator+=(const char* s) {
    if (s) s_ += s;
    return *this;
  }
  CSPString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CSPString operator+(const CSPString& a, const CSPString& b) { return CSPString(a.s_ + b.s_); }
  friend CSPString operator+(const CSPString& a, const char* b) { return CSPString(a.s_ + (b ? b : "")); }
  friend CSPString operator+(const char* a, const CSPString& b) { return CSPString((a ? a : "") + b.s_); }

  // Byte-wise comparison, and one that ignores the case of ASCII letters.
  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;
  // Compares whole lengths, so zero bytes inside the text count, while Compare stops at the first
  // one.
  friend bool operator==(const CSPString& a, const CSPString& b) { return a.s_ == b.s_; }
  // This overload matches a literal exactly, so the text is compared and not the addresses that
  // the conversion to const char* would offer.
  friend bool operator==(const CSPString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CSPString& a, const CSPString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CSPString& a, const char* b) { return !(a == b); }
  // A byte-wise order that lets strings be sorted or used as keys of ordered containers.
  friend bool operator<(const CSPString& a, const CSPString& b) { return a.s_ < b.s_; }

  CSPString Left(int n) const;
  CSPString Right(int n) const;
  CSPString Mid(int first, int n = -1) const;
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;

  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();
  // Trimming the right end first leaves fewer bytes to move when the left end is erased; the
  // result is the same in either order.
  void Trim() {
    TrimRight();
    TrimLeft();
  }
  int Replace(const char* from, const char* to);
  int Remove(char c);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);

  // The attribute lets the compiler check arguments against the format. It names positions 2 and 3
  // because the hidden object pointer counts as the first.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);

  // Splits at sep, keeping empty fields.
  std::vector<CSPString> Split(char sep) const;

 private:
  std::string s_;
};

// Owns copies of its strings in a vector. References and iterators handed out may become invalid
// when elements are added, inserted or removed, and the index accessors do not check their range.
class STKBASE_API CSPStringArray {
 public:
  int GetSize() const { return int(items_.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  // Gives -1 for an empty array, so a loop running up to and including it makes no pass.
  int GetUpperBound() const { return GetSize() - 1; }
  // Growing adds empty strings, shrinking drops the last ones, and a negative n empties the array.
  void SetSize(int n) { items_.resize(size_t(n < 0 ? 0 : n)); }
  const CSPString& GetAt(int i) const { return items_[size_t(i)]; }
  CSPString& ElementAt(int i) { return items_[size_t(i)]; }
  CSPString& operator[](int i) { return items_[size_t(i)]; }
  const CSPString& operator[](int i) const { return items_[size_t(i)]; }
  void SetAt(int i, const CSPString& s) { items_[size_t(i)] = s; }
  int Add(const CSPString& s) {
    items_.push_back(s);
    return GetSize() - 1;
  }
  // i may equal GetSize(), which appends.
  void InsertAt(int i, const CSPString& s) { items_.insert(items_.begin() + i, s); }
  // The range i to i + count must lie within the array, as it is not clamped.
  void RemoveAt(int i, int count = 1) { items_.erase(items_.begin() + i, items_.begin() + i + count); }
  void RemoveAll() { items_.clear(); }
  void Copy(const CSPStringArray& o) { items_ = o.items_; }
  // Returns the index of the first appended element, which is the old size.
  int Append(const CSPStringArray& o) {
    int first = GetSize();
    items_.insert(items_.end(), o.items_.begin(), o.items_.end());
    return first;
  }
  // Index of the first element equal to s (byte-wise), or -1.
  int Find(const char* s) const;
  int FindNoCase(const char* s) const;

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<CSPString> items_;
};
