/*
 * Draws panes of values derived from the chart's bars: candles, a pair of lines, a single line, or
 * columns about zero. Draw first asks Visible whether the visible bars changed, then brings the
 * values up to date and sets the range with CalcRange, and only then turns values into pixels. A
 * series counts as current while it is as long as the chart has bars, so a stock change must empty
 * or rebuild it. Legends read the same series for the bar under the cursor.
 */
#include "chip_indicators.h"

#include <algorithm>

#include "chart_draw.h"
#include "chart_series.h"
#include "chip_help_texts.h"
#include "chip_series.h"
#include "indicator_state.h"
#include "legend_text.h"
#include "names.h"
#include "profile.h"
#include "stock.h"
#include "stock_holder.h"
#include "stock_objects.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }
COLORREF LineColour() { return AfxGetProfile().IsBlackGround() ? RGB(255, 255, 0) : RGB(0, 0, 255); }

std::string MarketCodeOf(IStockHolder* holder) {
  CStock* stock = holder ? holder->GetStock() : nullptr;
  return stock ? stock->GetStockInfo().GetStockMarketCode() : "";
}

// Gives 0 without chart data, so an empty series then passes the length tests below as current.
int BarCount(const DrawContext* c) { return c && c->kdata ? c->kdata->GetSize() : 0; }

// A filled body, or its top line when it is less than a pixel high.
void Bar(CDC* dc, int left, int right, int top, int bottom, COLORREF fill, COLORREF line) {
  // Without the line, a candle that closes where it opened would have a body of no height and
  // leave no mark.
  if (bottom - top >= 1) {
    RECT r{left, top, right, bottom};
    dc->FillSolidRect(&r, fill);
  } else {
    DrawSolidLine(dc, 1, line, left, top, right, top);
  }
}

// A polyline over the visible bars with values: the first visible bar at
// its slot's left, the others at their middle.
template <class ValueAt>
void Polyline(CDC* dc, CTechIndicator& pane, const ChartViewState& view, int half, COLORREF colour, ValueAt value) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  LinePath path(dc);
  for (int i = view.first; i <= view.last; ++i) {
    float v = 0;
    if (value(i, &v)) path.To(view.graph->IndexToX(i) + (i == view.first ? 0 : half), pane.ValueToY(v));
  }
  path.Finish();
  // The pen is a local and must be out of the device context before its destructor deletes it.
  dc->SelectObject(old);
}

}  // namespace

// ---- shared

bool CChipPaneIndicator::Visible(bool* changed) {
  *changed = false;
  if (!context_ || !context_->kdata || !context_->view || !context_->view->graph) return false;
  const ChartViewState& view = *context_->view;
  if (view.first < 0 || view.last < 0) return false;
  // A stock change resets the drawn pair to -1. As the view's bars are not negative here, the next
  // draw then reports a change even when the new stock shows the same bar numbers.
  if (view.first != drawnFirst_ || view.last != drawnLast_) {
    drawnFirst_ = view.first;
    drawnLast_ = view.last;
    *changed = true;
  }
  return true;
}

// Values from 10 to 12 give a margin of 0.2 and a range of 9.8 to 12.2. When a caller found no
// value, hi is still 0, and the range stored before stays as it was.
BOOL CChipPaneIndicator::StoreRange(float hi, float lo) {
  if (hi < 0.01f) return 0;
  const float margin = 0.1f * (hi - lo);
  max_ = hi + margin;
  min_ = lo - margin;
  return 1;
}

// A body width of 9 gives 4: bodies are then 2 * 4 = 8 pixels wide, and wicks and line points sit
// at x + 4. Without a view it is 1.
int CChipPaneIndicator::Half() const {
  const int half = context_ && context_->view ? context_->view->bodyWidth / 2 : 1;
  return half < 0 ? 1 : half;
}

// ---- CYQK

CCyqIndicator::CCyqIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CChipPaneIndicator(owner, holder, context, id, FALSE) {}

// No values are stored, because the records are computed again from the bars when they are needed.
int CCyqIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorValues(buffer, size, nullptr, 0); }
BOOL CCyqIndicator::LoadState(const BYTE* data, int size, BOOL) {
  return size == 0 || LoadIndicatorValues(data, size, nullptr, 0);
}
const char* CCyqIndicator::GetHelpText() { return kHelpCyq; }

int CCyqIndicator::OnStockChanged() {
  if (TakeNewStock(&stkId_)) {
    drawnFirst_ = drawnLast_ = -1;
    // Record notices only a changed bar count. Without this, a new stock with as many bars as the
    // last one would show the old candles.
    records_.clear();
  }
  return -1;
}

