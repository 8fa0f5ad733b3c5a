// The chart on a real X server against the loopback peers: its window is
// mapped by the window manager and painted to the screen, keys typed
// through the server move the cursor and zoom, a drag of the mouse through
// the server draws the armed line, and what the screen shows are the bars
// and the line in their colours. With KLINE_LOOK_FOLDER set the screen is
// kept there as pictures after each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "draw_tools.h"
#include "fake_command_item.h"
#include "graph_view.h"
#include "kline_dialogs.h"
#include "peer_process.h"
#include "road_fixture.h"
#include "string_value.h"
#include "ui_qt.h"
#include "x11_display.h"

quill::tools::CX11Display* TheX11Display();

namespace klinetest {
namespace {

using Clock = std::chrono::steady_clock;

bool Wait(const std::function<bool()>& done, int ms = 20000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done() && Clock::now() < end) {
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

bool Xdotool(const std::vector<std::string>& args) {
  return quill::tools::RunXdotool(TheX11Display()->Name(), args, [] { Pump(1); });
}

// The whole screen as the X server shows it, by ImageMagick's import.
QImage Screen(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".png";
  quill::tools::CPeerProcess import;
  if (!import.Start({"/usr/bin/env", "DISPLAY=" + TheX11Display()->Name(), "import", "-window", "root", path},
                    folder + "/import.log"))
    return {};
  int status = 0;
  Wait([&] { return import.Exited(&status); }, 20000);
  return QImage(QString::fromStdString(path));
}

// How many pixels of the screen have the colour in the window's rectangle
// (client coordinates of the window whose client starts at origin).
int PixelsOf(const QImage& screen, QPoint origin, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const QColor q = screen.pixelColor(origin.x() + x, origin.y() + y);
      if (RGB(q.red(), q.green(), q.blue()) == colour) ++n;
    }
  return n;
}

class KLineOnX11 : public KLinePeersTest<KLineWindow> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({1}, {9, 24});
    const char* look = std::getenv("KLINE_LOOK_FOLDER");
    shots = look ? look : work.path();
  }
  std::string shots;
};

