/*
 * Turns a scroll range into part rectangles, and pointer coordinates or scroll codes back into
 * positions, for two kinds of strip. The button strip has fixed 20-pixel arrows and sizes its
 * thumb by the number of positions, ignoring nPage; its hit-testing reads the rectangles that the
 * layout left with the caller. The skinned bar sizes its thumb by the page, with one axis routine
 * for both orientations, and a drag starts from that layout and then follows range changes.
 */
#include "scroll_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Scroll request codes, as the scroll messages carry them.
enum : UINT {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
};

// nMax - nMin + 1 positions; a reversed range counts as a single position.
int PositionCount(const ScrollRange& range) {
  const int64_t n = int64_t(range.nMax) - range.nMin + 1;
  return n < 1 ? 1 : int(std::min<int64_t>(n, INT32_MAX));
}

int ClampPos(const ScrollRange& range, int pos) {
  // std::clamp needs its low bound not above its high one, so a reversed range collapses to nMin.
  return std::clamp(pos, range.nMin, std::max(range.nMin, range.nMax));
}

}  // namespace

// ---- scroll button strip ----

void LayoutScrollStrip(const RECT& area, const ScrollRange& range, CRectArray& out) {
  out.SetSize(kStripParts);
  const LONG L = area.left, T = area.top, R = area.right, B = area.bottom;
  const double n = PositionCount(range);
  const double track = double(B - T) - 40;
  double unit = track / n;
  if (unit < 0) return;
  double thumb;
  // The thumb is held at 20 pixels and the rest of the track is shared among the steps, so the
  // last position still ends at the down arrow. In an area from 0 to 240 with range 0..99, track
  // is 200 and unit 2; unit becomes 180/99, and position 99 runs from 200 to 220.
  if (unit < 20 && track > 20) {
    thumb = 20;
    const int span = range.nMax - range.nMin;
    unit = span > 0 ? (track - 20) / span : 0;
  } else {
    thumb = unit;
  }
  const int offset = ClampPos(range, range.nPos) - range.nMin;
  const float thumbTop = float(unit * offset + (T + 20));
  const float thumbBottom = std::max(thumbTop + float(thumb), thumbTop + 1);
  out[kStripUp] = RECT{L, T, R, T + 20};
  out[kStripTrackAbove] = RECT{L, T + 20, R, LONG(thumbTop)};
  out[kStripThumb] = RECT{L, LONG(thumbTop), R, LONG(thumbBottom)};
  out[kStripTrackBelow] = RECT{L, LONG(thumbBottom), R, B - 20};
  out[kStripDown] = RECT{L, B - 20, R, B};
}

// Divides the whole track evenly among the positions: with a track from 20 to 220 and range 0..99,
// each takes 2 pixels and y 120 gives 50. Before the first layout the current position comes back,
// clamped.
int ScrollStripPosFromY(const CRectArray& parts, const ScrollRange& range, int y) {
  if (parts.GetSize() < kStripParts) return ClampPos(range, range.nPos);
  const LONG start = parts[kStripUp].bottom;
  const double len = double(parts[kStripDown].top - start);
  if (len <= 0) return range.nMin;  // no track to point into
  const double perPos = len / PositionCount(range);
  const double pos = std::trunc(double(y - start) / perPos) + range.nMin;
  // Clamped while still a double, since converting a value outside int's range is undefined.
  return ClampPos(range, int(std::clamp(pos, double(INT32_MIN), double(INT32_MAX))));
}

COLORREF ScrollStripArrowColour(COLORREF background) {
  COLORREF out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = int((background >> shift) & 0xFF);
    // The split at 128 keeps results between 60 and 195, so no channel carries into or borrows
    // from its neighbour.
    out |= COLORREF(c <= 128 ? c + 60 : c - 60) << shift;
  }
  return out;
}

// ---- skinned scroll bar ----

