// Numbers and amounts in Chinese units (万 = 10^4, 亿 = 10^8) and in
// Chinese numerals, as the resource service formats them. UTF-8 text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Copies text into a caller's buffer of size bytes: at most size - 1
// bytes, cut on a whole character, then the terminator.
void CopyToBuffer(char* buffer, size_t size, std::string_view text);

std::string BigNumberText(float value);
std::string VolumeText(float value, int width);
// Drops the last character while the text is at least width long and
// holds a point, then one trailing point.
std::string TrimToWidth(std::string text, int width);
std::string NumberText(float value, int decimals);
std::string AmountText(float value);
std::string ChineseNumberText(int value);

// Formats numbers with a format of the string tables (which a language
// library may supply): only integer conversions (d, i, u, x, X with flags,
// width and precision) and "%%" are taken, as many as there are values;
// any other format gives "".
std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values);

struct NumberScale {
  float multiplier;
  const char* format;
  const char* unit;  // null: the caller's unit stays
};
NumberScale NumberScaleOf(float value);
