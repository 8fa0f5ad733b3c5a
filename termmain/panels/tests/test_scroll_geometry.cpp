/*
 * Checks the arithmetic of two kinds of scroll bar without creating a window. The strip is laid
 * out as five rectangles in an array, from which a pointer's y is turned back into a position. The
 * skin bar gets a layout struct, from which a thumb drag is started and then fed pointer
 * positions. Both are also given ranges without positions, tracks without room and pointers far
 * outside the bar.
 */
#include "scroll_geometry.h"

#include <gtest/gtest.h>

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

ScrollRange Range(int nMin, int nMax, UINT page, int pos) { return ScrollRange{nMin, nMax, page, pos}; }

TEST(ScrollStrip, SinglePositionThumbFillsTheTrack) {
  CRectArray parts;
  // The arrows take 20 pixels at each end and leave a track of 60. With a single position the
  // thumb takes all of it, and the page of 10 does not shrink it.
  LayoutScrollStrip({0, 0, 16, 100}, Range(0, 0, 10, 0), parts);
  ASSERT_EQ(parts.GetSize(), 5);
  EXPECT_PRED2(SameRect, parts[kStripUp], (RECT{0, 0, 16, 20}));
  EXPECT_PRED2(SameRect, parts[kStripThumb], (RECT{0, 20, 16, 80}));
  EXPECT_EQ(parts[kStripTrackAbove].bottom - parts[kStripTrackAbove].top, 0);
  EXPECT_EQ(parts[kStripTrackBelow].bottom - parts[kStripTrackBelow].top, 0);
  EXPECT_PRED2(SameRect, parts[kStripDown], (RECT{0, 80, 16, 100}));
}

TEST(ScrollStrip, ManyPositionsGetAMinimumThumbThatEndsAtTheDownArrow) {
  CRectArray parts;
  // The track has 180 pixels for 100 positions, under 2 pixels each, so the thumb is raised to 20.
  // At the last position it must still end at 200, where the down arrow begins.
  LayoutScrollStrip({0, 0, 16, 220}, Range(0, 99, 0, 99), parts);
  EXPECT_EQ(parts[kStripThumb].bottom - parts[kStripThumb].top, 20);
  EXPECT_EQ(parts[kStripThumb].bottom, parts[kStripDown].top);
  LayoutScrollStrip({0, 0, 16, 220}, Range(0, 99, 0, 0), parts);
  EXPECT_EQ(parts[kStripThumb].top, 20);
}

