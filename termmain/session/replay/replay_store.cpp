/*
 * Holds one stock's day in arrays sorted by time and answers window copies, snapshots and single
 * steps by binary search. OnPacket fills and sorts the arrays, and the lookups depend on that
 * order. Callers pass calendar times; for the series keyed by clock these are turned into HHMMSS
 * first. lastTick_ marks the last tick merged and is shared by resumed copies, tick steps and the
 * engine's rewinds. bySide_ holds positions in queues_, so it has to be rebuilt whenever that
 * array changes.
 */
#include "replay_store.h"

#include <algorithm>
#include <cstring>

#include "market_time.h"

namespace {

// The time a record is found by: calendar seconds for kinds 7, 8, 12, 14
// and 15, the HHMMSS clock for the series kinds.
uint64_t TimeOf(const report_t& r) { return uint32_t(r.m_time); }
uint64_t TimeOf(const minute_t& r) { return uint32_t(r.m_time); }
uint64_t TimeOf(const trade_t& r) { return uint32_t(r.m_time); }
uint64_t TimeOf(const bsdetail_t& r) { return uint32_t(r.m_time); }
uint64_t TimeOf(const top50bs_t& r) { return uint32_t(r.m_time); }
uint64_t TimeOf(const SQuillForecastData& r) { return r.m_dwTime; }
uint64_t TimeOf(const SQuillCjData& r) { return r.m_dwTime; }
uint64_t TimeOf(const SWav2CjData& r) { return r.m_dwTime; }
uint64_t TimeOf(const SDds_I_Dyn_Wav_Trans& r) { return r.m_dwTime1; }

// The order of an array: the time, and for ticks their sequence number.
template <class R>
uint64_t OrderOf(const R& r) {
  return TimeOf(r);
}
// The time fills the high 32 bits and the sequence number the low 32, so second 5 with number 9
// sorts before second 6 with number 0. The number has to fit its half, or it would disturb the
// time.
template <>
uint64_t OrderOf(const bsdetail_t& r) {
  return (TimeOf(r) << 32) | r.m_nSeq;
}

template <class R>
bool Before(const R& a, const R& b) {
  return OrderOf(a) < OrderOf(b);
}

// Index of the last record whose time is at or before t, -1 for none.
template <class R>
int LastAtOrBefore(const std::vector<R>& a, uint64_t t) {
  // upper_bound finds the first later record, and the one before it is the answer. For times 10,
  // 20, 20, 30, a t of 20 gives index 2 and a t of 5 gives -1.
  auto it = std::upper_bound(a.begin(), a.end(), t, [](uint64_t k, const R& r) { return k < TimeOf(r); });
  return int(it - a.begin()) - 1;
}

// The start of a window: the first record at the from-time, else the last
// one before it (the one the previous move merged), else the first.
template <class R>
int WindowStart(const std::vector<R>& a, uint64_t from) {
  // For times 10, 20, 20, 30, a from-time of 20 gives index 1, 25 gives 2, 40 gives 3 and 5 gives
  // 0.
  auto it = std::lower_bound(a.begin(), a.end(), from, [](const R& r, uint64_t k) { return TimeOf(r) < k; });
  const int at = int(it - a.begin());
  if (it != a.end() && TimeOf(*it) == from) return at;
  return std::max(at - 1, 0);
}

// Its end: the last record at or before the to-time, or the last of all.
// Nothing is later than the cursor: a window whose to-time comes before
// every record ends before the first (-1).
template <class R>
int WindowEnd(const std::vector<R>& a, uint64_t to, bool toEnd) {
  // A window reaching the end of day also takes the records stamped after it, which a search by
  // time would leave out.
  if (toEnd) return int(a.size()) - 1;
  return LastAtOrBefore(a, to);
}

template <class R>
void CopyWindow(const std::vector<R>& a, int start, int end, std::vector<R>& out) {
  out.clear();
  // The end is inclusive, hence the + 1 below. A resumed tick copy with nothing new has its start
  // one past its end and comes out empty.
  if (a.empty() || end < start || end < 0) return;
  out.assign(a.begin() + start, a.begin() + end + 1);
}

template <class R>
void CopyRange(const std::vector<R>& a, uint64_t from, uint64_t to, bool toEnd, std::vector<R>& out) {
  out.clear();
  if (a.empty()) return;
  CopyWindow(a, WindowStart(a, from), WindowEnd(a, to, toEnd), out);
}

// The packet's records, when they are records of this type; those without
// a time are dropped.
template <class R>
std::vector<R> RecordsOf(const RcvDataPacket* p) {
  std::vector<R> got;
  // The record size for the kind must match R, because the loop steps through the bytes by
  // sizeof(R). A mismatch yields no records.
  if (RecordSizeOfKind(p->m_nKind) != sizeof(R)) return got;
  const auto* bytes = static_cast<const uint8_t*>(p->m_pRecords);
  got.reserve(p->m_nCount);
  for (uint32_t i = 0; i < p->m_nCount; ++i) {
    R r;
    // Copied bytewise, since the packet's buffer need not be aligned for R.
    std::memcpy(static_cast<void*>(&r), bytes + size_t(i) * sizeof(R), sizeof(R));
    // Time 0 is kept free to mean "no record" in the step results.
    if (TimeOf(r) != 0) got.push_back(r);
  }
  return got;
}

template <class R>
void SortIfNeeded(std::vector<R>& a) {
  // The stable sort keeps records with equal keys in order of arrival, so a search for the last
  // one finds the newest arrival. Repeated records are not removed.
  if (!std::is_sorted(a.begin(), a.end(), Before<R>)) std::stable_sort(a.begin(), a.end(), Before<R>);
}

template <class R>
void Append(std::vector<R>& a, const RcvDataPacket* p) {
  std::vector<R> got = RecordsOf<R>(p);
  a.insert(a.end(), got.begin(), got.end());
  SortIfNeeded(a);
}

template <class R>
void Replace(std::vector<R>& a, const RcvDataPacket* p) {
  // The old array goes even when the packet yields no usable records.
  a = RecordsOf<R>(p);
  SortIfNeeded(a);
}

template <class R>
void Zero(R& r) {
  std::memset(static_cast<void*>(&r), 0, sizeof r);
}

// The latest record at or before `next` that is later than `prev`.
template <class R>
void LatestBetween(const std::vector<R>& a, uint64_t prev, uint64_t next, R& out) {
  // Only the newest record of the window is passed on: for times 10, 25, 28 and the window after
  // 20 up to 30, that is 28. With none in the window, out is left untouched.
  const int at = LastAtOrBefore(a, next);
  if (at >= 0 && TimeOf(a[size_t(at)]) > prev) out = a[size_t(at)];
}

}  // namespace

