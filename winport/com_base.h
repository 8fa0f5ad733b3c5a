// The COM-style base that the host, its services and the plug-ins share:
// result codes, GUIDs (text form, comparison, the 16-byte little-endian
// layout), IUnknown with interlocked reference counts, length-prefixed wide
// strings, and the exception the support layer raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "win_types.h"
#include "winport_export.h"

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
constexpr size_t kGuidBytes = 16;

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }

namespace wp {
namespace detail {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr bool ParseGuid(std::string_view s, GUID& g) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}') return false;
  constexpr int dashes[] = {9, 14, 19, 24};
  for (int d : dashes)
    if (s[size_t(d)] != '-') return false;
  uint8_t bytes[16] = {};
  int n = 0;
  for (size_t i = 1; i < 37; ++i) {
    if (s[i] == '-') continue;
    int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0 || s[i + 1] == '-') return false;
    bytes[n++] = uint8_t(hi << 4 | lo);
    ++i;
  }
  if (n != 16) return false;
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return true;
}

}  // namespace detail

// A GUID from its text at compile time: a malformed literal does not build.
consteval GUID MakeGuid(std::string_view text) {
  GUID g;
  if (!detail::ParseGuid(text, g)) throw "malformed GUID literal";
  return g;
}

WINPORT_API std::optional<GUID> GuidFromString(std::string_view text);
// Upper-case registry form with braces.
WINPORT_API std::string GuidToString(const GUID& g);
// The 16-byte layout of the original platform: Data1, Data2, Data3
// little-endian, then Data4 as it stands.
WINPORT_API void GuidToBytes(const GUID& g, uint8_t out[kGuidBytes]);
WINPORT_API GUID GuidFromBytes(const uint8_t in[kGuidBytes]);

// What the COM support layer throws (the original's _com_error).
class WINPORT_API ComError : public std::exception {
 public:
  explicit ComError(HRESULT hr) : hr_(hr) {}
  HRESULT Error() const { return hr_; }
  const char* what() const noexcept override;

 private:
  HRESULT hr_;
};

}  // namespace wp

constexpr IID IID_IUnknown = wp::MakeGuid("{00000000-0000-0000-C000-000000000046}");

// Slot order: QueryInterface, AddRef, Release.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Interlocked operations on 32-bit counters, with the originals' results
// (the new value, or the old one for exchanges).
inline LONG InterlockedIncrement(LONG volatile* p) {
  return __atomic_add_fetch(const_cast<LONG*>(p), 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* p) {
  return __atomic_sub_fetch(const_cast<LONG*>(p), 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* p, LONG v) {
  return __atomic_exchange_n(const_cast<LONG*>(p), v, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) {
  return __atomic_fetch_add(const_cast<LONG*>(p), v, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  LONG expected = comparand;
  __atomic_compare_exchange_n(const_cast<LONG*>(p), &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}

namespace wp {

// The reference count of an object that deletes itself at zero.
class RefCount {
 public:
  explicit RefCount(LONG initial = 1) : count_(initial) {}
  ULONG AddRef() { return ULONG(InterlockedIncrement(&count_)); }
  // Returns the new count; the caller deletes the object when it is 0.
  ULONG Release() { return ULONG(InterlockedDecrement(&count_)); }
  LONG Count() const { return __atomic_load_n(&count_, __ATOMIC_SEQ_CST); }

 private:
  LONG count_;
};

}  // namespace wp

// Length-prefixed wide strings (the original's BSTR): a 32-bit byte length
// in front of the text, a terminator behind it, the pointer at the text.
using BSTR = char16_t*;
WINPORT_API BSTR SysAllocString(const char16_t* text);
WINPORT_API BSTR SysAllocStringLen(const char16_t* text, UINT length);
WINPORT_API void SysFreeString(BSTR text);
WINPORT_API UINT SysStringLen(const char16_t* text);
