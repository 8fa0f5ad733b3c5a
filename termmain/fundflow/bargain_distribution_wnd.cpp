/*
 * A stock panel split into halves: the upper one is left to a drawing hook, and the lower one is
 * shared by two child windows that both fill the same rectangle. Layout works the two rectangles
 * out afresh from the client area each time, and painting, resizing and hit testing use that
 * result, so no stored geometry can go stale. Draw paints the frame, places the children and
 * invalidates them, while Refresh repaints the upper half through a back buffer and picks which
 * child is visible. The arrow button reports back as a command that repaints the panel.
 */
#include "bargain_distribution_wnd.h"

#include <new>

#include "back_buffer_dc.h"
#include "dc.h"
#include "gdi.h"
#include "market_bargain_wnd.h"
#include "minute_line_ctrl.h"
#include "profile.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

}  // namespace

// ---- CArrowButton ----

void CArrowButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // Covers a button attached to an existing window, which never passes through PreCreateWindow;
  // without the owner-draw style DrawItem would not be called.
  ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CArrowButton::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

void CArrowButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (!dc) return;
  const RECT& r = item->rcItem;
  dc->FillSolidRect(&r, RGB(98, 137, 152));
  // Centres a chevron 8 pixels wide. In a 14 by 10 button at the origin pointing up, x0 is 3, y is
  // 9 and s is -1, so the arms start at y 9, the inner corner lies at (7, 5) and the tip at (7,
  // 3).
  const int x0 = r.left + (r.right - r.left - 8) / 2;
  const int y = pointsDown_ ? r.top + 1 : r.bottom - 1;
  const int s = pointsDown_ ? 1 : -1;
  const POINT chevron[7] = {{x0, y},         {x0 + 2, y}, {x0 + 4, y + 4 * s}, {x0 + 6, y},
                            {x0 + 8, y},     {x0 + 4, y + 6 * s}, {x0, y}};
  CPen pen(PS_SOLID, 1, RGB(200, 200, 200));
  CBrush brush(RGB(200, 200, 200));
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Polygon(chevron, 7);
  // The old brush and pen go back before the local ones are destroyed, as GDI objects must not be
  // deleted while selected.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CArrowButton::OnLButtonUp(UINT flags, CPoint point) {
  // Turned before the base class handles the release, so a parent that reads PointsDown in its
  // click handler sees the new direction.
  pointsDown_ = !pointsDown_;
  Invalidate(TRUE);
  CButton::OnLButtonUp(flags, point);
}

// ---- CBargainDistributionWnd ----

CBargainDistributionWnd::CBargainDistributionWnd(IStockHolder* owner)
    : CStockWnd(owner),
      line_(new (std::nothrow) CCompactMinuteLineCtrl(owner)),
      vanes_(new (std::nothrow) CMarketBargainWnd) {}

CBargainDistributionWnd::~CBargainDistributionWnd() {
  // Either pointer may be null after a failed nothrow allocation, and a window may never have been
  // made or be gone already, hence both tests before the objects are deleted.
  for (CWnd* child : {static_cast<CWnd*>(line_), static_cast<CWnd*>(vanes_)})
    if (child && ::IsWindow(child->m_hWnd)) child->DestroyWindow();
  delete line_;
  delete vanes_;
}

void CBargainDistributionWnd::CalcLayout(const RECT& client, CRectArray& out) {
  const int h = client.bottom - client.top;
  // The halves are added in a fixed order, upper then lower, and callers index them as 0 and 1. An
  // odd height gives the extra row to the lower half: 101 rows split into 50 and 51. The lower
  // half starts one pixel in, clear of the left edge line.
  out.Add(RECT{client.left, client.top, client.right, client.top + h / 2});
  out.Add(RECT{client.left + 1, client.top + h / 2, client.right, client.bottom});
}

CRectArray CBargainDistributionWnd::Layout() {
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  return rects;
}

void CBargainDistributionWnd::CreateChildren(const CRectArray& rects) {
  if (rects.GetSize() < 2) return;
  // Both children get the lower rectangle, since Refresh switches between them by showing and
  // hiding.
  if (line_) line_->CreateChild(rects[1], this, NextPanelId(), TRUE);
  if (vanes_) vanes_->CreateChild(rects[1], this, NextPanelId(), TRUE);
  // The arrow at the upper area's top right; its click repaints the panel.
  arrow_.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, ArrowRect(rects[0]), this, kRepaintCommand);
}

