/*
 * Turns the synthetic market's bars, ticks and snapshots into the fixed-size records of each data
 * set, as raw bytes. List answers a range query: it resolves the dates, builds the records of the
 * set's group and trims them to the count. Push and ListWholeDay build the state at one second
 * through PushAt, which List also uses for the sets of one record, so a listed state and a pushed
 * one agree. PlanDays and MakeDays produce the daily sets in chunks from a self-contained plan.
 * The cache of settled sprite bits, guarded by spriteMu_, is what the const methods change.
 */
#include "data_sets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

#include "decoded_records.h"
#include "company_reports.h"
#include "dynamic_ids.h"
#include "item_coding.h"
#include "market_series.h"
#include "market_time.h"
#include "noise.h"
#include "paid_data_set.h"

namespace quill::quoteserver {

using namespace quill::codec;
using market::CMarket;
using market::DailyBar;
using market::DayPath;
using market::Security;
using market::Snapshot;
using market::Tick;

namespace {

// The intraday sets reach this many trading days back at most.
constexpr int kMaxIntradayDays = 30;
constexpr uint32_t kEndOfDay = 235959;

// Must stay in ascending order, because HasList looks ids up here with a binary search.
const std::vector<uint8_t> kExchangeSets = {11, 12, 13, 18, 19, 20, 21, 22, 23, 24, 25, 27, 35, 36, 37, 38,
                                            74, 82, 83, 90, 94, 103, 104, 109, 110, 125, 128, 129, 130, 131, 132, 133, 134};
const std::vector<uint8_t> kBoardSets = {11, 12, 13, 18, 19, 27, 82, 83, 90, 94, 103, 104, 109, 110, 128, 129, 131, 132};
const std::vector<uint8_t> kMarketWideSets = {kSimuKlineSet};

uint16_t PriceWord(const Security& s) { return s.decimals >= 3 ? 5 : 4; }
// Prices arrive in thousandths. With fewer than three decimals the last digit is cut off, so 12340
// becomes 1234 under price word 4, while a security with three decimals keeps 12340 under price
// word 5. PriceWord has to test the same threshold, or the header would announce the wrong scale
// for the prices behind it.
int32_t Raw(const Security& s, int32_t mills) { return s.decimals >= 3 ? mills : mills / 10; }

RecordHeader HeaderOf(const Security& s, uint32_t date, uint32_t time) {
  RecordHeader h{};
  h.m_dwStockId = s.stkId;
  h.m_dwDate = date;
  h.m_wPriceWord = PriceWord(s);
  h.m_dwTime = time;
  return h;
}

template <class R>
R Zeroed() {
  R r;
  // Clears the padding along with the fields. Put copies the whole object, so without this the
  // gaps between fields would carry stray memory into the output and equal records could differ in
  // their bytes; a field that a builder leaves unset goes out as 0.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

template <class R>
void Put(std::vector<uint8_t>& out, const R& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  out.insert(out.end(), p, p + sizeof r);
}

uint32_t ClockOf(int second) { return uint32_t(market::ClockOfSessionSecond(second)); }

// The day's clock limits of a query, resolved against the open date.
struct Span {
  int fromDate = 0, toDate = 0;
  uint32_t fromTime = 0, toTime = kEndOfDay;
};

Span Resolve(const SeriesQuery& q, const Security& s, int openDate) {
  Span span;
  const int to = int(q.toDate);
  // A missing, open-ended, malformed or future end date falls back to the open date, so toDate is
  // a usable day for all callers.
  span.toDate = q.toDate == 0 || q.toDate == kNoEnd || !mkt::IsValidDate(to) || to > openDate ? openDate : to;
  const int from = int(q.fromDate);
  // An unusable start becomes 0 and the maximum then lifts it to the listing date, which also
  // bounds a valid start that lies before the listing.
  span.fromDate = std::max(s.listDate, q.fromDate == kNoEnd || !mkt::IsValidDate(from) ? 0 : from);
  span.fromTime = q.fromTime > kEndOfDay ? 0 : q.fromTime;
  // An end time of 0 means the whole day and not midnight; a start time of 0 needs no such case,
  // since it already is the beginning.
  span.toTime = q.toTime == 0 || q.toTime > kEndOfDay ? kEndOfDay : q.toTime;
  return span;
}

template <class R>
void KeepCount(std::vector<R>& all, int32_t count) {
  // A negative count keeps the newest records, a positive one the oldest, and 0 keeps all: of ten
  // records, -3 erases the first seven and 3 cuts the last seven. The detour through int64_t is
  // needed because the smallest int32_t has no positive counterpart. The list must already be in
  // date order and filtered by date.
  if (count < 0 && size_t(-int64_t(count)) < all.size()) all.erase(all.begin(), all.end() - ptrdiff_t(-int64_t(count)));
  if (count > 0 && size_t(count) < all.size()) all.resize(size_t(count));
}

// --- records ---

KLineRecord KLineOf(const Security& s, uint32_t date, uint32_t time, int32_t o, int32_t h, int32_t l, int32_t c,
                    int64_t volume, int64_t amount) {
  auto r = Zeroed<KLineRecord>();
  r.m_header = HeaderOf(s, date, time);
  r.m_nOpen = Raw(s, o);
  r.m_nHigh = Raw(s, h);
  r.m_nLow = Raw(s, l);
  r.m_nClose = Raw(s, c);
  r.m_nVolume = volume;
  r.m_nAmount = amount;
  return r;
}

OpenHighLow OhlOf(const Security& s, const Snapshot& n) { return {Raw(s, n.open), Raw(s, n.high), Raw(s, n.low)}; }
PriceVolumeAmount PvaOf(const Security& s, int32_t price, int64_t volume, int64_t amount) {
  return {Raw(s, price), volume, amount};
}

SFundFlowGroup GroupOf(const market::FlowGroup& g) {
  SFundFlowGroup out{};
  out.m_nCount1 = g.buy.count;
  out.m_nVolume1 = g.buy.volume;
  out.m_nAmount1 = g.buy.amount;
  out.m_nCount2 = g.sell.count;
  out.m_nVolume2 = g.sell.volume;
  out.m_nAmount2 = g.sell.amount;
  return out;
}

Wav2CjRecord FlowRecord(const Security& s, uint32_t date, uint32_t time, const market::FundFlow& f) {
  auto r = Zeroed<Wav2CjRecord>();
  r.m_header = HeaderOf(s, date, time);
  for (size_t g = 0; g < f.size(); ++g) r.m_groups[g] = GroupOf(f[g]);
  return r;
}

QuillCjRecord BehaviourRecord(const Security& s, uint32_t date, uint32_t time, const market::FundFlow& f,
                              double change) {
  auto r = Zeroed<QuillCjRecord>();
  r.m_header = HeaderOf(s, date, time);
  const auto v = market::BehaviourOf(f, change);
  // The record's six classes go buy side first (拉升, 跟风, 抄底), then the
  // sell side (打压, 杀跌, 抛压); the market's list pairs each with its
  // opposite.
  const int order[10] = {0, 2, 4, 1, 3, 5, 6, 7, 8, 9};
  // Slot 1 takes v[2] and slot 3 takes v[1], while slots 5 to 9 keep their places.
  for (int i = 0; i < 10; ++i) r.m_nValues[i] = v[size_t(order[i])];
  return r;
}

// The leader record (Quill Lt): the positions A and B in hundredths, the
// other values unused.
QuillLtRecord LtRecord(const Security& s, uint32_t date, uint32_t time, const CMarket::Position& p) {
  auto r = Zeroed<QuillLtRecord>();
  r.m_header = HeaderOf(s, date, time);
  r.m_nValues[0] = p.a;
  r.m_nValues[1] = p.b;
  return r;
}

// The daily leader series reaches this many trading days back: each day
// ranks the whole market.
constexpr int kLeaderDays = 250;

// The valuation band of a day (Wav_GzPrice): a risk level 30 % above and a
// safety level 25 % below a slow mean of the close (an EMA of 120 days
// from the listing on), in the security's raw price unit.
constexpr double kValuationMeanDays = 120;

GzPriceRecord ValuationRecord(const Security& s, uint32_t date, double mean) {
  auto r = Zeroed<GzPriceRecord>();
  r.m_header = HeaderOf(s, date, 0);
  // Rounding happens in thousandths, before Raw cuts to the security's decimals: a mean of 10000
  // gives 13000 and 7500, which a security with two decimals stores as 1300 and 750.
  r.m_nPrice1 = Raw(s, int32_t(std::lround(mean * 1.3)));
  r.m_nPrice2 = Raw(s, int32_t(std::lround(mean * 0.75)));
  return r;
}

// The sprite signals (Wav_2ZN). For the three shapes (波段, 中线, 价值) a
// 5-bit status in bits 5-9, 10-14 and 15-19 of the bit field: bit 2 while
// the price stands at or above the shape's mean (red), bit 1 while it
// falls, bit 0 when the side turned (翻红 above, 翻绿 below); bits 20-22
// hold the days the short shape has stood on its side (at most 7). The
// first price is the close, the next three the means.
//
// A settled day measures its close against means of 10, 30 and 60 days
// (run from the listing, so that a day's record is the same whichever range
// asks for it) and turns against the day before. The open day's record
// moves with its minutes: the last price against the mean of the last 10,
// 30 and 60 minutes (the previous close standing for the minutes before
// the first), turned when the side differs from the side five minutes
// before, so that each shape turns both ways a few times a day.
constexpr double kSpriteLengths[3] = {10, 30, 60};
constexpr int kSpriteTurnMinutes = 5;

// Red, falling and turned together give 7; red alone gives 4. The callers shift the result to the
// shape's own five bits.
uint32_t SpriteStatus(bool red, bool falling, bool turned) {
  return (red ? 4u : 0u) | (falling ? 2u : 0u) | (turned ? 1u : 0u);
}
// Shape k starts at bit 5 + 5k and its red flag is bit 2 of that group, so the three flags sit at
// bits 7, 12 and 17.
bool SpriteRed(uint32_t bits, int shape) { return (bits >> (5 + 5 * shape) & 4u) != 0; }
uint32_t SpriteHeld(uint32_t bits) { return bits >> 20 & 7u; }
// A turn starts the count again at 0. The cap at 7 is what the three bits can hold; a larger count
// would spill into bit 23.
uint32_t NextHeld(uint32_t before, bool sameSide) { return sameSide ? std::min(before + 1, 7u) : 0u; }

// Makes one pass over the bars, carrying the three means and the previous day's bits along. The
// bars must run in date order from the listing: starting later would seed the means with another
// close and change all the records after it.
std::vector<Wav2ZnRecord> SpriteRecords(const Security& s, const std::vector<DailyBar>& bars) {
  std::vector<Wav2ZnRecord> out;
  out.reserve(bars.size());
  double means[3] = {0, 0, 0};
  uint32_t before = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const DailyBar& b = bars[i];
    const bool falling = i > 0 && b.close < bars[i - 1].close;
    auto r = Zeroed<Wav2ZnRecord>();
    r.m_header = HeaderOf(s, uint32_t(b.date), 0);
    uint32_t bits = 0;
    for (int k = 0; k < 3; ++k) {
      // An exponential mean with weight 2 / (n + 1), seeded with the first close. For the length
      // of 10, a mean of 1000 and a close of 1110 give 1000 + 110 * 2 / 11 = 1020. The seed equals
      // the close, so each shape begins on the red side.
      means[k] = i == 0 ? b.close : means[k] + (b.close - means[k]) * 2 / (kSpriteLengths[k] + 1);
      const bool red = b.close >= means[k];
      bits |= SpriteStatus(red, falling, i > 0 && red != SpriteRed(before, k)) << (5 + 5 * k);
      r.m_nPrices[k + 1] = Raw(s, int32_t(std::lround(means[k])));
    }
    // Reads the side of shape 0 back out of bits, so it has to come after the loop that sets it.
    // The first day has nothing to continue and holds 0.
    bits |= (i == 0 ? 0u : NextHeld(SpriteHeld(before), SpriteRed(bits, 0) == SpriteRed(before, 0))) << 20;
    r.m_dwBits = bits;
    r.m_nPrices[0] = Raw(s, b.close);
    before = bits;
    out.push_back(r);
  }
  return out;
}

// The open day's record at the session second, after the bits of the last
// settled day (none for a security listed that day).
Wav2ZnRecord OpenDaySpriteRecord(const Security& s, std::optional<uint32_t> settled, const DayPath& path, int second) {
  // Without a settled day, bits 5 to 19 are all set, so the three shapes count as red. That
  // matches the side on which SpriteRecords starts a new series.
  const uint32_t yesterday = settled ? *settled : 0x7FFFu << 5;
  const int traded = path.TicksBy(second);
  const int minute = second < 0 ? 0 : DayPath::MinuteOf(second);
  // The last price by the end of minute j (the previous close for 0).
  auto priceAt = [&](int j) -> int32_t {
    // minuteEnd holds the index one past the minute's last tick. Capping it at the ticks traded so
    // far keeps later trades of the minute under way out of the price; an end of 0 means no trade
    // yet and yields the reference price.
    const int end = j <= 0 ? 0 : std::min(path.minuteEnd[size_t(j)], traded);
    return end > 0 ? path.ticks[size_t(end - 1)].price : path.bar.refPrice;
  };
  auto meanAt = [&](int j, int shape) {
    // The window is cut at minute 0 and the divisor shrinks with it. In minute 3 the mean of
    // length 10 covers minutes 0 to 3, so it divides by four and the reference price counts once.
    const int first = std::max(0, j - int(kSpriteLengths[shape]) + 1);
    double sum = 0;
    for (int i = first; i <= j; ++i) sum += priceAt(i);
    return sum / (j - first + 1);
  };
  // At or before minute 0 there is no mean to compare with, so the side of the last settled day
  // stands in. In minute 4 the look back of five minutes lands at -1, and a turn is then measured
  // against that day.
  auto redAt = [&](int j, int shape) { return j <= 0 ? SpriteRed(yesterday, shape) : priceAt(j) >= meanAt(j, shape); };
  auto r = Zeroed<Wav2ZnRecord>();
  r.m_header = HeaderOf(s, uint32_t(path.bar.date), 0);
  const int32_t last = priceAt(minute);
  const bool falling = last < priceAt(minute - 1);
  uint32_t bits = 0;
  for (int k = 0; k < 3; ++k) {
    const bool red = redAt(minute, k);
    bits |= SpriteStatus(red, falling, red != redAt(minute - kSpriteTurnMinutes, k)) << (5 + 5 * k);
    r.m_nPrices[k + 1] = Raw(s, int32_t(std::lround(meanAt(minute, k))));
  }
  // The count continues from the settled day and not from an earlier minute, so it moves by at
  // most one however often the record is rebuilt during the day. A price that changes side sets it
  // to 0 until it returns.
  bits |= (!settled ? 0u : NextHeld(SpriteHeld(yesterday), SpriteRed(bits, 0) == SpriteRed(yesterday, 0))) << 20;
  r.m_dwBits = bits;
  r.m_nPrices[0] = Raw(s, last);
  return r;
}

QuillForecastRecord ForecastRecord(const Security& s, uint32_t date, uint32_t time, const market::FundFlow& f,
                                   const market::ShortForecast& ahead, int32_t last, int32_t refPrice) {
  auto r = Zeroed<QuillForecastRecord>();
  r.m_header = HeaderOf(s, date, time);
  const market::Forecast forecast = market::ForecastOf(f, ahead, last, refPrice);
  r.m_nPrice = Raw(s, forecast.price);
  std::copy(forecast.values.begin(), forecast.values.end(), r.m_nValues);
  return r;
}

// The minute curve of a day's path.
market::MinuteCurve CurveOf(const Security& s, const DayPath& path) {
  return market::MinuteCurve(s, path.bar, market::TradingCalendar::Get().IndexOf(path.bar.date));
}

// The forecast at a day's close: into the first minutes of the next day,
// known for the days before the open date only.
market::ShortForecast DayEndForecast(const Security& s, const std::vector<market::ExRights>& events, int openDate,
                                     const DailyBar& bar) {
  const market::TradingCalendar& cal = market::TradingCalendar::Get();
  const int next = cal.IndexOf(bar.date) + 1;
  // Gives the empty forecast when the day is not in the calendar, when the calendar ends after it,
  // or when the next trading day is the open date or later. The last day before the open date
  // therefore has none either, since its next day is still in progress.
  if (next <= 0 || cal.DateAt(next) == 0 || cal.DateAt(next) >= openDate) return {};
  const market::MinuteCurve curve(s, market::DailyBarAt(s, events, next), next);
  return market::ShortForecastAt(s, curve, 0, bar.close);
}

// The record of a minute's flow (the day's so far) of the sets made from
// it, with the short forecast from that minute; false for other ids.
bool PutFlowRecord(uint32_t dyn, const Security& s, uint32_t date, uint32_t time, const market::FundFlow& f,
                   const market::ShortForecast& ahead, double change, int32_t last, int32_t refPrice,
                   std::vector<uint8_t>& out) {
  // The callers rely on the flow being the total since the day's start, not that of one minute.
  // Sets in the same case share a record layout and differ in whether the caller passes a minute
  // or a whole day.
  switch (dyn) {
    case 103: case 104: Put(out, FlowRecord(s, date, time, f)); return true;
    case 128: case 129: Put(out, BehaviourRecord(s, date, time, f, change)); return true;
    case 130: case 134: Put(out, ForecastRecord(s, date, time, f, ahead, last, refPrice)); return true;
    default: return false;
  }
}

// The record of a day of the sets of one record a day (but the leader
// set's, which ranks the market).
void PutDayRecord(uint32_t dyn, const Security& s, const std::vector<market::ExRights>& events, int openDate,
                  const DailyBar& b, std::vector<uint8_t>& out) {
  // Day records carry the time 0. For the other sets the change is the close against the reference
  // price, so 1100 over 1000 gives 0.1; a reference price of 0 gives 0 instead of a division by
  // zero.
  if (dyn == 12)
    Put(out, KLineOf(s, uint32_t(b.date), 0, b.open, b.high, b.low, b.close, b.volume, b.amount));
  else
    PutFlowRecord(dyn, s, uint32_t(b.date), 0, market::DayFlowOf(s, b), DayEndForecast(s, events, openDate, b),
                  b.refPrice ? double(b.close) / b.refPrice - 1.0 : 0.0, b.close, b.refPrice, out);
}

// The day's minutes up to the second (the minute under way with what it
// traded so far), from the first trade on: the minute, its first and end
// tick, its last trade and the trade before the minute (null for none).
template <class Each>
void EachMinute(const DayPath& path, int second, Each&& each) {
  const int traded = path.TicksBy(second);
  const int minutes = second < 0 ? 0 : DayPath::MinuteOf(second);
  for (int m = 1; m <= minutes; ++m) {
    const int begin = m == 1 ? 0 : path.minuteEnd[size_t(m - 1)];
    // The cap limits the minute under way to the ticks traded so far. A later minute without
    // trades has begin equal to end, so its last trade is the one before the minute and the
    // differences the callers take come out as 0.
    const int end = std::min(path.minuteEnd[size_t(m)], traded);
    if (end <= 0) break;
    each(m, begin, end, path.ticks[size_t(end - 1)], begin > 0 ? &path.ticks[size_t(begin - 1)] : nullptr);
  }
}

// The flow of the day's minutes up to the second, minute by minute.
template <class Each>
void EachMinuteFlow(const Security& s, const DayPath& path, int second, Each&& each) {
  market::FundFlow total{};
  EachMinute(path, second, [&](int m, int, int, const Tick& last, const Tick* before) {
    // Ticks carry running totals, so the minute's own share is the difference to the last trade
    // before it, or the whole total in the first minute.
    const int64_t volume = last.cumVolume - (before ? before->cumVolume : 0);
    const int64_t amount = last.cumAmount - (before ? before->cumAmount : 0);
    const int32_t from = before ? before->price : path.bar.open;
    const double change = from ? double(last.price) / from - 1.0 : 0.0;
    // Hashing the date and the minute gives each minute its own variation and the same one on
    // every walk, so a list and a push of the same moment agree. total grows across the calls; the
    // callback sees the day up to that minute.
    market::AddFlow(total, market::FlowOf(volume, amount, change, market::Hash(s.key, uint64_t(path.bar.date), uint64_t(m))));
    const double dayChange = path.bar.refPrice ? double(last.price) / path.bar.refPrice - 1.0 : 0.0;
    each(m, total, dayChange, last.price);
  });
}

// The trades of each minute of the day's path up to the second, as
// Wav_Trans records numbered by minute: the minute's first and last clock,
// its close, its trade count (in 6 bits, at most 63) and direction (1 up,
// 2 down), trades, lots and net bought lots, then its volume and amount
// and the day's volume, amount and bought volume so far.
template <class Each>
void EachMinuteTrans(const Security& s, const DayPath& path, int second, Each&& each) {
  EachMinute(path, second, [&](int m, int begin, int end, const Tick& last, const Tick* before) {
    const int trades = std::max(0, end - begin);
    const int64_t volume = last.cumVolume - (before ? before->cumVolume : 0);
    const int64_t amount = last.cumAmount - (before ? before->cumAmount : 0);
    const int64_t bought = last.cumBuyVolume - (before ? before->cumBuyVolume : 0);
    const int32_t from = before ? before->price : path.bar.refPrice;
    auto r = Zeroed<WavTransRecord>();
    r.m_header = HeaderOf(s, uint32_t(path.bar.date), uint32_t(m));
    // A minute without trades has no tick of its own, so its first clock is the minute's start.
    r.m_dwTime1 = trades ? ClockOf(path.ticks[size_t(begin)].second) : ClockOf((m - 1) * 60);
    r.m_dwTime2 = ClockOf(m * 60);
    r.m_nRawPrice = Raw(s, last.price);
    const uint8_t direction = last.price > from ? 1 : last.price < from ? 2 : 0;
    // The direction sits in bits 6 and 7 above the capped count: 70 trades with a rising price
    // give 63 | 1 << 6 = 127. The uncapped count follows in m_dwValue1.
    r.m_bits = uint8_t(std::min(trades, 63) | direction << 6);
    r.m_dwValue1 = uint32_t(trades);
    r.m_dwValue2 = uint32_t(volume / 100);
    // Sold volume is what was not bought, so of 1000 traded with 700 bought the net is 700 - 300 =
    // 400, stored as 4 lots.
    r.m_nValue3 = int32_t((bought - (volume - bought)) / 100);
    r.m_nValues[0] = volume;
    r.m_nValues[1] = amount;
    r.m_nValues[2] = last.cumVolume;
    r.m_nValues[3] = last.cumAmount;
    r.m_nValues[4] = last.cumBuyVolume;
    each(m, r);
  });
}

// Bars of `minutes` minutes of a day's path, up to the second.
template <class Each>
void EachBar(const DayPath& path, int minutes, int second, Each&& each) {
  const int traded = path.TicksBy(second);
  const int started = second < 0 ? 0 : DayPath::MinuteOf(second);
  // Bars begin at minutes 1, 1 + minutes and so on. With 5 minutes and the clock in minute 7, the
  // bars are 1 to 5 and 6 to 10; the second holds the trades so far but is still reported with its
  // full end, second 600.
  for (int first = 1; first <= started; first += minutes) {
    const int last = std::min(market::kSessionMinutes, first + minutes - 1);
    const int begin = first == 1 ? 0 : path.minuteEnd[size_t(first - 1)];
    const int end = std::min(path.minuteEnd[size_t(last)], traded);
    if (end <= begin) break;
    int32_t high = path.ticks[size_t(begin)].price, low = high;
    for (int i = begin; i < end; ++i) {
      high = std::max(high, path.ticks[size_t(i)].price);
      low = std::min(low, path.ticks[size_t(i)].price);
    }
    const Tick& close = path.ticks[size_t(end - 1)];
    const Tick* before = begin > 0 ? &path.ticks[size_t(begin - 1)] : nullptr;
    each(last * 60, path.ticks[size_t(begin)].price, high, low, close.price,
         close.cumVolume - (before ? before->cumVolume : 0), close.cumAmount - (before ? before->cumAmount : 0));
  }
}

// One day from its start to its end: the range a request by id sends.
bool IsWholeDay(const SeriesQuery& q) {
  // An end at 15:00:00 or later counts as whole. An end time of 0 does not, although Resolve reads
  // it as the end of the day.
  return q.fromDate == q.toDate && mkt::IsValidDate(int(q.fromDate)) && q.fromTime == 0 &&
         (q.toTime == kNoEnd || q.toTime >= 150000);
}

void PutLevels(const Security& s, const std::array<market::Level, 10>& from, PriceLevel* to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = {Raw(s, from[i].price), from[i].volume};
}

}  // namespace

const std::vector<uint8_t>& CDataSets::Carried(uint32_t market) {
  if (market == kMarketWide) return kMarketWideSets;
  return market == market::kBoards ? kBoardSets : kExchangeSets;
}

bool CDataSets::HasList(uint8_t dynId) {
  // Sets 35 and 36 are in the exchange table but exist as pushes alone, so they are taken out
  // here.
  return dynId == kSimuKlineSet ||
         (dynId != 35 && dynId != 36 && std::binary_search(kExchangeSets.begin(), kExchangeSets.end(), dynId));
}

bool CDataSets::HasPush(uint8_t dynId) {
  switch (dynId) {
    case 13: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 27:
    case 35: case 36: case 37: case 38: case 74: case 82: case 83: case 103: case 109: case 128: case 130:
    case 131:
      return true;
    default:
      return false;
  }
}

bool CDataSets::IsEventStream(uint8_t dynId) { return dynId == 20 || dynId == 24 || dynId == 25; }
bool CDataSets::IsMarketWide(uint8_t dynId) { return dynId == 35 || dynId == 36; }
bool CDataSets::IsMarketWideKey(uint8_t dynId, uint32_t key) {
  if (IsMarketWide(dynId)) return true;
  // Position, fund-flow and fund-behaviour pushes for a whole market: the
  // key is the market's tag, never a security's id.
  return (dynId == 103 || dynId == 109 || dynId == 128) &&
         (key == market::kShanghai || key == market::kShenzhen || key == market::kBoards);
}

// False means that the set has no list form. A known set with nothing to give, an unknown stock
// included, returns true with no records, so callers can tell the two apart. recordSize is set
// before any of these returns and must match the record the set's branch puts out, because the
// counting and trimming below work in units of it.
bool CDataSets::List(const SeriesQuery& q, int second, SeriesRecords& out) const {
  out = SeriesRecords{};
  if (!HasList(q.dynId)) return false;
  out.recordSize = DecodedRecordSize(q.dynId);
  if (q.dynId == kSimuKlineSet) return ListMarketSeries(q, out);
  const Security* s = market_.ById(q.stkId);
  if (!s) return true;
  const int open = market_.OpenDate();
  const Span span = Resolve(q, *s, open);
  const uint32_t dyn = q.dynId;

  if (dyn == 133) {
    std::vector<PaidDataRecord> months = PaidDataRecords(market_, *s, span.fromDate, span.toDate);
    KeepCount(months, q.count);
    for (const PaidDataRecord& r : months) Put(out.bytes, r);
    return true;
  }

  if (dyn == 90) {
    // The mean runs over every day from the listing; the days asked for
    // take theirs.
    std::vector<DailyBar> all = market_.Days(*s, 0, span.toDate);
    std::vector<std::pair<int, double>> means;
    double mean = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      // The same smoothing as in SpriteRecords with weight 2 / 121. Days before fromDate still
      // feed the mean and are left out of the result, so a date's value does not depend on the
      // range asked for.
      mean = i == 0 ? all[i].close : mean + (all[i].close - mean) * 2 / (kValuationMeanDays + 1);
      if (all[i].date >= span.fromDate) means.emplace_back(all[i].date, mean);
    }
    KeepCount(means, q.count);
    for (const auto& [date, m] : means) Put(out.bytes, ValuationRecord(*s, uint32_t(date), m));
    return true;
  }

