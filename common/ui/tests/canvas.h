// A memory context over a bitmap filled with one colour, and its picture,
// for the tests of the drawing helpers.
#pragma once

#include <QImage>

#include "dc.h"
#include "ui_qt.h"

struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CGdiObject* old = nullptr;
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, fill);
  }
  ~Canvas() { dc.SelectObject(old); }
  QImage Image() { return wp::ui::ImageOfBitmap(bitmap); }
};