// A new bar count replaces the whole cache with blank records, and each is filled when first asked
// for. A bar that cannot be computed gives null and is tried again on the next call. The pointer
// returned is good only until the cache is resized or cleared, so callers use it at once and do
// not keep it.
const CyqRecord* CCyqIndicator::Record(int i) {
  const int count = BarCount(context_);
  if (int(records_.size()) != count) records_.assign(size_t(count), CyqRecord{0, 0, 0, 0, 0});
  if (i < 0 || i >= count) return nullptr;
  CyqRecord& r = records_[size_t(i)];
  if (!r.computed) r = ComputeCyqRecord(context_->kdata, i);
  return r.computed ? &r : nullptr;
}

BOOL CCyqIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0) return 0;
  // The start values lie outside normal prices, so a first candle from 9 to 11 replaces both. With
  // no candle at all hi stays 0 and StoreRange refuses.
  float hi = 0, lo = 1e10f;
  for (int i = context_->view->first; i <= context_->view->last; ++i)
    if (const CyqRecord* r = Record(i)) {
      hi = std::max(hi, r->high);
      lo = std::min(lo, r->low);
    }
  return StoreRange(hi, lo);
}

void CCyqIndicator::Draw(CDC* dc) {
  bool changed = false;
  if (!dc || !Visible(&changed)) return;
  if (changed) CalcRange();
  CTechIndicator::Draw(dc);
  if (RectIsEmpty(body_) || RangeUnset()) return;
  const ChartViewState& view = *context_->view;
  const int half = Half();
  const COLORREF up = Colour(17), down = Colour(19);
  for (int i = view.first; i <= view.last; ++i) {
    const CyqRecord* r = Record(i);
    if (!r) continue;
    const kdata_t* k = context_->kdata->ElementAt(i);
    // The colour follows the market's own bar, not the computed candle. A bar that opens at 10.00
    // and closes at 9.98 is falling; one that closes at its open, or is missing, takes the rising
    // colour.
    const bool falling = k && k->m_fClose <= k->m_fOpen - 0.01f;
    const COLORREF colour = falling ? down : up;
    const int x = view.graph->IndexToX(i);
    // The computed open may lie on either side of the close, and the body needs its higher price
    // on top.
    const int top = ValueToY(std::max(r->open, r->close));
    const int bottom = ValueToY(std::min(r->open, r->close));
    Bar(dc, x, x + 2 * half, top, bottom, colour, colour);
    const int high = ValueToY(r->high), low = ValueToY(r->low);
    if (high != low) DrawSolidLine(dc, 1, colour, x + half, high, x + half, low);
  }
}

void CCyqIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, "博弈K线（CYQK）", Colour(25));
  if (!context_ || !context_->view) return;
  // A cursor outside the bars gives no record, and the legend then ends after its title.
  const CyqRecord* r = Record(context_->view->cursor);
  if (!r) return;
  const bool black = AfxGetProfile().IsBlackGround();
  legend.Text(5, LegendFormat("开：%.2f", double(r->open)), black ? RGB(255, 255, 0) : RGB(0, 0, 255));
  legend.Text(5, LegendFormat("高：%.2f", double(r->high)), black ? RGB(38, 190, 255) : RGB(112, 218, 75));
  legend.Text(5, LegendFormat("低：%.2f", double(r->low)), RGB(255, 0, 255));
  legend.Text(5, LegendFormat("收：%.2f", double(r->close)), Colour(25));
}

// ---- CYD

CCydIndicator::CCydIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CChipPaneIndicator(owner, holder, context, id, FALSE) {}

// Both lines are saved, so a chart loaded with the same number of bars can draw them without
// computing them again.
int CCydIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorSeries(buffer, size, {&s_, &n_}); }

BOOL CCydIndicator::LoadState(const BYTE* data, int size, BOOL apply) {
  if (size == 0) return 1;
  // Loading goes into locals first: data that cannot be read, or a call with apply unset, leaves
  // the current lines untouched.
  std::vector<float> s, n;
  if (!LoadIndicatorSeries(data, size, {&s, &n})) return 0;
  if (apply) {
    s_ = std::move(s);
    n_ = std::move(n);
  }
  return 1;
}

const char* CCydIndicator::GetHelpText() { return kHelpCyd; }

// The lines build on the chip-cost series of a window of 13, whatever the pane's id.
void CCydIndicator::Recompute() {
  std::vector<ChipCostPoint> cost13;
  BuildChipCostSeries(holder_, context_, cost13, 13);
  BuildCydSeries(context_ ? context_->kdata : nullptr, cost13, s_, n_);
}

