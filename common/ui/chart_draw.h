// The drawing helpers of the charts and the quote panels. Each helper puts
// back what it changed in the context.
#pragma once

#include "dc.h"

// A solid line with a pen made for it (end point excluded).
void DrawSolidLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2);
