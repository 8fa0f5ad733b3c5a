/*
 * Checks the rectangles CSplitLayout cuts out of an area, and who deletes its sub-rules. A table
 * of single cuts feeds orientation, mode, size and overlap flag to a fresh layout and compares the
 * two resulting rectangles edge by edge. Further tests nest layouts inside one another and count
 * deletions through a stub rule that adds its whole area as one rectangle.
 */
#include "split_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<RECT> Rects(CLayout& layout, RECT area) {
  CRectArray out;
  layout.CalcRects(area, out);
  return std::vector<RECT>(out.GetData(), out.GetData() + out.GetSize());
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct SplitCase {
  const char* name;
  int orientation, mode;
  float size;
  BOOL noOverlap;
  RECT area;
  RECT first, second;
};

TEST(SplitLayout, CutsTheAreaByTheRule) {
  // Orientation 0 stacks the parts, 1 sets them side by side. Modes 0 and 1 give the size in
  // pixels to the first or the second part; mode 2 takes it as a fraction, so 0.25 of the 100
  // lines from 10 to 110 cuts at 35. Where a cut is made without noOverlap, the second part starts
  // one line before the first ends, as 119 against 120. Oversized cuts stop at the area's edge.
  const SplitCase cases[] = {
      {"top pixels, no overlap", 0, 0, 120, TRUE, {0, 0, 200, 300}, {0, 0, 200, 120}, {0, 120, 200, 300}},
      {"top pixels, shared line", 0, 0, 120, FALSE, {0, 0, 200, 300}, {0, 0, 200, 120}, {0, 119, 200, 300}},
      {"bottom pixels, shared line", 0, 1, 20, FALSE, {0, 0, 100, 100}, {0, 0, 100, 79}, {0, 78, 100, 100}},
      {"bottom pixels, no overlap", 0, 1, 20, TRUE, {0, 0, 100, 100}, {0, 0, 100, 80}, {0, 80, 100, 100}},
      {"top fraction", 0, 2, 0.25f, TRUE, {0, 10, 50, 110}, {0, 10, 50, 35}, {0, 35, 50, 110}},
      {"pixels truncate", 0, 0, 10.9f, TRUE, {0, 0, 10, 100}, {0, 0, 10, 10}, {0, 10, 10, 100}},
      {"whole fraction", 1, 2, 1.0f, TRUE, {0, 0, 200, 50}, {0, 0, 200, 50}, {200, 0, 200, 50}},
      {"left pixels", 1, 0, 30, FALSE, {10, 0, 200, 50}, {10, 0, 40, 50}, {39, 0, 200, 50}},
      {"right pixels", 1, 1, 30, TRUE, {0, 0, 200, 50}, {0, 0, 170, 50}, {170, 0, 200, 50}},
      {"size past the area, first pixels", 0, 0, 500, TRUE, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 100, 100, 100}},
      {"size past the area, fraction", 1, 2, 3.0f, TRUE, {0, 0, 100, 100}, {0, 0, 100, 100}, {100, 0, 100, 100}},
      {"size past the area, second pixels", 0, 1, 500, TRUE, {0, 0, 100, 100}, {0, 0, 100, 0}, {0, 0, 100, 100}},
      {"unknown mode", 0, 7, 10, FALSE, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 99, 100, 100}},
      {"unknown orientation", 5, 0, 10, FALSE, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}},
  };
  for (const SplitCase& c : cases) {
    CSplitLayout layout(c.orientation, c.mode, c.size, nullptr, nullptr, c.noOverlap);
    std::vector<RECT> rects = Rects(layout, c.area);
    // Stops the test on a wrong count, because the next lines index both entries.
    ASSERT_EQ(rects.size(), 2u) << c.name;
    EXPECT_PRED2(SameRect, rects[0], c.first) << c.name;
    EXPECT_PRED2(SameRect, rects[1], c.second) << c.name;
  }
}

TEST(SplitLayout, NestedRulesListLeavesDepthFirst) {
  // Left 100 pixels | (top half / bottom half), then the left part cut in two.
  CSplitLayout layout(1, 0, 100, new CSplitLayout(0, 0, 30, nullptr, nullptr, TRUE),
                      new CSplitLayout(0, 2, 0.5f, nullptr, nullptr, TRUE), TRUE);
  // The right part is 200 lines high, so its half cut falls at 100, while the left part is cut at
  // its own 30.
  std::vector<RECT> rects = Rects(layout, {0, 0, 300, 200});
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_PRED2(SameRect, rects[0], (RECT{0, 0, 100, 30}));
  EXPECT_PRED2(SameRect, rects[1], (RECT{0, 30, 100, 200}));
  EXPECT_PRED2(SameRect, rects[2], (RECT{100, 0, 300, 100}));
  EXPECT_PRED2(SameRect, rects[3], (RECT{100, 100, 300, 200}));
}

// Counts deletions, so that ownership mistakes show.
struct CountedLayout : CLayout {
  explicit CountedLayout(int* deleted) : deleted_(deleted) {}
  ~CountedLayout() override { ++*deleted_; }
  void CalcRects(const RECT& area, CRectArray& out) override { out.Add(area); }
  int* deleted_;
};

TEST(SplitLayout, OwnsItsSubRules) {
  int deleted = 0;
  auto* first = new CountedLayout(&deleted);
  {
    CSplitLayout layout(0, 0, 10, first, new CountedLayout(&deleted), TRUE);
    layout.SetFirst(first);  // the same rule: kept
    EXPECT_EQ(deleted, 0);
    // Replacing a rule deletes the old one at once, not when the layout dies.
    layout.SetSecond(nullptr);
    EXPECT_EQ(deleted, 1);
    // A part without a rule is a leaf itself, so two rectangles still come out.
    EXPECT_EQ(Rects(layout, {0, 0, 10, 100}).size(), 2u);
  }
  // The layout's destructor deletes the remaining first rule; a count of 3 would mean a rule was
  // deleted twice.
  EXPECT_EQ(deleted, 2);
}

}  // namespace
