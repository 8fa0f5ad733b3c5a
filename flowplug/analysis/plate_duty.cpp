/*
 * Turns boards' daily percent changes into a duty group per day by comparing each day with the
 * index and with the board's day before, then counts groups per day for a family. Run drives the
 * steps in a fixed order: set the index, load series, lay today's pushed values over them,
 * classify, count, and build the rows. Each step reads what the one before it left in series_ and
 * groups_, which all families share, keyed by stock pointer. Both are looked up by binary search,
 * so they must be in date order when read. Per-family flags limit later runs to the trade date.
 */
#include "plate_duty.h"

#include <algorithm>
#include <map>

#include "byte_io.h"
#include "flow_analysis.h"
#include "fund_flow_rows.h"
#include "stock_objects.h"

namespace {

// The fields read here are a 32-bit stock id at offset 6 and a signed 64-bit value at offset 11,
// which ends exactly at byte 19.
constexpr size_t kItemSize = 19;

template <class Entry>
void SortByDate(std::vector<Entry>& v) {
  // Stable, so entries with equal dates keep the order in which they were added.
  std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
}

// The integer counts thousandths: 1250 becomes 1.25, and negative values keep their sign.
double RawOf(const uint8_t* item) { return double(int64_t(quill::LoadU64LE(item + 11))) * 0.001; }

}  // namespace

uint32_t ClassifyDay(float c, float p, float i, uint32_t g) {
  // Tested before the strong-rise rules, so a board already on duty that is still up but weakening
  // moves to overtime even above 2: g = 1, c = 2.5, p = 3, i = 1 gives kDutyOvertime, not kDutyOn.
  if ((g == kDutyOn || g == kDutyOvertime) && c > 0 && (c < i || c < p)) return kDutyOvertime;
  if (c > 2) return kDutyOn;
  // A smaller rise must also beat the index clearly: c = 0.6 with i = 0.3 is on duty, with i = 0.5
  // it rests.
  if (c > 0.5f && c - i > 0.2f) return kDutyOn;
  return kDutyRest;
}

void ComputeDutyShares(DutyDistribution& r) {
  const uint32_t sum = r.onDuty + r.overtime + r.resting + r.ungrouped;
  // Without any counted board the shares stay as they are, which avoids dividing by zero. Counts
  // 3, 1, 4, 0 give 0.375, 0.125, 0.5 and 0.
  if (sum == 0) return;
  r.onDutyShare = float(r.onDuty) / float(sum);
  r.overtimeShare = float(r.overtime) / float(sum);
  r.restingShare = float(r.resting) / float(sum);
  r.ungroupedShare = float(r.ungrouped) / float(sum);
}

void CPlateDutySeries::LoadSeries(IStockObject* stock, IKDataObject* k) {
  if (!stock || !k) return;
  std::vector<float> change;
  CalcPercentChangeSeries(k, change);
  Series& s = series_[stock];
  const int n = std::min(k->GetSize(), int(change.size()));
  if (s.empty()) {
    for (int i = 0; i < n; ++i) s.push_back({k->GetDate(i), change[size_t(i)]});
  } else {
    // The series may already hold pushed or earlier loaded values. Merging by date keeps dates the
    // K-data lacks and leaves one entry per date.
    std::map<uint32_t, float> byDate;
    for (const DatedValue& e : s) byDate[e.date] = e.value;
    for (int i = 0; i < n; ++i) byDate[k->GetDate(i)] = change[size_t(i)];
    s.clear();
    for (const auto& [date, value] : byDate) s.push_back({date, value});
  }
  SortByDate(s);
}

void CPlateDutySeries::SetDayValue(Series& series, uint32_t t, float v, bool fromBack, bool sort) {
  auto same = [t](const DatedValue& e) { return e.date == t; };
  DatedValue* found = nullptr;
  if (fromBack) {
    auto it = std::find_if(series.rbegin(), series.rend(), same);
    if (it != series.rend()) found = &*it;
  } else {
    auto it = std::find_if(series.begin(), series.end(), same);
    if (it != series.end()) found = &*it;
  }
  if (found) {
    // A 0 never overwrites a stored value, but a missing day is still appended with 0 below.
    if (v != 0) found->value = v;
    return;
  }
  series.push_back({t, v});
  if (sort) SortByDate(series);
}

