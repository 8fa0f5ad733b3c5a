// Bitmaps of a module's resources drawn stretched over a rectangle with one
// colour left out, as the fund-flow bars and the decision tools draw them.
// Each module's bitmap is loaded once and kept; the look-up goes to the
// module named, since the terminal's and the plug-in's ids overlap.
#pragma once

#include "dc.h"

// 0, or -1 for a null context, an empty rectangle or a bitmap the module
// does not have (nothing is drawn then). module null: the program's own.
int DrawResourceBitmap(CDC* dc, RECT rect, UINT bitmapId, COLORREF transparent, HINSTANCE module = nullptr);

// Stretches the source rectangle over the destination rectangle (pixels
// repeated or dropped, never blended) and leaves the destination as it was
// wherever the source has the transparent colour.
BOOL StretchTransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sx, int sy,
                           int sourceWidth, int sourceHeight, COLORREF transparent);

// Drops the kept bitmaps of a module (one that unloads), or all with null.
void ForgetResourceBitmaps(HINSTANCE module);
