// The numbers of the resource service: Chinese units, volumes trimmed to a
// width, Chinese numerals, ordinals, and the caller's buffer sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "number_formats.h"
#include "updater_test_util.h"

namespace {

// Feeds fixed values to the resource service's number functions and to TrimToWidth and
// FormatNumbers, and compares the text with tables of expected strings. The service functions
// write into a caller's buffer of a given size or into a std::string, while the two free functions
// return their text. The strings are UTF-8, so a Chinese character takes three bytes wherever a
// buffer size matters.
TEST(NumberFormats, TheExamplesOfEachFormat) {
  ResourceService service;
  char buffer[64];
  auto big = [&](float v) {
    service->FormatBigNumber(buffer, sizeof buffer, v);
    // The copy is needed: big, amount and chinese share one buffer, and the whole table is built
    // before anything is compared.
    return std::string(buffer);
  };
  auto amount = [&](float v) {
    service->FormatAmount(buffer, sizeof buffer, v);
    return std::string(buffer);
  };
  auto volume = [&](float v, int width) {
    std::string s;
    service->FormatVolume(s, v, width);
    return s;
  };
  auto chinese = [&](int v) {
    // The expected texts follow groups of four digits from the right: 100005 splits into 10 and
    // 0005, giving 十万, one 零 for the gap and 五. The smallest int is included because its negation
    // does not fit an int.
    service->FormatChineseNumber(v, buffer, sizeof buffer);
    return std::string(buffer);
  };
  struct Case {
    std::string got;
    const char* expected;
  };
  // FormatBigNumber keeps 99999 plain and turns 100000 into 10.0000万, while FormatAmount already
  // gives 2.00万 for 20000. 万 divides by 1e4 and 亿 by 1e8, so 123456 becomes 12.3456, rounded to
  // 12.346万.
  const Case cases[] = {
      {big(0), "---"},
      {big(99999), "99999"},
      {big(123456), "12.346万"},
      {big(-123456), "-12.346万"},
      {big(100000), "10.0000万"},
      {big(1e9f), "10.0000亿"},
      {big(2e12f), "20000.0亿"},
      {amount(9999), "9999"},
      {amount(2e6f), "200万"},
      {amount(150000), "15.0万"},
      {amount(20000), "2.00万"},
      // Trimmed as written: "5.000" is shorter than 7, so nothing goes.
      {volume(5, 3), "5.000"},
      {volume(123456789, 7), "1.235亿"},
      {volume(123456789, 3), "1亿"},
      {volume(123456, 5), "12.3万"},
      {chinese(12345), "一万二千三百四十五"},
      {chinese(100005), "十万零五"},
      {chinese(100000001), "一亿零一"},
      {chinese(-20), "负二十"},
      {chinese(10), "十"},
      {chinese(110), "一百一十"},
      {chinese(1000000), "一百万"},
      {chinese(0), "零"},
      {chinese(1010), "一千零一十"},
      {chinese(1000000000), "十亿"},
      // No 零 closes a group with nothing below its thousands.
      {chinese(1000), "一千"},
      {chinese(20000000), "二千万"},
      {chinese(-2147483647 - 1), "负二十一亿四千七百四十八万三千六百四十八"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(NumberFormats, TrimToWidthDropsDecimalsOnlyWhileThereIsAPoint) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  };
  // Characters go from the end until the text is shorter than the width, not equal to it, and a
  // point left last goes too: "12345.678" at width 7 shrinks to "12345.", six long, and then loses
  // the point.
  const Case cases[] = {
      {"12345.678", 7, "12345"}, {"1.235", 7, "1.235"}, {"12.346", 5, "12.3"},
      {"123456", 3, "123456"},   {"5.000", 5, "5.00"},  {"1.", 7, "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimToWidth(c.text, c.width), c.expected) << c.text << " " << c.width;
}

TEST(NumberFormats, NumberScaleAndNumbersByDecimals) {
  ResourceService service;
  struct Case {
    float value;
    float multiplier;
    const char* format;
    const char* unit;
  };
  // Within a unit the decimals shrink as the value grows: 2e9 * 1e-8 = 20 gets two, 2e10 gives 200
  // and one, 2e11 gives 2000 and none.
  const Case cases[] = {
      {2e11f, 1e-8f, "%.0f", "亿"}, {2e10f, 1e-8f, "%.1f", "亿"}, {2e9f, 1e-8f, "%.2f", "亿"},
      {2e7f, 1e-4f, "%.0f", "万"},  {2e6f, 1e-4f, "%.1f", "万"},  {2e5f, 1e-4f, "%.2f", "万"},
      {5000, 1, "%.0f", "kept"},    {500, 1, "%.1f", "kept"},     {50, 1, "%.2f", "kept"},
      {5, 1, "%.3f", "kept"},
  };
  for (const Case& c : cases) {
    float multiplier = 0;
    const char* format = nullptr;
    // Values too small for 万 must leave the unit untouched, which shows only if a known text
    // stands here first. The multiplier and format start with values that no row expects.
    const char* unit = "kept";
    service->GetNumberScale(c.value, &multiplier, &format, &unit);
    EXPECT_FLOAT_EQ(multiplier, c.multiplier) << c.value;
    EXPECT_STREQ(format, c.format) << c.value;
    EXPECT_STREQ(unit, c.unit) << c.value;
  }
  char buffer[32];
  service->FormatNumber(buffer, sizeof buffer, 3e8f, 2);
  EXPECT_STREQ(buffer, "3.00亿");
  service->FormatNumber(buffer, sizeof buffer, -25000, 1);
  EXPECT_STREQ(buffer, "-2.5万");
  // Exactly 10000 still counts as plain, while -25000 above went by its magnitude and became
  // -2.5万.
  service->FormatNumber(buffer, sizeof buffer, 10000, 3);
  EXPECT_STREQ(buffer, "10000.000");
}

TEST(NumberFormats, OrdinalsUseTheirWordsUpToTenAndNumbersOtherwiseZeroIncluded) {
  ResourceService service;
  char buffer[32];
  struct Case {
    BOOL flag;
    UINT number;
    const char* expected;
  };
  const Case cases[] = {{TRUE, 1, "第一"}, {TRUE, 10, "第十"}, {FALSE, 3, "第三"}, {TRUE, 11, "第11"}, {TRUE, 0, "第0"}};
  for (const Case& c : cases) {
    service->FormatOrdinalText(buffer, sizeof buffer, c.flag, c.number);
    EXPECT_EQ(std::string(buffer), c.expected) << c.number;
  }
}

TEST(NumberFormats, ACallersBufferGetsWholeCharactersAndATerminator) {
  ResourceService service;
  struct Case {
    size_t size;
    const char* expected;
  };
  // "12.346万" is six bytes and one three-byte character.
  for (Case c : {Case{64, "12.346万"}, Case{10, "12.346万"}, Case{9, "12.346"}, Case{7, "12.346"}, Case{3, "12"},
                 Case{1, ""}}) {
    char buffer[80];
    // The fill makes an overrun visible: buffer[c.size] is the first byte past the size handed
    // over. With 80 bytes in the array that byte exists for size 64 too.
    std::memset(buffer, 'x', sizeof buffer);
    // The size includes the terminator, so the full text needs 6 + 3 + 1 = 10 bytes. At 9 there is
    // room for two of the three bytes of 万, and the whole character is left out.
    service->FormatBigNumber(buffer, c.size, 123456);
    EXPECT_STREQ(buffer, c.expected) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "nothing past the size";
  }
  char small[8];
  // Eight bytes hold seven of text: 一 and 万 take six, and the next character would need three
  // more.
  service->FormatChineseNumber(12345, small, sizeof small);
  EXPECT_STREQ(small, "一万");
  // The size passed counts, not the array's: "200" and its terminator fill the 4 bytes, so the
  // unit is dropped.
  service->FormatAmount(small, 4, 2e6f);
  EXPECT_STREQ(small, "200");
  service->FormatOrdinalText(small, 4, TRUE, 2);
  EXPECT_STREQ(small, "第");
  service->FormatNumber(small, 5, 3e8f, 2);
  EXPECT_STREQ(small, "3.00");
  service->FormatBigNumber(nullptr, 10, 1);  // nothing to write into: nothing happens
}

TEST(NumberFormats, FormatsOfTheStringTablesTakeIntegerConversionsOnly) {
  EXPECT_EQ(FormatNumbers("系统将在%u秒后", {30}), "系统将在30秒后");
  EXPECT_EQ(FormatNumbers("%04d年%02d月%02d日", {2024, 1, 2}), "2024年01月02日");
  EXPECT_EQ(FormatNumbers("100%%", {}), "100%");
  // In printf, %s and %n take a pointer, which an integer value cannot stand for. Such a format
  // gives an empty text as a whole, as do one with too few values and a lone percent sign.
  EXPECT_EQ(FormatNumbers("%s", {1}), "");
  EXPECT_EQ(FormatNumbers("%n", {1}), "");
  EXPECT_EQ(FormatNumbers("%d %d", {1}), "") << "more conversions than values";
  EXPECT_EQ(FormatNumbers("%", {1}), "");
}

}  // namespace