uint32_t ReplayClockOf(int32_t time) { return uint32_t(quill::mkt::CstHms(time)); }

CReplayStore::CReplayStore() = default;
CReplayStore::~CReplayStore() = default;

void CReplayStore::Reset(const char* code, uint32_t date) {
  const std::string c = code ? code : "";
  if (c == code_ && date == date_) return;
  // Clear also wipes the code and the date, so it has to run before they are set.
  Clear();
  code_ = c;
  date_ = date;
  endOfDay_ = date ? int32_t(quill::mkt::TimeFromCstDateHms(int(date), 150000)) : 0;
}

void CReplayStore::Clear() {
  reports_.clear();
  minutes_.clear();
  trades_.clear();
  ticks_.clear();
  queues_.clear();
  bySide_[0].clear();
  bySide_[1].clear();
  forecast_.clear();
  fundAction_.clear();
  fundFlow_.clear();
  trans_.clear();
  lt_.clear();
  code_.clear();
  date_ = 0;
  endOfDay_ = 0;
  // With -1 the next resumed copy starts at index 0.
  lastTick_ = -1;
}

int CReplayStore::OnPacket(unsigned kind, const RcvDataPacket* p) {
  // An empty reply stops here, so it does not wipe the arrays that a reply otherwise replaces.
  if (!p || p->m_nKind != kind || p->m_nCount == 0 || !p->m_pRecords) return 0;
  switch (kind) {
    case DATAKIND_REPORT: Append(reports_, p); break;
    case DATAKIND_MINUTE: Append(minutes_, p); break;
    case DATAKIND_TRADE: Append(trades_, p); break;
    case DATAKIND_TICKS: Append(ticks_, p); break;
    case DATAKIND_ORDERQUEUE:
      Append(queues_, p);
      // Sorting may have moved queues already indexed, so both sides are indexed afresh after each
      // packet.
      IndexSides();
      break;
    case DATAKIND_FUNDFORECAST: Replace(forecast_, p); break;
    case DATAKIND_FUNDACTION: Replace(fundAction_, p); break;
    case DATAKIND_FUNDFLOW_MIN: Replace(fundFlow_, p); break;
    case DATAKIND_QUILLTRANS: Replace(trans_, p); break;
    case DATAKIND_QUILLLT: Replace(lt_, p); break;
    default: break;
  }
  return 0;
}

