/*
 * Answers questions about a generated market as it stands on one open date, making bars, trades
 * and rankings when they are asked for. The constructor builds the universe once; the listing
 * holds pointers into it, and a security's id less 1 is its index there and in the vectors of its
 * size, so the universe must not be reordered or resized afterwards. Const calls fill the caches.
 * NextDay empties those that hold figures of the open day without naming the day, while those
 * keyed by day, and the ex-rights events, outlive it.
 */
#include "market.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quill::market {

CMarket::CMarket(const MarketConfig& config) : config_(config) {
  universe_ = BuildUniverse({config.seed, config.shareCount});
  const TradingCalendar& cal = TradingCalendar::Get();
  // A negative index is raised to 0, so a date before the calendar's start opens the market on its
  // first day.
  openDate_ = cal.DateAt(std::max(0, cal.IndexOnOrBefore(config.openDate)));
  // The industry boards come in the order of the industries.
  for (const Security& s : universe_)
    if (s.kind == SecurityKind::kBoard && s.group == BoardGroup::kIndustry) industryBoards_.push_back(s.stkId);
  List();
}

// Rebuilt from nothing at each date change; a security whose listing date is the open date itself
// already counts as listed.
void CMarket::List() {
  listed_.clear();
  byCode_.clear();
  for (const Security& s : universe_) {
    if (s.listDate > openDate_) continue;
    listed_.push_back(&s);
    byCode_[s.MarketCodeText()] = &s;
  }
}

// When the calendar has no next day the date stays, yet the generation still goes up and the
// caches are still emptied.
int CMarket::NextDay() {
  const int next = TradingCalendar::Get().Next(openDate_);
  if (next) openDate_ = next;
  ++generation_;
  List();
  // MarketAt never looks for a second below -1, so -2 forces a rebuild. The breadth keys hold no
  // day, so entries left here would answer for the new day with the old one's counts.
  marketSecond_ = -2;
  market_.clear();
  breadth_.clear();
  return openDate_;
}

std::vector<const Security*> CMarket::ListedIn(uint32_t market) const {
  std::vector<const Security*> out;
  for (const Security* s : listed_)
    if (s->market == market) out.push_back(s);
  return out;
}

const Security* CMarket::ById(uint32_t stkId) const {
  if (stkId == 0 || stkId > universe_.size()) return nullptr;
  const Security& s = universe_[stkId - 1];
  return s.listDate <= openDate_ ? &s : nullptr;
}

// The key is the market's text followed by the code, which must match what MarketCodeText gave in
// List.
const Security* CMarket::ByCode(uint32_t market, std::string_view code) const {
  auto it = byCode_.find(MarketText(market).append(code));
  return it != byCode_.end() ? it->second : nullptr;
}

// Entries are never removed, and an unordered_map keeps its elements in place when it grows, so
// the reference stays good while other securities are added.
const std::vector<ExRights>& CMarket::Events(const Security& s) const {
  auto it = events_.find(s.stkId);
  if (it == events_.end()) it = events_.emplace(s.stkId, ExRightsEvents(s)).first;
  return it->second;
}

std::vector<ExRights> CMarket::EventsUpTo(const Security& s, int date) const {
  std::vector<ExRights> out;
  for (const ExRights& e : Events(s))
    if (e.date <= date && e.date <= openDate_) out.push_back(e);
  return out;
}

std::optional<DailyBar> CMarket::Day(const Security& s, int date) const {
  const TradingCalendar& cal = TradingCalendar::Get();
  if (date < s.listDate || date >= openDate_) return std::nullopt;
  const int i = cal.IndexOf(date);
  if (i < 0) return std::nullopt;
  return DailyBarAt(s, Events(s), i);
}

// The first index is one past the last trading day before the start, which also works when the
// start is no trading day. The end is held to the day before the open date, as the open day's bar
// is not complete.
std::pair<int, int> CMarket::DayIndexes(const Security& s, int fromDate, int toDate) const {
  const TradingCalendar& cal = TradingCalendar::Get();
  return {cal.IndexOnOrBefore(std::max(fromDate, s.listDate) - 1) + 1,
          cal.IndexOnOrBefore(std::min(toDate, PreviousDate()))};
}

