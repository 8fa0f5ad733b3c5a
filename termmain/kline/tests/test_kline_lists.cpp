// The chart's two indicator lists as the profile keeps them, the valuation
// lines of id 70 by stock, the title boxes and their hits, and showing and
// hiding indicators with the owner told when the panes changed.
#include <gtest/gtest.h>

#include "kline_fixture.h"
#include "messages.h"
#include "profile.h"
#include "tech_indicator.h"

using namespace klinetest;

namespace {

// The ids come in the order of the panes from top to bottom, so the comparisons check the order as
// well as the content.
std::vector<int> PaneIds(const CKLineGraphBase& g) {
  std::vector<int> ids;
  for (const TechPane& p : g.GetTechPanes()) ids.push_back(p.id);
  return ids;
}

std::vector<DWORD> Ids(const CSPDWordArray& list) { return std::vector<DWORD>(list.begin(), list.end()); }

// Counts the owner's "UpdateTechBarState" messages.
class CountingWindow : public KLineWindow {
 public:
  int barUpdates = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message number is registered by name at run time, so it is compared in an if and cannot
    // be a case label.
    if (message == RegisterWindowMessage(kUpdateTechBarStateMessage)) {
      ++barUpdates;
      // The 7 is an arbitrary answer that a test can recognise when AddTech hands the owner's
      // result back to its caller.
      return 7;
    }
    return KLineWindow::WindowProc(message, wParam, lParam);
  }
};

// The three codes cover an ordinary stock and two indices, since the valuation lines differ
// between them. The lists live in the profile, so a test fills them before or after the window
// opens and then has the panes rebuilt.
class KLineLists : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    AddStock("SHHQ600000", 600000, "浦发银行");
    AddStock("SHHQ000001", 1, "上证指数");
    AddStock("SZHQ399001", 399001, "深证成指");
    for (const char* code : {"SHHQ600000", "SHHQ000001", "SZHQ399001"})
      StoreBars({Bar(code, 20240102, 10, 11, 9, 10.5f), Bar(code, 20240103, 10.5f, 11, 10, 10.8f)});
  }
  // The stock is set before its data is prepared, and the layout comes last. Another call replaces
  // the window and destroys the earlier one, so a reference returned before must not be used
  // afterwards.
  CountingWindow& Open(const char* code) {
    counting = std::make_unique<CountingWindow>();
    EXPECT_TRUE(counting->Open(640, 480));
    EXPECT_TRUE(counting->graph.SetStockByCode(code));
    counting->graph.PrepareData(1, 0);
    counting->graph.Layout(RECT{0, 0, 640, 480}, 0);
    return *counting;
  }
  void TearDown() override {
    // The window goes first, while the base fixture's set-up that its chart works on is still
    // there.
    counting.reset();
    KLineTest::TearDown();
  }
  // Both helpers return the profile's own list by reference, so adding to it changes what the
  // chart reads and comparing it shows what the chart wrote.
  static CSPDWordArray& ShowList() { return AfxGetProfile().GetGraphTechsShow("MainKline"); }
  static CSPDWordArray& MainList() { return AfxGetProfile().GetGraphTechsKLine("MainKline"); }
  std::unique_ptr<CountingWindow> counting;
};

TEST_F(KLineLists, ValuationLinesOfIdSeventyDependOnTheStock) {
  struct Case {
    const char* code;
    std::vector<int> panes;
  };
  const Case cases[] = {
      {"SZHQ399001", {9, 12, 60, 61}},
      {"SHHQ000001", {9, 12, 61}},
      {"SHHQ600000", {9, 12, 59, 60, 61}},
  };
  for (const Case& c : cases) {
    ShowList().RemoveAll();
    for (DWORD id : {9u, 70u, 12u}) ShowList().Add(id);
    CountingWindow& w = Open(c.code);
    w.graph.RebuildTechPanes();
    EXPECT_EQ(PaneIds(w.graph), c.panes) << c.code;
  }
  // Flags that are cleared drop their lines.
  CountingWindow& w = Open("SHHQ600000");
  w.graph.SetShowValuation(1, 0);
  w.graph.RebuildTechPanes();
  EXPECT_EQ(PaneIds(w.graph), (std::vector<int>{9, 12, 59, 61}));
}

TEST_F(KLineLists, IdsThatNeverStayInThePaneListVanishFromTheProfile) {
  for (DWORD id : {24u, 62u, 66u, 26u, 67u}) ShowList().Add(id);
  CountingWindow& w = Open("SHHQ600000");
  // Rebuilding also writes back: 62, 66 and 67 are taken out of the profile's list itself, not
  // just skipped for the panes. The remaining ids keep their order.
  w.graph.RebuildTechPanes();
  EXPECT_EQ(PaneIds(w.graph), (std::vector<int>{24, 26}));
  EXPECT_EQ(Ids(ShowList()), (std::vector<DWORD>{24, 26}));
  for (int id : {62, 66, 67}) EXPECT_EQ(w.graph.GetTechMap()->Find(id), nullptr) << id << " has no class";
}

