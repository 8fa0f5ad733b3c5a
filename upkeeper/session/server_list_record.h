// One server of a server list, as the sign centre and the sign cache give
// it, in its 80 bytes (little-endian):
//
//    0  u32       value kept unchanged (the server's province number)
//    4  char[50]  name, code page 936, NUL-terminated within the field
//   54  char[16]  address text
//   72  u32       port
//   76  u32       value kept unchanged
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "byte_io.h"
#include "text_codec.h"

struct ServerListRecord {
  static constexpr size_t kNameOffset = 4;
  static constexpr size_t kNameSize = 50;
  uint8_t bytes[80];
};
static_assert(sizeof(ServerListRecord) == 80);

inline uint32_t ServerProvince(const ServerListRecord& r) { return quill::LoadU32LE(r.bytes); }

// The name as UTF-8 text, read within its field.
inline std::string ServerName(const ServerListRecord& r) {
  const char* field = reinterpret_cast<const char*>(r.bytes + ServerListRecord::kNameOffset);
  return wp::FromCodePage(wp::FieldText(field, ServerListRecord::kNameSize), CP_GBK);
}
