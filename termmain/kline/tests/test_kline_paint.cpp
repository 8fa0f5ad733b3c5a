// The chart's picture at computed coordinates, on a small fixture of known
// bars: bodies and wicks by shape and colour, ex-rights and simulated bars,
// the tower split, turning marks, the overlays, chips under the bars, the
// volume modes, MACD's legend, the selected interval, the XOR cross, and
// flat ranges that draw no bodies instead of dividing by zero.
#include <gtest/gtest.h>

#include <QImage>

#include "canvas.h"
#include "dc.h"
#include "kline_fixture.h"
#include "names.h"
#include "sp_time.h"
#include "ui_qt.h"

using namespace klinetest;

namespace {

// The palette is read again at each call, so a check made after the colour scheme is switched
// compares with the new scheme's colour.
COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Ex-rights colours are expected as these exact values, while the ordinary rising and falling
// colours are looked up in the profile.
constexpr COLORREF kExRightsDown = RGB(0, 235, 0);
constexpr COLORREF kExRightsUp = RGB(255, 84, 255);
constexpr const char* kCode = "SHHQ600000";
constexpr const char* kIndex = "SHHQ000001";
constexpr int kWidth = 640, kHeight = 400;
const RECT kChart{0, 0, kWidth, kHeight};

struct Ohlc {
  float open, high, low, close;
};
// Ten day bars; bar 2 falls from 11 to 9 after bar 1 rose from 10.
const Ohlc kBars[] = {{10.0f, 10.6f, 9.8f, 10.4f}, {10.0f, 11.2f, 9.9f, 10.8f}, {11.0f, 11.3f, 8.8f, 9.0f},
                      {9.2f, 9.6f, 9.0f, 9.5f},    {9.6f, 9.8f, 9.1f, 9.3f},    {9.3f, 10.2f, 9.2f, 10.0f},
                      {10.0f, 10.1f, 9.4f, 9.5f},  {9.5f, 9.9f, 9.3f, 9.8f},    {9.8f, 10.0f, 9.0f, 9.1f},
                      {9.1f, 9.7f, 9.05f, 9.6f}};

// The record starts zeroed, so only the key, the date and the two ratios carry a value into the
// ex-rights store.
drdata_t Shares(const char* code, DWORD date, float shares10k) {
  drdata_t r{};
  SetStockKey(r.m_szCode, code);
  r.m_date = date;
  r.m_fRatio1 = shares10k;
  r.m_fRatio2 = 1;  // no price change: the shares alone
  return r;
}

// Where the engine draws bar i: its slot, body and the y of its prices.
struct Geometry {
  RECT slot{};
  int L = 0, R = 0, C = 0;
  int open = 0, high = 0, low = 0, close = 0;
  // Maps a price to a pixel row, with the lowest price at the bottom, and cuts off the fraction.
  // With top 20, bottom 220 and a range of 9 to 11, a price of 10 gives 220 - 200 * 1 / 2 = 120.
  // The range must not be flat, since max - min is the divisor.
  int Y(double v) const { return int(bottom - (bottom - top) * (v - min) / (max - min)); }
  // The row halfway down the body is the same for a rise and a fall: an open at row 80 and a close
  // at 40 give 60, as the reverse does.
  int Mid() const { return (std::min(open, close) + std::max(open, close)) / 2; }
  int top = 0, bottom = 0;
  double min = 0, max = 0;
};

// Measures the chart as it stands now, so the result goes stale when the visible bars, the size or
// the price range change. The pane and the range are filled in before the first call of Y, which
// needs them. The checks are EXPECT because a function that returns a value cannot use ASSERT.
Geometry GeometryOf(CKLineGraphBase& g, int i) {
  Geometry r;
  EXPECT_TRUE(g.GetBarRect(i, &r.slot, &r.L, &r.R, &r.C));
  EXPECT_TRUE(g.GetMainRange(g.GetFirstBar(), g.GetLastBar(), &r.min, &r.max));
  r.top = g.GetPricePaneRect()->top;
  r.bottom = g.GetPricePaneRect()->bottom;
  const kdata_t& b = g.GetStock()->GetKData(g.GetPeriod()).ElementAt(i);
  r.open = r.Y(b.m_fOpen);
  r.high = r.Y(b.m_fHigh);
  r.low = r.Y(b.m_fLow);
  r.close = r.Y(b.m_fClose);
  return r;
}

// Looks for an exact match, which suits lines and fills but not smoothed text. The rectangle is
// clipped to the image and its right and bottom edges are left out, so an empty or reversed one
// gives false.
bool Holds(const QImage& img, const RECT& r, COLORREF colour) {
  for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), img.height()); ++y)
    for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), img.width()); ++x)
      if (PixelAt(img, x, y) == colour) return true;
  return false;
}

// Texts are drawn smoothed: a text of a colour holds pixels close to it.
int Distance(COLORREF a, COLORREF b) {
  // The sum of the three channel differences, from 0 for equal colours to 765 for black against
  // white. RGB(255, 0, 0) and RGB(200, 20, 0) are 55 + 20 = 75 apart.
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
         std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}
