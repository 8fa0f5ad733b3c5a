// The drawing helpers of the charts (K-line, intraday and the quote
// panels): pens and dashed lines, horizontal grids with a value scale, text
// output and framed texts. Each helper puts back what it changed in the
// context (pen, font, background mode, text colour and alignment).
#pragma once

#include "dc.h"

// Profile colours by index. The charts' library links the stock library,
// this one does not: the program names the source once (the K-line and
// intraday engines do when they are made); until then every index reads
// as grey.
using ChartColourSource = COLORREF (*)(int index);
void SetChartColourSource(ChartColourSource source);
COLORREF ChartColour(int index);

// Lines with a pen made for them (end point excluded).
void DrawSolidLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2);
void DrawDotLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2);
// 3-pixel dashes with 3-pixel gaps drawn with a solid pen, rightwards or
// downwards only.
void DrawStepLine(CDC* dc, int width, COLORREF colour, int x1, int y1, int x2, int y2);
// count dashed lines at top + i * (bottom - top) / count, i = 0 .. count - 1.
void DrawHGridLines(CDC* dc, int width, COLORREF colour, int count, int left, int top, int right, int bottom);
// Values from min (at bottom) to max (at top) in count steps, right-aligned
// to end at x - 1 with their top 7 pixels above the line; the first and
// last labels only when asked for; from the bottom up, a label that would
// overlap the one below it is left out. The current font is used.
void DrawScaleLabels(CDC* dc, COLORREF colour, int count, int x, int top, int ignored, int bottom, double min,
                     double max, BOOL withFirst, BOOL withLast, int decimals, int unitMode);
// The grid (colour 16) below topOffset and its labels (colour 25, 12-pixel
// font) in the strip left of the pane. Returns 1.
BOOL DrawScaleGrid(CDC* dc, int left, int top, int right, int bottom, int topOffset, int count, double min,
                   double max, BOOL withFirst, BOOL withLast, int decimals, int unitMode);

// Text in the "宋体" font of the size, transparent, in the colour and the
// alignment (SetTextAlign flags). Returns 1.
BOOL DrawTextAt(CDC* dc, int x, int y, const char* text, UINT align, int fontSize, int ignored, COLORREF colour);
// The same; returns the text's width in pixels.
int DrawTextMeasure(CDC* dc, int x, int y, const char* text, UINT align, int fontSize, int ignored,
                    COLORREF colour);
// Draws with the current font only when the text ends at or before right;
// returns its width in any case.
int DrawTextClipped(CDC* dc, int x, int y, const char* text, COLORREF colour, int right);
// r becomes its overlap with clip; 0 for a null clip.
BOOL IntersectRectInPlace(RECT* r, const RECT* clip);
// The rectangle (narrowed to clip when given) framed in the frame colour and
// the text centred in it. Returns 1.
BOOL DrawFramedText(CDC* dc, int left, int top, int right, int bottom, const char* text, COLORREF frame,
                    COLORREF textColour, int ignored, const RECT* clip);
BOOL DrawFramedResText(CDC* dc, int left, int top, int right, int bottom, UINT stringId, COLORREF frame,
                       COLORREF textColour, int ignored, const RECT* clip);

// An arrow with the current pen from the tail (x2, y2) to the head
// (x1, y1): the shaft and a triangle outline of 5-pixel sides at 30 degrees
// to it. The two points must differ.
void DrawArrow(CDC* dc, int x1, int y1, int x2, int y2);
// The head's two side points of that arrow.
void ArrowHeadPoints(int x1, int y1, int x2, int y2, POINT* p1, POINT* p2);
