// Gauge drawing: a half-ring of coloured slices, filled arrows, text
// measuring with a given font and framed text boxes. Angles are measured
// from the horizontal radius to the right, positive upward on screen.
#pragma once

#include "dc.h"

// The right half of a ring around (cx, cy) cut into count slices. Linear:
// equal slices from the bottom point counterclockwise to the top. Logarithmic:
// slices that narrow from the horizontal towards the vertical, the upper
// quarter in the upper half of the colours, the lower quarter mirrored.
void DrawPieChart(CDC* dc, int cx, int cy, int outerRadius, int innerRadius, const COLORREF* colours, int count,
                  COLORREF outline, COLORREF slicePen, COLORREF innerFill, BOOL logarithmic);
// A filled arrow from (x0, y0) to its tip (x1, y1); nothing with noPolygon
// or a head without width.
void DrawArrow(CDC* dc, int x0, int y0, int x1, int y1, int shaftHalfWidth, int headLength, int headHalfWidth,
               int notch, COLORREF colour, BOOL noPolygon);
// An arrow from the centre to the point at angle (radians) and radius;
// returns the tip.
POINT DrawPolarLabel(CDC* dc, int cx, int cy, double angle, int radius, int shaftHalfWidth, int headLength,
                     int headHalfWidth, int notch, COLORREF colour, BOOL noPolygon);
BOOL MeasureText(CDC* dc, CFont* font, const char* text, int length, SIZE* size);
void DrawLabelBox(CDC* dc, const RECT* box, COLORREF fill, COLORREF frame, COLORREF textColour, CFont* font,
                  const char* text, int inset);

// The end angles in degrees of the logarithmic slices 1..n of a quarter
// cut for h slices (slice k ends at log10(1 + 9k/h) * 90).
double LogSliceEndDegrees(int k, int h);