TEST_F(KLineOnX11, TheChartIsPaintedToTheScreenAndKeysTypedThroughTheServerMoveAndZoomIt) {
  window = std::make_unique<KLineWindow>();
  ASSERT_TRUE(window->CreateEx(0, AfxRegisterWndClass(0), "浦发银行 日线", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 1240, 840}, nullptr, 0));
  CKLineGraph& g = window->graph;
  g.Attach(window.get());
  Listen();
  ASSERT_TRUE(g.SetStockByCode("SHHQ600000"));
  g.PrepareData(0, 1);
  Subscribe();
  QWidget* widget = wp::ui::WidgetOf(window->m_hWnd);
  ASSERT_TRUE(Wait([&] {
    return widget->windowHandle() && widget->windowHandle()->isExposed() &&
           g.GetStock()->GetKData(CKData::ktypeDay).GetSize() > 60 && g.GetPendingRequestCount() == 0;
  })) << "the window mapped and the history in";
  window->InvalidateRect(nullptr, TRUE);
  window->UpdateWindow();
  Pump();
  const std::string id = std::to_string(widget->winId());
  ASSERT_TRUE(Xdotool({"windowactivate", "--sync", id}));
  Wait([&] { return CWnd::GetFocus() == window.get(); }, 3000);
  Pump();

  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  const RECT price = *g.GetPricePaneRect();
  auto holds = [&](const QImage& img, COLORREF c) { return PixelsOf(img, origin, price, c); };
  // The X server shows a paint with the frame's flush after it, which a
  // loaded machine brings late: the screen is read again until it shows
  // what is looked for, or the time is up.
  auto screenHolding = [&](const std::string& name, COLORREF c) {
    QImage img;
    Wait([&] {
      img = Screen(shots, name);
      return !img.isNull() && holds(img, c) > 50;
    });
    return img;
  };
  QImage shown = screenHolding("kline-01-day", AfxGetProfile().GetColor(17));
  ASSERT_FALSE(shown.isNull());
  EXPECT_GT(holds(shown, AfxGetProfile().GetColor(17)), 50) << "rising bars on the screen";
  EXPECT_GT(holds(shown, AfxGetProfile().GetColor(19)), 50) << "falling bars on the screen";

  // The pointer over the price area, then Left puts the cursor on the last
  // bar and two more go two bars back; the cross follows the bar.
  const QPoint over = widget->mapToGlobal(QPoint((price.left + price.right) / 2, (price.top + price.bottom) / 2));
  ASSERT_TRUE(Xdotool({"mousemove", "--sync", std::to_string(over.x()), std::to_string(over.y())}));
  Wait([&] { return false; }, 300);
  const int last = g.GetLastBar();
  ASSERT_TRUE(Xdotool({"key", "--delay", "80", "Left", "Left", "Left"}));
  EXPECT_TRUE(Wait([&] { return g.GetCursor() == last - 2; }, 5000)) << g.GetCursor() << " of " << last;
  EXPECT_TRUE(g.IsCursorShown());
  const QImage crossed = screenHolding("kline-02-cursor", AfxGetProfile().GetColor(17));
  EXPECT_EQ(g.GetCursorLine().x, g.IndexToX(last - 2)) << "the cross at the cursor bar";
  EXPECT_GT(holds(crossed, AfxGetProfile().GetColor(17)), 50);
  // Up zooms in: fewer, wider bars.
  const float pitch = g.GetBarPitch();
  ASSERT_TRUE(Xdotool({"key", "--delay", "80", "Up", "Up"}));
  EXPECT_TRUE(Wait([&] { return g.GetBarPitch() > pitch * 2; }, 5000)) << g.GetBarPitch();
  window->UpdateWindow();
  Pump();
  Screen(shots, "kline-03-zoomed");
  // Shift+Left pages back in the view's keys.
  const int cursor = g.GetCursor(), visible = g.GetLastBar() - g.GetFirstBar();
  ASSERT_TRUE(Xdotool({"key", "shift+Left"}));
  EXPECT_TRUE(Wait([&] { return g.GetCursor() == cursor - (visible - 5); }, 5000))
      << g.GetCursor() << " from " << cursor << ", " << visible << " bars shown, now " << g.GetLastBar() - g.GetFirstBar();
  // The five-minute chart of the same stock.
  g.SetPeriod(CKData::ktypeMin5);
  Wait([&] { return g.GetStock()->GetKData(CKData::ktypeMin5).GetSize() > 60; }, 15000);
  window->InvalidateRect(nullptr, TRUE);
  window->UpdateWindow();
  Pump();
  Screen(shots, "kline-04-five-minutes");
}

// The K-line view in a window of its own with the drawing tools registered.
class KLineLinesOnX11 : public KLinePeersTest<Holder> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({}, {});
    const char* look = std::getenv("KLINE_LOOK_FOLDER");
    shots = look ? look : work.path();
    namespace fs = std::filesystem;
    fs::create_directories(work.path() + "/Plugins");
    IString* folder = CreateStringValue(fs::relative(work.path() + "/Plugins", QUILL_BIN_DIR).string().c_str());
    host.SetPluginFolderName(folder);
    folder->Release();
    ASSERT_EQ(drawtools::RegisterTools(&host), drawtools::kToolCount);
  }
  void TearDown() override {
    KLinePeersTest<Holder>::TearDown();
    ResetKLineChartDialogs();
  }
  void Press(UINT id) {
    FakeCommandItem item;
    item.commandId = int(id);
    view->ExecCommand(&item);
  }
  std::string shots;
  CGraphView* view = nullptr;
};

