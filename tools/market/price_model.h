// How the synthetic market's prices move. Every figure is computed from
// the security's own random stream and the trading day (and, inside a day,
// the session second), never from a running state, so a K-line of ten
// years, a minute of last Tuesday and the quote of this second can each be
// made alone and always agree with one another.
//
// Units: prices in mills (0.001 yuan, rounded to the security's tick),
// volumes in shares (whole lots of 100), amounts in yuan.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "securities.h"

namespace quill::market {

// An ex-rights (除权) event: bonus shares and a cash dividend per share
// paid on the ex-date, and the factor by which the price drops that day.
struct ExRights {
  int date = 0;
  int dayIndex = 0;  // in the trading calendar
  int32_t bonusPer10 = 0;  // bonus shares per 10 shares
  int32_t dividend = 0;    // mills per share
  double factor = 1.0;     // close before the event over the reference price after it
  int64_t tradableAfter = 0;
};

// Every event of the security's life (to the end of the calendar), by date.
// The price climbs by the event's factor over the year before it and drops
// by it on the ex-date, so raw prices stay in the range of the security's
// level however many events it had.
std::vector<ExRights> ExRightsEvents(const Security& s);
// Shares in force on a date: the security's figures at listing, grown by
// the bonus shares of the events on or before it.
int64_t TradableSharesOn(const Security& s, const std::vector<ExRights>& events, int date);
int64_t TotalSharesOn(const Security& s, const std::vector<ExRights>& events, int date);

struct DailyBar {
  int date = 0;
  int32_t prevClose = 0;  // the previous day's close, before the day's ex-rights
  int32_t refPrice = 0;   // the previous close after the day's ex-rights: the limits' base
  int32_t open = 0, high = 0, low = 0, close = 0;
  int64_t volume = 0;
  int64_t amount = 0;
};

// The bar of the calendar's trading day `dayIndex` (on or after listing).
DailyBar DailyBarAt(const Security& s, const std::vector<ExRights>& events, int dayIndex);
// The bars of the days firstIndex..lastIndex, oldest first.
std::vector<DailyBar> DailyBarsBetween(const Security& s, const std::vector<ExRights>& events, int firstIndex,
                                       int lastIndex);

// Price limits of a day: 10% either side of the reference price (5% for
// names that begin with "ST" or "*ST"); indices and boards have none.
int32_t LimitUp(const Security& s, int32_t refPrice);
int32_t LimitDown(const Security& s, int32_t refPrice);

// One trade of the day. Second 0 is the opening auction at 09:30:00.
struct Tick {
  int32_t second = 0;  // session second
  int32_t price = 0;
  int32_t high = 0, low = 0;  // of the day so far
  int64_t volume = 0;         // of this trade
  int64_t cumVolume = 0, cumAmount = 0;
  int64_t cumBuyVolume = 0;  // traded at the ask (外盘) so far
  uint8_t direction = 0;     // 0 auction or unchanged, 1 sold at the bid, 2 bought at the ask
};

// The day's trades, and where each minute ends among them.
struct DayPath {
  DailyBar bar;
  std::vector<Tick> ticks;
  // minuteEnd[m]: the number of ticks traded by the end of minute m
  // (minuteEnd[0] counts the auction alone).
  std::array<int32_t, 241> minuteEnd{};

  // Ticks traded by the session second (second < 0: none).
  int TicksBy(int second) const;
  // The minute (1..240) that the second falls in: 1 for 0..60.
  static int MinuteOf(int second);
};

DayPath BuildDayPath(const Security& s, const std::vector<ExRights>& events, int dayIndex);

// The price at the end of each minute of a day (minute 0: the open), on
// its own: the last trade of minute m of the day's path is PriceAt(m).
class MinuteCurve {
 public:
  MinuteCurve(const Security& s, const DailyBar& bar, int dayIndex);
  double At(int minute) const;
  int32_t PriceAt(int minute) const;
  // True when the price holds at the limit all through the minute.
  bool Holds(int minute) const;
  // The limit price a limit day closes at; 0 on other days.
  int32_t Limit() const;

