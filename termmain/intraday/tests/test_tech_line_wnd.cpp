// The intraday indicator panes offscreen, driven through their window
// messages: the minute under the mouse goes to the line window once a
// minute, the close button acts on its release, and the picture holds the
// dotted rows with their labels, every line in its colour, the values at
// the cursor and the dotted cursor line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "minute_axis.h"
#include "minute_line_ctrl.h"
#include "minute_line_wnd.h"
#include "packet_records.h"
#include "quote_fixture.h"
#include "sp_time.h"
#include "tech_line_wnd.h"

using namespace quotetest;

namespace {

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kGrid = RGB(120, 0, 120);   // 16
constexpr COLORREF kCross = RGB(0, 0, 255);    // 20
constexpr COLORREF kTitle = RGB(255, 128, 0);  // 24
constexpr COLORREF kLabel = RGB(0, 200, 200);  // 25
constexpr COLORREF kLines[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0), RGB(255, 0, 255),
                               RGB(255, 255, 255)};  // 26-30
constexpr COLORREF kOther = RGB(90, 90, 90);      // 31, which no line takes
constexpr COLORREF kCrossHair = RGB(60, 60, 255);  // 46, which the cursor does not take

// Each role its own colour.
class PaneScheme {
 public:
  PaneScheme() {
    CColorClass c;
    c.SetName("测试");
    const std::pair<int, COLORREF> roles[] = {{15, kBack},      {16, kGrid},      {20, kCross},
                                              {24, kTitle},     {25, kLabel},     {26, kLines[0]},
                                              {27, kLines[1]},  {28, kLines[2]},  {29, kLines[3]},
                                              {30, kLines[4]},  {31, kOther},     {46, kCrossHair}};
    for (auto [i, col] : roles) c.SetColor(i, col);
    CColorClassContainer& all = AfxGetProfile().GetColorClassContainer();
    all.SetColorClass(c);
    all.SelectColorClass("测试");
  }
  ~PaneScheme() { AfxGetProfile().GetColorClassContainer().Reset(); }
};

// A pane of the test's own lines.
class FixedLines : public CTechLineWnd {
 public:
  explicit FixedLines(IStockHolder* owner) : CTechLineWnd(owner, "测试指标") {}
  BOOL Calculate(std::vector<std::vector<float>>& out) override {
    out = lines;
    return answer;
  }
  void Draw(CDC* dc) override {
    ++draws;
    CTechLineWnd::Draw(dc);
  }
  std::vector<std::vector<float>> lines;
  BOOL answer = TRUE;
  int draws = 0;
};

// The pane's parent, as the line window is: it keeps the cursor and close
// messages it is sent.
struct PaneParent : CWnd {
  struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Got> got;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CMinuteLineCtrl::kCursorMessage || message == CMinuteLineWnd::kPaneClosedMessage)
      got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<int> Minutes() const {
    std::vector<int> out;
    for (const Got& g : got)
      if (g.message == CMinuteLineCtrl::kCursorMessage) out.push_back(int(int16_t(uint16_t(g.lParam))));
    return out;
  }
};

// The text as the pane writes it, alone on the background.
QImage Written(QSize size, int fontSize, UINT align, int x, int y, const char* text, COLORREF ink) {
  return Reference(size, kBack, fontSize == 12 ? Face::SimSun12 : Face::SimSun14, align, x, y, text, ink);
}

int Count(const QImage& image, const QRect& area, COLORREF colour) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == Q(colour);
  return n;
}

class TechPane : public ::testing::Test {
 protected:
  static constexpr int kWidth = 60 + 480 + 45;  // two pixels a minute
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "panes", WS_POPUP | WS_VISIBLE,
                                RECT{0, 0, kWidth + 20, 400}, nullptr, 0));
  }
  void TearDown() override {
    if (::IsWindow(pane.m_hWnd)) pane.DestroyWindow();
    parent.DestroyWindow();
  }
  void Place(int height) {
    ASSERT_TRUE(pane.CreateChild(RECT{0, 0, kWidth, height}, &parent, NextPanelId(), TRUE));
    Pump();
  }
  QImage Picture() {
    pane.RedrawNow(0);
    return wp::ui::GrabWindow(pane.m_hWnd);
  }
  // The plot's edges, from the pane's own numbers.
  static constexpr int kLeft = 60, kRight = kWidth - 45;
  void Move(int x, int y) { pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

  PaneScheme scheme;
  TestHolder holder;
  PaneParent parent;
  FixedLines pane{&holder};
};