TEST_F(KLineLists, AddTechGoesToItsListAndTellsTheOwner) {
  for (DWORD id : {24u, 9u}) ShowList().Add(id);
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  const RECT panes = g.GetPanesRect();
  // Id 5 is drawn over the price chart, so it goes to the main list and the panes keep their
  // rectangle. The return value is the owner's answer to the message.
  EXPECT_EQ(g.AddTech(5, 0), 7);
  EXPECT_EQ(Ids(MainList()), (std::vector<DWORD>{5}));
  EXPECT_TRUE(RectEquals(g.GetPanesRect(), panes)) << "an overlay leaves the panes";
  EXPECT_EQ(g.GetCurTech(), 5);
  EXPECT_EQ(w.barUpdates, 1);
  g.AddTech(5, 0);
  EXPECT_EQ(Ids(MainList()), (std::vector<DWORD>{5})) << "no duplicate";

  // The second argument 1 replaces the list instead of adding to it: 24 and 9 are gone and 26
  // stands alone.
  g.AddTech(26, 1);
  EXPECT_EQ(Ids(ShowList()), (std::vector<DWORD>{26}));
  EXPECT_EQ(PaneIds(g), (std::vector<int>{26}));
  // The three messages are for 5, for 5 again and for 26, so an add that leaves the list unchanged
  // still tells the owner.
  EXPECT_EQ(w.barUpdates, 3);
  g.AddTech(13, 0);
  EXPECT_EQ(PaneIds(g), (std::vector<int>{26, 13}));
  // The panes touch although the test made no Layout call after adding 13; AddTech lays the chart
  // out itself.
  EXPECT_EQ(g.GetTechPanes()[0].rect.bottom, g.GetTechPanes()[1].rect.top);
}

TEST_F(KLineLists, SetTechShownAndIsTechShown) {
  ShowList().Add(24);
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  g.SetTechShown(26, 1);
  EXPECT_EQ(PaneIds(g), (std::vector<int>{24, 26}));
  EXPECT_TRUE(g.IsTechShown(26));
  g.SetTechShown(24, 0);
  EXPECT_EQ(PaneIds(g), (std::vector<int>{26}));
  EXPECT_FALSE(g.IsTechShown(24));
  // The change comes from the tab bar here, so no message goes back to the owner, unlike with
  // AddTech and ToggleTech.
  EXPECT_EQ(w.barUpdates, 0) << "the tab bar's own request sends nothing";
  g.SetTechShown(1, 1);
  EXPECT_TRUE(g.IsTechShown(1));
  ASSERT_EQ(g.GetMainTechs().size(), 1u);
  // 70 with every valuation flag cleared is not shown and leaves the list.
  g.SetTechShown(70, 1);
  for (int i = 0; i < 3; ++i) g.SetShowValuation(i, 0);
  // Asking for 70 finds no line left to show, and the id is then missing from the profile's list
  // as well.
  EXPECT_FALSE(g.IsTechShown(70));
  EXPECT_EQ(ShowList().Find(70), -1);
}

TEST_F(KLineLists, ClosingPanesTogglesTheirIdsAndTheLastValuationLineTakesSeventy) {
  for (DWORD id : {24u, 70u}) ShowList().Add(id);
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  ASSERT_EQ(PaneIds(g), (std::vector<int>{24, 59, 60, 61}));
  // The share is moved away from its usual half so that the checks below can tell a kept value
  // from a reset one.
  g.SetMainShare(0.7f);
  EXPECT_TRUE(g.ToggleTech(1)) << "an overlay";
  EXPECT_EQ(w.barUpdates, 0) << "an overlay neither lays out nor tells the owner";
  EXPECT_EQ(Ids(MainList()), (std::vector<DWORD>{1}));
  // While one of the three lines is still open, 70 has to stay in the list, as that line is shown
  // through it.
  for (int id : {59, 60}) EXPECT_TRUE(g.ToggleTech(id));
  EXPECT_NE(ShowList().Find(70), -1);
  EXPECT_TRUE(g.ToggleTech(61));
  EXPECT_EQ(ShowList().Find(70), -1) << "the last valuation line took 70 along";
  EXPECT_EQ(PaneIds(g), (std::vector<int>{24}));
  // Closing 59, 60 and 61 sent one message apiece; the overlay before them sent none.
  EXPECT_EQ(w.barUpdates, 3);
  EXPECT_FLOAT_EQ(g.GetMainShare(), 0.7f);
  EXPECT_TRUE(g.ToggleTech(24));
  EXPECT_TRUE(g.GetTechPanes().empty());
  EXPECT_FLOAT_EQ(g.GetMainShare(), 0.5f) << "the last pane gone: the main share is half again";
  // An id of -1 stands for no indicator, and the call still reports success.
  EXPECT_TRUE(g.ToggleTech(-1));
}

