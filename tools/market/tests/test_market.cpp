// The synthetic market: the same figures for the same seed, securities a
// terminal can file, and series that agree with one another however they
// are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "market.h"
#include "text_codec.h"

using namespace quill::market;

namespace {

// The open date of the markets below. The day itself is still unfolding, so the complete history
// ends at the trading day before it, Friday 20240517.
constexpr int kOpen = 20240520;  // a Monday

// Built on the first call and shared by the tests that only read it: seed 7, 1200 A shares. A test
// that calls NextDay needs a market of its own, as DayChange has, because moving this one on would
// shift PreviousDate for the tests that run after it.
CMarket& SharedMarket() {
  static CMarket m({7, 1200, kOpen});
  return m;
}

// An unknown code is recorded as a failure, but the caller still gets a reference to a blank
// Security, so the test runs on instead of dereferencing null. ASSERT_NE would not compile here,
// as it needs a function returning void.
const Security& Find(const CMarket& m, uint32_t market, const char* code) {
  const Security* s = m.ByCode(market, code);
  EXPECT_NE(s, nullptr) << code;
  static Security none;
  return s ? *s : none;
}

// Gives the nth old A share, counted from 0 in the order of Listed(). The cut at 2010 leaves
// shares with more than a decade of bars before kOpen, which the history tests count on.
const Security& AShare(const CMarket& m, int nth) {
  int seen = 0;
  // seen goes up just for shares that pass both earlier conditions, since && stops at the first
  // false one; nth therefore counts old A shares, not securities.
  for (const Security* s : m.Listed())
    if (s->kind == SecurityKind::kAShare && s->listDate < 20100101 && seen++ == nth) return *s;
  ADD_FAILURE() << "no such share";
  static Security none;
  return none;
}

}  // namespace

TEST(TradingCalendar, WeekendsAndHolidaysDoNotTrade) {
  // Besides weekends and holidays the cases hold 20240230, which is no date at all, and 19891229,
  // a Friday before the Shanghai and Shenzhen exchanges opened.
  struct Case {
    int date;
    bool trades;
  } cases[] = {{20240520, true},  {20240518, false}, {20240519, false}, {20240101, false},
               {20240501, false}, {20240503, false}, {20240506, true},  {20241007, false},
               {20241008, true},  {20240230, false}, {19891229, false}};
  for (const Case& c : cases) EXPECT_EQ(IsTradingDay(c.date), c.trades) << c.date;
  const TradingCalendar& cal = TradingCalendar::Get();
  EXPECT_EQ(cal.Next(20240517), 20240520);  // Friday to Monday
  EXPECT_EQ(cal.Next(20240430), 20240506);  // over the May holiday
  EXPECT_EQ(cal.Previous(20240520), 20240517);
  // Previous also takes a day without trading: from Sunday the 19th it gives Friday the 17th.
  EXPECT_EQ(cal.Previous(20240519), 20240517);
  // IndexOf wants an exact trading day and answers -1 for a Saturday, so callers must check before
  // doing arithmetic on the index.
  EXPECT_EQ(cal.IndexOf(20240518), -1);
  // Neighbouring indices are neighbouring trading days, which the tests below use to step back 99
  // or 249 days.
  EXPECT_EQ(cal.DateAt(cal.IndexOf(20240520) + 1), 20240521);
}

TEST(TradingCalendar, SessionSecondsSkipLunch) {
  struct Case {
    int clock, second;
  } cases[] = {{92959, -1},  {93000, 0},     {93001, 1},     {113000, 7200}, {120000, 7200},
               {130000, 7200}, {130001, 7201}, {150000, 14400}, {235959, 14400}};
  // Clocks outside trading are pinned: -1 before 9:30, 7200 through the lunch break, 14400 after
  // the close.
  for (const Case& c : cases) EXPECT_EQ(SessionSecondOf(c.clock), c.second) << c.clock;
  EXPECT_EQ(ClockOfSessionSecond(0), 93000);
  // Second 7200 stands for both 11:30:00 and 13:00:00, and turns back into the morning one. A
  // round trip from 130000 therefore yields 113000.
  EXPECT_EQ(ClockOfSessionSecond(7200), 113000);
  EXPECT_EQ(ClockOfSessionSecond(7201), 130001);
  EXPECT_EQ(ClockOfSessionSecond(14400), 150000);
}

