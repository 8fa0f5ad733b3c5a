// The texts and colours of the quote panels: their string table, the
// shortened amounts (万, 亿), the price format of a stock and the colour
// rule of a value against its reference price.
#pragma once

#include <string>

#include "win_string.h"

// The profile's colour of the index, read afresh.
COLORREF PanelColour(int index);

// Each component lowered by `by` when above 128, else raised by it: lines
// that stand out from a dark or a light background alike.
COLORREF ShiftedColour(COLORREF colour, int by);

// The panels' string of the id ("" for an id they do not have).
const char* PanelString(UINT id);

// value in the format of decimals, shortened with 亿 (from 100,000,000) or
// 万 (from 10,000).
CString FormatWithUnit(double value, int decimals);
// "%.Nf" with the stock's N price decimals, into out (at least 8 bytes).
void MakePriceFormat(int decimals, char* out, size_t size);

// Profile colour index of a value against its reference: 17 more than
// 0.0001 above, 18 more than 0.0001 below, 20 otherwise.
int PriceColourIndex(double value, double reference);

// "%x%x%x" of the red, green and blue bytes: lower-case, no leading zeros.
std::string ColourText(COLORREF colour);
