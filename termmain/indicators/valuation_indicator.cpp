/*
 * Draws the price and three valuation levels over the visible bars. LoadValuationRecords picks the
 * stock whose records the id reads and sorts them; GetValuationPoint then joins a bar's price with
 * the record in force and caches the result by date. Draw reloads the records and the range when
 * the visible bars or the format change, and must have done so before the legend, which reads
 * cached points only. The related stock and its daily bars are held references, kept between draws
 * and released on replacement or destruction.
 */
#include "valuation_indicator.h"

#include <algorithm>
#include <cstring>

#include "app_fonts.h"
#include "chart_draw.h"
#include "chart_series.h"
#include "indicator_state.h"
#include "legend_text.h"
#include "names.h"
#include "profile.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "stock_objects.h"
#include "text_codec.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }
COLORREF CentreColour() { return AfxGetProfile().IsBlackGround() ? RGB(255, 255, 0) : RGB(0, 0, 255); }

// The first number is what LoadData is asked for, the second what the collector is asked about;
// the two are not interchangeable.
constexpr int kValuationKind = 34;
constexpr int kValuationSet = 90;
constexpr const char* kShanghaiIndex = "SHHQ000001";

// A missing stock or a missing code counts as not the Shanghai index.
bool IsShanghaiIndex(IStockObject* stock) {
  const char* code = stock ? stock->GetStockMarketCode() : nullptr;
  return code && std::strcmp(code, kShanghaiIndex) == 0;
}

}  // namespace

CValuationIndicator::CValuationIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id)
    : CTechIndicator(owner, holder, context, id, FALSE) {}

CValuationIndicator::~CValuationIndicator() {
  if (relatedDaily_) relatedDaily_->Release();
  SetRelated(nullptr);
}

// There are no values to keep, so an empty set is written; on loading, a state of size 0 is
// accepted as it is.
int CValuationIndicator::SaveState(BYTE* buffer, int size) { return SaveIndicatorValues(buffer, size, nullptr, 0); }
BOOL CValuationIndicator::LoadState(const BYTE* data, int size, BOOL) {
  return size == 0 || LoadIndicatorValues(data, size, nullptr, 0);
}

const char* CValuationIndicator::GetHelpText() {
  return "三条线代表低中高三个估值价位，最高的估值线是风险警戒线，当股价突破该价位后，随时都有回调的风险；"
         "中间的线是价值中枢线，即股价的合理估值应该是围绕这条线附近波动；"
         "最低线是安全边界线，股价在这个时候进入低估区域，往往会触底反弹。";
}

// Resetting the drawn range to -1 is what brings the new stock's records in: Draw leaves early on
// a negative range, so -1 never equals the visible one and the next drawing reloads.
int CValuationIndicator::OnStockChanged() {
  if (TakeNewStock(&stkId_)) drawnFirst_ = drawnLast_ = -1;
  return -1;
}

// Takes over the reference passed in and releases the one held before; null just lets go.
void CValuationIndicator::SetRelated(IStockObject* related) {
  if (related_) related_->Release();
  related_ = related;
}

// The cache goes first because its points were computed from the old records. On each early return
// the records stay empty, and GetValuationPoint then offers no points.
void CValuationIndicator::LoadValuationRecords() {
  points_.clear();
  records_.clear();
  IStockObject* stock = context_ ? context_->stock : nullptr;
  const ChartSources s = WithTerminalSources(sources_);
  if (!stock || !s.receiver || !s.boards || !s.collector) return;
  // Availability is asked for the chart's own stock, also when the records come from the board or
  // the index.
  if (!s.collector->IsKindAvailable(stock->GetStockMarketCode(), kValuationSet)) return;
  SetRelated(nullptr);
  IStockObject* source = stock;
  // Id 61 reads the Shanghai index on every chart, and id 60 does so on an index chart. On a
  // share's chart id 60 looks up the share's board, and id 59 keeps the chart's stock, with
  // nothing related.
  if (id_ == 61 || (id_ == 60 && stock->IsIndex())) {
    SetRelated(s.receiver->GetStockByMarketCode(kShanghaiIndex));
    source = related_;
  } else if (id_ == 60) {
    char board[kCodeSlot] = {};
    if (s.boards->GetBoardIndexByStockCode(stock->GetStockMarketCode(), board))
      SetRelated(s.receiver->GetStockByMarketCode(board));
    source = related_;
  }
  // Reached with null when the share has no board or the receiver does not return the stock.
  if (!source) return;
  int count = 0;
  const void* block = source->LoadData(kValuationKind, kValuationRecordSize, &count);
  ReadValuationRecords(block, count, records_);
}

