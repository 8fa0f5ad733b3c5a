// The arithmetic of the two scroll strips drawn by the panel framework: the
// narrow scroll button strip beside panel rows and the skinned scroll bar.
// Plain functions over rectangles and ranges, so that the parts' places and
// the positions a drag or a click gives are tested without a window.
#pragma once

#include "panel_rect.h"

// The part of a scroll record that the strips read.
struct ScrollRange {
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
};

// ---- scroll button strip ----

enum ScrollStripPart { kStripUp = 0, kStripTrackAbove, kStripThumb, kStripTrackBelow, kStripDown, kStripParts };

// Fills out with the five part rectangles of a strip in area; an area less
// than 40 pixels high keeps the previous rectangles (five empty ones the
// first time).
void LayoutScrollStrip(const RECT& area, const ScrollRange& range, CRectArray& out);
// The position under y for the part rectangles of the last layout, clamped
// to the range.
int ScrollStripPosFromY(const CRectArray& parts, const ScrollRange& range, int y);
// Arrows and thumb stand out from the background by 60 in every channel.
COLORREF ScrollStripArrowColour(COLORREF background);

// ---- skinned scroll bar ----

struct SkinScrollLayout {
  RECT client{};
  RECT inner{};
  RECT first{};   // up or left arrow
  RECT second{};  // down or right arrow
  RECT thumb{};
};

SkinScrollLayout LayoutSkinScrollBar(const RECT& client, bool vertical, const ScrollRange& range);

// A thumb drag: the grab offset is kept across range changes, and the
// pointer's place along the bar gives the track position.
class SkinThumbDrag {
 public:
  // press: the pointer coordinate along the bar when the thumb was pressed.
  SkinThumbDrag(const SkinScrollLayout& layout, bool vertical, const ScrollRange& range, int press);
  // The track position for the pointer at coord with the bar's range now.
  int Move(const ScrollRange& range, int coord);

 private:
  int grab_;
  int scale_;
  int arrowEnd_;
  int span_;  // nMax - nMin when last seen
};

// The position a reflected scroll request asks for (SB_ codes), from the
// current record and the track position, clamped as the bar applies it.
int SkinScrollRequestPos(const ScrollRange& range, int trackPos, UINT code);
