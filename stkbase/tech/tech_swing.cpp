/*
 * Computes price oscillators that set a bar against its recent range, average or earlier prices,
 * and keeps their parameters. The classes share one path: the constructor loads the defaults,
 * IsValidParameters checks them, VisitParameters hands them over in a fixed order, and
 * ComputeLines turns the bars into one series per line. ComputeLines is const and works from the
 * bars and the parameters alone. Bars without enough history carry the missing value through the
 * steps instead of a zero. KDJ and RSI first try a fused kernel and build the lines from the
 * general series functions when it declines.
 */
#include "tech_swing.h"

#include <algorithm>

#include "tech_series_ops.h"

using namespace quill::tech;

namespace {

// Default pair for the classes here that keep both signals. RSI is the exception: it sets 0 and 6
// itself.
void Signals(int& golden, int& dead) {
  golden = 1;
  dead = 5;
}

// Golden goes before dead, and the callers visit the pair after their own fields. A visitor tells
// fields apart by position, so this order has to stay put.
void VisitSignals(CTechParamVisitor& v, int& golden, int& dead) {
  v.Int(golden);
  v.Int(dead);
}

Series Typical(const TechBars& b) {
  return Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    return (b.high[k] + b.low[k] + b.close[k]) / 3;
  });
}

// The close's change over k bars in percent of the older close.
Series RateOfChange(const Series& c, int k) {
  // At gives no value while i - k is negative, so the first k bars have nothing to compare with.
  // With k = 3, a value of 11 against 10 three bars earlier gives (11 - 10) / 10 * 100 = 10. ROC
  // passes closes, CV passes its smoothed bar range.
  return Map(int(c.size()), [&](int i) {
    double r = At(c, i - k);
    return Div(c[size_t(i)] - r, r) * 100;
  });
}

// True range from bar 1 on.
Series TrueRange(const TechBars& b) {
  return Map(b.Size(), [&](int i) {
    double lc = At(b.close, i - 1);
    // Bar 0 has to be turned away here: std::max could otherwise settle on high - low and pass it
    // off as a full true range.
    if (!HasValue(lc)) return kNoValue;
    size_t k = size_t(i);
    // The two distances to the last close bring gaps in. With high 12, low 11 and a last close of
    // 9 the candidates are 1, 3 and 2, so the range is 3 although the bar itself spans 1.
    return std::max({b.high[k] - b.low[k], std::fabs(b.high[k] - lc), std::fabs(b.low[k] - lc)});
  });
}

}  // namespace

// Average gain as a percentage of average absolute move: a gain of 0.6 against a move of 1.0 gives
// 60. Shared by both ways RSI computes a line.
Series RelativeStrengthOf(const Series& x, int days) {
  int n = int(x.size());
  Series fused = Sized(n);
  // The kernel writes straight into the result. When it returns false that buffer is dropped and
  // the steps below compute the line anew.
  if (FusedRsi(x.data(), n, days, fused.data())) return fused;
  Series move = Map(n, [&](int i) { return x[size_t(i)] - At(x, i - 1); });
  Series gain = Map(n, [&](int i) {
    double d = move[size_t(i)];
    // A fall counts as a gain of 0 and still takes its place in the average, while a bar without a
    // change stays missing.
    return HasValue(d) ? std::max(d, 0.0) : kNoValue;
  });
  // Overwrites the signed moves in place, so it must come after gain has been taken from them.
  // Done earlier, falls would count as gains.
  for (double& d : move) d = std::fabs(d);
  Series g = SMA(gain, days, 1), m = SMA(move, days, 1);
  // A change needs two bars, so bar number days, counted from 0, is the first with that many
  // changes behind it. For 6 days, bars 0 to 5 are blanked and bar 6 is the first shown.
  return From(Map(n, [&](int i) { return Ratio(g[size_t(i)], m[size_t(i)], 0.5) * 100; }), days);
}

// Percent distance of the close from three averages, weighted 4, 2 and 1 in the order of the
// arguments, so the first period counts most. Distances of 7%, 3.5% and 0% give (0.28 + 0.07 + 0)
// / 7 * 100 = 5. CYO passes its own periods, DCYO fixed ones.
Series CycleOscillator(const TechBars& b, int days1, int days2, int days3) {
  Series m1 = MA(b.close, days1), m2 = MA(b.close, days2), m3 = MA(b.close, days3);
  return Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    double c = b.close[k];
    return (4 * Div(c - m1[k], m1[k]) + 2 * Div(c - m2[k], m2[k]) + Div(c - m3[k], m3[k])) / 7 *
           100;
  });
}

