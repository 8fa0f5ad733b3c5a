// A chart for the indicators' tests: a linear graph (bar i at left + i *
// pitch, prices linear over the price pane), a view state, a context with
// a stock double whose periods' data the test sets, a holder with the
// stock, and a pixel reader for the pictures drawn.
#pragma once

#include <QImage>

#include <map>
#include <vector>

#include "canvas.h"
#include "dc.h"
#include "fake_kdata.h"
#include "host_doubles.h"
#include "kline_records.h"
#include "stock.h"
#include "stock_holder.h"

namespace indtest {

class LinearGraph : public IKLineGraph {
 public:
  int left = 0, pitch = 4;
  RECT pane{0, 0, 400, 200};
  double low = 0, high = 100;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  int IndexToX(int index) override { return left + index * pitch; }
  int PriceToY(double price) override {
    return pane.bottom - int((pane.bottom - pane.top) * (price - low) / (high - low));
  }
  int XToIndex(int x) override { return (x - left) / pitch; }
  double YToPrice(int y) override { return low + (pane.bottom - y) * (high - low) / (pane.bottom - pane.top); }
  RECT* GetPricePaneRect() override { return &pane; }
  COLORREF GetLineColor() override { return 0; }
  BOOL CanDraw() override { return TRUE; }
};

class PeriodStock : public qn_test::StockDouble {
 public:
  using StockDouble::StockDouble;
  std::map<int, FakeKData*> periods;
  std::map<int, std::vector<uint8_t>> records;  // by kind: what LoadData gives
  std::map<int, int> recordSizes;
  bool index = false;
  BOOL IsIndex() override { return index; }
  const void* LoadData(int kind, int, int* count) override {
    auto it = records.find(kind);
    if (count) *count = it == records.end() ? 0 : int(it->second.size()) / recordSizes[kind];
    return it == records.end() || it->second.empty() ? nullptr : it->second.data();
  }
  IKDataObject* GetKData(int period) override {
    auto it = periods.find(period);
    if (it == periods.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
};

class Holder : public IStockHolder {
 public:
  CStock stock;
  CStock* GetStock() override { return &stock; }
  const char* GetChartName() override { return "MainKline"; }
  BOOL IsHistoryMode() override { return 0; }
};

struct Chart {
  LinearGraph graph;
  ChartViewState view;
  DrawContext context;
  FakeKData data;
  PeriodStock stock{600000, "SHHQ600000", "浦发银行"};
  Holder holder;
  Chart() {
    view.graph = &graph;
    view.bodyWidth = 3;
    context.view = &view;
    context.stock = &stock;
    context.kdata = &data;
    stock.periods[6] = &data;
    CStockInfo info;
    info.SetMarketStkCode("SHHQ600000");
    info.SetStkID(600000);
    holder.stock.SetStockInfo(&info);
  }
  void Show(int first, int last) {
    view.first = first;
    view.last = last;
    view.cursor = last;
  }
};

// The colour of a pixel as a COLORREF.
inline COLORREF PixelAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

}  // namespace indtest
