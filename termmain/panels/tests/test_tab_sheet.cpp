/*
 * Tests the tab strip, the sheet that shows one page per tab, and the strip that carries its own
 * scroll bar. The sheet and scroll strip tests work on created windows set up by fixture structs:
 * they send messages or mouse clicks, call Pump, and then compare window rectangles, grabbed
 * pixels and what the pages or the parent recorded. They ask the strip for its tab rectangles
 * through CalcTabRects, so they hold whatever width the font gives the captions.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "panel_fixture.h"
#include "profile.h"
#include "scroll_bar.h"
#include "tab_wnd.h"
#include "ui_qt.h"

using namespace paneltest;

namespace {

TEST(TabLayout, TabsAreTheirTextPlusMarginsAndFollowEachOther) {
  // Each tab is its text width plus the margin of 5 on both sides: 24 + 10 = 34, then 34 + 36 + 10
  // = 80. The 12 high text is centred in 18 lines, so it starts at 3.
  std::vector<TabRecord> tabs = LayoutTabs(RECT{0, 0, 300, 18}, {SIZE{24, 12}, SIZE{36, 12}}, 5);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_PRED2(SameRect, tabs[0].tab, (RECT{0, 0, 34, 18}));
  EXPECT_PRED2(SameRect, tabs[0].text, (RECT{5, 3, 24, 15}));
  EXPECT_PRED2(SameRect, tabs[1].tab, (RECT{34, 0, 80, 18}));
  EXPECT_EQ(LayoutTabs(RECT{0, 0, 40, 18}, {SIZE{100, 12}}, 5)[0].tab.right, 110);  // not clipped
}

TEST(TabWnd, SelectionRulesAndLookups) {
  // No window is created here: adding, selecting and finding tabs work on the strip's own list
  // alone.
  CTabWnd strip;
  EXPECT_EQ(strip.GetCurSel(), -1);
  strip.AddTab("分时");
  strip.AddTab("K线");
  EXPECT_EQ(strip.GetCurSel(), 0);  // the first tab becomes current
  EXPECT_FALSE(strip.SetCurSel(0));  // already current: the previous tab stays
  EXPECT_EQ(strip.GetPrevTab(), -1);
  // With two tabs, index 2 is out of range and is refused.
  EXPECT_FALSE(strip.SetCurSel(2));
  EXPECT_TRUE(strip.SetCurSel(1));
  EXPECT_EQ(strip.GetPrevTab(), 0);
  EXPECT_TRUE(strip.IsTabShown(1));
  EXPECT_FALSE(strip.IsTabShown(0));
  CString text;
  EXPECT_TRUE(strip.GetCurTabText(text));
  EXPECT_EQ(text, CString("K线"));
  EXPECT_EQ(strip.FindTab(CString("分时")), 0);
  // The lookup compares whole captions; a leading part is not a match.
  EXPECT_EQ(strip.FindTab(CString("分")), -1);
}

// A frame with a three-page sheet whose pages differ in fill colour and write their calls to one
// log. The destructor body deletes the sheet before the members go, so the frame and the log
// outlive it.
struct Sheet {
  Frame frame;
  std::vector<std::string> log;
  CTabSheet* sheet = new CTabSheet(TRUE);
  ColourPanel* pages[3];
  Sheet(int height = 100) {
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    const char* names[3] = {"p0", "p1", "p2"};
    const char* captions[3] = {"笔", "价", "分"};
    // The pages are added before the sheet has a window; CreateChild comes after them.
    for (int i = 0; i < 3; ++i) {
      pages[i] = new ColourPanel(colours[i], &log, names[i]);
      sheet->AddPage(captions[i], pages[i]);
    }
    sheet->CreateChild(RECT{0, 0, 200, height}, &frame.wnd, NextPanelId(), TRUE);
    Pump();
  }
  ~Sheet() { delete sheet; }
  // Clicks the middle of the tab through Qt's mouse events, so the strip's own hit testing and its
  // notice to the sheet are exercised too.
  void ClickTab(int index) {
    std::vector<TabRecord> tabs;
    sheet->GetStrip().CalcTabRects(tabs);
    const RECT& r = tabs[size_t(index)].tab;
    QTest::mouseClick(wp::ui::WidgetOf(sheet->GetStrip().m_hWnd), Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Pump();
  }
};

TEST(TabSheet, PagesTakeAllButTheBottomStrip) {
  Sheet s(100);
  // The strip takes the lowest 18 lines, which leaves 100 - 18 = 82 for the page.
  EXPECT_PRED2(SameRect, s.pages[0]->Rect(), (RECT{0, 0, 200, 82}));
  RECT strip{};
  s.sheet->GetStrip().GetWindowRect(&strip);
  // GetWindowRect answers in screen coordinates; the expected rectangle is in the sheet's.
  s.sheet->ScreenToClient(&strip);
  EXPECT_PRED2(SameRect, strip, (RECT{0, 82, 200, 100}));
  EXPECT_TRUE(s.pages[0]->IsWindowVisible());
  EXPECT_FALSE(s.pages[1]->IsWindowVisible());
  EXPECT_FALSE(s.pages[2]->IsWindowVisible());
}

TEST(TabSheet, ClickingATabSwitchesPagesAndReloadsTheNewOne) {
  Sheet s;
  // Drops what the pages logged while the sheet was built, so that only the click's calls are
  // compared.
  s.log.clear();
  s.ClickTab(2);
  EXPECT_EQ(s.sheet->GetCurPage(), 2);
  EXPECT_FALSE(s.pages[0]->IsWindowVisible());
  EXPECT_TRUE(s.pages[2]->IsWindowVisible());
  EXPECT_EQ(s.log, (std::vector<std::string>{"p2:stock+"}));
  QImage image = wp::ui::GrabWindow(s.sheet->m_hWnd);
  EXPECT_EQ(image.pixelColor(100, 40), QColor(0, 0, 255));
  // The current tab again: the sheet still reloads its page.
  s.ClickTab(2);
  EXPECT_EQ(s.log, (std::vector<std::string>{"p2:stock+", "p2:stock+"}));
  EXPECT_TRUE(s.pages[2]->IsWindowVisible());
}

TEST(TabSheet, DataReachesOnlyTheCurrentPage) {
  Sheet s;
  s.sheet->SelectPage(1);
  // Cleared after the selection, so that entries made by the switch itself do not count.
  s.log.clear();
  s.sheet->OnData(8, nullptr);
  s.sheet->OnChartCursorChanged();
  s.sheet->OnMinuteCursor(-1);
  s.sheet->SubscribeData(nullptr, 0);
  EXPECT_EQ(s.log, (std::vector<std::string>{"p1:data8", "p1:cursor", "p1:minute-1", "p1:sub0"}));
}

TEST(TabSheet, ShowPageByCaption) {
  Sheet s;
  // An unknown caption is refused and the current page stays.
  EXPECT_FALSE(s.sheet->ShowPage(CString("无")));
  EXPECT_EQ(s.sheet->GetCurPage(), 0);
  EXPECT_TRUE(s.sheet->ShowPage(CString("价")));
  EXPECT_EQ(s.sheet->GetCurPage(), 1);
  CString name;
  EXPECT_TRUE(s.sheet->GetCurPageName(name));
  EXPECT_EQ(name, CString("价"));
  s.sheet->SelectPageByName("分");
  EXPECT_EQ(s.sheet->GetCurPage(), 2);
  EXPECT_TRUE(s.pages[2]->IsWindowVisible());
}

TEST(TabSheet, StripShowsTheCurrentTabInItsOwnColour) {
  Sheet s;
  CStProfile& profile = AfxGetProfile();
  QImage strip = wp::ui::GrabWindow(s.sheet->GetStrip().m_hWnd);
  const QColor background = QColor::fromRgb(GetRValue(profile.GetColor(15)), GetGValue(profile.GetColor(15)),
                                            GetBValue(profile.GetColor(15)));
  const QColor current = QColor::fromRgb(GetRValue(profile.GetColor(42)), GetGValue(profile.GetColor(42)),
                                         GetBValue(profile.GetColor(42)));
  std::vector<TabRecord> tabs;
  s.sheet->GetStrip().CalcTabRects(tabs);
  // Looks for at least one pixel of the exact colour, since caption text may cover part of the
  // tab. Right and bottom edges are exclusive, as in a RECT.
  auto hasColour = [&](const RECT& r, const QColor& c) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (strip.pixelColor(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(hasColour(tabs[0].tab, current));
  EXPECT_FALSE(hasColour(tabs[1].tab, current));
  EXPECT_TRUE(hasColour(tabs[1].tab, background));
}

}  // namespace

namespace {

// Notes the scrolling and tab notices that reach it.
class Listener : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> hscrolls;
  int selChanges = 0;
  // A popup without a parent, so the tests need no frame around the strip.
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 0);
  }
  void OnHScroll(UINT code, UINT pos, CScrollBar*) override { hscrolls.push_back({code, pos}); }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    // Only selection changes are counted, though every notice is answered with TRUE.
    if (reinterpret_cast<NMHDR*>(lParam)->code == UINT(TCN_SELCHANGE)) ++selChanges;
    return TRUE;
  }
};

// The parent is declared before the strip, so it is destroyed after it and stays valid as scroll
// target for the strip's whole life.
struct ScrollStrip {
  Listener parent;
  CScrollTabWnd strip;
  ScrollStrip() {
    parent.Make();
    strip.AddTab("自选股");
    strip.AddTab("沪深A股");
    strip.CreateStrip(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 20}, &parent, 77);
    strip.SetScrollTarget(&parent);
    strip.UpdateWindow();
    Pump();
  }
};

TEST(ScrollTabWnd, OwnBarSitsRightOfTheTabsAndForwardsScrolling) {
  ScrollStrip s;
  CScrollBar* bar = s.strip.GetOwnScrollBar();
  ASSERT_NE(bar, nullptr);
  std::vector<TabRecord> tabs;
  s.strip.CalcTabRects(tabs);
  RECT r{};
  bar->GetWindowRect(&r);
  s.strip.ScreenToClient(&r);
  // The bar fills what the tabs leave free, from the last tab's right edge to the strip's end at
  // 400, over the full height.
  EXPECT_PRED2(SameRect, r, (RECT{tabs.back().tab.right, 0, 400, 20}));
  // Sent to the strip with the bar's handle, as a scroll bar does to its parent; the strip must
  // pass the code on to its scroll target.
  s.strip.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), LPARAM(bar->m_hWnd));
  ASSERT_EQ(s.parent.hscrolls.size(), 1u);
  EXPECT_EQ(s.parent.hscrolls[0].first, UINT(SB_LINERIGHT));
  // A resize moves the bar along.
  s.strip.MoveWindow(0, 0, 300, 20);
  Pump();
  bar->GetWindowRect(&r);
  s.strip.ScreenToClient(&r);
  EXPECT_EQ(r.right, 300);
}

TEST(ScrollTabWnd, RangeAndPositionMessages) {
  ScrollStrip s;
  // Starts with only SIF_POS and a page of 5. The message fills the caller's own structure: nMax
  // comes from lParam and the mask is widened to SIF_ALL.
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 5, 0, 0};
  s.strip.SendMessage(CScrollTabWnd::kSetRangeMessage, WPARAM(&info), 50);
  EXPECT_EQ(info.nMax, 50);
  EXPECT_EQ(info.fMask, UINT(SIF_ALL));
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  s.strip.GetOwnScrollBar()->GetScrollInfo(&got, SIF_ALL);
  EXPECT_EQ(got.nMax, 50);
  // The position travels in lParam; 20 lies inside the range of 0 to 50 set above.
  s.strip.SendMessage(CScrollTabWnd::kSetPosMessage, 0, 20);
  EXPECT_EQ(s.strip.GetOwnScrollBar()->GetScrollPos(), 20);
}

TEST(ScrollTabWnd, ClickOnTheCurrentTabNotifiesAndTabRectsAreOnScreen) {
  ScrollStrip s;
  std::vector<TabRecord> tabs;
  s.strip.CalcTabRects(tabs);
  s.strip.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  s.strip.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump();
  // The first tab was already current, yet the click still sends one notice although the selection
  // does not change.
  EXPECT_EQ(s.parent.selChanges, 1);
  EXPECT_EQ(s.strip.GetCurSel(), 0);
  POINT origin{0, 0};
  s.strip.ClientToScreen(&origin);
  const RECT second = s.strip.GetTabScreenRect(1);
  EXPECT_EQ(second.left, origin.x + tabs[1].tab.left);
  // An index past the last tab gives an empty rectangle at the strip's screen origin.
  const RECT none = s.strip.GetTabScreenRect(5);
  EXPECT_PRED2(SameRect, none, (RECT{origin.x, origin.y, origin.x, origin.y}));
}

}  // namespace
