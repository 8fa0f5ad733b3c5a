/*
 * Turns the bars' volume, amount and prices into indicator lines. Each ComputeLines first maps the
 * bars to a series of per-bar terms, then hands it to the window kernels (SUM, MA) and appends the
 * results to lines. A missing term blanks the windows that contain it, so the terms decide with
 * care between a missing value and 0. VOLUME and HSL also answer for a free day count: their
 * Calculate methods pass a kind and the days to PeriodValue, and ComputePeriodLine builds the
 * matching average. Turnover with foreign ex-rights records takes a separate path, computed anew
 * on each call.
 */
#include "tech_energy.h"

#include <algorithm>

#include "drtq_data.h"
#include "stock_info.h"
#include "tech_series_ops.h"
#include "tech_swing.h"

using namespace quill::tech;

namespace {

// The selector that the VOLUME methods give to PeriodValue and RangeOfKind, and that
// ComputePeriodLine switches on.
enum PeriodKind { kindVolume = 0, kindAmount = 1, kindHandRate = 2 };

// The fork defaults shared by the indicators here that have them, except EMV, which sets its own
// pair.
void Signals(int& golden, int& dead) {
  golden = 1;
  dead = 5;
}

// A null series counts as a missing value. On FALSE *pValue keeps what it held; a null pValue only
// asks whether there is a value.
BOOL TakePeriodValue(const quill::tech::Series* s, int nIndex, double* pValue) {
  double v = s ? At(*s, nIndex) : kNoValue;
  if (!HasValue(v)) return FALSE;
  if (pValue) *pValue = v;
  return TRUE;
}

// A missing volume stays missing, but an unknown share count gives 0, so such bars still take part
// in the averages. 50000 traded of 1000000 shares gives 5.
Series HandRateOf(const TechBars& b, const Series& shares) {
  return Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    double s = shares[k];
    if (!HasValue(b.volume[k])) return kNoValue;
    return s > 0 ? b.volume[k] / s * 100 : 0.0;
  });
}

// The signed volume of each bar against the previous close, from bar 1.
Series SignedVolume(const TechBars& b) {
  // A rise from 10 to 10.2 on a volume of 300 gives 300, a fall on 200 gives -200, an unchanged
  // close 0.
  return Map(b.Size(), [&](int i) {
    return Compare(b.close[size_t(i)], At(b.close, i - 1)) * b.volume[size_t(i)];
  });
}

}  // namespace

// ---- VOLUME --------------------------------------------------------------

CVOLUME::CVOLUME(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CVOLUME::SetDefaultParameters() {
  m_itsLong = 0;
  m_itsShort = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
  // Cleared first, since a second call would otherwise append 5 and 10 to the days already there.
  m_adwMADays.RemoveAll();
  m_adwMADays.Add(5);
  m_adwMADays.Add(10);
}

BOOL CVOLUME::IsValidParameters() const { return IsValidTechDayList(m_adwMADays); }

// The visitor gets the members without names, so their order is all that tells them apart; a new
// order would put values in each other's places.
void CVOLUME::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_itsLong);
  v.Int(m_itsShort);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
  v.Days(m_adwMADays);
}

void CVOLUME::ComputeLines(const TechBars& b, Lines& lines) const {
  lines.push_back(b.volume);
  for (DWORD d : m_adwMADays) lines.push_back(MA(b.volume, int(d)));
}

CTechnique::Series CVOLUME::ComputePeriodLine(const TechBars& b, int kind, int days) const {
  switch (kind) {
    case kindAmount: return MA(b.amount, days);
    case kindHandRate: return MA(HandRateOf(b, b.shares), days);
    default: return MA(b.volume, days);
  }
}

// With pDrTq the share count is looked up for each bar's own day, so bars on either side of a
// change in the share capital can have different divisors.
CTechnique::Series CVOLUME::HandRates(const TechBars& b, const CDrTqData* pDrTq) const {
  if (!pDrTq) return HandRateOf(b, b.shares);
  const CKData* k = GetKData();
  Series shares = Map(b.Size(), [&](int i) {
    return pDrTq->GetShareCurrency(CKData::DayOfDate(b.date[size_t(i)], k->GetKType()));
  });
  return HandRateOf(b, shares);
}

