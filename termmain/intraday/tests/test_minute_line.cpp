// The minute line control and window offscreen over a stock of the test's
// own: painting leaves the records as they came, survives prices that are
// not finite and panes too small for a row, the list modes page as their
// example says, and the window's blob refuses lengths past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "byte_io.h"
#include "intraday_services.h"
#include "minute_char_wnd.h"
#include "minute_line_wnd.h"
#include "minute_scale.h"
#include "panel_feeds.h"
#include "quote_fixture.h"
#include "rline_view_state.h"
#include "sp_time.h"
#include "stock.h"
#include "tech_line_wnd.h"

using namespace quotetest;

namespace {

const int32_t kOpen = int32_t(CSPTime(2024, 3, 15, 9, 30, 0).GetTime());

class MinuteLine : public ::testing::Test {
 protected:
  void SetUp() override {
    CStockInfo info;
    info.SetMarketStkCode("SHHQ600000");
    info.ResolveTypeAndMarket();
    info.m_fLast = 10.0f;
    holder.stock.SetStockInfo(&info);
  }
  void TearDown() override {
    RlineViewMode = 1;
    RlineListFirst = RlineListSecond = -1;
  }
  void AddMinutes(std::initializer_list<float> prices) {
    float volume = float(holder.stock.GetMinute().GetSize()) * 1000;
    for (float p : prices) {
      minute_t m{};
      m.m_dwType = 1;
      SetStockKey(m.m_szCode, "SHHQ600000");
      m.m_time = kOpen + 60 * (holder.stock.GetMinute().GetSize() + 1);
      m.m_fNew = p;
      volume += 1000;
      m.m_fVolume = volume;
      m.m_fAmount = volume * 10;
      holder.stock.GetMinute().Add(m);
    }
  }
  void AddTicks(int n) {
    for (int i = 0; i < n; ++i) {
      trade_t t{};
      SetStockKey(t.m_szCode, "SHHQ600000");
      t.m_time = kOpen + 10 * i;
      t.m_fPrice = 10;
      t.m_fVolume = float(100 * (i + 1));
      holder.stock.GetTrade().Add(t);
    }
  }

  TopWindow top{800, 600};
  TestHolder holder;
};

TEST_F(MinuteLine, PaintingKeepsTheRecordsAndSurvivesBadPricesAndTinyPanes) {
  AddMinutes({10.02f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 9.99f});
  CMinuteLineCtrl line(&holder);
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 600, 400}, &top.wnd, NextPanelId(), TRUE));
  line.RedrawNow(0);
  EXPECT_EQ(holder.stock.GetMinute().ElementAt(1).m_fNew, 0.0f) << "a zero price is drawn at the close, not kept";
  EXPECT_TRUE(std::isnan(holder.stock.GetMinute().ElementAt(2).m_fNew));
  // A pane under two grid rows, a control narrower than its axes, and one
  // without a reference price.
  for (RECT r : {RECT{0, 0, 600, 60}, RECT{0, 0, 90, 300}, RECT{0, 0, 239, 300}}) {
    line.MoveWindow(&r, TRUE);
    line.RedrawNow(0);
  }
  holder.stock.GetStockInfo().m_fLast = 0;
  line.RedrawNow(0);
  SUCCEED() << "painted without a fault";
}

TEST_F(MinuteLine, ClicksOnANarrowPaneGiveMinutesOfTheDay) {
  AddMinutes({10.0f, 10.01f});
  CMinuteLineCtrl line(&holder);
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 200, 300}, &top.wnd, NextPanelId(), TRUE));
  line.RedrawNow(0);
  const RECT p = line.GetPriceRect();
  ASSERT_LT(p.right - p.left, 240);
  for (int x = int(p.left); x < p.right; x += 3) {
    line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, p.top + 5));
    line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, p.top + 5));
    EXPECT_GE(line.GetCursorMinute(), 0) << x;
    EXPECT_LE(line.GetCursorMinute(), 239) << x;
  }
  // The left axis: no minute.
  line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, p.top + 5));
  line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, p.top + 5));
  EXPECT_EQ(line.GetCursorMinute(), -1);
}

