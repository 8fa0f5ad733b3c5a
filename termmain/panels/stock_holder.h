// The owner of the stock a chart shows; panels and indicators inside the
// chart ask it for that stock each time they need it.
#pragma once

#include "ui_types.h"

class CStock;

class IStockHolder {
 public:
  virtual ~IStockHolder() = default;
  // Never null; the stock stays the holder's.
  virtual CStock* GetStock() = 0;
  // Also the key of the chart's indicator lists in the profile.
  virtual const char* GetChartName() = 0;
  // Non-zero while a past trading day is shown.
  virtual BOOL IsHistoryMode() = 0;
};