BOOL CVOLUME::Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast) {
  return PeriodValue(pValue, nIndex, kindVolume, nDays, bUseLast);
}

BOOL CVOLUME::CalculateAmount(double* pValue, int nIndex, int nDays, BOOL bUseLast) {
  return PeriodValue(pValue, nIndex, kindAmount, nDays, bUseLast);
}

BOOL CVOLUME::CalculateHandRate(double* pValue, int nIndex, int nDays, BOOL bUseLast,
                                const CDrTqData* pDrTq) {
  // The K-data's own shares are the usual case and are cached; other
  // ex-rights records are computed for the call.
  if (!pDrTq || (GetKData() && pDrTq == GetKData()->GetDRData()))
    return PeriodValue(pValue, nIndex, kindHandRate, nDays, bUseLast);
  const TechBars* b = Bars(bUseLast);
  if (!b) return FALSE;
  // The average runs over the whole series although only one bar is asked for, so a loop over many
  // bars costs a full pass each time.
  Series s = MA(HandRates(*b, pDrTq), nDays);
  return TakePeriodValue(&s, nIndex, pValue);
}

BOOL CVOLUME::GetHandRate(double* pValue, int nIndex, const CDrTqData* pDrTq) {
  const TechBars* b = Bars(FALSE);
  // The index is checked before the turnover of all bars is worked out for the one value.
  if (!b || nIndex < 0 || nIndex >= b->Size()) return FALSE;
  Series s = HandRates(*b, pDrTq);
  return TakePeriodValue(&s, nIndex, pValue);
}

BOOL CVOLUME::RangeOfKind(int kind, int nStart, int nEnd, double* pdMin, double* pdMax,
                          const CDrTqData* pDrTq) {
  const TechBars* b = Bars(FALSE);
  if (!b) return FALSE;
  // Any kind other than the amount is taken as turnover here; the volume itself has no branch.
  Series values = kind == kindAmount ? b->amount : HandRates(*b, pDrTq);
  std::vector<Series> averages;
  for (DWORD d : m_adwMADays) averages.push_back(MA(values, int(d)));
  // The pointers are gathered only after the last average is stored: adding to averages can move
  // its elements and would leave earlier pointers dangling.
  std::vector<const Series*> all{&values};
  for (const Series& a : averages) all.push_back(&a);
  return RangeOf(all.data(), int(all.size()), nStart, nEnd, true, pdMin, pdMax);
}

BOOL CVOLUME::GetMinMaxInfoAmount(int nStart, int nEnd, double* pdMin, double* pdMax) {
  return RangeOfKind(kindAmount, nStart, nEnd, pdMin, pdMax, nullptr);
}

BOOL CVOLUME::GetMinMaxInfoHandRate(int nStart, int nEnd, double* pdMin, double* pdMax,
                                    const CDrTqData* pDrTq) {
  return RangeOfKind(kindHandRate, nStart, nEnd, pdMin, pdMax, pDrTq);
}

// ---- HSL -----------------------------------------------------------------

CHSL::CHSL(CKData* pKData) : CTechnique(pKData) {}
void CHSL::SetDefaultParameters() {}
BOOL CHSL::IsValidParameters() const { return TRUE; }
void CHSL::VisitParameters(CTechParamVisitor&) {}

void CHSL::SetStockInfo(const CStockInfo* pInfo) {
  const double shares = pInfo ? double(pInfo->m_fShareTradable) : 0.0;
  // An unchanged share count returns here, so setting the same security again throws nothing away.
  if (shares == m_dShareFallback) return;
  m_dShareFallback = shares > 0 ? shares : 0.0;
  // The fallback enters the turnover of bars without shares, so what was computed with the old one
  // no longer holds.
  Invalidate();
}

