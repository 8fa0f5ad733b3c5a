// Lines on the K-line view with the test provider's tools, as a user draws
// them, on the loopback peers: the palette's commands arm a tool, a drag in the price pane draws a
// line that lands on the picture, a click selects and drags it, the line
// menu recolours and deletes it; the line files follow the stock and the
// period, and the lines travel in the view's saved state. Without the
// drawing-tool registry the palette does nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "draw_tools.h"
#include "fake_command_item.h"
#include "graph_view.h"
#include "host_object.h"
#include "kline_dialogs.h"
#include "kline_fixture.h"
#include "line_doubles.h"
#include "road_fixture.h"
#include "string_value.h"
#include "ui_qt.h"

using namespace klinetest;

namespace {

namespace fs = std::filesystem;

constexpr COLORREF kChosen = RGB(250, 20, 200);
constexpr COLORREF kRecoloured = RGB(10, 200, 30);

// Whether the colour is within a pixel of the point.
bool ColourNear(const QImage& image, POINT p, COLORREF colour) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (PixelAt(image, p.x + dx, p.y + dy) == colour) return true;
  return false;
}

POINT Along(POINT a, POINT b, double t) {
  return POINT{a.x + int(std::lround((b.x - a.x) * t)), a.y + int(std::lround((b.y - a.y) * t))};
}

// The view in a window of its own on the loopback peers; the plug-in folder
// is the test's, and the provider's tools are registered directly.
class KLineLines : public KLinePeersTest<Holder> {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    StartPeers({}, {});
    fs::create_directories(work.path() + "/Plugins");
    IString* folder = CreateStringValue(fs::relative(work.path() + "/Plugins", QUILL_BIN_DIR).string().c_str());
    host.SetPluginFolderName(folder);
    folder->Release();
    ASSERT_EQ(drawtools::RegisterTools(&host), drawtools::kToolCount);
    KLineDialogs().lineColour = [this](CWnd*, COLORREF& colour) {
      offered.push_back(colour);
      colour = answer;
      return INT_PTR(IDOK);
    };
  }
  void TearDown() override {
    KLinePeersTest<Holder>::TearDown();
    ResetKLineChartDialogs();
  }
  CGraphView* Open() {
    AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000", 0);
    window = std::make_unique<Holder>();
    EXPECT_TRUE(window->Open(1000, 600));
    view = new CGraphView;
    EXPECT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1000, 600}, window.get(), 1));
    view->OnInitialUpdate();
    WaitForHistory();
    return view;
  }
  void WaitForHistory() {
    EXPECT_TRUE(RunUntil([&] {
      return Chart().GetPendingRequestCount() == 0 && Chart().GetDrawContext()->kdata &&
             Chart().GetDrawContext()->kdata->GetSize() > 60;
    })) << "the history of " << Chart().GetStock()->GetStockMarketCode();
    Pump();
  }
  CKLineGraph& Chart() { return view->Engine(); }
  void Press(UINT id) {
    FakeCommandItem item;
    item.commandId = int(id);
    view->ExecCommand(&item);
  }
  // A drag with the left button: the moves and the release wait in the
  // queue for the loop that the button's press runs.
  void Drag(POINT from, POINT to) {
    const POINT half = Along(from, to, 0.5);
    view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(half.x, half.y));
    view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    view->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    Pump();
  }
  // A drag as the desktop brings it: the press as a mouse event of the
  // view's widget, then the moves and the release as events too while the
  // press's handler runs, each reaching the view through its window's
  // mouse road (capture, cursor, activation and the message queue).
  // midway runs between the second and the third move, the button held.
  void UserDrag(POINT from, POINT to, std::function<void()> midway = {}) {
    QWidget* w = wp::ui::WidgetOf(view->m_hWnd);
    ASSERT_NE(w, nullptr);
    auto widgetPoint = [&](POINT client) {
      POINT screen = client;
      view->ClientToScreen(&screen);
      return w->mapFromGlobal(QPoint(screen.x, screen.y));
    };
    auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    const QPoint a = widgetPoint(from), b = widgetPoint(to);
    const QPoint m1 = widgetPoint(Along(from, to, 0.3)), m2 = widgetPoint(Along(from, to, 0.7));
    auto released = std::make_shared<bool>(false);
    QTimer::singleShot(20, w, [=] { send(QEvent::MouseMove, m1, Qt::NoButton, Qt::LeftButton); });
    QTimer::singleShot(40, w, [=] { send(QEvent::MouseMove, m2, Qt::NoButton, Qt::LeftButton); });
    if (midway) QTimer::singleShot(50, w, midway);
    QTimer::singleShot(60, w, [=] { send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton); });
    QTimer::singleShot(80, w, [=] {
      send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
      *released = true;
    });
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return *released; }, 5000));
    Pump();
  }
  QImage Picture() {
    RECT chart{};
    Chart().GetChartRect(&chart);
    return PaintChart(Chart(), chart);
  }
  drawtools::CSimpleLine* Line(size_t i = 0) {
    const auto& lines = Chart().GetLines();
    return i < lines.size() ? static_cast<drawtools::CSimpleLine*>(lines[i]) : nullptr;
  }
  // A segment across the price pane, drawn with 直线段 in the chosen colour.
  drawtools::CSimpleLine* DrawSegment() {
    answer = kChosen;
    Press(34751);
    Press(34721);
    const RECT pane = *Chart().GetPricePaneRect();
    Drag(POINT{pane.left + 120, pane.top + 50}, POINT{pane.left + 420, pane.bottom - 50});
    return Line();
  }
  void ShowStock(const char* code) {
    AfxGetProfile().SetCurrentStockByMarketStkCode(code, 0);
    view->OnUpdate(nullptr, 7, nullptr);
    WaitForHistory();
  }
  std::string LineFile(const char* name) const { return work.path() + "/Plugins/DrawLines/" + name; }

  CGraphView* view = nullptr;
  COLORREF answer = kChosen;
  std::vector<COLORREF> offered;
};

