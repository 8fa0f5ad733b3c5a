/*
 * Converts GUIDs between text, structure and their 16-byte layout, and manages length-prefixed
 * wide strings. The string functions share one block layout, so a pointer given to SysFreeString
 * or SysStringLen must come from the allocators here.
 */
#include "com_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_io.h"

namespace wp {

std::optional<GUID> GuidFromString(std::string_view text) {
  GUID g;
  if (!detail::ParseGuid(text, g)) return std::nullopt;
  return g;
}

std::string GuidToString(const GUID& g) {
  // The text takes 38 characters and its terminator one more, so 40 bytes suffice.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

void GuidToBytes(const GUID& g, uint8_t out[kGuidBytes]) {
  // Data1 0x01020304 is stored as 04 03 02 01; Data4 is a plain byte array and keeps its order.
  quill::StoreU32LE(out, g.Data1);
  quill::StoreU16LE(out + 4, g.Data2);
  quill::StoreU16LE(out + 6, g.Data3);
  std::memcpy(out + 8, g.Data4, 8);
}

GUID GuidFromBytes(const uint8_t in[kGuidBytes]) {
  GUID g;
  g.Data1 = quill::LoadU32LE(in);
  g.Data2 = quill::LoadU16LE(in + 4);
  g.Data3 = quill::LoadU16LE(in + 6);
  std::memcpy(g.Data4, in + 8, 8);
  return g;
}

const char* ComError::what() const noexcept {
  switch (hr_) {
    case E_OUTOFMEMORY: return "out of memory";
    case E_INVALIDARG: return "invalid argument";
    case E_NOINTERFACE: return "no such interface";
    case E_POINTER: return "invalid pointer";
    default: return "COM error";
  }
}

}  // namespace wp

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

}  // namespace

BSTR SysAllocStringLen(const char16_t* text, UINT length) {
  size_t bytes = size_t(length) * sizeof(char16_t);
  // For length 3 this is 4 + 6 + 2 = 12 bytes, and the prefix holds 6, leaving out the terminator.
  auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  uint32_t n = uint32_t(bytes);
  std::memcpy(block, &n, kPrefix);
  auto* out = reinterpret_cast<char16_t*>(block + kPrefix);
  // A null text with a length yields a zeroed buffer for the caller to fill.
  if (text && length) std::memcpy(out, text, bytes);
  else if (length) std::memset(out, 0, bytes);
  out[length] = u'\0';
  return out;
}

BSTR SysAllocString(const char16_t* text) {
  // Null stays null, whereas an empty text gets a block of its own that must be freed.
  if (!text) return nullptr;
  return SysAllocStringLen(text, UINT(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - kPrefix);
}

UINT SysStringLen(const char16_t* text) {
  if (!text) return 0;
  uint32_t n;
  // The length comes from the prefix, not from a search for the terminator, so embedded zeros
  // count.
  std::memcpy(&n, reinterpret_cast<const uint8_t*>(text) - kPrefix, kPrefix);
  return UINT(n / sizeof(char16_t));
}