std::vector<DailyBar> CMarket::Days(const Security& s, int fromDate, int toDate) const {
  const auto [first, last] = DayIndexes(s, fromDate, toDate);
  return DailyBarsBetween(s, Events(s), first, last);
}

// With the last index at 10 and a count of 3 the bars are 8, 9 and 10; a later listing day cuts
// the front, giving fewer.
std::vector<DailyBar> CMarket::LastDays(const Security& s, int toDate, int count) const {
  const TradingCalendar& cal = TradingCalendar::Get();
  const int lastIndex = cal.IndexOnOrBefore(std::min(toDate, PreviousDate()));
  const int firstIndex = std::max(cal.IndexOf(s.listDate), lastIndex - count + 1);
  if (count <= 0 || lastIndex < 0 || firstIndex < 0) return {};
  return DailyBarsBetween(s, Events(s), firstIndex, lastIndex);
}

// Keeps the 256 paths used last. The pointer holds only until its entry is dropped, so a caller
// must not keep it across many calls for other stocks or days.
const DayPath* CMarket::Path(const Security& s, int date) const {
  const TradingCalendar& cal = TradingCalendar::Get();
  if (date < s.listDate || date > openDate_) return nullptr;
  const int i = cal.IndexOf(date);
  if (i < 0) return nullptr;
  const uint64_t key = (uint64_t(s.stkId) << 32) | uint32_t(i);
  auto it = pathIndex_.find(key);
  if (it != pathIndex_.end()) {
    // Moving the node to the front leaves its iterator valid, so the index needs no update.
    paths_.splice(paths_.begin(), paths_, it->second);
    return &paths_.front().path;
  }
  if (paths_.size() >= kPathCacheSize) {
    // The key is read from the node, so the index entry has to go before the node does.
    pathIndex_.erase(paths_.back().key);
    paths_.pop_back();
  }
  paths_.push_front({key, BuildDayPath(s, Events(s), i)});
  pathIndex_[key] = paths_.begin();
  return &paths_.front().path;
}

Snapshot CMarket::Now(const Security& s, int second) const {
  const DayPath* path = Path(s, openDate_);
  if (!path) return {};
  return SnapshotOf(*path, second);
}

std::optional<DailyBar> CMarket::Today(const Security& s, int second) const {
  const Snapshot now = Now(s, second);
  if (!now.trades) return std::nullopt;
  DailyBar b;
  b.date = now.date;
  b.prevClose = now.prevClose;
  b.refPrice = now.refPrice;
  b.open = now.open;
  b.high = now.high;
  b.low = now.low;
  b.close = now.last;
  b.volume = now.volume;
  b.amount = now.amount;
  return b;
}

}  // namespace quill::market

