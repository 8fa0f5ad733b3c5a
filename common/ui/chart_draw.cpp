#include "chart_draw.h"

#include "back_buffer_dc.h"

void DrawSolidLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2) {
  DrawLine(dc, x1, y1, x2, y2, colour, width, PS_SOLID);
}