// The line's parent, noting the minute of each cursor message it is sent.
struct CursorListener : CWnd {
  std::vector<int> minutes;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CMinuteLineCtrl::kCursorMessage) minutes.push_back(int(int16_t(uint16_t(lParam))));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MinuteLine, TheCursorMessageGoesOnceAMinuteAndThePointerLandsInsideTheMinutesColumn) {
  AddMinutes({10.0f, 10.01f, 10.02f});
  CursorListener parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "cursor", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 500},
                              nullptr, 0));
  CMinuteLineCtrl line(&holder);
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 900, 500}, &parent, NextPanelId(), TRUE));
  line.RedrawNow(0);
  const RECT p = line.GetPriceRect();
  ASSERT_GT(p.right - p.left, 2 * 240) << "a column of two pixels or more a minute";
  // The pixels of a minute's column, by the mapping the clicks use.
  auto columnOf = [&](int minute) {
    std::vector<int> xs;
    for (int x = p.left; x < p.right; ++x)
      if (MinuteAtX(p, x) == minute) xs.push_back(x);
    return xs;
  };
  // Moves inside one column, at other heights too: one message; into the
  // next minute: one more; back: one more.
  for (int minute : {10, 11, 10})
    for (int x : columnOf(minute))
      for (int y : {int(p.top) + 10, int(p.top) + 40})
        line.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  EXPECT_EQ(parent.minutes, (std::vector<int>{10, 11, 10}));

  // The cursor set from outside moves a pointer that lies over the line
  // into the middle of the minute's column, which maps back to it: the
  // last minute's too, whose right edge lies outside the pane.
  for (int minute : {0, 120, 239}) {
    POINT inside{p.left + 3, p.top + 20};
    line.ClientToScreen(&inside);
    ::SetCursorPos(inside.x, inside.y);
    line.OnMinuteCursor(minute);
    POINT now{};
    ::GetCursorPos(&now);
    line.ScreenToClient(&now);
    EXPECT_EQ(MinuteAtX(p, now.x), minute) << "x " << now.x;
    EXPECT_EQ(now.y, p.top + 20) << minute;
    EXPECT_EQ(line.GetCursorMinute(), minute);
  }
  // A pointer outside the line stays where it is.
  POINT outside{905, 10};
  ::SetCursorPos(outside.x, outside.y);
  line.OnMinuteCursor(100);
  POINT now{};
  ::GetCursorPos(&now);
  EXPECT_EQ(now.x, outside.x);
  EXPECT_EQ(now.y, outside.y);
  line.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(MinuteLine, ADragSelectsAnIntervalForTheStatisticsAndASecondClickClearsIt) {
  std::vector<float> prices(150, 10.0f);
  for (float p : prices) AddMinutes({p});
  std::vector<std::pair<int, MinuteStatContext>> opened;
  GetIntradayServices().minuteStatistics = [&](int command, const MinuteStatContext& c, CWnd*) -> INT_PTR {
    opened.push_back({command, c});
    return IDOK;
  };
  CMinuteLineCtrl line(&holder);
  // 240 pixels of price pane: one pixel a minute.
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 240 + 105, 400}, &top.wnd, NextPanelId(), TRUE));
  line.RedrawNow(0);
  const RECT p = line.GetPriceRect();
  ASSERT_EQ(p.right - p.left, 240);
  const int y = p.top + 20;
  auto drag = [&](int from, int to) {
    line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.left + from, y));
    line.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.left + to, y + 30));
    line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.left + to, y + 30));
  };
  drag(100, 40);
  EXPECT_EQ(line.GetStatContext().rangeStart, 40);
  EXPECT_EQ(line.GetStatContext().rangeEnd, 100);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, 1000) << "区域统计";
  EXPECT_EQ(opened[0].second.rangeStart, 40);
  EXPECT_EQ(opened[0].second.stock, &holder.stock);
  // A second click only clears the selection.
  line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.left + 10, y));
  line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.left + 10, y));
  EXPECT_EQ(line.GetStatContext().rangeStart, -1);
  EXPECT_EQ(line.GetStatContext().rangeEnd, -1);
  // Released where it was pressed: nothing selected, nothing opened.
  line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.left + 60, y));
  line.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.left + 60, y));
  EXPECT_EQ(line.GetStatContext().rangeStart, -1);
  EXPECT_EQ(opened.size(), 1u);
  // The two other statistics come by their commands over the same context.
  drag(10, 30);
  line.SendMessage(WM_COMMAND, 1002, 0);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].first, 1002);
  EXPECT_EQ(opened[2].second.rangeEnd, 30);
  ResetIntradayServices();
}

TEST_F(MinuteLine, TheTickListPagesAsItsExampleSays) {
  AddTicks(25);
  RlineViewMode = 2;
  CMinuteLineCtrl line(&holder);
  // One column of ten rows: 220 pixels by 48 + 160.
  ASSERT_TRUE(line.CreateChild(RECT{0, 0, 300, 208}, &top.wnd, NextPanelId(), TRUE));
  ASSERT_EQ(line.ListPage(), 10);
  line.RedrawNow(0);
  EXPECT_EQ(RlineListFirst, 20) << "the last page";
  const int expected[] = {10, 0, 0};
  for (int e : expected) {
    line.ListPageUp();
    line.RedrawNow(0);
    EXPECT_EQ(RlineListFirst, e);
  }
  const int down[] = {10, 20, -1};
  for (int e : down) {
    line.ListPageDown();
    EXPECT_EQ(RlineListFirst, e);
  }
  line.RedrawNow(0);
  EXPECT_EQ(RlineListFirst, 20);
}

