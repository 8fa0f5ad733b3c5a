/*
 * Hosts one index buy/sell panel as a child window and relays the chart's redraw, subscription,
 * data, cursor and stock calls to it. The panel exists only after CreateChildren has succeeded, so
 * a call that comes earlier ends here without effect. The window itself paints just a background,
 * and each later layout stretches the panel over the client area.
 */
#include "l1_componse_wnd.h"

#include <new>

#include "dc.h"
#include "index_buy_sell_wnd.h"
#include "profile.h"

CL1ComponseWnd::CL1ComponseWnd(IStockHolder* owner, DrawContext* chart, int mode)
    : CStockWnd(owner), chart_(chart), mode_(mode) {
  MapMessage(DBClickWindowMessage(), [this](WPARAM w, LPARAM l) { return OnDBClickWindow(w, l); });
}

CL1ComponseWnd::~CL1ComponseWnd() {
  // The panel object is owned here; deleting null is harmless when none was made.
  delete panel_;
  panel_ = nullptr;
}

CIndexBuySellWnd* CL1ComponseWnd::NewPanel(IStockHolder* owner, int listKind) {
  return new (std::nothrow) CIndexBuySellWnd(owner, listKind);
}

// ---- the chart's calls go to the panel ----

void CL1ComponseWnd::RedrawNow(int hint) {
  if (panel_) panel_->RedrawNow(hint);
}

void CL1ComponseWnd::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  if (panel_) panel_->SubscribeData(collector, cookie);
}

void CL1ComponseWnd::OnData(int kind, RcvDataPacket* packet) {
  if (panel_) panel_->OnData(kind, packet);
}

void CL1ComponseWnd::OnChartCursorChanged() {
  if (panel_) panel_->OnChartCursorChanged();
}

void CL1ComponseWnd::OnStockChanged(BOOL force) {
  if (panel_) panel_->OnStockChanged(force);
}

// ---- children and layout ----

void CL1ComponseWnd::CreateChildren(const CRectArray& rects) {
  // A second call keeps the panel already there.
  if (panel_ || mode_ < 1 || mode_ > 3) return;
  panel_ = NewPanel(GetOwnerHolder(), mode_);
  if (!panel_) return;
  const RECT place = rects.GetSize() > 0 ? rects[0] : RECT{0, 0, 0, 0};
  if (!panel_->CreateChild(place, this, NextPanelId(), TRUE)) {
    // Dropping a panel whose window could not be created keeps the relays above from reaching it.
    delete panel_;
    panel_ = nullptr;
  }
}

void CL1ComponseWnd::CalcLayout(const RECT& client, CRectArray& out) { out.Add(client); }

void CL1ComponseWnd::RecalcLayout() {
  if (!::IsWindow(m_hWnd) || !panel_ || !::IsWindow(panel_->m_hWnd)) return;
  // Maximised or not, the one panel takes the whole client.
  RECT client{};
  GetClientRect(&client);
  panel_->MoveWindow(&client, TRUE);
}

void CL1ComponseWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  dc->FillSolidRect(&client, AfxGetProfile().GetColor(15));
}

LRESULT CL1ComponseWnd::OnDBClickWindow(WPARAM wParam, LPARAM) {
  if (!wParam) return 0;
  auto* clicked = reinterpret_cast<CBaseWnd*>(wParam);
  // A double click on A stores A, a second on A clears it, and one on B replaces A.
  maximized_ = clicked == maximized_ ? nullptr : clicked;
  RecalcLayout();
  Invalidate(TRUE);
  return 0;
}
