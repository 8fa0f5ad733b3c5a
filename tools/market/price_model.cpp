#include "price_model.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "market_calendar.h"
#include "noise.h"

namespace quill::market {

namespace {

enum Stream : uint64_t {
  kLevel = 1,
  kEvents,
  kOpenGap,
  kRange,
  kVolume,
  kAnchors,
  kMinuteNoise,
  kMinuteWeights,
  kTickCount,
  kBookVolumes,
  kBookGaps,
  kQueue,
  kFlow,
  kLimitDays,
  kLimitSeal,
};

constexpr int kOctaves = 10;
// Trading days over which the price grows into an event's factor.
constexpr int kRampDays = 250;

int32_t RoundTo(double mills, int32_t tick) {
  const double t = double(tick);
  return int32_t(std::max(1.0, std::round(mills / t)) * t);
}

// The log level of the price: a sum of smooth noise at periods of 2 to
// 1024 days, scaled like a random walk. Each octave's daily slope is
// bounded, which keeps the daily move under the 10% limit.
double LogLevel(const Security& s, int dayIndex) {
  double sum = std::log(s.baseLevel * 1000.0);
  for (int k = 1; k <= kOctaves; ++k) {
    const double period = double(1 << k);
    sum += s.volatility * std::sqrt(period) * ValueNoise(Hash(s.key, kLevel, uint64_t(k)), dayIndex / period);
  }
  return sum;
}

const ExRights* EventOn(const std::vector<ExRights>& events, int date) {
  for (const ExRights& e : events)
    if (e.date == date) return &e;
  return nullptr;
}

// The log of the raw close without limit days: the level and the ramps
// into the coming ex-rights events.
double SmoothLog(const Security& s, const std::vector<ExRights>& events, int dayIndex) {
  double log = LogLevel(s, dayIndex);
  for (const ExRights& e : events) {
    if (e.dayIndex <= dayIndex) continue;
    if (e.dayIndex - kRampDays >= dayIndex) break;
    log += std::log(e.factor) * double(dayIndex - (e.dayIndex - kRampDays)) / kRampDays;
  }
  return log;
}

// Limit days: now and then news drives a share to its limit price at the
// close, up three times for two down, and the price gives the jump back over
// the following kLimitFade days. A share's days are cut into stretches of
// kLimitStretch; three stretches in four hold one limit day, early enough
// that its fade ends inside the stretch, so fades never overlap and the
// day before a limit day is always a plain one.
constexpr int kLimitStretch = 50;
constexpr int kLimitFade = 30;

struct LimitDay {
  int dayIndex = -1;
  bool up = false;
};

// The limit day whose fade covers the day, if any.
LimitDay LimitDayCovering(const Security& s, const std::vector<ExRights>& events, int dayIndex) {
  if (s.kind != SecurityKind::kAShare && s.kind != SecurityKind::kBShare) return {};
  // Each share's stretches begin on a day of its own.
  const int phase = int(Below(Hash(s.key, kLimitDays), kLimitStretch));
  const int shifted = dayIndex + phase;
  const int stretch = (shifted >= 0 ? shifted : shifted - kLimitStretch + 1) / kLimitStretch;
  const uint64_t h = Hash(s.key, kLimitDays, uint64_t(int64_t(stretch)));
  if (Below(h, 4) == 0) return {};
  LimitDay d;
  d.dayIndex = stretch * kLimitStretch - phase + int(Below(Mix64(h), kLimitStretch - kLimitFade));
  d.up = Below(Mix64(h ^ 1), 5) >= 2;
  if (dayIndex < d.dayIndex || dayIndex >= d.dayIndex + kLimitFade) return {};
  const int date = TradingCalendar::Get().DateAt(d.dayIndex);
  // Not on the first day of trading nor on an ex-rights day, whose
  // reference price is not the close before.
  if (date <= s.listDate || EventOn(events, date)) return {};
  return d;
}

double RawClose(const Security& s, const std::vector<ExRights>& events, int dayIndex) {
  double log = SmoothLog(s, events, dayIndex);
  const LimitDay limit = LimitDayCovering(s, events, dayIndex);
  if (limit.dayIndex >= 0) {
    // The jump takes the limit day's close from the plain close before it
    // to exactly its limit price; the fade's days ask for the same jump
    // one after the other.
    struct Jump {
      uint64_t key = 0;
      int dayIndex = -1;
      size_t events = 0;
      double log = 0;
    };
    thread_local Jump last;
    if (last.key != s.key || last.dayIndex != limit.dayIndex || last.events != events.size()) {
      const int32_t ref = RoundTo(std::exp(SmoothLog(s, events, limit.dayIndex - 1)), s.Tick());
      const int32_t to = limit.up ? LimitUp(s, ref) : LimitDown(s, ref);
      last = {s.key, limit.dayIndex, events.size(), std::log(double(to)) - SmoothLog(s, events, limit.dayIndex)};
    }
    log += last.log * (1.0 - double(dayIndex - limit.dayIndex) / kLimitFade);
  }
  return std::exp(log);
}

bool IsSpecialTreatment(const Security& s) {
  return s.name.rfind("ST", 0) == 0 || s.name.rfind("*ST", 0) == 0;
}

// Splits `total` whole units into n parts that follow the weights, each at
// least `least` (total >= least * n): the cumulative form keeps the sum
// exact.
void Apportion(int64_t total, const int64_t* weights, size_t n, int64_t least, int64_t* out) {
  int64_t w = 0;
  for (size_t i = 0; i < n; ++i) w += weights[i];
  const int64_t spare = std::max<int64_t>(0, total - least * int64_t(n));
  // 64 bits hold spare * w for every volume of the market; wider only when not.
  const bool narrow = w == 0 || spare <= INT64_MAX / w;
  int64_t acc = 0, prev = 0;
  for (size_t i = 0; i < n; ++i) {
    acc += weights[i];
    const int64_t share = w == 0 ? 0 : narrow ? spare * acc / w : int64_t((__int128)spare * acc / w);
    const int64_t cum = least * int64_t(i + 1) + share;
    out[i] = cum - prev;
    prev = cum;
  }
}

}  // namespace

std::vector<ExRights> ExRightsEvents(const Security& s) {
  std::vector<ExRights> events;
  if (s.kind != SecurityKind::kAShare && s.kind != SecurityKind::kBShare && s.kind != SecurityKind::kFund)
    return events;
  const TradingCalendar& cal = TradingCalendar::Get();
  static const int32_t kBonus[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 10};
  for (int y = s.listDate / 10000 + 1; y <= 2037; ++y) {
    const uint64_t h = Hash(s.key, kEvents, uint64_t(y));
    if (Below(h, 100) >= 55) continue;
    ExRights e;
    const int month = 6 + int(Below(Mix64(h), 2));
    const int day = 1 + int(Below(Mix64(h ^ 1), 28));
    e.date = cal.Next(y * 10000 + month * 100 + day - 1);
    e.dayIndex = cal.IndexOf(e.date);
    if (e.dayIndex < 0) continue;
    e.bonusPer10 = s.kind == SecurityKind::kFund ? 0 : kBonus[Below(Mix64(h ^ 2), 13)];
    const double yield = 0.004 + 0.026 * Unit(Mix64(h ^ 3));
    e.factor = (1.0 + e.bonusPer10 / 10.0) / (1.0 - yield);
    events.push_back(e);
  }
  // The dividend is what the close before the event loses beyond the bonus.
  int64_t tradable = s.tradableShares;
  for (ExRights& e : events) {
    const double prevClose = RawClose(s, events, e.dayIndex - 1);
    const double ref = prevClose / e.factor;
    e.dividend = int32_t(std::max(0.0, std::round(prevClose - ref * (1.0 + e.bonusPer10 / 10.0))));
    tradable += tradable * e.bonusPer10 / 10;
    e.tradableAfter = tradable / 100 * 100;
  }
  return events;
}

int64_t TradableSharesOn(const Security& s, const std::vector<ExRights>& events, int date) {
  int64_t shares = s.tradableShares;
  for (const ExRights& e : events)
    if (e.date <= date) shares = e.tradableAfter;
  return shares;
}

int64_t TotalSharesOn(const Security& s, const std::vector<ExRights>& events, int date) {
  if (s.tradableShares <= 0) return s.totalShares;
  const double grown = double(TradableSharesOn(s, events, date)) / double(s.tradableShares);
  return int64_t(double(s.totalShares) * grown) / 100 * 100;
}

int32_t LimitUp(const Security& s, int32_t ref) {
  if (s.IsIndexLike()) return 0;
  const double pct = IsSpecialTreatment(s) ? 0.05 : 0.10;
  return int32_t(std::floor(ref * (1 + pct) / s.Tick() + 0.5) * s.Tick());
}

int32_t LimitDown(const Security& s, int32_t ref) {
  if (s.IsIndexLike()) return 0;
  const double pct = IsSpecialTreatment(s) ? 0.05 : 0.10;
  return int32_t(std::floor(ref * (1 - pct) / s.Tick() + 0.5) * s.Tick());
}

namespace {

// The bar of a day from the raw closes of the day before and of the day.
DailyBar BarFrom(const Security& s, const std::vector<ExRights>& events, int dayIndex, double prev, double raw) {
  const TradingCalendar& cal = TradingCalendar::Get();
  const int32_t tick = s.Tick();
  DailyBar b;
  b.date = cal.DateAt(dayIndex);
  const ExRights* ev = EventOn(events, b.date);
  const double ref = ev ? prev / ev->factor : prev;
  b.prevClose = RoundTo(prev, tick);
  b.refPrice = RoundTo(ref, tick);
  // A tenth either side; a share's band always takes in its limit prices,
  // where its limit days close.
  double lo = ref * 0.9, hi = ref * 1.1;
  if (const int32_t up = LimitUp(s, b.refPrice)) {
    hi = std::max(hi, double(up));
    lo = std::min(lo, double(LimitDown(s, b.refPrice)));
  }
  const double close = std::clamp(raw, lo, hi);
  const double open = std::clamp(ref * (1.0 + 0.006 * Signed(Hash(s.key, kOpenGap, uint64_t(dayIndex)))), lo, hi);
  const uint64_t r = Hash(s.key, kRange, uint64_t(dayIndex));
  const double up = Unit(r), down = Unit(Mix64(r));
  b.open = RoundTo(open, tick);
  b.close = RoundTo(close, tick);
  b.high = std::max({RoundTo(std::min(hi, std::max(open, close) + ref * 0.02 * up * up), tick), b.open, b.close});
  b.low = std::min({RoundTo(std::max(lo, std::min(open, close) - ref * 0.02 * down * down), tick), b.open, b.close});
  // No share trades beyond its limit prices.
  if (const int32_t limitUp = LimitUp(s, b.refPrice)) {
    b.high = std::min(b.high, std::max(limitUp, b.close));
    b.low = std::max(b.low, std::min(LimitDown(s, b.refPrice), b.close));
  }
  const double move = std::fabs(close / ref - 1.0);
  const double shares = s.IsIndexLike() ? double(s.tradableShares) : double(TradableSharesOn(s, events, b.date));
  const double lots =
      shares * s.turnover * (0.6 + 0.8 * Unit(Hash(s.key, kVolume, uint64_t(dayIndex)))) * (1.0 + 6.0 * move) / 100.0;
  b.volume = std::max<int64_t>(int64_t(lots), 300) * 100;
  // An index trades the shares of its market at their prices, not its own.
  const double price = s.IsIndexLike() ? 9.0 * std::pow(raw / (s.baseLevel * 1000.0), 0.4)
                                       : (b.open + b.high + b.low + b.close) / 4000.0;
  b.amount = int64_t(double(b.volume) * price);
  return b;
}

}  // namespace

DailyBar DailyBarAt(const Security& s, const std::vector<ExRights>& events, int dayIndex) {
  return BarFrom(s, events, dayIndex, RawClose(s, events, dayIndex - 1), RawClose(s, events, dayIndex));
}

std::vector<DailyBar> DailyBarsBetween(const Security& s, const std::vector<ExRights>& events, int firstIndex,
                                       int lastIndex) {
  std::vector<DailyBar> out;
  if (lastIndex < firstIndex) return out;
  out.reserve(size_t(lastIndex - firstIndex + 1));
  double prev = RawClose(s, events, firstIndex - 1);
  for (int i = firstIndex; i <= lastIndex; ++i) {
    const double raw = RawClose(s, events, i);
    out.push_back(BarFrom(s, events, i, prev, raw));
    prev = raw;
  }
  return out;
}

int DayPath::MinuteOf(int second) { return std::clamp((second + 59) / 60, 1, kSessionMinutes); }

int DayPath::TicksBy(int second) const {
  if (second < 0) return 0;
  return int(std::upper_bound(ticks.begin(), ticks.end(), second,
                              [](int s, const Tick& t) { return s < t.second; }) -
             ticks.begin());
}

// Minute closes: straight lines through the open, the day's two extremes
// and the close, with bounded noise that fades at those four points.
MinuteCurve::MinuteCurve(const Security& s, const DailyBar& b, int dayIndex) {
  const uint64_t day = uint64_t(dayIndex);
  const uint64_t a = Hash(s.key, kAnchors, day);
  int ta = 1 + int(Below(a, kSessionMinutes - 1)), tb = 1 + int(Below(Mix64(a), kSessionMinutes - 2));
  if (tb >= ta) ++tb;
  const bool highFirst = (Mix64(a ^ 1) & 1) != 0;
  double xa = highFirst ? b.high : b.low, xb = highFirst ? b.low : b.high;
  if (ta > tb) std::swap(xa, xb), std::swap(ta, tb);
  // A share that closes at its limit price climbs there from its other
  // extreme and holds, but for short breaks, to the close (see SealedAt).
  const int32_t limitUp = LimitUp(s, b.refPrice);
  const bool heldUp = limitUp && b.close == limitUp && b.high == b.close;
  const bool heldDown = limitUp && b.close == LimitDown(s, b.refPrice) && b.low == b.close;
  held_ = kSessionMinutes + 1;
  if (heldUp || heldDown) {
    // The first touch comes at any minute, more often early, when the news
    // of the night before is fresh; the other extreme comes before it.
    const uint64_t seal = Hash(s.key, kLimitSeal, day);
    const double u = Unit(seal);
    tb = 2 + int(u * u * (kSessionMinutes - 3));
    ta = 1 + int(Below(Mix64(seal), uint32_t(tb - 1)));
    xa = heldUp ? b.low : b.high;
    xb = b.close;
    held_ = tb;
    // The limit breaks now and then: a sudden fall, and the price comes
    // back to it in a few minutes: after the first touch and after each break the limit
    // holds 15 to 20 minutes, then it breaks for 5 to 14 minutes, 1 to 3
    // percent deep, until the close.
    breakSign_ = heldUp ? -1 : 1;
    for (int from = tb;;) {
      const uint64_t h = Hash(seal, uint64_t(from));
      const int start = from + 15 + int(Below(h, 6)), length = 5 + int(Below(Mix64(h), 10));
      if (start + length >= kSessionMinutes) break;
      breaks_.push_back({start, length, double(b.refPrice) * (0.015 + 0.025 * Unit(Mix64(h ^ 2)))});
      from = start + length;
    }
  }
  anchors_ = {0, ta, tb, kSessionMinutes};
  values_ = {double(b.open), xa, xb, double(b.close)};
  noise_ = Hash(s.key, kMinuteNoise, day);
  amplitude_ = (b.high - b.low) * 0.15;
  low_ = b.low;
  high_ = b.high;
  tick_ = s.Tick();
}

double MinuteCurve::At(int m) const {
  m = std::clamp(m, 0, kSessionMinutes);
  if (m >= held_) return SealedAt(m);
  int seg = 0;
  while (seg < 2 && m > anchors_[size_t(seg + 1)]) ++seg;
  const int from = anchors_[size_t(seg)], to = anchors_[size_t(seg + 1)];
  const double t = double(m - from) / double(std::max(1, to - from));
  const double line = values_[size_t(seg)] + (values_[size_t(seg + 1)] - values_[size_t(seg)]) * t;
  const double fade = std::min(1.0, std::min(m - from, to - m) / 4.0);
  const double wobble = ValueNoise(noise_, m / 16.0) + 0.5 * ValueNoise(noise_ ^ 0x55, m / 4.0);
  return std::clamp(line + fade * amplitude_ * wobble, double(low_), double(high_));
}

// At the limit, or inside a break: a sudden fall by its depth in its
// first minute, then a steady way back to the limit by its end.
double MinuteCurve::SealedAt(int m) const {
  for (const Break& k : breaks_) {
    if (m <= k.from || m >= k.from + k.length) continue;
    const double t = double(m - k.from - 1) / (k.length - 1);
    return std::clamp(values_[3] + breakSign_ * k.depth * (1.0 - t), double(low_), double(high_));
  }
  return values_[3];
}

int32_t MinuteCurve::Limit() const { return held_ <= kSessionMinutes ? RoundTo(values_[3], tick_) : 0; }

bool MinuteCurve::Holds(int m) const { return m > held_ && SealedAt(m - 1) == values_[3] && SealedAt(m) == values_[3]; }

int32_t MinuteCurve::PriceAt(int m) const { return std::clamp(RoundTo(At(m), tick_), low_, high_); }

DayPath BuildDayPath(const Security& s, const std::vector<ExRights>& events, int dayIndex) {
  DayPath path;
  path.bar = DailyBarAt(s, events, dayIndex);
  const DailyBar& b = path.bar;
  const int32_t tick = s.Tick();
  const uint64_t day = uint64_t(dayIndex);

  std::array<double, kSessionMinutes + 1> close{};
  const MinuteCurve curve(s, b, dayIndex);
  for (int m = 0; m <= kSessionMinutes; ++m) close[size_t(m)] = curve.At(m);

  // Volume: a U-shaped day, busier after the open, at the close and after
  // lunch. The opening auction takes about one percent.
  static const std::array<double, kSessionMinutes> kShape = [] {
    std::array<double, kSessionMinutes> u{};
    for (int m = 1; m <= kSessionMinutes; ++m)
      u[size_t(m - 1)] = 1.0 + 1.5 * std::exp(-(m - 1) / 20.0) + 1.0 * std::exp(-(kSessionMinutes - m) / 25.0) +
                         0.5 * std::exp(-std::abs(m - 121) / 8.0);
    return u;
  }();
  std::array<int64_t, kSessionMinutes> weights{};
  const uint64_t wk = Hash(s.key, kMinuteWeights, day);
  int64_t wmax = 1;
  for (int m = 1; m <= kSessionMinutes; ++m) {
    weights[size_t(m - 1)] = int64_t(200.0 * kShape[size_t(m - 1)] * (0.6 + 0.8 * Unit(Hash(wk, uint64_t(m)))));
    wmax = std::max(wmax, weights[size_t(m - 1)]);
  }
  const int64_t dayLots = b.volume / 100;
  const int64_t auctionLots = std::max<int64_t>(1, dayLots / 100);
  std::array<int64_t, kSessionMinutes> minuteLots{};
  Apportion(dayLots - auctionLots, weights.data(), weights.size(), 1, minuteLots.data());

  // Trades: the auction, then 1 to 20 a minute, each in its own stretch of
  // the minute's seconds; the day's last trade is at 15:00:00.
  std::vector<Tick>& ticks = path.ticks;
  ticks.reserve(2600);
  ticks.push_back({});
  ticks.back().price = b.open;
  ticks.back().volume = auctionLots * 100;
  double plain = double(ticks.back().volume) * b.open;
  for (int m = 1; m <= kSessionMinutes; ++m) {
    const uint64_t mk = Hash(s.key, kTickCount, day, uint64_t(m));
    const int64_t lots = minuteLots[size_t(m - 1)];
    const int wanted = 1 + int(19.0 * double(weights[size_t(m - 1)]) / double(wmax) * (0.5 + 0.5 * Unit(mk)));
    const int n = int(std::min<int64_t>(wanted, lots));
    // One value per trade gives its volume weight, its second and its
    // price's wobble, from separate bits.
    uint64_t h[20];
    int64_t w[20], parts[20];
    for (int i = 0; i < n; ++i) {
      h[i] = Mix64(mk + uint64_t(i + 1) * 0x9E3779B97F4A7C15ull);
      w[i] = 1 + int64_t(((h[i] & 0xFFFFFFFF) * 100) >> 32);
    }
    Apportion(lots, w, size_t(n), 1, parts);
    const double from = close[size_t(m - 1)], to = close[size_t(m)];
    for (int i = 0; i < n; ++i) {
      const int lo = i * 60 / n, hi = (i + 1) * 60 / n;  // seconds lo+1 .. hi
      const uint64_t r = h[i] >> 32;
      const int sec = m == kSessionMinutes && i + 1 == n ? 60 : lo + 1 + int(((r & 0xFFFF) * uint32_t(hi - lo)) >> 16);
      double p = to;
      // While the limit holds, every trade is at the limit price.
      const bool sealed = curve.Holds(m);
      if (i + 1 < n && !sealed)
        p = from + (to - from) * double(i + 1) / double(n) + double(tick) * (int(((r >> 16) * 5) >> 16) - 2);
      Tick& t = ticks.emplace_back();
      t.second = (m - 1) * 60 + sec;
      t.price = std::clamp(RoundTo(std::clamp(p, double(b.low), double(b.high)), tick), b.low, b.high);
      t.volume = parts[i] * 100;
      plain += double(t.volume) * t.price;
    }
    path.minuteEnd[size_t(m)] = int32_t(ticks.size());
  }
  path.minuteEnd[0] = 1;

  // Amounts follow volume times price, scaled so that the day adds up to
  // the bar's amount.
  const double k = plain > 0 ? double(b.amount) / plain : 1.0;
  double amount = 0;
  int64_t volume = 0, buy = 0;
  uint8_t dir = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    Tick& t = ticks[i];
    if (i > 0) {
      const int32_t before = ticks[i - 1].price;
      dir = t.price > before ? 2 : t.price < before ? 1 : (dir ? dir : uint8_t(1 + (Hash(s.key, day, i) & 1)));
    }
    t.high = i ? std::max(ticks[i - 1].high, t.price) : t.price;
    t.low = i ? std::min(ticks[i - 1].low, t.price) : t.price;
    volume += t.volume;
    amount += double(t.volume) * t.price * k;
    if (dir == 2) buy += t.volume;
    t.cumVolume = volume;
    t.cumAmount = i + 1 == ticks.size() ? b.amount : int64_t(amount + 0.5);
    t.cumBuyVolume = buy;
    t.direction = dir;
  }
  return path;
}

