// The numbers, colour texts and page codes of the quote panels, without a
// window.
#include <gtest/gtest.h>

#include <vector>

#include "quote_text.h"
#include "rect_holder.h"
#include "corner_page_state.h"

namespace {

// The unit is chosen from the unrounded value: 万 from 10000 and 亿 from 100000000, both limits
// included. So 99999999 is divided to 9999.9999 and prints as 10000.00万 instead of moving up to 亿.
// Negative values keep their full digits.
TEST(QuoteText, AmountsAreShortenedWithTheirUnit) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  } const cases[] = {
      {123456789, 2, "1.23亿"}, {56789, 2, "5.68万"},        {9999, 2, "9999.00"},
      {10000, 2, "1.00万"},     {99999999, 2, "10000.00万"}, {100000000, 1, "1.0亿"},
      {0, 2, "0.00"},           {-56789, 2, "-56789.00"},    {1234.5, 0, "1234"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatWithUnit(c.value, c.decimals), CString(c.expected)) << c.value;
}

// The two decimals asked for take effect once a unit is applied; below that the value is rounded
// to a whole number, so 50.6 gives 51.
TEST(QuoteText, VolumesBelowTenThousandShowNoDecimals) {
  struct Case {
    double value;
    const char* expected;
  } const cases[] = {{9999, "9999"}, {12345, "1.23万"}, {0, "0"}, {50.6, "51"}, {250000000, "2.50亿"}};
  for (const Case& c : cases) EXPECT_EQ(CRectHolder::FormatVolumeText(c.value, 2), CString(c.expected)) << c.value;
}

// The components are written in hex one after another without padding, red first: RGB(1, 2, 171)
// gives 1, 2 and ab. Texts therefore vary in length, and black is one 0 per component.
TEST(QuoteText, ColourTextsHaveNoLeadingZeros) {
  struct Case {
    COLORREF colour;
    const char* expected;
  } const cases[] = {{RGB(0, 8, 16), "0810"},  {RGB(0, 0, 0), "000"},          {RGB(255, 255, 255), "ffffff"},
                     {RGB(255, 0, 0), "ff00"}, {RGB(192, 192, 192), "c0c0c0"}, {RGB(1, 2, 171), "12ab"}};
  for (const Case& c : cases) EXPECT_EQ(ColourText(c.colour), c.expected);
}

TEST(QuoteText, ValuesTakeTheColourOfTheirSideOfTheReference) {
  struct Case {
    double value, reference;
    int expected;
  } const cases[] = {{10.01, 10, 17}, {9.99, 10, 18}, {10.00005, 10, 20}, {9.99995, 10, 20},
                     {0, 10, 18},     {0.5, 0, 17},   {-0.5, 0, 18},      {0, 0, 20}};
  for (const Case& c : cases) EXPECT_EQ(PriceColourIndex(c.value, c.reference), c.expected) << c.value;
}

TEST(QuoteText, LinesStandOutFromEitherKindOfBackground) {
  EXPECT_EQ(ShiftedColour(RGB(0, 0, 0), 40), RGB(40, 40, 40));
  EXPECT_EQ(ShiftedColour(RGB(255, 255, 255), 40), RGB(215, 215, 215));
  // The channels move independently: 128 still goes up to 168, 129 already goes down to 89.
  EXPECT_EQ(ShiftedColour(RGB(128, 129, 0), 40), RGB(168, 89, 40));
  EXPECT_EQ(ShiftedColour(RGB(0, 0, 32), 100), RGB(100, 100, 132));
}

TEST(QuoteText, PriceFormatFollowsTheDecimals) {
  char format[16];
  MakePriceFormat(3, format, sizeof format);
  EXPECT_STREQ(format, "%.3f");
  MakePriceFormat(2, format, sizeof format);
  EXPECT_STREQ(format, "%.2f");
}

// Code 1 has two captions, so the way from code to caption needs the level 2 flag; the way back
// does not.
TEST(CornerPageCodes, CaptionsAndCodesBothWays) {
  struct Case {
    const char* caption;
    int code;
    bool level2;
  } const cases[] = {{"分笔", 1, true}, {"逐笔", 2, true}, {"资金", 5, true}, {"笔", 1, false},
                     {"价", 3, false},  {"分", 4, false},  {"金", 5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CornerPageCode(c.caption), c.code) << c.caption;
    EXPECT_STREQ(CornerPageCaption(c.code, c.level2), c.caption) << c.code;
  }
  // An unknown, empty or null caption gives 0, a code that has no caption itself.
  EXPECT_EQ(CornerPageCode("筹码"), 0);
  EXPECT_EQ(CornerPageCode(""), 0);
  EXPECT_EQ(CornerPageCode(nullptr), 0);
  // The sheets lack some codes: 2 outside level 2, 3 and 4 in it, 0 and 6 anywhere.
  EXPECT_STREQ(CornerPageCaption(2, false), "");
  EXPECT_STREQ(CornerPageCaption(3, true), "");
  EXPECT_STREQ(CornerPageCaption(4, true), "");
  EXPECT_STREQ(CornerPageCaption(0, false), "");
  EXPECT_STREQ(CornerPageCaption(6, true), "");
}

// The record is 0xFF, the length 2 in two bytes with the low byte first, then the code in the same
// byte order. Extra bytes at the end are ignored, but another length is refused. A different first
// byte reads as code 0, provided the record is long enough.
TEST(CornerPageState, TheRecordHoldsTheCodeAndShortOrForeignRecordsAreTold) {
  uint8_t record[8] = {};
  EXPECT_EQ(EncodeCornerPageState(3, record, 4), -1);
  ASSERT_EQ(EncodeCornerPageState(3, record, sizeof record), kCornerStateSize);
  EXPECT_EQ(std::vector<uint8_t>(record, record + 5), (std::vector<uint8_t>{0xFF, 2, 0, 3, 0}));
  struct Case {
    std::vector<uint8_t> bytes;
    bool read;
    int code;
  } const cases[] = {
      {{0xFF, 2, 0, 4, 0}, true, 4},   {{0xFF, 2, 0, 0x34, 0x12, 9}, true, 0x1234},
      {{0x01, 2, 0, 4, 0}, true, 0},   {{0x01, 9}, false, 0},
      {{0xFF, 2}, false, 0},           {{0xFF, 3, 0, 4, 0, 0}, false, 0},
      {{0xFF, 2, 0, 4}, false, 0},     {{0xFF, 1, 0, 4, 0}, false, 0},
  };
  for (const Case& c : cases) {
    // A start value that no case expects shows whether a successful read really wrote the code.
    int code = -7;
    EXPECT_EQ(DecodeCornerPageState(c.bytes.data(), int(c.bytes.size()), &code), c.read) << c.bytes.size();
    if (c.read) {
      EXPECT_EQ(code, c.code);
    }
  }
  EXPECT_FALSE(DecodeCornerPageState(nullptr, 5, nullptr));
}

}  // namespace