RECT CBargainDistributionWnd::ArrowRect(const RECT& upper) {
  return RECT{upper.right - 16, upper.top + 2, upper.right - 2, upper.top + 12};
}

void CBargainDistributionWnd::PlaceChildren(const RECT& lower, BOOL repaint) {
  // A hidden child is moved as well, so that showing it later needs no new layout.
  for (CWnd* child : {static_cast<CWnd*>(line_), static_cast<CWnd*>(vanes_)})
    if (child && ::IsWindow(child->m_hWnd)) child->MoveWindow(&lower, repaint);
}

void CBargainDistributionWnd::DrawDistribution(CDC*, const CRectArray&) {}

void CBargainDistributionWnd::Draw(CDC* dc) {
  RECT c{};
  GetClientRect(&c);
  const COLORREF edge = Colour(16);
  DrawLine(dc, c.left, c.top, c.left, c.bottom, edge, 1, PS_SOLID);
  DrawLine(dc, c.left, c.top, c.right, c.top, edge, 1, PS_SOLID);
  DrawLine(dc, c.right - 1, c.top, c.right - 1, c.bottom, edge, 1, PS_SOLID);
  const CRectArray rects = Layout();
  DrawDistribution(dc, rects);
  // Moved without a repaint because the loop below invalidates both children anyway.
  PlaceChildren(rects[1], FALSE);
  for (CWnd* child : {static_cast<CWnd*>(line_), static_cast<CWnd*>(vanes_)})
    if (child && ::IsWindow(child->m_hWnd)) child->Invalidate(FALSE);
}

void CBargainDistributionWnd::Refresh(int how) {
  if (!::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  CBackBufferDC buffer(&dc);
  // If the buffer cannot be started only the picture is skipped; the arrow and the children are
  // still brought up to date.
  if (buffer.BeginForWindow()) {
    const CRectArray rects = Layout();
    DrawDistribution(buffer.GetMemDC(), rects);
    buffer.Flush(SRCCOPY);
  }
  if (::IsWindow(arrow_.m_hWnd)) arrow_.Invalidate(TRUE);
  const bool line = line_ && ::IsWindow(line_->m_hWnd);
  const bool vanes = vanes_ && ::IsWindow(vanes_->m_hWnd);
  switch (how) {
    case 0:
      if (line) {
        line_->ShowWindow(SW_SHOWNOACTIVATE);
        line_->RedrawNow(0);
      }
      break;
    case 1:
      if (line) line_->ShowWindow(SW_HIDE);
      break;
    case 2:
      if (line) line_->ShowWindow(SW_HIDE);
      if (vanes) vanes_->ShowWindow(SW_SHOWNOACTIVATE);
      break;
    default: break;
  }
}

RECT CBargainDistributionWnd::MarkStrip(const RECT& upper) {
  // A strip 30 by 8 pixels inside the lower left corner: an upper area of 200 by 100 at the origin
  // gives (1, 91) to (31, 99), right and bottom excluded.
  return RECT{upper.left + 1, upper.bottom - 9, upper.left + 31, upper.bottom - 1};
}

void CBargainDistributionWnd::OnLButtonUp(UINT flags, CPoint point) {
  const RECT strip = MarkStrip(Layout()[0]);
  const bool inside = point.x >= strip.left && point.x < strip.right && point.y >= strip.top && point.y < strip.bottom;
  if (inside && GetParent()) {
    marked_ = !marked_;
    Invalidate(TRUE);
  }
  CStockWnd::OnLButtonUp(flags, point);
}

void CBargainDistributionWnd::OnSize(UINT, int, int) {
  Invalidate(TRUE);
  const CRectArray rects = Layout();
  PlaceChildren(rects[1], FALSE);
  const RECT arrow = ArrowRect(rects[0]);
  if (::IsWindow(arrow_.m_hWnd)) arrow_.MoveWindow(&arrow, FALSE);
}

BOOL CBargainDistributionWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the control's id, so the arrow's click and a command sent with the same number
  // end up here alike.
  if (LOWORD(wParam) == kRepaintCommand) {
    Invalidate(TRUE);
    return TRUE;
  }
  return CStockWnd::OnCommand(wParam, lParam);
}

BOOL CBargainDistributionWnd::PreTranslateMessage(MSG* msg) {
  // A tool tip control learns of the mouse only through relayed messages; the move then goes on to
  // normal handling.
  if (msg && msg->message == WM_MOUSEMOVE && ::IsWindow(tip_.m_hWnd)) tip_.RelayEvent(msg);
  return CStockWnd::PreTranslateMessage(msg);
}
