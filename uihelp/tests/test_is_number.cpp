// Which typed texts count as numbers, with and without decimals.
#include <gtest/gtest.h>

#include "is_number.h"

namespace {

// At least one digit is needed: "5." and ".5" pass, "." and "+." fail. A single sign may stand in
// front, and blanks only at the ends. With integersOnly 1 the decimal point itself is refused, so
// "2.00" fails although its value is whole.
TEST(IsNumber, AcceptsSignedIntegersAndDecimalsWithBlanksAroundOnly) {
  struct Case {
    const char* text;
    bool number;   // integersOnly 0
    bool integer;  // integersOnly 1
  } cases[] = {
      {"0", true, true},
      {"12", true, true},
      {"2.00", true, false},
      {"0.015", true, false},
      {".5", true, false},
      {"5.", true, false},
      {"-3", true, true},
      {"+3", true, true},
      {"-0.25", true, false},
      {"  1.5 ", true, false},
      {"\t7\t", true, true},
      {"", false, false},
      {"   ", false, false},
      {".", false, false},
      {"-", false, false},
      {"+.", false, false},
      {"1 2", false, false},
      {"1.2.3", false, false},
      {"--1", false, false},
      {"1-", false, false},
      {"abc", false, false},
      {"12a", false, false},
      {"1e5", false, false},
      {"0x10", false, false},
      {"１２", false, false},  // full-width digits are not typed numbers
      {"1,000", false, false},
  };
  for (const Case& c : cases) {
    // One string serves both calls, so the last check covers changes made by either.
    CString text(c.text);
    EXPECT_EQ(IsNumber(text, 0) != FALSE, c.number) << '"' << c.text << '"';
    EXPECT_EQ(IsNumber(text, 1) != FALSE, c.integer) << '"' << c.text << "\" as an integer";
    EXPECT_EQ(text, CString(c.text)) << "the text is left as it was";
  }
}

}  // namespace