  if (dyn == 110) {
    std::vector<DailyBar> all = market_.Days(*s, 0, span.toDate);
    // The open day is taken out of the daily bars because its record is made from minutes below
    // and appended; otherwise it could appear twice.
    std::erase_if(all, [&](const DailyBar& b) { return b.date >= open; });
    std::vector<Wav2ZnRecord> records = SpriteRecords(*s, all);
    if (span.toDate >= open && market_.Today(*s, second))
      if (const DayPath* today = market_.Path(*s, open))
        records.push_back(OpenDaySpriteRecord(
            *s, records.empty() ? std::nullopt : std::optional<uint32_t>(records.back().m_dwBits), *today, second));
    // Filtering by date has to wait until the records exist, as each takes its means and its held
    // days from the ones before. It precedes KeepCount so that the count applies to the range
    // asked for.
    std::erase_if(records, [&](const Wav2ZnRecord& r) { return int(r.m_header.m_dwDate) < span.fromDate; });
    KeepCount(records, q.count);
    for (const Wav2ZnRecord& r : records) Put(out.bytes, r);
    return true;
  }

  // Sets of one record per day.
  if (dyn == 12 || dyn == 104 || dyn == 129 || dyn == 132 || dyn == 134) {
    // Negating in 64 bits and capping keeps the smallest int32_t from overflowing. For a count of
    // 0 or more the value goes unused.
    const int last = int(std::min<int64_t>(-int64_t(q.count), INT32_MAX));
    // A negative count reads back from toDate, without fromDate as a bound. Today's bar may then
    // be one too many, which KeepCount below cuts off at the old end.
    std::vector<DailyBar> bars =
        q.count < 0 ? market_.LastDays(*s, span.toDate, last) : market_.Days(*s, span.fromDate, span.toDate);
    if (span.toDate >= open && span.fromDate <= open)
      if (auto today = market_.Today(*s, second)) bars.push_back(*today);
    if (dyn == 132) {
      const market::TradingCalendar& cal = market::TradingCalendar::Get();
      // Stepping back 249 trading days from the open date gives 250 with that day included. The
      // maximum stops at the calendar's first day.
      const int first = cal.DateAt(std::max(0, cal.IndexOnOrBefore(open) - (kLeaderDays - 1)));
      std::erase_if(bars, [&](const DailyBar& b) { return b.date < first; });
    }
    KeepCount(bars, q.count);
    for (const DailyBar& b : bars) {
      if (dyn == 132)
        Put(out.bytes, LtRecord(*s, uint32_t(b.date), 0,
                                market_.PositionOf(*s, b.date, b.date == open ? DayPath::MinuteOf(std::max(second, 0))
                                                                             : market::kSessionMinutes)));
      else
        PutDayRecord(dyn, *s, market_.Events(*s), market_.OpenDate(), b, out.bytes);
    }
    return true;
  }

