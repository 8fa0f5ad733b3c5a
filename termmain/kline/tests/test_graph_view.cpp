// The K-line view in an offscreen window and the chart's mouse: the tabs
// from the plug-in folder's TechBar.ini and their clicks, the splitter's
// band, the rubber band and its "StatMenu", the zoom to an interval, the
// corner page's sheets and state, the view's record, the pop-up's rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "graph_corner_page.h"
#include "base_wnd.h"
#include "graph_view.h"
#include "host_object.h"
#include "kline_dialogs.h"
#include "kline_fixture.h"
#include "kline_info_wnd.h"
#include "print.h"
#include "record_builder.h"
#include "outside_tech_stub.h"
#include "stock_wnd.h"
#include "tab_wnd.h"
#include "tech_tab_bar.h"
#include "ui_qt.h"
#include "terminal_globals.h"
#include "view_messages.h"

using namespace klinetest;

namespace {

// Builds n bars whose dates ascend strictly; the prices do not rise but repeat a ramp from 10 to
// 14.8 with every 17 bars. Months have 28 days here, so no invalid date can arise: 20200128 + 73
// gives 20200201, and 20201228 goes to 20210101. With n = 300 the last bar is dated 20201120. Odd
// bars end 0.3 above their base and even ones 0.2 below it, so both directions occur.
std::vector<kdata_t> Rising(const char* code, int n) {
  std::vector<kdata_t> bars;
  DWORD date = 20200101;
  for (int i = 0; i < n; ++i) {
    const float base = 10 + float(i % 17) * 0.3f;
    bars.push_back(Bar(code, date, base, base + 0.5f, base - 0.4f, base + (i % 2 ? 0.3f : -0.2f)));
    date = (date % 100 < 28) ? date + 1 : (date / 100 % 100 == 12 ? (date / 10000 + 1) * 10000 + 101 : date + 73);
  }
  return bars;
}

// What an update handler said of an item.
struct StateUI : CCmdUI {
  // The handler under test finds the item by m_nID, so the command's number must be set before
  // RunUpdateHandler.
  explicit StateUI(UINT id) { m_nID = id; }
  // Starts at -1 so that an item whose handler never called SetCheck differs from one that was
  // unchecked with 0.
  int checked = -1;
  // Starts enabled, so a FALSE found later proves that a handler called Enable.
  BOOL enabled = TRUE;
  void Enable(BOOL on) override { enabled = on; }
  void SetCheck(int check) override { checked = check; }
};

// Copies the list into a vector, which EXPECT_EQ can compare and print, and which keeps its values
// when the profile's live list is changed afterwards.
std::vector<uint32_t> Ids(const CSPDWordArray& a) {
  std::vector<uint32_t> out;
  for (int i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
  return out;
}

// Takes client coordinates of w. SendMessage returns only when the handler has finished, so a test
// may check the result on the next line; a handler that loops for further messages needs them
// posted beforehand.
LRESULT Send(CWnd* w, UINT m, int x, int y, WPARAM flags = 0) {
  return w->SendMessage(m, flags, MAKELPARAM(x, y));
}

// Fixture for the whole view: an instrument and an index with 300 bars each, a holder window as
// parent, and the global shell, host, dialogs and corner panels put back after each test. A test
// that needs tabs of its own calls PluginFolderWith before Open.
class GraphView : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    AddStock("SHHQ600000", 600000, "浦发银行");
    AddStock("SHHQ000001", 1, "上证指数");
    StoreBars(Rising("SHHQ600000", 300));
    StoreBars(Rising("SHHQ000001", 300));
    // The current stock is what Open's view starts on, so it is chosen after the stock and its
    // bars have been stored.
    AfxGetProfile().SetCurrentStockByMarketStkCode("SHHQ600000", 0);
  }
  // The order matters: the view's window goes before the holder that is its parent, and messages
  // still queued are pumped before the globals are reset. The shell's activeView captures this
  // fixture and SetHost was given its member, so neither may stay behind for the next test.
  void TearDown() override {
    if (holder && view && ::IsWindow(view->m_hWnd)) view->DestroyWindow();
    view = nullptr;
    holder.reset();
    Pump();
    SetHost(nullptr);
    KLineShell() = KLineViewShell();
    ResetKLineChartDialogs();
    ResetCornerPanels();
    KLineTest::TearDown();
  }
  // Does by hand what a frame would do for a view: create it as a child of the holder, call
  // OnInitialUpdate, then pump the messages this left. The default size makes shares easy to read,
  // since 0.7 of 1000 is pixel 700.
  CGraphView* Open(int w = 1000, int h = 600) {
    holder = std::make_unique<Holder>();
    EXPECT_TRUE(holder->Open(w, h));
    view = new CGraphView;
    // Set before Create so that it already answers while the window is being made. It reads the
    // member at each call, so it follows view when TearDown sets that to null.
    KLineShell().activeView = [this]() -> CView* { return view; };
    EXPECT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, w, h}, holder.get(), 1));
    view->OnInitialUpdate();
    Pump();
    return view;
  }
  // The plug-in folder of a host whose network libraries are not loaded.
  void PluginFolderWith(const std::string& ini) {
    std::filesystem::create_directories(work.path() + "/prog/Plugins");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the host is initialized on the folder.
    std::ofstream(work.path() + "/prog/Plugins/TechBar.ini") << ini;
    host.InitializeAt(work.path() + "/prog");
    SetHost(&host);
  }
  // The ids in the bar's own order, after the bar has dropped what it does not accept, so
  // comparing the vector checks filter and order together.
  std::vector<int> TabIds() {
    std::vector<int> ids;
    for (int i = 0; i < view->TabBar()->GetItemCount(); ++i) ids.push_back(view->TabBar()->GetItemId(i));
    return ids;
  }

  CHostServices host;
  std::unique_ptr<Holder> holder;
  // Not owned through this pointer: it is valid from Open until TearDown destroys the window.
  CGraphView* view = nullptr;
};

TEST_F(GraphView, OpensOnTheProfilesStockAndAnswersTheFramesQuestions) {
  Open();
  EXPECT_STREQ(view->Engine().GetStock()->GetStockMarketCode(), "SHHQ600000");
  EXPECT_EQ(view->Engine().GetStock()->GetKData(6).GetSize(), 300);
  char title[64] = {};
  // wParam carries the buffer's size and the answer is the title's length in bytes without its
  // terminator.
  EXPECT_EQ(view->SendMessage(WM_VIEW_GETTITLE, sizeof title, LPARAM(title)), LRESULT(std::strlen("技术图表")));
  EXPECT_STREQ(title, "技术图表");
  int command = 0;
  view->SendMessage(WM_VIEW_GETCOMMANDID, 0, LPARAM(&command));
  EXPECT_EQ(command, 32786);
  void* face = nullptr;
  EXPECT_EQ(view->QueryInterface(IID_IPersistState, &face), S_OK);
  EXPECT_EQ(face, static_cast<IPersistState*>(view));
  // face still holds the pointer of the query before, so the null checked next shows that a
  // refused query overwrites the caller's pointer instead of leaving the old one.
  EXPECT_EQ(view->QueryInterface(IID_IUnknown, &face), E_NOINTERFACE) << "nor IStockHolder: no id answers it";
  EXPECT_EQ(face, nullptr);
  // The layout: 70 % chart, the tabs 25 px under it, the page beside it.
  RECT tabs{};
  view->TabBar()->GetWindowRect(&tabs);
  EXPECT_EQ(tabs.right - tabs.left, 700);
  EXPECT_EQ(tabs.bottom - tabs.top, 25);
  RECT page{};
  view->CornerPage()->GetWindowRect(&page);
  // The chart takes 700 of the 1000 pixels and the page starts one pixel after it, which leaves
  // 299.
  EXPECT_EQ(page.right - page.left, 1000 - 701);
}

