/*
 * Trims blanks at both ends by index, skips one sign, then counts digits and gives up at the first
 * character that does not fit.
 */
#include "is_number.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

BOOL IsNumber(const CString& text, int integersOnly) {
  std::string_view s = text.view();
  size_t i = 0, end = s.size();
  while (i < end && IsBlank(s[i])) ++i;
  while (end > i && IsBlank(s[end - 1])) --end;
  if (i < end && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0, points = 0;
  for (; i < end; ++i) {
    if (IsDigit(s[i])) ++digits;
    else if (s[i] == '.' && !integersOnly && ++points == 1) continue;
    else return FALSE;
  }
  // Texts such as "", "-" and "." pass the loop without a digit.
  return digits > 0 ? TRUE : FALSE;
}
