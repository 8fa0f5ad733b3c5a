// The test provider's line data: what it writes it reads back, and what a
// line file or a chart state could hold that is no line is refused.
#include "line_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using drawtools::DecodeLineData;
using drawtools::EncodeLineData;
using drawtools::kLineDataSize;
using drawtools::LineData;

// Bytes 0 and 3 pin the lowest and highest byte of the date, so a big-endian writer fails here
// even though it could read its own output. The prices compare exactly because their bits are
// copied, and the colour only because its high byte is already 0.
TEST(LineData, ALineComesBackAsItWasWrittenLittleEndian) {
  const LineData line{20240105, 10.25f, 20240320, 12.5f, 0x00C0FFEE, 3};
  uint8_t bytes[kLineDataSize];
  EncodeLineData(line, bytes);
  EXPECT_EQ(bytes[0], 0xE9);  // 20240105 = 0x0134D6E9
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[20], 3);
  const auto back = DecodeLineData(bytes, kLineDataSize);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->date1, line.date1);
  EXPECT_EQ(back->price1, line.price1);
  EXPECT_EQ(back->date2, line.date2);
  EXPECT_EQ(back->price2, line.price2);
  EXPECT_EQ(back->colour, line.colour);
  EXPECT_EQ(back->width, line.width);
}

// A case departs from a good record in one thing only, so a failure names the check that broke;
// widths 1 and 16 hold the two ends of the range.
TEST(LineData, WhatIsNoLineIsRefused) {
  struct Case {
    const char* what;
    int size;
    float price1;
    int width;
    bool ok;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{"whole", 24, 1.f, 1, true}, Case{"widest", 24, 1.f, 16, true},
                        Case{"short", 23, 1.f, 1, false}, Case{"long", 25, 1.f, 1, false},
                        Case{"empty", 0, 1.f, 1, false}, Case{"NaN price", 24, nan, 1, false},
                        Case{"infinite price", 24, inf, 1, false}, Case{"no width", 24, 1.f, 0, false},
                        Case{"negative width", 24, 1.f, -2, false}, Case{"too wide", 24, 1.f, 17, false}}) {
    // One byte more than a record, so that the case of size 25 describes bytes that exist.
    uint8_t bytes[kLineDataSize + 1] = {};
    EncodeLineData(LineData{20240105, c.price1, 20240106, 2.f, 0xFF, c.width}, bytes);
    EXPECT_EQ(DecodeLineData(bytes, c.size).has_value(), c.ok) << c.what;
  }
  EXPECT_FALSE(DecodeLineData(nullptr, kLineDataSize));
}

TEST(LineData, AThreePointLineKeepsItsThirdPointAndATwoPointLineReadsItsFirstAsIt) {
  LineData line{20240105, 10.25f, 20240320, 12.5f, 0x00C0FFEE, 2, 20240210, 9.5f};
  uint8_t bytes[drawtools::kThreePointDataSize];
  EncodeLineData(line, bytes, drawtools::kThreePointDataSize);
  EXPECT_EQ(bytes[24], 0x52);  // 20240210 = 0x0134D752
  const auto three = DecodeLineData(bytes, drawtools::kThreePointDataSize);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->date3, line.date3);
  EXPECT_EQ(three->price3, line.price3);
  EXPECT_EQ(three->date2, line.date2);
  // The same 32 bytes read as 24: the third point stored in them is ignored and comes back as
  // 20240105 at 10.25.
  const auto two = DecodeLineData(bytes, kLineDataSize);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->date3, line.date1);
  EXPECT_EQ(two->price3, line.price1);
  // The size is refused before a byte is read, so 33 does not reach past the 32-byte buffer.
  for (int size : {25, 31, 33}) EXPECT_FALSE(DecodeLineData(bytes, size)) << size;
  // The other two prices stay finite, so only the check on the third can refuse this record.
  line.price3 = std::numeric_limits<float>::quiet_NaN();
  EncodeLineData(line, bytes, drawtools::kThreePointDataSize);
  EXPECT_FALSE(DecodeLineData(bytes, drawtools::kThreePointDataSize)) << "a third price that is no number";
}

// The encoder stores 0xFF123456 whole; it is the decoder's mask that leaves 0x123456.
TEST(LineData, TheColoursHighByteIsDropped) {
  uint8_t bytes[kLineDataSize];
  EncodeLineData(LineData{1, 1.f, 2, 2.f, 0xFF123456u, 1}, bytes);
  EXPECT_EQ(DecodeLineData(bytes, kLineDataSize)->colour, 0x123456u);
}

}  // namespace