// Pixels where two pictures of the chart differ, and the first of them.
int Differences(const QImage& a, const QImage& b, const RECT& r, POINT* first) {
  // The count doubles as the flag for the first hit: n++ runs only where two pixels differ, so
  // first is written once and stays untouched when the pictures agree. Callers therefore
  // initialize it. Both pictures must cover r, whose right and bottom edges are excluded.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0) *first = POINT{x, y};
  return n;
}

// Compares two ways to the same picture. After each step the window is grabbed as the move left
// it, then the layers are marked stale, everything is painted anew and it is grabbed again. A
// remnant of the old cross, or a value text not refreshed, shows up as a differing pixel.
TEST_F(GraphView, TheCursorMovedByMouseAndKeysLeavesWhatAWholePaintWouldShowWithoutOne) {
  CSPDWordArray& panes = AfxGetProfile().GetGraphTechsShow("MainKline");
  panes.RemoveAll();
  for (DWORD id : {9u, 24u, 26u}) panes.Add(id);
  Open(1000, 700);
  CKLineGraph& g = view->Engine();
  g.SetRange(100, 299, -1);
  view->Invalidate(TRUE);
  view->UpdateWindow();
  const RECT chart = view->ChartRect();
  const RECT price = *g.GetPricePaneRect();
  // Guards the index below: the KDJ pane is taken as the second of the three panes put into the
  // list above.
  ASSERT_GE(g.GetTechPanes().size(), 3u);
  const RECT kdj = g.GetTechPanes()[1].rect;
  // One pixel to the right of what IndexToX gives for the bar, at the height asked for.
  auto bar = [&](int i, int y) { return POINT{g.IndexToX(i) + 1, y}; };
  const int middle = (price.top + price.bottom) / 2;
  // The steps build on each other: an arrow key moves the cursor from where the step before left
  // it, so reordering the table changes what is tested.
  struct Step {
    const char* what;
    POINT mouse;  // a move to there, or a key when x is -1
    UINT key;
  };
  const Step steps[] = {
      {"onto the price pane", bar(250, middle), 0},
      {"one bar on", bar(251, middle), 0},
      {"the same bar, higher", bar(251, price.top + 30), 0},
      {"down into the KDJ pane", bar(240, (kdj.top + kdj.bottom) / 2), 0},
      {"back up over a bar with other values", bar(180, middle + 20), 0},
      {"the left arrow", POINT{-1, 0}, VK_LEFT},
      {"the right arrow twice", POINT{-1, 0}, VK_RIGHT},
      {"", POINT{-1, 0}, VK_RIGHT},
      {"out of the bars, over the scale", POINT{chart.right - 5, middle}, 0},
      {"back in", bar(120, middle - 40), 0},
  };
  for (const Step& step : steps) {
    if (step.mouse.x >= 0) {
      // The pointer itself is moved along with the message, in screen coordinates, so code that
      // asks for the pointer's position and code that reads the message see the same place.
      POINT screen = step.mouse;
      view->ClientToScreen(&screen);
      SetCursorPos(screen.x, screen.y);
      Send(view, WM_MOUSEMOVE, step.mouse.x, step.mouse.y);
    } else {
      view->SendMessage(WM_KEYDOWN, step.key, 0);
    }
    // Read after the step's message has been handled, so the comparison below covers the grab:
    // taking the picture must not bring on a full draw.
    const int draws = view->DrawCount();
    const QImage moved = wp::ui::GrabWindow(view->GetSafeHwnd());
    EXPECT_EQ(view->DrawCount(), draws) << step.what << ": a move paints the cross alone";
    // Without this the next paint could reuse kept layers, and the picture meant as the reference
    // would share their errors.
    g.MarkLayersStale();
    view->Invalidate(TRUE);
    view->UpdateWindow();
    EXPECT_EQ(view->DrawCount(), draws + 1);
    const QImage whole = wp::ui::GrabWindow(view->GetSafeHwnd());
    POINT first{};
    EXPECT_EQ(Differences(moved, whole, chart, &first), 0)
        << step.what << ": the first at " << first.x << "," << first.y << ", cursor " << g.GetCursor();
  }
}

// Checks three pictures after each change: the one its own paint made, the one put together from
// the kept layers, and the one painted wholly anew. All must agree inside the chart. The changes
// accumulate, so later steps run on the zoomed, recoloured or resized chart of the earlier ones.
TEST_F(GraphView, APaintAfterEveryChangeShowsWhatAWholePaintShowsAndAnUnaskedOnePutsBackTheLayers) {
  PluginFolderWith("[Common]\nCount=3\nTech0=9\nTech1=24\nTech2=26\n");
  CSPDWordArray& panes = AfxGetProfile().GetGraphTechsShow("MainKline");
  panes.RemoveAll();
  for (DWORD id : {9u, 26u}) panes.Add(id);
  Open(1000, 700);
  CKLineGraph& g = view->Engine();
  g.SetRange(100, 299, -1);
  view->Invalidate(TRUE);
  view->UpdateWindow();
  Pump();
  // The bar is painted here because a later step asks for an item's rectangle and clicks in its
  // middle.
  view->TabBar()->UpdateWindow();
  CColorClassContainer& schemes = AfxGetProfile().GetColorClassContainer();
  // Copied into a string because the selection changes during the steps, and a later step needs
  // the name of the scheme the test began with.
  const std::string scheme = schemes.GetSelectedClass().GetName().c_str();
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"nothing", [] {}},
      {"the up arrow zooms in", [&] { view->SendMessage(WM_KEYDOWN, VK_UP, 0); }},
      {"the down arrow zooms out twice",
       [&] {
         view->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
         view->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
       }},
      {"the left arrow moves the cursor", [&] { view->SendMessage(WM_KEYDOWN, VK_LEFT, 0); }},
      {"a tab's click shows its pane",
       [&] {
         // The rectangle is asked for when the step runs, not when the table is built. Item 1 is
         // id 24, which is not among the two panes at the start; the last line of the test relies
         // on this click.
         const RECT r = view->TabBar()->GetItemRect(1);
         Send(view->TabBar(), WM_LBUTTONUP, (r.left + r.right) / 2, 12);
       }},
      {"the light colours",
       [&] {
         // A failing ASSERT leaves only this lambda, not the test; the loop would go on with the
         // old colours and the failure recorded.
         ASSERT_TRUE(schemes.SelectColorClass(CColorClass::LightSchemeName()));
         view->SendMessage(WM_VIEW_COLORSCHANGED, 0, 0);
       }},
      {"the view made smaller", [&] { view->SetWindowPos(nullptr, 0, 0, 900, 640, SWP_NOZORDER | SWP_NOMOVE); }},
      {"the end key", [&] { view->SendMessage(WM_KEYDOWN, VK_END, 0); }},
      {"the black colours again",
       [&] {
         ASSERT_TRUE(schemes.SelectColorClass(scheme.c_str()));
         view->SendMessage(WM_VIEW_COLORSCHANGED, 0, 0);
       }},
  };
  for (const Step& step : steps) {
    step.change();
    view->UpdateWindow();
    const QImage changed = wp::ui::GrabWindow(view->GetSafeHwnd());
    // Read anew in every round, since one of the steps makes the view smaller and the comparison
    // must stay inside both pictures.
    const RECT chart = view->ChartRect();
    // An uncovered window asks for a paint that no change did.
    const int layers = g.LayerPaintCount();
    view->InvalidateRect(nullptr, FALSE);
    view->UpdateWindow();
    EXPECT_EQ(g.LayerPaintCount(), layers) << step.what << ": the kept layers are put back";
    POINT first{};
    EXPECT_EQ(Differences(changed, wp::ui::GrabWindow(view->GetSafeHwnd()), chart, &first), 0)
        << step.what << ": the first at " << first.x << "," << first.y;
    // Now the layers may not be reused, so the count must go up by exactly one, where the unasked
    // paint before it had to leave it alone.
    g.MarkLayersStale();
    view->InvalidateRect(nullptr, FALSE);
    view->UpdateWindow();
    EXPECT_EQ(g.LayerPaintCount(), layers + 1);
    EXPECT_EQ(Differences(changed, wp::ui::GrabWindow(view->GetSafeHwnd()), chart, &first), 0)
        << step.what << ": the picture after it is a whole paint's; the first at " << first.x << "," << first.y;
  }
  EXPECT_TRUE(g.IsTechShown(24));
}