TEST_F(KLineLines, ADragWithTheArmedSegmentDrawsALineWhereTheMouseWent) {
  Open();
  Press(34721);
  ASSERT_NE(Chart().GetArmedTool(), nullptr);
  EXPECT_STREQ(Chart().GetArmedTool()->GetName(), "直线段");
  answer = kChosen;
  Press(34751);
  EXPECT_EQ(Chart().GetDefaultColour(), kChosen);

  const RECT pane = *Chart().GetPricePaneRect();
  const POINT from{pane.left + 120, pane.top + 50}, to{pane.left + 420, pane.bottom - 50};
  const QImage before = Picture();
  Drag(from, to);
  ASSERT_EQ(Chart().GetLines().size(), 1u);
  drawtools::CSimpleLine* line = Line();
  EXPECT_EQ(Chart().GetCurrentLine(), nullptr) << "a new line is not selected";
  EXPECT_EQ(line->GetColour(), kChosen);
  EXPECT_EQ(line->Data().width, 1);
  // Its ends are the bars under the mouse, at the prices there.
  const int half = (Chart().IndexToX(1) - Chart().IndexToX(0)) / 2 + 1;
  EXPECT_LE(std::abs(line->First().x - from.x), half);
  EXPECT_LE(std::abs(line->First().y - from.y), 1);
  EXPECT_LE(std::abs(line->Second().x - to.x), half);
  EXPECT_LE(std::abs(line->Second().y - to.y), 1);
  EXPECT_EQ(line->Data().date1, Chart().GetDrawContext()->kdata->GetDate(Chart().XToIndex(from.x)));

  const QImage after = Picture();
  for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    const POINT p = Along(line->First(), line->Second(), t);
    EXPECT_FALSE(ColourNear(before, p, kChosen)) << t;
    EXPECT_TRUE(ColourNear(after, p, kChosen)) << t;
  }
  // A click that does not stretch a segment makes none.
  Drag(POINT{pane.left + 600, pane.top + 40}, POINT{pane.left + 601, pane.top + 40});
  EXPECT_EQ(Chart().GetLines().size(), 1u);
}