// Only bars without a count of their own take the fallback; the test !(v > 0) catches a NaN as
// well as 0. The copy leaves the bars untouched.
CTechnique::Series CHSL::Shares(const TechBars& b) const {
  if (!(m_dShareFallback > 0)) return b.shares;
  Series s = b.shares;
  for (double& v : s)
    if (!(v > 0)) v = m_dShareFallback;
  return s;
}

void CHSL::ComputeLines(const TechBars& b, Lines& lines) const {
  lines.push_back(HandRateOf(b, Shares(b)));
}

// The kind is ignored, as turnover is the only one; Calculate passes 0 for it.
CTechnique::Series CHSL::ComputePeriodLine(const TechBars& b, int, int days) const {
  return MA(HandRateOf(b, Shares(b)), days);
}

BOOL CHSL::Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast) {
  return PeriodValue(pValue, nIndex, 0, nDays, bUseLast);
}

// ---- NVI, PVI ------------------------------------------------------------

namespace {

// 100 compounded by the close's change on the bars where the volume moved
// in the given direction.
Series VolumeIndex(const TechBars& b, double direction) {
  int n = b.Size();
  Series out(size_t(n), kNoValue);
  double level = 100;
  for (int i = 0; i < n; ++i) {
    size_t k = size_t(i);
    // For direction -1, a volume falling from 100 to 80 while the close goes from 10 to 10.5 takes
    // the level from 100 to 105. If the volume then rises, that bar repeats 105 whatever its close
    // does.
    if (i > 0 && Compare(b.volume[k], b.volume[k - 1]) == direction) {
      double f = Div(b.close[k], b.close[k - 1]);
      // A quotient without a value is passed over; multiplied in, it would blank the level on this
      // bar and all later ones.
      if (HasValue(f)) level *= f;
    }
    out[k] = level;
  }
  return out;
}

}  // namespace

