/*
 * Replays a window of bars in time order to find how many shares sit at each price level.
 * CalculatePastCW first scans the bars for the price range that sizes the level grid, then ages
 * the chips and adds each bar's own. Both passes reject bars by the same price test, so that no
 * accepted bar lies outside the grid. A last loop rounds the levels to lots and fills the arrays
 * and totals. The result is per price, not per bar, so ComputeLines adds no lines.
 */
#include "tech_chip.h"

#include <algorithm>
#include <cmath>

using quill::tech::HasValue;

namespace {

// Enough levels for any chart; a finer step from a caller is widened.
constexpr int kMaxLevels = 10000;
// Prices come from floats: a price within this part of a step of a level
// is on the level.
constexpr double kOnLevel = 1e-4;

}  // namespace

CCW::CCW(CKData* pKData) : CTechnique(pKData) { SetDefaultParameters(); }
void CCW::SetDefaultParameters() { m_dChangeHand = 1.0; }

BOOL CCW::IsValidParameters() const {
  return std::isfinite(m_dChangeHand) && m_dChangeHand > 0 && m_dChangeHand <= 10;
}

void CCW::VisitParameters(CTechParamVisitor& v) { v.Double(m_dChangeHand); }

void CCW::ComputeLines(const TechBars&, Lines&) const {}

BOOL CCW::CalculatePastCW(int nEnd, int nStart, const CStockInfo*, double dStep,
                          CSPDWordArray& adwPrice, CSPDWordArray& adwVolume, double* pdVolSum,
                          double* pdVolMax, double* pdCostAvg, double* pdProfitPercent) {
  // Emptied before any check, so a FALSE return leaves no levels of an earlier call behind.
  adwPrice.RemoveAll();
  adwVolume.RemoveAll();
  const TechBars* b = Bars(FALSE);
  if (!b || b->Size() == 0 || !IsValidParameters()) return FALSE;
  int last = nEnd < 0 ? b->Size() - 1 : std::min(nEnd, b->Size() - 1);
  int first = std::max(nStart, 0);
  if (first > last) return FALSE;

  double lo = 0, hi = 0;
  bool any = false;
  for (int i = first; i <= last; ++i) {
    double l = b->low[size_t(i)], h = b->high[size_t(i)];
    if (!HasValue(l) || !HasValue(h) || l <= 0 || h < l) continue;
    lo = any ? std::min(lo, l) : l;
    hi = any ? std::max(hi, h) : h;
    any = true;
  }
  if (!any) return FALSE;
  double step = std::isfinite(dStep) && dStep > 0 ? dStep : 0.01;
  // A range of 200 at a step of 0.01 would need 20001 levels; the step becomes 200 / 9999, which
  // gives 10000.
  step = std::max({step, (hi - lo) / (kMaxLevels - 1), 0.001});
  int levels = int((hi - lo) / step + kOnLevel) + 1;
  std::vector<double> chips(size_t(levels), 0.0);

  double shares = 0;
  bool traded = false;
  for (int i = first; i <= last; ++i) {
    size_t k = size_t(i);
    // A bar without a share count uses the last one known; a traded bar before any count ends the
    // call.
    if (b->shares[k] > 0) shares = b->shares[k];
    double v = b->volume[k], l = b->low[k], h = b->high[k];
    if (!HasValue(v) || v <= 0 || !HasValue(l) || !HasValue(h) || l <= 0 || h < l) continue;
    if (shares <= 0) return FALSE;
    traded = true;
    // With 50000 traded of 1000000 shares and weight 1, t is 0.05: each level keeps 95% and 50000
    // shares are added. The cap at 1 keeps the factor 1 - t from going negative.
    double t = std::min(1.0, v / shares * m_dChangeHand);
    for (double& c : chips) c *= 1 - t;
    int a = std::clamp(int(std::ceil((l - lo) / step - kOnLevel)), 0, levels - 1);
    int z = std::clamp(int(std::floor((h - lo) / step + kOnLevel)), 0, levels - 1);
    // A narrow bar can fall between two levels: 10.012 to 10.018 on a 0.02 grid from 10 gives a =
    // 1, z = 0. Its chips then go to the level nearest its middle, here 1.
    if (z < a) a = z = std::clamp(int(std::lround(((l + h) / 2 - lo) / step)), 0, levels - 1);
    double each = t * shares / (z - a + 1);
    for (int j = a; j <= z; ++j) chips[size_t(j)] += each;
  }
  if (!traded) return FALSE;

  double close = b->close[size_t(last)];
  double sum = 0, top = 0, cost = 0, below = 0;
  for (int j = 0; j < levels; ++j) {
    // Rounds to the nearest lot: 50 shares make one lot, 49 drop the level from the arrays and the
    // totals.
    double lots = std::floor(chips[size_t(j)] / 100 + 0.5);
    if (lots < 1) continue;
    double price = lo + j * step;
    lots = std::min(lots, 4294967295.0);
    adwPrice.Add(DWORD(std::lround(price * 1000)));
    adwVolume.Add(DWORD(lots));
    sum += lots;
    top = std::max(top, lots);
    cost += price * lots;
    if (price <= close) below += lots;
  }
  if (pdVolSum) *pdVolSum = sum;
  if (pdVolMax) *pdVolMax = top;
  if (pdCostAvg) *pdCostAvg = sum > 0 ? cost / sum : 0;
  if (pdProfitPercent) *pdProfitPercent = sum > 0 ? below / sum * 100 : 0;
  return TRUE;
}