  if (dyn == 125) {
    std::vector<KeyFinanceRecord> reports = CompanyReports(*s, open);
    // The range applies to the quarter's end in the header, not to the publication; CompanyReports
    // has already dropped what was unpublished at the open date.
    std::erase_if(reports, [&](const KeyFinanceRecord& r) {
      return int(r.m_header.m_dwDate) < span.fromDate || int(r.m_header.m_dwDate) > span.toDate;
    });
    KeepCount(reports, q.count);
    for (const KeyFinanceRecord& r : reports) Put(out.bytes, r);
    return true;
  }

  if (dyn == 23) {
    std::vector<market::ExRights> events = market_.EventsUpTo(*s, span.toDate);
    std::erase_if(events, [&](const market::ExRights& e) { return e.date < span.fromDate; });
    KeepCount(events, q.count);
    for (const market::ExRights& e : events) {
      auto r = Zeroed<ExRightsRecord>();
      r.m_header = HeaderOf(*s, uint32_t(e.date), 0);
      r.m_dwExDate = uint32_t(e.date);
      // Adding 0.5 before the cast rounds to the nearest unit, so a factor of 1.5 becomes 15000
      // and 0.98766 becomes 9877.
      r.m_nSecondRatio = int64_t(e.factor * 10000.0 + 0.5);
      r.m_nFirstRatio = e.tradableAfter;
      r.m_flags[0] = e.dividend > 0;
      r.m_flags[1] = e.bonusPer10 > 0;
      r.m_nAmounts[0] = e.dividend;
      r.m_nAmounts[1] = e.bonusPer10;
      Put(out.bytes, r);
    }
    return true;
  }

