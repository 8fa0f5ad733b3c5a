// What the fund-flow windows' tests share: the owner and the canvas of
// fund_parts.h, a request object that writes down the fund requests and
// answers with ids of its own, records made to order, and the small market
// of the quote list's test frame with that owner on SHHQ600000.
#pragma once

#include <QImage>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fake_net_request.h"
#include "fund_parts.h"
#include "fund_records.h"
#include "list_fixture.h"
#include "packet_builder.h"
#include "profile.h"
#include "stock.h"
#include "stock_container.h"
#include "stock_holder.h"
#include "terminal_globals.h"
#include "ui_qt.h"

namespace fundtest {

using listtest::Pump;
using listtest::RunUntil;

// The fund requests as the windows make them.
class RecordingNet : public FakeNetRequest {
 public:
  struct Call {
    std::string what;  // "history", "item", "data"
    int kind;
    std::string code;
    int from, to;
    int id;
  };
  std::vector<Call> calls;
  std::vector<unsigned> cancelled;
  std::set<int> failing;  // kinds refused with -1

  int RequestHistory(int kind, const char* code, int, int, int, int) override { return Note("history", kind, code, 0, 0); }
  int RequestItem(const char* code, int kind, int from, int to, int, int) override {
    return Note("item", kind, code, from, to);
  }
  int RequestData(const char* code, int kind, int from, int to, int, int, int) override {
    return Note("data", kind, code, from, to);
  }
  void CancelRequest(unsigned id) override { cancelled.push_back(id); }
  // The last call of the kind, or null.
  const Call* Last(int kind) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  int Count(int kind) const {
    int n = 0;
    for (const Call& c : calls) n += c.kind == kind;
    return n;
  }

 private:
  int Note(const char* what, int kind, const char* code, int from, int to) {
    const int id = failing.count(kind) ? -1 : ++last_;
    calls.push_back({what, kind, code ? code : "", from, to, id});
    return id;
  }
  int last_ = 100;
};

inline QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Whether some pixel of the area is the colour (within a little).
inline bool HasColour(const QImage& image, const QRect& area, QColor c, int tolerance = 8) {
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
          std::abs(p.blue() - c.blue()) <= tolerance)
        return true;
    }
  return false;
}
inline bool AllColour(const QImage& image, const QRect& area, QColor c) {
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixelColor(x, y) != c) return false;
  return true;
}

constexpr uint32_t kStock = 1000;  // SHHQ600000 of the small market

// The small market in the store and the owner on SHHQ600000; the windows
// reach the recording request object.
class FundPanelTest : public listtest::ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    FeedMarket(SmallMarket(4, 2));
    SetStock("SHHQ600000");
    SetNetRequest(&net);
  }
  void TearDown() override {
    SetNetRequest(nullptr);
    ListWindowTest::TearDown();
  }
  void SetStock(const char* code) {
    CStockInfo info;
    ASSERT_TRUE(AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info)) << code;
    holder.stock.SetStockInfo(&info);
  }
  // Grabs the window after a paint.
  static QImage Picture(CWnd* w) {
    w->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    return wp::ui::GrabWindow(w->m_hWnd);
  }

  Holder holder;
  RecordingNet net;
};

}  // namespace fundtest