// Every tool button of the palette arms its tool, and a drag over the price
// pane as the desktop brings it draws that tool's line where the mouse went
// (no rubber band, no 区域统计); with the pointer a drag on the line selects
// it and moves it, and 删除 takes it off the picture.
TEST_F(KLineLines, EveryToolOfThePaletteDrawsItsLineAndTheLineIsSelectedMovedAndDeletedByTheMouse) {
  const std::pair<UINT, const char*> buttons[] = {
      {34718, "水平线"},     {34719, "垂直线"},     {34720, "直线"},         {34721, "直线段"},
      {34722, "单向箭头"},   {34723, "双向箭头"},   {34724, "平行线"},       {34725, "栅形线"},
      {34729, "黄金弧形线"}, {34730, "黄金扇形线"}, {34731, "黄金预测线"},   {34732, "周期线"},
      {34733, "数字线"},     {34734, "黄金分割线"}, {34735, "时间黄金分割线"}, {34736, "新黄金分割线"},
      {34737, "新时间黄金分割线"}, {34738, "向上箭头"}, {34739, "向下箭头"},
  };
  int statistics = 0;
  KLineDialogs().intervalStat = [&](KLineStatDialog, KLineIntervalContext&, CWnd*) {
    ++statistics;
    return INT_PTR(IDCANCEL);
  };
  Open();
  answer = kChosen;
  Press(34751);
  const RECT pane = *Chart().GetPricePaneRect();
  const int pitch = Chart().IndexToX(1) - Chart().IndexToX(0);
  const int half = pitch / 2 + 1;
  for (const auto& [id, name] : buttons) {
    SCOPED_TRACE(name);
    Press(34754);
    Press(34750);
    Chart().ClearInterval();
    statistics = 0;
    Press(id);
    ASSERT_NE(Chart().GetArmedTool(), nullptr) << "the button arms its tool";
    EXPECT_STREQ(Chart().GetArmedTool()->GetName(), name);

    const QImage before = Picture();
    UserDrag(POINT{pane.left + 200, pane.top + 60}, POINT{pane.left + 440, pane.top + 150});
    ASSERT_EQ(Chart().GetLines().size(), 1u) << "the drag draws a line";
    drawtools::CSimpleLine* line = Line();
    EXPECT_STREQ(line->GetTool()->GetName(), name);
    EXPECT_EQ(Chart().GetInterval().first, -1) << "no interval marked";
    EXPECT_EQ(statistics, 0) << "no 区域统计";

    // A point the line shows (not a handle): the picture has the line's
    // colour there now and had not before.
    auto onLine = [&] {
      const drawtools::Figure f = line->Shown(pane);
      std::vector<POINT> candidates;
      for (const auto& [a, b] : f.pieces)
        for (double t : {0.5, 0.3, 0.7, 0.15, 0.85}) candidates.push_back(Along(a, b, t));
      for (const auto& c : f.circles)
        for (double angle = 0; angle < 6.3; angle += 0.7)
          candidates.push_back(POINT{c.centre.x + int(std::lround(c.radius * std::cos(angle))),
                                     c.centre.y + int(std::lround(c.radius * std::sin(angle)))});
      for (const auto& shape : f.filled) {
        long x = 0, y = 0;
        for (POINT q : shape) x += q.x, y += q.y;
        candidates.push_back(POINT{int(x / long(shape.size())), int(y / long(shape.size()))});
      }
      for (POINT p : candidates)
        if (p.x > pane.left + 5 && p.x < pane.right - 5 && p.y > pane.top + 5 && p.y < pane.bottom - 5 &&
            line->HitTest(p.x, p.y) == 1)
          return p;
      ADD_FAILURE() << "no point of the line in the pane";
      return POINT{pane.left, pane.top};
    };
    const POINT on = onLine();
    const QImage drawn = Picture();
    EXPECT_TRUE(ColourNear(drawn, on, kChosen)) << "drawn at " << on.x << "," << on.y;
    EXPECT_FALSE(ColourNear(before, on, kChosen));

    // The pointer: a drag on the line selects it and carries it along.
    Press(34754);
    const POINT first = line->First();
    const POINT by{3 * pitch, 30};
    UserDrag(on, POINT{on.x + by.x, on.y + by.y});
    ASSERT_EQ(Chart().GetLines().size(), 1u);
    EXPECT_EQ(Chart().GetCurrentLine(), line) << "selected";
    EXPECT_TRUE(line->IsSelected());
    EXPECT_LE(std::abs(line->First().x - (first.x + by.x)), half) << "moved along";
    EXPECT_LE(std::abs(line->First().y - (first.y + by.y)), 1) << "moved down";
    EXPECT_EQ(Chart().GetInterval().first, -1);
    const POINT moved = onLine();
    EXPECT_TRUE(ColourNear(Picture(), moved, kChosen));

    // 删除 of the line's menu takes it off the chart and the picture.
    view->SendMessage(WM_COMMAND, 34753, 0);
    EXPECT_TRUE(Chart().GetLines().empty()) << "deleted";
    EXPECT_FALSE(ColourNear(Picture(), moved, kChosen));
    EXPECT_EQ(statistics, 0);
  }
}