TEST(Universe, SameSeedSameMarketOtherSeedAnother) {
  // The two braces are the seed and the number of A shares; a and b share both, c differs in the
  // seed alone.
  const std::vector<Security> a = BuildUniverse({3, 500}), b = BuildUniverse({3, 500}), c = BuildUniverse({4, 500});
  ASSERT_EQ(a.size(), b.size());
  size_t sameCodes = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].code, b[i].code);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].key, b[i].key);
    // Compares place by place, so a code that turns up at another index in c does not count as
    // repeated.
    if (i < c.size() && a[i].code == c[i].code && a[i].name == c[i].name) ++sameCodes;
  }
  EXPECT_LT(sameCodes, a.size() / 2);  // only the fixed tables (indices, boards) repeat
  CMarket m1({3, 500, kOpen}), m2({3, 500, kOpen});
  const Security& s1 = AShare(m1, 10);
  const Security& s2 = AShare(m2, 10);
  // Two separately built markets must give equal bars, which shows that the history hangs on the
  // seed and not on the object or on earlier calls.
  const auto d1 = m1.LastDays(s1, kOpen, 30), d2 = m2.LastDays(s2, kOpen, 30);
  ASSERT_EQ(d1.size(), 30u);
  for (size_t i = 0; i < d1.size(); ++i) {
    EXPECT_EQ(d1[i].close, d2[i].close);
    EXPECT_EQ(d1[i].volume, d2[i].volume);
  }
}

TEST(Universe, SecuritiesHaveRealisticCodesAndChineseNames) {
  const CMarket& m = SharedMarket();
  // The indices of the main frame's ticker, in both exchanges.
  for (const char* code : {"000001", "000300", "000002", "000003", "000011"})
    EXPECT_EQ(Find(m, kShanghai, code).kind, SecurityKind::kIndex) << code;
  for (const char* code : {"399001", "399107", "399108", "399305"})
    EXPECT_EQ(Find(m, kShenzhen, code).kind, SecurityKind::kIndex) << code;
  EXPECT_EQ(Find(m, kShanghai, "000001").name, "上证指数");
  EXPECT_EQ(Find(m, kShenzhen, "399001").name, "深证成指");

  std::set<std::string> names, keys;
  uint32_t expectedId = 1;
  int shares = 0;
  for (const Security* s : m.Listed()) {
    // StkIDs rise along the list but may leave gaps, because securities not yet listed keep their
    // numbers; hence at least, not equal to, the next one.
    EXPECT_GE(s->stkId, expectedId);
    expectedId = s->stkId + 1;
    // Codes may repeat between exchanges, so uniqueness is asked of the market code and the
    // security code together.
    EXPECT_TRUE(keys.insert(s->MarketCodeText()).second) << s->MarketCodeText();
    // Every name travels in code page 936 without loss, and keeps to the
    // GB2312 rows (lead and trail bytes 0xA1 to 0xFE) that every terminal
    // font covers.
    const std::string wire = wp::ToCodePage(s->name);
    EXPECT_EQ(wp::FromCodePage(wire), s->name);
    // 26 bytes are 13 Chinese characters at two bytes apiece.
    EXPECT_LE(wire.size(), 26u) << s->name;
    for (size_t i = 0; i < wire.size(); ++i) {
      const auto b = uint8_t(wire[i]);
      // ASCII takes one byte. Any other byte leads a pair, and the ++i below consumes its trail
      // byte so that it is not judged as a lead.
      if (b < 0x80) continue;
      ASSERT_LT(i + 1, wire.size());
      const auto t = uint8_t(wire[++i]);
      EXPECT_TRUE(b >= 0xA1 && b <= 0xF7 && t >= 0xA1 && t <= 0xFE) << s->name;
    }
    if (s->kind == SecurityKind::kBoard) {
      EXPECT_EQ(s->code.substr(0, 1), "Z");
      continue;
    }
    EXPECT_EQ(s->code.size(), 6u) << s->code;
    if (s->kind == SecurityKind::kAShare) {
      ++shares;
      // Names go into the set for A shares alone, so an index, a fund or a B share may carry the
      // same name as one of them.
      EXPECT_TRUE(names.insert(s->name).second) << s->name;
      const std::string head = s->code.substr(0, 3);
      const bool known = s->market == kShanghai ? head == "600" || head == "601" || head == "603"
                                                : head == "000" || head == "002" || head == "300";
      EXPECT_TRUE(known) << s->code;
    }
    if (s->kind == SecurityKind::kBShare) {
      EXPECT_TRUE(s->code[0] == '9' || s->code[0] == '2') << s->code;
    }
  }
  // The number asked for in SharedMarket: all the A shares the seed makes are already listed on
  // kOpen.
  EXPECT_EQ(shares, 1200);
}