  // Sets of one record: the state at the query's end (now for the open day);
  // a past day asked for whole (the form of a request by id, a replay)
  // gives the day's states.
  if (dyn == 18 || dyn == 19 || dyn == 82 || dyn == 83 || dyn == 21 || dyn == 22 || dyn == 37 || dyn == 38 ||
      dyn == 109) {
    // Set 109 is kept out and answers with its single record even when a whole past day is asked
    // for.
    if (IsWholeDay(q) && int(q.fromDate) < open && dyn != 109) {
      ListWholeDay(q.dynId, *s, int(q.fromDate), out);
      return true;
    }
    const int date = span.toDate;
    const int end = market::SessionSecondOf(int(span.toTime));
    // On the open day the state cannot lie ahead of the session, so the earlier of now and the
    // query's end counts. A second below 0 is passed on with the clock 0.
    const int at = date == open ? std::min(second, end) : end;
    std::vector<uint8_t> record;
    if (date <= open && market_.Path(*s, date) && PushAt(q.dynId, *s, date, at, at < 0 ? 0 : int(ClockOf(at)), record))
      out.bytes = std::move(record);
    return true;
  }

  // Intraday sets, day by day: backwards from the end for a negative
  // count, forwards otherwise, over at most kMaxIntradayDays days.
  const market::TradingCalendar& cal = market::TradingCalendar::Get();
  std::vector<int> days;
  // The day after the last trading day before fromDate is the first one inside the range. A start
  // on a Saturday finds Friday's index and moves on to the next trading day.
  const int first = cal.IndexOnOrBefore(span.fromDate - 1) + 1, last = cal.IndexOnOrBefore(span.toDate);
  if (q.count > 0)
    for (int i = first; i <= last && int(days.size()) < kMaxIntradayDays; ++i) days.push_back(cal.DateAt(i));
  else
    for (int i = last; i >= first && int(days.size()) < kMaxIntradayDays; --i) days.push_back(cal.DateAt(i));
  std::vector<std::vector<uint8_t>> perDay;
  size_t collected = 0;
  for (int date : days) {
    // Days are gathered whole, so the total may pass the count; the trimming after the loop takes
    // the surplus off.
    if (q.count < 0 && collected >= size_t(-int64_t(q.count))) break;
    const DayPath* path = market_.Path(*s, date);
    if (!path) continue;
    // The query's clock limits bind the first and last day alone. On the days between, -1 admits
    // everything from the start and the session's length everything to the end.
    const int lo = date == span.fromDate ? market::SessionSecondOf(int(span.fromTime)) : -1;
    int hi = date == span.toDate ? market::SessionSecondOf(int(span.toTime)) : market::kSessionSeconds;
    if (date == open) hi = std::min(hi, second);
    if (hi < 0) continue;
    std::vector<uint8_t> bytes;
    const uint32_t d = uint32_t(date);
    switch (dyn) {
      case 13:
      case 27: {
        const int traded = path->TicksBy(hi);
        for (int m = 1; m <= DayPath::MinuteOf(hi); ++m) {
          const int endTick = std::min(path->minuteEnd[size_t(m)], traded);
          // A minute belongs to the range when its closing second does. A minute without trades
          // repeats the last trade before it, because the end index then still points there.
          if (endTick <= 0 || m * 60 < lo) continue;
          const Tick& t = path->ticks[size_t(endTick - 1)];
          auto r = Zeroed<MinuteRecord>();
          r.m_header = HeaderOf(*s, d, ClockOf(m * 60));
          r.m_last = PvaOf(*s, t.price, t.cumVolume, t.cumAmount);
          Put(bytes, r);
        }
        break;
      }
      case 11:
      case 94:
        EachBar(*path, dyn == 11 ? 1 : 5, hi, [&](int endSecond, int32_t o, int32_t h, int32_t l, int32_t c,
                                                 int64_t v, int64_t a) {
          if (endSecond < lo) return;
          Put(bytes, KLineOf(*s, d, ClockOf(endSecond), o, h, l, c, v, a));
        });
        break;
      case 20:
      case 24:
      case 25: {
        const int traded = path->TicksBy(hi);
        // Counting the ticks up to the second before lo gives the index of the first one at lo or
        // later, so trades at exactly lo are included.
        for (int i = std::max(0, path->TicksBy(lo - 1)); i < traded; ++i) {
          std::vector<uint8_t> r;
          TickRecord(dyn, *s, *path, i, r);
          bytes.insert(bytes.end(), r.begin(), r.end());
        }
        break;
      }
      case 103:
      case 128:
      case 130:
      case 131:
        // The curve is built once per day in the capture and then serves each minute's forecast.
        // The walk starts at the first minute even when lo is later, since the flow is a running
        // total.
        EachMinuteFlow(*s, *path, hi, [&, curve = CurveOf(*s, *path)](int m, const market::FundFlow& f, double change,
                                                                       int32_t price) {
          if (m * 60 < lo) return;
          if (dyn == 131) Put(bytes, LtRecord(*s, d, ClockOf(m * 60), market_.PositionOf(*s, date, m)));
          else
            PutFlowRecord(dyn, *s, d, ClockOf(m * 60), f, market::ShortForecastAt(*s, curve, m, price), change, price,
                          path->bar.refPrice, bytes);
        });
        break;
      case 74:
        EachMinuteTrans(*s, *path, hi, [&](int m, const WavTransRecord& r) {
          if (m * 60 >= lo) Put(bytes, r);
        });
        break;
      default:
        break;
    }
    collected += bytes.size() / out.recordSize;
    perDay.push_back(std::move(bytes));
  }
  // Days were gathered newest first unless the count was positive; turning them round puts the
  // output in time order, while the records inside a day already are.
  if (q.count <= 0) std::reverse(perDay.begin(), perDay.end());
  for (const auto& b : perDay) out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  if (q.count != 0) {
    const size_t n = out.Count();
    // Trims in whole records. If each day gives 240 and the count is -300, two days are gathered,
    // 480 records, and the oldest 180 are erased. The 64-bit value keeps std::abs valid for the
    // smallest int32_t.
    const size_t keep = size_t(std::min<int64_t>(std::abs(int64_t(q.count)), int64_t(n)));
    if (q.count < 0) out.bytes.erase(out.bytes.begin(), out.bytes.begin() + ptrdiff_t((n - keep) * out.recordSize));
    else out.bytes.resize(keep * out.recordSize);
  }
  return true;
}

