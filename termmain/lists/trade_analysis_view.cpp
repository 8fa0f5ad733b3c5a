/*
 * Lays out and paints a page of two stacked tables, each a row of groups that are split into
 * headings, some with a drop-down. One static definition list supplies the titles, weights and
 * choices for both tables. Sizes travel downwards: each level's OnSize computes child rectangles
 * with its CalcLayout and passes them to PlaceAll, which resizes the next level. Painting also
 * reaches upwards, since a heading has its group draw the background beneath it. The group's lines
 * and its headings' positions must therefore come from the same CalcLayout.
 */
#include "trade_analysis_view.h"

#include <algorithm>

#include "app_fonts.h"
#include "back_buffer_dc.h"
#include "dc.h"
#include "flat_combo_box.h"
#include "profile.h"
#include "view_title.h"

IMPLEMENT_DYNCREATE(CTradeAnalysisView, CView)

namespace {

constexpr int kTextTop = 8;
constexpr int kFontHeight = 14;
// The drop-downs stand 2 px in from the heading's right edge, 56 wide, or
// wider where a choice would not show whole (流入率).
constexpr int kComboGap = 2;
constexpr int kComboWidth = 56;

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Weights are relative to the other groups of the table, not pixels. They add up to 38, so a table
// 760 wide gives 20 px per unit and groups of 180, 200, 200 and 180.
struct GroupDef {
  const char* title;
  int weight;
  std::vector<TradeColumnDef> columns;
};

// Built on the first call and then shared by both tables. The two choice lists must be initialised
// before the groups that use them. A column with an empty choice list gets no drop-down.
const std::vector<GroupDef>& Groups() {
  static const std::vector<CString> buySell = {"主买", "主卖"};
  static const std::vector<CString> inOut = {"流入率", "流出率"};
  static const std::vector<GroupDef> groups = {
      {"基本面", 9, {{"序号", {}, 1}, {"代码", {}, 1}, {"板块名称", {}, 1}, {"业绩", {}, 1}}},
      {"大户", 10, {{"队列", buySell, 1}, {"成交", buySell, 1}, {"主系", buySell, 1}}},
      {"资金多空", 10, {{"特单", buySell, 1}, {"活跃度", {}, 1}, {"资金", inOut, 1}}},
      {"趋势", 9, {{"短", {}, 3}, {"中", {}, 3}, {"长", {}, 4}}},
  };
  return groups;
}

// Side by side over the rectangle's height, each the weight's share of the
// width; the last ends at the right edge.
template <class Weights>
void SideBySide(const RECT& r, const Weights& weights, CRectArray& out) {
  int sum = 0;
  for (int w : weights) sum += w;
  out.RemoveAll();
  int x = r.left;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Multiplying before dividing keeps the integer share from rounding to zero. The last
    // rectangle takes the pixels lost to rounding: 100 px over weights 1, 1, 1 gives 33, 33 and
    // 34. If the weights add up to zero or less, the first takes the whole width and the others
    // are empty, which also avoids a division by zero.
    const int right = i + 1 == weights.size() || sum <= 0 ? r.right : x + (r.right - r.left) * weights[i] / sum;
    out.Add(RECT{x, r.top, right, r.bottom});
    x = right;
  }
}

void PlaceAll(const CRectArray& rects, CWnd* parent, const std::vector<CBaseWnd*>& panels) {
  for (size_t i = 0; i < panels.size() && int(i) < rects.GetSize(); ++i) {
    // This runs on every resize, so a new id is drawn only for a panel that has no window yet.
    const UINT id = ::IsWindow(panels[i]->m_hWnd) ? 0 : NextPanelId();
    CBaseWnd::PlaceChild(panels[i], rects[int(i)], parent, id);
  }
}

}  // namespace

// ---- a heading ----

CHeadCtrl::CHeadCtrl(const TradeColumnDef& def) : title_(def.title), weight_(def.weight), options_(def.options) {}

CHeadCtrl::~CHeadCtrl() {
  // The window may already have gone with its parent. If not, it must be destroyed while the
  // control object still exists.
  if (combo_ && ::IsWindow(combo_->m_hWnd)) combo_->DestroyWindow();
}

