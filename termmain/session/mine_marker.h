// The marker a chart draws where a day or minute has information-mine items.
#pragma once

#include "dc.h"

// Draws "★" in "宋体" of height 8 at the horizontal centre of the anchor,
// one pixel below its top, in profile colour 24 when highlighted, else 25;
// the context's font, background mode and alignment are put back. The
// rectangle the marker takes: the anchor's left and top, 16 pixels high, as
// wide as the anchor or 7 pixels for an anchor narrower than 8.
CRect DrawMineMarker(CDC* dc, const CRect& anchor, BOOL highlighted);
