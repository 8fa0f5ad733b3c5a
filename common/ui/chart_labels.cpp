/*
 * Turns numbers into label text. FormatScaleLabel first clears tiny negatives, then picks the
 * plain or the shortened form, and both end in FormatDecimals.
 */
#include "chart_labels.h"

#include <cmath>
#include <cstdio>

std::string FormatDecimals(int decimals, double value) {
  // Keeping decimals to one digit makes the built format, such as "%.2f", fit its 8 bytes.
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  char format[8];
  std::snprintf(format, sizeof format, "%%.%df", decimals);
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatVolumeValue(int decimals, double value) {
  if (value < 100) return FormatDecimals(decimals, value);
  // With two decimals 2500000 gives "2.50亿" and 2500 gives "25.00万".
  if (value >= 1000000) return FormatDecimals(decimals, value * 0.000001) + "亿";
  return FormatDecimals(decimals, value * 0.01) + "万";
}

std::string FormatScaleLabel(double value, int decimals, int unitMode) {
  // With two decimals the limit is -0.006, so -0.004 prints "0.00" instead of "-0.00".
  if (value < 0 && value > -0.6 * std::pow(10.0, -decimals)) value = 0;
  return unitMode == 1 ? FormatVolumeValue(decimals, value) : FormatDecimals(decimals, value);
}