TEST_F(KLineLines, ALineDraggedWholeShowsOnTheWindowWhereTheMouseIsWhileTheButtonIsHeld) {
  Open();
  drawtools::CSimpleLine* line = DrawSegment();
  ASSERT_NE(line, nullptr);
  Press(34754);
  const POINT first = line->First(), second = line->Second();
  const POINT middle = Along(first, second, 0.5);
  // The moves are at 30 % and 70 % of the way: 18 and 42 pixels down.
  QImage during;
  UserDrag(middle, POINT{middle.x, middle.y + 60}, [&] { during = wp::ui::GrabWindow(view->GetSafeHwnd()); });
  ASSERT_FALSE(during.isNull());
  const POINT old = Along(first, second, 0.25);
  EXPECT_FALSE(ColourNear(during, old, kChosen)) << "the line left its place";
  EXPECT_FALSE(ColourNear(during, POINT{old.x, old.y + 18}, kChosen)) << "and the first move's";
  EXPECT_TRUE(ColourNear(during, POINT{old.x, old.y + 42}, kChosen)) << "and stands where the mouse took it";
  EXPECT_LE(std::abs(line->First().y - (first.y + 60)), 1) << "dropped at the release";
}

TEST_F(KLineLines, ALineIsSelectedDraggedRecolouredAndDeletedFromItsMenu) {
  Open();
  drawtools::CSimpleLine* line = DrawSegment();
  ASSERT_NE(line, nullptr);
  const POINT first = line->First(), second = line->Second();

  // The pointer disarms; a click beside the line unselects it, a click on
  // it selects it and drags it whole.
  Press(34754);
  EXPECT_EQ(Chart().GetArmedTool(), nullptr);
  const RECT pane = *Chart().GetPricePaneRect();
  Drag(POINT{pane.right - 30, pane.top + 30}, POINT{pane.right - 30, pane.top + 30});
  EXPECT_EQ(Chart().GetCurrentLine(), nullptr);
  const POINT middle = Along(first, second, 0.5);
  Drag(middle, POINT{middle.x, middle.y + 30});
  EXPECT_EQ(Chart().GetCurrentLine(), line);
  EXPECT_EQ(line->First().x, first.x);
  EXPECT_LE(std::abs(line->First().y - (first.y + 30)), 1);
  EXPECT_LE(std::abs(line->Second().y - (second.y + 30)), 1);

  // With the tool armed, Ctrl starts a second line over the first.
  Press(34721);
  {
    linetest::CtrlHeld ctrl(view->m_hWnd);
    Drag(Along(line->First(), line->Second(), 0.5), POINT{pane.left + 700, pane.top + 80});
  }
  ASSERT_EQ(Chart().GetLines().size(), 2u);
  EXPECT_EQ(Chart().GetCurrentLine(), line) << "the dragged line stays selected";
  Press(34754);

  // The right button's menu is the line menu only over a line.
  const POINT on = Along(line->First(), line->Second(), 0.25);
  POINT screen = on;
  view->ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  EXPECT_TRUE(view->IsCursorOnLine());
  ::SetCursorPos(screen.x, screen.y - 40);
  EXPECT_FALSE(view->IsCursorOnLine());

  // 颜色设置 offers the selected line's colour and paints it anew.
  Chart().SelectAt(on.x, on.y);
  ASSERT_EQ(Chart().GetCurrentLine(), line);
  offered.clear();
  answer = kRecoloured;
  view->SendMessage(WM_COMMAND, 34740, 0);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], kChosen);
  EXPECT_EQ(line->GetColour(), kRecoloured);
  EXPECT_TRUE(ColourNear(Picture(), Along(line->First(), line->Second(), 0.25), kRecoloured));

  // 删除 takes the selected line only; 全部删除 the rest.
  view->SendMessage(WM_COMMAND, 34753, 0);
  ASSERT_EQ(Chart().GetLines().size(), 1u);
  EXPECT_NE(Line(0), line);
  Press(34750);
  EXPECT_TRUE(Chart().GetLines().empty());
}

