/*
 * Translates between the corner page's tab captions and numeric codes through one table, so a
 * caption saved from one kind of sheet can select its counterpart in the other.
 */
#include "kline_corner_codes.h"

#include <cstring>

namespace {

// The captions a tab code is saved from, and the ones it selects.
struct CornerCode {
  int code;
  // A null fills the second slot of a code with one caption, and the lookup tests for it before
  // strcmp.
  const char* saved[2];
  const char* full;
  const char* other;
};
constexpr CornerCode kCodes[] = {
    {1, {"分笔", "笔"}, "分笔", "笔"}, {2, {"逐笔", nullptr}, "逐笔", ""},    {3, {"财务", "财"}, "财务", "财"},
    {4, {"分", nullptr}, "", "分"},    {5, {"价", nullptr}, "", "价"},       {6, {"筹码", "筹"}, "筹码", "筹"},
    {7, {"资金", "金"}, "资金", "金"}};

}  // namespace

int KLineCornerCode(const char* caption) {
  if (!caption) return 0;
  for (const CornerCode& c : kCodes)
    for (const char* s : c.saved)
      if (s && std::strcmp(s, caption) == 0) return c.code;
  return 0;
}

const char* KLineCornerCaption(int code, bool fullSheet) {
  for (const CornerCode& c : kCodes)
    if (c.code == code) return fullSheet ? c.full : c.other;
  return "";
}

