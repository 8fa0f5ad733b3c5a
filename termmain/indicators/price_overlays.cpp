/*
 * Draws two overlays on the price chart: four cost lines, and the letters D and K at bars with a
 * buy or sell signal. Both keep a series with one entry per bar and take min_ and max_ from the
 * visible bars in CalcRange, which Draw runs again when the visible bars change. CCostMAIndicator
 * builds its series lazily, when its length differs from the bar count, so clearing it forces a
 * rebuild. CLongShortIndicator rebuilds its series on every CalcRange. Heights come from the
 * chart's graph object, not from the indicator's own range.
 */
#include "price_overlays.h"

#include <algorithm>

#include "chart_draw.h"
#include "chart_series.h"
#include "indicator_state.h"
#include "legend_text.h"
#include "names.h"
#include "profile.h"
#include "stock.h"
#include "stock_holder.h"
#include "stock_objects.h"
#include "tech_parameters.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }
bool Black() { return AfxGetProfile().IsBlackGround(); }

COLORREF CostLineColour(int line) {
  const bool black = Black();
  switch (line) {
    case 0: return black ? RGB(255, 255, 0) : RGB(0, 128, 255);
    case 1: return RGB(255, 0, 255);
    case 2: return black ? RGB(0, 255, 0) : RGB(0, 128, 0);
    default: return black ? RGB(0, 255, 255) : RGB(0, 0, 255);
  }
}

// Both Draw methods test this first, because they use the data, view and graph afterwards without
// further checks. A negative first or last means no bars are shown.
bool VisibleSet(const DrawContext* c) {
  return c && c->kdata && c->view && c->view->graph && c->view->first >= 0 && c->view->last >= 0;
}

}  // namespace

// ---- cost moving averages

CCostMAIndicator::CCostMAIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CTechIndicator(owner, holder, context, id, TRUE) {
  // periods_ is a copy of the profile's values; SyncParameters compares the two to notice a change
  // of settings.
  ReadPeriods(periods_);
}

void CCostMAIndicator::ReadPeriods(int out[4]) const {
  const CCYCPara& p = AfxGetProfile().GetTechParameters().m_cyc;
  out[0] = int(p.m_nDays1);
  out[1] = int(p.m_nDays2);
  out[2] = int(p.m_nDays3);
  out[3] = int(p.m_nDays4);
}

int CCostMAIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorValues(buffer, size, periods_, 4); }

BOOL CCostMAIndicator::LoadState(const BYTE* data, int size, BOOL apply) {
  // An empty state is accepted and changes nothing.
  if (size == 0) return 1;
  // The values are read into a local array, so a failed load, or one without apply, leaves the
  // periods and the profile as they were.
  int values[4];
  if (!LoadIndicatorValues(data, size, values, 4)) return 0;
  if (apply) {
    // The profile has to change along with periods_; otherwise the next SyncParameters would see a
    // difference and put the profile's old values back.
    CCYCPara& p = AfxGetProfile().GetTechParameters().m_cyc;
    p.m_nDays1 = UINT(values[0]);
    p.m_nDays2 = UINT(values[1]);
    p.m_nDays3 = UINT(values[2]);
    p.m_nDays4 = UINT(values[3]);
    std::copy(values, values + 4, periods_);
  }
  return 1;
}

int CCostMAIndicator::OnStockChanged() {
  if (TakeNewStock(&stkId_)) {
    // Draw accepts only bar indices from 0 up, so -1 can't match and the next Draw computes the
    // range again.
    drawnFirst_ = drawnLast_ = -1;
    series_.clear();
  }
  return -1;
}

const std::vector<std::array<float, 4>>& CCostMAIndicator::Series() {
  const int count = context_ && context_->kdata ? context_->kdata->GetSize() : 0;
  if (int(series_.size()) == count) return series_;
  series_.clear();
  std::vector<ChipCostPoint> points;
  // The first period sets the length of the series; without any points for it the series stays
  // empty.
  BuildChipCostSeries(holder_, context_, points, periods_[0]);
  if (points.empty()) return series_;
  series_.assign(points.size(), std::array<float, 4>{0, 0, 0, 0});
  for (size_t i = 0; i < points.size(); ++i) series_[i][0] = points[i].cost;
  for (int line = 1; line < 4; ++line) {
    BuildChipCostSeries(holder_, context_, points, periods_[line]);
    if (points.size() != series_.size()) {
      if (line == 1) series_.clear();
      break;
    }
    for (size_t i = 0; i < points.size(); ++i) series_[i][size_t(line)] = points[i].cost;
  }
  return series_;
}

BOOL CCostMAIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0 || context_->view->last < 0) return 0;
  const auto& s = Series();
  float hi = 0, lo = 1e10f;
  for (int i = context_->view->first; i <= context_->view->last && i < int(s.size()); ++i)
    for (float v : s[size_t(i)]) {
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
  // Costs that never reach 0.01 count as none, and min_ and max_ keep their earlier values.
  if (hi < 0.01f) return 0;
  max_ = hi;
  min_ = lo;
  return 1;
}