// Covers the daily sets that need neither the market's ranking nor a count; nullopt tells the
// caller to use List. The plan holds its own copy of the security and today's bar, so MakeDays
// works from the plan without asking the market again.
std::optional<DayPlan> CDataSets::PlanDays(const SeriesQuery& q, int second) const {
  const uint32_t dyn = q.dynId;
  if ((dyn != 12 && dyn != 104 && dyn != 129 && dyn != 134) || q.count != 0 || !HasList(q.dynId)) return std::nullopt;
  const Security* s = market_.ById(q.stkId);
  if (!s) return std::nullopt;
  const int open = market_.OpenDate();
  const Span span = Resolve(q, *s, open);
  DayPlan plan;
  plan.dynId = q.dynId;
  plan.recordSize = DecodedRecordSize(q.dynId);
  plan.security = *s;
  plan.events = market_.Events(*s);
  plan.openDate = open;
  std::tie(plan.first, plan.last) = market_.DayIndexes(*s, span.fromDate, span.toDate);
  if (span.toDate >= open && span.fromDate <= open) plan.today = market_.Today(*s, second);
  return plan;
}

void CDataSets::MakeDays(const DayPlan& plan, size_t from, size_t count, std::vector<uint8_t>& out) {
  // Both indexes are inclusive, hence the + 1; an empty range has last below first and gives 0.
  const size_t complete = size_t(std::max(0, plan.last - plan.first + 1));
  if (from < complete && count > 0) {
    // from counts within the plan and first turns it into a calendar index. With first 1000, 120
    // complete days, from 100 and count 50, the bars run from 1100 to 1119.
    const int last = int(std::min(complete, from + count)) - 1 + plan.first;
    for (const DailyBar& b : market::DailyBarsBetween(plan.security, plan.events, plan.first + int(from), last))
      PutDayRecord(plan.dynId, plan.security, plan.events, plan.openDate, b, out);
  }
  // Today takes the position right after the complete days, so in that example it is number 120
  // and falls into the chunk from 100 to 149. Chunks that follow each other without overlap
  // therefore emit it once and last.
  if (plan.today && from <= complete && from + count > complete) PutDayRecord(plan.dynId, plan.security, plan.events, plan.openDate, *plan.today, out);
}

