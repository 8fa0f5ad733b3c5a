// The texts of the chart scales and value labels: prices and values with a
// given number of decimals, and large amounts and volumes shortened with
// 万 (10,000) and 亿 (100,000,000). Window-less, so the label rules test
// without a display.
#pragma once

#include <string>

// "%.Nf" of the value with N = decimals.
std::string FormatDecimals(int decimals, double value);
// A value below 100 with its decimals; from 1,000,000 on value x 0.000001
// followed by "亿"; otherwise value x 0.01 followed by "万" (the charts
// hand in volumes in hands and amounts in hundreds, so both units read
// right).
std::string FormatVolumeValue(int decimals, double value);
// A scale label: a negative value that would print as minus zero prints as
// zero; with unitMode 1 values from 100 on take the units of
// FormatVolumeValue.
std::string FormatScaleLabel(double value, int decimals, int unitMode);
