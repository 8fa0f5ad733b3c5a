// The texts of the chart scales: decimals, minus zero and the 万/亿 units.
#include "chart_labels.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartLabels, ScaleLabelsAndVolumeValues) {
  struct Case {
    const char* name;
    double value;
    int decimals;
    int unitMode;
    const char* text;
  };
  // Unit mode divides by 100 for 万 and by 1,000,000 for 亿: 12345 gives 123.45 and 3000000 gives
  // 3.00. A value that rounds to zero must lose its minus sign, so -0.004 at two decimals reads
  // 0.00.
  const Case cases[] = {
      {"a small negative prints as zero", -0.004, 2, 0, "0.00"},
      {"past the rounding it stays negative", -0.006, 2, 0, "-0.01"},
      {"no decimals", -0.4, 0, 0, "0"},
      {"plain below 100 in unit mode", 99, 2, 1, "99.00"},
      {"ten thousands", 12345, 2, 1, "123.45万"},
      {"hundred millions", 3000000, 2, 1, "3.00亿"},
      {"without unit mode no units", 12345, 2, 0, "12345.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatScaleLabel(c.value, c.decimals, c.unitMode), c.text) << c.name;
}

TEST(ChartLabels, FormatVolumeValueShortensFromOneHundred) {
  // The units start exactly at 100, so 99.5 stays plain. 999999 must still take the smaller unit,
  // while 12345678 / 1,000,000 rounds to 12.35.
  EXPECT_EQ(FormatVolumeValue(2, 99.5), "99.50");
  EXPECT_EQ(FormatVolumeValue(2, 100), "1.00万");
  EXPECT_EQ(FormatVolumeValue(2, 250000), "2500.00万");
  EXPECT_EQ(FormatVolumeValue(2, 999999), "9999.99万");
  EXPECT_EQ(FormatVolumeValue(2, 12345678), "12.35亿");
  EXPECT_EQ(FormatVolumeValue(0, 42.4), "42");
  EXPECT_EQ(FormatDecimals(3, 1.23456), "1.235");
}

}  // namespace
