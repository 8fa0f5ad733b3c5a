// The K-line engine in an offscreen test window, as its owners hold it: the
// window owns a CKLineGraph, paints it, forwards the keys of either owner
// (the K-line view's column or the embeddable chart's) and hands it the
// data packets it is sent. The fixture puts a stock with known bars into
// the security list and the local database.
#pragma once

#include <QImage>

#include <map>
#include <vector>

#include "database.h"
#include "kline_graph_base.h"
#include "profile.h"
#include "stock_container.h"
#include "store_fixture.h"
#include "wnd.h"

namespace klinetest {

void Pump(int rounds = 6);

class KLineWindow : public CWnd {
 public:
  enum class Keys { kView, kEmbedded };
  explicit KLineWindow(Keys keys = Keys::kView) : keys_(keys) {}
  ~KLineWindow() override;
  bool Open(int width, int height);

  CKLineGraph graph;
  int paints = 0;
  std::map<int, int> packets;

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The chart's own mouse handling is its view's; the window only tells it
  // where the pointer is, which the keys' cursor keeps its height from.
  void OnMouseMove(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Keys keys_;
};

// The chart drawn into a picture of the chart rectangle's size at its
// place: what DrawTo leaves in the target.
QImage PaintChart(CKLineGraphBase& graph, const RECT& chart);
// The colour of a pixel as a COLORREF.
COLORREF PixelAt(const QImage& image, int x, int y);

// A top-level window that holds a view as its child.
class Holder : public CWnd {
 public:
  bool Open(int w, int h) {
    return CreateEx(0, AfxRegisterWndClass(0), "holder", WS_POPUP | WS_VISIBLE, RECT{0, 0, w, h}, nullptr, 0);
  }
  ~Holder() override {
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
};

// The trading days from 2 January 2024 on.
std::vector<DWORD> Dates(int count);

kdata_t Bar(const char* key, DWORD date, float open, float high, float low, float close, float volume = 1000);

class KLineTest : public WorkFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The stock in the security list (once) and its bars in the database.
  void AddStock(const char* marketCode, DWORD stkId, const char* name = "");
  void StoreBars(const std::vector<kdata_t>& bars, unsigned kind = DATAKIND_KDATA);
  void StoreExRights(const std::vector<drdata_t>& records);
  // Opens the chart window on the stock with the prepared data.
  KLineWindow& Show(const char* marketCode, int width = 640, int height = 400,
                    KLineWindow::Keys keys = KLineWindow::Keys::kView);
  // Empties the chart's two indicator lists in the profile.
  static void ClearLists(const char* chart = "MainKline");

  std::unique_ptr<KLineWindow> window;
};

}  // namespace klinetest
