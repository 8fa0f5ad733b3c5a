/*
 * Turns price bars into the lines of the trend indicators, from moving averages and bands to the
 * parabolic stop, MACD and the pivot lines. An indicator with settings fills them in its
 * constructor through SetDefaultParameters, checks them in IsValidParameters and exposes them to a
 * visitor in VisitParameters. ComputeLines then reads those settings and the bars and appends its
 * series in a fixed order. That order is a contract: CMACD::GetMinMaxInfo and CMIKE::CalculateMIKE
 * pick lines by index. Bars without a result hold kNoValue, so a line keeps one entry per bar.
 */
#include "tech_trend.h"

#include <algorithm>

#include "tech_series_ops.h"

using namespace quill::tech;

namespace {

// Assigns a pair of signal codes in argument order, so the values 0, 6 for m_itsLong, m_itsShort
// give long 0 and short 6.
void SetSignals(int& a, int& b, int va, int vb) {
  a = va;
  b = vb;
}

}  // namespace

// ---- MA ------------------------------------------------------------------

CMA::CMA(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMA::SetDefaultParameters() {
  m_nType = typeMA;
  SetSignals(m_itsLong, m_itsShort, 0, 6);
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
  // Cleared first, because a second call would otherwise append the four periods again and
  // ComputeLines would draw each of them twice.
  m_adwMADays.RemoveAll();
  for (DWORD d : {5u, 10u, 30u, 60u}) m_adwMADays.Add(d);
}

BOOL CMA::IsValidParameters() const {
  // The type is checked strictly because ComputePeriodLine treats whatever is not typeEXPMA as a
  // simple average, which would hide a bad value.
  return (m_nType == typeMA || m_nType == typeEXPMA) && IsValidTechDayList(m_adwMADays);
}

void CMA::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nType);
  v.Int(m_itsLong);
  v.Int(m_itsShort);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
  v.Days(m_adwMADays);
}

// Shared by the drawn lines and, through the same type switch, the place to change how an average
// is formed. The kind argument is ignored, as this indicator has one kind of line; callers here
// pass 0.
CTechnique::Series CMA::ComputePeriodLine(const TechBars& b, int, int days) const {
  return m_nType == typeEXPMA ? EMA(b.close, days) : MA(b.close, days);
}

// Lines follow the order of the day list, so the position of a period in the list decides the
// position of its line. A period listed twice gives two equal lines.
void CMA::ComputeLines(const TechBars& b, Lines& lines) const {
  for (DWORD d : m_adwMADays) lines.push_back(ComputePeriodLine(b, 0, int(d)));
}

BOOL CMA::Calculate(double* pValue, int nIndex, int nDays, BOOL bUseLast) {
  return PeriodValue(pValue, nIndex, 0, nDays, bUseLast);
}

// ---- BBI -----------------------------------------------------------------

CBBI::CBBI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CBBI::SetDefaultParameters() {
  m_nMA1Days = 3;
  m_nMA2Days = 6;
  m_nMA3Days = 12;
  m_nMA4Days = 24;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 6);
}

// The four periods need no ascending order, since the mean in ComputeLines treats them alike.
BOOL CBBI::IsValidParameters() const {
  return IsValidTechDays(m_nMA1Days) && IsValidTechDays(m_nMA2Days) &&
         IsValidTechDays(m_nMA3Days) && IsValidTechDays(m_nMA4Days);
}

void CBBI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMA1Days);
  v.Int(m_nMA2Days);
  v.Int(m_nMA3Days);
  v.Int(m_nMA4Days);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CBBI::ComputeLines(const TechBars& b, Lines& lines) const {
  Series m1 = MA(b.close, m_nMA1Days), m2 = MA(b.close, m_nMA2Days);
  Series m3 = MA(b.close, m_nMA3Days), m4 = MA(b.close, m_nMA4Days);
  lines.push_back(Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    // There is no check for missing averages here: the sum relies on a missing operand making the
    // whole result missing, so the longest period decides where the line can start.
    return (m1[k] + m2[k] + m3[k] + m4[k]) / 4;
  }));
}

