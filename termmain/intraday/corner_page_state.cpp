/*
 * Translates corner page captions to codes and back, and packs a code into a tagged five-byte
 * record. A caption passes through CornerPageCode before encoding; after decoding,
 * CornerPageCaption also needs to know which sheet is meant.
 */
#include "corner_page_state.h"

#include <cstring>

#include "byte_io.h"
#include "tlv.h"

namespace {

struct PageCode {
  const char* caption;
  int code;
  bool level2;
};
// Codes 1 and 5 occur twice, so only the pair of code and level2 names a caption: 5 is "资金" with
// true, "金" with false.
constexpr PageCode kPageCodes[] = {
    {"分笔", 1, true}, {"逐笔", 2, true}, {"资金", 5, true}, {"笔", 1, false},
    {"价", 3, false},  {"分", 4, false},  {"金", 5, false},
};

constexpr uint8_t kStateTag = 0xFF;

}  // namespace

int CornerPageCode(const char* caption) {
  if (!caption) return 0;
  for (const PageCode& p : kPageCodes)
    if (std::strcmp(p.caption, caption) == 0) return p.code;
  return 0;
}

const char* CornerPageCaption(int code, bool level2) {
  for (const PageCode& p : kPageCodes)
    if (p.code == code && p.level2 == level2) return p.caption;
  return "";
}

int EncodeCornerPageState(int code, uint8_t* buffer, int size) {
  if (!buffer || size < kCornerStateSize) return -1;
  uint8_t value[2];
  quill::StoreU16LE(value, uint16_t(code));
  int position = 0;
  return TlvPut(buffer, kStateTag, sizeof value, value, size, &position) ? position : -1;
}

bool DecodeCornerPageState(const uint8_t* data, int size, int* code) {
  if (!data || size < 3) return false;
  int value = 0;
  if (data[0] == kStateTag) {
    // The tag and length lie in the three bytes checked above; the code behind them needs all
    // five.
    if (quill::LoadU16LE(data + 1) != 2 || size < kCornerStateSize) return false;
    value = quill::LoadU16LE(data + 3);
  }
  if (code) *code = value;
  return true;
}