Snapshot SnapshotOf(const DayPath& path, int second) {
  Snapshot s;
  s.date = path.bar.date;
  s.prevClose = path.bar.prevClose;
  s.refPrice = path.bar.refPrice;
  const int n = path.TicksBy(second);
  if (n == 0) return s;
  const Tick& t = path.ticks[size_t(n - 1)];
  s.second = t.second;
  s.open = path.ticks[0].price;
  s.high = t.high;
  s.low = t.low;
  s.last = t.price;
  s.volume = t.cumVolume;
  s.amount = t.cumAmount;
  s.buyVolume = t.cumBuyVolume;
  s.lastVolume = t.volume;
  s.direction = t.direction;
  s.trades = n;
  return s;
}

Book BookOf(const Security& s, const Snapshot& snap) {
  Book book;
  if (s.IsIndexLike()) return book;
  const int32_t tick = s.Tick();
  const int32_t last = snap.trades ? snap.last : snap.refPrice;
  int32_t bid = snap.direction == 2 ? last - tick : last;
  int32_t ask = bid + tick;
  const int32_t up = LimitUp(s, snap.refPrice), down = LimitDown(s, snap.refPrice);
  const uint64_t key = Hash(s.key, kBookVolumes, uint64_t(snap.date), uint64_t(snap.trades));
  const uint64_t gaps = Hash(s.key, kBookGaps, uint64_t(snap.date), uint64_t(snap.trades));
  const double scale = std::max(1.0, double(s.tradableShares) * s.turnover / 240.0 / 100.0 / 20.0);
  for (size_t k = 0; k < book.bids.size(); ++k) {
    const double u = Unit(Hash(key, k)), v = Unit(Hash(key, k + 100));
    if (bid >= down && bid > 0) book.bids[k] = {bid, int64_t(1 + scale * (0.2 + 2.0 * u * u)) * 100};
    if (ask <= up) book.asks[k] = {ask, int64_t(1 + scale * (0.2 + 2.0 * v * v)) * 100};
    const uint64_t g = Hash(gaps, k);
    bid -= tick * (Below(g, 5) == 0 ? 2 : 1);
    ask += tick * (Below(Mix64(g), 5) == 0 ? 2 : 1);
  }
  return book;
}

