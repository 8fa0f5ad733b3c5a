// The arithmetic of the minute charts without a window: list geometry and
// paging, the clock text and tag of a minute, the minute-cursor message,
// the price scale and the parameter blocks of the line window's record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "list_geometry.h"
#include "wnd.h"
#include "minute_scale.h"
#include "profile.h"
#include "rline_tech_params.h"
#include "state_records.h"
#include "tech_parameters.h"

namespace {

// A column takes 220 pixels of the width: 670 - 10 = 660 gives 3. A width of 219, one pixel short
// of a column, still gives 1.
TEST(ListGeometry, ColumnsRowsAndTheFirstRowFollowTheirExamples) {
  EXPECT_EQ(ListColumnCount(0, 0, 219, 500), 1);
  EXPECT_EQ(ListColumnCount(10, 0, 670, 500), 3);
  // Rows begin below the first 48 pixels and take 16 each: 160 / 16 = 10. With 63 pixels only 15
  // are left, yet the count stays at 1.
  EXPECT_EQ(ListRowCount(0, 0, 500, 63), 1);
  EXPECT_EQ(ListRowCount(0, 10, 500, 10 + 48 + 160), 10);
  // A top of -1 is the end state. Aligned, it gives the last multiple of the page, 20 of 25; not
  // aligned, the last full page, 25 - 10 = 15. Twenty entries give 10, as a start at 20 would show
  // an empty page. A top past the end, another negative or a page of 0 gives 0, while 12 inside
  // the list is kept unrounded.
  const struct {
    int top, count, page;
    bool aligned;
    int expected;
  } cases[] = {
      {-1, 0, 10, true, 0},  {-1, 25, 10, true, 20}, {-1, 25, 10, false, 15}, {30, 25, 10, true, 0},
      {30, 25, 10, false, 0}, {-5, 25, 10, true, 0},  {-5, 25, 10, false, 0},  {-1, 20, 10, true, 10},
      {-1, 5, 10, true, 0},  {-1, 5, 0, true, 0},    {12, 25, 10, true, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListTopFor(c.top, c.count, c.page, c.aligned), c.expected)
        << c.top << " " << c.count << " " << c.page << " " << c.aligned;
}

TEST(ListGeometry, PagingTwentyFiveTicksByTenGoesBackToTheStartAndOnToTheEnd) {
  // From the end state the list shows 20..24; up gives 10, then 0, then stays.
  int p = -1;
  EXPECT_EQ(ListTopFor(p, 25, 10, true), 20);
  // Paging up works from the row shown, not from the stored -1: the end state stands for 20, and a
  // page less is 10.
  p = ListPagedUp(p, 25, 10);
  EXPECT_EQ(p, 10);
  p = ListPagedUp(p, 25, 10);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(ListPagedUp(p, 25, 10), 0) << "a further page up does nothing";
  p = ListPagedDown(p, 25, 10);
  EXPECT_EQ(p, 10);
  p = ListPagedDown(p, 25, 10);
  EXPECT_EQ(p, 20);
  // 20 + 10 = 30 is past the 25 ticks, so the stored value becomes -1 and not a row number; a list
  // that grows is then followed again.
  p = ListPagedDown(p, 25, 10);
  EXPECT_EQ(p, -1) << "past the end follows the end again";
  EXPECT_EQ(ListTopFor(p, 25, 10, true), 20);
  EXPECT_EQ(ListPagedDown(-1, 25, 10), -1);
  EXPECT_EQ(ListPagedUp(5, 25, 10), -1) << "less than a page from the start gives the end state";
}

TEST(MinuteText, ClockTextsAndTagsOfTheMinutes) {
  // Minutes up to 120 count straight from 09:30; later ones add the 90 minutes of the midday
  // break. Minute 121 is 09:30 plus 2:01, or 11:31, moved on to 13:01.
  const struct {
    int minute;
    const char* text;
  } cases[] = {{0, "09:30"}, {60, "10:30"}, {120, "11:30"}, {121, "13:01"}, {239, "14:59"}};
  for (const auto& c : cases) EXPECT_EQ(MinuteTimeText(c.minute), c.text) << c.minute;

  // The strip is 480 pixels wide, two for each of the 240 minutes. A tag is five characters of 6
  // pixels plus 4, so 34; centred on minute 0 or 239 it would stick out, and is pushed back to the
  // strip's edge.
  const RECT strip{60, 0, 540, 18};
  const RECT first = MinuteTagRect(strip, 0, 6);
  EXPECT_EQ(first.left, strip.left);
  EXPECT_EQ(first.right - first.left, 5 * 6 + 4);
  const RECT last = MinuteTagRect(strip, 239, 6);
  EXPECT_EQ(last.right, strip.right);
  const RECT middle = MinuteTagRect(strip, 120, 6);
  EXPECT_EQ((middle.left + middle.right) / 2, strip.left + 240);
  const RECT none = MinuteTagRect(strip, -1, 6);
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(MinuteCursor, TheMessageCarriesClampedMinutesAndRawSteps) {
  // The low word holds the minute as 16 bits, the high word 0 for an absolute minute or 1 for a
  // step. Absolute values are clamped to -1..239, so -5 becomes 0xFFFF; a step keeps its value, so
  // -5 becomes 0xFFFB under a 1.
  EXPECT_EQ(MinuteCursorParam(0, 300), LPARAM(239));
  EXPECT_EQ(MinuteCursorParam(0, -5), LPARAM(0xFFFF));
  EXPECT_EQ(MinuteCursorParam(1, -5), LPARAM(0x1FFFB));
  EXPECT_EQ(MinuteCursorParam(0, 17), LPARAM(17));
  // Received: an absolute minute as it is, a step from the current one.
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(0, 17), 100, 200, 0), 17);
  // The low word has to be read back as a signed 16-bit number, or the missing cursor would come
  // out as 65535.
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(0, -1), 100, 200, 0), -1);
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(1, -1), 0, 200, 0), -1) << "a step back from 0: no cursor";
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(1, 1), 239, 239, 0), 239);
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(1, -1), -1, 200, 0), 200) << "no cursor: left goes to the last";
  EXPECT_EQ(MinuteFromCursorParam(MinuteCursorParam(1, 1), -1, 200, 0), 0);

  // 240 pixels wide, so one pixel a minute: x 299 is minute 239. The right edge is outside, as
  // usual for a RECT, and gives -1 like the axis at 59.
  const RECT area{60, 0, 300, 100};
  EXPECT_EQ(MinuteAtX(area, 60), 0);
  EXPECT_EQ(MinuteAtX(area, 299), 239);
  EXPECT_EQ(MinuteAtX(area, 300), -1);
  EXPECT_EQ(MinuteAtX(area, 59), -1);
  // Narrower than 240 pixels: no division by zero, minutes stay in range.
  const RECT narrow{0, 0, 100, 50};
  // With 100 pixels for 240 minutes a whole-number column width would be 0, and neighbouring
  // pixels are more than one minute apart.
  for (int x = 0; x < 100; ++x) {
    const int m = MinuteAtX(narrow, x);
    EXPECT_GE(m, 0);
    EXPECT_LE(m, 239);
  }
  const RECT empty{10, 0, 10, 50};
  EXPECT_EQ(MinuteAtX(empty, 10), -1);
}