TEST(Universe, BoardsFileEveryShareUnderItsIndustryAndRegion) {
  const CMarket& m = SharedMarket();
  // Boards per share, keyed by StkID. Indexing a missing key gives 0, so a share that no board
  // holds fails the checks for exactly 1 below.
  std::map<uint32_t, int> industryBoards, regionBoards;
  size_t boards = 0;
  for (const Security* b : m.ListedIn(kBoards)) {
    ++boards;
    EXPECT_TRUE(std::is_sorted(b->members.begin(), b->members.end()));
    for (uint32_t id : b->members) {
      const Security* s = m.ById(id);
      // A member list may name a StkID that ById does not find; such members are passed over.
      if (!s) continue;
      if (b->group == BoardGroup::kIndustry) {
        ++industryBoards[id];
        // The share's industry index and the board that holds it must lead to the same name.
        EXPECT_EQ(b->name, Industries()[size_t(s->industry)]);
      }
      if (b->group == BoardGroup::kRegion) ++regionBoards[id];
    }
  }
  EXPECT_EQ(boards, Industries().size() + Concepts().size() + Regions().size());
  for (const Security* s : m.Listed()) {
    if (s->kind != SecurityKind::kAShare) continue;
    // Exactly one: 0 would be a share the terminal cannot file, 2 a share filed twice.
    EXPECT_EQ(industryBoards[s->stkId], 1) << s->name;
    EXPECT_EQ(regionBoards[s->stkId], 1) << s->name;
  }
}

TEST(DailyBars, EachDayOpensFromTheCloseBeforeAndKeepsWithinTheLimits) {
  const CMarket& m = SharedMarket();
  for (int nth : {0, 5, 40}) {
    const Security& s = AShare(m, nth);
    // A start of 0 lies before any date and so asks for the whole history. The end is kOpen, yet
    // the last bar is the day before, as the open day is not complete.
    const std::vector<DailyBar> bars = m.Days(s, 0, kOpen);
    ASSERT_GT(bars.size(), 2000u) << "years of history";
    EXPECT_EQ(bars.front().date, s.listDate);
    EXPECT_EQ(bars.back().date, m.PreviousDate());
    int exRightsDays = 0;
    // Starts at 1 because the first bar has no bar before it to compare with.
    for (size_t i = 1; i < bars.size(); ++i) {
      const DailyBar& b = bars[i];
      // prevClose is the plain close of the day before, even on an ex-rights day; the adjusted
      // figure is refPrice, and the limits are taken from that.
      EXPECT_EQ(b.prevClose, bars[i - 1].close) << b.date;
      EXPECT_GE(b.high, std::max(b.open, b.close));
      EXPECT_LE(b.low, std::min(b.open, b.close));
      // One tick of slack is allowed on either side of the limits.
      EXPECT_LE(b.high, LimitUp(s, b.refPrice) + s.Tick()) << b.date;
      EXPECT_GE(b.low, LimitDown(s, b.refPrice) - s.Tick()) << b.date;
      // Volumes are whole lots of 100 shares.
      EXPECT_EQ(b.volume % 100, 0);
      EXPECT_GT(b.amount, 0);
      // A reference below the previous close marks an ex-rights day, and their number must match
      // the events listed for the share.
      if (b.refPrice < b.prevClose) ++exRightsDays;
    }
    const std::vector<ExRights> events = m.EventsUpTo(s, kOpen);
    EXPECT_EQ(exRightsDays, int(events.size()));
    for (const ExRights& e : events) {
      const std::optional<DailyBar> day = m.Day(s, e.date);
      ASSERT_TRUE(day);
      // The factor divides the old close: 10,000 mills with a factor of 1.25 give a reference of
      // about 8,000. Rounding to the price step may move it by up to one tick.
      EXPECT_NEAR(double(day->prevClose) / e.factor, day->refPrice, s.Tick());
      EXPECT_GE(e.dividend, 0);
    }
  }
}

TEST(DailyBars, SharesCloseAtTheirLimitsNowAndThenAndClimbThereInView) {
  const CMarket& m = SharedMarket();
  const TradingCalendar& cal = TradingCalendar::Get();
  // Stepping back 249 days makes 250 with both ends counted.
  const int from = cal.DateAt(cal.IndexOf(m.PreviousDate()) - 249);
  int up = 0, down = 0, climbs = 0;
  for (const Security* s : m.Listed()) {
    // Shares listed on or after the first day are left out, so the ones that remain have bars for
    // the whole span.
    if (s->kind != SecurityKind::kAShare || s->listDate >= from) continue;
    const std::vector<DailyBar> bars = m.Days(*s, from, m.PreviousDate());
    for (size_t i = 1; i < bars.size(); ++i) {
      const DailyBar& b = bars[i];
      // Limit days are told by exact equality, which works because prices are integer mills and
      // LimitUp and LimitDown return the very price a bar can close at.
      const bool atUp = b.close == LimitUp(*s, b.refPrice), atDown = b.close == LimitDown(*s, b.refPrice);
      if (!atUp && !atDown) continue;
      (atUp ? up : down) += 1;
      EXPECT_EQ(atUp ? b.high : b.low, b.close) << "never beyond the limit " << s->code << " " << b.date;
      if (i + 1 < bars.size()) {
        EXPECT_EQ(bars[i + 1].prevClose, b.close) << s->code << " " << b.date;
      }
      if (!atUp) continue;
      // The price gets to the limit and holds there to the close; ten
      // minutes before, the short forecast already points there.
      const int day = cal.IndexOf(b.date);
      const MinuteCurve curve(*s, b, day);
      // Walks back from the close to the start of the last unbroken stay at the limit. If minutes
      // 200 to 240 all end there, first becomes 200; an earlier touch that broke is not seen.
      int first = kSessionMinutes;
      while (first > 1 && curve.PriceAt(first - 1) == b.close) --first;
      // Ten minutes earlier must still be minute 1 or later, so days that reach the limit in the
      // first ten minutes are not measured.
      if (first <= 10) continue;
      const int32_t last = curve.PriceAt(first - 10);
      const ShortForecast f = ShortForecastAt(*s, curve, first - 10, last);
      // move15 is in thousandths. Fifteen minutes from first - 10 is first + 5, inside the stay at
      // the limit, so the forecast must land there. From 10,500 towards 11,000 it is about 48,
      // which gives 11,004; the 0.999 absorbs the rounding.
      EXPECT_GE(last * (1.0 + f.move15 / 1000.0), b.close * 0.999) << s->code << " " << b.date;
      ++climbs;
    }
  }
  EXPECT_GT(down, 0) << "some limit-down days";
  EXPECT_GT(up, down) << "more limit-up days";
  EXPECT_GT(climbs, 0);
  for (const Security* s : m.Listed()) {
    // Indices and boards average many shares, so over the same 250 days they must stay within 9
    // percent of their reference.
    if (!s->IsIndexLike()) continue;
    for (const DailyBar& b : m.LastDays(*s, m.PreviousDate(), 250))
      EXPECT_LT(std::fabs(double(b.close) / b.refPrice - 1.0), 0.09) << s->code << " " << b.date;
  }
}