// ---- BOLL ----------------------------------------------------------------

CBOLL::CBOLL(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CBOLL::SetDefaultParameters() {
  m_dMultiUp = 2.0;
  m_dMultiDown = 2.0;
  m_nMADays = 20;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

BOOL CBOLL::IsValidParameters() const {
  // A multiplier of zero would lay a band on the middle line and a negative one would put it on
  // the wrong side, so each must be above 0 and at most 100.
  auto ok = [](double k) { return std::isfinite(k) && k > 0 && k <= 100; };
  return ok(m_dMultiUp) && ok(m_dMultiDown) && IsValidTechDays(m_nMADays, 2);
}

void CBOLL::VisitParameters(CTechParamVisitor& v) {
  v.Double(m_dMultiUp);
  v.Double(m_dMultiDown);
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

// Tries a single combined pass first and falls back to separate series. Both paths must deliver
// middle, upper, lower in that order. With a mean of 10, a deviation of 0.5 and both multipliers
// at 2, the lines read 10, 11 and 9.
void CBOLL::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  const int days = m_nMADays;
  Series mid = SizedBeside(n, b.close, days, 0, 3), up = SizedBeside(n, b.close, days, 1, 3),
         down = SizedBeside(n, b.close, days, 2, 3);
  // Only a true result hands the three buffers on as lines; otherwise they are dropped and the
  // bands are built below from MA and STD.
  if (FusedBoll(b.close.data(), n, m_nMADays, m_dMultiUp, m_dMultiDown, mid.data(), up.data(),
                down.data())) {
    SetLines(lines, std::move(mid), std::move(up), std::move(down));
    return;
  }
  Series mb = MA(b.close, m_nMADays), sd = STD(b.close, m_nMADays);
  // Pushed as a copy, because the two bands below still read mb.
  lines.push_back(mb);
  lines.push_back(Map(n, [&](int i) { return mb[size_t(i)] + m_dMultiUp * sd[size_t(i)]; }));
  lines.push_back(Map(n, [&](int i) { return mb[size_t(i)] - m_dMultiDown * sd[size_t(i)]; }));
}

// ---- PV ------------------------------------------------------------------

CPV::CPV(CKData* pKData) : CTechnique(pKData) {}
void CPV::SetDefaultParameters() {}
BOOL CPV::IsValidParameters() const { return TRUE; }
void CPV::VisitParameters(CTechParamVisitor&) {}

// The unit is judged bar by bar. With a close of 10, an amount of 1,000,000 and a volume of 1,000,
// the quotient 1,000 exceeds 20 x 10 and becomes 10; with a volume of 100,000 the quotient is
// already 10 and stays.
void CPV::ComputeLines(const TechBars& b, Lines& lines) const {
  lines.push_back(Map(b.Size(), [&](int i) {
    size_t k = size_t(i);
    double avg = Div(b.amount[k], b.volume[k]);
    // A quotient far above the close means the volume is in lots.
    return avg > 20 * b.close[k] ? avg / 100 : avg;
  }));
}

// ---- SAR -----------------------------------------------------------------

CSAR::CSAR(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CSAR::SetDefaultParameters() {
  m_nInitDays = 4;
  m_bFirstUp = 1;
  m_dAFStep = 0.02;
  m_dAFMax = 0.2;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

// The acceleration factor moves the stop by a share of its distance to the extreme point, so a cap
// above 1 could carry the stop past that point. The cap may equal the step, which keeps the factor
// constant.
BOOL CSAR::IsValidParameters() const {
  return IsValidTechDays(m_nInitDays) && (m_bFirstUp == 0 || m_bFirstUp == 1) &&
         std::isfinite(m_dAFStep) && std::isfinite(m_dAFMax) && m_dAFStep > 0 &&
         m_dAFMax >= m_dAFStep && m_dAFMax <= 1;
}

void CSAR::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nInitDays);
  v.Int(m_bFirstUp);
  v.Double(m_dAFStep);
  v.Double(m_dAFMax);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

// Runs a state machine over the bars with four values: the direction, the stop (sar), the extreme
// price of the current run (ep) and the acceleration factor (af). Each bar depends on the state
// left by the one before, so bars cannot be skipped or computed on their own.
void CSAR::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size(), days = m_nInitDays;
  Series out(size_t(n), kNoValue);
  const Series &h = b.high, &l = b.low;
  // Highest high or lowest low over from to to, both included. It starts from the bar at from, so
  // the range must not be empty.
  auto extreme = [&](int from, int to, bool high) {
    double e = high ? h[size_t(from)] : l[size_t(from)];
    for (int k = from + 1; k <= to; ++k)
      e = high ? std::max(e, h[size_t(k)]) : std::min(e, l[size_t(k)]);
    return e;
  };
  // A missing price ends the series' SAR there: the state machine cannot
  // go on from a bar it never saw.
  int usable = 0;
  while (usable < n && HasValue(h[size_t(usable)]) && HasValue(l[size_t(usable)])) ++usable;
  // With fewer usable bars than m_nInitDays no starting extreme exists; the line is still pushed,
  // filled with kNoValue.
  if (days >= 1 && days <= usable) {
    int t0 = days - 1;
    bool up = m_bFirstUp != 0;
    // A rising start puts the stop at the lowest low of the first bars and the extreme point at
    // their highest high; a falling start swaps the two.
    double sar = up ? extreme(0, t0, false) : extreme(0, t0, true);
    double ep = up ? extreme(0, t0, true) : extreme(0, t0, false);
    double af = m_dAFStep;
    out[size_t(t0)] = sar;
    for (int t = t0 + 1; t < usable; ++t) {
      size_t k = size_t(t);
      // With m_nInitDays at 1 the loop begins at bar 1, where t - 2 would be -1, hence the clamp
      // to bar 0.
      int p1 = t - 1, p2 = std::max(t - 2, 0);
      // Uses the extreme and factor as the previous bar left them, so this must come before either
      // is updated. A stop of 10 with an extreme of 12 and a factor of 0.02 moves to 10.04.
      sar += af * (ep - sar);
      int from = std::max(t - days + 1, 0);
      if (up) {
        // A rising stop may not stand above the lows of the two previous bars; the limit is
        // applied before the current low is tested against it.
        sar = std::min({sar, l[size_t(p1)], l[size_t(p2)]});
        // Only a low strictly below the stop turns the trend; touching it does not. On a turn the
        // stop jumps to the highest high of the last m_nInitDays bars, this one included, the
        // bar's low becomes the extreme and the factor starts again.
        if (l[k] < sar) {
          up = false;
          sar = extreme(from, t, true);
          ep = l[k];
          af = m_dAFStep;
        } else if (h[k] > ep) {
          // The factor grows only on a new extreme. From 0.02 with a step of 0.02, nine new highs
          // bring it to the cap of 0.2, where it stays until the next turn.
          ep = h[k];
          af = std::min(af + m_dAFStep, m_dAFMax);
        }
      } else {
        // Mirror of the rising case: the falling stop may not lie below the highs of the two
        // previous bars, and a high strictly above it turns the trend.
        sar = std::max({sar, h[size_t(p1)], h[size_t(p2)]});
        if (h[k] > sar) {
          up = true;
          sar = extreme(from, t, false);
          ep = h[k];
          af = m_dAFStep;
        } else if (l[k] < ep) {
          ep = l[k];
          af = std::min(af + m_dAFStep, m_dAFMax);
        }
      }
      // Stored after the turn test, so a turning bar already shows the new stop on its other side.
      out[k] = sar;
    }
  }
  lines.push_back(std::move(out));
}

// ---- DJ ------------------------------------------------------------------

CDJ::CDJ(CKData* pKData) : CTechnique(pKData) {}
void CDJ::SetDefaultParameters() {}
BOOL CDJ::IsValidParameters() const { return TRUE; }
void CDJ::VisitParameters(CTechParamVisitor&) {}

// Copies the dates and closes, so the lines do not read pOverlay after this call. A null pointer
// leaves an empty list, which clears the overlay. The finished list is installed before
// Invalidate, so that a later computation works from the new data.
void CDJ::SetOverlayKData(const CKData* pOverlay) {
  auto closes = std::make_shared<std::vector<std::pair<DWORD, double>>>();
  if (pOverlay)
    for (int i = 0; i < pOverlay->GetSize(); ++i)
      closes->emplace_back(pOverlay->GetDate(i), double(pOverlay->ElementAt(i).m_fClose));
  m_overlay = std::move(closes);
  Invalidate();
}

// Walks both series forward together, which requires ascending dates in each. The overlay index
// never moves back, and it stays on a matched entry, so several bars of one date all take the same
// overlay close.
void CDJ::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series out(size_t(n), kNoValue);
  if (m_overlay && !m_overlay->empty()) {
    const auto& ov = *m_overlay;
    double scale = kNoValue;
    size_t j = 0;
    for (int i = 0; i < n; ++i) {
      while (j < ov.size() && ov[j].first < b.date[size_t(i)]) ++j;
      // A bar whose date the overlay lacks keeps kNoValue, leaving a gap rather than repeating the
      // previous close.
      if (j >= ov.size() || ov[j].first != b.date[size_t(i)]) continue;
      double c = ov[j].second;
      // Fixed once, at the first common date where both closes are positive, and then kept so that
      // the overlay's relative moves survive. A chart close of 20 against an index of 4,000 gives
      // 0.005; a later index of 4,200 is drawn at 21.
      if (!HasValue(scale) && c > 0 && b.close[size_t(i)] > 0) scale = b.close[size_t(i)] / c;
      if (HasValue(scale)) out[size_t(i)] = c * scale;
    }
  }
  lines.push_back(std::move(out));
}

// ---- MACD ----------------------------------------------------------------

CMACD::CMACD(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMACD::SetDefaultParameters() {
  m_nEMA2Days = 26;
  m_nEMA1Days = 12;
  m_nDIFDays = 9;
  SetSignals(m_itsLong, m_itsShort, 0, 6);
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

// The fast period must be strictly shorter than the slow one: equal periods would make DIF zero
// throughout and swapped ones would reverse its sign.
BOOL CMACD::IsValidParameters() const {
  return IsValidTechDays(m_nEMA1Days) && IsValidTechDays(m_nEMA2Days) &&
         m_nEMA1Days < m_nEMA2Days && IsValidTechDays(m_nDIFDays);
}

// The slow period is visited before the fast one, the reverse of the order of the lines. A visitor
// that works by position depends on this sequence.
void CMACD::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nEMA2Days);
  v.Int(m_nEMA1Days);
  v.Int(m_nDIFDays);
  v.Int(m_itsLong);
  v.Int(m_itsShort);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

// Reads its input through Source, which is how CVMACD gets the same calculation on volume. The
// combined pass and the fallback both deliver fast, slow, DIF, DEA; GetMinMaxInfo relies on DIF at
// index 2 and DEA at index 3.
void CMACD::ComputeLines(const TechBars& b, Lines& lines) const {
  const Series& x = Source(b);
  int n = b.Size();
  Series f = SizedBeside(n, x, 0, 0, 4), s = SizedBeside(n, x, 0, 1, 4),
         d = SizedBeside(n, x, 0, 2, 4), e = SizedBeside(n, x, 0, 3, 4);
  if (FusedMacd(x.data(), n, m_nEMA1Days, m_nEMA2Days, m_nDIFDays, f.data(), s.data(), d.data(),
                e.data(), nullptr)) {
    SetLines(lines, std::move(f), std::move(s), std::move(d), std::move(e));
    return;
  }
  Series fast = EMA(x, m_nEMA1Days), slow = EMA(x, m_nEMA2Days);
  Series dif = Sub(fast, slow);
  Series dea = EMA(dif, m_nDIFDays);
  SetLines(lines, std::move(fast), std::move(slow), std::move(dif), std::move(dea));
}

BOOL CMACD::GetMinMaxInfo(int nStart, int nEnd, double* pdMin, double* pdMax) {
  const Lines* lines = Prepare(FALSE);
  if (!lines || lines->size() < 4) return FALSE;
  // The histogram 2 (DIF - DEA) is formed here rather than kept as a line.
  const Series &dif = (*lines)[2], &dea = (*lines)[3];
  int last = std::min(nEnd, int(dif.size()) - 1);
  Series hist = Sized(last >= nStart && nStart >= 0 ? last + 1 : 0);
  for (int i = std::max(nStart, 0); i <= last; ++i)
    hist[size_t(i)] = 2 * (dif[size_t(i)] - dea[size_t(i)]);
  // The histogram needs its own place in the range because it can exceed both lines: a DIF of 1.0
  // and a DEA of 0.2 give a bar of 1.6.
  const Series* shown[] = {&dif, &dea, &hist};
  return RangeOf(shown, 3, nStart, nEnd, true, pdMin, pdMax);
}

// The base constructor already sets the MACD defaults; only the Source override makes this class
// differ.
CVMACD::CVMACD(CKData* pKData) : CMACD(pKData) {}

// ---- MIKE ----------------------------------------------------------------

CMIKE::CMIKE(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }
void CMIKE::SetDefaultParameters() { m_nDays = 12; }
BOOL CMIKE::IsValidParameters() const { return IsValidTechDays(m_nDays); }
void CMIKE::VisitParameters(CTechParamVisitor& v) { v.Int(m_nDays); }

// Pushes three resistance lines and then three support lines, the order CalculateMIKE copies out
// by index. With a typical price of 10, a highest high of 12 and a lowest low of 9, they read 11,
// 13, 15 and then 8, 7, 6.
void CMIKE::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  Series typ = Map(n, [&](int i) {
    size_t k = size_t(i);
    return (b.high[k] + b.low[k] + b.close[k]) / 3;
  });
  Series hv = HHV(b.high, m_nDays), lv = LLV(b.low, m_nDays);
  auto line = [&](auto f) {
    return Map(n, [&](int i) { return f(typ[size_t(i)], hv[size_t(i)], lv[size_t(i)]); });
  };
  lines.push_back(line([](double t, double, double l) { return t + (t - l); }));
  lines.push_back(line([](double t, double h, double l) { return t + (h - l); }));
  lines.push_back(line([](double, double h, double l) { return 2 * h - l; }));
  lines.push_back(line([](double t, double h, double) { return t - (h - t); }));
  lines.push_back(line([](double t, double h, double l) { return t - (h - l); }));
  lines.push_back(line([](double, double h, double l) { return 2 * l - h; }));
}

// Collects all six values before writing any, so a FALSE result leaves the caller's variables
// untouched. A null output pointer is skipped, which lets a caller ask for some of the values.
BOOL CMIKE::CalculateMIKE(double* pWR, double* pMR, double* pSR, double* pWS, double* pMS,
                          double* pSS, int nIndex) {
  double v[6];
  for (int k = 0; k < 6; ++k) {
    v[k] = GetValue(k, nIndex);
    if (!HasValue(v[k])) return FALSE;
  }
  double* outs[6] = {pWR, pMR, pSR, pWS, pMS, pSS};
  for (int k = 0; k < 6; ++k)
    if (outs[k]) *outs[k] = v[k];
  return TRUE;
}

// ---- DMI -----------------------------------------------------------------

CDMI::CDMI(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CDMI::SetDefaultParameters() {
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
  m_nADXDays = 6;
  m_nDays = 14;
}

BOOL CDMI::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nADXDays);
}