TEST_F(TechPane, MovingAcrossThePlotSendsEachMinuteOnceAndRepaintsOnlyOnAChange) {
  Place(120);
  const int before = pane.draws;
  for (int x = kLeft; x < kRight; ++x)
    for (int y : {10, 60, 110}) Move(x, y);
  std::vector<int> all(kTradeMinutes);
  for (int m = 0; m < kTradeMinutes; ++m) all[size_t(m)] = m;
  EXPECT_EQ(parent.Minutes(), all) << "one message a minute, in order";
  EXPECT_EQ(pane.draws - before, kTradeMinutes) << "one repaint a minute, not a pixel";
  EXPECT_EQ(pane.GetCursorMinute(), 239);
  for (const PaneParent::Got& g : parent.got) ASSERT_EQ(g.wParam, WPARAM(pane.GetDlgCtrlID()));

  // Over an axis strip there is no minute: -1 goes as 16 bits, once.
  parent.got.clear();
  Move(kRight + 5, 50);
  Move(kRight + 20, 50);
  Move(10, 50);
  ASSERT_EQ(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0].lParam, LPARAM(0xFFFF));
  EXPECT_EQ(pane.GetCursorMinute(), -1);
}

TEST_F(TechPane, TheCursorIsADottedLineInColour25WhereTheMinuteFalls) {
  pane.lines = {std::vector<float>(240, 1.0f)};
  Place(120);
  for (int minute : {0, 100, 239}) {
    SCOPED_TRACE(minute);
    // The middle of the minute's two pixels.
    Move(kLeft + 2 * minute + 1, 60);
    ASSERT_EQ(pane.GetCursorMinute(), minute);
    const QImage picture = Picture();
    const int x = int(LinearInterpolate(0, 239, float(minute), float(kLeft), float(kRight), TRUE));
    const int dots = Count(picture, QRect(x, 20, 1, 100), kLabel);
    EXPECT_GT(dots, 25) << "the line runs down the plot";
    EXPECT_LT(dots, 75) << "dotted, not solid";
    EXPECT_EQ(Count(picture, QRect(kLeft, 20, kRight - kLeft, 100), kCrossHair), 0);
  }
  // A minute set from outside (the line window's cursor) is drawn too;
  // one outside the day is none.
  pane.OnMinuteCursor(50);
  const int x50 = int(LinearInterpolate(0, 239, 50, float(kLeft), float(kRight), TRUE));
  EXPECT_GT(Count(Picture(), QRect(x50, 20, 1, 100), kLabel), 25);
  pane.OnMinuteCursor(240);
  EXPECT_EQ(pane.GetCursorMinute(), -1);
  EXPECT_EQ(Count(Picture(), QRect(x50, 20, 1, 100), kLabel), 0);
}

TEST_F(TechPane, TheCloseButtonAtTheTopOfTheRightStripClosesOnItsRelease) {
  Place(120);
  const QImage picture = Picture();
  // The button: 20 pixels square at the right strip's top-left, filled in
  // colour 16 and crossed in colour 20.
  const int left = kWidth - 45, top = 0;
  EXPECT_EQ(picture.pixelColor(left + 1, top + 1), Q(kGrid));
  EXPECT_EQ(picture.pixelColor(left + 18, top + 1), Q(kGrid));
  EXPECT_EQ(picture.pixelColor(left + 10, top + 10), Q(kCross)) << "where the two strokes meet";
  EXPECT_EQ(picture.pixelColor(left + 5, top + 5), Q(kCross));
  EXPECT_EQ(picture.pixelColor(left + 15, top + 5), Q(kCross));
  EXPECT_EQ(picture.pixelColor(left + 21, top + 5), Q(kBack)) << "beside the button";
  EXPECT_EQ(picture.pixelColor(left + 5, top + 21), Q(kBack)) << "under it";

  // The press does nothing; the release inside closes; releases beside it
  // do not.
  pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left + 10, top + 10));
  EXPECT_TRUE(parent.got.empty());
  for (POINT beside : {POINT{left - 1, 10}, POINT{left + 20, 10}, POINT{left + 10, 20}, POINT{kWidth - 5, 10}})
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(beside.x, beside.y));
  EXPECT_TRUE(parent.got.empty());
  pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(left + 10, top + 10));
  ASSERT_EQ(parent.got.size(), 1u);
  EXPECT_EQ(parent.got[0].message, CMinuteLineWnd::kPaneClosedMessage);
  EXPECT_EQ(parent.got[0].wParam, WPARAM(pane.GetDlgCtrlID()));
  EXPECT_EQ(parent.got[0].lParam, LPARAM(static_cast<CTechLineWnd*>(&pane)));

  // A pane without a parent: the release on its button does nothing.
  FixedLines alone(&holder);
  ASSERT_TRUE(alone.CreateEx(0, AfxRegisterWndClass(0), "alone", WS_POPUP | WS_VISIBLE, RECT{0, 0, kWidth, 100},
                             nullptr, 0));
  ASSERT_EQ(alone.GetParent(), nullptr);
  alone.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(left + 10, top + 10));
  EXPECT_TRUE(::IsWindow(alone.m_hWnd));
  EXPECT_EQ(parent.got.size(), 1u);
  alone.DestroyWindow();
}