TEST(ScrollStrip, ShortStripKeepsThePreviousParts) {
  CRectArray parts;
  // 30 pixels cannot hold two arrows of 20. The empty array still gets its five parts, all zero,
  // so indexing it by part stays valid.
  LayoutScrollStrip({0, 0, 16, 30}, Range(0, 9, 0, 0), parts);
  ASSERT_EQ(parts.GetSize(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_PRED2(SameRect, parts[i], (RECT{0, 0, 0, 0}));
  LayoutScrollStrip({0, 0, 16, 100}, Range(0, 9, 0, 0), parts);
  const RECT thumb = parts[kStripThumb];
  // Position 5 would move the thumb, but a strip this short leaves the earlier layout untouched.
  LayoutScrollStrip({0, 0, 16, 30}, Range(0, 9, 0, 5), parts);
  EXPECT_PRED2(SameRect, parts[kStripThumb], thumb);
}

TEST(ScrollStrip, ReversedOrEmptyRangesNeverDivideByZero) {
  CRectArray parts;
  LayoutScrollStrip({0, 0, 16, 100}, Range(5, 4, 0, 5), parts);  // no positions
  EXPECT_EQ(parts[kStripThumb].top, 20);
  // 4 - 5 + 1 is 0 positions, so the answer falls back to the range's minimum, 5.
  EXPECT_EQ(ScrollStripPosFromY(parts, Range(5, 4, 0, 5), 60), 5);
  CRectArray flat;
  LayoutScrollStrip({0, 0, 16, 40}, Range(0, 9, 0, 0), flat);  // track of 0 pixels
  // With no track to measure on, the result is the minimum and not the current position 3.
  EXPECT_EQ(ScrollStripPosFromY(flat, Range(0, 9, 0, 3), 25), 0);
}

TEST(ScrollStrip, PositionFromPointerIsClamped) {
  CRectArray parts;
  LayoutScrollStrip({0, 0, 16, 220}, Range(0, 99, 0, 0), parts);  // 180-pixel track
  struct Case {
    int y;
    int pos;
  } cases[] = {{20, 0}, {21, 0}, {110, 50}, {199, 99}, {500, 99}, {0, 0}};
  // y 110 is 90 pixels into the track, half of it, so position 50. 199 is the last pixel of the
  // track and gives 99, as does 500, far below the strip.
  for (const Case& c : cases) EXPECT_EQ(ScrollStripPosFromY(parts, Range(0, 99, 0, 0), c.y), c.pos) << c.y;
}

TEST(ScrollStrip, ArrowColourContrastsWithTheBackground) {
  EXPECT_EQ(ScrollStripArrowColour(RGB(0, 0, 0)), RGB(60, 60, 60));
  // A channel of up to 128 gains 60 and a higher one loses 60, so none leaves the range of a byte:
  // 128 becomes 188 and 129 becomes 69.
  EXPECT_EQ(ScrollStripArrowColour(RGB(200, 128, 129)), RGB(140, 188, 69));
}

TEST(SkinScrollBar, VerticalThumbFollowsPageAndPosition) {
  // A border of one pixel surrounds the arrows of 17 pixels and the track. Position 45 is half way
  // to the start of the last page, 99 - 10 + 1 = 90.
  SkinScrollLayout l = LayoutSkinScrollBar({0, 0, 17, 100}, true, Range(0, 99, 10, 45));
  EXPECT_PRED2(SameRect, l.inner, (RECT{1, 1, 16, 99}));
  EXPECT_EQ(l.first.bottom, 18);
  EXPECT_EQ(l.second.top, 99 - 17 - 1);
  EXPECT_EQ(l.thumb.top, 18 + 26);
  EXPECT_EQ(l.thumb.bottom - l.thumb.top, 10);  // 6 pixels raised to 10
  EXPECT_EQ(l.thumb.left, 2);
  EXPECT_EQ(l.thumb.right, 15);
}

TEST(SkinScrollBar, EmptyThumbCases) {
  struct Case {
    const char* name;
    RECT client;
    bool vertical;
    ScrollRange range;
    int thumbLength;
  } cases[] = {
      {"page covers the range", {0, 0, 17, 200}, true, Range(0, 9, 10, 0), 0},
      {"track of 20 pixels or less", {0, 0, 17, 58}, true, Range(0, 99, 10, 0), 0},
      {"horizontal track no longer than the thickness", {0, 0, 50, 17}, false, Range(0, 99, 10, 0), 0},
      {"no room at all", {0, 0, 17, 20}, true, Range(0, 99, 10, 0), 0},
      {"range wrapped to zero, vertical", {0, 0, 17, 200}, true, Range(0, -1, 0, 0), 17},
      {"range wrapped to zero, horizontal", {0, 0, 200, 17}, false, Range(0, -1, 0, 0), 20},
  };
  for (const Case& c : cases) {
    SkinScrollLayout l = LayoutSkinScrollBar(c.client, c.vertical, c.range);
    // The length is measured along the bar. Range(0, -1) has 0 positions and still gets a thumb of
    // fixed length, while a covering page or a short track gives none. An empty thumb still has
    // its place, at the first arrow's edge.
    const int length = c.vertical ? l.thumb.bottom - l.thumb.top : l.thumb.right - l.thumb.left;
    EXPECT_EQ(length, c.thumbLength) << c.name;
    EXPECT_EQ(c.vertical ? l.thumb.top : l.thumb.left, c.vertical ? l.first.bottom : l.first.right) << c.name;
  }
}

TEST(SkinScrollBar, HorizontalArrowsTakeTheThickness) {
  SkinScrollLayout l = LayoutSkinScrollBar({0, 0, 300, 17}, false, Range(0, 999, 100, 900));
  EXPECT_EQ(l.first.right, 1 + 17);
  EXPECT_EQ(l.second.left, 299 - 17 - 1);
  EXPECT_EQ(l.thumb.top, 2);
  // 900 is 999 - 100 + 1, the start of the last page. The thumb then ends at 280, one pixel before
  // the second arrow.
  EXPECT_EQ(l.thumb.right, l.first.right + 262);  // the last position ends the track
}

TEST(SkinScrollBar, ThumbDragMapsThePointerToPositions) {
  const ScrollRange range = Range(0, 99, 10, 0);
  SkinScrollLayout l = LayoutSkinScrollBar({0, 0, 17, 100}, true, range);
  // The thumb is grabbed 3 pixels below its top and the drag keeps that distance, so a move to the
  // same pixel gives the starting position.
  SkinThumbDrag drag(l, true, range, l.thumb.top + 3);
  EXPECT_EQ(drag.Move(range, l.thumb.top + 3), 0);
  EXPECT_EQ(drag.Move(range, l.thumb.top + 3 + 32), 49);  // 32 of 64 pixels: 32 * 99 / 64
  EXPECT_EQ(drag.Move(range, 5000), 90);                  // the last page
  EXPECT_EQ(drag.Move(range, -5000), 0);
}

TEST(SkinScrollBar, ThumbDragSurvivesARangeThatCollapses) {
  const ScrollRange range = Range(0, 99, 10, 0);
  SkinScrollLayout l = LayoutSkinScrollBar({0, 0, 17, 100}, true, range);
  SkinThumbDrag drag(l, true, range, l.thumb.top + 4);
  // The range can change in the middle of a drag, so each Move is given the current one. With a
  // single position left, only 0 can come back.
  EXPECT_EQ(drag.Move(Range(0, 0, 0, 0), 60), 0);
  // The grab is not rescaled from the empty range: the thumb stays under the pointer.
  EXPECT_EQ(drag.Move(Range(0, 49, 10, 0), l.thumb.top + 4), 0);
  // 64 pixels are the whole scale, so the raw result is 49, clamped to the last page at 49 - 10 +
  // 1 = 40.
  EXPECT_EQ(drag.Move(Range(0, 49, 10, 0), l.thumb.top + 4 + 64), 40);
}

TEST(SkinScrollBar, ReflectedRequestsClampToTheLastPage) {
  const ScrollRange range = Range(5, 99, 10, 50);
  struct Case {
    UINT code;
    int pos;
  } cases[] = {
      {0, 49}, {1, 51}, {2, 40}, {3, 60}, {4, 77}, {5, 77}, {6, 0}, {7, 90}, {8, 50},
  };
  // The codes are the values of the SB_ constants. 0 and 1 step by a line, 2 and 3 by a page of
  // 10, and 4 and 5 take the tracked 77. 6 goes to 0 although this range starts at 5, 7 goes to
  // the last page at 90, and 8 changes nothing.
  for (const Case& c : cases) EXPECT_EQ(SkinScrollRequestPos(range, 77, c.code), c.pos) << c.code;
  EXPECT_EQ(SkinScrollRequestPos(Range(0, 99, 10, 89), 0, 3), 90);
  // The last page would start at 5 - 10 + 1 = -4, so the limit is raised to 0 and the position
  // falls back to it.
  EXPECT_EQ(SkinScrollRequestPos(Range(0, 5, 10, 2), 0, 1), 0);  // page larger than the range
}

}  // namespace