namespace {

// The layout along one axis: lo/hi edges of the inner rectangle; returns
// the two arrow ends and the thumb as offsets along that axis.
struct AxisLayout {
  LONG firstEnd;
  LONG secondStart;
  LONG thumbStart;
  LONG thumbEnd;
};

AxisLayout LayoutAxis(LONG lo, LONG hi, int thickness, bool vertical, const ScrollRange& range) {
  const int track = (hi - lo) - 2 * thickness - 2;
  AxisLayout a{};
  if (track <= 0) {
    a.firstEnd = lo + track / 2;
    a.secondStart = hi - track / 2 - 1;
    a.thumbStart = a.thumbEnd = a.firstEnd;
    return a;
  }
  a.firstEnd = lo + thickness;
  a.secondStart = hi - thickness - 1;
  a.thumbStart = a.thumbEnd = a.firstEnd;
  if (track <= (vertical ? 20 : thickness)) return a;
  const uint64_t positions = uint64_t(uint32_t(range.nMax - range.nMin + 1));
  if (positions == 0) {
    a.thumbEnd = a.firstEnd + (vertical ? thickness : 20);
    return a;
  }
  const uint64_t page = range.nPage;
  uint64_t length = page * uint64_t(track) / positions;
  length = std::max<uint64_t>(length, 10);
  // Both tests leave the thumb empty, and they also keep the unsigned track - length and positions
  // - page above zero for the division below.
  if (length >= uint64_t(track) || page >= positions) return a;
  // A position below the minimum is drawn at the start, not wrapped round.
  const uint64_t offset = range.nPos > range.nMin ? uint64_t(int64_t(range.nPos) - range.nMin) : 0;
  // The thumb travels over the track its own length leaves free, while the position travels over
  // positions - page. For a vertical bar 16 wide and 200 high with range 0..99, page 10 and
  // position 45, track is 164, length 16 and start 45 * 148 / 90 = 74, giving a thumb from 91 to
  // 107.
  const uint64_t start = offset * (uint64_t(track) - length) / (positions - page);
  a.thumbStart = a.firstEnd + LONG(std::min<uint64_t>(start, uint64_t(track) - length));
  a.thumbEnd = a.thumbStart + LONG(length);
  return a;
}

}  // namespace

SkinScrollLayout LayoutSkinScrollBar(const RECT& client, bool vertical, const ScrollRange& range) {
  SkinScrollLayout l;
  l.client = client;
  l.inner = RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  l.first = l.second = l.thumb = l.inner;
  if (vertical) {
    const int thickness = client.right - client.left;
    l.thumb.left += 1;
    l.thumb.right -= 1;
    const AxisLayout a = LayoutAxis(l.inner.top, l.inner.bottom, thickness, true, range);
    l.first.bottom = a.firstEnd;
    l.second.top = a.secondStart;
    l.thumb.top = a.thumbStart;
    l.thumb.bottom = a.thumbEnd;
  } else {
    const int thickness = client.bottom - client.top;
    l.thumb.top += 1;
    l.thumb.bottom -= 1;
    const AxisLayout a = LayoutAxis(l.inner.left, l.inner.right, thickness, false, range);
    l.first.right = a.firstEnd;
    l.second.left = a.secondStart;
    l.thumb.left = a.thumbStart;
    l.thumb.right = a.thumbEnd;
  }
  return l;
}

SkinThumbDrag::SkinThumbDrag(const SkinScrollLayout& layout, bool vertical, const ScrollRange& range,
                             int press) {
  const RECT& f = layout.first;
  const RECT& in = layout.inner;
  if (vertical) {
    grab_ = press - layout.thumb.top;
    scale_ = (in.bottom - in.top) - 2 * (f.bottom - f.top);
    arrowEnd_ = f.bottom;
  } else {
    grab_ = press - layout.thumb.left;
    scale_ = (in.right - in.left) - 2 * (f.right - f.left);
    arrowEnd_ = f.right;
  }
  span_ = range.nMax - range.nMin;
}

// Takes off the grab offset to find where the thumb would start, then scales that to the range. In
// the bar of the example above, a press at 95 gives grab_ 4, arrowEnd_ 17 and scale_ 166, so coord
// 125 yields 104 * 99 / 166 = 62.
int SkinThumbDrag::Move(const ScrollRange& range, int coord) {
  const int span = range.nMax - range.nMin;
  if (span != span_) {
    // Keep the grab at the same share of the thumb; to or from an empty
    // range there is no share to keep.
    if (span != 0 && span_ != 0) grab_ = int(int64_t(grab_) * span_ / span);
    span_ = span;
  }
  // Without a track to move along the thumb stays at the start.
  const int64_t m = scale_ > 0 ? (int64_t(coord) - grab_ - arrowEnd_) * span / scale_ : 0;
  int64_t pos = range.nMin + int64_t(std::trunc(double(m) + 0.5));
  pos = std::max<int64_t>(pos, range.nMin);
  if (pos + int64_t(range.nPage) > range.nMax) pos = int64_t(range.nMax) - range.nPage + 1;
  return int(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
}

int SkinScrollRequestPos(const ScrollRange& range, int trackPos, UINT code) {
  const int64_t old = range.nPos;
  int64_t pos = old;
  switch (code) {
    case kLineUp: pos = old - 1; break;
    case kLineDown: pos = old + 1; break;
    case kPageUp: pos = old - int64_t(range.nPage); break;
    case kPageDown: pos = old + int64_t(range.nPage); break;
    case kThumbPosition:
    case kThumbTrack: pos = trackPos; break;
    case kTop: pos = 0; break;
    case kBottom: pos = range.nMax; break;
    default: break;
  }
  pos = std::max<int64_t>(pos, 0);
  pos = std::min<int64_t>(pos, int64_t(range.nMax) - int64_t(range.nPage) + 1);
  // A page larger than the whole range makes the upper limit negative; this brings the result back
  // to 0.
  pos = std::max<int64_t>(pos, 0);
  return int(std::min<int64_t>(pos, INT32_MAX));
}
