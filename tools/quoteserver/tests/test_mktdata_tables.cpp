// The ranking tables of the decision tools' fields: the 5-minute grade over
// its whole scale, and the Shanghai composite's change of the day as the one
// index in the Shanghai table of field 170.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data_sets.h"
#include "decoded_records.h"
#include "market.h"
#include "market_calendar.h"
#include "mktdata_tables.h"

namespace {

using namespace quill;

constexpr int kAfternoon = 2 * 3600 + 1800;  // 13:30 market time, in session seconds from 09:30

TEST(MktDataTables, OnlyTheShanghaiCompositeJoinsItsTableOfField170) {
  const market::CMarket market({3, 300, 20240520});
  const market::Security* composite = nullptr;
  for (const market::Security* s : market.Listed())
    if (s->market == market::kShanghai && s->kind == market::SecurityKind::kIndex && s->code == "000001") composite = s;
  ASSERT_NE(composite, nullptr);
  std::vector<codec::MktDataEntry> entries;
  auto has = [&](uint32_t id) {
    return std::any_of(entries.begin(), entries.end(), [id](const codec::MktDataEntry& e) { return e.m_dwStockId == id; });
  };
  ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 170, market::kShanghai, kAfternoon, entries));
  EXPECT_TRUE(has(composite->stkId));
  for (const market::Security* s : market.Listed())
    if (s->kind == market::SecurityKind::kIndex && s != composite) EXPECT_FALSE(has(s->stkId)) << s->code;
  ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 169, market::kShanghai, kAfternoon, entries));
  EXPECT_FALSE(has(composite->stkId));
  ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 170, market::kShenzhen, kAfternoon, entries));
  EXPECT_FALSE(has(composite->stkId));
}

TEST(MktDataTables, TheFiveMinuteGradeSpansTheGaugesScale) {
  const market::CMarket market({3, 600, 20240520});
  std::vector<codec::MktDataEntry> entries;
  int64_t low = 0, high = 0;
  for (uint32_t key : {market::kShanghai, market::kShenzhen}) {
    ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 160, key, kAfternoon, entries));
    for (const codec::MktDataEntry& e : entries) {
      EXPECT_GE(e.m_nValue, -100);
      EXPECT_LE(e.m_nValue, 100);
      low = std::min(low, e.m_nValue);
      high = std::max(high, e.m_nValue);
    }
  }
  // Beyond the old ±3, and on both sides.
  EXPECT_LT(low, -20);
  EXPECT_GT(high, 20);
}

// Through the day some shares climb to their limit price and hold there;
// the 15-minute move (tenths of a percent) points at that limit while
// they climb, so that the limit forecasts of the fund-flow speed meter
// have shares to show. The grade of the same share leans the same way.
TEST(MktDataTables, TheFifteenMinuteMovePointsAtTheLimitOfSharesClimbingThere) {
  const market::CMarket market({3, 600, 20240520});
  std::vector<codec::MktDataEntry> moves, grades;
  int up = 0, down = 0;
  for (int second = 600; second < market::kSessionSeconds; second += 600)
    for (uint32_t key : {market::kShanghai, market::kShenzhen}) {
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 161, key, second, moves));
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 160, key, second, grades));
      ASSERT_EQ(moves.size(), grades.size());
      for (size_t i = 0; i < moves.size(); ++i) {
        const market::Security* s = market.ById(moves[i].m_dwStockId);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(grades[i].m_dwStockId, s->stkId);
        const market::Snapshot now = market.Now(*s, second);
        if (!now.trades) continue;
        const int32_t last = now.last, ref = market.ReferencePrice(*s);
        const double target = last * (1.0 + moves[i].m_nValue / 1000.0);
        const int32_t limitUp = market::LimitUp(*s, ref), limitDown = market::LimitDown(*s, ref);
        if (last < limitUp && target >= limitUp - s->Tick()) {
          ++up;
          EXPECT_GE(grades[i].m_nValue, 0) << s->code << " " << second;
        }
        if (last > limitDown && target <= limitDown + s->Tick()) {
          ++down;
          EXPECT_LE(grades[i].m_nValue, 0) << s->code << " " << second;
        }
      }
    }
  EXPECT_GT(up, 0) << "some shares on their way to the upper limit";
  EXPECT_GT(down, 0) << "and to the lower one";
}