int CCydIndicator::OnStockChanged() {
  if (holder_ && holder_->GetStock()) {
    // Rebuilt without looking at the length, since a new stock may have as many bars as the old
    // one and would pass the test in Draw.
    Recompute();
    CalcRange();
  }
  return -1;
}

BOOL CCydIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0) return 0;
  float hi = 0, lo = 1e10f;
  // Bounded by both lengths as well as by the view, because this can be called while the lines are
  // still shorter than the chart's bars.
  for (int i = context_->view->first; i <= context_->view->last && i < int(s_.size()) && i < int(n_.size()); ++i) {
    // Both lines share one scale, so the range has to cover the two together.
    hi = std::max({hi, s_[size_t(i)], n_[size_t(i)]});
    lo = std::min({lo, s_[size_t(i)], n_[size_t(i)]});
  }
  return StoreRange(hi, lo);
}

void CCydIndicator::Draw(CDC* dc) {
  bool changed = false;
  if (!dc || !Visible(&changed)) return;
  const int count = BarCount(context_);
  // A series (computed or loaded with the chart's state) stands while it
  // has the bars' length: scrolling does not change it.
  const bool stale = int(s_.size()) != count || int(n_.size()) != count;
  if (stale) Recompute();
  // A rebuild changes the values under an unchanged view, for example when bar 241 joins 240
  // others, so the range is taken again then too.
  if (changed || stale) CalcRange();
  CTechIndicator::Draw(dc);
  if (RectIsEmpty(body_) || RangeUnset()) return;
  const ChartViewState& view = *context_->view;
  const int half = Half();
  auto from = [](const std::vector<float>& series) {
    // The reader holds a reference, not a copy. That works because it is used up within Draw,
    // while the member series stay in place.
    return [&series](int i, float* v) {
      if (i < 0 || i >= int(series.size())) return false;
      *v = series[size_t(i)];
      return true;
    };
  };
  Polyline(dc, *this, view, half, Colour(26), from(s_));
  Polyline(dc, *this, view, half, Colour(27), from(n_));
}

void CCydIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
  if (!context_ || !context_->view) return;
  const int bar = context_->view->cursor;
  // The legend does not compute the lines. Until they reach the cursor's bar, it shows the name
  // alone.
  if (bar < 0 || bar >= int(s_.size()) || bar >= int(n_.size())) return;
  legend.Text(10, LegendFormat("S:%.2f", double(s_[size_t(bar)])), Colour(26));
  legend.Text(10, LegendFormat("N:%.2f", double(n_[size_t(bar)])), Colour(27));
}

// ---- CYS and CYF

namespace {

// The ids come in pairs that share a window, such as 72 and 77 with 5. Other ids, 75 among them,
// start with 0, and after construction only LoadState changes n_.
int WindowOf(int id) {
  switch (id) {
    case 72: case 77: return 5;
    case 73: case 78: return 13;
    case 74: case 79: return 34;
    default: return 0;
  }
}

}  // namespace

CCyfIndicator::CCyfIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CChipPaneIndicator(owner, holder, context, id, FALSE), marketCode_(MarketCodeOf(holder)), n_(WindowOf(id)) {}

// Only the window is saved; the series follows from it and the bars.
int CCyfIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorValues(buffer, size, &n_, 1); }

BOOL CCyfIndicator::LoadState(const BYTE* data, int size, BOOL apply) {
  if (size == 0) return 1;
  int n = 0;
  if (!LoadIndicatorValues(data, size, &n, 1)) return 0;
  if (apply) n_ = n;
  return 1;
}

const char* CCyfIndicator::GetHelpText() {
  if (id_ >= 72 && id_ <= 75) return kHelpCys;
  if (id_ >= 77 && id_ <= 79) return kHelpCyf;
  return "";
}

int CCyfIndicator::OnStockChanged() {
  if (TakeNewStock(&marketCode_)) {
    drawnFirst_ = drawnLast_ = -1;
    // Emptied because EnsureSeries compares lengths and cannot tell one stock's series from
    // another's.
    series_.clear();
  }
  return -1;
}

// The range belongs to the series, so a rebuild sets it again at once. While the lengths agree the
// call costs one comparison, which lets Value make it for each bar.
void CCyfIndicator::EnsureSeries() {
  if (int(series_.size()) == BarCount(context_)) return;
  BuildChipCostSeries(holder_, context_, series_, n_);
  CalcRange();
}

// Brings the series up to date itself, so the legend gets its value even when it is drawn before
// the pane.
bool CCyfIndicator::Value(int i, float* out) {
  EnsureSeries();
  if (i < 0 || i >= int(series_.size())) return false;
  *out = Profit() ? series_[size_t(i)].profit : series_[size_t(i)].energy;
  return true;
}

