// The data sets the loopback server carries, by dynamic id, made from the
// synthetic market as the records of each set's codec (their decoded
// layouts, which the encoders code): K-lines of days, of 1 and of 5
// minutes, minute lines, trade ticks and tick-by-tick trades, index, L1 and
// L2 quotes, order queues (whole and as operations), ex-rights, quarterly
// key financial data, the paid data set, fund flow, fund behaviour (the
// boards' too), fund forecast and the Lt series by minute and by day, the
// trades of each minute (Wav_Trans), the multi-sort snapshot and the
// market-wide series of the Z_SA market.
//
// Prices in the records are in cents (price code 4) for two decimals and
// in mills (price code 5) for three; volumes in shares (unit 1); amounts
// in yuan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "market.h"

namespace quill::quoteserver {

// What one list item or data request asks for. Dates are YYYYMMDD, times
// HHMMSS; a to-date of 0 or all bits set means the open date, a to-time
// of all bits set the end of the day. A negative count asks for the last
// records up to the end, a positive one for the first from the start.
struct SeriesQuery {
  uint8_t dynId = 0;
  uint32_t stkId = 0;
  uint32_t fromDate = 0, fromTime = 0;
  uint32_t toDate = 0, toTime = 0;
  int32_t count = 0;
};

// The records of a list or data reply, in time order.
struct SeriesRecords {
  size_t recordSize = 0;
  std::vector<uint8_t> bytes;
  size_t Count() const { return recordSize ? bytes.size() / recordSize : 0; }
};

// The records of a set of one record a trading day, planned so that any
// run of them can be made later, on any thread: a day's bar follows from
// the security, its ex-rights and the day alone.
struct DayPlan {
  uint8_t dynId = 0;
  size_t recordSize = 0;
  market::Security security;
  std::vector<market::ExRights> events;
  int first = 0, last = -1;  // trading day indexes of the complete bars
  int openDate = 0;          // the market's open date, which ends the forecasts
  std::optional<market::DailyBar> today;
  size_t Count() const { return size_t(std::max(0, last - first + 1)) + (today ? 1 : 0); }
};

class CDataSets {
 public:
  explicit CDataSets(const market::CMarket& market) : market_(market) {}

  // The ids every market carries (boards fewer, the market-wide series one),
  // ascending.
  static const std::vector<uint8_t>& Carried(uint32_t market);
  static bool HasList(uint8_t dynId);
  static bool HasPush(uint8_t dynId);
  // Sets whose pushes are a stream of events (ticks): each push carries
  // the next one not yet sent rather than the state now.
  static bool IsEventStream(uint8_t dynId);
  // Sets subscribed for a whole market rather than one stock.
  static bool IsMarketWide(uint8_t dynId);
  // A subscription of the set under the key is for every security of a
  // market: always for the sort sets, for the position and fund sets when
  // the key is a market's tag.
  static bool IsMarketWideKey(uint8_t dynId, uint32_t key);

  // The records the query asks for at session second `second` of the open
  // day (the day's data stop there). False for an id without list data.
  bool List(const SeriesQuery& q, int second, SeriesRecords& out) const;
  // The plan of what List gives for a query of a day set over all its days
  // (no count); none for other queries.
  std::optional<DayPlan> PlanDays(const SeriesQuery& q, int second) const;
  // The records [from, from + count) of a plan, appended to out.
  static void MakeDays(const DayPlan& plan, size_t from, size_t count, std::vector<uint8_t>& out);

  // The record a push of the id carries for the stock at the second, or
  // for event streams the event `index` (0-based) of the open day. False
  // when there is nothing to push (before the open, no such event).
  bool Push(uint8_t dynId, const market::Security& s, int second, int clock, std::vector<uint8_t>& record,
            int index = -1) const;
  // Events of the open day up to the second, for event streams.
  int EventsBy(uint8_t dynId, const market::Security& s, int second) const;

 private:
  bool ListMarketSeries(const SeriesQuery& q, SeriesRecords& out) const;
  bool PushAt(uint8_t dynId, const market::Security& s, int date, int second, int clock,
              std::vector<uint8_t>& record) const;
  // A quote or queue set over one whole past day (a replay): every state
  // of the day in which it changed.
  void ListWholeDay(uint8_t dynId, const market::Security& s, int date, SeriesRecords& out) const;
  void TickRecord(uint8_t dynId, const market::Security& s, const market::DayPath& path, int index,
                  std::vector<uint8_t>& out) const;

  // The sprite bits of the last settled day before the date (none for a
  // security first listed then), kept by security and date: each push of
  // the day measures against them.
  std::optional<uint32_t> SettledSpriteBits(const market::Security& s, int date) const;

  const market::CMarket& market_;
  mutable std::mutex spriteMu_;
  mutable std::unordered_map<uint64_t, std::optional<uint32_t>> settledSprite_;
};

}  // namespace quill::quoteserver