bool CDataSets::ListMarketSeries(const SeriesQuery& q, SeriesRecords& out) const {
  const int open = market_.OpenDate();
  const int from = int(q.fromDate), to = int(q.toDate);
  const int fromDate = q.fromDate == kNoEnd || !mkt::IsValidDate(from) ? 0 : from;
  // The same date rules as in Resolve, but a series has no listing date to raise the start to. An
  // id that matches no series leaves the output empty.
  const int toDate = q.toDate == 0 || q.toDate == kNoEnd || !mkt::IsValidDate(to) || to > open ? open : to;
  for (const MarketSeries& series : MarketSeriesOf(market_)) {
    if (series.stkId != q.stkId) continue;
    std::vector<SimuKlineRecord> days = MarketSeriesRecords(market_, series, fromDate, toDate);
    KeepCount(days, q.count);
    for (const SimuKlineRecord& r : days) Put(out.bytes, r);
  }
  return true;
}

void CDataSets::TickRecord(uint8_t dynId, const Security& s, const DayPath& path, int index,
                           std::vector<uint8_t>& out) const {
  const Tick& t = path.ticks[size_t(index)];
  const uint32_t date = uint32_t(path.bar.date);
  out.clear();
  if (dynId == 20) {
    auto r = Zeroed<TickTradeRecord>();
    // In set 20 the header's time field holds the trade's number in the day, counted from 1, and
    // the clock goes into m_dwTradeTime. The report sets keep the clock in the header.
    r.m_header = HeaderOf(s, date, uint32_t(index + 1));
    r.m_dwTradeTime = ClockOf(t.second);
    r.m_nPrice = Raw(s, t.price);
    r.m_nVolume = t.volume;
    r.m_nDirection = t.direction == 2 ? 12 : t.direction == 1 ? 11 : 10;
    Put(out, r);
    return;
  }
  auto r = Zeroed<ReportRecord>();
  r.m_header = HeaderOf(s, date, ClockOf(t.second));
  r.m_last = PvaOf(s, t.price, t.cumVolume, t.cumAmount);
  r.m_nDirection = t.direction;
  r.m_nQuantity = t.volume;
  Put(out, r);
}