// Returns 0 when there is no related stock, no daily data or no bar, which GetValuationPoint
// treats as no price. The daily data is fetched once per related stock, not once per bar.
float CValuationIndicator::RelatedClose(uint32_t date) {
  if (!related_) return 0;
  // Another board (the stock's industry changed) brings its own days.
  if (relatedDailyOf_ != related_) {
    if (relatedDaily_) relatedDaily_->Release();
    related_->PrepareData2();
    relatedDaily_ = related_->GetKData(6);
    relatedDailyOf_ = related_;
  }
  if (!relatedDaily_) return 0;
  const int i = relatedDaily_->GetAboutIndexByDate(date);
  const kdata_t* k = i >= 0 ? relatedDaily_->ElementAt(i) : nullptr;
  return k ? k->m_fClose : 0;
}

// Returns 1 with the point, or 0 when the bar has none. The cache is keyed by date, not by bar
// index, so its points stay valid when indices shift. Out may be null when only the caching
// matters.
BOOL CValuationIndicator::GetValuationPoint(int bar, ValuationPoint* out, BOOL load) {
  IKDataObject* data = context_ ? context_->kdata : nullptr;
  IStockObject* stock = context_ ? context_->stock : nullptr;
  if (!data || !stock || bar < 0 || bar >= data->GetSize()) return 0;
  const uint32_t key = data->GetDate(bar);
  auto cached = points_.find(key);
  if (cached != points_.end()) {
    if (out) *out = cached->second;
    return 1;
  }
  // Without load only points already cached are given, so the legend never sets off a calculation.
  if (!load || records_.empty()) return 0;
  const kdata_t* own = data->ElementAt(bar);
  float price = 0;
  // Where the price comes from: the chart's own close for id 59 on a share and for id 60 on the
  // Shanghai index; the related stock's close for id 61 and for id 60 on a share. For id 60 on
  // another index it stays 0.
  if (id_ == 59) {
    if (stock->IsIndex()) return 0;
    price = own ? own->m_fClose : 0;
  } else if (id_ == 61 || !stock->IsIndex()) {
    price = RelatedClose(key);
  } else if (IsShanghaiIndex(stock)) {
    price = own ? own->m_fClose : 0;
  }
  // Written as a negation so that a NaN price is refused along with zero and negative ones.
  if (!(price >= 0.0001f)) return 0;
  // A date before the first record gives -1 and so a point of four zeros, which is cached like the
  // others. Only id 59 applies the bar's factor, as the related stocks' prices are not the chart's
  // own.
  const int r = FindValuationRecord(records_, key);
  const bool format3 = context_->view && context_->view->format3;
  const ValuationPoint p = MakeValuationPoint(r >= 0 ? &records_[size_t(r)] : nullptr, stock->IsIndex(), price,
                                              id_ == 59, data->GetDR(bar), format3);
  points_[key] = p;
  if (out) *out = p;
  return 1;
}

// Also fills the cache for the visible bars. The lower end is never above 0, since the safety
// level is capped at 0 in the minimum: with a top of 16 and positive values the range is 0 to 16,
// widened by 1.6 to -1.6 and 17.6.
BOOL CValuationIndicator::CalcRange() {
  if (!context_ || !context_->view || context_->view->first < 0) return 0;
  float hi = 0, lo = 1e10f;
  for (int i = context_->view->first; i <= context_->view->last; ++i) {
    ValuationPoint p;
    if (!GetValuationPoint(i, &p, TRUE)) continue;
    if (p.risk > 0) hi = std::max(hi, p.risk);
    hi = std::max(hi, p.price);
    lo = std::min({lo, std::min(p.safety, 0.0f), p.price});
  }
  // With no points the top is still 0, so this return keeps the starting 1e10 of the lower end out
  // of the range.
  if (hi < 0.01f) return 0;
  const float margin = 0.1f * (hi - lo);
  max_ = hi + margin;
  min_ = lo - margin;
  return 1;
}