void CPlateDutySeries::ApplyBoardFieldPush(const std::vector<uint8_t>& items, uint32_t t, IStkReceiver* receiver) {
  if (!receiver) return;
  // An incomplete item at the end of the buffer is ignored.
  for (size_t at = 0; at + kItemSize <= items.size(); at += kItemSize) {
    const uint8_t* item = items.data() + at;
    IStockObject* stock = receiver->GetStockById(quill::LoadU32LE(item + 6));
    if (!stock) continue;
    // Gives back the reference from the look-up; below, the pointer serves only as a map key.
    stock->Release();
    SetDayValue(series_[stock], t, float(RawOf(item)), true, true);
  }
}

void CPlateDutySeries::ApplyIndexFieldPush(const std::vector<uint8_t>& items, uint32_t t, uint32_t indexId) {
  if (!index_) return;
  for (size_t at = 0; at + kItemSize <= items.size(); at += kItemSize) {
    const uint8_t* item = items.data() + at;
    if (quill::LoadU32LE(item + 6) != indexId) continue;
    SetDayValue(series_[index_], t, float(RawOf(item)), true, true);
    // The first item with the index's id decides; later ones are not read.
    return;
  }
}

void CPlateDutySeries::MergeLiveChanges(const StockMap<float>& changes, uint32_t t) {
  for (const auto& [stock, v] : changes)
    if (stock) SetDayValue(series_[stock], t, v, false, false);
}

// Needs the index series in date order. On false, out is left untouched.
bool CPlateDutySeries::LookupIndexChange(uint32_t date, float* out) const {
  const auto it = index_ ? series_.find(index_) : series_.end();
  if (it == series_.end()) return false;
  const Series& s = it->second;
  const auto at = std::lower_bound(s.begin(), s.end(), date,
                                   [](const DatedValue& e, uint32_t d) { return e.date < d; });
  if (at == s.end() || at->date != date) return false;
  *out = at->value;
  return true;
}

void CPlateDutySeries::ClassifyBoard(IStockObject* stock) {
  const auto it = series_.find(stock);
  if (it == series_.end()) return;
  Groups& groups = groups_[stock];
  groups.clear();
  uint32_t g = kDutyNone;
  float p = 0;
  // A copy: the board may be the index, whose series the look-ups read.
  Series days = it->second;
  SortByDate(days);
  for (const DatedValue& e : days) {
    float i = 0;
    // A day without an index value gets no group, yet its change still becomes p for the next day,
    // while g carries over from the last classified day.
    if (LookupIndexChange(e.date, &i)) {
      g = ClassifyDay(e.value, p, i, g);
      groups.push_back({e.date, g});
    }
    p = e.value;
  }
  SortByDate(groups);
}

// Redoes one day after its value changed, taking the previous day's change from the series and its
// group from groups_. Without an index value for d the old group stays.
void CPlateDutySeries::ReclassifyDay(IStockObject* stock, uint32_t d) {
  const auto s = series_.find(stock);
  const auto gs = groups_.find(stock);
  float i = 0;
  if (s == series_.end() || gs == groups_.end() || !LookupIndexChange(d, &i)) return;
  const Series& series = s->second;
  Groups& groups = gs->second;
  float c = 0, p = 0;
  uint32_t pd = 0;
  for (size_t k = 0; k < series.size(); ++k) {
    if (series[k].date != d) continue;
    c = series[k].value;
    if (k > 0) pd = series[k - 1].date, p = series[k - 1].value;
    break;
  }
  uint32_t g = kDutyNone;
  size_t after = groups.size();
  bool foundPrevious = false;
  if (pd != 0) {
    for (size_t k = 0; k < groups.size(); ++k) {
      if (groups[k].date != pd) continue;
      g = groups[k].group;
      after = k + 1;
      foundPrevious = true;
      break;
    }
  }
  const uint32_t group = ClassifyDay(c, p, i, g);
  // With no group for the day before, classification starts from kDutyNone and only an existing
  // entry for d is updated; none is added.
  if (!foundPrevious) {
    for (DatedGroup& e : groups)
      if (e.date == d) {
        e.group = group;
        break;
      }
    return;
  }
  if (after < groups.size() && groups[after].date == d) {
    groups[after].group = group;
    return;
  }
  groups.push_back({d, group});
  SortByDate(groups);
}

