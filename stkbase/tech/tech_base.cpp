/*
 * Turns a K-line series into columns of doubles and keeps an indicator's lines computed from them
 * until something they depend on changes. Value and range requests go through Prepare, which
 * compares the cached state with the series and the parameters, and refills the columns and calls
 * ComputeLines only on a difference. Period lines are added to the same cache one by one as they
 * are asked for. Parameters are read, compared and copied through visitors, so the order in which
 * a class visits its fields is what ties two parameter sets together.
 */
#include "tech_base.h"

#include <cmath>
#include <cstring>

using quill::tech::HasValue;
using quill::tech::kNoValue;

CTechParamVisitor::~CTechParamVisitor() = default;

void TechBars::Resize(int n) {
  // A negative count gives empty columns; all columns get the same length, so Size() holds for
  // each of them.
  size_t k = size_t(n < 0 ? 0 : n);
  date.assign(k, 0);
  for (auto* s : {&open, &high, &low, &close, &volume, &amount, &shares}) s->assign(k, 0.0);
}

namespace {

double Finite(float v) { return std::isfinite(v) ? double(v) : kNoValue; }

// Field layout and values of a parameter set, in visiting order.
class ParamReader : public CTechParamVisitor {
 public:
  std::vector<int> kinds;
  std::vector<double> values;
  // Whole day lists are kept beside the flattened values so that ParamWriter can copy them in one
  // step.
  std::vector<CSPDWordArray> lists;
  void Int(int& v) override { put(0, v); }
  void Double(double& v) override { put(1, v); }
  void Float(float& v) override { put(2, v); }
  void UInt(UINT& v) override { put(4, v); }
  void Days(CSPDWordArray& d) override {
    kinds.push_back(3);
    lists.push_back(d);
    // The length goes in before the days, so a list of three days takes four entries and
    // neighbouring lists cannot run together in a comparison.
    values.push_back(d.GetSize());
    for (DWORD x : d) values.push_back(x);
  }

 private:
  void put(int kind, double v) {
    kinds.push_back(kind);
    values.push_back(v);
  }
};

// Replays the values of a ParamReader into another object. It does no bounds checks, so the target
// must visit the same kinds of fields in the same order, which AttachParameters checks first.
class ParamWriter : public CTechParamVisitor {
 public:
  explicit ParamWriter(const ParamReader& from) : from_(from) {}
  void Int(int& v) override { v = int(next()); }
  void Double(double& v) override { v = next(); }
  void Float(float& v) override { v = float(next()); }
  void UInt(UINT& v) override { v = UINT(next()); }
  void Days(CSPDWordArray& d) override {
    d.Copy(from_.lists[list_++]);
    // Skips the flattened form of the list, its length entry and its days, so that next() stands
    // at the following field.
    pos_ += size_t(d.GetSize()) + 1;
  }

 private:
  double next() { return from_.values[pos_++]; }
  const ParamReader& from_;
  size_t pos_ = 0, list_ = 0;
};

// A fingerprint of the bars that change in place without the series
// changing size: the newest ones, which pushed quotes rewrite, and the
// first, which a change of price adjustment moves. Other rewrites come with
// a new binding (the chart clears and binds its set when it loads data).
uint64_t HashBars(const CKData& k) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint32_t w) {
    h ^= w;
    h *= 1099511628211ull;
  };
  constexpr int kNewest = 16;
  int n = k.GetSize();
  // With 100 bars this visits bar 0 and then 84 to 99; up to 17 bars are all visited.
  for (int i = 0; i < n; i = (i == 0 && n > kNewest + 1) ? n - kNewest : i + 1) {
    const kdata_t& b = k.ElementAt(i);
    mix(b.m_date);
    for (float f : {b.m_fOpen, b.m_fHigh, b.m_fLow, b.m_fClose, b.m_fVolume, b.m_fAmount}) {
      uint32_t w;
      // The bit pattern is hashed instead of the number, so a NaN in a bar gives the same hash
      // each time.
      std::memcpy(&w, &f, 4);
      mix(w);
    }
  }
  return h;
}

}  // namespace

void FillTechBars(const CKData& k, TechBars& bars, bool withShares) {
  int n = k.GetSize();
  bars.Resize(n);
  for (int i = 0; i < n; ++i) {
    const kdata_t& b = k.ElementAt(i);
    bars.date[size_t(i)] = b.m_date;
    bars.open[size_t(i)] = Finite(b.m_fOpen);
    bars.high[size_t(i)] = Finite(b.m_fHigh);
    bars.low[size_t(i)] = Finite(b.m_fLow);
    bars.close[size_t(i)] = Finite(b.m_fClose);
    bars.volume[size_t(i)] = Finite(b.m_fVolume);
    bars.amount[size_t(i)] = Finite(b.m_fAmount);
    bars.shares[size_t(i)] = withShares ? Finite(k.GetTQ(i)) : 0.0;
  }
}