void CValuationIndicator::Draw(CDC* dc) {
  if (!dc || !context_ || !context_->kdata || !context_->view || !context_->view->graph) return;
  const ChartViewState& view = *context_->view;
  if (view.first < 0 || view.last < 0) return;
  // Scrolling, zooming, a format switch or the reset in OnStockChanged all land here. The format
  // matters because cached points already have the factor worked into them.
  if (view.first != drawnFirst_ || view.last != drawnLast_ || view.format3 != drawnFormat_) {
    drawnFirst_ = view.first;
    drawnLast_ = view.last;
    drawnFormat_ = view.format3;
    LoadValuationRecords();
    CalcRange();
  }
  CTechIndicator::Draw(dc);
  if (RectIsEmpty(body_) || RangeUnset()) return;
  const int half = std::max(view.bodyWidth / 2, 1);
  // The order must match the choice of value in the loop below: price, risk, centre, safety.
  const COLORREF colours[4] = {Colour(25), RGB(255, 0, 0), CentreColour(), RGB(255, 0, 255)};
  // Each series is one line from the first visible bar with a point on.
  std::vector<std::pair<int, ValuationPoint>> points;
  points.reserve(size_t(view.last - view.first + 1));
  // The first visible bar starts at its plain x, the others are moved right by half a body. Bars
  // without a point are left out, so the line runs straight across them.
  for (int i = view.first; i <= view.last; ++i) {
    ValuationPoint p;
    if (GetValuationPoint(i, &p, TRUE)) points.emplace_back(view.graph->IndexToX(i) + (i == view.first ? 0 : half), p);
  }
  for (int line = 0; line < 4; ++line) {
    CPen pen(PS_SOLID, 1, colours[line]);
    CPen* old = dc->SelectObject(&pen);
    LinePath path(dc);
    for (const auto& [x, p] : points) {
      const float v = line == 0 ? p.price : line == 1 ? p.risk : line == 2 ? p.centre : p.safety;
      path.To(x, ValueToY(v));
    }
    path.Finish();
    // The old pen goes back before this one is destroyed at the end of the pass.
    dc->SelectObject(old);
  }
}

// Marks the price of the first visible bar on the axis, in a box of 14 pixels centred on its
// height. A first bar of -1 is refused by GetValuationPoint, and the base labels are drawn in
// either case.
void CValuationIndicator::DrawAxisLabels(CDC* dc) {
  ValuationPoint p;
  if (dc && !RectIsEmpty(axis_) && context_ && context_->view &&
      GetValuationPoint(context_->view->first, &p, TRUE)) {
    CFont* font = SelectSimSunFont(dc, 12);
    const COLORREF colour = dc->SetTextColor(Colour(25));
    const int mode = dc->SetBkMode(TRANSPARENT);
    const int y = ValueToY(p.price);
    RECT r{axis_.left, y - 7, axis_.right, y + 7};
    dc->DrawText("现价", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(mode);
    dc->SetTextColor(colour);
    if (font) dc->SelectObject(font);
  }
  CTechIndicator::DrawAxisLabels(dc);
}

// Only id 60 with a related stock gets a name in brackets. On an index chart that name is the
// chart's stock's, otherwise the board's; a missing name leaves the brackets empty.
std::string CValuationIndicator::LegendTitle() const {
  const std::string name = AfxGetSTTName(DWORD(id_)).c_str();
  IStockObject* stock = context_ ? context_->stock : nullptr;
  if (id_ != 60 || !related_ || !stock) return name;
  // The store keeps names in the exchange's code page.
  const char* board = stock->IsIndex() ? stock->GetStockName() : related_->GetStockName();
  return name + "(" + wp::FromCodePage(board ? board : "") + ")";
}

// The title is written even without a cursor or a cached point; the values follow only with both.
// For a price of 10 and a risk of 20 the risk entry reads 20.00 with 100% in brackets.
void CValuationIndicator::DrawLegend(CDC* dc) {
  if (!dc) return;
  LegendWriter legend(dc, title_);
  legend.Text(5, LegendTitle().c_str(), Colour(25));
  ValuationPoint p;
  if (!context_ || !context_->view || context_->view->cursor < 0 || !GetValuationPoint(context_->view->cursor, &p, FALSE))
    return;
  legend.Text(10, LegendFormat("现价 %.2f", double(p.price)), Colour(25));
  legend.Text(10, LegendFormat("风险警戒 %.2f (%2.f%%)", double(p.risk), ValuationPercent(p.risk, p.price)),
              RGB(255, 0, 0));
  legend.Text(10, LegendFormat("价值中枢 %.2f (%2.f%%)", double(p.centre), ValuationPercent(p.centre, p.price)),
              CentreColour());
  legend.Text(10, LegendFormat("安全边界 %.2f (%2.f%%)", double(p.safety), ValuationPercent(p.safety, p.price)),
              RGB(255, 0, 255));
}