TEST_F(TechPane, EachSixteenPixelRowHasADottedLineAndItsLabelOnTheScaleThatKeepsRoomAboveAndBelow) {
  // Values from 1 to 2: 10 % of the range below, 20 % above, so the plot
  // spans 0.9 to 2.2.
  std::vector<float> line(240);
  for (int i = 0; i < 240; ++i) line[size_t(i)] = 1.0f + float(i) / 239.0f;
  pane.lines = {line};
  const int height = 200;  // 12 rows of 16.67 pixels
  const float margin = (2.0f - 1.0f) * 0.1f, lo = 1.0f - margin, hi = 2.0f + 2 * margin;
  Place(height);
  const QImage picture = Picture();
  const int rows = height / 16;
  const float rowHeight = float(height) / float(rows);
  for (int i = 1; i < rows; ++i) {
    SCOPED_TRACE(i);
    const int y = int(float(i) * rowHeight);
    // A dotted row from the plot's left edge to its right, in colour 16;
    // the right half lies clear of the rising line's lower part.
    const int dots = Count(picture, QRect(kLeft + 1, y, kRight - kLeft - 2, 1), kGrid);
    EXPECT_GT(dots, (kRight - kLeft) / 3);
    EXPECT_LT(dots, 2 * (kRight - kLeft) / 3);
    // Its label, right-aligned against the plot, the row's value.
    const float value = LinearInterpolate(0, float(height), float(y), lo, hi, FALSE);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    const QImage expected = Written(picture.size(), 12, TA_RIGHT | TA_TOP, kLeft - 1, y - 6, text, kLabel);
    EXPECT_TRUE(SameCell(picture, expected, QRect(0, y - 6, kLeft, 12))) << text;
  }
  // The line's ends: the lowest value 10 % of the span above the bottom,
  // the highest 20 % below the top.
  const int low = int(LinearInterpolate(lo, hi, 1.0f, 0, float(height), FALSE));
  const int high = int(LinearInterpolate(lo, hi, 2.0f, 0, float(height), FALSE));
  EXPECT_NEAR(low, height - 15, 1);
  EXPECT_NEAR(high, 30, 1);
  EXPECT_GT(Count(picture, QRect(kLeft, low - 2, 4, 5), kLines[0]), 0);
  EXPECT_GT(Count(picture, QRect(kRight - 4, high - 2, 4, 5), kLines[0]), 0);
  EXPECT_EQ(Count(picture, QRect(kLeft, 0, kRight - kLeft, high - 3), kLines[0]), 0) << "room above";
  EXPECT_EQ(Count(picture, QRect(kLeft, low + 3, kRight - kLeft, height - low - 3), kLines[0]), 0) << "and below";

  // A pane of 40 pixels has two rows: one dotted line and one label.
  pane.DestroyWindow();
  Place(40);
  const QImage small = Picture();
  EXPECT_GT(Count(small, QRect(kLeft + 1, 20, kRight - kLeft - 2, 1), kGrid), 100);
  char middle[32];
  std::snprintf(middle, sizeof middle, "%.2f", double(LinearInterpolate(0, 40, 20, lo, hi, FALSE)));
  EXPECT_TRUE(SameCell(small, Written(small.size(), 12, TA_RIGHT | TA_TOP, kLeft - 1, 14, middle, kLabel),
                       QRect(0, 14, kLeft, 12)))
      << middle;
  EXPECT_TRUE(Blank(small, QRect(0, 0, kLeft, 14), kBack)) << "no label above it";
  EXPECT_TRUE(Blank(small, QRect(0, 26, kLeft, 14), kBack)) << "nor below";
}