// The enlarged pane is remembered by its id, and rebuilding returns its place, 1 for the second
// pane. Closing it must reset that id to 0, or the state would point at a pane that is gone.
TEST_F(KLineLists, AClosedEnlargedPaneEndsTheEnlargedState) {
  for (DWORD id : {24u, 26u}) ShowList().Add(id);
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  g.ToggleEnlarge(26);
  EXPECT_TRUE(g.IsPaneEnlarged());
  EXPECT_EQ(g.RebuildTechPanes(), 1) << "the enlarged pane's index";
  g.ToggleTech(26);
  EXPECT_FALSE(g.IsPaneEnlarged());
  EXPECT_EQ(g.GetEnlargedTech(), 0);
}

TEST_F(KLineLists, SetTechListModeZeroEmptiesTheOwnList) {
  // The id goes into the list picked by FALSE, the same one that is read again below after the
  // mode change has emptied it.
  AfxGetProfile().GetGraphTechsShow("MainKline", FALSE).Add(24);
  CountingWindow& w = Open("SHHQ600000");
  w.graph.SetTechListMode(0);
  EXPECT_TRUE(AfxGetProfile().GetGraphTechsShow("MainKline", FALSE).IsEmpty());
  EXPECT_TRUE(w.graph.GetTechPanes().empty());
  EXPECT_EQ(w.barUpdates, 1);
}

// The boxes are placed from the right edge less the name box's width W. With W = 100 the name box
// starts at 400, and the close, enlarge and note boxes start 19, 38 and 57 pixels to its left.
TEST_F(KLineLists, TitleBoxesStandAtTheRightEndMeasuredFromTheNameBox) {
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  const RECT pane{100, 200, 500, 300};
  const int W = g.GetNameBoxWidth();
  ASSERT_EQ(W, 100) << "before the first paint";
  struct Case {
    const char* name;
    RECT got, want;
  };
  const Case cases[] = {
      {"close", g.CloseBoxRect(pane), RECT{500 - W - 19, 202, 500 - W - 5, 214}},
      {"note", g.NoteBoxRect(pane), RECT{500 - W - 57, 202, 500 - W - 43, 214}},
      {"enlarge", g.MaxBoxRect(pane), RECT{500 - W - 38, 202, 500 - W - 24, 216}},
      {"name", g.NameBoxRect(pane), RECT{500 - W, 200, 500, 218}},
  };
  for (const Case& c : cases) EXPECT_TRUE(RectEquals(c.got, c.want)) << c.name;
  // The answers are 3 for the name box, 2 for close, 1 for enlarge, 0 for the note and -1 for
  // none. Left and top edges belong to a box, right and bottom edges do not.
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W + 1, 201), 3);
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W - 19, 202), 2);
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W - 6, 213), 2);
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W - 5, 213), -1) << "the right edge is outside";
  // Row 215 is inside the enlarge box, which reaches down to 216, but would already be below the
  // close and note boxes, which end at 214.
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W - 30, 215), 1);
  EXPECT_EQ(g.TitleHitTest(pane, 500 - W - 50, 205), 0);
  EXPECT_EQ(g.TitleHitTest(pane, 150, 205), -1);

  // Painted, the name box takes its text's width and the boxes move with it.
  ShowList().Add(24);
  g.RebuildTechPanes();
  g.Layout(RECT{0, 0, 640, 480}, 0);
  // Painting measures the text of the name box, so box positions read before the first paint are
  // out of date afterwards and must be asked for again.
  PaintChart(g, RECT{0, 0, 640, 480});
  const int painted = g.GetNameBoxWidth();
  EXPECT_NE(painted, 100);
  EXPECT_EQ(g.CloseBoxRect(pane).left, 500 - painted - 19);

  // The volume band's four mode boxes, and a click on one sets the mode.
  const RECT band = g.GetVolumeRect();
  int box = 0;
  const RECT third = g.VolumeBoxRect(band, 2);
  EXPECT_GT(third.right - third.left, 0);
  // HitTitleBox counts the volume boxes from 1 and VolumeBoxAt from 0, so the third box is 3 here
  // and 2 there. The volume mode uses the count from 1, and the click also saves it in the
  // profile.
  EXPECT_TRUE(g.HitTitleBox(band, third.left, third.top + 3, TRUE, &box));
  EXPECT_EQ(box, 3);
  EXPECT_EQ(g.VolumeBoxAt(band, third.left, third.top + 3), 2);
  EXPECT_TRUE(g.OnTitleClick(third.left, third.top + 3));
  EXPECT_EQ(g.GetVolMode(), 3);
  EXPECT_EQ(AfxGetProfile().GetVolSetPara(), 3);
  // The enlarge box of the pane enlarges it.
  const RECT paneRect = g.GetTechPanes()[0].rect;
  const RECT enlarge = g.MaxBoxRect(paneRect);
  EXPECT_TRUE(g.OnTitleClick(enlarge.left + 2, enlarge.top + 2));
  EXPECT_TRUE(g.IsPaneEnlarged());
  // A point near the pane's lower left corner is on none of the boxes, so the click is reported as
  // not taken.
  EXPECT_FALSE(g.OnTitleClick(paneRect.left + 2, paneRect.bottom - 2));
}

