/*
 * Holds the common part of the indicator panes and the map that owns one object per indicator id.
 * SetRect divides a pane into title, body and axis, and DrawLegendBar paints them, calling the
 * virtual DrawLegend and Draw for the content. Values and pixels are converted through min_ and
 * max_, which start unset and are filled by CalcRange on demand. The title's buttons are placed
 * from the width of the selection box, which DrawLegendBar measures, so HitTest follows the last
 * drawing.
 */
#include "tech_indicator.h"

#include <cstring>
#include <cstdio>

#include "app_fonts.h"
#include "chip_indicators.h"
#include "leader_indicator.h"
#include "price_overlays.h"
#include "valuation_indicator.h"
#include "chart_draw.h"
#include "dc.h"
#include "profile.h"
#include "resources.h"
#include "stock.h"
#include "stock_holder.h"
#include "terminal_globals.h"

namespace {

// The range fields read "unset" as all bits set.
float UnsetValue() {
  // These bits make a NaN, and a NaN never equals itself. That is why IsUnset compares the bits
  // and not the floats.
  const uint32_t bits = 0xFFFFFFFFu;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool IsUnset(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits == 0xFFFFFFFFu;
}

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

constexpr UINT IDS_SELECT_TECH = 61205;  // "选择指标"

}  // namespace

CTechIndicator::CTechIndicator(CWnd* owner, IStockHolder* holder, DrawContext* context, int id, BOOL compact)
    : context_(context), owner_(owner), holder_(holder), compact_(compact), max_(UnsetValue()),
      min_(UnsetValue()), id_(id) {}

CTechIndicator::~CTechIndicator() = default;

int CTechIndicator::SaveState(BYTE*, int) { return 0; }
BOOL CTechIndicator::LoadState(const BYTE*, int, BOOL) { return 1; }

int CTechIndicator::OnStockChanged() {
  // Unsetting the range makes the next GetRange or conversion call CalcRange for the new stock.
  max_ = min_ = UnsetValue();
  return -1;
}

BOOL CTechIndicator::IsPendingRequest(unsigned requestId) { return pending_.count(requestId) != 0; }

void CTechIndicator::CancelRequests() {
  if (INetAsyncRequest* request = GetNetRequest())
    for (unsigned id : pending_) request->CancelRequest(id);
  // The ids are forgotten even when there is no request object to cancel them with, so
  // IsPendingRequest no longer answers yes for them.
  pending_.clear();
}

void CTechIndicator::SetRect(int left, int top, int right, int bottom) {
  const RECT r{left, top, right, bottom};
  if (RectEquals(r, pane_)) return;
  pane_ = title_ = r;
  // With top 100 the title ends at 120 and the body starts at 121; the row between takes the
  // separating line. The axis lies outside the pane, in the 102 pixels to the left of the body.
  title_.bottom = top + 20;
  body_ = r;
  body_.top = top + 21;
  axis_ = body_;
  axis_.left = body_.left - 102;
  axis_.right = body_.left;
  // A pane too low for a body gets empty rectangles, which make Draw and DrawAxisLabels return at
  // once.
  if (top + 21 > bottom) body_ = axis_ = RECT{};
}

RECT CTechIndicator::SelectBox() const {
  const int w = selectBox_[0];
  return RECT{title_.right - w, title_.top, title_.right, title_.top + 18};
}
// The three buttons stand 19 pixels apart to the left of the selection box, each 14 wide. With
// title_.right 500 and w 60 the close box runs from 421 to 435, the one in MaxBox from 402 to 416
// and the help box from 383 to 397.
RECT CTechIndicator::CloseBox() const {
  const int w = selectBox_[0];
  return RECT{title_.right - w - 19, title_.top + 2, title_.right - w - 5, title_.top + 14};
}
RECT CTechIndicator::MaxBox() const {
  const int w = selectBox_[0];
  return RECT{title_.right - w - 38, title_.top + 2, title_.right - w - 24, title_.top + 16};
}
RECT CTechIndicator::HelpBox() const {
  const int w = selectBox_[0];
  return RECT{title_.right - w - 57, title_.top + 2, title_.right - w - 43, title_.top + 14};
}

// Returns 3 for the selection box, 2 for close, 1 for MaxBox, 0 for help and -1 for none. A
// compact indicator draws no buttons, so it answers only for the selection box.
int CTechIndicator::HitTest(int x, int y) {
  if (RectHolds(SelectBox(), x, y)) return 3;
  if (compact_) return -1;
  if (RectHolds(CloseBox(), x, y)) return 2;
  if (RectHolds(MaxBox(), x, y)) return 1;
  if (RectHolds(HelpBox(), x, y)) return 0;
  return -1;
}

// The caller keeps the last id seen; no stock counts as id 0. On a change the id is stored, so a
// second call returns false, and the cached bars are reset so that GetRange computes again.
bool CTechIndicator::TakeNewStock(DWORD* stkId) {
  CStock* stock = holder_ ? holder_->GetStock() : nullptr;
  const DWORD id = stock ? stock->GetStockInfo().GetStkID() : 0;
  if (id == *stkId) return false;
  *stkId = id;
  cachedFirst_ = cachedLast_ = -1;
  return true;
}

bool CTechIndicator::TakeNewStock(std::string* marketCode) {
  CStock* stock = holder_ ? holder_->GetStock() : nullptr;
  const char* code = stock ? stock->GetStockInfo().GetStockMarketCode() : "";
  // Compares the text of the code, not the pointer.
  if (*marketCode == code) return false;
  *marketCode = code;
  cachedFirst_ = cachedLast_ = -1;
  return true;
}

bool CTechIndicator::RangeUnset() const { return IsUnset(max_) || IsUnset(min_); }

BOOL CTechIndicator::GetRange(int, float* min, float* max) {
  // On failure both outputs are left untouched, so the caller must check the result before using
  // them.
  if (RangeUnset() && !CalcRange()) return 0;
  if (context_ && context_->view &&
      (context_->view->first != cachedFirst_ || context_->view->last != cachedLast_)) {
    if (!CalcRange()) return 0;
    // Stored only after a successful CalcRange, so a failed one is tried again on the next call.
    cachedFirst_ = context_->view->first;
    cachedLast_ = context_->view->last;
  }
  if (min) *min = min_;
  if (max) *max = max_;
  return 1;
}

int CTechIndicator::ValueToY(float v) {
  if (RangeUnset()) CalcRange();
  // A flat range (a pane at one value) sits in the middle of the body.
  if (max_ - min_ == 0) return (body_.top + body_.bottom) / 2;
  // Pixels count downwards, so min_ lies at the bottom: for a body from 121 to 321 and a range of
  // 0 to 10, the value 2.5 gives 321 - 50 = 271.
  return body_.bottom - int((body_.bottom - body_.top) * (v - min_) / (max_ - min_));
}

float CTechIndicator::YToValue(int y) {
  if (RangeUnset()) CalcRange();
  // A body without height would divide by zero below.
  if (body_.bottom == body_.top) return min_;
  return min_ + float(body_.bottom - y) * (max_ - min_) / float(body_.bottom - body_.top);
}

void CTechIndicator::Draw(CDC* dc) {
  if (!dc || RectIsEmpty(body_)) return;
  dc->FillSolidRect(&body_, Colour(15));
  for (int k = 1; k <= 3; ++k) {
    // The same formula as in DrawAxisLabels, so that each label stands at its grid line: a body
    // from 121 to 321 has them at 171, 221 and 271.
    const int y = body_.top + (body_.bottom - body_.top) * k / 4;
    DrawDotLine(dc, 1, Colour(16), body_.left, y, body_.right, y);
  }
  DrawSolidLine(dc, 1, Colour(16), pane_.left, pane_.top - 1, pane_.left, pane_.bottom);
}

void CTechIndicator::DrawAxisLabels(CDC* dc) {
  if (!dc || RectIsEmpty(axis_)) return;
  // A pane without a range (its values never reach 0.01) has no labels
  // rather than "nan" ones.
  if (RangeUnset() && !CalcRange()) return;
  CFont* font = SelectSimSunFont(dc, 12);
  const COLORREF colour = dc->SetTextColor(Colour(25));
  const int mode = dc->SetBkMode(TRANSPARENT);
  for (int k = 1; k <= 3; ++k) {
    const int y = body_.top + (body_.bottom - body_.top) * k / 4;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(YToValue(y)));
    // 14 pixels high around the grid line, so that DT_VCENTER puts the text level with it.
    RECT r{axis_.left, y - 7, axis_.right, y + 7};
    dc->DrawText(text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  dc->SetBkMode(mode);
  dc->SetTextColor(colour);
  if (font) dc->SelectObject(font);
}

void CTechIndicator::DrawLegendBar(CDC* dc) {
  if (!dc || !context_ || !context_->view) return;
  // A compact indicator gets its legend and content only: no title background, buttons or axis
  // labels.
  if (compact_) {
    DrawLegend(dc);
    Draw(dc);
    return;
  }
  dc->FillSolidRect(&title_, Colour(40));
  DrawLegend(dc);
  DrawSolidLine(dc, 1, Colour(16), title_.left, title_.bottom, title_.right, title_.bottom);
  DrawSolidLine(dc, 1, Colour(16), title_.left, title_.top, title_.right, title_.top);

  CFont* font = SelectSimSunFont(dc, 14);
  const char* name = wp::ui::FindString(IDS_SELECT_TECH);
  if (!name) name = "";
  // Must be measured with the size 14 font selected and before SelectBox is called, as all four
  // boxes take their position from this width.
  selectBox_[0] = dc->GetTextExtent(name, -1).cx + 2;
  selectBox_[1] = title_.top;
  selectBox_[2] = title_.right;
  RECT box = SelectBox();
  // Shrinks the 18 pixel box around the text: a text height of 14 gives (18 - 14 - 2) / 2 = 1
  // pixel off the top and bottom.
  const int inset = (box.bottom - box.top - dc->GetTextExtent("中", -1).cy - 2) / 2;
  box.top += inset;
  box.bottom -= inset;
  dc->Draw3dRect(&box, Colour(16), Colour(16));
  // The colour and mode saved here are put back only after the question mark, which is drawn with
  // the same transparent mode.
  const COLORREF colour = dc->SetTextColor(Colour(27));
  const int mode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(name, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (font) dc->SelectObject(font);

  const RECT close = CloseBox();
  DrawSolidLine(dc, 2, Colour(38), close.left + 3, title_.top + 4, close.left + 11, title_.top + 12);
  DrawSolidLine(dc, 2, Colour(38), close.left + 3, title_.top + 12, close.left + 11, title_.top + 4);
  const RECT max = MaxBox();
  {
    CPen pen(PS_SOLID, 2, Colour(38));
    CPen* old = dc->SelectObject(&pen);
    // The null brush leaves the inside of the rectangle unfilled, so the title's background shows
    // through.
    CGdiObject* brush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(max.left + 2, title_.top + 5, max.left + 12, title_.top + 13);
    dc->MoveTo(max.left + 2, title_.top + 8);
    dc->LineTo(max.left + 12, title_.top + 8);
    dc->SelectObject(brush);
    dc->SelectObject(old);
  }
  font = SelectSimSunFont(dc, 13);
  dc->SetTextColor(Colour(38));
  RECT help = HelpBox();
  dc->DrawText("?", -1, &help, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (font) dc->SelectObject(font);
  dc->SetBkMode(mode);
  dc->SetTextColor(colour);

  Draw(dc);
  DrawAxisLabels(dc);
}

CTechIndicatorMap::CTechIndicatorMap(CWnd* owner, IStockHolder* holder, DrawContext* context)
    : owner_(owner), holder_(holder), context_(context) {
  // Room for 99 entries up front spares rehashing while CreateAll inserts.
  items_.reserve(99);
}

CTechIndicatorMap::~CTechIndicatorMap() { DeleteAll(); }

void CTechIndicatorMap::CreateAll() {
  // The old indicators are destroyed here, so pointers obtained from Find before this call must
  // not be used again.
  DeleteAll();
  auto add = [this](int id, std::unique_ptr<CTechIndicator> made) { Insert(id, std::move(made)); };
  add(71, std::make_unique<CCyqIndicator>(owner_, holder_, context_, 71));
  // One class serves several ids and is told by its last argument which one it stands for; that id
  // must match the key it is stored under.
  for (int id : {72, 73, 74, 75, 77, 78, 79}) add(id, std::make_unique<CCyfIndicator>(owner_, holder_, context_, id));
  add(76, std::make_unique<CCywIndicator>(owner_, holder_, context_, 76));
  add(80, std::make_unique<CCydIndicator>(owner_, holder_, context_, 80));
  for (int id : {61, 60, 59}) add(id, std::make_unique<CValuationIndicator>(owner_, holder_, context_, id));
  for (int id : {58, 57}) add(id, std::make_unique<CLtzbIndicator>(owner_, holder_, context_, id));
  add(7, std::make_unique<CCostMAIndicator>(owner_, holder_, context_, 7));
  add(8, std::make_unique<CLongShortIndicator>(owner_, holder_, context_, 8));
}

// The map keeps ownership. The pointer is null for an unknown id and otherwise good until the
// entry is replaced or deleted.
CTechIndicator* CTechIndicatorMap::Find(int id) const {
  auto it = items_.find(unsigned(id));
  return it == items_.end() ? nullptr : it->second.get();
}

void CTechIndicatorMap::DeleteAll() { items_.clear(); }

void CTechIndicatorMap::Insert(int id, std::unique_ptr<CTechIndicator> indicator) {
  // An indicator already stored under the id is destroyed by the assignment.
  items_[unsigned(id)] = std::move(indicator);
}