int NearestDistance(const QImage& img, const RECT& r, COLORREF colour) {
  // Larger than the greatest possible distance of 765, so a rectangle without pixels never counts
  // as holding a text.
  int best = 1 << 20;
  for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), img.height()); ++y)
    for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), img.width()); ++x)
      best = std::min(best, Distance(PixelAt(img, x, y), colour));
  return best;
}
// The default limit accepts the blended pixels of ordinary text; a caller with thinner glyphs
// passes a wider one.
bool HoldsText(const QImage& img, const RECT& r, COLORREF colour, int within = 100) {
  return NearestDistance(img, r, colour) <= within;
}

class KLinePaint : public KLineTest {
 protected:
  void SetUp() override {
    KLineTest::SetUp();
    // Rises are set hollow before each test, because the checks of a hollow inside depend on it
    // and one test turns solid rises on.
    AfxGetProfile().SetSolidKLine(0);
  }
  // The fixture's bars for a stock, with tradable shares that change at
  // bars 5 and 8.
  void Fixture(const char* code, DWORD stkId, bool shareChanges = true) {
    // Must run before Open, which shows the stock that is stored here. Volumes climb from 1000 at
    // bar 0 to 10000 at bar 9, so no two bars share one.
    AddStock(code, stkId);
    const std::vector<DWORD> dates = Dates(10);
    std::vector<kdata_t> bars;
    for (int i = 0; i < 10; ++i)
      bars.push_back(Bar(code, dates[size_t(i)], kBars[i].open, kBars[i].high, kBars[i].low, kBars[i].close,
                         1000.0f * float(i + 1)));
    StoreBars(bars);
    // The record on the first date gives the starting count of 100; the count then goes to 200 at
    // bar 5 and 300 at bar 8. Bar 0 is still expected in the plain rising colour, so a first
    // record alone is no change.
    if (shareChanges)
      StoreExRights({Shares(code, dates[0], 100), Shares(code, dates[5], 200), Shares(code, dates[8], 300)});
  }
  // The chart of ten bars over the whole price area.
  CKLineGraph& Open(const char* code) {
    // The range is set after the window is shown, so that all ten bars of the fixture are in view
    // and bar numbers match the rows of kBars.
    KLineWindow& w = Show(code, kWidth, kHeight);
    w.graph.SetRange(0, 9, -1);
    return w.graph;
  }
  // Paints the fixture's current window, so Open or Show has to come first. Each call gives a new
  // image, and earlier ones can still be compared with it.
  QImage Picture() { return PaintChart(window->graph, kChart); }
};

TEST_F(KLinePaint, CandlesHollowAndSolidRisesFilledFallsAndExRightsColours) {
  Fixture(kCode, 600000);
  CKLineGraph& g = Open(kCode);
  QImage img = Picture();
  ASSERT_EQ(g.GetFirstBar(), 0);
  ASSERT_EQ(g.GetLastBar(), 9);
  // Bar 0 goes from 10.0 to 10.4 and bar 2 from 11.0 to 9.0, one plain rise and one plain fall
  // away from the share changes.
  const Geometry rise = GeometryOf(g, 0), fall = GeometryOf(g, 2);
  EXPECT_EQ(PixelAt(img, rise.L, rise.Mid()), Colour(17)) << "the frame of a rising body";
  // Three pixels right of the centre is clear of the wick and still inside the frame, so this
  // pixel tells a hollow body from a filled one.
  EXPECT_EQ(PixelAt(img, rise.C + 3, rise.Mid()), Colour(15)) << "hollow inside";
  // Rows grow downwards, so high + 1 is just inside the wick's upper end. Bar 0 has a high of 10.6
  // over a close of 10.4, which leaves a wick above the body.
  EXPECT_EQ(PixelAt(img, rise.C, rise.high + 1), Colour(17)) << "the wick";
  EXPECT_EQ(PixelAt(img, fall.C + 3, fall.Mid()), Colour(19)) << "a falling body is filled";
  EXPECT_EQ(PixelAt(img, fall.C, fall.low - 1), Colour(19));
  // The share capital changes at bars 5 (rising) and 8 (falling).
  const Geometry ex5 = GeometryOf(g, 5), ex8 = GeometryOf(g, 8);
  // The inside of the body has the colour as well, so an ex-rights rise is filled even while
  // ordinary rises are hollow.
  EXPECT_EQ(PixelAt(img, ex5.C + 3, ex5.Mid()), kExRightsUp);
  EXPECT_EQ(PixelAt(img, ex5.C, ex5.high + 1), kExRightsUp) << "the wick too";
  EXPECT_EQ(PixelAt(img, ex8.C + 3, ex8.Mid()), kExRightsDown);
  // Bar 7 lies between the two changes: only the bar on which the count changes is recoloured, not
  // those after it.
  const Geometry plain = GeometryOf(g, 7);
  EXPECT_EQ(PixelAt(img, plain.L, plain.Mid()), Colour(17));

  AfxGetProfile().SetSolidKLine(1);
  // Only the fill style has changed, so the positions measured for the first picture still hold.
  img = Picture();
  EXPECT_EQ(PixelAt(img, rise.C + 3, rise.Mid()), Colour(17)) << "solid rises";
}