// In a chart too narrow for its titles (300 wide) a title stops at its
// boxes: around the volume band's four mode boxes and between an
// indicator pane's help, enlarge, close and name boxes the strip shows its
// own colour, not the title's text running under them.
TEST_F(KLineLists, ANarrowPanesTitleStopsAtItsBoxes) {
  // Volumes in 亿, so that the band's title with its averages is long.
  std::vector<kdata_t> bars;
  // The days 4 to 28 follow the two bars stored in SetUp and give the averages in the title enough
  // bars to work with.
  for (DWORD day = 4; day <= 28; ++day)
    bars.push_back(Bar("SHHQ600000", 20240100 + day, 10, 11, 9, 10.5f, 3.5e8f + float(day) * 1e6f));
  StoreBars(bars);
  CountingWindow& w = Open("SHHQ600000");
  CKLineGraph& g = w.graph;
  ShowList().Add(9);
  g.RebuildTechPanes();
  const RECT chart{0, 0, 300, 480};
  g.Layout(chart, 0);
  PaintChart(g, chart);  // the boxes take their measured places
  const QImage image = PaintChart(g, chart);
  const TechPane* macd = nullptr;
  for (const TechPane& p : g.GetTechPanes())
    if (p.id == 9) macd = &p;
  // The test stops here if the pane is missing, since the rectangles below are read through this
  // pointer.
  ASSERT_NE(macd, nullptr);
  const RECT band = g.GetVolumeRect(), pane = macd->rect;
  const RECT note = g.NoteBoxRect(pane), enlarge = g.MaxBoxRect(pane), close = g.CloseBoxRect(pane),
             name = g.NameBoxRect(pane);
  const RECT modes[] = {g.VolumeBoxRect(band, 0), g.VolumeBoxRect(band, 1), g.VolumeBoxRect(band, 2),
                        g.VolumeBoxRect(band, 3)};
  // A gap is the strip of columns between the right edge of one box and the left edge of the next,
  // or the two columns before the first box. The last number is the profile colour that the title
  // strip is filled with, 15 for the volume band and 40 for a pane.
  const struct {
    const char* between;
    RECT owner;
    int from, to, strip;
  } gaps[] = {{"before 量", band, int(modes[0].left) - 2, int(modes[0].left), 15},
              {"量 and 额", band, int(modes[0].right), int(modes[1].left), 15},
              {"额 and 率", band, int(modes[1].right), int(modes[2].left), 15},
              {"率 and 盘", band, int(modes[2].right), int(modes[3].left), 15},
              {"before the help box", pane, int(note.left) - 2, int(note.left), 40},
              {"help and enlarge", pane, int(note.right), int(enlarge.left), 40},
              {"enlarge and close", pane, int(enlarge.right), int(close.left), 40},
              {"close and name", pane, int(close.right), int(name.left), 40}};
  // It counts the pixels in the given columns that differ from the strip's colour, leaving out the
  // two top and two bottom rows of the title. A count of 0 means that no text reaches into the
  // gap.
  auto foreign = [&](const RECT& owner, int from, int to, int strip) {
    const COLORREF colour = AfxGetProfile().GetColor(strip);
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = owner.top + 2; y < owner.top + g.GetTitleHeight() - 2; ++y) n += PixelAt(image, x, y) != colour;
    return n;
  };
  // The volume title runs that far: left of its boxes it has ink.
  ASSERT_GT(foreign(band, band.left + 5, modes[0].left - 2, 15), 20) << "the band has its title";
  for (const auto& gap : gaps) EXPECT_EQ(foreign(gap.owner, gap.from, gap.to, gap.strip), 0) << gap.between;
}

}  // namespace
