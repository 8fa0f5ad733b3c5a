// The behaviour fund wheel: the six behaviour classes of one record as rays
// of a half dial, tilted by their weights, with their weighted values in a
// column of labels and the balance of the buy and sell side as a needle.
#pragma once

#include "dc.h"
#include "packet_records.h"

// Draws into the area; without a record only the dial. weights: the six
// 供求资金 weights, 拉升 to 抛压.
void DrawFundActionWheel(CDC* dc, RECT area, BOOL framed, const SQuillCjData* record, const float weights[6]);

// Where the wheel of an area stands: its centre and outer radius. The
// radius is 10 or less when the area is too small for a dial.
struct WheelGeometry {
  int cx, cy, radius;
};
WheelGeometry WheelGeometryOf(const RECT& area);