// Builds records with a price and a volume only, all else zero. The volume is the running total of
// the day, 1000 more with each record, not the volume of the single minute.
std::vector<minute_t> Minutes(std::initializer_list<float> prices) {
  std::vector<minute_t> out;
  float volume = 0;
  for (float p : prices) {
    minute_t m{};
    m.m_fNew = p;
    volume += 1000;
    m.m_fVolume = volume;
    out.push_back(m);
  }
  return out;
}

TEST(MinuteScale, TheRangeIsMirroredAroundTheReferenceAndSnappedToSteps) {
  struct Case {
    const char* name;
    double reference;
    std::vector<minute_t> minutes;
    int limit;
    bool simple, fromReport;
    double reportHigh, reportLow;
    double bottom, top;
  };
  // The larger distance from the reference sets both ends. 9.93 lies 0.07 below 10, which takes
  // two steps of 0.05 and gives 9.90 to 10.10. The report's 10.2 lies 0.2 away and gives 0.25,
  // although the minutes alone would need 0.05. A limit of 100 thousandths is 10 %; the index row
  // has 0.
  const Case cases[] = {
      {"0.02 above, 10 % limit: one step of five ticks", 10, Minutes({10.02f, 10.01f}), 100, false, false, 0, 0, 9.95,
       10.05},
      {"simple: steps of one tick", 10, Minutes({10.02f, 10.01f}), 100, true, false, 0, 0, 9.97, 10.03},
      {"limit up: mirrored, not snapped", 10, Minutes({11.0f}), 100, false, false, 0, 0, 9.0, 11.0},
      {"below: the low mirrored", 10, Minutes({9.93f}), 100, false, false, 0, 0, 9.90, 10.10},
      {"index: always snapped, beyond the distance", 1000, Minutes({1003.1f}), 0, false, false, 0, 0, 996.85,
       1003.15},
      {"the report's high and low", 10, Minutes({10.01f}), 100, false, true, 10.2, 9.9, 9.75, 10.25},
      {"no minutes: one step", 10, {}, 100, false, false, 0, 0, 9.95, 10.05},
  };
  for (const Case& c : cases) {
    MinuteScaleInput in;
    // The input only points at the case's records, so they must outlive the call. For the row
    // without minutes the pointer may be null, and the count of 0 has to be enough.
    in.reference = c.reference;
    in.minutes = c.minutes.data();
    in.count = int(c.minutes.size());
    in.limitThousandths = c.limit;
    in.simple = c.simple;
    in.fromReport = c.fromReport;
    in.reportHigh = c.reportHigh;
    in.reportLow = c.reportLow;
    const MinuteScale s = ComputeMinuteScale(in);
    // The tolerance is just over half a tick of 0.01: float rounding passes, a range that is a
    // whole tick off fails.
    EXPECT_NEAR(s.bottom, c.bottom, 0.0051) << c.name;
    EXPECT_NEAR(s.top, c.top, 0.0051) << c.name;
  }
}