TEST_F(KLinePaint, AnIndexHasNoExRightsColours) {
  // The share records are stored for the index too, so the plain colours below come from its being
  // an index and not from a lack of records.
  Fixture(kIndex, 1);
  CKLineGraph& g = Open(kIndex);
  const QImage img = Picture();
  const Geometry ex5 = GeometryOf(g, 5), ex8 = GeometryOf(g, 8);
  EXPECT_EQ(PixelAt(img, ex5.L, ex5.Mid()), Colour(17));
  EXPECT_EQ(PixelAt(img, ex8.C + 3, ex8.Mid()), Colour(19));
}

TEST_F(KLinePaint, ADojiTakesItsColourFromThePreviousClose) {
  AddStock(kCode, 600000);
  const std::vector<DWORD> d = Dates(3);
  // Bars 1 and 2 both close 0.005 above their open, too little to count as a rise of their own.
  // Bar 1 closes at 9.905, under the 10.0 before it, and is drawn as falling; bar 2 closes at
  // 10.105, over 9.905, and is drawn as rising.
  StoreBars({Bar(kCode, d[0], 10, 10.5f, 9.5f, 10.0f), Bar(kCode, d[1], 9.9f, 10.2f, 9.5f, 9.905f),
             Bar(kCode, d[2], 10.1f, 10.4f, 9.6f, 10.105f)});
  KLineWindow& w = Show(kCode, kWidth, kHeight);
  w.graph.SetRange(0, 2, -1);
  const QImage img = PaintChart(w.graph, kChart);
  const Geometry below = GeometryOf(w.graph, 1), above = GeometryOf(w.graph, 2);
  EXPECT_EQ(PixelAt(img, below.L, below.Mid()), Colour(19));
  EXPECT_EQ(PixelAt(img, above.L, above.Mid()), Colour(17));
}

TEST_F(KLinePaint, SimulatedBarsTakeTheirOwnColour) {
  // Without share changes no bar takes an ex-rights colour that could be mistaken for the
  // simulated one.
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  QImage img = Picture();
  const Geometry real = GeometryOf(g, 9);
  EXPECT_EQ(PixelAt(img, real.L, real.Mid()), Colour(17)) << "no bar is simulated before any";
  g.MoveCursorTo(9, 0, 0);
  // Stepping right from the last real bar adds a simulated one, so the cursor lands on 10 although
  // only bars 0 to 9 are stored.
  g.CursorRight(1);
  ASSERT_EQ(g.GetCursor(), 10);
  g.ZoomIn(0);  // raise it by a step so that it has a body
  g.ZoomIn(0);
  img = Picture();
  const Geometry sim = GeometryOf(g, 10);
  EXPECT_EQ(PixelAt(img, sim.L, sim.Mid()), Colour(21));
  // Bar 9 is measured again, as the added bar has changed the layout; the real bar beside the
  // simulated one keeps its own colour.
  const Geometry before = GeometryOf(g, 9);
  EXPECT_EQ(PixelAt(img, before.L, before.Mid()), Colour(17));
}

TEST_F(KLinePaint, USLinesAreRisingColouredWithACloseTickAndNoOpenTick) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  g.SetShape(2);
  const QImage img = Picture();
  const Geometry fall = GeometryOf(g, 2);
  // Bar 2 is a fall, yet its line is expected in the rising colour. The line stands at the slot's
  // left edge, with the tick going right from it at the close.
  EXPECT_EQ(PixelAt(img, fall.slot.left, (fall.high + fall.low) / 2), Colour(17));
  EXPECT_EQ(PixelAt(img, fall.slot.left + 10, fall.close), Colour(17));
  // The same column at the open's row shows the background, which proves that the tick above
  // belongs to the close alone.
  EXPECT_EQ(PixelAt(img, fall.slot.left + 10, fall.open), Colour(15));
}

TEST_F(KLinePaint, TowerBarsSplitAtThePreviousOpen) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  g.SetShape(3);
  const QImage img = Picture();
  const Geometry tower = GeometryOf(g, 2);
  // 11.0 to 10.0 above the previous bar's open stays a hollow rise; 10.0
  // to 9.0 is filled as falling.
  EXPECT_EQ(PixelAt(img, tower.C + 3, tower.Y(10.5)), Colour(15));
  // The frame is checked at 10.5, half way through the upper part, and the fill at 9.5, half way
  // through the lower, so neither probe touches the split at 10.0.
  EXPECT_EQ(PixelAt(img, tower.L, tower.Y(10.5)), Colour(17));
  EXPECT_EQ(PixelAt(img, tower.C + 3, tower.Y(9.5)), Colour(19));
  EXPECT_NE(PixelAt(img, tower.C, tower.high + 1), Colour(19)) << "no wick";
}