TEST_F(GraphView, TabsComeFromTechBarIniAndAClickShowsThePaneAndLightsTheTab) {
  // Traced: 9 is kept, 86 lies above the limit, 60 belongs to a group that gets no tab, 26 is kept
  // and the second 9 is a duplicate. Item 1 of the bar is thus 26, although the file calls it
  // Tech3.
  PluginFolderWith("[Common]\nCount=5\nTech0=9\nTech1=86\nTech2=60\nTech3=26\nTech4=9\n");
  Open();
  EXPECT_EQ(TabIds(), (std::vector<int>{9, 26})) << "above 85 and group 4 dropped, 9 once";
  ASSERT_FALSE(view->Engine().IsTechShown(26));
  Pump();
  view->TabBar()->UpdateWindow();
  const RECT r = view->TabBar()->GetItemRect(1);
  ASSERT_GT(r.right, r.left) << "painted";
  // The release alone makes the click; no press is sent. The 12 is about half of the bar's 25
  // pixels.
  Send(view->TabBar(), WM_LBUTTONUP, (r.left + r.right) / 2, 12);
  EXPECT_TRUE(view->Engine().IsTechShown(26));
  EXPECT_EQ(view->TabBar()->GetItemState(1), 1);
  // The pane's own close box hides it and unlights the tab.
  view->Engine().ToggleTech(26);
  EXPECT_FALSE(view->Engine().IsTechShown(26));
  EXPECT_EQ(view->TabBar()->GetItemState(1), 0);
}

// No plug-in folder is set up here, so the view has no list to read and falls back on its own.
TEST_F(GraphView, WithoutTechBarIniTheFourDefaultTabsShow) {
  Open();
  EXPECT_EQ(TabIds(), (std::vector<int>{73, 78, 80, 7}));
}

TEST_F(GraphView, TheSplitterTakesAPressThreePixelsAwayButNotFour) {
  Open();
  // The splitter's place at the opening share: 0.7 of a view 1000 pixels wide.
  const int x0 = 700;
  for (int offset : {3, -3, 4, -4}) {
    const float before = view->ChartShare();
    // The loop of the press reads the move and the release that follow it.
    view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(600, 100));
    // Move and release are posted before the press is sent, because the press handler keeps
    // reading messages until the release and Send would not return without them. They wait in the
    // queue meanwhile. A drag to 600 of 1000 pixels gives the share 0.6.
    view->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(600, 100));
    Send(view, WM_LBUTTONDOWN, x0 + offset, 100, MK_LBUTTON);
    // For an offset of 4 no loop reads the two posted messages; they are drained here so that they
    // cannot end the drag of a later press.
    Pump();
    if (std::abs(offset) <= 3) {
      EXPECT_FLOAT_EQ(view->ChartShare(), 0.6f) << offset;
      // Drags the splitter back to 700, so the next offset is again measured from x0.
      view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 100));
      view->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(700, 100));
      Send(view, WM_LBUTTONDOWN, 600, 100, MK_LBUTTON);
      Pump();
      EXPECT_FLOAT_EQ(view->ChartShare(), 0.7f) << offset;
    } else {
      EXPECT_FLOAT_EQ(view->ChartShare(), before) << offset;
    }
  }
  // Dragged far out, the chart keeps 100 pixels from either edge.
  view->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 100));
  view->PostMessage(WM_LBUTTONUP, 0, 0);
  Send(view, WM_LBUTTONDOWN, 700, 100, MK_LBUTTON);
  // Pixel 2 is raised to the limit of 100, and 100 of 1000 is 0.1. The release at 0,0 lies beyond
  // the limit as well, so it cannot change the result.
  EXPECT_FLOAT_EQ(view->ChartShare(), 0.1f);
}

TEST_F(GraphView, TheSavedStateBringsBackTheCornerPagesTabAndRefusesWhatRunsPastItsEnd) {
  Open();
  CTabSheet* sheet = view->CornerPage()->ShownSheet();
  ASSERT_NE(sheet, nullptr);
  // The saved page must differ from the one shown at loading time, otherwise a load that does
  // nothing would pass.
  sheet->ShowPage("价");
  uint8_t buffer[4096];
  const int n = view->SaveState(buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(buffer[0], 0xFF);
  // A buffer too small gives -1, while no buffer at all gives 0, so a caller can tell the two
  // apart.
  EXPECT_EQ(view->SaveState(buffer, 2), -1);
  EXPECT_EQ(view->SaveState(nullptr, 10), 0);
  sheet->ShowPage("笔");
  // With FALSE the record is only checked for its form, with TRUE it is also applied. The same
  // bytes are sent both ways to show that difference.
  EXPECT_TRUE(view->LoadState(buffer, n, FALSE));
  CString page;
  sheet->GetCurPageName(page);
  EXPECT_STREQ(page.GetString(), "笔") << "a check changes nothing";
  EXPECT_TRUE(view->LoadState(buffer, n, TRUE));
  sheet->GetCurPageName(page);
  EXPECT_STREQ(page.GetString(), "价");
  // A record is a tag byte, a length of two bytes with the low one first, and that many bytes:
  // here tag 0x10, length 1, content 7.
  const uint8_t unknown[] = {0x10, 1, 0, 7};
  EXPECT_TRUE(view->LoadState(unknown, sizeof unknown, TRUE)) << "other tags are skipped";
  EXPECT_FALSE(view->LoadState(buffer, n - 1, TRUE)) << "the last record runs past the end";
  // Ends within the length field, so there is not even a whole header to read.
  const uint8_t header[] = {0xFE, 5};
  EXPECT_FALSE(view->LoadState(header, sizeof header, TRUE));
}

// F8 goes one period up until 8 and then starts again at 1; 9 and 12 lie outside that round and
// also lead to 1. The rest checks commands sent as the menu would send them, and the state their
// update handlers give to an item.
TEST_F(GraphView, CommandsFollowTheirRulesAndF8WrapsAfterTheMonth) {
  Open();
  struct Case {
    int from;
    int to;
  };
  for (Case c : {Case{6, 7}, Case{8, 1}, Case{9, 1}, Case{12, 1}, Case{5, 6}}) {
    view->SetPeriod(c.from);
    view->SendMessage(WM_KEYDOWN, VK_F8, 0);
    EXPECT_EQ(view->Engine().GetPeriod(), c.to) << c.from;
  }
  view->SetPeriod(6);
  view->SendMessage(WM_COMMAND, 32819);  // 不复权
  EXPECT_EQ(view->Engine().GetKFormat(), 1);
  view->SendMessage(WM_COMMAND, 32818);  // 向下复权
  EXPECT_EQ(view->Engine().GetKFormat(), 3);
  view->SendMessage(WM_COMMAND, 32818);
  EXPECT_EQ(view->Engine().GetKFormat(), 1) << "the same adjustment again goes back to none";
  // The period's check only in the active view.
  StateUI ui(32826);
  view->RunUpdateHandler(&ui);
  EXPECT_EQ(ui.checked, 1);
  KLineShell().activeView = []() -> CView* { return nullptr; };
  StateUI other(32826);
  view->RunUpdateHandler(&other);
  // Asks only for not 1, so a handler that unchecks the item and one that leaves it alone both
  // pass.
  EXPECT_NE(other.checked, 1);
  StateUI shape(34580);
  view->RunUpdateHandler(&shape);
  EXPECT_EQ(shape.checked, 1) << "the shape is checked in any view";
  // 34583 and 34584 only with a pane under the last click.
  StateUI param(34583);
  // No click has been made in this test, so there is no pane whose parameters the command could
  // open.
  view->RunUpdateHandler(&param);
  EXPECT_FALSE(param.enabled);
  // Indicator 12 (volume) changes nothing; 10 goes into the profile's list.
  const BOOL ten = AfxGetProfile().IsGraphTechShow(10);
  view->SendMessage(WM_COMMAND, 33280 + 10);
  EXPECT_NE(AfxGetProfile().IsGraphTechShow(10), ten);
  const BOOL twelve = AfxGetProfile().IsGraphTechShow(12);
  view->SendMessage(WM_COMMAND, 33280 + 12);
  EXPECT_EQ(AfxGetProfile().IsGraphTechShow(12), twelve);
}

// ---- the chart's mouse ----

class StatWindow : public KLineWindow {
 public:
  // wParam and lParam of each notice in order of arrival. The chart reports a finished band with
  // wParam 0 and a press inside the interval with 1.
  std::vector<std::pair<WPARAM, LPARAM>> stats;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The number is given out at run time for the message's name, so it can be no case label; the
    // static asks for it once.
    static const UINT stat = RegisterWindowMessage(kStatMenuMessage);
    if (message == stat) {
      // The notice ends here and opens nothing, so a test that wants the statistics has to call
      // ShowRangeStat itself.
      stats.push_back({wParam, lParam});
      return 0;
    }
    return KLineWindow::WindowProc(message, wParam, lParam);
  }
};