// 直线 of the palette, then the left button pressed over the price pane,
// the mouse moved with it held and let go, all through the X server: the
// chart has the line from the press to the release and the screen shows it
// in the chosen colour, where no rubber band and no 区域统计 came.
TEST_F(KLineLinesOnX11, AStraightLineDraggedThroughTheServerIsDrawnOnTheScreen) {
  constexpr COLORREF kChosen = RGB(250, 20, 200);
  KLineDialogs().lineColour = [](CWnd*, COLORREF& colour) {
    colour = kChosen;
    return INT_PTR(IDOK);
  };
  int statistics = 0;
  KLineDialogs().intervalStat = [&](KLineStatDialog, KLineIntervalContext&, CWnd*) {
    ++statistics;
    return INT_PTR(IDCANCEL);
  };
  AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000", 0);
  window = std::make_unique<Holder>();
  ASSERT_TRUE(window->CreateEx(0, AfxRegisterWndClass(0), "浦发银行 日线", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 1240, 840}, nullptr, 0));
  RECT client{};
  window->GetClientRect(&client);
  view = new CGraphView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, window.get(), 1));
  view->OnInitialUpdate();
  CKLineGraph& g = view->Engine();
  QWidget* widget = wp::ui::WidgetOf(window->m_hWnd);
  ASSERT_TRUE(Wait([&] {
    return widget->windowHandle() && widget->windowHandle()->isExposed() && g.GetDrawContext()->kdata &&
           g.GetDrawContext()->kdata->GetSize() > 60 && g.GetPendingRequestCount() == 0;
  })) << "the window mapped and the history in";
  ASSERT_TRUE(Xdotool({"windowactivate", "--sync", std::to_string(widget->winId())}));
  Press(34751);  // 颜色: the lines' colour
  Press(34720);  // 直线
  ASSERT_NE(g.GetArmedTool(), nullptr);
  ASSERT_STREQ(g.GetArmedTool()->GetName(), "直线");
  view->InvalidateRect(nullptr, TRUE);
  view->UpdateWindow();
  Pump();

  const RECT price = *g.GetPricePaneRect();
  auto screenOf = [&](POINT p) {
    view->ClientToScreen(&p);
    return p;
  };
  const POINT from{price.left + 250, price.top + 70}, to{price.left + 650, price.top + 200};
  const POINT a = screenOf(from), b = screenOf(to);
  // One xdotool run for the whole drag: the press starts the view's own
  // loop, which reads the moves and the release as the server sends them.
  std::vector<std::string> drag = {"mousemove", "--sync", std::to_string(a.x), std::to_string(a.y),
                                   "sleep", "0.2", "mousedown", "1"};
  for (int i = 1; i <= 8; ++i) {
    drag.insert(drag.end(), {"sleep", "0.05", "mousemove", std::to_string(a.x + (b.x - a.x) * i / 8),
                             std::to_string(a.y + (b.y - a.y) * i / 8)});
  }
  drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1"});
  ASSERT_TRUE(Xdotool(drag));
  ASSERT_TRUE(Wait([&] { return g.GetLines().size() == 1; }, 5000)) << "the drag drew a line";
  auto* line = static_cast<drawtools::CSimpleLine*>(g.GetLines().front());
  EXPECT_STREQ(line->GetTool()->GetName(), "直线");
  EXPECT_LE(std::abs(line->First().y - from.y), 1);
  EXPECT_LE(std::abs(line->Second().y - to.y), 1);
  EXPECT_EQ(g.GetInterval().first, -1) << "no rubber band";
  EXPECT_EQ(statistics, 0) << "no 区域统计";

  // The screen shows the line's colour along the segment from the press to
  // the release (and, the line being endless, past them).
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  auto onLine = [&](const QImage& img, double t) {
    const POINT c = screenOf(POINT{from.x + int((to.x - from.x) * t), from.y + int((to.y - from.y) * t)});
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        const QColor q = img.pixelColor(c.x + dx, c.y + dy);
        if (RGB(q.red(), q.green(), q.blue()) == kChosen) return true;
      }
    return false;
  };
  auto count = [&](const QImage& img) { return PixelsOf(img, origin, price, kChosen); };
  QImage shown;
  Wait([&] {
    shown = Screen(shots, "kline-lines-01-straight");
    return !shown.isNull() && count(shown) > 400;
  });
  ASSERT_FALSE(shown.isNull());
  EXPECT_GT(count(shown), 400) << "the line across the pane";
  for (double t : {0.25, 0.5, 0.75, 1.2}) EXPECT_TRUE(onLine(shown, t)) << "at " << t;
}

}  // namespace
}  // namespace klinetest