bool IsValidTechDayList(const CSPDWordArray& days, int least) {
  for (DWORD d : days)
    if (d > DWORD(kTechMaxDays) || int(d) < least) return false;
  return true;
}

struct CTechnique::Cache {
  bool valid = false;
  const CKData* source = nullptr;
  int size = -1;
  int format = 0;
  const void* drData = nullptr;
  uint64_t hash = 0;
  std::vector<double> params;
  TechBars bars;
  Lines lines;
  std::map<std::pair<int, int>, Series> periods;
};

CTechnique::CTechnique(CKData* pKData) : m_pKData(pKData), m_cache(std::make_unique<Cache>()) {}

// The bars of a kept copy are shared, which keeps the copied pointer valid after the other object
// is gone. The computed lines are not taken over; the new object computes its own on first use.
CTechnique::CTechnique(const CTechnique& other)
    : m_pKData(other.m_pKData), m_ownKData(other.m_ownKData), m_cache(std::make_unique<Cache>()) {}

CTechnique& CTechnique::operator=(const CTechnique& other) {
  if (this != &other) {
    m_pKData = other.m_pKData;
    m_ownKData = other.m_ownKData;
    m_cache = std::make_unique<Cache>();
  }
  return *this;
}

// Defined here because unique_ptr needs the complete Cache type to destroy it, and the header only
// declares it.
CTechnique::~CTechnique() = default;

void CTechnique::SetKData(CKData* pKData, BOOL bKeepCopy) {
  if (bKeepCopy && pKData) {
    m_ownKData = std::make_shared<CKData>(*pKData);
    m_pKData = m_ownKData.get();
  } else {
    m_ownKData.reset();
    m_pKData = pKData;
  }
  m_cache = std::make_unique<Cache>();
}

void CTechnique::Invalidate() { m_cache = std::make_unique<Cache>(); }

void CTechnique::Clear() {
  m_ownKData.reset();
  m_pKData = nullptr;
  m_cache = std::make_unique<Cache>();
}

BOOL CTechnique::AttachParameters(const CTechnique& source) {
  if (&source == this) return TRUE;
  ParamReader from, mine;
  // The cast is needed because visitors take fields by non-const reference; ParamReader only reads
  // them.
  const_cast<CTechnique&>(source).VisitParameters(from);
  VisitParameters(mine);
  // A day list counts as one kind whatever its length, so lists of different lengths still match.
  // On a mismatch nothing has been written yet.
  if (from.kinds != mine.kinds) return FALSE;
  ParamWriter to(from);
  VisitParameters(to);
  return TRUE;
}

std::vector<double> CTechnique::ParameterKey() {
  ParamReader r;
  VisitParameters(r);
  return std::move(r.values);
}

// Needs a non-null m_pKData, which Prepare checks first. The hash comes last, so it is computed
// only when the cheaper comparisons all agree.
bool CTechnique::IsFresh() const {
  const Cache& c = *m_cache;
  return c.valid && c.source == m_pKData && c.size == m_pKData->GetSize() &&
         c.format == m_pKData->GetCurFormat() && c.drData == m_pKData->GetDRData() &&
         c.hash == HashBars(*m_pKData);
}

const TechBars* CTechnique::Bars(BOOL bUseLast) {
  return Prepare(bUseLast) ? &m_cache->bars : nullptr;
}

const CTechnique::Lines* CTechnique::Prepare(BOOL bUseLast) {
  if (!m_pKData) return nullptr;
  Cache& c = *m_cache;
  // Within a sweep neither bars nor parameters are compared, so a change made in between shows
  // only after a call with bUseLast false.
  if (bUseLast && c.valid && c.source == m_pKData) return &c.lines;
  std::vector<double> params = ParameterKey();
  if (IsFresh() && params == c.params) return &c.lines;
  c.source = m_pKData;
  c.size = m_pKData->GetSize();
  c.format = m_pKData->GetCurFormat();
  c.drData = m_pKData->GetDRData();
  c.hash = HashBars(*m_pKData);
  c.params = std::move(params);
  FillTechBars(*m_pKData, c.bars, NeedsShares());
  c.lines.clear();
  // Period lines were computed from the old bars and parameters, so they go together with the
  // lines.
  c.periods.clear();
  ComputeLines(c.bars, c.lines);
  c.valid = true;
  return &c.lines;
}

CTechnique::Series CTechnique::ComputePeriodLine(const TechBars& bars, int, int) const {
  return Series(size_t(bars.Size()), kNoValue);
}