TEST_F(KLinePaint, SpriteShapesColourBySignalRecord) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  g.SetShape(4);
  SWav2ZnData signal{};
  signal.m_dwStockId = 600000;
  // This has to be the date that Fixture gave bar 2, so the same ten dates are asked for again.
  signal.m_dwDate = Dates(10)[2];
  signal.m_dwBits = 4u << 5;
  // The record is put straight into the graph's own list before painting; bar 0 gets none and
  // serves as the counterexample.
  g.GetSpriteRecords().push_back(signal);
  const QImage img = Picture();
  const Geometry fall = GeometryOf(g, 2), rise = GeometryOf(g, 0);
  EXPECT_EQ(PixelAt(img, fall.C + 3, fall.Mid()), Colour(17)) << "a signal: the rising colour, filled as it fell";
  EXPECT_EQ(PixelAt(img, rise.L, rise.Mid()), Colour(19)) << "no record: the falling colour";
}

TEST_F(KLinePaint, TurningMarksOnlyInTheMultiDayPeriods) {
  AddStock(kCode, 600000);
  // Highs that rise for 15 days and fall after: one local high.
  const std::vector<DWORD> dates = Dates(36);
  std::vector<kdata_t> bars;
  for (int i = 0; i < 36; ++i) {
    // Closes climb by 0.2 to 13.6 at bar 18 and then fall by the same step: bars 17 and 19 are
    // both at 13.4. The series therefore has a single peak.
    const float c = 10.0f + float(i < 18 ? i : 36 - i) * 0.2f;
    bars.push_back(Bar(kCode, dates[size_t(i)], c - 0.1f, c + 0.3f, c - 0.3f, c));
  }
  StoreBars(bars);
  KLineWindow& w = Show(kCode, kWidth, kHeight);
  CKLineGraph& g = w.graph;
  g.SetPeriod(CKData::ktypeDay);
  g.PrepareData(1, 0);
  g.SetRange(-1, -1, -1);
  QImage img = PaintChart(g, kChart);
  EXPECT_FALSE(Holds(img, *g.GetPricePaneRect(), RGB(255, 255, 0))) << "no mark in the day period";

  g.SetPeriod(CKData::ktypeDay3);
  // The bars of the new period have to be prepared before their number is read and the range is
  // set from it.
  g.PrepareData(1, 0);
  CKData& k = g.GetStock()->GetKData(CKData::ktypeDay3);
  ASSERT_GE(k.GetSize(), 5);
  g.SetRange(0, k.GetSize() - 1, -1);
  img = PaintChart(g, kChart);
  int marked = -1;
  // Finds the bar just after a local high: its predecessor is at least as high as the one before
  // and higher than the bar itself. The search starts at 2 because two earlier bars are needed,
  // and the last match is kept.
  for (int i = 2; i < k.GetSize(); ++i)
    if (k.ElementAt(i - 2).m_fHigh <= k.ElementAt(i - 1).m_fHigh && k.ElementAt(i - 1).m_fHigh > k.ElementAt(i).m_fHigh)
      marked = i;
  // Stops the test when no high was found, since -1 is not a bar that can be measured.
  ASSERT_GE(marked, 0);
  const Geometry after = GeometryOf(g, marked);
  EXPECT_EQ(PixelAt(img, (after.slot.left + after.slot.right) / 2, after.high - 6), RGB(255, 255, 0))
      << "the mark points down over the bar after the high";
}

