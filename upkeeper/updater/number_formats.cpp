/*
 * Turns numbers into short display texts, either scaled to 万 (1e4) and 亿 (1e8) or spelled out in
 * Chinese numerals, and fills numeric format strings. The scaling functions widen the float to
 * double, pick a unit and precision by size and print through Printf. Their limits differ on
 * purpose of display and at the exact boundary values, so one cannot stand in for another.
 */
#include "number_formats.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "text_codec.h"

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the whole text would have had, so a longer result is cut to the
  // 511 characters that were stored.
  return std::string(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

constexpr const char* kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

}  // namespace

// One byte is held back for the terminator, and the cut is made at a character boundary so that no
// UTF-8 character is split. A null buffer or a size of 0 writes nothing.
void CopyToBuffer(char* buffer, size_t size, std::string_view text) {
  if (!buffer || size == 0) return;
  size_t n = wp::CharBoundary(text, size - 1, CP_UTF8);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Accepts flags, width, precision and the conversions d, i, u, x and X. Another conversion, an
// unfinished one or too few values makes the whole result empty; surplus values are ignored.
std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values) {
  std::string out;
  auto value = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      continue;
    }
    while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    }
    if (i >= format.size() || !std::strchr("diuxX", format[i]) || value == values.end()) return std::string();
    // One conversion with a known value: widened to long long, so the
    // argument always matches the conversion.
    std::string spec(format.substr(start, i - start));
    // "%05d" with 42 becomes "%05lld" and prints 00042.
    spec += "ll";
    spec += format[i];
    char converted[64];
    int n = std::snprintf(converted, sizeof converted, spec.c_str(), *value++);
    if (n < 0) return std::string();
    out.append(converted, std::min(size_t(n), sizeof converted - 1));
  }
  return out;
}

// The magnitude picks the unit and the sign is kept. 123456 gives 12.346万, exactly 1e5 gives
// 10.0000万, and 50000 stays 50000 because 万 starts at 1e5 here. Zero and NaN fail every test and
// give the dashes.
std::string BigNumberText(float value) {
  double v = value;
  double a = std::fabs(v);
  if (a > 1e11) return Printf("%.1f亿", v * 1e-8);
  if (a > 1e10) return Printf("%.2f亿", v * 1e-8);
  if (a > 1e9) return Printf("%.3f亿", v * 1e-8);
  if (a == 1e9) return Printf("%.4f亿", v * 1e-8);
  if (a > 1e7) return Printf("%.1f万", v * 1e-4);
  if (a > 1e6) return Printf("%.2f万", v * 1e-4);
  if (a > 1e5) return Printf("%.3f万", v * 1e-4);
  if (a == 1e5) return Printf("%.4f万", v * 1e-4);
  if (a > 0) return Printf("%.0f", v);
  return "---";
}

// Drops characters from the end until the text is shorter than width or its point is gone, so
// whole digits are not lost: "123.456" at width 7 becomes "123.45", and "12345678.000" becomes
// "12345678".
std::string TrimToWidth(std::string text, int width) {
  while (int(text.size()) >= width && text.find('.') != std::string::npos) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The width covers the digits without the unit: 12345678 at width 6 gives 1234万. Values up to 1e4,
// negative ones included, use a fixed width of 7.
std::string VolumeText(float value, int width) {
  double v = value;
  if (v > 1e8) return TrimToWidth(Printf("%.3f", v * 1e-8), width) + "亿";
  if (v > 1e4) return TrimToWidth(Printf("%.3f", v * 1e-4), width) + "万";
  return TrimToWidth(Printf("%.3f", v), 7);
}

// Returns the factor, format and unit for the caller to apply, so other numbers can share one
// scale. 1234567 gives 1e-4 with one decimal, shown as 123.5万; the unit is null below 1e5.
NumberScale NumberScaleOf(float value) {
  double v = value;
  if (v >= 1e11) return {1e-8f, "%.0f", "亿"};
  if (v >= 1e10) return {1e-8f, "%.1f", "亿"};
  if (v >= 1e9) return {1e-8f, "%.2f", "亿"};
  if (v >= 1e7) return {1e-4f, "%.0f", "万"};
  if (v >= 1e6) return {1e-4f, "%.1f", "万"};
  if (v >= 1e5) return {1e-4f, "%.2f", "万"};
  if (v >= 1000) return {1.0f, "%.0f", nullptr};
  if (v >= 100) return {1.0f, "%.1f", nullptr};
  if (v >= 10) return {1.0f, "%.2f", nullptr};
  return {1.0f, "%.3f", nullptr};
}

std::string NumberText(float value, int decimals) {
  double v = value;
  double a = std::fabs(v);
  // The precision is an argument, never part of the format.
  if (a >= 1e8) return Printf("%.*f", decimals, v * 1e-8) + "亿";
  if (a > 1e4) return Printf("%.*f", decimals, v * 1e-4) + "万";
  return Printf("%.*f", decimals, v);
}

// 10000 gives 1.00万, 250000 gives 25.0万 and exactly 1e6 gives 100.0万. Negative amounts are below
// the first limit and print unscaled.
std::string AmountText(float value) {
  double v = value;
  if (v < 1e4) return Printf("%.0f", v);
  if (v > 1e6) return Printf("%.0f万", v * 1e-4);
  if (v > 1e5) return Printf("%.1f万", v * 1e-4);
  return Printf("%.2f万", v * 1e-4);
}

std::string ChineseNumberText(int value) {
  if (value == 0) return kDigits[0];
  std::string out;
  // Widened first, because the lowest int has no positive counterpart of its own type.
  long long v = value;
  if (v < 0) {
    out = "负";
    v = -v;
  }
  // 120034567 splits into 1, 2003 and 4567 and reads 一亿二千零三万四千五百六十七.
  const long long groups[3] = {v / 100000000, v % 100000000 / 10000, v % 10000};
  const char* const suffixes[3] = {"亿", "万", ""};
  bool started = false;  // a digit other than 0 has been written
  bool zero = false;     // the last thing written is 零
  auto digit = [&](long long d, const char* unit) {
    out += kDigits[d];
    out += unit;
    started = true;
    zero = false;
  };
  auto writeZero = [&] {
    out += kDigits[0];
    zero = true;
  };
  for (int g = 0; g < 3; ++g) {
    long long n = groups[g];
    if (n == 0) continue;
    // A group without thousands needs a 零 after a higher group: 10005 reads 一万零五. Empty groups are
    // skipped above, so 100000005 also gets just one.
    if (n < 1000 && started && !zero) writeZero();
    long long r = n;
    if (r >= 1000) {
      digit(r / 1000, "千");
      r %= 1000;
    }
    if (r >= 100) {
      digit(r / 100, "百");
      r %= 100;
    } else if (started && !zero && r != 0) {
      // Nothing below the hundreds: no 零 at the end of the group (一千, not 一千零).
      writeZero();
    }
    if (r >= 10) {
      // A leading ten drops its 一: 15 reads 十五 and 150000 reads 十五万, but 115 reads 一百一十五.
      if (!started && n >= 10 && n <= 19) {
        out += "十";
        started = true;
        zero = false;
      } else {
        digit(r / 10, "十");
      }
      r %= 10;
    } else if (started && r != 0 && !zero) {
      writeZero();
    }
    if (r != 0) digit(r, "");
    if (*suffixes[g]) {
      out += suffixes[g];
      zero = false;
      started = true;
    }
  }
  return out;
}