void CDMI::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
  v.Int(m_nADXDays);
  v.Int(m_nDays);
}

// Works in stages: per-bar range and directional moves, their sums over m_nDays, the two DI lines
// as shares of the range, then DX, its average ADX and the lagged mean ADXR.
void CDMI::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  const Series &h = b.high, &l = b.low, &c = b.close;
  Series tr = Map(n, [&](int i) {
    double lc = At(c, i - 1);
    // Without a previous close there is no true range, so the bar is marked missing instead of
    // falling back on high less low.
    if (!HasValue(lc)) return kNoValue;
    size_t k = size_t(i);
    return std::max({h[k] - l[k], std::fabs(h[k] - lc), std::fabs(l[k] - lc)});
  });
  // Only the larger of the two moves counts. Highs going from 10 to 12 and lows from 9 to 8 give
  // an upward move of 2 and a downward one of 1, so this series gets 2 and dmm gets 0. Equal moves
  // give 0 in both.
  Series dmp = Map(n, [&](int i) {
    double hd = h[size_t(i)] - At(h, i - 1), ld = At(l, i - 1) - l[size_t(i)];
    // Keeps a missing neighbour missing; without the check the bar could enter the sums as a zero
    // move.
    if (!HasValue(hd) || !HasValue(ld)) return kNoValue;
    return hd > 0 && hd > ld ? hd : 0.0;
  });
  Series dmm = Map(n, [&](int i) {
    double hd = h[size_t(i)] - At(h, i - 1), ld = At(l, i - 1) - l[size_t(i)];
    if (!HasValue(hd) || !HasValue(ld)) return kNoValue;
    return ld > 0 && ld > hd ? ld : 0.0;
  });
  Series trs = SUM(tr, m_nDays), sp = SUM(dmp, m_nDays), sm = SUM(dmm, m_nDays);
  // Both DI lines divide by the same summed range, so they can be compared. A summed move of 6
  // over a range of 24 gives 25; a range of zero, when prices never moved, gives 0 instead of a
  // division by zero.
  auto di = [&](const Series& s) {
    return Map(n, [&](int i) {
      size_t k = size_t(i);
      if (!HasValue(trs[k])) return kNoValue;
      return trs[k] == 0 ? 0.0 : s[k] * 100 / trs[k];
    });
  };
  Series pdi = di(sp), mdi = di(sm);
  // The gap between the DI lines relative to their sum: 25 and 15 give 10 / 40 x 100 = 25. When
  // both are 0 there is no direction, and the result is 0.
  Series dx = Map(n, [&](int i) {
    size_t k = size_t(i);
    double sum = mdi[k] + pdi[k];
    if (!HasValue(sum)) return kNoValue;
    return sum == 0 ? 0.0 : std::fabs(mdi[k] - pdi[k]) / sum * 100;
  });
  Series adx = MA(dx, m_nADXDays);
  // Averages today's ADX with the one m_nADXDays bars earlier, so one setting is both the
  // smoothing period and this lag. It reads adx, which must not be moved into the lines before
  // this point.
  Series adxr = Map(n, [&](int i) { return (adx[size_t(i)] + At(adx, i - m_nADXDays)) / 2; });
  SetLines(lines, std::move(pdi), std::move(mdi), std::move(adx), std::move(adxr));
}