TEST_F(KLinePaint, OverlayLinesMovingAveragesBollingerAndSarDots) {
  // A steady rise keeps the averages of different periods apart.
  AddStock(kCode, 600000);
  std::vector<kdata_t> rising;
  const std::vector<DWORD> dates = Dates(10);
  for (int i = 0; i < 10; ++i) {
    // With a step of 0.5 a bar, an average over n days trails the close by 0.25 * (n - 1): 0.25,
    // 0.5 and 0.75 for 2, 3 and 4 days. The three lines thus never cover one another.
    const float c = 10.0f + 0.5f * float(i);
    rising.push_back(Bar(kCode, dates[size_t(i)], c - 0.2f, c + 0.1f, c - 0.3f, c));
  }
  StoreBars(rising);
  CTechParameters& p = AfxGetProfile().GetTechParameters();
  p.m_ma.m_adwMADays.RemoveAll();
  // The periods are changed in the profile before the chart is opened, and are short enough for
  // all lines to have values at bars 7 and 8.
  for (DWORD d : {2u, 3u, 4u}) p.m_ma.m_adwMADays.Add(d);
  p.m_boll.m_nMADays = 3;
  p.m_sar.m_nInitDays = 2;
  CSPDWordArray& main = AfxGetProfile().GetGraphTechsKLine("MainKline");
  main.Add(1);
  CKLineGraph& g = Open(kCode);
  QImage img = Picture();

  // The segment of line k ends at bar 8's centre; its start pixel is drawn.
  auto lineStart = [&](CTechnique* t, int i, auto value) {
    const Geometry at = GeometryOf(g, i);
    const RECT price = *g.GetPricePaneRect();
    // Overlays are scaled over two pixels less than the pane's height, unlike Geometry::Y. In a
    // pane from 20 to 220 a value in the middle of the range lands at 220 - 99 = 121, not at 120.
    const int h = price.bottom - price.top - 2;
    auto y = [&](double v) { return int(price.bottom - h * (v - at.min) / (at.max - at.min)); };
    double before = 0;
    EXPECT_TRUE(value(t, &before, i - 1));
    return POINT{LONG(int(at.C - g.GetBarPitch() + 0.5f)), LONG(y(before))};
  };
  for (int k = 0; k < 3; ++k) {
    const int days = int(p.m_ma.m_adwMADays[k]);
    const POINT s = lineStart(&g.GetTechParams().m_ma, 8, [days](CTechnique* t, double* v, int i) {
      return static_cast<CMA*>(t)->Calculate(v, i, days, 0);
    });
    EXPECT_EQ(PixelAt(img, s.x, s.y), Colour(26 + k)) << "MA" << days;
  }

  main.RemoveAll();
  main.Add(3);
  // The list of overlays was changed behind the open chart, so it is told to reload before the
  // next picture.
  g.ReloadTechPanes(TRUE);
  img = Picture();
  // In the order in which Calculate returns the lines: the middle, the upper and the lower one.
  const int colours[] = {20, 17, 18};
  for (int k = 0; k < 3; ++k) {
    const POINT s = lineStart(&g.GetTechParams().m_boll, 8, [k](CTechnique* t, double* v, int i) {
      double l[3];
      const BOOL ok = t->Calculate(&l[0], &l[1], &l[2], i, 0);
      *v = l[k];
      return ok;
    });
    EXPECT_EQ(PixelAt(img, s.x, s.y), Colour(colours[k])) << "BOLL line " << k;
  }

  main.RemoveAll();
  main.Add(5);
  g.ReloadTechPanes(TRUE);
  img = Picture();
  const Geometry at = GeometryOf(g, 8);
  const RECT price = *g.GetPricePaneRect();
  double sar = 0;
  ASSERT_TRUE(g.GetTechParams().m_sar.Calculate(&sar, 8, 0));
  // The same two-pixel reduction as for the lines, here at the bar's own centre because a dot
  // belongs to one bar.
  const int y = int(price.bottom - (price.bottom - price.top - 2) * (sar - at.min) / (at.max - at.min));
  EXPECT_EQ(PixelAt(img, at.C, y), Colour(26)) << "a dot at the bar's centre";
  EXPECT_NE(PixelAt(img, at.C - 5, y), Colour(26)) << "dots, not a line";
}

TEST_F(KLinePaint, TheMainRangeHoldsTheOverlaysDrawnWithTheUsersParameters) {
  Fixture(kCode, 600000, false);
  CTechParameters& p = AfxGetProfile().GetTechParameters();
  p.m_boll.m_nMADays = 3;
  // Six deviations over three days push the bands well past the highest price of the fixture,
  // 11.3, so a range taken from the bars alone would cut them off.
  p.m_boll.m_dMultiUp = 6;
  p.m_boll.m_dMultiDown = 6;
  AfxGetProfile().GetGraphTechsKLine("MainKline").Add(3);
  CKLineGraph& g = Open(kCode);
  Picture();
  double min = 0, max = 0;
  ASSERT_TRUE(g.GetMainRange(0, 9, &min, &max));
  double top = 0, bottom = 1e9;
  for (int i = 0; i <= 9; ++i) {
    double mb, up, down;
    // Bars too early for an average have no band and are skipped. If none had one, top would stay
    // 0 and the check against 11.3 would fail.
    if (!g.GetTechParams().m_boll.Calculate(&mb, &up, &down, i, 0)) continue;
    top = std::max(top, up);
    bottom = std::min(bottom, down);
  }
  EXPECT_GT(top, 11.3) << "the wide band leaves the bars' range";
  EXPECT_GE(max, top - 1e-6);
  EXPECT_LE(min, bottom + 1e-6);
  // A changed parameter reaches the chart at the next paint, and only then
  // are the objects attached again.
  const int attaches = g.GetParameterAttachCount();
  Picture();
  Picture();
  EXPECT_EQ(g.GetParameterAttachCount(), attaches);
  p.m_boll.m_dMultiUp = 2;
  Picture();
  EXPECT_GT(g.GetParameterAttachCount(), attaches);
  ASSERT_TRUE(g.GetMainRange(0, 9, &min, &max));
  // With the upper factor down from 6 to 2 the range has to shrink below the old band, so the new
  // value was really used.
  EXPECT_LT(max, top);
}