TEST_F(TechPane, EveryLineHasItsColourAndAMinuteWithoutValueKeepsItsLevel) {
  // Seven flat lines at 1..7; line 2 has no value from minute 100 to 139,
  // line 6 none at all before minute 120, and -1e39 and NaN join no scale.
  std::vector<std::vector<float>> lines;
  for (int j = 0; j < 7; ++j) lines.push_back(std::vector<float>(240, float(j + 1)));
  for (int i = 100; i < 140; ++i) lines[2][size_t(i)] = -1e38f;
  for (int i = 0; i < 120; ++i) lines[6][size_t(i)] = i % 2 ? -1e39f : std::nanf("");
  pane.lines = lines;
  const int height = 330;
  Place(height);
  const QImage picture = Picture();
  // 1..7 with 0.6 below and 1.2 above.
  const float margin = (7.0f - 1.0f) * 0.1f, lo = 1.0f - margin, hi = 7.0f + 2 * margin;
  auto yOf = [&](float v) { return int(LinearInterpolate(lo, hi, v, 0, float(height), FALSE)); };
  const COLORREF colours[] = {kLines[0], kLines[1], kLines[2], kLines[3], kLines[4], kLines[0], kLines[0]};
  for (int j = 0; j < 7; ++j) {
    SCOPED_TRACE(j);
    const int y = yOf(float(j + 1));
    const int from = j == 6 ? 300 : kLeft + 100;
    EXPECT_GT(Count(picture, QRect(from, y, 100, 1), colours[j]), 95) << "a solid line in its colour";
  }
  // The gap of line 2 goes on flat at its level.
  EXPECT_EQ(Count(picture, QRect(kLeft + 200, yOf(3), 80, 1), kLines[2]), 80);
  // Line 6 starts in the middle of the plot until its first value.
  EXPECT_GT(Count(picture, QRect(kLeft + 10, height / 2, 200, 1), kLines[0]), 190);
}

TEST_F(TechPane, TheValuesAtTheCursorStandNinetyPixelsApartInTheLinesColours) {
  // Line 1 ends before the cursor minute and is passed over; line 2 has
  // no value there and keeps its place empty.
  std::vector<std::vector<float>> lines = {std::vector<float>(240, 1.25f), std::vector<float>(50, 9.0f),
                                           std::vector<float>(240, 2.0f), std::vector<float>(240, 3.5f)};
  lines[2][100] = -1e38f;
  pane.lines = lines;
  Place(160);
  Move(kLeft + 2 * 100 + 1, 80);
  ASSERT_EQ(pane.GetCursorMinute(), 100);
  const QImage picture = Picture();
  const int y = 3;
  const struct {
    int x;
    const char* text;
    COLORREF colour;
  } values[] = {{kLeft + 90, "1.25", kLines[0]}, {kLeft + 270, "3.50", kLines[3]}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.text);
    const QImage expected = Written(picture.size(), 12, TA_LEFT | TA_TOP, v.x, y, v.text, v.colour);
    EXPECT_TRUE(SameCell(picture, expected, QRect(v.x, y, 80, 12)));
  }
  EXPECT_EQ(Count(picture, QRect(kLeft + 180, y, 80, 12), kLines[2]), 0) << "line 2's place stays empty";
  EXPECT_EQ(Count(picture, QRect(kLeft + 90, y, 300, 12), kLines[1]), 0) << "line 1 is not shown";

  // The title in the 14-pixel font, colour 24, at the plot's top left.
  const QImage title = Written(picture.size(), 14, TA_LEFT | TA_TOP, kLeft + 5, 2, "测试指标", kTitle);
  EXPECT_TRUE(SameCell(picture, title, QRect(kLeft + 5, 2, 60, 14)));

  // Without a cursor minute the read-out is gone.
  Move(10, 80);
  EXPECT_EQ(Count(Picture(), QRect(kLeft + 90, y, 300, 12), kLines[0]), 0);
}