// The quote sets give the state after every second in which the stock
// traded, from the opening call on; the queue sets the queue of their side
// whenever it changed.
void CDataSets::ListWholeDay(uint8_t dynId, const Security& s, int date, SeriesRecords& out) const {
  const DayPath* path = market_.Path(s, date);
  if (!path) return;
  const bool queue = dynId == 21 || dynId == 22 || dynId == 37 || dynId == 38;
  const int side = dynId == 22 || dynId == 38 ? 1 : 2;
  market::OrderQueue last;
  std::vector<uint8_t> record;
  for (size_t i = 0; i < path->ticks.size(); ++i) {
    const int second = path->ticks[i].second;
    // Several trades may share a second; the state is emitted after the last of them, so each
    // second appears once.
    if (i + 1 < path->ticks.size() && path->ticks[i + 1].second == second) continue;
    if (queue) {
      const Snapshot n = market::SnapshotOf(*path, second);
      const market::OrderQueue q = market::QueueOf(s, n, market::BookOf(s, n), side);
      // Price, order count and volumes all have to match for a queue to count as unchanged. last
      // moves on before PushAt runs, so the comparison is with the previous distinct queue.
      if (q.price == last.price && q.orders == last.orders && q.volumes == last.volumes) continue;
      last = q;
    }
    if (PushAt(dynId, s, date, second, int(ClockOf(second)), record))
      out.bytes.insert(out.bytes.end(), record.begin(), record.end());
  }
}

int CDataSets::EventsBy(uint8_t dynId, const Security& s, int second) const {
  if (!IsEventStream(dynId)) return 0;
  const DayPath* path = market_.Path(s, market_.OpenDate());
  // The count is also the bound that Push checks its index against: after EventsBy returns 5, the
  // indexes 0 to 4 can be sent.
  return path ? path->TicksBy(second) : 0;
}

bool CDataSets::Push(uint8_t dynId, const Security& s, int second, int clock, std::vector<uint8_t>& record,
                     int index) const {
  const int open = market_.OpenDate();
  if (IsEventStream(dynId)) {
    const DayPath* path = market_.Path(s, open);
    // An event that has not happened by this second is refused, as is a negative index. The state
    // sets ignore the index and go through PushAt.
    if (!path || index < 0 || index >= path->TicksBy(second)) return false;
    TickRecord(dynId, s, *path, index, record);
    return true;
  }
  return PushAt(dynId, s, open, second, clock, record);
}

std::optional<uint32_t> CDataSets::SettledSpriteBits(const Security& s, int date) const {
  // The stock id fills the upper 32 bits and the date the lower, so no two pairs share a key.
  const uint64_t key = uint64_t(s.stkId) << 32 | uint32_t(date);
  {
    // The lock covers the lookup and the insertion but not the work between them, so a long
    // history does not hold up other threads. Two threads may compute the same key; emplace keeps
    // the first result. A stock without earlier days is cached as nullopt too.
    std::lock_guard lock(spriteMu_);
    if (auto it = settledSprite_.find(key); it != settledSprite_.end()) return it->second;
  }
  std::vector<DailyBar> before = market_.Days(s, 0, date);
  // The day itself must not count as settled, since its own record is compared with the day before
  // it.
  std::erase_if(before, [&](const DailyBar& b) { return b.date >= date; });
  const std::vector<Wav2ZnRecord> settled = SpriteRecords(s, before);
  const std::optional<uint32_t> bits =
      settled.empty() ? std::nullopt : std::optional<uint32_t>(settled.back().m_dwBits);
  std::lock_guard lock(spriteMu_);
  settledSprite_.emplace(key, bits);
  return bits;
}