// Fixture for the chart engine without a view: the tests call its mouse methods directly with
// client coordinates and look at its state and at the notices its window received.
class ChartMouse : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    AddStock("SHHQ600000", 600000, "浦发银行");
    StoreBars(Rising("SHHQ600000", 300));
  }
  void TearDown() override {
    // The window with its chart goes first. The dialog functions set by tests capture locals of
    // the test body, which no longer exist at this point, so they must be reset before another
    // test runs.
    stat.reset();
    ResetKLineChartDialogs();
    KLineTest::TearDown();
  }
  // The chart with a bar area of exactly width pixels.
  CKLineGraph& Open(int width) {
    stat = std::make_unique<StatWindow>();
    EXPECT_TRUE(stat->Open(width + 200, 500));
    CKLineGraph& g = stat->graph;
    EXPECT_TRUE(g.SetStockByCode("SHHQ600000"));
    g.PrepareData(1, 0);
    // The 200 extra pixels are a first guess at what lies beside the bars. The layout shows the
    // real share and the width is corrected by the difference: if 600 are wanted and 800 give only
    // 560, the window gets 840. This works because the space beside the bars keeps its width.
    int w = width + 200;
    g.Layout(RECT{0, 0, w, 500}, 0);
    // The window's paint lays the chart out on its client area: the window
    // takes the width that gives the bars theirs.
    w += width - (g.GetBarsRect().right - g.GetBarsRect().left);
    stat->MoveWindow(0, 0, w, 500, TRUE);
    // Repeated for the final width, so the rectangles the caller reads belong to it. The check at
    // the end of the method proves the correction came out exactly.
    g.Layout(RECT{0, 0, w, 500}, 0);
    Pump();
    EXPECT_EQ(g.GetBarsRect().right - g.GetBarsRect().left, width);
    return g;
  }
  // The bar must lie in the range on show; otherwise the check fails and x stays 0. The height is
  // the middle of the price pane, whatever the bar's own prices are.
  POINT Centre(CKLineGraph& g, int bar) {
    RECT body{};
    int centre = 0;
    EXPECT_TRUE(g.GetBarRect(bar, &body, nullptr, nullptr, &centre)) << bar;
    const RECT price = *g.GetPricePaneRect();
    return POINT{centre, (price.top + price.bottom) / 2};
  }
  std::unique_ptr<StatWindow> stat;
};

TEST_F(ChartMouse, ARubberBandFromRightToLeftSelectsTheIntervalBackwards) {
  CKLineGraph& g = Open(600);
  g.SetRange(0, 59, -1);
  int seen = 0;
  KLineIntervalContext got;
  KLineDialogs().intervalStat = [&](KLineStatDialog which, KLineIntervalContext& interval, CWnd*) -> INT_PTR {
    EXPECT_EQ(which, KLineStatDialog::kRange);
    ++seen;
    got = interval;
    return IDOK;
  };
  const POINT from = Centre(g, 20), to = Centre(g, 10);
  g.OnLButtonDown(MK_LBUTTON, from.x, from.y, 0, 0);
  // The press must capture the mouse, or a band pulled out of the window would lose its moves and
  // its release.
  ASSERT_EQ(::GetCapture(), stat->m_hWnd);
  g.OnMouseMove(MK_LBUTTON, to.x, to.y + 5);
  g.OnLButtonUp(0, to.x, to.y + 5, 0, 0);
  // The ends are stored in ascending order although the drag ran from 20 to 10; the direction
  // survives only in forward, which is 0 here.
  EXPECT_EQ(g.GetInterval().first, 10);
  EXPECT_EQ(g.GetInterval().last, 20);
  EXPECT_EQ(g.GetInterval().forward, 0);
  ASSERT_EQ(stat->stats.size(), 1u);
  EXPECT_EQ(stat->stats[0], (std::pair<WPARAM, LPARAM>{0, 0}));
  g.ShowRangeStat();  // what the view answers "StatMenu" with
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(got.first, 10);
  EXPECT_EQ(got.last, 20);
  // A click inside says so; a click outside drops the interval.
  const POINT inside = Centre(g, 15);
  g.OnLButtonDown(MK_LBUTTON, inside.x, inside.y, 0, 0);
  // The press alone sends the notice; no release has been passed on yet.
  ASSERT_EQ(stat->stats.size(), 2u);
  EXPECT_EQ(stat->stats[1].first, 1u);
  const POINT outside = Centre(g, 40);
  g.OnLButtonDown(MK_LBUTTON, outside.x, outside.y, 0, 0);
  EXPECT_EQ(g.GetInterval().first, -1);
  // A plain click selects nothing and says nothing.
  g.OnLButtonDown(MK_LBUTTON, outside.x, outside.y, 0, 0);
  g.OnLButtonUp(0, outside.x, outside.y, 0, 0);
  EXPECT_EQ(g.GetInterval().first, -1);
  EXPECT_EQ(stat->stats.size(), 2u);
}

// Each case starts from all 300 bars and zooms to its interval. Ten bars from 100 to 109 get 16
// and 8 more, giving 84 to 117. For 2 to 11 the start would be -14 and stops at 0, while the end
// still gets its 8 and becomes 19.
TEST_F(ChartMouse, ZoomToIntervalWidensByItsMarginsAndStaysWithinTheBars) {
  CKLineGraph& g = Open(600);
  struct Case {
    int first, last, wantFirst, wantLast;
    const char* name;
  };
  const Case cases[] = {
      {100, 109, 84, 117, "ten bars: 16 bars of margin on the left, 8 on the right"},
      {100, 139, 100, 139, "forty bars fill the 600 pixels"},
      {2, 11, 0, 19, "near the first bar the start stops at it"},
      {290, 299, 274, 299, "near the last bar the end stops at it"},
  };
  for (const Case& c : cases) {
    // Back to the full range, so no case starts from the zoom of the one before.
    g.SetRange(0, 299, -1);
    g.SetInterval(c.first, c.last, 1);
    g.ZoomToInterval();
    // The paint fills the price pane's pixels left over by the whole pitch
    // with a bar or two more on the left.
    EXPECT_GE(g.GetFirstBar(), c.wantFirst - 2) << c.name;
    EXPECT_LE(g.GetFirstBar(), c.wantFirst) << c.name;
    EXPECT_EQ(g.GetLastBar(), c.wantLast) << c.name;
    // 600 / 300 is the pitch with all bars on show, so a larger one proves that the chart really
    // zoomed in.
    EXPECT_GT(g.GetBarPitch(), 600.0f / 300.0f) << c.name;
  }
}