OrderQueue QueueOf(const Security& s, const Snapshot& snap, const Book& book, int side) {
  OrderQueue q;
  q.side = side;
  const Level& level = side == 1 ? book.bids[0] : book.asks[0];
  if (!level.price || !level.volume) return q;
  q.price = level.price;
  const int64_t lots = level.volume / 100;
  const uint64_t key = Hash(s.key, kQueue, uint64_t(snap.date), uint64_t(snap.trades), uint64_t(side));
  q.orders = int32_t(std::clamp<int64_t>(lots / (5 + int64_t(Below(key, 40))), 1, lots));
  std::vector<int64_t> w(static_cast<size_t>(q.orders)), parts(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    const double u = Unit(Hash(key, i));
    w[i] = 1 + int64_t(100.0 * u * u * u);
  }
  Apportion(lots, w.data(), w.size(), 1, parts.data());
  for (size_t i = 0; i < parts.size() && i < 50; ++i) q.volumes.push_back(parts[i] * 100);
  return q;
}

FundFlow DayFlowOf(const Security& s, const DailyBar& b) {
  const double change = b.refPrice ? double(b.close) / b.refPrice - 1.0 : 0.0;
  return FlowOf(b.volume, b.amount, change, Hash(s.key, uint64_t(b.date)));
}