TEST_F(KLinePaint, ChipsAreDrawnUnderTheBars) {
  Fixture(kCode, 600000);
  AfxGetProfile().GetGraphTechsKLine("MainKline").Add(6);
  CKLineGraph& g = Open(kCode);
  const QImage img = Picture();
  const RECT price = *g.GetPricePaneRect();
  const Geometry last = GeometryOf(g, 9);
  int rows = 0, covered = 0;
  for (int y = price.top; y < price.bottom; ++y) {
    // The column next to the right edge shows which rows have a chip line; only on those can the
    // body of the last bar be seen to cover one.
    if (PixelAt(img, price.right - 2, y) != Colour(22)) continue;
    ++rows;
    if (y > std::min(last.open, last.close) && y < std::max(last.open, last.close))
      if (PixelAt(img, last.L, y) != Colour(22)) ++covered;
  }
  EXPECT_GT(rows, 0) << "chip lines reach the right edge";
  const int bodyRows = std::abs(last.open - last.close);
  // The edges of the body are not counted, so a body two rows high has a single row inside, which
  // may have no chip line at all. The check is made only for taller ones.
  if (bodyRows > 2) EXPECT_GT(covered, 0) << "the body stands over them";
}

TEST_F(KLinePaint, AStockWithoutBarsShowsEmptyPanesAndTheTitle) {
  AddStock(kCode, 600000);
  AfxGetProfile().GetGraphTechsShow("MainKline").Add(24);
  KLineWindow& w = Show(kCode, kWidth, kHeight);
  // The pane must exist even without a single bar; the test stops here rather than read the
  // rectangle of a missing one.
  ASSERT_EQ(w.graph.GetTechPanes().size(), 1u);
  const QImage img = PaintChart(w.graph, kChart);
  const RECT pane = w.graph.GetTechPanes()[0].rect;
  EXPECT_EQ(PixelAt(img, pane.left + 3, pane.top + 3), Colour(40)) << "the empty title strip";
  EXPECT_EQ(PixelAt(img, pane.left, pane.top + 30), Colour(45)) << "the pane's left edge";
  const RECT strip{0, 2, w.graph.GetMainRect().right, w.graph.GetMainRect().top};
  EXPECT_TRUE(Holds(img, strip, Colour(39)));
  EXPECT_TRUE(HoldsText(img, strip, Colour(24))) << "the period and \"K     线\"";
}

TEST_F(KLinePaint, VolumeModeBoxesMarkTheModeInUse) {
  Fixture(kCode, 600000);
  CKLineGraph& g = Open(kCode);
  // Modes count from 1 and boxes from 0, so mode 3 lights box 2. Mode 7 is past the four boxes,
  // and all of them have to show the unused colour.
  for (int mode : {3, 7}) {
    g.SetVolModeValue(mode);
    const QImage img = Picture();
    const RECT band = g.GetVolumeRect();
    for (int k = 0; k < 4; ++k) {
      const RECT box = g.VolumeBoxRect(band, k);
      ASSERT_GT(box.right - box.left, 0);
      EXPECT_EQ(HoldsText(img, box, Colour(42)), k + 1 == mode) << "mode " << mode << " box " << k;
      EXPECT_EQ(HoldsText(img, box, Colour(43)), k + 1 != mode) << "mode " << mode << " box " << k;
    }
  }
}

TEST_F(KLinePaint, TheMacdLegendNeedsThreeHundredPixels) {
  Fixture(kCode, 600000);
  AfxGetProfile().GetGraphTechsShow("MainKline").Add(9);
  // The pane is 62 pixels narrower than the window: 362 gives 300 and the legend is drawn, 361
  // gives 299 and it is not.
  for (int width : {362, 361}) {
    KLineWindow& w = Show(kCode, width, kHeight);
    w.graph.SetRange(0, 9, -1);
    const QImage img = PaintChart(w.graph, RECT{0, 0, width, kHeight});
    ASSERT_EQ(w.graph.GetTechPanes().size(), 1u);
    const RECT pane = w.graph.GetTechPanes()[0].rect;
    const RECT legend{pane.left + w.graph.m_nLegendX, pane.top + 1, pane.left + w.graph.m_nLegendX + 100,
                      pane.top + 19};
    EXPECT_EQ(HoldsText(img, legend, Colour(26)), width - 62 >= 300) << "pane " << width - 62;
  }
}

TEST_F(KLinePaint, TheSelectedIntervalsBandOnBlackAndOnLight) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  g.SetInterval(2, 4, 1);
  QImage img = Picture();
  const Geometry a = GeometryOf(g, 3), outside = GeometryOf(g, 6);
  // Just right of a body and near the pane's bottom there is no candle, so the pixel shows the
  // background alone. Bar 3 is in the middle of the interval from 2 to 4, so its gap is inside the
  // band.
  const int y = g.GetPricePaneRect()->bottom - 2;
  EXPECT_EQ(PixelAt(img, a.R + 1, y), COLORREF(0x606060));
  EXPECT_EQ(PixelAt(img, outside.R + 1, y), Colour(15));
  ASSERT_TRUE(AfxGetProfile().GetColorClassContainer().SelectColorClass(CColorClass::LightSchemeName()));
  img = Picture();
  // A COLORREF keeps red in its lowest byte, so this is a light blue: red and green C0, blue F0.
  EXPECT_EQ(PixelAt(img, a.R + 1, y), COLORREF(0xF0C0C0));
  g.SetInterval(-1, -1, 0);
  img = Picture();
  // The light scheme is still selected, so this is its background and not the black of the first
  // picture.
  EXPECT_EQ(PixelAt(img, a.R + 1, y), Colour(15));
}

