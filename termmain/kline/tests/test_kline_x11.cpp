// The chart on a real X server against the loopback peers: its window is
// mapped by the window manager and painted to the screen, keys typed
// through the server move the cursor and zoom, and what the screen shows
// are the bars in their colours. With KLINE_LOOK_FOLDER set the screen is
// kept there as pictures after each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "peer_process.h"
#include "road_fixture.h"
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
  auto holds = [&](const QImage& img, COLORREF c) {
    int n = 0;
    for (int y = price.top; y < price.bottom; ++y)
      for (int x = price.left; x < price.right; ++x) {
        const QColor q = img.pixelColor(origin.x() + x, origin.y() + y);
        if (RGB(q.red(), q.green(), q.blue()) == c) ++n;
      }
    return n;
  };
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

}  // namespace
}  // namespace klinetest
