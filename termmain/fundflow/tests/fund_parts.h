// What the fund windows' tests and benchmarks share outside a test frame:
// the chart's owner holding one stock, and a memory context to paint on.
#pragma once

#include <QImage>

#include "dc.h"
#include "profile.h"
#include "stock.h"
#include "stock_holder.h"
#include "ui_qt.h"

namespace fundtest {

class Holder : public IStockHolder {
 public:
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "MainKline"; }
  BOOL IsHistoryMode() override { return history; }
  CStock stock;
  BOOL history = FALSE;
};

// A memory context over a bitmap filled with the background.
struct Canvas {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  Canvas(int width, int height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, AfxGetProfile().GetColor(15));
  }
  ~Canvas() { dc.SelectObject(old); }
  QImage Image() { return wp::ui::ImageOfBitmap(bitmap); }
};

}  // namespace fundtest