TEST_F(MinuteLine, TheWindowsBlobsRefuseLengthsPastTheirEnd) {
  CMinuteLineWnd window(&holder, TRUE);
  window.AddTechPane("量比指标", new CTechWndLBDK(&holder, "量比指标"));
  ASSERT_TRUE(window.CreateChild(RECT{0, 0, 600, 500}, &top.wnd, NextPanelId(), TRUE));
  window.SetShownPanes({1});
  int size = 0;
  uint8_t* blob = window.SaveBlob(&size);
  ASSERT_EQ(size, 20);
  std::vector<uint8_t> bytes(blob, blob + size);
  delete[] blob;
  window.SetShownPanes({});
  // Count 5 with room for one index: refused whole.
  std::vector<uint8_t> cut = bytes;
  quill::StoreU32LE(cut.data() + 12, 5);
  window.LoadBlob(cut.data(), int(cut.size()));
  EXPECT_TRUE(window.ShownPanes().empty());
  window.LoadBlob(bytes.data(), 15);
  EXPECT_TRUE(window.ShownPanes().empty());
  // A pane index outside the panes is not shown.
  std::vector<uint8_t> outside = bytes;
  quill::StoreU32LE(outside.data() + 16, 7);
  window.LoadBlob(outside.data(), int(outside.size()));
  EXPECT_TRUE(window.ShownPanes().empty());
  window.LoadBlob(bytes.data(), int(bytes.size()));
  EXPECT_EQ(window.ShownPanes(), std::vector<UINT>{1});

  // The state record: short buffers, apply 0, unknown tags, cut lengths.
  std::vector<char> state(256);
  const int n = window.SaveState(state.data(), int(state.size()));
  ASSERT_GT(n, 0);
  for (int small : {0, 3, 6, 7, 20, n - 1}) EXPECT_EQ(window.SaveState(state.data(), small), -1) << small;
  window.SetShownPanes({});
  EXPECT_TRUE(window.LoadState(state.data(), n, FALSE));
  EXPECT_TRUE(window.ShownPanes().empty()) << "without apply nothing changes";
  EXPECT_FALSE(window.LoadState(state.data(), n - 1, TRUE)) << "cut inside the last record";
  std::vector<char> unknown(state.begin(), state.begin() + n);
  const char extra[] = {char(0x42), 1, 0, 9};
  unknown.insert(unknown.begin(), extra, extra + 4);
  EXPECT_TRUE(window.LoadState(unknown.data(), int(unknown.size()), TRUE)) << "an unknown tag is skipped";
}

TEST_F(MinuteLine, TheCompositeBlobReadsItsChildrenOnlyWhereTheyLie) {
  CMinuteCharWnd w(&holder);
  ASSERT_TRUE(CreateChildWnd(&w, RECT{0, 0, 700, 500}, &top.wnd, 1090));
  int size = 0;
  uint8_t* blob = w.SaveBlob(&size);
  ASSERT_GE(size, 20);
  std::vector<uint8_t> bytes(blob, blob + size);
  delete[] blob;
  // A corner length past the end: the ratio and kind are read, nothing more.
  quill::StoreU32LE(bytes.data() + 12, 0x7FFFFFFF);
  w.SetSplitRatio(0.5f);
  w.LoadBlob(bytes.data(), int(bytes.size()));
  EXPECT_FLOAT_EQ(w.GetSplitRatio(), 0.7f);
  w.LoadBlob(bytes.data(), 11);
  w.LoadBlob(nullptr, 40);
  // Its state record: short buffers and cut records.
  std::vector<BYTE> state(512);
  const int n = w.SaveState(state.data(), int(state.size()));
  ASSERT_GT(n, 0);
  EXPECT_EQ(w.SaveState(state.data(), 10), -1);
  EXPECT_FALSE(w.LoadState(state.data(), n - 1, TRUE));
  // A record of the ratio alone changes only the ratio.
  const BYTE ratio[] = {0xFE, 4, 0, 0, 0, 0x00, 0x3F};  // 0.5f
  w.SetSplitRatio(0.7f);
  EXPECT_TRUE(w.LoadState(ratio, 7, FALSE));
  EXPECT_FLOAT_EQ(w.GetSplitRatio(), 0.7f);
  EXPECT_TRUE(w.LoadState(ratio, 7, TRUE));
  EXPECT_FLOAT_EQ(w.GetSplitRatio(), 0.5f);
}

}  // namespace