BOOL CCyfIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0) return 0;
  // Builds the series directly instead of through EnsureSeries, which calls back here. Without a
  // stock the build leaves the series empty, and the two would then call each other without end.
  if (int(series_.size()) != BarCount(context_)) BuildChipCostSeries(holder_, context_, series_, n_);
  float hi = 0, lo = 1e10f;
  for (int i = context_->view->first; i <= context_->view->last && i < int(series_.size()); ++i) {
    const float v = Profit() ? series_[size_t(i)].profit : series_[size_t(i)].energy;
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  return StoreRange(hi, lo);
}

void CCyfIndicator::Draw(CDC* dc) {
  bool changed = false;
  if (!dc || !Visible(&changed)) return;
  EnsureSeries();
  // EnsureSeries has set the range if it rebuilt; this covers a scroll over a series that still
  // fits.
  if (changed) CalcRange();
  CTechIndicator::Draw(dc);
  if (RectIsEmpty(body_) || RangeUnset()) return;
  Polyline(dc, *this, *context_->view, Half(), LineColour(), [this](int i, float* v) { return Value(i, v); });
}

void CCyfIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
  float v = 0;
  if (context_ && context_->view && Value(context_->view->cursor, &v))
    legend.Text(5, LegendFormat("%.2f", double(v)), LineColour());
}

// ---- CYW

CCywIndicator::CCywIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CChipPaneIndicator(owner, holder, context, id, FALSE), marketCode_(MarketCodeOf(holder)) {}

int CCywIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorSeries(buffer, size, {&series_}); }

BOOL CCywIndicator::LoadState(const BYTE* data, int size, BOOL apply) {
  if (size == 0) return 1;
  std::vector<float> s;
  if (!LoadIndicatorSeries(data, size, {&s})) return 0;
  // Replaced only after a full read, so a failed load keeps the columns there are. A loaded series
  // stands as long as its length matches the bars.
  if (apply) series_ = std::move(s);
  return 1;
}

const char* CCywIndicator::GetHelpText() { return kHelpCyw; }

int CCywIndicator::OnStockChanged() {
  if (TakeNewStock(&marketCode_)) {
    drawnFirst_ = drawnLast_ = -1;
    series_.clear();
  }
  return -1;
}

// Returns the member itself. A later call may rebuild it when the bar count has changed, so the
// reference should not be kept beyond the drawing it was taken for.
const std::vector<float>& CCywIndicator::Series() {
  if (int(series_.size()) != BarCount(context_)) {
    BuildCywSeries(context_ ? context_->kdata : nullptr, series_);
    CalcRange();
  }
  return series_;
}

BOOL CCywIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0) return 0;
  // Built here and not through Series(), which calls CalcRange after its own build.
  if (int(series_.size()) != BarCount(context_)) BuildCywSeries(context_->kdata, series_);
  float hi = 0, lo = 1e10f;
  for (int i = context_->view->first; i <= context_->view->last && i < int(series_.size()); ++i) {
    hi = std::max(hi, series_[size_t(i)]);
    lo = std::min(lo, series_[size_t(i)]);
  }
  return StoreRange(hi, lo);
}

void CCywIndicator::Draw(CDC* dc) {
  bool changed = false;
  if (!dc || !Visible(&changed)) return;
  const std::vector<float>& s = Series();
  if (changed) CalcRange();
  CTechIndicator::Draw(dc);
  if (RectIsEmpty(body_) || RangeUnset()) return;
  const ChartViewState& view = *context_->view;
  const int half = Half();
  for (int i = view.first; i <= view.last && i < int(s.size()); ++i) {
    const float v = s[size_t(i)];
    const int x = view.graph->IndexToX(i);
    const bool up = v >= 0;
    // Each column runs between its value and zero: 3 reaches from 3 down to 0, and -2 from 0 down
    // to -2. Taking the max and min against 0 keeps the top above the bottom for both signs.
    Bar(dc, x, x + 2 * half, ValueToY(std::max(v, 0.0f)), ValueToY(std::min(v, 0.0f)), Colour(up ? 17 : 19),
        Colour(up ? 17 : 18));
  }
}

void CCywIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, AfxGetSTTName(DWORD(id_)).c_str(), Colour(25));
  if (!context_ || !context_->view) return;
  const int bar = context_->view->cursor;
  // Series() and not the bare member, so the value fits the current bars even before the first
  // draw.
  const std::vector<float>& s = Series();
  if (bar >= 0 && bar < int(s.size())) legend.Text(5, LegendFormat("%.2f", double(s[size_t(bar)])), LineColour());
}