int CHeadCtrl::OnCreate(LPCREATESTRUCT cs) {
  if (CBaseWnd::OnCreate(cs) == -1) return -1;
  if (options_.empty()) return 0;
  combo_ = std::make_unique<CFlatComboBox>();
  if (!combo_->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                          CBS_HASSTRINGS,
                      RECT{0, 0, 1, 200}, this, kComboId)) {
    // With the pointer cleared, PlaceCombo passes over this heading.
    combo_.reset();
    return -2;
  }
  combo_->SetBorderColour(Colour(24));
  // The font is a member because WM_SETFONT does not hand the handle over to the control, so it
  // has to outlive this call. Font and choices are set before PlaceCombo, which asks the control
  // how wide its items are.
  font_.CreateFont(kFontHeight, 0, 0, 0, FW_MEDIUM, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  combo_->SendMessage(WM_SETFONT, WPARAM(font_.m_hObject), 0);
  for (const CString& option : options_) combo_->SendMessage(CB_ADDSTRING, 0, LPARAM(option.GetString()));
  combo_->SendMessage(CB_SETCURSEL, 0, 0);
  PlaceCombo();
  return 0;
}

void CHeadCtrl::OnSize(UINT type, int cx, int cy) {
  CBaseWnd::OnSize(type, cx, cy);
  PlaceCombo();
}

void CHeadCtrl::PlaceCombo() {
  // Headings without choices stop here, as does a size message that arrives before the drop-down
  // exists.
  if (!combo_ || !::IsWindow(combo_->m_hWnd)) return;
  RECT r{};
  GetClientRect(&r);
  const int width = std::max(kComboWidth, combo_->WidthToShowItems());
  // The right edge is fixed, so a wider choice extends the control to the left. In a heading 66 px
  // wide, a 56 px drop-down runs from 8 to 64.
  combo_->MoveWindow(r.right - kComboGap - width, r.top + 2, width, r.bottom - r.top - 2, FALSE);
}

void CHeadCtrl::Draw(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  // The heading has no background of its own: what its group draws under
  // it shows through, the separating lines included.
  if (auto* group = dynamic_cast<CTradeAnalysisCtrl*>(GetParent())) {
    RECT inGroup = r;
    MapWindowPoints(group, &inGroup);
    // Shifts the origin so that the group can draw in its own coordinates. For a heading 54 px
    // into the group, the group's x = 54 lands on the heading's x = 0. The old origin must return
    // before the title is drawn.
    const CPoint old = dc->SetViewportOrg(-inGroup.left, -inGroup.top);
    group->DrawBackground(dc);
    dc->SetViewportOrg(old);
  } else {
    dc->FillSolidRect(&r, Colour(15));
  }
  CFont* oldFont = SelectSimSunFont(dc, kFontHeight);
  dc->SetBkColor(Colour(15));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(20));
  if (options_.empty()) {
    dc->SetTextAlign(TA_CENTER);
    dc->TextOut((r.left + r.right) / 2, r.top + kTextTop, title_);
  } else {
    dc->SetTextAlign(TA_LEFT);
    dc->TextOut(r.left + 2, r.top + kTextTop, title_);
  }
  dc->SetTextAlign(TA_LEFT);
  dc->SelectObject(oldFont);
}

// ---- a group ----

CTradeAnalysisCtrl::CTradeAnalysisCtrl(const CString& title, const std::vector<TradeColumnDef>& columns, int weight)
    : title_(title), weight_(weight) {
  // The heading objects exist from construction, before their windows, so CalcLayout can read
  // their weights at any time.
  for (const TradeColumnDef& c : columns) headings_.push_back(std::make_unique<CHeadCtrl>(c));
}

CTradeAnalysisCtrl::~CTradeAnalysisCtrl() = default;

void CTradeAnalysisCtrl::CalcLayout(const RECT& client, CRectArray& out) {
  RECT band = client;
  // An untitled group has no title band, and its headings start at the top.
  if (!title_.IsEmpty()) band.top += kTitleBand;
  std::vector<int> weights;
  for (const auto& h : headings_) weights.push_back(h->GetWeight());
  SideBySide(band, weights, out);
}

void CTradeAnalysisCtrl::CreateChildren(const CRectArray& rects) {
  std::vector<CBaseWnd*> panels;
  for (const auto& h : headings_) panels.push_back(h.get());
  PlaceAll(rects, this, panels);
}

void CTradeAnalysisCtrl::PlaceHeadings() {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  CreateChildren(rects);
}

void CTradeAnalysisCtrl::OnSize(UINT type, int cx, int cy) {
  CBaseWnd::OnSize(type, cx, cy);
  PlaceHeadings();
}