// On a limit day the price first gets to the limit at any minute, and the
// limit breaks now and then: a sudden fall and a climb back within minutes,
// during which the short forecast points at the limit; while the limit
// holds, every trade of the minute is at the limit price.
TEST(DailyBars, LimitDaysTouchTheLimitAtAnyMinuteAndBreakNowAndThen) {
  const CMarket& m = SharedMarket();
  const TradingCalendar& cal = TradingCalendar::Get();
  // Stepping back 99 days makes 100 with both ends counted.
  const int from = cal.DateAt(cal.IndexOf(m.PreviousDate()) - 99);
  int early = 0, late = 0, breaks = 0;
  for (const Security* s : m.Listed()) {
    if (s->kind != SecurityKind::kAShare || s->listDate >= from) continue;
    for (const DailyBar& b : m.Days(*s, from, m.PreviousDate())) {
      const bool up = b.close == LimitUp(*s, b.refPrice);
      if (!up && b.close != LimitDown(*s, b.refPrice)) continue;
      SCOPED_TRACE(s->code + " " + std::to_string(b.date));
      const MinuteCurve curve(*s, b, cal.IndexOf(b.date));
      EXPECT_EQ(curve.Limit(), b.close);
      // The first minute it holds there from (it may touch it before).
      int touch = 1;
      while (touch < kSessionMinutes && !curve.Holds(touch + 1)) ++touch;
      // The loop above stops at the minute before the first held one. Reaching kSessionMinutes
      // would mean that no minute of the day holds at the limit.
      ASSERT_LT(touch, kSessionMinutes);
      // The price is at the limit by the end of this minute, which is why the next one can hold
      // from its first trade to its last.
      EXPECT_EQ(curve.PriceAt(touch), b.close);
      // The comparison adds 1 or 0. Of the 240 minutes, up to 30 is the first half hour and from
      // 180 on the last hour.
      early += touch <= 30;
      late += touch >= 180;
      EXPECT_EQ(curve.PriceAt(kSessionMinutes), b.close);
      for (int minute = touch + 1; minute < kSessionMinutes; ++minute) {
        // A break begins where the minute before ended at the limit and this one does not.
        if (curve.PriceAt(minute - 1) != b.close || curve.PriceAt(minute) == b.close) continue;
        // A break: it falls at once, then climbs back to the limit.
        ++breaks;
        // Finds the minute that ends at the limit again; it may be at most 14 minutes after the
        // fall.
        int back = minute;
        while (back < kSessionMinutes && curve.PriceAt(back) != b.close) ++back;
        EXPECT_LE(back - minute, 14);
        // By at least a percent, or as far as the day's range goes.
        const int32_t fell = curve.PriceAt(minute);
        // On an up day the fall may stop at the day's low, and on a down day the rise at its high,
        // since the curve must stay inside the bar. There less than a percent is enough.
        EXPECT_TRUE(std::abs(fell - b.close) >= b.refPrice / 100 || fell == (up ? b.low : b.high)) << fell;
        const ShortForecast f = ShortForecastAt(*s, curve, minute, curve.PriceAt(minute));
        const double target = curve.PriceAt(minute) * (1.0 + f.move15 / 1000.0);
        // Overshooting the limit is cut off first, so what fails is a forecast that falls short of
        // it: on an up day with a limit of 11,000, a target of 11,004 counts as 11,000.
        EXPECT_NEAR(up ? std::min(target, double(b.close)) : std::max(target, double(b.close)), b.close, 1e-6) << minute;
        // Goes on from the recovery, so the minutes of one break are not counted again; the next
        // pass looks at the minute after it.
        minute = back;
      }
      const DayPath* path = m.Path(*s, b.date);
      ASSERT_NE(path, nullptr);
      for (int minute = touch + 1; minute <= kSessionMinutes; ++minute) {
        if (!curve.Holds(minute)) continue;
        // The trades of a minute are the ticks from minuteEnd of the minute before up to, but not
        // including, its own minuteEnd.
        for (int t = path->minuteEnd[size_t(minute - 1)]; t < path->minuteEnd[size_t(minute)]; ++t)
          ASSERT_EQ(path->ticks[size_t(t)].price, b.close) << minute;
      }
    }
  }
  EXPECT_GT(early, 0) << "some touch the limit in the first half hour";
  EXPECT_GT(late, 0) << "and some in the last hour";
  // There must be more breaks than limit days that touch early or late, so they cannot be a rare
  // accident of the seed.
  EXPECT_GT(breaks, early + late) << "the limit breaks now and then";
}