bool CPlateDutySeries::LookupGroupAt(IStockObject* stock, uint32_t date, uint32_t* out) const {
  *out = kDutyNone;
  const auto it = stock ? groups_.find(stock) : groups_.end();
  if (it == groups_.end()) return false;
  const Groups& g = it->second;
  const auto at = std::lower_bound(g.begin(), g.end(), date,
                                   [](const DatedGroup& e, uint32_t d) { return e.date < d; });
  if (at == g.end() || at->date != date) return false;
  *out = at->group;
  return true;
}

namespace {

void Count(DutyDistribution& r, uint32_t group) {
  switch (group) {
    case kDutyOn: ++r.onDuty; break;
    case kDutyOvertime: ++r.overtime; break;
    case kDutyRest: ++r.resting; break;
    // Stored groups come from ClassifyDay, which never returns kDutyNone, so this count stays 0
    // for them.
    default: ++r.ungrouped; break;
  }
}

}  // namespace

// Adds to whatever map holds, so the caller must pass it empty. Shares are computed only after all
// boards are counted.
bool CPlateDutySeries::BuildDistribution(const std::vector<IStockObject*>& boards, DutyDistributionMap& map,
                                         const std::atomic<int>* cancel, const std::function<void()>& step) const {
  for (IStockObject* board : boards) {
    const auto it = board ? groups_.find(board) : groups_.end();
    if (it == groups_.end()) continue;
    for (const DatedGroup& e : it->second) {
      DutyDistribution& r = map[e.date];
      r.date = e.date;
      Count(r, e.group);
    }
    if (step) step();
    if (cancel && cancel->load()) return false;
  }
  for (auto& [date, r] : map) {
    ComputeDutyShares(r);
    if (step) step();
    if (cancel && cancel->load()) return false;
  }
  return true;
}

void CPlateDutySeries::RefreshDistributionDay(const std::vector<IStockObject*>& boards, DutyDistributionMap& map,
                                              uint32_t d) const {
  DutyDistribution& r = map[d];
  // Resets the day first, so repeated refreshes don't count a board twice. Boards without a group
  // on d are left out of the shares' total.
  r = DutyDistribution{};
  r.date = d;
  for (IStockObject* board : boards) {
    uint32_t group = kDutyNone;
    if (LookupGroupAt(board, d, &group)) Count(r, group);
  }
  ComputeDutyShares(r);
}

const CPlateDutySeries::Series* CPlateDutySeries::SeriesOf(IStockObject* stock) const {
  const auto it = series_.find(stock);
  return it == series_.end() ? nullptr : &it->second;
}

const CPlateDutySeries::Groups* CPlateDutySeries::GroupsOf(IStockObject* stock) const {
  const auto it = groups_.find(stock);
  return it == groups_.end() ? nullptr : &it->second;
}

void CPlateDutySeries::Release() {
  series_.clear();
  groups_.clear();
}

uint32_t DutyListOf(uint32_t group) {
  switch (group) {
    case kDutyOn: return kDutyOn;
    case kDutyOvertime: return kDutyOvertime;
    // Ungrouped boards are listed with the resting ones.
    case kDutyNone: case kDutyRest: return kDutyRest;
    default: return 0;
  }
}