TEST_F(KLinePaint, TheCrossDrawnTwiceRestoresThePicture) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  const QImage base = Picture();
  const Geometry at = GeometryOf(g, 4);
  const POINT p{at.C, (g.GetPricePaneRect()->top + g.GetPricePaneRect()->bottom) / 2};
  // The pointer over the chart: the cross is drawn.
  POINT screen = p;
  window->ClientToScreen(&screen);
  SetCursorPos(screen.x, screen.y);

  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CGdiObject* old = dc.SelectObject(&bitmap);
  // Painted with the same rectangle as the base picture, so the images can be compared pixel by
  // pixel.
  g.DrawTo(&dc, kChart);
  g.DrawCursor(&dc, &p);
  // The image has to be taken between the two drawings, since the second one removes the cross
  // again.
  const QImage once = wp::ui::ImageOfBitmap(bitmap);
  g.DrawCursor(&dc, &p);
  const QImage twice = wp::ui::ImageOfBitmap(bitmap);
  // A bitmap must not be deleted while it is selected into a DC, and the bitmap is destroyed
  // before the DC here, so the old object goes back first.
  dc.SelectObject(old);
  EXPECT_EQ(g.GetCursorLine().x, p.x);
  EXPECT_EQ(g.GetCursorLine().y, p.y);
  int changed = 0;
  // Stops 20 pixels short of the point to stay clear of the gap that the cross leaves around it.
  for (int x = g.GetBarsRect().left; x < p.x - 20; ++x) {
    if (PixelAt(once, x, p.y) != PixelAt(base, x, p.y)) ++changed;
    EXPECT_EQ(PixelAt(twice, x, p.y), PixelAt(base, x, p.y)) << x;
  }
  for (int y = g.GetBarsRect().top; y < p.y - 20; ++y) EXPECT_EQ(PixelAt(twice, p.x, y), PixelAt(base, p.x, y)) << y;
  EXPECT_GT(changed, 0) << "the first drawing shows the cross";
  EXPECT_EQ(PixelAt(once, p.x, p.y), PixelAt(base, p.x, p.y)) << "the gap around the point";
  // The price label in the side block.
  EXPECT_TRUE(Holds(once, RECT{g.GetSideBlockRect().left, p.y - 2, g.GetSideBlockRect().right, p.y + 2}, Colour(17)));
}

TEST_F(KLinePaint, TheRubberRectangleDrawnTwiceLeavesNothingAndTheLockedBarHasItsLine) {
  Fixture(kCode, 600000, false);
  CKLineGraph& g = Open(kCode);
  const QImage base = Picture();
  Canvas canvas(kWidth, kHeight);
  g.DrawTo(&canvas.dc, kChart);
  // Left is 300 and right 150, top 120 and bottom 60, so the drawing has to put the corners in
  // order: the edges are expected at columns 150 and 300 and rows 60 and 120.
  const RECT rubber{300, 120, 150, 60};  // dragged leftwards and upwards
  g.DrawRubberRect(&canvas.dc, rubber);
  const QImage once = canvas.Image();
  EXPECT_NE(PixelAt(once, 200, 60), PixelAt(base, 200, 60)) << "the top edge";
  EXPECT_NE(PixelAt(once, 150, 90), PixelAt(base, 150, 90)) << "the left edge";
  g.DrawRubberRect(&canvas.dc, rubber);
  const QImage twice = canvas.Image();
  for (int x = 150; x < 300; ++x) EXPECT_EQ(PixelAt(twice, x, 60), PixelAt(base, x, 60)) << x;
  for (int y = 60; y < 120; ++y) EXPECT_EQ(PixelAt(twice, 300, y), PixelAt(base, 300, y)) << y;

  // The cursor is set first because locking takes the bar under it.
  g.SetCursor(3);
  g.SetLockMode(1);
  EXPECT_EQ(g.GetLockedBar(), 3);
  EXPECT_EQ(g.GetViewState().locked, 3);
  const QImage locked = Picture();
  const Geometry at = GeometryOf(g, 3);
  int dots = 0;
  // The dots are counted rather than looked for at fixed rows, so their spacing may change; the
  // ends of the area are left out.
  for (int y = g.GetMainRect().top + 40; y < g.GetMainRect().bottom - 20; ++y)
    if (PixelAt(locked, at.C, y) == Colour(21)) ++dots;
  EXPECT_GT(dots, 20) << "a dotted line down the locked bar";
  g.SetLockMode(0);
  EXPECT_EQ(g.GetLockedBar(), -1);
}