TEST(DailyBars, RangesAndLastDaysAgree) {
  const CMarket& m = SharedMarket();
  const Security& s = Find(m, kShanghai, "000001");
  const auto last = m.LastDays(s, 20240510, 20);
  // The same twenty days asked for in another way, by their first date instead of their number;
  // Day below is the third way.
  const auto range = m.Days(s, last.front().date, 20240510);
  ASSERT_EQ(last.size(), 20u);
  ASSERT_EQ(range.size(), 20u);
  for (size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(last[i].date, range[i].date);
    EXPECT_EQ(last[i].close, range[i].close);
    EXPECT_EQ(m.Day(s, last[i].date)->high, last[i].high);
  }
  // The open day has snapshots and a path but no bar until NextDay closes it.
  EXPECT_FALSE(m.Day(s, kOpen)) << "the open day is not complete";
  EXPECT_TRUE(m.Days(s, kOpen, kOpen).empty());
}

TEST(DayPath, TradesAddUpToTheDayBar) {
  const CMarket& m = SharedMarket();
  // One index and two shares, as both kinds must satisfy the same sums.
  for (const Security* s : {&Find(m, kShenzhen, "399001"), &AShare(m, 3), &AShare(m, 77)}) {
    const DayPath* path = m.Path(*s, m.PreviousDate());
    ASSERT_NE(path, nullptr);
    const DailyBar bar = *m.Day(*s, m.PreviousDate());
    ASSERT_GT(path->ticks.size(), 240u);
    // The first trade is the opening auction at second 0 and the last falls on the closing second,
    // so the path spans the whole session.
    EXPECT_EQ(path->ticks.front().second, 0);
    EXPECT_EQ(path->ticks.back().second, kSessionSeconds);
    int32_t high = 0, low = INT32_MAX;
    int64_t volume = 0;
    for (size_t i = 0; i < path->ticks.size(); ++i) {
      const Tick& t = path->ticks[i];
      if (i) {
        // Strictly later: a second holds at most one tick.
        EXPECT_GT(t.second, path->ticks[i - 1].second);
      }
      high = std::max(high, t.price);
      low = std::min(low, t.price);
      volume += t.volume;
      // The running total includes the tick's own volume.
      EXPECT_EQ(t.cumVolume, volume);
      EXPECT_GT(t.volume, 0);
    }
    EXPECT_EQ(path->ticks.front().price, bar.open);
    EXPECT_EQ(path->ticks.back().price, bar.close);
    // The extremes must actually be traded, not merely bound the path.
    EXPECT_EQ(high, bar.high);
    EXPECT_EQ(low, bar.low);
    EXPECT_EQ(volume, bar.volume);
    EXPECT_EQ(path->ticks.back().cumAmount, bar.amount);
    // The minute curve gives each minute's last price without the trades.
    const int day = TradingCalendar::Get().IndexOf(bar.date);
    const MinuteCurve curve(*s, bar, day);
    // 120 and 121 lie on either side of the lunch break. minuteEnd points one past the minute's
    // last tick, hence the - 1.
    for (int minute : {1, 60, 120, 121, 200, 240})
      EXPECT_EQ(curve.PriceAt(minute), path->ticks[size_t(path->minuteEnd[size_t(minute)] - 1)].price) << minute;
  }
}