void CCostMAIndicator::Draw(CDC* dc) {
  if (!dc || !VisibleSet(context_)) return;
  ChartViewState& view = *context_->view;
  bool ranged = true;
  if (view.first != drawnFirst_ || view.last != drawnLast_) {
    drawnFirst_ = view.first;
    drawnLast_ = view.last;
    ranged = CalcRange();
  }
  // Periods without costs draw nothing rather than lines along the floor.
  if (!ranged) return;
  const auto& s = Series();
  for (int line = 0; line < 4; ++line) {
    CPen pen(PS_SOLID, 1, CostLineColour(line));
    CPen* old = dc->SelectObject(&pen);
    LinePath path(dc);
    for (int i = view.first; i <= view.last && i < int(s.size()); ++i) {
      const float v = s[size_t(i)][size_t(line)];
      // A bar without a cost adds no point, so the line runs straight from the point before it to
      // the one after.
      if (v > 0) path.To(view.graph->IndexToX(i) + view.bodyWidth / 2, view.graph->PriceToY(v));
    }
    // The line must be drawn while its pen is selected; left to the destructor, it would come out
    // in the old pen.
    path.Finish();
    dc->SelectObject(old);
  }
}

void CCostMAIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
  if (!context_ || !context_->view) return;
  const int bar = LegendBar(*context_->view);
  const auto& s = Series();
  // Outside the series only the name is shown, without costs.
  if (bar < 0 || bar >= int(s.size())) return;
  for (int line = 0; line < 4; ++line) {
    const float v = s[size_t(bar)][size_t(line)];
    if (periods_[line] == 0)
      legend.Text(10, LegendFormat("∞：%.2f", double(v)), CostLineColour(line));
    else
      legend.Text(10, LegendFormat("%d：%.2f", periods_[line], double(v)), CostLineColour(line));
  }
}

void CCostMAIndicator::SyncParameters() {
  int now[4];
  ReadPeriods(now);
  if (std::equal(now, now + 4, periods_)) return;
  std::copy(now, now + 4, periods_);
  // New periods don't change the bar count, so without this Series would return the old costs.
  series_.clear();
  Series();
  CalcRange();
}

// ---- long/short marks

CLongShortIndicator::CLongShortIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CTechIndicator(owner, holder, context, id, TRUE) {}

int CLongShortIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorValues(buffer, size, nullptr, 0); }

BOOL CLongShortIndicator::LoadState(const BYTE* data, int size, BOOL) {
  return size == 0 || LoadIndicatorValues(data, size, nullptr, 0);
}

BOOL CLongShortIndicator::CalcRange() {
  if (!context_ || !context_->view) return 0;
  IKDataObject* data = context_->kdata;
  // Draw compares these two with the present data to notice another data object or added bars.
  builtFrom_ = data;
  builtCount_ = data ? data->GetSize() : 0;
  BuildLongShortSeries(data, series_);
  const ChartViewState& view = *context_->view;
  // The loop reads the series up to view.last, so a shorter one ends here with the range
  // unchanged.
  if (view.first < 0 || view.last < 0 || series_.Size() <= view.last) return 0;
  float hi = series_.high[size_t(view.first)], lo = series_.low[size_t(view.first)];
  for (int k = view.first; k <= view.last; ++k) {
    const float f = view.format3 ? 1.0f : series_.factor[size_t(k)];
    hi = std::max(hi, f * series_.high[size_t(k)]);
    // A low of 0 or less is passed over, so it can't pull the scale down.
    if (f * series_.low[size_t(k)] < lo && series_.low[size_t(k)] > 0) lo = f * series_.low[size_t(k)];
  }
  // Leaves a tenth of the span free on both sides: 10 to 12 becomes 9.8 to 12.2. The lower end
  // stops at 0.
  const float margin = (hi - lo) * 0.1f;
  max_ = hi + margin;
  min_ = std::max(0.0f, lo - margin);
  return 1;
}

void CLongShortIndicator::Draw(CDC* dc) {
  if (!dc || !VisibleSet(context_)) return;
  ChartViewState& view = *context_->view;
  // Anything that alters the marks or their scale is compared here: the visible bars, the price
  // format, the data object and its bar count.
  if (view.first != drawnFirst_ || view.last != drawnLast_ || view.format3 != drawnFormat_ ||
      builtFrom_ != context_->kdata || builtCount_ != context_->kdata->GetSize()) {
    drawnFirst_ = view.first;
    drawnLast_ = view.last;
    drawnFormat_ = view.format3;
    CalcRange();
  }
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->GetTextColor();
  const int half = dc->GetTextExtent("D", 1).cx / 2;
  const int height = dc->GetTextExtent("K", 1).cy;
  for (int i = view.first; i <= view.last && i < series_.Size(); ++i) {
    const LongShortSignal& s = series_.signal[size_t(i)];
    if (!s.buy && !s.sell) continue;
    const float f = view.format3 ? 1.0f : series_.factor[size_t(i)];
    // Half a letter's width to the left of the bar's middle, so that the letter is centred on it.
    const int x = view.graph->IndexToX(i) + view.bodyWidth / 2 - half;
    // If a bar carries both signals, buy wins and only D is drawn.
    if (s.buy) {
      dc->SetTextColor(Black() ? RGB(255, 255, 0) : RGB(0, 0, 255));
      dc->TextOut(x, view.graph->PriceToY(f * series_.low[size_t(i)]), "D", 1);
    } else {
      dc->SetTextColor(RGB(0, 255, 0));
      // The y given is the top of the text, so K moves up by its height to stand on the high,
      // while D hangs from the low.
      dc->TextOut(x, view.graph->PriceToY(f * series_.high[size_t(i)]) - height, "K", 1);
    }
  }
  dc->SetTextColor(oldColour);
  dc->SetBkMode(mode);
}

void CLongShortIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
}
