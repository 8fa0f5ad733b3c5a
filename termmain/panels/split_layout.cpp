/*
 * Cuts a rectangle in two and hands each part either to a sub-rule or straight to the output list.
 * CalcRects works out both parts from the untouched area, then appends everything from the first
 * before anything from the second. The sub-rules passed in belong to this object and are deleted
 * with it.
 */
#include "split_layout.h"

#include <algorithm>

CSplitLayout::CSplitLayout(int orientation, int mode, float size, CLayout* first, CLayout* second,
                           BOOL noOverlap)
    : orientation_(orientation),
      mode_(mode),
      size_(size),
      first_(first),
      second_(second),
      noOverlap_(noOverlap ? 1 : 0) {}

CSplitLayout::~CSplitLayout() {
  // Setting null deletes the sub-rule held, so a rule given to this object must not be deleted
  // elsewhere or shared with another split.
  SetFirst(nullptr);
  SetSecond(nullptr);
}

void CSplitLayout::SetFirst(CLayout* layout) {
  if (first_ && first_ != layout) delete first_;
  first_ = layout;
}

void CSplitLayout::SetSecond(CLayout* layout) {
  if (second_ && second_ != layout) delete second_;
  second_ = layout;
}

namespace {

// Where the first part ends along the cut axis, for an axis from lo to hi.
LONG FirstPartEnd(int mode, float size, int gap, LONG lo, LONG hi) {
  const LONG pixels = LONG(size);  // truncation towards zero
  switch (mode) {
    case CSplitLayout::kFirstPixels:
      return std::min(lo + pixels, hi);
    case CSplitLayout::kSecondPixels:
      return std::max(hi - pixels - gap, lo);
    case CSplitLayout::kFraction:
      // The size is a share of the extent here: 0.25 of an axis from 100 to 300 ends the first
      // part at 150.
      return std::min(lo + LONG(double(hi - lo) * double(size)), hi);
    default:
      return hi;
  }
}

void AppendPart(CLayout* rule, const RECT& part, CRectArray& out) {
  if (rule)
    rule->CalcRects(part, out);
  else
    out.Add(part);
}

}  // namespace

void CSplitLayout::CalcRects(const RECT& area, CRectArray& out) {
  RECT first = area;
  RECT second = area;
  // Without the no-overlap flag the two parts share one line of pixels.
  const int gap = noOverlap_ ? 0 : 1;
  const bool cutting = mode_ >= kFirstPixels && mode_ <= kFraction;
  if (orientation_ == kTopBottom) {
    if (cutting) first.bottom = FirstPartEnd(mode_, size_, gap, area.top, area.bottom);
    // With the cut at 30 and gap 1 the second part starts at 29, the first part's last pixel line.
    // In an unknown mode the first part keeps the whole area and the second shrinks to the gap at
    // the far edge.
    second.top = (cutting ? first.bottom : area.bottom) - gap;
  } else if (orientation_ == kLeftRight) {
    if (cutting) first.right = FirstPartEnd(mode_, size_, gap, area.left, area.right);
    second.left = (cutting ? first.right : area.right) - gap;
  }
  AppendPart(first_, first, out);
  AppendPart(second_, second, out);
}
