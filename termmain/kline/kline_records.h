// The records the K-line chart engine shares with what draws into it (the
// special indicators, the drawing lines and tools, the chart-bound panels):
// the coordinate interface IKLineGraph, the chart context, the visible
// range record and the pane records. Window-less.
#pragma once

#include "com_base.h"

struct IStockObject;
struct IKDataObject;
struct IHostServices;
struct IDrawTool;
class CTechIndicator;

constexpr IID IID_IKLineGraph = wp::MakeGuid("{671706CD-F3FA-4438-9621-8D95E96B719A}");

// Bars to x pixels and prices to y pixels of the chart's price pane.
struct IKLineGraph : IUnknown {
  // Left edge of the bar's slot.
  virtual int IndexToX(int index) = 0;
  virtual int PriceToY(double price) = 0;
  virtual int XToIndex(int x) = 0;
  virtual double YToPrice(int y) = 0;
  virtual RECT* GetPricePaneRect() = 0;
  virtual COLORREF GetLineColor() = 0;
  virtual BOOL CanDraw() = 0;

 protected:
  ~IKLineGraph() = default;
};

// Asks the chart's window for a repaint, for objects that need nothing else.
struct IRedrawSink {
  virtual void RequestRedraw() = 0;

 protected:
  ~IRedrawSink() = default;
};

// The visible range as the drawing tools and indicators read it; the
// engine keeps it in step with its own members.
struct ChartViewState {
  int first = -1;
  int last = -1;
  int cursor = -1;
  int locked = -1;
  float priceMin = 0;  // the main pane's range of the last paint
  float priceMax = 0;
  float pitch = 0;     // pixels per bar
  int bodyWidth = 0;
  BOOL format3 = 0;    // prices shown 向下复权: per-bar factors are 1
  IKLineGraph* graph = nullptr;
  IDrawTool* armedTool = nullptr;  // the drawing tool that starts a line, null none
};

// The chart's context: its stock object and K-data of the shown period
// (both null without), the host, the window it paints into and the range.
struct DrawContext {
  IStockObject* stock = nullptr;
  IKDataObject* kdata = nullptr;
  IHostServices* host = nullptr;
  HWND owner = 0;
  ChartViewState* view = nullptr;
};

// One pane of the chart: the indicator id, its rectangle and, for the
// system's own indicators, their object.
struct TechPane {
  int id = 0;
  RECT rect{};
  CTechIndicator* special = nullptr;
};

// A selected bar interval, handed to the interval statistics.
struct KLineIntervalContext {
  DrawContext* context = nullptr;
  IRedrawSink* sink = nullptr;
  int first = -1;
  int last = -1;
  BOOL forward = 0;
};

// Plain rectangle tests (right and bottom edges outside).
inline bool RectIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectHolds(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
inline bool RectEquals(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