FundFlow FlowOf(int64_t volume, int64_t amount, double change, uint64_t key) {
  FundFlow f{};
  if (volume <= 0) return f;
  static const double kShare[4] = {0.12, 0.23, 0.32, 0.33};
  static const double kLean[4] = {4.0, 2.5, -0.5, -2.0};
  static const double kOrderSize[4] = {500000, 100000, 20000, 3000};
  const uint64_t h = Hash(key, kFlow);
  double shares[4], total = 0;
  for (int c = 0; c < 4; ++c) total += shares[c] = kShare[c] * (1.0 + 0.3 * Signed(Hash(h, uint64_t(c))));
  const double price = double(amount) / double(volume);
  int64_t left = volume / 100;
  for (int c = 0; c < 4; ++c) {
    const int64_t lots = c == 3 ? left : int64_t(double(volume / 100) * shares[c] / total);
    left -= lots;
    const double lean = std::clamp(0.5 + change * kLean[c] + 0.08 * Signed(Hash(h, uint64_t(c + 10))), 0.05, 0.95);
    const int64_t buyLots = int64_t(double(lots) * lean);
    FlowGroup& g = f[size_t(c)];
    g.buy.volume = buyLots * 100;
    g.sell.volume = (lots - buyLots) * 100;
    g.buy.amount = int64_t(double(g.buy.volume) * price);
    g.sell.amount = int64_t(double(g.sell.volume) * price);
    g.buy.count = g.buy.volume ? int32_t(std::max(1.0, std::round(g.buy.volume / kOrderSize[c]))) : 0;
    g.sell.count = g.sell.volume ? int32_t(std::max(1.0, std::round(g.sell.volume / kOrderSize[c]))) : 0;
  }
  auto sum = [&](FlowGroup& into, int from, int to) {
    for (int c = from; c <= to; ++c) {
      into.buy.count += f[size_t(c)].buy.count;
      into.buy.volume += f[size_t(c)].buy.volume;
      into.buy.amount += f[size_t(c)].buy.amount;
      into.sell.count += f[size_t(c)].sell.count;
      into.sell.volume += f[size_t(c)].sell.volume;
      into.sell.amount += f[size_t(c)].sell.amount;
    }
  };
  sum(f[4], 0, 1);
  sum(f[5], 2, 3);
  sum(f[6], 0, 3);
  return f;
}