const CTechnique::Series* CTechnique::PeriodLine(int kind, int days, BOOL bUseLast) {
  if (!Prepare(bUseLast)) return nullptr;
  auto key = std::make_pair(kind, days);
  auto it = m_cache->periods.find(key);
  if (it == m_cache->periods.end())
    it = m_cache->periods.emplace(key, ComputePeriodLine(m_cache->bars, kind, days)).first;
  return &it->second;
}

BOOL CTechnique::PeriodValue(double* pValue, int nIndex, int kind, int days, BOOL bUseLast) {
  const Series* s = PeriodLine(kind, days, bUseLast);
  if (!s || nIndex < 0 || nIndex >= int(s->size()) || !HasValue((*s)[size_t(nIndex)])) return FALSE;
  if (pValue) *pValue = (*s)[size_t(nIndex)];
  return TRUE;
}

// Counts by computing over zero bars, so ComputeLines must cope with empty columns and still
// deliver each of its lines.
int CTechnique::GetLineCount() const {
  TechBars none;
  Lines lines;
  ComputeLines(none, lines);
  return int(lines.size());
}

double CTechnique::GetValue(int line, int nIndex) {
  const Lines* lines = Prepare(FALSE);
  if (!lines || line < 0 || line >= int(lines->size()) || nIndex < 0 ||
      nIndex >= int((*lines)[size_t(line)].size()))
    return kNoValue;
  return (*lines)[size_t(line)][size_t(nIndex)];
}

namespace {

// All or nothing: the first loop checks every requested line before the second writes, so on FALSE
// no output is touched. A null output is skipped in writing, but its line must still have a value.
BOOL TakeValues(const std::vector<quill::tech::Series>* lines, int nIndex,
                std::initializer_list<double*> outs) {
  if (!lines || nIndex < 0 || lines->size() < outs.size()) return FALSE;
  size_t k = 0;
  for (double* out : outs) {
    (void)out;
    const auto& line = (*lines)[k++];
    if (nIndex >= int(line.size()) || !HasValue(line[size_t(nIndex)])) return FALSE;
  }
  k = 0;
  for (double* out : outs) {
    double v = (*lines)[k++][size_t(nIndex)];
    if (out) *out = v;
  }
  return TRUE;
}

}  // namespace

BOOL CTechnique::Calculate(double* pValue, int nIndex, BOOL bUseLast) {
  return TakeValues(Prepare(bUseLast), nIndex, {pValue});
}

BOOL CTechnique::Calculate(double* p1, double* p2, int nIndex, BOOL bUseLast) {
  return TakeValues(Prepare(bUseLast), nIndex, {p1, p2});
}

BOOL CTechnique::Calculate(double* p1, double* p2, double* p3, int nIndex, BOOL bUseLast) {
  return TakeValues(Prepare(bUseLast), nIndex, {p1, p2, p3});
}

BOOL CTechnique::Calculate(double* p1, double* p2, double* p3, double* p4, int nIndex,
                           BOOL bUseLast) {
  return TakeValues(Prepare(bUseLast), nIndex, {p1, p2, p3, p4});
}

BOOL CTechnique::RangeOf(const Series* const* lines, int count, int nStart, int nEnd,
                         bool withZero, double* pdMin, double* pdMax) {
  if (nStart < 0 || nEnd < nStart) return FALSE;
  double lo = 0, hi = 0;
  bool any = false;
  for (int k = 0; k < count; ++k) {
    const Series& s = *lines[k];
    // The end is clamped to each line's own length, so nEnd may lie past the last bar.
    int last = std::min(nEnd, int(s.size()) - 1);
    for (int i = nStart; i <= last; ++i) {
      double v = s[size_t(i)];
      if (!HasValue(v)) continue;
      if (!any) {
        lo = hi = v;
        any = true;
      } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
  if (!any) return FALSE;
  // Zero only widens a range that holds values: 2 to 5 becomes 0 to 5, while a range without
  // values has already returned FALSE.
  if (withZero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (pdMin) *pdMin = lo;
  if (pdMax) *pdMax = hi;
  return TRUE;
}

BOOL CTechnique::GetMinMaxInfo(int nStart, int nEnd, double* pdMin, double* pdMax) {
  const Lines* lines = Prepare(FALSE);
  if (!lines) return FALSE;
  std::vector<const Series*> shown;
  for (size_t k = 0; k < lines->size(); ++k)
    if (IsRangeLine(int(k))) shown.push_back(&(*lines)[k]);
  return RangeOf(shown.data(), int(shown.size()), nStart, nEnd, RangeHasZero(), pdMin, pdMax);
}

CKLine::CKLine(CKData* pKData) : CTechnique(pKData) {}

// With the lows and highs as its two lines, the inherited range calculation yields the lowest low
// and the highest high.
void CKLine::ComputeLines(const TechBars& bars, Lines& lines) const {
  SetLines(lines, bars.low, bars.high);
}