TEST_F(TechPane, NothingToDrawLeavesTheRowsTheButtonAndTheCursor) {
  pane.answer = FALSE;
  pane.lines = {std::vector<float>(240, 1.0f)};
  Place(100);
  Move(kLeft + 2 * 30 + 1, 50);
  const QImage picture = Picture();
  EXPECT_TRUE(pane.Lines().empty());
  EXPECT_EQ(Count(picture, QRect(kLeft, 0, kRight - kLeft, 100), kLines[0]), 0) << "no line";
  EXPECT_EQ(Count(picture, QRect(0, 0, kLeft, 100), kLabel), 0) << "no labels";
  EXPECT_GT(Count(picture, QRect(kLeft + 1, 16, kRight - kLeft - 2, 1), kGrid), 100) << "the rows";
  const int x = int(LinearInterpolate(0, 239, 30, float(kLeft), float(kRight), TRUE));
  EXPECT_GT(Count(picture, QRect(x, 10, 1, 80), kLabel), 10) << "the cursor";
  EXPECT_EQ(picture.pixelColor(kWidth - 44, 1), Q(kGrid)) << "the close button";
}

// ---- the volume-ratio pane ----

const int32_t kOpen = int32_t(CSPTime(2024, 3, 15, 9, 30, 0).GetTime());

class VolumeRatioPane : public TechPane {
 protected:
  void SetUp() override {
    TechPane::SetUp();
    CStockInfo info;
    info.SetMarketStkCode("SHHQ600000");
    info.ResolveTypeAndMarket();
    info.SetStkID(600000);
    info.m_fVolumeAverage = 240 * 1000;  // 1000 shares a minute
    holder.stock.SetStockInfo(&info);
  }
};

TEST_F(VolumeRatioPane, ItDrawsTheDaysRatioAndRepaintsForMinutesAndANewStock) {
  // 2000 shares a minute from the open: a ratio of 2 all day so far.
  for (int i = 0; i < 60; ++i) {
    minute_t m{};
    m.m_dwType = 1;
    SetStockKey(m.m_szCode, "SHHQ600000");
    m.m_time = kOpen + 60 * i;
    m.m_fNew = 10;
    m.m_fVolume = 2000.0f * float(i + 1);
    holder.stock.GetMinute().Add(m);
  }
  Counted<CTechWndLBDK> ratio(&holder, "量比指标");
  ASSERT_TRUE(ratio.CreateChild(RECT{0, 0, kWidth, 120}, &parent, NextPanelId(), TRUE));
  Pump();
  ratio.OnStockChanged(FALSE);
  Pump();
  ratio.RedrawNow(0);
  const QImage picture = wp::ui::GrabWindow(ratio.m_hWnd);
  ASSERT_EQ(ratio.Lines().size(), 1u);
  EXPECT_NEAR(ratio.Lines()[0][30], 2.0f, 1e-4);
  // Flat at 2 over the first hour: the middle of its 0.0 span lies at the
  // middle of the plot.
  EXPECT_GT(Count(picture, QRect(kLeft + 10, 60, 100, 1), kLines[0]), 95);

  auto repaints = [&](const std::function<void()>& what) {
    Pump();
    const int before = ratio.draws;
    what();
    Pump();
    return ratio.draws - before;
  };
  std::vector<uint8_t> bytes(sizeof(RcvDataPacket));
  auto* packet = reinterpret_cast<RcvDataPacket*>(bytes.data());
  EXPECT_GT(repaints([&] { ratio.OnData(DATAKIND_MINUTE, packet); }), 0);
  EXPECT_EQ(repaints([&] { ratio.OnData(DATAKIND_MINUTE, nullptr); }), 0);
  EXPECT_EQ(repaints([&] { ratio.OnData(DATAKIND_REPORT, packet); }), 0);
  EXPECT_EQ(repaints([&] { ratio.OnStockChanged(FALSE); }), 0) << "the same stock";
  EXPECT_GT(repaints([&] { ratio.OnStockChanged(TRUE); }), 0);
  holder.stock.GetStockInfo().SetStkID(600001);
  EXPECT_GT(repaints([&] { ratio.OnStockChanged(FALSE); }), 0) << "another stock";
  ratio.DestroyWindow();
}

}  // namespace