 private:
  std::array<int, 4> anchors_{};
  std::array<double, 4> values_{};
  uint64_t noise_ = 0;
  double amplitude_ = 0;
  int32_t low_ = 0, high_ = 0, tick_ = 10;
  // A limit day: the minute of the first touch of the limit, and the
  // breaks after it, when the price leaves the limit for a while.
  static constexpr int kBreakStretch = 14;
  struct Break {
    int from = 0, length = 0;
    double depth = 0;
  };
  double SealedAt(int minute) const;
  int held_ = 0;
  int breakSign_ = 0;
  std::vector<Break> breaks_;
};

// The state of the day at a session second.
struct Snapshot {
  int date = 0;
  int second = -1;  // of the last trade; -1 before the first
  int32_t prevClose = 0, refPrice = 0;
  int32_t open = 0, high = 0, low = 0, last = 0;
  int64_t volume = 0, amount = 0, buyVolume = 0;
  int64_t lastVolume = 0;  // of the last trade
  uint8_t direction = 0;
  int32_t trades = 0;  // number of trades so far
};
Snapshot SnapshotOf(const DayPath& path, int second);

// The best price levels either side at a snapshot (zero levels where the
// limit leaves no room, and for indices and boards).
struct Level {
  int32_t price = 0;
  int64_t volume = 0;
};
struct Book {
  std::array<Level, 10> bids{};
  std::array<Level, 10> asks{};
};
Book BookOf(const Security& s, const Snapshot& snap);

// The queue of single orders at the best level of one side (1 buy, 2 sell).
struct OrderQueue {
  int side = 0;
  int32_t price = 0;
  int32_t orders = 0;
  std::vector<int64_t> volumes;  // the first 50 orders, in queue order
};
OrderQueue QueueOf(const Security& s, const Snapshot& snap, const Book& book, int side);

// Fund flow by order size: super-large, large, medium and small orders,
// then main (the first two), retail (the last two) and all; each with the
// number, volume and amount of its buy and of its sell orders.
struct FlowSide {
  int32_t count = 0;
  int64_t volume = 0, amount = 0;
};
struct FlowGroup {
  FlowSide buy, sell;
};
using FundFlow = std::array<FlowGroup, 7>;

// The flow of a volume traded at `amount` while the price moved by
// `change` (a ratio), with its own random stream.
FundFlow FlowOf(int64_t volume, int64_t amount, double change, uint64_t key);
void AddFlow(FundFlow& into, const FundFlow& add);
// The flow of a whole day (or of the open day so far), from its bar.
FundFlow DayFlowOf(const Security& s, const DailyBar& bar);

// Fund behaviour (资金行为) from a flow: 拉升, 打压, 跟风, 杀跌, 抄底, 抛压 in
// lots; supply and demand, main and retail money in units of 10,000 yuan.
std::array<int32_t, 10> BehaviourOf(const FundFlow& flow, double change);

// The short forecast of a share from the price `last` at minute `minute`
// of its day: the market knows its own day, so it is where the minute
// curve goes. The 5-minute grade counts ten for each price tick the price
// gains in five minutes (negative for ticks lost), within -100..100; the
// 15-minute move is the change over fifteen minutes in tenths of a
// percent. Nothing for indices and boards, nor without a price.
struct ShortForecast {
  int32_t grade5 = 0;
  int32_t move15 = 0;
};
ShortForecast ShortForecastAt(const Security& s, const MinuteCurve& curve, int minute, int32_t last);

// Fund forecast (资金预测): the price the short forecast points to in
// fifteen minutes (within the day's limits around the reference price),
// then the 5-minute grade and the 15-minute move, and the main and retail
// buying and selling of the flow in units of 10,000 yuan.
struct Forecast {
  int32_t price = 0;
  std::array<int32_t, 6> values{};
};
Forecast ForecastOf(const FundFlow& flow, const ShortForecast& ahead, int32_t last, int32_t refPrice);


}  // namespace quill::market
