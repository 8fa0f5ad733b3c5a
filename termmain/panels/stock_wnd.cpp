/*
 * Passes the owner's current stock to the queue and volume-ratio calculations, and keeps the
 * process-wide list of outside indicator objects.
 */
#include "stock_wnd.h"

#include <cstdlib>

#include "stock.h"

BOOL CStockWnd::GetOrderQueues(OrderQueue* first, OrderQueue* second) {
  // Without a stock the caller's queues are left untouched, though the result is still TRUE.
  if (CStock* stock = GetStock()) CopyOrderQueues(stock->GetTop50BS(), first, second);
  return TRUE;
}

BOOL CStockWnd::BuildVolumeRatioSeries(std::vector<std::vector<float>>& series) {
  series.assign(1, {});
  if (CStock* stock = GetStock()) BuildVolumeRatio(*stock, series[0]);
  return TRUE;
}

namespace {

struct ExtTechList {
  ~ExtTechList() {
    // Every object is released before the first is deleted; empty slots are allowed.
    for (CExtTechObject* o : objects)
      if (o) o->ReleaseObject();
    for (CExtTechObject*& o : objects) {
      delete o;
      o = nullptr;
    }
  }
  std::vector<CExtTechObject*> objects;
};

}  // namespace

std::vector<CExtTechObject*>& GetExtTechList() {
  static ExtTechList list;  // destroyed at exit
  for (CExtTechObject* o : list.objects)
    if (o) o->Refresh();
  return list.objects;
}