// ---- MAOSC ---------------------------------------------------------------

CMAOSC::CMAOSC(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CMAOSC::SetDefaultParameters() {
  m_nDays1 = 10;
  m_nDays2 = 50;
  m_nMADays = 10;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

// No order is required between the two periods. With m_nDays1 the longer one the difference
// changes sign, and with equal periods it is zero.
BOOL CMAOSC::IsValidParameters() const {
  return IsValidTechDays(m_nDays1) && IsValidTechDays(m_nDays2) && IsValidTechDays(m_nMADays);
}

void CMAOSC::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays1);
  v.Int(m_nDays2);
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CMAOSC::ComputeLines(const TechBars& b, Lines& lines) const {
  Series d = Sub(MA(b.close, m_nDays1), MA(b.close, m_nDays2));
  Series m = MA(d, m_nMADays);
  SetLines(lines, std::move(d), std::move(m));
}

// ---- 3-6 BIAS ------------------------------------------------------------

C36BIAS::C36BIAS(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void C36BIAS::SetDefaultParameters() {
  m_nMADays = 6;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

BOOL C36BIAS::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void C36BIAS::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

// The periods 3, 6 and 12 are fixed; m_nMADays smooths only the first difference. That average is
// taken before b36 is moved into the lines.
void C36BIAS::ComputeLines(const TechBars& b, Lines& lines) const {
  Series m3 = MA(b.close, 3), m6 = MA(b.close, 6), m12 = MA(b.close, 12);
  Series b36 = Sub(m3, m6), b612 = Sub(m6, m12);
  Series m = MA(b36, m_nMADays);
  SetLines(lines, std::move(b36), std::move(b612), std::move(m));
}

// ---- DPO -----------------------------------------------------------------

CDPO::CDPO(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CDPO::SetDefaultParameters() {
  m_nDays = 20;
  m_nMADays = 6;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

BOOL CDPO::IsValidParameters() const {
  return IsValidTechDays(m_nDays) && IsValidTechDays(m_nMADays);
}

void CDPO::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nDays);
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CDPO::ComputeLines(const TechBars& b, Lines& lines) const {
  // The division is by integers, so 20 days give a lag of 11 bars and 5 days a lag of 3. The lag
  // looks backwards, so no later bar is needed.
  Series d = Sub(b.close, REF(MA(b.close, m_nDays), m_nDays / 2 + 1));
  Series m = MA(d, m_nMADays);
  SetLines(lines, std::move(d), std::move(m));
}

// ---- KST -----------------------------------------------------------------

CKST::CKST(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }

void CKST::SetDefaultParameters() {
  m_nMADays = 9;
  SetSignals(m_itsGoldenFork, m_itsDeadFork, 1, 5);
}

BOOL CKST::IsValidParameters() const { return IsValidTechDays(m_nMADays); }

void CKST::VisitParameters(CTechParamVisitor& v) {
  v.Int(m_nMADays);
  v.Int(m_itsGoldenFork);
  v.Int(m_itsDeadFork);
}

void CKST::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  // Percent change of the close against k bars before: 11 against 10 gives 10.
  auto roc = [&](int k) {
    return Map(n, [&](int i) {
      double r = At(b.close, i - k);
      return Div(b.close[size_t(i)] - r, r) * 100;
    });
  };
  Series r1 = MA(roc(10), 10), r2 = MA(roc(15), 10), r3 = MA(roc(20), 10), r4 = MA(roc(30), 15);
  Series kst = Map(n, [&](int i) {
    size_t k = size_t(i);
    // The weights rise with the length of the rate of change and are not divided out: four
    // smoothed rates of 2 each give 20.
    return r1[k] + 2 * r2[k] + 3 * r3[k] + 4 * r4[k];
  });
  Series m = MA(kst, m_nMADays);
  SetLines(lines, std::move(kst), std::move(m));
}

// ---- CDP -----------------------------------------------------------------

CCDP::CCDP(CKData* pKData) : CTechnique(pKData) {}
void CCDP::SetDefaultParameters() {}
BOOL CCDP::IsValidParameters() const { return TRUE; }
void CCDP::VisitParameters(CTechParamVisitor&) {}

// Uses only the previous bar, so a bar's lines do not change while its own prices form. With a
// previous high of 12, low of 9 and close of 10.5, the pivot is 10.5 and the lines read 15, 12, 6
// and 9; they are not sorted by price.
void CCDP::ComputeLines(const TechBars& b, Lines& lines) const {
  int n = b.Size();
  auto line = [&](auto f) {
    return Map(n, [&](int i) {
      double ch = At(b.high, i - 1), cl = At(b.low, i - 1), cc = At(b.close, i - 1);
      return f((ch + cl + cc) / 3, ch, cl);
    });
  };
  lines.push_back(line([](double p, double h, double l) { return 2 * p + h - 2 * l; }));
  lines.push_back(line([](double p, double, double l) { return 2 * p - l; }));
  lines.push_back(line([](double p, double h, double l) { return 2 * p - 2 * h + l; }));
  lines.push_back(line([](double p, double h, double) { return 2 * p - h; }));
}