TEST(Snapshots, TheDayUnfoldsWithTheSessionSeconds) {
  const CMarket& m = SharedMarket();
  const Security& s = AShare(m, 12);
  // Second -1 is the time before the opening: no trades and no bar for today, but the reference
  // price is already known.
  const Snapshot before = m.Now(s, -1);
  EXPECT_EQ(before.trades, 0);
  EXPECT_FALSE(m.Today(s, -1));
  EXPECT_EQ(before.refPrice, m.ReferencePrice(s));
  Snapshot last = m.Now(s, 0);
  EXPECT_EQ(last.trades, 1) << "the opening auction";
  // Running from before lunch to the close, the day's figures may only widen: volume and high do
  // not fall, low does not rise, and the open stays.
  for (int second : {60, 3600, 7200, 7300, 14400}) {
    const Snapshot n = m.Now(s, second);
    EXPECT_GE(n.volume, last.volume);
    EXPECT_GE(n.high, last.high);
    EXPECT_LE(n.low, last.low);
    // The snapshot carries the time of its last trade, which may be earlier than the second asked
    // for.
    EXPECT_LE(n.second, second);
    EXPECT_EQ(n.open, last.open);
    last = n;
  }
  const Book book = BookOf(s, last);
  EXPECT_LT(book.bids[0].price, book.asks[0].price);
  for (size_t i = 1; i < book.bids.size(); ++i) {
    // A price of 0 marks an empty level, so the order of prices is checked for filled levels
    // alone.
    if (book.bids[i].price) {
      EXPECT_LT(book.bids[i].price, book.bids[i - 1].price);
    }
    if (book.asks[i].price) {
      EXPECT_GT(book.asks[i].price, book.asks[i - 1].price);
    }
  }
  // With 1 as its last argument QueueOf describes the best bid.
  const OrderQueue q = QueueOf(s, last, book, 1);
  EXPECT_EQ(q.price, book.bids[0].price);
  int64_t queued = 0;
  for (int64_t v : q.volumes) queued += v;
  // The queue shows up to 50 orders of the level, so their sum may be less than its volume.
  EXPECT_LE(queued, book.bids[0].volume);
  EXPECT_LE(q.volumes.size(), 50u);
  EXPECT_TRUE(BookOf(Find(m, kShanghai, "000001"), m.Now(Find(m, kShanghai, "000001"), 100)).bids[0].price == 0)
      << "an index has no book";
}

TEST(Snapshots, BreadthCountsTheExchangesShares) {
  const CMarket& m = SharedMarket();
  const Security& sh = Find(m, kShanghai, "000001");
  const CMarket::Breadth b = m.BreadthOf(sh, 3600);
  size_t shares = 0;
  for (const Security* s : m.ListedIn(kShanghai))
    shares += s->kind == SecurityKind::kAShare || s->kind == SecurityKind::kBShare;
  // Unchanged shares count too, so the three figures together make up the exchange's A and B
  // shares, without its funds and indices.
  EXPECT_EQ(b.rising + b.unchanged + b.falling, shares);
  EXPECT_GT(b.rising, 0u);
  EXPECT_GT(b.falling, 0u);
  EXPECT_EQ(m.BreadthOf(sh, -1).rising, 0u);
  // The market-wide snapshot agrees with each stock's own at the second,
  // inside a minute as at its end.
  for (int second : {3630, 3600}) {
    // Entry i belongs to Listed()[i]. Asking for 3630 first and 3600 after it also checks a step
    // back in time.
    const std::vector<Snapshot>& all = m.MarketAt(second);
    // Every 97th security is enough for a sample and keeps the test quick.
    for (size_t i = 0; i < m.Listed().size(); i += 97) {
      const Snapshot own = m.Now(*m.Listed()[i], second);
      EXPECT_EQ(all[i].last, own.last) << i << " at " << second;
      EXPECT_EQ(all[i].volume, own.volume) << i << " at " << second;
      EXPECT_EQ(all[i].amount, own.amount) << i << " at " << second;
    }
  }
}