TEST(MinuteScale, PricesThatAreNotFiniteStayOutAndAZeroPriceCountsAsTheReference) {
  // Taken as a real price, the 0 would lie 10 away from the reference and stretch the range to
  // about 0..20. Only 10.02 may widen it here, by one step of 0.05.
  std::vector<minute_t> m = Minutes({10.02f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity()});
  MinuteScaleInput in;
  in.reference = 10;
  in.minutes = m.data();
  in.count = int(m.size());
  in.limitThousandths = 100;
  const MinuteScale s = ComputeMinuteScale(in);
  EXPECT_NEAR(s.top, 10.05, 0.001);
  EXPECT_NEAR(s.bottom, 9.95, 0.001);
  EXPECT_TRUE(std::isfinite(s.volumeMax));
  EXPECT_EQ(m[1].m_fNew, 0.0f) << "the record keeps its price";

  // A huge index range is stepped directly, not walked.
  std::vector<minute_t> big = Minutes({1e9f});
  in.reference = 1;
  in.minutes = big.data();
  in.count = 1;
  in.limitThousandths = 0;
  const MinuteScale wide = ComputeMinuteScale(in);
  // Mirrored around a reference of 1, a top near 1e9 puts the bottom near -1e9.
  EXPECT_GT(wide.top, 1e9 - 1);
  EXPECT_LT(wide.bottom, 0);
}

TEST(MinuteScale, LabelsPrintSmallNegativesAsZeroAndPercentWithoutSign) {
  // -0.004 rounds to zero and must lose its minus sign, while -0.006 rounds to a real -0.01 and
  // keeps it.
  EXPECT_EQ(PriceLabelText(-0.004, 2), "0.00");
  EXPECT_EQ(PriceLabelText(-0.006, 2), "-0.01");
  EXPECT_EQ(PriceLabelText(10.456, 2), "10.46");
  // The percentage is the distance from the reference, |9.5 - 10| / 10, the same above and below;
  // a reference of 0 gives zero instead of a division.
  EXPECT_EQ(PercentLabelText(9.5, 10), "5.00%");
  EXPECT_EQ(PercentLabelText(10.5, 10), "5.00%");
  EXPECT_EQ(PercentLabelText(10.5, 0), "0.00%");
}