// ---- KDJ -----------------------------------------------------------------

CKDJ::CKDJ(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CKDJ::SetDefaultParameters() {
  m_nRSVDays = 9;
  m_nKDays = 3;
  m_nDDays = 3;
  m_nJMode = mode3K2D;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

// The mode is held to the two known values because ComputeLines reads anything other than mode3D2K
// as 3K - 2D.
BOOL CKDJ::IsValidParameters() const {
  return IsValidTechDays(m_nRSVDays) && IsValidTechDays(m_nKDays) && IsValidTechDays(m_nDDays) &&
         (m_nJMode == mode3K2D || m_nJMode == mode3D2K);
}

void CKDJ::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nRSVDays);
  v.Int(m_nKDays);
  v.Int(m_nDDays);
  v.Int(m_nJMode);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CKDJ::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series fk = Sized(n), fd = Sized(n), fj = Sized(n);
  // The kernel fills all three buffers in one call. If it declines they are left unused, and the
  // lines are built step by step from the same parameters.
  if (FusedKdj(b.high.data(), b.low.data(), b.close.data(), n, m_nRSVDays, m_nKDays, m_nDDays,
               m_nJMode == mode3D2K, fk.data(), fd.data(), fj.data())) {
    SetLines(lines, std::move(fk), std::move(fd), std::move(fj));
    return;
  }
  Series hv = HHV(b.high, m_nRSVDays), lv = LLV(b.low, m_nRSVDays);
  // A bar range of nothing (a suspended or one-price stretch) reads as the
  // middle of the range.
  Series rsv = Map(n, [&](int i) {
    size_t k = size_t(i);
    // Tested before the equality below, so that a bar without a full window stays missing and is
    // not taken for a flat range.
    if (!HasValue(hv[k]) || !HasValue(lv[k])) return kNoValue;
    // Position of the close within the window's range: with a high of 12, a low of 8 and a close
    // of 11 it is 3 / 4 * 100 = 75.
    return hv[k] == lv[k] ? 50.0 : (b.close[k] - lv[k]) / (hv[k] - lv[k]) * 100;
  });
  Series k = SMA(rsv, m_nKDays, 1, 50.0);
  Series d = SMA(k, m_nDDays, 1, 50.0);
  // J overshoots the two lines and can leave 0 to 100: K = 90 and D = 60 give 150 as 3K - 2D, and
  // 0 as 3D - 2K. The index is called x because k already names the K series.
  Series j = Map(n, [&](int i) {
    size_t x = size_t(i);
    return m_nJMode == mode3D2K ? 3 * d[x] - 2 * k[x] : 3 * k[x] - 2 * d[x];
  });
  // The series are moved out only now, since J is computed from both K and D.
  SetLines(lines, std::move(k), std::move(d), std::move(j));
}

// ---- R -------------------------------------------------------------------

CR::CR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }
void CR::SetDefaultParameters() { m_nDays = 10; }
BOOL CR::IsValidParameters() const { return IsValidTechDays(m_nDays); }
void CR::VisitParameters(CTechParamVisitor& v) { v.Int(m_nDays); }

void CR::ComputeLines(const TechBars& b, Lines& lines) const {
  Series hv = HHV(b.high, m_nDays), lv = LLV(b.low, m_nDays);
  lines.push_back(Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    if (!HasValue(hv[k]) || !HasValue(lv[k])) return kNoValue;
    // Measured down from the top of the range, the reverse of the KDJ position: high 12, low 8 and
    // close 11 give 25, and a close at the highest high gives 0. A flat window reads as 50.
    return hv[k] == lv[k] ? 50.0 : (hv[k] - b.close[k]) / (hv[k] - lv[k]) * 100;
  }));
}

// ---- RSI -----------------------------------------------------------------

