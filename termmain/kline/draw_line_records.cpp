#include "draw_line_records.h"

#include <algorithm>
#include <cstring>

#include "text_codec.h"

namespace drawlines {

void PutToolName(uint8_t field[kNameField], const char* utf8) {
  wp::CopyToField(reinterpret_cast<char*>(field), kNameField, wp::ToCodePage(utf8 ? utf8 : ""));
}

std::string ToolNameOf(const uint8_t* field, int size) {
  if (!field || size <= 0) return {};
  return wp::FromCodePage(wp::FieldText(reinterpret_cast<const char*>(field), size_t(std::min(size, kNameField))));
}

std::optional<std::string> LineFileName(std::string_view marketCode, int kType, int format) {
  if (marketCode.empty()) return std::nullopt;
  for (char c : marketCode)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  return std::string(marketCode) + "." + std::to_string(unsigned(kType * 10 + format)) + "t";
}

void WalkLineBlob(const uint8_t* data, int size, const std::function<void(const std::string&)>& onName,
                  const std::function<void(const uint8_t*, int)>& onLine) {
  if (!data || size <= 0) return;
  int at = 0;
  while (at < size) {
    if (size - at < kHead) return;
    const uint8_t tag = data[at];
    const int length = data[at + 1] | (data[at + 2] << 8);
    if (length > size - at - kHead) return;
    const uint8_t* payload = data + at + kHead;
    if (tag == kNameTag)
      onName(ToolNameOf(payload, length));
    else if (tag == kLineTag)
      onLine(payload, length);
    at += kHead + length;
  }
}

namespace {
void PutHead(uint8_t* p, uint8_t tag, int length) {
  p[0] = tag;
  p[1] = uint8_t(length & 0xFF);
  p[2] = uint8_t(length >> 8);
}
}  // namespace

int PutLineRecords(uint8_t* buffer, int size, int* at, const char* toolName,
                   const std::function<int(uint8_t*, int)>& write) {
  if (!buffer || !at || *at < 0 || *at > size) return -1;
  int p = *at;
  if (size - p < kHead + kNameField) return -1;
  PutHead(buffer + p, kNameTag, kNameField);
  PutToolName(buffer + p + kHead, toolName);
  p += kHead + kNameField;
  if (size - p < kHead) return -1;
  const int room = std::min(size - p - kHead, kMaxRecord);
  const int n = write(buffer + p + kHead, room);
  if (n < 0 || n > room) return -1;
  PutHead(buffer + p, kLineTag, n);
  p += kHead + n;
  const int written = p - *at;
  *at = p;
  return written;
}

}  // namespace drawlines
