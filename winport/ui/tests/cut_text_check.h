// What a grid cell shows of a text too wide for it, read from a picture of
// the cell: whether it begins as the text drawn whole from its start does
// (so the first characters are there), and whether it ends in the low dots
// of "…" rather than in a character.
#pragma once

#include <QImage>

#include <algorithm>
#include <climits>
#include <vector>

#include "dc.h"
#include "gdi.h"
#include "ui_qt.h"

namespace uitest {

struct CutText {
  int compared = 0;   // pixels of the text's start compared
  int differing = 0;  // of them, those that differ from the whole text's
  int lastInk = 0;    // the tallest ink of the last three ink columns
};

// The columns of the rectangle that carry ink (pixels not of the
// background), with the height of the ink in each.
inline std::vector<std::pair<int, int>> InkColumns(const QImage& image, const RECT& r, QRgb background) {
  std::vector<std::pair<int, int>> ink;
  for (int x = std::max(0, int(r.left)); x < std::min(image.width(), int(r.right)); ++x) {
    int top = -1, bottom = -1;
    for (int y = std::max(0, int(r.top)); y < std::min(image.height(), int(r.bottom)); ++y) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top >= 0) ink.push_back({x, bottom - top + 1});
  }
  return ink;
}

// The cell's text rectangle `r` of the picture `shot`, against `text`
// drawn whole in the font and colour on the background, single line and
// centred vertically as the grids draw; `lead` characters of its start
// are compared. A cell may draw its text a pixel lower (a fixed cell's
// rectangle grows by one): the better of the two is taken.
inline CutText LookAtCutText(const QImage& shot, const RECT& r, COLORREF background, const char* text, int lead,
                             CFont& font, COLORREF colour) {
  CutText out;
  const QRgb ground = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
  const std::vector<std::pair<int, int>> ink = InkColumns(shot, r, ground);
  if (ink.empty()) return out;
  const int height = r.bottom - r.top, width = 1200;
  QImage whole;
  int start = 0;
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, background);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    RECT all{0, 0, width, height};
    dc.DrawText(text, -1, &all, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    start = dc.GetTextExtent(CString(text).Left(lead)).cx;
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
    whole = wp::ui::ImageOfBitmap(bitmap);
  }
  const std::vector<std::pair<int, int>> reference = InkColumns(whole, RECT{0, 0, width, height}, ground);
  if (reference.empty()) return out;
  const int shift = ink.front().first - reference.front().first;
  out.differing = INT_MAX;
  for (int dy : {0, 1}) {
    int d = 0, n = 0;
    for (int x = reference.front().first; x < reference.front().first + start - 1; ++x)
      for (int y = 0; y + 1 < height; ++y, ++n)
        d += (shot.pixel(x + shift, r.top + y + dy) & 0xFFFFFF) != (whole.pixel(x, y) & 0xFFFFFF);
    if (d < out.differing) out.differing = d, out.compared = n;
  }
  for (auto it = ink.rbegin(); it != ink.rend() && it->first > ink.back().first - 3; ++it)
    out.lastInk = std::max(out.lastInk, it->second);
  return out;
}

}  // namespace uitest