namespace quill::market {

// Taken from the open day's own bar, which Day would refuse; 0 when the security is not listed by
// then.
int32_t CMarket::ReferencePrice(const Security& s) const {
  const int i = TradingCalendar::Get().IndexOf(openDate_);
  return i < 0 || s.listDate > openDate_ ? 0 : DailyBarAt(s, Events(s), i).refPrice;
}

namespace {

// The end of the last whole minute up to the second (-1 before the open).
int MinuteEnd(int second) { return second < 0 ? -1 : second / 60 * 60; }

}  // namespace

// All seconds before the open share the key -1. The paths are built directly and not through Path,
// where a pass over a long listing would push out the paths kept for single stocks. A call for
// another second overwrites the vector that earlier callers hold by reference.
const std::vector<Snapshot>& CMarket::MarketAt(int second) const {
  const int at = second < 0 ? -1 : second;
  if (at == marketSecond_ && market_.size() == listed_.size()) return market_;
  const int day = TradingCalendar::Get().IndexOf(openDate_);
  market_.clear();
  market_.reserve(listed_.size());
  for (const Security* s : listed_) market_.push_back(SnapshotOf(BuildDayPath(*s, Events(*s), day), at));
  marketSecond_ = at;
  return market_;
}

CMarket::Breadth CMarket::BreadthOf(const Security& index, int second) const {
  const int end = MinuteEnd(second);
  Breadth b;
  if (end < 0) return b;
  // Seconds 120 to 179 all give the end 120, so they share one entry and one count, at minute 2.
  const uint64_t key = (uint64_t(index.stkId) << 32) | uint32_t(end);
  if (auto it = breadth_.find(key); it != breadth_.end()) return it->second;
  const int day = TradingCalendar::Get().IndexOf(openDate_);
  auto count = [&](const Security& s) {
    const DailyBar bar = DailyBarAt(s, Events(s), day);
    const int32_t price = MinuteCurve(s, bar, day).PriceAt(end / 60);
    (price > bar.refPrice ? b.rising : price < bar.refPrice ? b.falling : b.unchanged) += 1;
  };
  if (index.kind == SecurityKind::kBoard) {
    // ById gives null for a member not listed yet, which leaves it out of the count.
    for (uint32_t id : index.members)
      if (const Security* s = ById(id)) count(*s);
  } else {
    for (const Security* s : listed_)
      if (s->market == index.market && (s->kind == SecurityKind::kAShare || s->kind == SecurityKind::kBShare)) count(*s);
  }
  breadth_[key] = b;
  return b;
}

namespace {

constexpr size_t kPositionCacheSize = 4096;

bool IsShare(const Security& s) { return s.kind == SecurityKind::kAShare || s.kind == SecurityKind::kBShare; }

}  // namespace

// One ranking places the whole universe, so asking for the other securities at the same day and
// minute is only a lookup. The minute is clamped before it enters the key, and a full cache is
// emptied outright.
CMarket::Position CMarket::PositionOf(const Security& s, int date, int minute) const {
  const int day = TradingCalendar::Get().IndexOf(date);
  if (day < 0 || date > openDate_ || s.listDate > date || s.stkId == 0 || s.stkId > universe_.size()) return {};
  minute = std::clamp(minute, 0, kSessionMinutes);
  const uint64_t key = uint64_t(uint32_t(day)) << 16 | uint32_t(minute);
  auto it = positions_.find(key);
  if (it == positions_.end()) {
    if (positions_.size() >= kPositionCacheSize) positions_.clear();
    it = positions_.emplace(key, RankAt(day, date, minute)).first;
  }
  return it->second[s.stkId - 1];
}

CMarket::LeaderFigures CMarket::LeaderFiguresOf(const Security& s, bool tradedToday, int minute) const {
  constexpr int kDays = 35;
  const TradingCalendar& cal = TradingCalendar::Get();
  // The days of the figures, oldest first: one more than the mean takes,
  // for the mean before.
  std::vector<Position> days;
  const int last = cal.IndexOf(PreviousDate());
  const int listed = cal.IndexOf(s.listDate);
  if (last < 0 || listed < 0) return {};
  // With the last complete day at index 100 this takes 65 to 100, or 66 to 100 and today: 36 days
  // either way, fewer after a recent listing.
  for (int i = std::max(listed, last - kDays + (tradedToday ? 1 : 0)); i <= last; ++i)
    days.push_back(PositionOf(s, cal.DateAt(i), kSessionMinutes));
  if (tradedToday) days.push_back(PositionOf(s, openDate_, minute));
  LeaderFigures f;
  if (days.empty()) return f;
  // Averages up to 35 days ending before `end`: of 36 days, an end of 36 takes 1 to 35 and an end
  // of 35 takes 0 to 34. With 10 days it averages all 10.
  const auto mean = [&](size_t end, int32_t Position::*field) {
    const size_t first = end > size_t(kDays) ? end - size_t(kDays) : 0;
    double sum = 0;
    for (size_t i = first; i < end; ++i) sum += days[i].*field;
    return sum / double(end - first);
  };
  f.vsIndustry = mean(days.size(), &Position::a);
  f.vsMarket = mean(days.size(), &Position::b);
  // A single day has no mean before it, so the difference stays 0.
  if (days.size() >= 2) f.dragon = f.vsMarket - mean(days.size() - 1, &Position::b);
  return f;
}

std::vector<CMarket::Position> CMarket::RankAt(int day, int date, int minute) const {
  // A whole day needs only its bar; a minute the day's curves, kept for
  // the next minute of the same day.
  const bool wholeDay = minute >= kSessionMinutes;
  if (!wholeDay && curvesDay_ != day) {
    curves_.assign(universe_.size(), std::nullopt);
    for (const Security& u : universe_) {
      // The same test as in the ranking loop below, which reads a curve without checking that it
      // is there; the two must change together.
      if (u.listDate > date || (!IsShare(u) && u.kind != SecurityKind::kBoard)) continue;
      const DailyBar bar = DailyBarAt(u, Events(u), day);
      curves_[u.stkId - 1] = DayCurve{bar, MinuteCurve(u, bar, day)};
    }
    curvesDay_ = day;
  }
  // The change of the day up to the minute, and the peers of each group:
  // the shares, then the boards of each board group.
  std::vector<double> change(universe_.size(), 0);
  std::vector<bool> ranked(universe_.size(), false);
  std::array<std::vector<uint32_t>, 4> groups;
  for (const Security& u : universe_) {
    if (u.listDate > date || (!IsShare(u) && u.kind != SecurityKind::kBoard)) continue;
    int32_t price = 0, ref = 0;
    if (wholeDay) {
      const DailyBar bar = DailyBarAt(u, Events(u), day);
      price = bar.close;
      ref = bar.refPrice;
    } else {
      const DayCurve& c = *curves_[u.stkId - 1];
      price = c.curve.PriceAt(minute);
      ref = c.bar.refPrice;
    }
    // Without a reference price the change counts as 0, which avoids a division by zero and still
    // ranks the security.
    change[u.stkId - 1] = ref > 0 ? double(price) / ref - 1.0 : 0.0;
    ranked[u.stkId - 1] = true;
    // Shares take slot 0 and a board the slot of its group's number, so a board group numbered 0
    // would be ranked among the shares and one above 3 would fall outside the array.
    groups[IsShare(u) ? 0 : size_t(u.group)].push_back(u.stkId);
  }
  std::vector<Position> out(universe_.size());
  std::vector<int32_t> place(universe_.size(), 0);
  for (std::vector<uint32_t>& peers : groups) {
    std::stable_sort(peers.begin(), peers.end(),
                     [&](uint32_t x, uint32_t y) { return change[x - 1] < change[y - 1]; });
    // Equal changes stand together, at the place of the first of them.
    size_t first = 0;
    // Peers run from the weakest up: changes of -1%, 2%, 2% and 5% get the places 0, 3333, 3333
    // and 10000. A lone peer gets 10000, as there is nothing to divide by.
    for (size_t i = 0; i < peers.size(); ++i) {
      if (change[peers[i] - 1] != change[peers[first] - 1]) first = i;
      place[peers[i] - 1] =
          peers.size() > 1 ? int32_t(std::lround(10000.0 * double(first) / double(peers.size() - 1))) : 10000;
    }
  }
  // Runs after all groups are placed, since a share's `a` is read from its industry board. An
  // industry number without a board leaves it at 0.
  for (const Security& u : universe_) {
    if (!ranked[u.stkId - 1]) continue;
    Position& p = out[u.stkId - 1];
    if (IsShare(u)) {
      p.b = place[u.stkId - 1];
      if (u.industry >= 0 && size_t(u.industry) < industryBoards_.size()) p.a = place[industryBoards_[size_t(u.industry)] - 1];
    } else {
      p.a = p.b = place[u.stkId - 1];
    }
  }
  return out;
}

}  // namespace quill::market