TEST(StateRecords, TheWalkRefusesHeadersAndDataThatPassTheEnd) {
  uint8_t buffer[32] = {};
  int p = 0;
  // A record is a tag byte, a two-byte length and the data, so 7 bytes for a four-byte value. A
  // third would end at 21, one past the 20 offered.
  ASSERT_TRUE(PutStateInt(buffer, 32, &p, 0xFF, 7));
  ASSERT_TRUE(PutStateFloat(buffer, 32, &p, 0xFE, 0.5f));
  EXPECT_EQ(p, 14);
  EXPECT_FALSE(PutStateInt(buffer, 20, &p, 0xFD, 1)) << "no room for the value";
  int q = 0;
  StateRecord r;
  int32_t v = 0;
  float f = 0;
  // The walk moves q past each record and returns 1 for a record, 0 exactly at the end and -1 for
  // one that is cut.
  ASSERT_EQ(NextStateRecord(buffer, 14, &q, &r), 1);
  EXPECT_TRUE(StateInt(r, &v));
  EXPECT_EQ(v, 7);
  ASSERT_EQ(NextStateRecord(buffer, 14, &q, &r), 1);
  EXPECT_TRUE(StateFloat(r, &f));
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(NextStateRecord(buffer, 14, &q, &r), 0);
  // Cut inside the second record's data, and inside its header.
  for (int size : {13, 9, 8}) {
    // The first record ends at 7 and is read each time. Size 13 lacks one byte of the second's
    // data; 9 and 8 leave two and one of its three header bytes.
    q = 0;
    ASSERT_EQ(NextStateRecord(buffer, size, &q, &r), 1);
    EXPECT_EQ(NextStateRecord(buffer, size, &q, &r), -1) << size;
  }
  // A value whose length is not its size is not read.
  const uint8_t odd[] = {0xFF, 2, 0, 1, 2};
  q = 0;
  // The walk accepts this record, since 3 + 2 bytes fit exactly; only the typed read objects to
  // the length.
  ASSERT_EQ(NextStateRecord(odd, 5, &q, &r), 1);
  EXPECT_FALSE(StateInt(r, &v));
}

TEST(TechParams, BlocksOfTheirIdsRoundTripAndCutOnesAreRefused) {
  CTechParameters& params = AfxGetProfile().GetTechParameters();
  const int days = params.m_ltzs.m_nDays;
  // The lengths are whole records of 7 bytes, so 21 is three and 56 is eight. The cut loop below
  // passes over multiples of 7, where a block ends between two records.
  const struct {
    DWORD id;
    int length;
  } sizes[] = {{3, 21}, {9, 56}, {12, 56}, {1, 14}, {7, 14}, {0, 0}, {13, 0}};
  for (const auto& c : sizes) {
    uint8_t buffer[64] = {};
    EXPECT_EQ(WriteTechParams(c.id, buffer, 64), c.length) << c.id;
    if (c.length) {
      EXPECT_EQ(WriteTechParams(c.id, buffer, c.length - 1), -1) << c.id;
      DWORD id = 0;
      EXPECT_TRUE(ReadTechParams(buffer, c.length, FALSE, &id)) << c.id;
      EXPECT_EQ(id, c.id);
      // Cut inside a record: refused.
      for (int cut = 1; cut < c.length; ++cut)
        if (cut % 7 != 0) EXPECT_FALSE(ReadTechParams(buffer, cut, FALSE, &id)) << c.id << " cut " << cut;
    }
  }
  // With apply the days go to the profile; without, nothing changes.
  uint8_t buffer[64] = {};
  ASSERT_EQ(WriteTechParams(3, buffer, 64), 21);
  // The first two records take 14 bytes and the third's header 3, so this is the low byte of its
  // value. The change works only while days + 5 fits into one byte.
  buffer[14 + 3] = uint8_t(days + 5);
  DWORD id = 0;
  ASSERT_TRUE(ReadTechParams(buffer, 21, FALSE, &id));
  EXPECT_EQ(params.m_ltzs.m_nDays, days);
  ASSERT_TRUE(ReadTechParams(buffer, 21, TRUE, &id));
  EXPECT_EQ(params.m_ltzs.m_nDays, days + 5);
  // The parameters belong to the process-wide profile, so the old value goes back for the tests
  // that follow.
  params.m_ltzs.m_nDays = days;
  // Id 3 without its parameter is refused; an empty block is no id.
  EXPECT_FALSE(ReadTechParams(buffer, 14, FALSE, &id));
  EXPECT_TRUE(ReadTechParams(buffer, 0, FALSE, &id));
  EXPECT_EQ(id, 0u);
}

}  // namespace