bool CPlateDutyCalc::Run(const DutyRunInputs& in, LiveChanges* live, const std::atomic<int>* cancel,
                         const std::function<void(int)>& show, const std::function<void()>& step, DutyRunResult* out) {
  const int f = std::clamp(in.family, 0, kDutyFamilies - 1);
  const std::vector<IStockObject*>& boards = in.boards[f];
  const int n = int(boards.size());
  const uint32_t t = in.tradeDate;
  // A calculation date after the trade date falls back to the trade date.
  const uint32_t e = std::min(in.calcDate, t);
  auto cancelled = [cancel] { return cancel && cancel->load(); };
  auto kdata = [&](IStockObject* s) { return in.kdataOf && s ? in.kdataOf(s) : nullptr; };
  // With 50 boards and 10 row boards, a first run gives 50 + 1 + 50 + 100 + 10 = 211; a later run
  // for the trade date gives 50 + 10 = 60.
  const int bound = (seriesLoaded_[f] ? 0 : n) + (indexLoaded_ ? 0 : 1) + (classified_[f] && e != t ? 0 : n) +
                    (distributed_[f] ? 0 : 2 * n) + int(in.rowBoards.size());
  if (show) show(bound);
  auto tick = [&] {
    if (step) step();
  };
  series_.SetIndex(in.index);

  if (cancelled()) return false;
  if (!seriesLoaded_[f]) {
    for (IStockObject* b : boards) {
      if (b) series_.LoadSeries(b, kdata(b));
      tick();
      if (cancelled()) return false;
    }
    // Set only after the whole loop, so a cancelled load is repeated by the next run; LoadSeries
    // merges by date, which makes repeating harmless.
    seriesLoaded_[f] = true;
  }
  if (cancelled()) return false;
  if (!indexLoaded_) {
    if (in.index) series_.LoadSeries(in.index, kdata(in.index));
    indexLoaded_ = true;
  }
  if (cancelled()) return false;
  // Must follow loading, since bars replace values of their dates, and precede classification,
  // which reads them. Live changes come last and win over the field 170 items.
  series_.ApplyIndexFieldPush(in.indexField170, t, in.indexId);
  series_.ApplyBoardFieldPush(in.boardField170, t, in.receiver);
  if (live) {
    StockMap<float> copied;
    {
      std::lock_guard<std::mutex> hold(live->lock);
      // Swapping empties the shared map while holding the lock only briefly. The merge follows
      // with no cancel check between, so the taken values aren't lost.
      copied.swap(live->changes);
    }
    series_.MergeLiveChanges(copied, t);
  }

  if (cancelled()) return false;
  // For an earlier date with groups already built, neither branch runs and the stored groups are
  // used.
  if (classified_[f] && e == t) {
    for (IStockObject* b : boards) {
      if (!b) continue;
      series_.ReclassifyDay(b, t);
      tick();
      if (cancelled()) return false;
    }
  } else if (!classified_[f]) {
    for (IStockObject* b : boards) {
      if (!b) continue;
      series_.ClassifyBoard(b);
      tick();
      if (cancelled()) return false;
    }
    classified_[f] = true;
  }

  if (cancelled()) return false;
  if (distributed_[f] && e == t) {
    series_.RefreshDistributionDay(boards, distributions_[f], t);
  } else if (!distributed_[f]) {
    // A build cut short earlier leaves counts behind: start from none.
    distributions_[f].clear();
    if (!series_.BuildDistribution(boards, distributions_[f], cancel, step)) return false;
    distributed_[f] = true;
  }

  DutyRunResult result;
  for (IStockObject* b : in.rowBoards) {
    if (cancelled()) return false;
    uint32_t g = kDutyNone;
    // The return value can be ignored: a null board or one without a group on e leaves g at
    // kDutyNone. Pairs and rows thus stay in step, one of each per row board.
    series_.LookupGroupAt(b, e, &g);
    result.pairs.push_back({b, g});
    FundFlowRow row;
    ComputeDutyRow(b, kdata(b), e, in.calcDate, t, in.weights, &row);
    result.rows.push_back(row);
    tick();
  }
  if (cancelled()) return false;
  // The result is handed over only here, so a cancelled run leaves out unchanged.
  if (out) *out = std::move(result);
  return true;
}