CNVI::CNVI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CNVI::SetDefaultParameters() {
  m_nMADays = 72;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CNVI::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void CNVI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CNVI::ComputeLines(const TechBars& b, Lines& lines) const {
  Series x = VolumeIndex(b, -1);
  // The average has to be taken before the next statement moves x away.
  Series m = MA(x, m_nMADays);
  SetLines(lines, std::move(x), std::move(m));
}

CPVI::CPVI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CPVI::SetDefaultParameters() {
  m_nMADays = 72;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CPVI::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void CPVI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CPVI::ComputeLines(const TechBars& b, Lines& lines) const {
  // Direction 1 compounds the bars with rising volume; the rest is as in CNVI.
  Series x = VolumeIndex(b, 1);
  Series m = MA(x, m_nMADays);
  SetLines(lines, std::move(x), std::move(m));
}

// ---- VR ------------------------------------------------------------------

CVR::CVR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CVR::SetDefaultParameters() {
  m_nDays = 26;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CVR::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CVR::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CVR::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // Splits the volume by the close's direction: each bar puts its volume in one of three series
  // and 0 in the other two. Without a comparison all three are missing, so bar 0 counts in no
  // window and 26 days give their first value at bar 26.
  auto part = [&](double dir) {
    return Map(n, [&](int i) {
      double c = Compare(b.close[size_t(i)], At(b.close, i - 1));
      if (!HasValue(c)) return kNoValue;
      return c == dir ? b.volume[size_t(i)] : 0.0;
    });
  };
  Series up = SUM(part(1), m_nDays), down = SUM(part(-1), m_nDays), flat = SUM(part(0), m_nDays);
  lines.push_back(Map(n, [&](int i) {
    size_t k = size_t(i);
    // Unchanged days count half on each side: up 600, down 300 and flat 200 give 700 / 400 * 100 =
    // 175.
    return Div(up[k] + flat[k] / 2, down[k] + flat[k] / 2) * 100;
  }));
}

// ---- VROC ----------------------------------------------------------------

CVROC::CVROC(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CVROC::SetDefaultParameters() {
  m_nDays = 12;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CVROC::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CVROC::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CVROC::ComputeLines(const TechBars& b, Lines& lines) const {
  // The change is relative to the older volume: 120 against 100 gives 20. With the defaults the
  // rate starts at bar 12 and its average of 6 at bar 17.
  Series x = Map(b.Size(), [&](int i) {
    double r = At(b.volume, i - m_nDays);
    return Div(b.volume[size_t(i)] - r, r) * 100;
  });
  Series m = MA(x, m_nMADays);
  SetLines(lines, std::move(x), std::move(m));
}

// ---- OBV, MOBV -----------------------------------------------------------

COBV::COBV(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }
void COBV::SetDefaultParameters() { Signals(m_itsGoldenFork, m_itsDeadFork); }
BOOL COBV::IsValidParameters() const { return TRUE; }

void COBV::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void COBV::ComputeLines(const TechBars& b, Lines& lines) const {
  // A day count of 0 makes SUM a running total from the first value. The total starts at bar 1,
  // the first with an earlier close, so its level depends on where the bars begin.
  lines.push_back(SUM(SignedVolume(b), 0));
}

CMOBV::CMOBV(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMOBV::SetDefaultParameters() {
  m_nDays1 = 12;
  m_nDays2 = 26;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CMOBV::IsValidParameters() const {
  return IsValidTechDays(m_nDays1) && IsValidTechDays(m_nDays2);
}

void CMOBV::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays1);
  v.Int(m_nDays2);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CMOBV::ComputeLines(const TechBars& b, Lines& lines) const {
  // OBV is built again here, not taken from COBV. As it has no value at bar 0, averages of 12 and
  // 26 days start at bars 12 and 26.
  Series obv = SUM(SignedVolume(b), 0);
  SetLines(lines, MA(obv, m_nDays1), MA(obv, m_nDays2));
}

// ---- MFI -----------------------------------------------------------------

CMFI::CMFI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMFI::SetDefaultParameters() {
  m_nDays = 14;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CMFI::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CMFI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CMFI::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // The typical price stands for the bar twice below: its change picks the direction and its
  // product with the volume is the flow.
  Series typ = Map(n, [&](int i) {
    size_t k = size_t(i);
    return (b.high[k] + b.low[k] + b.close[k]) / 3;
  });
  auto flow = [&](double dir) {
    return Map(n, [&](int i) {
      double c = Compare(typ[size_t(i)], At(typ, i - 1));
      // Missing, not 0: the first bar has no direction, so 14 days give their first value at bar
      // 14.
      if (!HasValue(c)) return kNoValue;
      return c == dir ? typ[size_t(i)] * b.volume[size_t(i)] : 0.0;
    });
  };
  Series pos = SUM(flow(1), m_nDays), neg = SUM(flow(-1), m_nDays);
  lines.push_back(Map(n, [&](int i) {
    size_t k = size_t(i);
    if (!HasValue(pos[k]) || !HasValue(neg[k])) return kNoValue;
    // Without negative flow the ratio would divide by 0. No flow at all counts as balanced, 50;
    // positive flow alone is the top of the scale, 100.
    if (neg[k] == 0) return pos[k] == 0 ? 50.0 : 100.0;
    // Positive flow 300 against negative 100 gives 100 - 100 / 4 = 75.
    return 100 - 100 / (1 + pos[k] / neg[k]);
  }));
}

// ---- WVAD ----------------------------------------------------------------

CWVAD::CWVAD(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CWVAD::SetDefaultParameters() {
  m_nDays = 24;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CWVAD::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CWVAD::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CWVAD::ComputeLines(const TechBars& b, Lines& lines) const {
  Series term = Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    double r = b.high[k] - b.low[k];
    // A bar with high equal to low gets weight 0; 0 / 0 would blank every window that holds it.
    // Open 10, close 10.3, low 10 and high 10.4 give 0.75, and a volume of 20000 then adds 15000.
    double w = r == 0 ? 0.0 : (b.close[k] - b.open[k]) / r;
    return w * b.volume[k];
  });
  Series s = SUM(term, m_nDays);
  // Scales the sums to units of 10000, so 15000 reads 1.5; a missing value stays missing.
  for (double& v : s) v /= 10000;
  lines.push_back(std::move(s));
}

// ---- EMV -----------------------------------------------------------------

CEMV::CEMV(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CEMV::SetDefaultParameters() {
  m_nDays = 14;
  m_nMADays = 9;
  m_itsGoldenFork = 5;
  m_itsDeadFork = 3;
}

BOOL CEMV::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CEMV::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CEMV::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series range = Map(n, [&](int i) { return b.high[size_t(i)] - b.low[size_t(i)]; });
  // The volume and the range are measured against their own averages over m_nDays, so the line
  // does not depend on the share's usual volume or range.
  Series maVol = MA(b.volume, m_nDays), maRange = MA(range, m_nDays);
  // A bar without volume or without any range moves the line by nothing.
  Series term = Map(n, [&](int i) {
    size_t k = size_t(i);
    double hl = b.high[k] + b.low[k], prev = At(b.high, i - 1) + At(b.low, i - 1);
    // A term needs the bar before and both averages. With 14 and 9 days the terms start at bar 13,
    // the line at bar 26 and its average at bar 34.
    if (!HasValue(prev) || !HasValue(maVol[k]) || !HasValue(maRange[k])) return kNoValue;
    // The move of high + low is relative to this bar's sum, not the last one's: from 19 to 20
    // gives 5. At twice the average volume (ratio 0.5) and twice the average range (ratio 2) the
    // term is 5 * 0.5 * 2 = 5.
    double mid = hl == 0 ? 0.0 : 100 * (hl - prev) / hl;
    double volRatio = b.volume[k] == 0 ? 0.0 : maVol[k] / b.volume[k];
    double rangeRatio = maRange[k] == 0 ? 0.0 : range[k] / maRange[k];
    return mid * volRatio * rangeRatio;
  });
  Series emv = MA(term, m_nDays);
  Series m = MA(emv, m_nMADays);
  SetLines(lines, std::move(emv), std::move(m));
}

// ---- VRSI ----------------------------------------------------------------


CVRSI::CVRSI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CVRSI::SetDefaultParameters() {
  m_nDays = 6;
  m_itsLong = 0;
  m_itsShort = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CVRSI::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CVRSI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_itsLong);
  v.Int(m_itsShort);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CVRSI::ComputeLines(const TechBars& b, Lines& lines) const {
  lines.push_back(RelativeStrengthOf(b.volume, m_nDays));
}

// ---- AD, CI --------------------------------------------------------------

CAD::CAD(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }
void CAD::SetDefaultParameters() { Signals(m_itsGoldenFork, m_itsDeadFork); }
BOOL CAD::IsValidParameters() const { return TRUE; }

void CAD::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CAD::ComputeLines(const TechBars& b, Lines& lines) const {
  Series term = Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    double r = b.high[k] - b.low[k];
    // The weight runs from -1 for a close at the low to 1 for a close at the high. High 11, low 10
    // and close 10.75 give 0.5, so a volume of 400 adds 200. A bar without range adds nothing.
    double w = r == 0 ? 0.0 : ((b.close[k] - b.low[k]) - (b.high[k] - b.close[k])) / r;
    return w * b.volume[k];
  });
  lines.push_back(SUM(term, 0));
}

CCI::CCI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CCI::SetDefaultParameters() {
  m_nMADays = 12;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CCI::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void CCI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CCI::ComputeLines(const TechBars& b, Lines& lines) const {
  Series change = Map(b.Size(), [&](int i) {
    // Bar 0 counts as no change, not as missing, so the total has a value from the first bar and
    // its 12-day average from bar 11.
    if (i == 0) return 0.0;
    double r = Div(b.close[size_t(i)] - b.close[size_t(i) - 1], b.close[size_t(i) - 1]);
    // A change that cannot be worked out adds 0 and the line goes on without a gap. Percentages
    // are added, not compounded: 10 up and then 10 down ends at 0, though the close is 1% lower.
    return HasValue(r) ? r * 100 : 0.0;
  });
  Series ci = SUM(change, 0);
  Series m = MA(ci, m_nMADays);
  SetLines(lines, std::move(ci), std::move(m));
}