// Where each side's queues stand in the array, so that the queue of a side
// at a time is one search whatever the other side did.
void CReplayStore::IndexSides() {
  bySide_[0].clear();
  bySide_[1].clear();
  // Any side value other than 1 goes to the second list. The positions are added in the time order
  // of queues_, so each list can be searched by time.
  for (size_t i = 0; i < queues_.size(); ++i) bySide_[queues_[i].m_nSide == 1 ? 0 : 1].push_back(int(i));
}

bool CReplayStore::HasData() const {
  return date_ != 0 &&
         !(reports_.empty() && minutes_.empty() && trades_.empty() && ticks_.empty() && queues_.empty());
}

int CReplayStore::TickIndexAtOrBefore(const bsdetail_t& key) const {
  const uint64_t k = OrderOf(key);
  // The key need not be stored: with numbers 1 and 3 in its second, a key with number 2 gives the
  // index of number 1.
  auto it = std::upper_bound(ticks_.begin(), ticks_.end(), k, [](uint64_t v, const bsdetail_t& r) { return v < OrderOf(r); });
  return int(it - ticks_.begin()) - 1;
}

void CReplayStore::CopyReports(int32_t from, int32_t to, std::vector<report_t>& out) const {
  CopyRange(reports_, uint32_t(from), uint32_t(to), to >= endOfDay_, out);
}
void CReplayStore::CopyMinutes(int32_t from, int32_t to, std::vector<minute_t>& out) const {
  CopyRange(minutes_, uint32_t(from), uint32_t(to), to >= endOfDay_, out);
}
void CReplayStore::CopyTrades(int32_t from, int32_t to, std::vector<trade_t>& out) const {
  CopyRange(trades_, uint32_t(from), uint32_t(to), to >= endOfDay_, out);
}

void CReplayStore::CopyTicks(int32_t from, int32_t to, std::vector<bsdetail_t>& out, bool resume) {
  out.clear();
  if (ticks_.empty()) return;
  // When resuming, the from-time plays no part: with lastTick_ 11 and an end of 14, ticks 12 to 14
  // are copied and lastTick_ becomes 14.
  const int start = resume ? lastTick_ + 1 : WindowStart(ticks_, uint32_t(from));
  const int end = WindowEnd(ticks_, uint32_t(to), to >= endOfDay_);
  CopyWindow(ticks_, start, end, out);
  if (resume) lastTick_ = end;
}

void CReplayStore::CopyFundFlow(int32_t from, int32_t to, std::vector<SWav2CjData>& out) const {
  // The records carry only a clock, so the bounds are converted, while the end-of-day test stays
  // in calendar time.
  CopyRange(fundFlow_, ReplayClockOf(from), ReplayClockOf(to), to >= endOfDay_, out);
}
void CReplayStore::CopyTransData(int32_t from, int32_t to, std::vector<SDds_I_Dyn_Wav_Trans>& out) const {
  CopyRange(trans_, ReplayClockOf(from), ReplayClockOf(to), to >= endOfDay_, out);
}
void CReplayStore::CopyForecast(int32_t from, int32_t to, std::vector<SQuillForecastData>& out) const {
  CopyRange(forecast_, ReplayClockOf(from), ReplayClockOf(to), to >= endOfDay_, out);
}
void CReplayStore::CopyFundAction(int32_t from, int32_t to, std::vector<SQuillCjData>& out) const {
  CopyRange(fundAction_, ReplayClockOf(from), ReplayClockOf(to), to >= endOfDay_, out);
}
void CReplayStore::CopyLtData(int32_t from, int32_t to, std::vector<SQuillLtData>& out) const {
  CopyRange(lt_, ReplayClockOf(from), ReplayClockOf(to), to >= endOfDay_, out);
}