TEST_F(KLineLines, EachStockAndPeriodKeepsItsLinesInItsFile) {
  Open();
  ASSERT_EQ(Chart().GetPeriod(), 6);
  drawtools::CSimpleLine* line = DrawSegment();
  ASSERT_NE(line, nullptr);
  const drawtools::LineData drawn = line->Data();

  ShowStock("SHHQ000001");
  EXPECT_TRUE(Chart().GetLines().empty()) << "the index has no lines";
  const std::string file = LineFile("SHHQ600000.63t");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 20u + drawtools::kLineDataSize) << "the tool's name, then its line";
  {
    std::ifstream in(file, std::ios::binary);
    char name[20] = {};
    in.read(name, sizeof name);
    EXPECT_EQ(wp::FromCodePage(name), "直线段");
  }
  EXPECT_FALSE(fs::exists(LineFile("SHHQ000001.63t"))) << "no lines, no file";

  ShowStock("SHHQ600000");
  ASSERT_EQ(Chart().GetLines().size(), 1u);
  EXPECT_STREQ(Line()->GetTool()->GetName(), "直线段");
  EXPECT_EQ(Line()->Data().date1, drawn.date1);
  EXPECT_EQ(Line()->Data().date2, drawn.date2);
  EXPECT_FLOAT_EQ(Line()->Data().price1, drawn.price1);
  EXPECT_EQ(Line()->GetColour(), kChosen);

  // The week has lines of its own; the day's come back with the day.
  view->SetPeriod(7);
  EXPECT_TRUE(Chart().GetLines().empty());
  view->SetPeriod(6);
  EXPECT_EQ(Chart().GetLines().size(), 1u);

  // With every line gone the file goes at the next change.
  Press(34750);
  ShowStock("SHHQ000001");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(KLineLines, TheLinesTravelInTheViewsSavedState) {
  Open();
  ASSERT_NE(DrawSegment(), nullptr);
  const drawtools::LineData drawn = Line()->Data();
  uint8_t state[8192];
  const int n = view->SaveState(state, sizeof state);
  ASSERT_GT(n, 0);

  Press(34750);
  ASSERT_TRUE(Chart().GetLines().empty());
  EXPECT_TRUE(view->LoadState(state, n, FALSE));
  EXPECT_TRUE(Chart().GetLines().empty()) << "a check draws nothing";
  EXPECT_TRUE(view->LoadState(state, n, TRUE));
  ASSERT_EQ(Chart().GetLines().size(), 1u);
  EXPECT_EQ(Line()->Data().date1, drawn.date1);
  EXPECT_EQ(Line()->Data().date2, drawn.date2);
  EXPECT_EQ(Line()->GetColour(), kChosen);
}

TEST_F(KLineLines, WithoutTheRegistryNoPaletteCommandDoesAnything) {
  Open();
  ASSERT_NE(DrawSegment(), nullptr);
  Press(34754);
  KLineDialogs().thickLineWidth = [this](CWnd*, int&) {
    offered.push_back(0);
    return INT_PTR(IDOK);
  };
  offered.clear();
  SetHost(nullptr);
  for (UINT id : {34721u, 34749u, 34750u, 34751u, 34752u}) Press(id);
  SetHost(&host);
  EXPECT_EQ(Chart().GetArmedTool(), nullptr);
  EXPECT_FALSE(view->IsThickLine());
  EXPECT_EQ(Chart().GetLines().size(), 1u);
  EXPECT_TRUE(offered.empty()) << "neither dialog opened";
  EXPECT_EQ(Chart().GetDefaultColour(), kChosen);

  // With it, 设置 stores the thick width, which 粗线 then draws with.
  KLineDialogs().thickLineWidth = [](CWnd*, int& width) {
    width = 5;
    return INT_PTR(IDOK);
  };
  Press(34752);
  EXPECT_EQ(AfxGetProfile().GetDrawLineWidth_Thick(), 5);
  EXPECT_EQ(Chart().GetDefaultWidth(), 1);
  Press(34749);
  EXPECT_EQ(Chart().GetDefaultWidth(), 5);
  Press(34749);
  EXPECT_EQ(Chart().GetDefaultWidth(), 1);
}

}  // namespace