TEST_F(KLinePaint, TheDateAxisNamesEachNewMonthUnderItsFirstBar) {
  AddStock(kCode, 600000);
  std::vector<kdata_t> bars;
  for (DWORD d : {20240126u, 20240129u, 20240130u, 20240131u, 20240201u, 20240202u, 20240205u})
    bars.push_back(Bar(kCode, d, 10, 10.5f, 9.5f, 10.2f));
  StoreBars(bars);
  KLineWindow& w = Show(kCode, kWidth, kHeight);
  w.graph.SetRange(0, 6, -1);
  const QImage img = PaintChart(w.graph, kChart);
  RECT slot;
  // Bar 4 is 1 February, the first bar of a new month after four in January.
  ASSERT_TRUE(w.graph.GetBarRect(4, &slot, nullptr, nullptr, nullptr));
  const int y = kHeight - w.graph.m_nBottomMargin + 2;
  // Thin grey digits on black are smoothed further from their colour.
  EXPECT_TRUE(HoldsText(img, RECT{slot.left, y, slot.left + 20, y + 14}, Colour(23), 250)) << "02 under 1 February";
  // Bar 0 is left out, as it is the first bar in view and not one inside a month that has already
  // begun on the axis.
  for (int i : {1, 2, 3, 5, 6}) {
    ASSERT_TRUE(w.graph.GetBarRect(i, &slot, nullptr, nullptr, nullptr));
    EXPECT_FALSE(HoldsText(img, RECT{slot.left + 2, y, slot.left + 30, y + 14}, Colour(23), 250)) << i;
  }
}

TEST_F(KLinePaint, FlatRangesDrawNoBodiesAndDivideNothing) {
  AddStock(kCode, 600000);
  const std::vector<DWORD> dates = Dates(12);
  std::vector<kdata_t> bars;
  // Equal prices make the range zero and zero volumes do the same for the volume band, so each
  // scale would divide by zero if it were not guarded.
  for (DWORD d : dates) bars.push_back(Bar(kCode, d, 8, 8, 8, 8, 0));
  StoreBars(bars);
  StoreExRights({Shares(kCode, dates[0], 100)});
  CSPDWordArray& show = AfxGetProfile().GetGraphTechsShow("MainKline");
  for (DWORD id : {9u, 32u, 12u, 24u}) show.Add(id);
  AfxGetProfile().GetGraphTechsKLine("MainKline").Add(6);
  for (int mode : {1, 2, 3, 4}) {
    KLineWindow& w = Show(kCode, kWidth, 600);
    w.graph.SetVolModeValue(mode);
    const QImage img = PaintChart(w.graph, RECT{0, 0, kWidth, 600});
    ASSERT_FALSE(img.isNull());
    EXPECT_FALSE(Holds(img, *w.graph.GetPricePaneRect(), Colour(17))) << "no body in a flat range";
    EXPECT_FALSE(Holds(img, w.graph.GetVolumeRect(), Colour(19))) << "mode " << mode;
    // The chart's own conversion is asked, because Geometry::Y would itself divide by the zero
    // range. A flat price is expected in the middle of the pane.
    const int y = w.graph.PriceToY(8);
    EXPECT_EQ(y, (w.graph.GetPricePaneRect()->top + w.graph.GetPricePaneRect()->bottom) / 2);
  }
}

TEST_F(KLinePaint, TheInformationBoxShowsTheCursorBar) {
  Fixture(kCode, 600000);
  CKLineGraph& g = Open(kCode);
  Picture();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 100, 392);
  CGdiObject* old = dc.SelectObject(&bitmap);
  g.SetCursor(2);
  g.DrawInfoBox(&dc, RECT{0, 0, 100, 392});
  const QImage img = wp::ui::ImageOfBitmap(bitmap);
  EXPECT_TRUE(HoldsText(img, RECT{0, 2, 100, 30}, Colour(25))) << "the labels";
  // Both values are compared with the close of bar 1, 10.80: the open of 11.00 is above it and the
  // close of 9.00 below. Only the right half is searched, so the labels cannot satisfy the check.
  EXPECT_TRUE(HoldsText(img, RECT{50, 37 + 16, 100, 71}, Colour(17))) << "the open of 11.00 above 10.80";
  EXPECT_TRUE(HoldsText(img, RECT{50, 139 + 16, 100, 173}, Colour(18))) << "the close of 9.00 below it";
  g.SetCursor(-1);
  // Drawn over the earlier box in the same bitmap, so the check also proves that the old texts are
  // cleared.
  g.DrawInfoBox(&dc, RECT{0, 0, 100, 392});
  const QImage empty = wp::ui::ImageOfBitmap(bitmap);
  EXPECT_FALSE(HoldsText(empty, RECT{0, 0, 100, 392}, Colour(25))) << "without a cursor only the background";
  dc.SelectObject(old);
}

}  // namespace
