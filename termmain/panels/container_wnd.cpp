/*
 * Owns child panels, gives them windows and positions, and passes calls on to them. A container
 * asks CalcLayout for rectangles and pairs them with its children by index, unless one child is
 * maximized and takes the whole client area. The plate gets those rectangles from a layout rule it
 * owns, and forwards data, stock and cursor events to its visible children. The leaf panel hands
 * its client area to a painter.
 */
#include "container_wnd.h"

#include "dc.h"
#include "split_layout.h"

// ---- CContainerWnd ----

CContainerWnd::CContainerWnd() {
  MapMessage(DBClickWindowMessage(), [this](WPARAM w, LPARAM l) { return OnDBClickWindow(w, l); });
}

CContainerWnd::~CContainerWnd() {
  for (CBaseWnd*& child : children_) {
    delete child;
    child = nullptr;
  }
  children_.clear();
}

void CContainerWnd::CreateChildren(const CRectArray& rects) {
  // The shorter list decides: with 3 rectangles and 5 children, the last two children get no
  // window, which is why RecalcLayout tests IsWindow before moving one.
  const int n = std::min(rects.GetSize(), GetChildCount());
  for (int i = 0; i < n; ++i) {
    CBaseWnd* child = children_[size_t(i)];
    // A null entry still uses up its rectangle, so the children after it keep their places.
    if (!child) continue;
    child->CreateChild(rects[i], this, NextPanelId(), TRUE);
    child->ShowWindow(SW_SHOW);
  }
}

void CContainerWnd::RedrawNow(int hint) {
  if (CDC* dc = GetDC()) {
    Draw(dc);
    ReleaseDC(dc);
  }
  for (CBaseWnd* child : children_)
    if (child) child->RedrawNow(hint);
}

void CContainerWnd::RecalcLayout() {
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  if (maximized_) {
    for (CBaseWnd* child : children_) {
      if (!child || !::IsWindow(child->m_hWnd)) continue;
      // The siblings shrink to nothing instead of being hidden. They stay visible to
      // IsWindowVisible, so a plate goes on forwarding data to them.
      const RECT none{0, 0, 0, 0};
      child->MoveWindow(child == maximized_ ? &client : &none, TRUE);
    }
    return;
  }
  CRectArray rects;
  CalcLayout(client, rects);
  const int n = std::min(rects.GetSize(), GetChildCount());
  for (int i = 0; i < n; ++i) {
    CBaseWnd* child = children_[size_t(i)];
    if (child && ::IsWindow(child->m_hWnd)) child->MoveWindow(&rects[i], TRUE);
  }
}

void CContainerWnd::OnPaint() {
  // The children cover the container: only validate.
  CPaintDC dc(this);
}

LRESULT CContainerWnd::OnDBClickWindow(WPARAM wParam, LPARAM) {
  if (!maximizeEnabled_) return 0;
  auto* clicked = reinterpret_cast<CBaseWnd*>(wParam);
  // A second double click on the maximized child clears the pointer and brings the normal layout
  // back.
  maximized_ = clicked == maximized_ ? nullptr : clicked;
  RecalcLayout();
  Invalidate(TRUE);
  return 0;
}

// ---- CBaseWndPlate ----

CBaseWndPlate::CBaseWndPlate() = default;

CBaseWndPlate::~CBaseWndPlate() { SetLayout(nullptr); }

void CBaseWndPlate::SetLayout(CLayout* layout) {
  // Passing the rule already in use keeps it alive; passing null deletes the old one, which is how
  // the destructor frees it.
  if (layout_ && layout_ != layout) delete layout_;
  layout_ = layout;
}

void CBaseWndPlate::CalcLayout(const RECT& client, CRectArray& out) {
  if (layout_)
    layout_->CalcRects(client, out);
  else
    out.Add(client);
}

template <class F>
void CBaseWndPlate::ForVisibleChildren(F f) {
  for (CBaseWnd* child : children_)
    if (child && child->IsWindowVisible()) f(child);
}

void CBaseWndPlate::SubscribeData(ISubscriptionCollector* collector, int cookie) {
  ForVisibleChildren([&](CBaseWnd* c) { c->SubscribeData(collector, cookie); });
}

void CBaseWndPlate::OnData(int kind, RcvDataPacket* packet) {
  ForVisibleChildren([&](CBaseWnd* c) { c->OnData(kind, packet); });
}

void CBaseWndPlate::OnChartCursorChanged() {
  ForVisibleChildren([](CBaseWnd* c) { c->OnChartCursorChanged(); });
}

void CBaseWndPlate::OnStockChanged(BOOL force) {
  ForVisibleChildren([&](CBaseWnd* c) { c->OnStockChanged(force); });
}

void CBaseWndPlate::OnMinuteCursor(int minute) {
  ForVisibleChildren([&](CBaseWnd* c) { c->OnMinuteCursor(minute); });
}

// ---- CStaticWnd ----

CStaticWnd::~CStaticWnd() {
  if (ownsPainter_) delete painter_;
}

void CStaticWnd::SetPainter(CPanelPainter* painter) {
  // The ownership flag is read at the moment of the exchange, so it has to describe the painter
  // being replaced.
  if (ownsPainter_ && painter_ && painter_ != painter) delete painter_;
  painter_ = painter;
}

void CStaticWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  if (client.right <= client.left || client.bottom <= client.top || !painter_) return;
  painter_->SetOwner(this);
  painter_->Draw(dc, &client);
}