CRSI::CRSI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CRSI::SetDefaultParameters() {
  m_itsOversold = 1;
  m_itsGoldenFork = 0;
  m_itsDeadFork = 6;
  // The defaults can be set again on a used object, so the list is emptied first. Otherwise 6 and
  // 12 would be added behind the periods already there.
  m_adwDays.RemoveAll();
  m_adwDays.Add(6);
  m_adwDays.Add(12);
}

BOOL CRSI::IsValidParameters() const { return IsValidTechDayList(m_adwDays); }

// The day list goes last, after the three signal values, unlike the classes that end with their
// signal pair.
void CRSI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_itsOversold);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
  v.Days(m_adwDays);
}

// The unnamed line number is ignored because RSI lines differ by their period alone.
CTechnique::Series CRSI::ComputePeriodLine(const TechBars& b, int, int days) const {
  return RelativeStrengthOf(b.close, days);
}

void CRSI::ComputeLines(const TechBars& b, Lines& lines) const {
  // One line per entry, in list order, so the position of a line tells which period it belongs to.
  // A period listed twice would give the same line twice.
  for (DWORD d : m_adwDays) lines.push_back(RelativeStrengthOf(b.close, int(d)));
}

BOOL CRSI::Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast) {
  return PeriodValue(pValue, nIndex, 0, nDays, bUseLast);
}

// ---- BIAS, MTM, ROC ------------------------------------------------------

CBIAS::CBIAS(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CBIAS::SetDefaultParameters() {
  m_nDays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CBIAS::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CBIAS::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CBIAS::ComputeLines(const TechBars& b, Lines& lines) const {
  Series m = MA(b.close, m_nDays);
  // Distance of the close from its average in percent of the average: 10.5 against 10 gives 5.
  lines.push_back(Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    return Div(b.close[k] - m[k], m[k]) * 100;
  }));
}

