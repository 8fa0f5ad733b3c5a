// The synthetic market of the loopback quote server, in one place: the
// securities listed on the market-open date, their history up to that day,
// and the day's trading at any second of the session. Everything is made on
// demand from the seed (the securities when the market is built, a stock's
// series when they are first asked for), so a server starts at once and a
// test sees the same figures on every run.
//
// Not thread-safe: its caches are filled by const calls.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "market_calendar.h"
#include "price_model.h"
#include "securities.h"

namespace quill::market {

struct MarketConfig {
  uint64_t seed = 1;
  int shareCount = 3000;
  // The market-open date; moved to the latest trading day on or before it.
  int openDate = 20240102;
};

class CMarket {
 public:
  explicit CMarket(const MarketConfig& config);

  uint64_t seed() const { return config_.seed; }
  int OpenDate() const { return openDate_; }
  int PreviousDate() const { return TradingCalendar::Get().Previous(openDate_); }
  // Moves to the next trading day (the day change of the terminal) and
  // returns the new date.
  int NextDay();
  // Counts the date changes, so that users of the market notice them.
  uint32_t Generation() const { return generation_; }

  // Listed on the open date, in StkID order.
  const std::vector<const Security*>& Listed() const { return listed_; }
  std::vector<const Security*> ListedIn(uint32_t market) const;
  const Security* ById(uint32_t stkId) const;
  // The highest StkID of the seed's securities, listed or not: numbers
  // above it are free for series of the server's own.
  uint32_t LastStkId() const { return universe_.empty() ? 0 : universe_.back().stkId; }
  const Security* ByCode(uint32_t market, std::string_view code) const;

  const std::vector<ExRights>& Events(const Security& s) const;
  // Events on or before the open date.
  std::vector<ExRights> EventsUpTo(const Security& s, int date) const;

  // Complete bars of the trading days from listing to the day before the
  // open date; none for other days.
  std::optional<DailyBar> Day(const Security& s, int date) const;
  // The complete bars of [fromDate, toDate], oldest first.
  std::vector<DailyBar> Days(const Security& s, int fromDate, int toDate) const;
  // The trading day indexes of those bars, first and last (last < first
  // for none).
  std::pair<int, int> DayIndexes(const Security& s, int fromDate, int toDate) const;
  // The last `count` complete bars on or before the date, oldest first.
  std::vector<DailyBar> LastDays(const Security& s, int toDate, int count) const;

  // The trades of a day from listing to the open date (kept for a few
  // stocks at a time); null for other days.
  const DayPath* Path(const Security& s, int date) const;
  // The open day at a session second (-1: before the open).
  Snapshot Now(const Security& s, int second) const;
  // The open day's bar so far: nothing traded yet gives no bar.
  std::optional<DailyBar> Today(const Security& s, int second) const;
  // The previous close after the open day's ex-rights: the day's base.
  int32_t ReferencePrice(const Security& s) const;

  // Every listed security (parallel to Listed()) at the session second, as
  // Now() gives each; kept until another second is asked for.
  const std::vector<Snapshot>& MarketAt(int second) const;

  // Rising, unchanged and falling members at the end of the last whole
  // minute up to the second: the shares of the index's exchange, or the
  // board's members.
  struct Breadth {
    uint32_t rising = 0, unchanged = 0, falling = 0;
  };
  Breadth BreadthOf(const Security& indexOrBoard, int second) const;

  // Leader positions (龙头): where a security's change on a day, up to the
  // end of a minute of the session (kSessionMinutes: the whole day), stands
  // among its peers, in hundredths of a percent from the last (0) to the
  // first (10000). A share's A is its industry's (the industry board among
  // the industry boards), its B the share among all shares; a board's A
  // and B are its place among the boards of its group; others have none.
  struct Position {
    int32_t a = 0, b = 0;
  };
  Position PositionOf(const Security& s, int date, int minute) const;
  // The leader figures (龙头指数) the tools show for the open day, as they
  // follow from the daily positions the way the tools average them: over
  // the last 35 trading days (today's up to the minute, when it has
  // traded), the means of A and of B, and B's mean less the mean over the
  // 35 days before; in hundredths.
  struct LeaderFigures {
    double vsIndustry = 0, vsMarket = 0, dragon = 0;
  };
  LeaderFigures LeaderFiguresOf(const Security& s, bool tradedToday, int minute) const;

 private:
  void List();
  std::vector<Position> RankAt(int dayIndex, int date, int minute) const;

  MarketConfig config_;
  int openDate_ = 0;
  uint32_t generation_ = 0;
  std::vector<Security> universe_;
  std::vector<const Security*> listed_;
  std::vector<uint32_t> industryBoards_;  // StkIDs, by industry
  std::unordered_map<std::string, const Security*> byCode_;  // "SHHQ600000"

  mutable std::unordered_map<uint32_t, std::vector<ExRights>> events_;
  mutable int marketSecond_ = -2;
  mutable std::vector<Snapshot> market_;
  mutable std::unordered_map<uint64_t, Breadth> breadth_;  // (StkID, minute)
  // Positions of the whole universe (by StkID - 1) at (day, minute), and
  // the bars and minute curves of the day last ranked.
  mutable std::unordered_map<uint64_t, std::vector<Position>> positions_;
  struct DayCurve {
    DailyBar bar;
    MinuteCurve curve;
  };
  mutable int curvesDay_ = -1;
  mutable std::vector<std::optional<DayCurve>> curves_;
  struct CachedPath {
    uint64_t key;
    DayPath path;
  };
  static constexpr size_t kPathCacheSize = 256;
  mutable std::list<CachedPath> paths_;  // most recent first
  mutable std::unordered_map<uint64_t, std::list<CachedPath>::iterator> pathIndex_;
};

}  // namespace quill::market