// Called for the group itself and, with a shifted origin, for each of its headings, so everything
// here stays in the group's client coordinates.
void CTradeAnalysisCtrl::DrawBackground(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  const COLORREF line = Colour(20);
  dc->FillSolidRect(&r, Colour(15));
  dc->Draw3dRect(&r, line, line);
  int top = r.top;
  if (!title_.IsEmpty()) {
    CFont* old = SelectSimSunFont(dc, kFontHeight);
    dc->SetTextAlign(TA_CENTER);
    dc->SetBkColor(Colour(15));
    dc->SetTextColor(Colour(25));
    dc->TextOut((r.left + r.right) / 2, r.top + kTextTop, title_);
    dc->SetTextAlign(TA_LEFT);
    dc->SelectObject(old);
    top += kTitleBand;
    DrawLine(dc, r.left, top, r.right, top, line, 1, 0);
  }
  CRectArray rects;
  CalcLayout(r, rects);
  // Starts at 1 because the frame already draws the left edge. The lines begin below the title
  // band and run to the bottom.
  for (int i = 1; i < rects.GetSize(); ++i) DrawLine(dc, rects[i].left, top, rects[i].left, r.bottom, line, 1, 0);
  DrawLine(dc, r.left, top + kHeadingBand, r.right, top + kHeadingBand, line, 1, 0);
}

void CTradeAnalysisCtrl::Draw(CDC* dc) { DrawBackground(dc); }

// ---- a table ----

CTradeAnalysisWnd::CTradeAnalysisWnd(BOOL withTitles) {
  for (const GroupDef& g : Groups())
    groups_.push_back(std::make_unique<CTradeAnalysisCtrl>(withTitles ? CString(g.title) : CString(), g.columns, g.weight));
}

CTradeAnalysisWnd::~CTradeAnalysisWnd() = default;

void CTradeAnalysisWnd::CalcLayout(const RECT& client, CRectArray& out) {
  std::vector<int> weights;
  for (const auto& g : groups_) weights.push_back(g->GetWeight());
  SideBySide(client, weights, out);
}

void CTradeAnalysisWnd::CreateChildren(const CRectArray& rects) {
  std::vector<CBaseWnd*> panels;
  for (const auto& g : groups_) panels.push_back(g.get());
  PlaceAll(rects, this, panels);
}

void CTradeAnalysisWnd::PlaceGroups() {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  CreateChildren(rects);
}

void CTradeAnalysisWnd::OnSize(UINT type, int cx, int cy) {
  CBaseWnd::OnSize(type, cx, cy);
  PlaceGroups();
}

// ---- the view ----

CTradeAnalysisView::CTradeAnalysisView() {
  // The order is top to bottom, and only the upper table carries group titles. Both use the same
  // weights, so their columns line up.
  panels_.push_back(std::make_unique<CTradeAnalysisWnd>(TRUE));
  panels_.push_back(std::make_unique<CTradeAnalysisWnd>(FALSE));
  MapViewQuestions(*this, "行业分析", kCommandId);
}

CTradeAnalysisView::~CTradeAnalysisView() = default;

HRESULT CTradeAnalysisView::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Only the subscription interface is offered; any other request also clears the caller's
  // pointer.
  if (iid != IID_IDataSubscription) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IDataSubscription*>(this);
  return S_OK;
}

void CTradeAnalysisView::CalcLayout(const RECT& client, CRectArray& out) {
  out.RemoveAll();
  const int n = int(panels_.size());
  if (n == 0) return;
  // The distance from one panel's top to the next, gap included. With a height of 600, two panels
  // and a gap of 6 it is 594 / 2 + 6 = 303. Bottoms are counted back from the client's bottom
  // edge, so the upper panel spans 0 to 297 and the lower 303 to 600.
  const float step = float(client.bottom - client.top - kPanelGap * n + kPanelGap) / float(n) + kPanelGap;
  for (int i = 0; i < n; ++i)
    out.Add(RECT{client.left, int(float(client.top) + step * float(i)), client.right,
                 int(float(client.bottom) - step * float(n - 1 - i))});
}

int CTradeAnalysisView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  // Needs the view's own window as parent, so it follows the base class's OnCreate.
  PlacePanels();
  return 0;
}

void CTradeAnalysisView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  PlacePanels();
}

void CTradeAnalysisView::PlacePanels() {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  std::vector<CBaseWnd*> panels;
  for (const auto& p : panels_) panels.push_back(p.get());
  PlaceAll(rects, this, panels);
}

void CTradeAnalysisView::OnDraw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  // This fill is what shows in the gap between the two tables.
  dc->FillSolidRect(&client, Colour(15));
}