CMTM::CMTM(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMTM::SetDefaultParameters() {
  m_nDays = 12;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CMTM::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CMTM::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

// The change is left in price units, so it grows with the price level of the stock. A rise from 10
// to 11 gives 1 here and 10 in ROC.
void CMTM::ComputeLines(const TechBars& b, Lines& lines) const {
  Series mtm = Sub(b.close, REF(b.close, m_nDays));
  Series m = MA(mtm, m_nMADays);
  // The average is taken from mtm before this move empties it. The other two-line indicators below
  // depend on the same order.
  SetLines(lines, std::move(mtm), std::move(m));
}

CROC::CROC(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CROC::SetDefaultParameters() {
  m_nDays = 12;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CROC::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CROC::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CROC::ComputeLines(const TechBars& b, Lines& lines) const {
  Series roc = RateOfChange(b.close, m_nDays);
  Series m = MA(roc, m_nMADays);
  SetLines(lines, std::move(roc), std::move(m));
}

// ---- CCI -----------------------------------------------------------------

CCCI::CCCI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CCCI::SetDefaultParameters() {
  m_nDays = 14;
  m_dQuotiety = 0.015;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

// The factor is part of the divisor in ComputeLines, so zero, negative and non-finite values are
// refused.
BOOL CCCI::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays) && std::isfinite(m_dQuotiety) &&
         m_dQuotiety > 0 && m_dQuotiety <= 100;
}

void CCCI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Double(m_dQuotiety);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CCCI::ComputeLines(const TechBars& b, Lines& lines) const {
  Series typ = Typical(b);
  Series m = MA(typ, m_nDays), dev = AVEDEV(typ, m_nDays);
  // No deviation means every typical price equals its mean: CCI 0.
  Series cci = Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    if (!HasValue(dev[k])) return kNoValue;
    // With a typical price of 13, a mean of 10, a mean deviation of 2 and the default factor
    // 0.015, this is 3 / 0.03 = 100.
    return dev[k] == 0 ? 0.0 : (typ[k] - m[k]) / (m_dQuotiety * dev[k]);
  });
  Series ma = MA(cci, m_nMADays);
  SetLines(lines, std::move(cci), std::move(ma));
}

// ---- CV ------------------------------------------------------------------

CCV::CCV(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CCV::SetDefaultParameters() {
  m_nMAHLDays = 10;
  m_nCVDays = 10;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CCV::IsValidParameters() const {
  return IsValidTechDays(m_nMAHLDays) && IsValidTechDays(m_nCVDays);
}

void CCV::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMAHLDays);
  v.Int(m_nCVDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

// Follows the width of the bars, not the direction of the price. If the smoothed high - low goes
// from 2.0 to 2.5 over m_nCVDays bars, the line reads 25.
void CCV::ComputeLines(const TechBars& b, Lines& lines) const {
  Series e = EMA(Sub(b.high, b.low), m_nMAHLDays);
  lines.push_back(RateOfChange(e, m_nCVDays));
}

// ---- ARBR ----------------------------------------------------------------

CARBR::CARBR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CARBR::SetDefaultParameters() {
  m_nDays = 26;
  m_itsLong = 0;
  m_itsShort = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CARBR::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CARBR::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_itsLong);
  v.Int(m_itsShort);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CARBR::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // These two sums use a bar's own prices and so include bar 0. The pair below needs the close
  // before and has nothing for that bar.
  Series ho = SUM(Sub(b.high, b.open), m_nDays), ol = SUM(Sub(b.open, b.low), m_nDays);
  Series up = Map(n, [&](int i) {
    double lc = At(b.close, i - 1);
    // The floor at 0 matters on a gap: a bar whose high stays below the last close adds no upward
    // strength, where a negative term would cancel that of other bars. With a last close of 10, a
    // high of 12 and a low of 9, up is 2 and down is 1.
    return HasValue(lc) ? std::max(b.high[size_t(i)] - lc, 0.0) : kNoValue;
  });
  Series down = Map(n, [&](int i) {
    double lc = At(b.close, i - 1);
    return HasValue(lc) ? std::max(lc - b.low[size_t(i)], 0.0) : kNoValue;
  });
  Series su = SUM(up, m_nDays), sd = SUM(down, m_nDays);
  lines.push_back(Map(n, [&](int i) { return Div(ho[size_t(i)], ol[size_t(i)]) * 100; }));
  lines.push_back(Map(n, [&](int i) { return Div(su[size_t(i)], sd[size_t(i)]) * 100; }));
}

// ---- CR ------------------------------------------------------------------

CCR::CCR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CCR::SetDefaultParameters() {
  m_nDays = 26;
  m_nMADaysA = 10;
  m_nMADaysB = 20;
  m_nMADaysC = 40;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CCR::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADaysA) && IsValidTechDays(m_nMADaysB) &&
         IsValidTechDays(m_nMADaysC);
}

void CCR::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADaysA);
  v.Int(m_nMADaysB);
  v.Int(m_nMADaysC);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CCR::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // The reference is the middle of the bar before, where ARBR uses its close. A previous bar from
  // 8 to 12 gives 10, so a high of 13 and a low of 9 add 3 to up and 1 to down.
  Series mid = Map(n, [&](int i) { return (At(b.high, i - 1) + At(b.low, i - 1)) / 2; });
  Series up = Map(n, [&](int i) {
    double m = mid[size_t(i)];
    return HasValue(m) ? std::max(b.high[size_t(i)] - m, 0.0) : kNoValue;
  });
  Series down = Map(n, [&](int i) {
    double m = mid[size_t(i)];
    return HasValue(m) ? std::max(m - b.low[size_t(i)], 0.0) : kNoValue;
  });
  Series su = SUM(up, m_nDays), sd = SUM(down, m_nDays);
  Series cr = Map(n, [&](int i) { return Div(su[size_t(i)], sd[size_t(i)]) * 100; });
  // Copied, not moved, because the averages below still read cr.
  lines.push_back(cr);
  // Each average is drawn late by two fifths of its period plus one bar, in whole numbers: the
  // defaults 10, 20 and 40 are shifted by 5, 9 and 17 bars.
  for (int m : {m_nMADaysA, m_nMADaysB, m_nMADaysC})
    lines.push_back(REF(MA(cr, m), m * 2 / 5 + 1));
}

// ---- OSC, UOS ------------------------------------------------------------