void AddFlow(FundFlow& into, const FundFlow& add) {
  for (size_t g = 0; g < into.size(); ++g) {
    for (auto [to, from] : {std::pair{&into[g].buy, &add[g].buy}, std::pair{&into[g].sell, &add[g].sell}}) {
      to->count += from->count;
      to->volume += from->volume;
      to->amount += from->amount;
    }
  }
}

std::array<int32_t, 10> BehaviourOf(const FundFlow& f, double change) {
  std::array<int32_t, 10> v{};
  const FlowGroup& main = f[4];
  const FlowGroup& retail = f[5];
  const FlowGroup& all = f[6];
  const auto lots = [](int64_t shares) { return int32_t(std::min<int64_t>(shares / 100, INT32_MAX)); };
  const auto wan = [](int64_t yuan) { return int32_t(std::clamp<int64_t>(yuan / 10000, INT32_MIN, INT32_MAX)); };
  const bool up = change >= 0;
  v[0] = up ? lots(main.buy.volume) : 0;     // 拉升: main buying while the price rises
  v[1] = up ? 0 : lots(main.sell.volume);    // 打压: main selling while it falls
  v[2] = up ? lots(retail.buy.volume) : 0;   // 跟风
  v[3] = up ? 0 : lots(retail.sell.volume);  // 杀跌
  v[4] = up ? 0 : lots(main.buy.volume);     // 抄底: main buying into a fall
  v[5] = up ? lots(main.sell.volume) : 0;    // 抛压: main selling into a rise
  v[6] = wan(all.buy.amount - all.sell.amount);
  v[7] = wan(main.buy.amount - main.sell.amount);
  v[8] = wan(retail.buy.amount - retail.sell.amount);
  return v;
}