bool CDataSets::PushAt(uint8_t dynId, const Security& s, int date, int second, int clock,
                       std::vector<uint8_t>& record) const {
  // Emptied before any return, so a false result leaves no bytes of an earlier call in a reused
  // buffer.
  record.clear();
  const DayPath* path = market_.Path(s, date);
  if (!path) return false;
  const Snapshot n = market::SnapshotOf(*path, second);
  const uint32_t d = uint32_t(date);
  const uint32_t time = uint32_t(clock);
  switch (dynId) {
    case 18:
    case 19: {
      auto r = Zeroed<IndexQuoteRecord>();
      r.m_header = HeaderOf(s, d, time);
      r.m_ohl = OhlOf(s, n);
      r.m_last = PvaOf(s, n.last, n.volume, n.amount);
      r.m_stats.m_nValue1 = n.buyVolume;
      r.m_stats.m_nValue2 = n.volume - n.buyVolume;
      // The rising, unchanged and falling counts are filled for index-like securities on the open
      // date; in other records they stay 0.
      if (s.IsIndexLike() && date == market_.OpenDate()) {
        const CMarket::Breadth b = market_.BreadthOf(s, second);
        r.m_stats.m_nCounts[0] = int32_t(b.rising);
        r.m_stats.m_nCounts[1] = int32_t(b.unchanged);
        r.m_stats.m_nCounts[2] = int32_t(b.falling);
      }
      Put(record, r);
      return true;
    }
    case 82:
    case 83: {
      const market::Book book = market::BookOf(s, n);
      if (dynId == 83) {
        auto r = Zeroed<StkL1Record>();
        r.m_header = HeaderOf(s, d, time);
        r.m_ohl = OhlOf(s, n);
        r.m_last = PvaOf(s, n.last, n.volume, n.amount);
        r.m_nQuantityA = n.trades;
        r.m_nQuantityB = n.lastVolume;
        PutLevels(s, book.bids, r.m_buy, 5);
        PutLevels(s, book.asks, r.m_sell, 5);
        Put(record, r);
        return true;
      }
      auto r = Zeroed<L2QuoteRecord>();
      r.m_header = HeaderOf(s, d, time);
      r.m_ohl = OhlOf(s, n);
      r.m_last = PvaOf(s, n.last, n.volume, n.amount);
      r.m_stats.m_nQuantityA = n.trades;
      for (size_t i = 0; i < 10; ++i) {
        r.m_stats.m_nValue1 += book.bids[i].volume;
        r.m_stats.m_nValue2 += book.asks[i].volume;
      }
      // The order counts are derived from the summed volumes at one per 3000, so 90000 gives 30.
      // The sums must therefore be complete before this line.
      r.m_stats.m_nCount1 = int32_t(r.m_stats.m_nValue1 / 3000);
      r.m_stats.m_nCount2 = int32_t(r.m_stats.m_nValue2 / 3000);
      r.m_nQuantityB = n.lastVolume;
      PutLevels(s, book.bids, r.m_buy, 10);
      PutLevels(s, book.asks, r.m_sell, 10);
      Put(record, r);
      return true;
    }
    case 13:
    case 27: {
      if (n.trades == 0) return false;
      auto r = Zeroed<MinuteRecord>();
      // Stamped with the end of the minute and not with the clock passed in, as in the list form,
      // so pushes within one minute carry the same time as the listed record.
      r.m_header = HeaderOf(s, d, ClockOf(DayPath::MinuteOf(second) * 60));
      r.m_last = PvaOf(s, n.last, n.volume, n.amount);
      Put(record, r);
      return true;
    }
    case 21:
    case 22:
    case 37:
    case 38: {
      const int side = dynId == 22 || dynId == 38 ? 1 : 2;
      const market::OrderQueue q = market::QueueOf(s, n, market::BookOf(s, n), side);
      // With no price on this side there is no queue to send.
      if (!q.price) return false;
      if (dynId == 21 || dynId == 22) {
        auto r = Zeroed<OrderQueueRecord>();
        r.m_header = HeaderOf(s, d, time);
        r.m_nOrders = q.orders;
        r.m_nPrice = Raw(s, q.price);
        r.m_nListed = int32_t(q.volumes.size());
        for (size_t i = 0; i < q.volumes.size(); ++i) r.m_nVolumes[i] = q.volumes[i];
        Put(record, r);
        return true;
      }
      // The whole queue as operations: clear, set the level, append each
      // order.
      auto r = Zeroed<OrderQueueExRecord>();
      r.m_header = HeaderOf(s, d, time);
      r.m_nSequence = std::max(1, n.trades);
      // One operation for the level and one for each order. Three orders give 4, and the flags
      // become 1 | 4 << 1 = 9.
      const uint32_t ops = uint32_t(1 + q.volumes.size());
      r.m_wFlags = uint16_t(1u | (ops << 1));
      // The order count starts at bit 12, which leaves it 20 bits; without the cap a larger count
      // would lose its top bits in the shift.
      r.m_ops[0].m_dwWord = kOqOpSetLevel | (uint32_t(std::min(q.orders, 0xFFFFF)) << 12);
      r.m_ops[0].m_nPrice = Raw(s, q.price);
      for (size_t i = 0; i < q.volumes.size(); ++i) {
        r.m_ops[i + 1].m_dwWord = kOqOpAppend;
        r.m_ops[i + 1].m_nPrice = Raw(s, q.price);
        r.m_ops[i + 1].m_nVolume = q.volumes[i];
      }
      Put(record, r);
      return true;
    }
    case 35:
    case 36: {
      if (n.trades == 0) return false;
      auto r = Zeroed<SortRecord>();
      r.m_header = HeaderOf(s, d, time);
      r.m_nPrice = Raw(s, n.last);
      r.m_nVolume = n.volume;
      r.m_nAmount = n.amount;
      r.m_nRising = Raw(s, n.high);
      r.m_nFalling = Raw(s, n.low);
      const int minute = DayPath::MinuteOf(std::max(second, 0));
      const int traded = path->TicksBy(second);
      for (int k = 0; k < 5; ++k) {
        const int m = minute - k;
        // Slot 0 is the minute under way and slots 1 to 4 the ones before it. In minute 2 the last
        // three slots fall before the session's first minute and stay 0.
        const int end = m >= 1 ? std::min(path->minuteEnd[size_t(m)], traded) : 0;
        r.m_nRecent[k] = end > 0 ? Raw(s, path->ticks[size_t(end - 1)].price) : 0;
      }
      r.m_nValue1 = n.buyVolume;
      r.m_nValue2 = n.volume - n.buyVolume;
      Put(record, r);
      return true;
    }
    case 103:
    case 128:
    case 130:
    case 131: {
      bool any = false;
      EachMinuteFlow(s, *path, second, [&](int m, const market::FundFlow& f, double change, int32_t price) {
        // The walk has to pass through the earlier minutes to build up the flow, but one record is
        // wanted, that of the minute under way. Before the session the callback does not run and
        // any stays false.
        if (m != DayPath::MinuteOf(second)) return;
        if (dynId == 131) {
          Put(record, LtRecord(s, d, ClockOf(m * 60), market_.PositionOf(s, date, m)));
          any = true;
        } else {
          any = PutFlowRecord(dynId, s, d, ClockOf(m * 60), f, market::ShortForecastAt(s, CurveOf(s, *path), m, price),
                              change, price, path->bar.refPrice, record);
        }
      });
      return any;
    }
    case 109: {
      // The day's record as it stands at the second.
      if (n.trades == 0) return false;
      Wav2ZnRecord r = OpenDaySpriteRecord(s, SettledSpriteBits(s, date), *path, second);
      // OpenDaySpriteRecord leaves the time at 0, as the daily list needs it; a record at a given
      // second gets its clock here.
      r.m_header.m_dwTime = time;
      Put(record, r);
      return true;
    }
    case 74: {
      EachMinuteTrans(s, *path, second, [&](int m, const WavTransRecord& r) {
        if (m == DayPath::MinuteOf(second)) Put(record, r);
      });
      // An empty record shows that the minute under way was not reached, for example before the
      // session.
      return !record.empty();
    }
    default:
      return false;
  }
}

}  // namespace quill::quoteserver