COSC::COSC(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void COSC::SetDefaultParameters() {
  m_nDays = 10;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL COSC::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void COSC::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void COSC::ComputeLines(const TechBars& b, Lines& lines) const {
  Series m = MA(b.close, m_nDays);
  // The distance is in hundredths of a price unit, not in percent: a close of 10.5 over an average
  // of 10.2 gives 30 at any price level.
  Series osc = Map(b.Size(), [&](int i) { return 100 * (b.close[size_t(i)] - m[size_t(i)]); });
  Series e = EMA(osc, m_nMADays);
  SetLines(lines, std::move(osc), std::move(e));
}

CUOS::CUOS(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CUOS::SetDefaultParameters() {
  m_nDays1 = 7;
  m_nDays2 = 14;
  m_nDays3 = 28;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CUOS::IsValidParameters() const {
  return IsValidTechDays(m_nDays1) && IsValidTechDays(m_nDays2) && IsValidTechDays(m_nDays3) &&
         IsValidTechDays(m_nMADays);
}

void CUOS::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays1);
  v.Int(m_nDays2);
  v.Int(m_nDays3);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CUOS::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // Rise of the close above the lower of today's low and the last close. With a last close of 8,
  // low 9, high 12 and close 11, buy is 11 - 8 = 3 and span is 12 - 8 = 4.
  Series buy = Map(n, [&](int i) {
    double lc = At(b.close, i - 1);
    return b.close[size_t(i)] - std::min(b.low[size_t(i)], HasValue(lc) ? lc : kNoValue);
  });
  Series span = Map(n, [&](int i) {
    double lc = At(b.close, i - 1);
    if (!HasValue(lc)) return kNoValue;
    return std::max(b.high[size_t(i)], lc) - std::min(b.low[size_t(i)], lc);
  });
  // A bar without an earlier close has no span, so its buy is blanked as well. The two sums in acc
  // then cover the same bars.
  for (int i = 0; i < n; ++i)
    if (!HasValue(span[size_t(i)])) buy[size_t(i)] = kNoValue;
  // Held as doubles so that the products of periods below are not worked out in int.
  double n1 = m_nDays1, n2 = m_nDays2, n3 = m_nDays3;
  // Divides the sums, not the single bars, so wide bars weigh more than narrow ones within a
  // period.
  auto acc = [&](int d) {
    Series s = SUM(buy, d), t = SUM(span, d);
    return Map(n, [&](int i) { return Div(s[size_t(i)], t[size_t(i)]); });
  };
  Series a1 = acc(m_nDays1), a2 = acc(m_nDays2), a3 = acc(m_nDays3);
  Series uos = Map(n, [&](int i) {
    size_t k = size_t(i);
    // Each ratio is multiplied by the other two periods, which gives the shortest the most weight.
    // For 7, 14 and 28 the weights are 392, 196 and 98, or 4 to 2 to 1, and their sum 686 is the
    // divisor.
    return (a1[k] * n2 * n3 + a2[k] * n1 * n3 + a3[k] * n1 * n2) * 100 /
           (n1 * n2 + n1 * n3 + n2 * n3);
  });
  Series e = EMA(uos, m_nMADays);
  SetLines(lines, std::move(uos), std::move(e));
}

// ---- REI, DMKI -----------------------------------------------------------

CREI::CREI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CREI::SetDefaultParameters() {
  m_nDays = 8;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CREI::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CREI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CREI::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  const Series &h = b.high, &l = b.low;
  // Both start without values, so the first six bars, which the loop skips, stay missing.
  Series num(size_t(n), kNoValue), den(size_t(n), kNoValue);
  // The overlap test reads six bars back, so bar 6 is the first that can be computed.
  for (int i = 6; i < n; ++i) {
    size_t k = size_t(i);
    double dh = h[k] - h[k - 2], dl = l[k] - l[k - 2];
    // Only bars that still overlap the bars 5 and 6 back count as range
    // expansion; the rest add to the moves alone.
    bool overlaps = (h[k] >= l[k - 5] || h[k] >= l[k - 6]) && (l[k] <= h[k - 5] || l[k] <= h[k - 6]);
    // The moves keep their signs here and lose them in den. A high up 0.5 with a low down 0.3
    // gives 0.2 against 0.8, while both going up would give 0.8 against 0.8.
    num[k] = overlaps ? dh + dl : 0.0;
    den[k] = std::fabs(dh) + std::fabs(dl);
    // Without this, a bar that fails the overlap test would put 0 into num even when its prices
    // are missing.
    if (!HasValue(dh) || !HasValue(dl)) num[k] = den[k] = kNoValue;
  }
  Series sn = SUM(num, m_nDays), sd = SUM(den, m_nDays);
  // A sum of signed moves cannot exceed the sum of their sizes, so the line stays within -100 and
  // 100.
  lines.push_back(Map(n, [&](int i) { return Div(sn[size_t(i)], sd[size_t(i)]) * 100; }));
}

CDMKI::CDMKI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CDMKI::SetDefaultParameters() {
  m_nDays = 13;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CDMKI::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CDMKI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CDMKI::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // Collects rises of the high, while down collects falls of the low. A bar that widens both ways
  // adds to both, and one inside the bar before adds 0 to each.
  Series up = Map(n, [&](int i) {
    double d = b.high[size_t(i)] - At(b.high, i - 1);
    return HasValue(d) ? std::max(d, 0.0) : kNoValue;
  });
  Series down = Map(n, [&](int i) {
    double d = At(b.low, i - 1) - b.low[size_t(i)];
    return HasValue(d) ? std::max(d, 0.0) : kNoValue;
  });
  Series su = SUM(up, m_nDays), sd = SUM(down, m_nDays);
  lines.push_back(Map(n, [&](int i) {
    size_t k = size_t(i);
    // A share from 0 to 1, not a percentage like most lines here: rises of 3 and falls of 1 give
    // 0.75.
    return Ratio(su[k], su[k] + sd[k], 0.5);
  }));
}

// ---- PCNT, HLC -----------------------------------------------------------

CPCNT::CPCNT(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CPCNT::SetDefaultParameters() {
  m_nMADays = 5;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CPCNT::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void CPCNT::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CPCNT::ComputeLines(const TechBars& b, Lines& lines) const {
  Series p = Map(b.Size(), [&](int i) {
    double c = b.close[size_t(i)];
    // The divisor is today's close, not the earlier one as in RateOfChange. A step from 10 to 12.5
    // gives 2.5 / 12.5 * 100 = 20, where the other would give 25.
    return Div(c - At(b.close, i - 1), c) * 100;
  });
  Series e = EMA(p, m_nMADays);
  SetLines(lines, std::move(p), std::move(e));
}

CHLC::CHLC(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CHLC::SetDefaultParameters() {
  m_nDays = 12;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CHLC::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CHLC::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CHLC::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series pos = Map(n, [&](int i) {
    size_t k = size_t(i);
    // Height of the close above the low less its depth below the high. With high 12, low 8 and
    // close 11 that is 3 - 1 = 2, or 0.5 of the range of 4. A close in the middle gives 0.
    return (b.close[k] - b.low[k]) - (b.high[k] - b.close[k]);
  });
  Series s = SUM(pos, m_nDays), r = SUM(Sub(b.high, b.low), m_nDays);
  Series hlc = Map(n, [&](int i) {
    size_t k = size_t(i);
    // Keeps a missing window apart from one without any range, which reads as 0 just below.
    if (!HasValue(r[k])) return kNoValue;
    return r[k] == 0 ? 0.0 : s[k] / r[k];
  });
  Series m = MA(hlc, m_nMADays);
  SetLines(lines, std::move(hlc), std::move(m));
}

// ---- ASI, ATR ------------------------------------------------------------

CASI::CASI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CASI::SetDefaultParameters() {
  m_nDays = 26;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CASI::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CASI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CASI::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series si = Map(n, [&](int i) {
    // The bar before is read by direct index from here on, so bar 0 has to leave first.
    if (i == 0) return kNoValue;
    size_t k = size_t(i);
    double lc = b.close[k - 1], lo = b.open[k - 1];
    double aa = std::fabs(b.high[k] - lc), bb = std::fabs(b.low[k] - lc);
    double cc = std::fabs(b.high[k] - b.low[k - 1]), dd = std::fabs(lc - lo);
    double r;
    // The largest of the three distances picks the formula for r. The comparisons are strict, so a
    // tie for the largest falls to the last branch.
    if (aa > bb && aa > cc)
      r = aa + bb / 2 + dd / 4;
    else if (bb > cc && bb > aa)
      r = bb + aa / 2 + dd / 4;
    else
      r = cc + dd / 4;
    // Adds the change from the last close, half of today's body and the whole body of the bar
    // before. After a bar with open 9, low 9 and close 10, a bar with open 10, high 12, low 10 and
    // close 11 gives x = 1 + 0.5 + 1 = 2.5. Then r = 3 + 0.25, and the result is 16 * 2.5 / 3.25 *
    // 2, about 24.6.
    double x = b.close[k] - lc + (b.close[k] - b.open[k]) / 2 + lc - lo;
    if (!HasValue(r) || !HasValue(x)) return kNoValue;
    return r == 0 ? 0.0 : 16 * x / r * std::max(aa, bb);
  });
  // Summed over the last m_nDays bars, so old bars drop out and the level does not depend on where
  // the data begins.
  lines.push_back(SUM(si, m_nDays));
}

CATR::CATR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CATR::SetDefaultParameters() {
  m_nDays = 14;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CATR::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CATR::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CATR::ComputeLines(const TechBars& b, Lines& lines) const {
  // The result is in price units, and bar 0 has no true range to put into the average.
  lines.push_back(MA(TrueRange(b), m_nDays));
}

// ---- CYO, DCYO, DPER -----------------------------------------------------

CCYO::CCYO(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CCYO::SetDefaultParameters() {
  m_nDays1 = 5;
  m_nDays2 = 10;
  m_nDays3 = 20;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CCYO::IsValidParameters() const {
  return IsValidTechDays(m_nDays1) && IsValidTechDays(m_nDays2) && IsValidTechDays(m_nDays3) &&
         IsValidTechDays(m_nMADays);
}

void CCYO::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays1);
  v.Int(m_nDays2);
  v.Int(m_nDays3);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CCYO::ComputeLines(const TechBars& b, Lines& lines) const {
  Series cyo = CycleOscillator(b, m_nDays1, m_nDays2, m_nDays3);
  Series m = MA(cyo, m_nMADays);
  SetLines(lines, std::move(cyo), std::move(m));
}

CDCYO::CDCYO(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CDCYO::SetDefaultParameters() {
  m_nDays = 10;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CDCYO::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CDCYO::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CDCYO::ComputeLines(const TechBars& b, Lines& lines) const {
  // The periods are fixed at CYO's defaults, so editing the CYO parameters does not change this
  // line.
  Series cyo = CycleOscillator(b, 5, 10, 20);
  // Compares the oscillator with its own average from half a period plus one bar earlier: for 10
  // days, the average as it stood 6 bars before.
  Series d = Sub(cyo, REF(MA(cyo, m_nDays), m_nDays / 2 + 1));
  Series m = MA(d, m_nMADays);
  SetLines(lines, std::move(d), std::move(m));
}

CDPER::CDPER(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CDPER::SetDefaultParameters() {
  m_nDays = 20;
  m_nMADays = 6;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CDPER::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CDPER::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CDPER::ComputeLines(const TechBars& b, Lines& lines) const {
  // With the default 20 days, the close is compared with the average of 11 bars earlier. A close
  // of 10.5 over such a base of 10 gives 5 percent.
  Series base = REF(MA(b.close, m_nDays), m_nDays / 2 + 1);
  Series d = Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    return Div(100 * (b.close[k] - base[k]), base[k]);
  });
  Series m = MA(d, m_nMADays);
  SetLines(lines, std::move(d), std::move(m));
}

// ---- PSY -----------------------------------------------------------------

CPSY::CPSY(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CPSY::SetDefaultParameters() {
  m_nDays = 12;
  Signals(m_itsGoldenFork, m_itsDeadFork);
}

BOOL CPSY::IsValidParameters() const { return IsValidTechDays(m_nDays); }

void CPSY::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  VisitSignals(v, m_itsGoldenFork, m_itsDeadFork);
}

void CPSY::ComputeLines(const TechBars& b, Lines& lines) const {
  Series up = Map(b.Size(), [&](int i) {
    double c = Compare(b.close[size_t(i)], At(b.close, i - 1));
    // An unchanged close counts as not rising. The first bar has no close before it and stays
    // missing, so it is not counted as a fall.
    return HasValue(c) ? (c > 0 ? 1.0 : 0.0) : kNoValue;
  });
  Series s = SUM(up, m_nDays);
  // Turns the count of rising bars into a percentage of the period: 9 of 12 gives 75.
  for (double& v : s) v = v / m_nDays * 100;
  lines.push_back(std::move(s));
}