TEST(Leaders, PositionsRankTheSharesTheirIndustriesAndTheBoardsByTheChange) {
  const CMarket& m = SharedMarket();
  const int past = m.PreviousDate();
  struct Case {
    const char* name;
    int date, minute;
  } cases[] = {{"a past day", past, kSessionMinutes}, {"the open day at 10:30", kOpen, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int day = TradingCalendar::Get().IndexOf(c.date);
    ASSERT_GE(day, 0);
    // The day's change up to the minute of every share and board.
    auto changeOf = [&](const Security& s) {
      // DailyBarAt works from the security and its events and so gives a bar for the open day as
      // well, which m.Day would refuse.
      const DailyBar bar = DailyBarAt(s, m.Events(s), day);
      const int32_t price = c.minute >= kSessionMinutes ? bar.close : MinuteCurve(s, bar, day).PriceAt(c.minute);
      // Measured from refPrice and not from the previous close, so an ex-rights day does not look
      // like a fall.
      return double(price) / bar.refPrice - 1.0;
    };
    std::vector<std::pair<double, const Security*>> shares, industries;
    for (const Security* s : m.Listed()) {
      // Listed() is that of the open date; a share that came later than the day in question had no
      // change then.
      if (s->listDate > c.date) continue;
      if (s->kind == SecurityKind::kAShare || s->kind == SecurityKind::kBShare) shares.push_back({changeOf(*s), s});
      if (s->kind == SecurityKind::kBoard && s->group == BoardGroup::kIndustry) industries.push_back({changeOf(*s), s});
    }
    ASSERT_GT(shares.size(), 100u);
    // Pairs sort by change first, smallest in front. Equal changes fall in pointer order, which is
    // why the positions below may be equal but not decrease.
    std::sort(shares.begin(), shares.end());
    std::sort(industries.begin(), industries.end());
    // The greatest change is first (10000), the smallest last (0), and the
    // order of the positions is that of the changes.
    EXPECT_EQ(m.PositionOf(*shares.back().second, c.date, c.minute).b, 10000);
    EXPECT_EQ(m.PositionOf(*shares.front().second, c.date, c.minute).b, 0);
    // Starts below the lowest position, 0, so the first share passes.
    int32_t before = -1;
    for (const auto& [change, s] : shares) {
      const CMarket::Position p = m.PositionOf(*s, c.date, c.minute);
      EXPECT_GE(p.b, before) << s->code;
      before = p.b;
      // A share's A is its industry board's place among the industries.
      char code[16];
      // Industry indices start at 0 and board codes at 1: industry 4 is filed under Z01005.
      std::snprintf(code, sizeof code, "Z01%03d", s->industry + 1);
      const Security& board = Find(m, kBoards, code);
      EXPECT_EQ(p.a, m.PositionOf(board, c.date, c.minute).a) << s->code;
    }
    EXPECT_EQ(m.PositionOf(*industries.back().second, c.date, c.minute).a, 10000);
    EXPECT_EQ(m.PositionOf(*industries.front().second, c.date, c.minute).b, 0);
  }
  // An index, and a day after the open date, have none.
  const CMarket::Position none = m.PositionOf(Find(m, kShanghai, "000001"), kOpen, 60);
  EXPECT_EQ(none.a, 0);
  EXPECT_EQ(none.b, 0);
  EXPECT_EQ(m.PositionOf(AShare(m, 0), TradingCalendar::Get().Next(kOpen), 60).b, 0);
}

TEST(DayChange, TheOpenDayBecomesHistory) {
  // A market of its own, as this test moves the date.
  CMarket m({7, 300, kOpen});
  const Security& s = AShare(m, 2);
  // Taken by value before the day moves on, to compare the finished day with what was last shown
  // of it.
  const Snapshot close = m.Now(s, kSessionSeconds);
  const uint32_t generation = m.Generation();
  EXPECT_EQ(m.NextDay(), 20240521);
  // Goes up by one with the day, so that whoever holds figures from before can tell they are out
  // of date.
  EXPECT_EQ(m.Generation(), generation + 1);
  const std::optional<DailyBar> yesterday = m.Day(s, kOpen);
  ASSERT_TRUE(yesterday);
  EXPECT_EQ(yesterday->close, close.last);
  EXPECT_EQ(yesterday->volume, close.volume);
  // Equal to the close on an ordinary day and lower if the 21st is an ex-rights day; prevClose
  // below stays the plain close in both cases.
  EXPECT_EQ(m.ReferencePrice(s) <= close.last, true);
  EXPECT_EQ(m.Now(s, -1).prevClose, close.last);
  // Three more steps, to the 22nd, 23rd and 24th, reach Friday, so that the next one has a weekend
  // to cross.
  m.NextDay();
  m.NextDay();
  m.NextDay();
  EXPECT_EQ(m.OpenDate(), 20240524);
  EXPECT_EQ(m.NextDay(), 20240527) << "over the weekend";
}

TEST(FundFlow, GroupsSplitTheVolumeAndLeanWithThePrice) {
  // Volume, amount and the day's change come first. The two flows differ in the sign of the change
  // alone, so any difference in their lean comes from it.
  const FundFlow up = FlowOf(10'000'000, 100'000'000, 0.05, 1);
  const FundFlow down = FlowOf(10'000'000, 100'000'000, -0.05, 1);
  for (const FundFlow* f : {&up, &down}) {
    // Entry 6 is the total: its buys and sells add up to the volume traded. Entry 4 sums groups 0
    // and 1, the main orders, and entry 5 sums groups 2 and 3.
    EXPECT_EQ((*f)[6].buy.volume + (*f)[6].sell.volume, 10'000'000);
    EXPECT_EQ((*f)[4].buy.volume, (*f)[0].buy.volume + (*f)[1].buy.volume);
    EXPECT_EQ((*f)[5].sell.volume, (*f)[2].sell.volume + (*f)[3].sell.volume);
  }
  EXPECT_GT(up[4].buy.volume, up[4].sell.volume) << "main orders buy into a rise";
  EXPECT_LT(down[4].buy.volume, down[4].sell.volume);
  const auto rising = BehaviourOf(up, 0.05), falling = BehaviourOf(down, -0.05);
  // Entry 0 answers to a rise and entry 1 to a fall, with 0 on the opposite side; entry 7 carries
  // the direction in its sign.
  EXPECT_GT(rising[0], 0);
  EXPECT_EQ(rising[1], 0);
  EXPECT_GT(falling[1], 0);
  EXPECT_GT(rising[7], 0);
  EXPECT_LT(falling[7], 0);
}

TEST(FundFlow, ForecastPointsWhereTheShortForecastGoesInsideTheLimits) {
  const FundFlow flow = FlowOf(10'000'000, 100'000'000, 0.05, 1);
  // The forecast is given as grade5 and move15, the prices in mills. In the third case 10,800 plus
  // 4 percent would be 11,232 and is held at 11,000, ten percent over the reference; in the
  // fourth, 8,832 is raised to 9,000.
  struct Case {
    ShortForecast ahead;
    int32_t last, ref;
    int32_t price;
  } cases[] = {
      {{30, 25}, 10'000, 10'000, 10'250},   // 2.5% up in fifteen minutes
      {{-20, -12}, 10'000, 10'000, 9'880},  // 1.2% down
      {{50, 40}, 10'800, 10'000, 11'000},   // no further than the upper limit
      {{-50, -40}, 9'200, 10'000, 9'000},   // nor the lower one
      {{10, 30}, 10'000, 0, 10'000},        // without a reference: the last price
  };
  for (const Case& c : cases) {
    const Forecast f = ForecastOf(flow, c.ahead, c.last, c.ref);
    EXPECT_EQ(f.price, c.price) << c.last << " " << c.ref;
    // The short forecast passes through unchanged even where the price is capped or has no
    // reference.
    EXPECT_EQ(f.values[0], c.ahead.grade5);
    EXPECT_EQ(f.values[1], c.ahead.move15);
    EXPECT_GT(f.values[2], 0) << "the main money's buying";
    EXPECT_GT(f.values[3], 0) << "and selling";
  }
  // An empty flow must not divide by its zero volume: the price stays at the last one and the
  // values are all 0.
  const Forecast none = ForecastOf(FundFlow{}, ShortForecast{}, 10'000, 10'000);
  EXPECT_EQ(none.price, 10'000);
  for (int32_t v : none.values) EXPECT_EQ(v, 0);
}

TEST(FundFlow, TheShortForecastIsWhereTheDayGoes) {
  const CMarket& m = SharedMarket();
  const int date = m.PreviousDate();
  const int day = TradingCalendar::Get().IndexOf(date);
  for (int nth : {2, 9, 31}) {
    const Security& s = AShare(m, nth);
    const DailyBar bar = *m.Day(s, date);
    const MinuteCurve curve(s, bar, day);
    // 119 looks across the lunch break, and 230 plus 15 runs past the close, where the curve is
    // read at minute 240.
    for (int minute : {1, 30, 119, 200, 230}) {
      const int32_t last = curve.PriceAt(minute);
      const ShortForecast f = ShortForecastAt(s, curve, minute, last);
      const int32_t in5 = curve.PriceAt(std::min(minute + 5, kSessionMinutes));
      const int32_t in15 = curve.PriceAt(std::min(minute + 15, kSessionMinutes));
      // Ten points a tick, held within 100 either way: 10,000 to 10,030 with a tick of 10 is three
      // ticks, or 30, and ten ticks or more give 100.
      EXPECT_EQ(f.grade5, std::clamp((in5 - last) / s.Tick() * 10, -100, 100)) << minute;
      // Thousandths of the last price, rounded: 10,000 to 10,250 is 25. The half allows for the
      // rounding.
      EXPECT_NEAR(f.move15, (double(in15) / last - 1.0) * 1000.0, 0.5) << minute;
      EXPECT_LE(std::abs(f.move15), 200) << "inside the day's limits";
    }
    const ShortForecast closed = ShortForecastAt(s, curve, kSessionMinutes, bar.close);
    EXPECT_EQ(closed.grade5, 0) << "no minutes left at the close";
    EXPECT_EQ(closed.move15, 0);
    // From a price a tenth higher than where the day goes, the forecast
    // says down.
    const ShortForecast high = ShortForecastAt(s, curve, 100, curve.PriceAt(115) * 11 / 10 / s.Tick() * s.Tick());
    EXPECT_LT(high.grade5, 0);
    // Falling back from 1.1 times the price to the price itself is about -91 thousandths; -80
    // leaves room for rounding.
    EXPECT_LT(high.move15, -80);
    EXPECT_EQ(ShortForecastAt(s, curve, 100, 0).move15, 0) << "nothing without a price";
  }
  const Security& index = Find(m, kShanghai, "000001");
  const MinuteCurve indexCurve(index, *m.Day(index, date), day);
  const ShortForecast none = ShortForecastAt(index, indexCurve, 100, indexCurve.PriceAt(100));
  EXPECT_EQ(none.grade5, 0) << "no forecast for an index";
  EXPECT_EQ(none.move15, 0);
}