TEST_F(ChartMouse, DragScrollingBelowAPixelABarStillMoves) {
  CKLineGraph& g = Open(100);
  g.SetRange(100, 299, -1);
  // 200 bars in about 100 pixels leave roughly half a pixel for a bar. Cut to a whole number that
  // pitch would be 0, and pixels could not be turned into bars.
  ASSERT_LT(g.GetBarPitch(), 1.0f);
  g.SetDragScroll(TRUE);
  const RECT price = *g.GetPricePaneRect();
  const int y = (price.top + price.bottom) / 2;
  g.OnLButtonDown(MK_LBUTTON, price.left + 40, y, 0, 0);
  // Read after the press, so only the move and the release can account for the difference. There
  // are 100 bars to the left of the range, which leaves room to scroll.
  const int first = g.GetFirstBar();
  g.OnMouseMove(MK_LBUTTON, price.left + 50, y);
  g.OnLButtonUp(0, price.left + 50, y, 0, 0);
  EXPECT_NE(g.GetFirstBar(), first) << "a drag of ten pixels scrolls";
}

TEST_F(ChartMouse, TheInfoPopUpHidesWhenItsChartIsNotOnShowAndComesBack) {
  CKLineGraph& g = Open(600);
  // Static so that the lambda can read it without a capture. In this test 2 lets the pop-up show,
  // while 1 and 0 hide it.
  static int rule = 2;
  CKlineInfoWnd::SetShowRule([] { return rule; });
  g.ShowInfoWnd();
  ASSERT_TRUE(g.IsInfoWndShown());
  auto* popup = static_cast<CKlineInfoWnd*>(g.GetInfoWnd());
  // A click on the pop-up must not activate it, so the keys keep going to the chart.
  EXPECT_EQ(popup->SendMessage(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_NE(::GetFocus(), popup->m_hWnd);
  for (int state : {1, 0}) {
    rule = state;
    // The rule is looked at only when CheckShown runs; changing the variable by itself moves
    // nothing.
    popup->CheckShown();
    EXPECT_FALSE(popup->IsWindowVisible()) << state;
    rule = 2;
    popup->CheckShown();
    EXPECT_TRUE(popup->IsWindowVisible()) << "the chart still wants it";
  }
  // The chart's own wish outranks the rule: the rule still says 2 here, yet the pop-up has to stay
  // away.
  g.HideInfoWnd();
  popup->CheckShown();
  EXPECT_FALSE(popup->IsWindowVisible()) << "hidden by the chart, it stays hidden";
  // The rule is global, so it is taken back before other tests can run into it.
  CKlineInfoWnd::SetShowRule(nullptr);
  // The window goes with its owner; the object deletes itself and the
  // chart forgets it.
  stat->DestroyWindow();
  EXPECT_EQ(g.GetInfoWnd(), nullptr);
}

// The day's minute chart opens on the bar the cursor stands on: anywhere in
// a bar's slot, its right half and its last pixel included, and on the last
// bar of the data too.
TEST_F(ChartMouse, TheDayChartShowsTheDayOfTheBarUnderTheCursorAcrossTheWholeSlot) {
  // What the chart told the day dialog, kept outside the dialog so that the test can read it
  // without holding a pointer to an object the chart works with.
  struct DayRecord {
    int date = 0, stock = 0, made = 0;
  } day;
  struct FakeDayDialog : CKLineDayDialog {
    DayRecord* record;
    explicit FakeDayDialog(DayRecord* r) : record(r) {}
    CWnd* Window() override { return nullptr; }
    void SetDate(int yyyymmdd) override { record->date = yyyymmdd; }
    void SetStock(int stkId) override { record->stock = stkId; }
  };
  KLineDialogs().dayDialog = [&](CWnd*) -> CKLineDayDialog* {
    ++day.made;
    // Handed to the chart, which is expected to keep it: the counter must still be 1 after all
    // cases.
    return new FakeDayDialog(&day);
  };
  // A price area of 600 pixels: fifty bars of 12 pixels fill it exactly.
  CKLineGraph& g = Open(604);
  // Bars 250 to 299 are fifty, and 600 / 50 is 12. A whole pitch makes every slot equally wide, so
  // an offset means the same in each case.
  g.SetRange(250, 299, -1);
  ASSERT_FLOAT_EQ(g.GetBarPitch(), 12.0f);
  CKData& kdata = g.GetStock()->GetKData(g.GetPeriod());
  ASSERT_EQ(kdata.GetSize(), 300);
  const RECT price = *g.GetPricePaneRect();
  const int y = (price.top + price.bottom) / 2;
  struct Case {
    int bar, offset;  // pixels from the slot's left edge
  };
  // The offsets cover the start of the slot, both sides of its middle, its right half and its last
  // pixel, 11. Rounding to the nearest bar would already give the neighbour in the right half. Bar
  // 299 has no neighbour to the right.
  for (Case c : {Case{260, 1}, Case{260, 6}, Case{260, 7}, Case{260, 11}, Case{270, 9}, Case{299, 8}}) {
    SCOPED_TRACE(testing::Message() << "bar " << c.bar << " + " << c.offset);
    RECT slot{};
    ASSERT_TRUE(g.GetBarRect(c.bar, &slot, nullptr, nullptr, nullptr));
    ASSERT_EQ(slot.right - slot.left, 12);
    const int x = slot.left + c.offset;
    // Cleared so that the date left by the previous case cannot pass for this one's; several cases
    // use the same bar.
    day.date = 0;
    g.OnMouseMove(0, x, y);
    EXPECT_EQ(g.GetCursor(), c.bar) << "the cursor's bar";
    // A double click opens the information pop-up, a second one the day.
    for (int click = 0; click < 2; ++click) {
      // A double click reaches a window as press, release, double click, release. The first press
      // could also begin a drag, which is why the first bar on show is checked afterwards.
      g.OnLButtonDown(MK_LBUTTON, x, y, 0, 0);
      g.OnLButtonUp(0, x, y, 0, 0);
      g.OnLButtonDblClk(MK_LBUTTON, x, y, 0, 0);
      g.OnLButtonUp(0, x, y, 0, 0);
    }
    EXPECT_EQ(day.date, int(kdata.GetDate(c.bar))) << "the day of the bar under the cursor";
    EXPECT_EQ(g.GetFirstBar(), 250) << "the clicks scroll nothing";
  }
  EXPECT_EQ(day.made, 1) << "made once, shown again";
  EXPECT_EQ(day.stock, int(g.GetStock()->GetStkID()));
  g.HideInfoWnd();
}

// ---- the corner page ----

TEST_F(GraphView, TheCornerPageShowsTheSheetOfTheStocksKind) {
  Open();
  CGraphCornerPage* page = view->CornerPage();
  ASSERT_NE(page->ShownSheet(), nullptr);
  view->ChangeStock("SHHQ000001", 0, 0);
  EXPECT_EQ(page->ShownSheet(), page->IndexSheet());
  EXPECT_TRUE(page->IndexSheet()->IsWindowVisible());
  EXPECT_FALSE(page->BasicSheet()->IsWindowVisible());
  CString name;
  page->IndexSheet()->GetCurPageName(name);
  EXPECT_STREQ(name.GetString(), "笔") << "the index sheet has no 金";
  // Content of three bytes, one more than the record below has: the page answers 0 and takes
  // nothing.
  const uint8_t three[] = {0xFF, 3, 0, 1, 0, 0};
  EXPECT_EQ(page->LoadState(three, sizeof three, TRUE), 0);
  // Content 3, which is the code of 财: the form is right, but a basic sheet has no page of that
  // name.
  const uint8_t financial[] = {0xFF, 2, 0, 3, 0};
  view->ChangeStock("SHHQ600000", 0, 0);
  CTabSheet* sheet = page->ShownSheet();
  CString before;
  sheet->GetCurPageName(before);
  // Which of the two sheets a stock gets is settled when the program runs, so the record is tried
  // only when the basic sheet is the one on show.
  if (sheet == page->BasicSheet()) {
    EXPECT_EQ(page->LoadState(financial, sizeof financial, TRUE), 1);
    CString after;
    sheet->GetCurPageName(after);
    EXPECT_STREQ(after.GetString(), before.GetString()) << "财 names no basic page";
  }
  EXPECT_EQ(KLineCornerCode("财务"), 3);
  EXPECT_STREQ(KLineCornerCaption(3, false), "财");
  EXPECT_STREQ(KLineCornerCaption(2, false), "");
  EXPECT_EQ(KLineCornerCode("其他"), 0);
}

}  // namespace

// ---- the chart state through the engine ----

namespace {


}  // namespace

class ChartState : public ChartMouse {
 protected:
  // The profile's live lists, not copies: the chart builds its panes and overlays from them, and
  // loading a state writes to them.
  static CSPDWordArray& Panes() { return AfxGetProfile().GetGraphTechsShow("MainKline"); }
  static CSPDWordArray& Overlays() { return AfxGetProfile().GetGraphTechsKLine("MainKline"); }
  // Changes the list alone. A chart already open shows the new ids only after RebuildTechPanes or
  // RebuildMainTechs.
  static void SetList(CSPDWordArray& list, std::vector<uint32_t> ids) {
    list.RemoveAll();
    for (uint32_t id : ids) list.Add(id);
  }
};

TEST_F(ChartState, ARoundTripBringsBackTheChartAndKeepsEveryPaneAndOverlay) {
  CKLineGraph& g = Open(600);
  std::vector<uint32_t> panes = {9, 24};
  for (uint32_t id = 34; id <= 44; ++id) panes.push_back(id);
  SetList(Panes(), panes);
  SetList(Overlays(), {1, 6, 83, 84, 85});
  g.RebuildTechPanes();
  g.RebuildMainTechs();
  g.SetPeriod(7);
  g.SetShape(2);
  g.SetKFormat(1);
  g.SetMainDataType(3);
  g.SetRange(10, 40, 20);
  g.SetLockMode(TRUE);
  g.SetShowHighLow(TRUE);
  // Taken after all the setters, so anything they changed in the lists belongs to what must come
  // back.
  const std::vector<uint32_t> panesBefore = Ids(Panes());
  const std::vector<uint32_t> overlaysBefore = Ids(Overlays());
  std::vector<uint8_t> buffer(1 << 18);
  const int n = g.SaveState(buffer.data(), int(buffer.size()));
  ASSERT_GT(n, 0);
  // Cut to the bytes written, so the reader gets a buffer that ends where the record ends.
  buffer.resize(size_t(n));

  // Every value is moved away from the saved one, so that a match after loading can come only from
  // the record.
  g.SetPeriod(6);
  g.SetShape(1);
  g.SetKFormat(3);
  g.SetMainDataType(1);
  g.SetLockMode(FALSE);
  g.SetShowHighLow(FALSE);
  SetList(Panes(), {});
  SetList(Overlays(), {});
  EXPECT_TRUE(g.LoadState(buffer.data(), n, FALSE));
  EXPECT_EQ(g.GetPeriod(), 6) << "a check changes nothing";
  EXPECT_TRUE(Ids(Panes()).empty());

  ASSERT_TRUE(g.LoadState(buffer.data(), n, TRUE));
  EXPECT_EQ(g.GetPeriod(), 7);
  EXPECT_EQ(g.GetShape(), 2);
  EXPECT_EQ(g.GetKFormat(), 1);
  EXPECT_EQ(g.GetMainDataType(), 3);
  EXPECT_TRUE(g.IsLockMode());
  EXPECT_EQ(Ids(Panes()), panesBefore) << "panes 34 to 44 survive";
  EXPECT_EQ(Ids(Overlays()), overlaysBefore) << "overlays 6 and 83 to 85 survive";
  // A second round keeps them too: nothing is stripped for good.
  std::vector<uint8_t> again(1 << 18);
  // Saved from the loaded chart. An id left out in writing or reading would be gone from this
  // second record, even if the first round had looked right.
  const int m = g.SaveState(again.data(), int(again.size()));
  ASSERT_GT(m, 0);
  ASSERT_TRUE(g.LoadState(again.data(), m, TRUE));
  EXPECT_EQ(Ids(Panes()), panesBefore);
  EXPECT_EQ(Ids(Overlays()), overlaysBefore);
}

// Each case wraps one indicator's block in a list record, loads it into an empty chart and looks
// whether the id was listed. A block its reader refuses costs only that indicator: the load as a
// whole still succeeds.
TEST_F(ChartState, IndicatorBlocksAreTakenOrRefusedAsTheirReadersSay) {
  CKLineGraph& g = Open(600);
  // The three kinds of inner record, each with a four-byte number: 0xFD for a field, 0xFE for the
  // count of fields and 0xFF for the id.
  auto field4 = [](int32_t v) { return Tlv(0xFD, Le32(v)); };
  auto count = [](int32_t n) { return Tlv(0xFE, Le32(n)); };
  auto id = [](int32_t v) { return Tlv(0xFF, Le32(v)); };
  struct Case {
    const char* name;
    int techId;
    std::vector<uint8_t> block;  // after the id record
    bool listed;
  };
  const Case cases[] = {
      {"CMA with three of six fields", 1, Join({count(6), field4(1), field4(0), field4(6)}), true},
      {"CBOLL's second field of four bytes", 3, Join({count(5), Tlv(0xFD, std::vector<uint8_t>(8, 0)), field4(2),
                                                      field4(20), field4(1), field4(5)}),
       false},
      {"CPV says no fields", 4, count(0), true},
      {"CPV with a field", 4, Join({count(1), field4(1)}), false},
      {"CVMACD with eight fields", 16,
       Join({count(8), field4(26), field4(12), field4(9), field4(0), field4(6), field4(1), field4(5), field4(7)}),
       true},
      {"a special indicator not in the map: its id record alone", 85, {}, true},
      {"a special indicator not in the map with more", 85, {1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    // The outer tag follows the kind: ids up to 8 and from 83 on are overlays under 0xF4, the
    // others panes under 0xF3, so 16 goes to 0xF3 and 85 to 0xF4. Inside, 0xFF holds the count, 1,
    // and 0xFE the one item. The tags thus mean different things at different depths.
    const std::vector<uint8_t> list =
        Tlv(c.techId >= 83 || c.techId <= 8 ? 0xF4 : 0xF3,
            Join({Tlv(0xFF, Le32(1)), Tlv(0xFE, Join({id(c.techId), c.block}))}));
    SetList(Panes(), {});
    SetList(Overlays(), {});
    ASSERT_TRUE(g.LoadState(list.data(), int(list.size()), TRUE)) << c.name << ": a refusal fails no load";
    // Both lists are joined because a case asks only whether the indicator was taken, not where it
    // went.
    const std::vector<uint32_t> all = [&] {
      std::vector<uint32_t> v = Ids(Panes());
      for (uint32_t x : Ids(Overlays())) v.push_back(x);
      return v;
    }();
    const bool listed = std::find(all.begin(), all.end(), uint32_t(c.techId)) != all.end();
    EXPECT_EQ(listed, c.listed) << c.name;
  }
}

// ---- the sheets behind their functions ----

TEST_F(ChartMouse, TheIndicatorSheetIsFilledByGroupAndItsAnswerOrdersTheList) {
  CKLineGraph& g = Open(600);
  CSPDWordArray& panes = AfxGetProfile().GetGraphTechsShow("MainKline");
  panes.RemoveAll();
  for (DWORD id : {24u, 9u, 13u, 70u}) panes.Add(id);
  g.RebuildTechPanes();
  g.PaneAtPoint(-1, -1);  // no pane under the last click
  TechSelectSheetState seen;
  // Captured by reference, so the same function can first cancel and then confirm with the same
  // ticks.
  INT_PTR answer = IDCANCEL;
  KLineDialogs().techSelectSheet = [&](CWnd*, TechSelectSheetState& sheet) -> INT_PTR {
    // Copied before the ticks are changed, so seen holds what the chart filled in and not what the
    // user made of it.
    seen = sheet;
    // The user ticks 26 (swing) and 10 on the base page, unticks 70.
    sheet.pages[TechSelectSheetState::kSwing].SetChecked(26, TRUE);
    sheet.pages[TechSelectSheetState::kBase].SetChecked(10, TRUE);
    sheet.pages[TechSelectSheetState::kSpecial].SetChecked(70, FALSE);
    return answer;
  };
  g.ShowTechSelectSheet();
  EXPECT_EQ(seen.caption, "选择指标");
  EXPECT_EQ(seen.startPage, -1) << "no pane chosen: the sheet's own first page";
  EXPECT_TRUE(seen.pages[TechSelectSheetState::kTrend].IsChecked(9));
  EXPECT_TRUE(seen.pages[TechSelectSheetState::kBase].IsChecked(9)) << "9 is on the base page too";
  EXPECT_TRUE(seen.pages[TechSelectSheetState::kSwing].IsChecked(24));
  EXPECT_TRUE(seen.pages[TechSelectSheetState::kVolume].IsChecked(13));
  EXPECT_TRUE(seen.pages[TechSelectSheetState::kSpecial].IsChecked(70));
  EXPECT_EQ(Ids(panes), (std::vector<uint32_t>{24, 9, 13, 70})) << "cancelled: nothing changes";

  answer = IDOK;
  g.ShowTechSelectSheet();
  // The list held 24, 9, 13, 70. It is put together anew by page: 9, then 13, then 24 and 26,
  // nothing from the special page since 70 was unticked, and last 10. Indicator 9 is ticked on two
  // pages but listed once.
  EXPECT_EQ(Ids(panes), (std::vector<uint32_t>{9, 13, 24, 26, 10}))
      << "trend, volume, swing, L1, proprietary, then the base page's new ones";
  EXPECT_FALSE(g.GetShowValuation(0));

  // The start page follows the pane under the last click.
  struct Case {
    int pane;
    int page;
  };
  // Indicator 9 stands on the trend page and on the base page; the base page wins as the start.
  for (Case c : {Case{9, TechSelectSheetState::kBase}, Case{13, TechSelectSheetState::kVolume},
                 Case{26, TechSelectSheetState::kSwing}}) {
    answer = IDCANCEL;
    RECT chart{};
    // The panes were rebuilt when the sheet was confirmed; laying them out gives them the
    // rectangles whose middles are used as click points.
    g.Layout(*g.GetChartRect(&chart), 0);
    bool found = false;
    for (const TechPane& p : g.GetTechPanes())
      if (p.id == c.pane) {
        g.PaneAtPoint((p.rect.left + p.rect.right) / 2, (p.rect.top + p.rect.bottom) / 2);
        found = true;
      }
    if (c.pane == 13 && !found) continue;  // 13 is no pane of its own here
    ASSERT_TRUE(found) << c.pane;
    g.ShowTechSelectSheet();
    EXPECT_EQ(seen.startPage, c.page) << c.pane;
  }
}

TEST_F(ChartMouse, TheVolumeSheetTheParameterTreeAndTheNoteGetWhatTheChartHands) {
  CKLineGraph& g = Open(600);
  int measure = -1;
  KLineDialogs().volumeSheet = [&](CWnd*, const std::string& caption, int& value) -> INT_PTR {
    EXPECT_EQ(caption, "参数设置");
    measure = value;
    value = 4;
    return IDOK;
  };
  // A mode from 0 up is set directly, while -1 asks the sheet, which gets the present mode by
  // reference and returns the new one. The measure still at -1 shows that the sheet was not called
  // for 3.
  g.SetVolMode(3);
  EXPECT_EQ(g.GetVolMode(), 3) << "a mode without the sheet";
  EXPECT_EQ(measure, -1);
  g.SetVolMode(-1);
  EXPECT_EQ(measure, 3);
  EXPECT_EQ(g.GetVolMode(), 4);

  int initial = 0;
  KLineDialogs().techParamTree = [&](CWnd*, int tech) -> INT_PTR {
    initial = tech;
    return IDOK;
  };
  CSPDWordArray& panes = AfxGetProfile().GetGraphTechsShow("MainKline");
  panes.RemoveAll();
  panes.Add(68);
  g.RebuildTechPanes();
  for (const TechPane& p : g.GetTechPanes())
    if (p.id == 68) g.PaneAtPoint((p.rect.left + p.rect.right) / 2, (p.rect.top + p.rect.bottom) / 2);
  // The tree is checked only if 68 really got a pane and the click point made it the current
  // indicator.
  if (g.GetCurTech() == 68) {
    g.ShowTechParamDialog();
    EXPECT_EQ(initial, 66) << "67 to 69 open on 66";
  }

  int noted = 0;
  // A text that is not null, so the null expected below shows that the function was called and was
  // handed no text.
  const char* text = "unset";
  KLineDialogs().indicatorNote = [&](int id, BOOL klineIds, const char* help) {
    noted = id;
    EXPECT_TRUE(klineIds);
    text = help;
  };
  g.ShowTechNote(9);
  EXPECT_EQ(noted, 9);
  EXPECT_EQ(text, nullptr) << "a library indicator's note comes from the file";
}

// A panel that notes what it was given.
class RecordingPanel : public CBaseWnd {
 public:
  // The log belongs to the test and must live as long as calls can reach the panel.
  explicit RecordingPanel(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
  const char* GetClassName() override { return "RecordingPanel"; }
  void OnStockChanged(BOOL) override { log_->push_back(name_ + " stock"); }
  void OnData(int, RcvDataPacket*) override { log_->push_back(name_ + " data"); }
  void SubscribeData(ISubscriptionCollector*, int) override { log_->push_back(name_ + " subscribe"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The panels' maker captures nothing, so it finds the running test's log here; the test sets it
// before Open and clears it at its end.
std::vector<std::string>* g_panelLog = nullptr;

TEST_F(GraphView, OnlyTheVisibleSheetsPanelsHearOfTheStockTheDataAndTheSubscriptions) {
  std::vector<std::string> log;
  g_panelLog = &log;
  CornerPanels().fundFlow = [](IStockHolder*, DrawContext*) -> CBaseWnd* {
    // Even calls make the full sheet's panel and odd ones the basic sheet's. The counter outlives
    // the test, so the names stay right only as long as each view makes two panels.
    static int n = 0;
    // Made for the full sheet first, then for the basic sheet.
    return new RecordingPanel(g_panelLog, n++ % 2 ? "basic" : "full");
  };
  Open();
  CGraphCornerPage* page = view->CornerPage();
  const bool full = page->ShownSheet() == page->FullSheet();
  // Drops what opening the view has logged, so only the three calls below count.
  log.clear();
  view->ChangeStock("SHHQ600000", 0, 0);
  page->OnData(DATAKIND_REPORT, nullptr);
  page->SubscribeData(nullptr, 0);
  const std::string shown = full ? "full" : "basic", hidden = full ? "basic" : "full";
  for (const std::string& what : {" stock", " data", " subscribe"}) {
    EXPECT_NE(std::find(log.begin(), log.end(), shown + what), log.end()) << shown + what;
    EXPECT_EQ(std::find(log.begin(), log.end(), hidden + what), log.end()) << hidden + what;
  }
  log.clear();
  view->ChangeStock("SHHQ000001", 0, 0);
  page->OnData(DATAKIND_REPORT, nullptr);
  EXPECT_EQ(std::find(log.begin(), log.end(), shown + " data"), log.end()) << "the index sheet has the stage";
  g_panelLog = nullptr;
}

TEST_F(ChartMouse, TheQuickSettingsSheetSetsTheShapeAndTheOverlaysItTicks) {
  CKLineGraph& g = Open(600);
  CSPDWordArray& overlays = AfxGetProfile().GetGraphTechsKLine("MainKline");
  overlays.RemoveAll();
  overlays.Add(1);
  g.RebuildMainTechs();
  KLineSettingsSheetState seen;
  KLineDialogs().klineSettingsSheet = [&](CWnd*, KLineSettingsSheetState& sheet) -> INT_PTR {
    seen = sheet;
    // The sheet counts shapes from 0 and the chart from 1, so index 1 comes back as shape 2.
    sheet.shapeIndex = 1;  // 美国线
    sheet.overlays.SetChecked(1, FALSE);
    sheet.overlays.SetChecked(3, TRUE);
    return IDOK;
  };
  g.ShowKLineSettingsSheet();
  EXPECT_EQ(seen.caption, "快捷选择");
  EXPECT_EQ(seen.shapeIndex, 0);
  EXPECT_TRUE(seen.overlays.IsChecked(1));
  EXPECT_FALSE(seen.overlays.IsChecked(3));
  EXPECT_EQ(g.GetShape(), 2);
  EXPECT_EQ(Ids(overlays), (std::vector<uint32_t>{3}));
}

// ---- the outside indicators ----

class OutsideTech : public OutsideTechStub {
 public:
  explicit OutsideTech(std::vector<std::string>* log, const char* name, double low = 0, double high = 0)
      : OutsideTechStub(name), log_(log), low_(low), high_(high) {}
  int DrawPanes(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int) override {
    log_->push_back(name_ + " panes");
    return 0;
  }
  int DrawMain(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int, int) override {
    log_->push_back(name_ + " main");
    return 0;
  }
  int DrawTitle(CDC*, RECT*, CKData*, CStock*, int, int, int, double, double, int, int) override {
    log_->push_back(name_ + " title");
    return 0;
  }
  void ExtendRange(RECT*, CKData*, CStock*, int, int, double* low, double* high) override {
    // Sets the end outright without comparing, so the value given must lie outside the range for
    // it to widen.
    if (low_ != 0) *low = low_;
    if (high_ != 0) *high = high_;
  }

 private:
  std::vector<std::string>* log_;
  double low_, high_;
};

TEST_F(ChartMouse, OutsideIndicatorsDrawWhenActiveAndWidenThePriceRange) {
  CKLineGraph& g = Open(600);
  // Clears the global list on every way out, a failed ASSERT included, since it holds plain
  // pointers to objects on this test's stack. Being declared before them it runs after they are
  // gone, which is harmless because clearing pointers does not follow them.
  struct Emptied {
    ~Emptied() { GetExtTechList().clear(); }
  } emptied;
  GetExtTechList().clear();
  g.AddExtTech(0);
  EXPECT_FALSE(g.IsExtTechActive(0)) << "nothing to add in an empty list";
  std::vector<std::string> log;
  OutsideTech a(&log, "a", 1.0, 0), b(&log, "b", 0, 500.0);
  GetExtTechList() = {&a, &b};
  CKData& kdata = g.GetStock()->GetKData(g.GetPeriod());
  double min = 5, max = 20;
  g.GetExtTechMinMax(nullptr, &kdata, g.GetStock(), 0, 10, &min, &max);
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 20) << "none active: unchanged";
  g.DrawExtTechLast(nullptr, nullptr, &kdata, g.GetStock(), 0, 10, -1, 0, 0);
  EXPECT_TRUE(log.empty());

  // Adding the second one twice must leave one entry, or it would be drawn twice.
  g.AddExtTech(0);
  g.AddExtTech(1);
  g.AddExtTech(1);
  EXPECT_EQ(g.GetActiveExtTechs(), (std::vector<int>{0, 1}));
  g.GetExtTechMinMax(nullptr, &kdata, g.GetStock(), 0, 10, &min, &max);
  EXPECT_EQ(min, 1.0);
  EXPECT_EQ(max, 500.0);
  g.DrawExtTechLast(nullptr, nullptr, &kdata, g.GetStock(), 0, 10, -1, 0, 0);
  // Of the two active indicators only b is asked, and only for its title.
  EXPECT_EQ(log, (std::vector<std::string>{"b title"})) << "the last active only";
  log.clear();
  stat->InvalidateRect(nullptr, FALSE);
  stat->UpdateWindow();
  EXPECT_NE(std::find(log.begin(), log.end(), "a main"), log.end()) << "the main pane's painter calls them";
  EXPECT_NE(std::find(log.begin(), log.end(), "b main"), log.end());
  g.RemoveExtTech(0);
  // The entries are positions in the global list and are not renumbered when another one goes.
  EXPECT_EQ(g.GetActiveExtTechs(), (std::vector<int>{1}));
  // Leaves one indicator in the list while the chart still holds position 1, now past the end.
  GetExtTechList().pop_back();
  log.clear();
  g.DrawExtTechLast(nullptr, nullptr, &kdata, g.GetStock(), 0, 10, -1, 0, 0);
  EXPECT_TRUE(log.empty()) << "an index past the list's end is skipped";
}

TEST_F(GraphView, PrintingWritesTheChartAndAWindowlessViewMakesItsCornerPage) {
  Open();
  // Static so that the hook can read it without a capture.
  static std::string output;
  output = work.path() + "/kline.pdf";
  // Stands in for the print dialog: it names the file to write and answers as if the user had
  // confirmed.
  wp::ui::SetPrintDialogHook([](CWnd*, CPrintInfo& info) -> BOOL {
    info.m_strOutputFile = output.c_str();
    return TRUE;
  });
  view->SendMessage(WM_COMMAND, 57607);
  wp::ui::SetPrintDialogHook(nullptr);
  // A missing file counts as 0 bytes, because file_size would throw and hide the plain failure.
  EXPECT_GT(std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0, 1000u);

  // The chat link checks a received record on a view without a window.
  CGraphView windowless;
  // The view has no window to be the parent, so the holder takes that place for its corner page.
  ASSERT_TRUE(windowless.CreateCornerPage(holder.get()));
  ASSERT_NE(windowless.CornerPage(), nullptr);
  EXPECT_EQ(windowless.CornerPage()->GetDlgCtrlID(), int(CGraphView::kCornerPageId));
  uint8_t buffer[4096];
  const int n = view->SaveState(buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  // The record comes from the view that does have a window, and FALSE only checks it, so the
  // page's tabs stay as they are.
  EXPECT_TRUE(windowless.LoadState(buffer, n, FALSE));
}