// The leader figures come in hundredths, unscaled (scale code 2: value =
// mantissa), so that the tools' 0.01 gives the figure: the 35-day means
// of the daily leader positions (today's up to the minute) that the
// leader records give, and 化龙指数 the change of the versus-market mean.
TEST(MktDataTables, TheLeaderFiguresAreTheMeansOfTheLeaderRecordsDays) {
  const market::CMarket market({3, 300, 20240520});
  const market::TradingCalendar& cal = market::TradingCalendar::Get();
  const int minute = market::DayPath::MinuteOf(kAfternoon);
  std::vector<codec::MktDataEntry> entries;
  for (uint16_t field : {162, 163, 164, 165}) {
    for (uint32_t key : {market::kShanghai, market::kBoards}) {
      if (key == market::kBoards && (field == 162 || field == 165)) continue;
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, field, key, kAfternoon, entries));
      ASSERT_FALSE(entries.empty()) << field;
      int checked = 0;
      for (const codec::MktDataEntry& e : entries) {
        EXPECT_EQ(e.m_nScale & 7, 2) << field;
        const market::Security* s = market.ById(e.m_dwStockId);
        ASSERT_NE(s, nullptr);
        if (s->listDate > cal.DateAt(cal.IndexOf(market.PreviousDate()) - 40)) continue;
        // The positions of the last 35 days with today's, and of the 35
        // before today.
        std::vector<market::CMarket::Position> days;
        for (int i = cal.IndexOf(market.PreviousDate()) - 34; i <= cal.IndexOf(market.PreviousDate()); ++i)
          days.push_back(market.PositionOf(*s, cal.DateAt(i), market::kSessionMinutes));
        double a = 0, b = 0, before = 0;
        for (size_t i = 0; i < days.size(); ++i) {
          if (i > 0) a += days[i].a, b += days[i].b;
          before += days[i].b;
        }
        const market::CMarket::Position today = market.PositionOf(*s, market.OpenDate(), minute);
        a = (a + today.a) / 35, b = (b + today.b) / 35, before /= 35;
        const double expected = field == 162 ? a : field == 163 ? b : b - before;
        EXPECT_NEAR(double(e.m_nValue), expected, 0.5) << field << " " << s->code;
        EXPECT_LE(std::abs(e.m_nValue), 10000) << "a place from 0 to 100.00";
        ++checked;
      }
      EXPECT_GT(checked, 0) << field;
    }
  }
}

// The ranking tables and the quotes the server pushes tell one market: at
// any second of the session, not only at the end of a minute, a stock's
// price, change, volume and amount in a table are those of the quote record
// the server pushes for it at that second. A table that lagged its pushes
// left the lists sorted by values the rows no longer showed.
TEST(MktDataTables, TheTablesCarryTheValuesOfThePushedQuotesAtTheSameSecond) {
  const market::CMarket market({3, 200, 20240520});
  const quoteserver::CDataSets sets(market);
  std::vector<codec::MktDataEntry> price, change, volume, amount;
  int compared = 0;
  // Inside minutes (seconds 37 and 59 of them), and at a minute's end.
  for (int second : {600 + 37, 3600 + 59, kAfternoon + 21, kAfternoon + 60}) {
    for (uint32_t key : {market::kShanghai, market::kShenzhen}) {
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 123, key, second, price));
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 197, key, second, change));
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 120, key, second, volume));
      ASSERT_TRUE(quoteserver::BuildMktDataTable(market, 141, key, second, amount));
      ASSERT_EQ(price.size(), change.size());
      for (size_t i = 0; i < price.size(); ++i) {
        const market::Security* s = market.ById(price[i].m_dwStockId);
        ASSERT_NE(s, nullptr);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sets.Push(83, *s, second, int(market::ClockOfSessionSecond(second)), bytes));
        ASSERT_EQ(bytes.size(), sizeof(codec::StkL1Record));
        codec::StkL1Record pushed{};
        std::memcpy(&pushed, bytes.data(), sizeof pushed);
        // Prices of two decimals travel in cents, the table's in mills.
        const int64_t mills = int64_t(pushed.m_last.m_nPrice) * (s->decimals >= 3 ? 1 : 10);
        const int32_t ref = market.ReferencePrice(*s);
        EXPECT_EQ(price[i].m_nValue, mills) << s->code << " at " << second;
        EXPECT_EQ(change[i].m_nValue, mills && ref ? std::llround((double(mills) / ref - 1.0) * 10000.0) : 0)
            << s->code << " at " << second;
        EXPECT_EQ(volume[i].m_nValue, pushed.m_last.m_nVolume) << s->code << " at " << second;
        EXPECT_EQ(amount[i].m_nValue, pushed.m_last.m_nAmount) << s->code << " at " << second;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400);
}

}  // namespace