ShortForecast ShortForecastAt(const Security& s, const MinuteCurve& curve, int minute, int32_t last) {
  ShortForecast out;
  if (last <= 0 || s.IsIndexLike()) return out;
  const int32_t in5 = curve.PriceAt(std::min(minute + 5, kSessionMinutes));
  const int32_t in15 = curve.PriceAt(std::min(minute + 15, kSessionMinutes));
  out.grade5 = std::clamp((in5 - last) / s.Tick() * 10, -100, 100);
  const double move = (double(in15) / double(last) - 1.0) * 1000.0;
  // A move to the limit is rounded outwards, so that it reaches the limit.
  const bool toLimit = in15 != last && in15 == curve.Limit();
  out.move15 = int32_t(toLimit ? (move > 0 ? std::ceil(move) : std::floor(move)) : std::lround(move));
  return out;
}

Forecast ForecastOf(const FundFlow& f, const ShortForecast& ahead, int32_t last, int32_t refPrice) {
  Forecast out;
  const FlowGroup& main = f[4];
  const FlowGroup& retail = f[5];
  const auto wan = [](int64_t yuan) { return int32_t(std::clamp<int64_t>(yuan / 10000, INT32_MIN, INT32_MAX)); };
  out.values[0] = ahead.grade5;
  out.values[1] = ahead.move15;
  out.values[2] = wan(main.buy.amount);
  out.values[3] = wan(main.sell.amount);
  out.values[4] = wan(retail.buy.amount);
  out.values[5] = wan(retail.sell.amount);
  const int64_t moved = int64_t(std::llround(double(last) * (1.0 + ahead.move15 / 1000.0)));
  const int64_t limit = int64_t(refPrice) / 10;
  out.price = refPrice > 0 ? int32_t(std::clamp<int64_t>(moved, refPrice - limit, refPrice + limit)) : last;
  return out;
}

}  // namespace quill::market