int CReplayStore::GetQueuesAt(int32_t time, top50bs_t* first, top50bs_t* second) const {
  top50bs_t none;
  Zero(none);
  if (first) *first = none;
  if (second) *second = none;
  // The first output bears its side even when empty; the second keeps 0, which counts as the other
  // side.
  if (first) first->m_nSide = 1;
  bool any = false;
  for (int side = 0; side < 2; ++side) {
    const std::vector<int>& at = bySide_[side];
    auto it = std::upper_bound(at.begin(), at.end(), uint64_t(uint32_t(time)),
                               [this](uint64_t k, int i) { return k < TimeOf(queues_[size_t(i)]); });
    if (it == at.begin()) continue;
    any = true;
    top50bs_t* into = side == 0 ? first : second;
    if (into) *into = queues_[size_t(*(it - 1))];
  }
  return any ? 0 : -1;
}

void CReplayStore::FillStepWindow(int32_t prev, int32_t next, bool queues, ReplayStepRecords* out) const {
  // The window excludes prev and includes next. When two trades share a second it is empty, and
  // the step brings the trade alone.
  const uint64_t p = uint32_t(prev), n = uint32_t(next);
  LatestBetween(reports_, p, n, out->report);
  LatestBetween(minutes_, p, n, out->minute);
  LatestBetween(trades_, p, n, out->trade);
  if (queues) {
    GetQueuesAt(next, &out->queues[0], &out->queues[1]);
    // GetQueuesAt may return a queue from before the window, so any not newer than prev is zeroed
    // and MergeStep passes over it.
    for (top50bs_t& q : out->queues)
      if (uint32_t(q.m_time) <= p) Zero(q);
  }
  // The series go by the minute clock; before any trade everything counts.
  const uint64_t pc = prev > 0 ? ReplayClockOf(prev) : 0, nc = ReplayClockOf(next);
  LatestBetween(forecast_, pc, nc, out->forecast);
  LatestBetween(fundAction_, pc, nc, out->fundAction);
  LatestBetween(lt_, pc, nc, out->lt);
  if (queues) {
    LatestBetween(fundFlow_, pc, nc, out->fundFlow);
    LatestBetween(trans_, pc, nc, out->trans);
  }
}

int CReplayStore::StepTick(int direction, const bsdetail_t& current, ReplayStepRecords* out) {
  // The current tick may be one of the outputs.
  const bsdetail_t key = current;
  Zero(*out);
  // A key without a time means that the stock holds no tick yet, which places it before index 0.
  const int at = key.m_time > 0 ? TickIndexAtOrBefore(key) : -1;
  lastTick_ = at;
  if (direction < 0) {
    // The first tick has none before it; the output stays zeroed, which the engine takes as an
    // emptied day.
    if (at < 1) return -1;
    out->tick = ticks_[size_t(at - 1)];
    lastTick_ = at - 1;
    return 0;
  }
  if (direction == 0) return 0;
  // Before the first tick (an emptied day) the step goes to the first.
  if (at + 1 >= int(ticks_.size())) return -1;
  const int32_t prev = at >= 0 ? ticks_[size_t(at)].m_time : 0;
  out->tick = ticks_[size_t(at + 1)];
  // Moving the index along keeps a later resumed copy from merging this tick again.
  lastTick_ = at + 1;
  FillStepWindow(prev, out->tick.m_time, true, out);
  return 0;
}

int CReplayStore::StepReport(int direction, int32_t time, ReplayStepRecords* out) const {
  Zero(*out);
  // Among reports of one time this picks the last, so a step forward goes to a later time.
  const int at = time > 0 ? LastAtOrBefore(reports_, uint32_t(time)) : -1;
  if (direction < 0) {
    if (at < 1) return -1;
    out->report = reports_[size_t(at - 1)];
    return 0;
  }
  if (direction == 0) return at < 0 ? -1 : 0;
  if (at + 1 >= int(reports_.size())) return -1;
  const int32_t prev = at >= 0 ? reports_[size_t(at)].m_time : 0;
  FillStepWindow(prev, reports_[size_t(at + 1)].m_time, false, out);
  // This has to follow FillStepWindow, which stores the last report of the target time, while the
  // step goes to the first. With times 10, 20, 20 and a start at 10, index 1 replaces index 2.
  out->report = reports_[size_t(at + 1)];
  return 0;
}
