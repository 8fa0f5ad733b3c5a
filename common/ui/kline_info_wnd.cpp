/*
 * Runs a pop-up that leaves its content to its source: the paint handlers fetch the drawing and
 * the colours through source_. A timer started in OnCreate calls CheckShown, which weighs the show
 * rule and the source's flag to hide or show the window. When the window is destroyed,
 * PostNcDestroy deletes the object, and the destructor tells the source.
 */
#include "kline_info_wnd.h"

namespace {

CKlineInfoWnd::ShowRule g_rule = nullptr;

// Without a rule from the program: shown while the owner is visible and its
// top-level window is not minimised.
int DefaultRule(CWnd* self) {
  CWnd* owner = self->GetOwner();
  if (!owner || !::IsWindow(owner->GetSafeHwnd())) return 0;
  CWnd* top = owner->GetTopLevelParent();
  if ((top && top->IsIconic()) || !owner->IsWindowVisible()) return 1;
  return 2;
}

}  // namespace

// ---- the memory DC ----

CKlineInfoMemDC::CKlineInfoMemDC(CDC* target) : target_(target) {
  target->GetClipBox(&rect_);
  offscreen_ = !target->IsPrinting();
  if (!offscreen_) {
    m_hDC = m_hAttribDC = target->GetSafeHdc();
    return;
  }
  CreateCompatibleDC(target);
  bitmap_.CreateCompatibleBitmap(target, rect_.right - rect_.left, rect_.bottom - rect_.top);
  oldBitmap_ = SelectObject(&bitmap_);
  SetMapMode(target->GetMapMode());
  // Lets callers draw in the target's coordinates: with a clip box starting at x = 40, a point at
  // x = 45 lands on bitmap column 5.
  SetWindowOrg(rect_.left, rect_.top);
}

CKlineInfoMemDC::~CKlineInfoMemDC() {
  if (!offscreen_) {
    // The handle belongs to the target, so it is dropped here before the base destructor could
    // delete it.
    m_hDC = m_hAttribDC = nullptr;
    return;
  }
  target_->BitBlt(rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, this, rect_.left,
                  rect_.top, SRCCOPY);
  // bitmap_ is destroyed after this body, and a bitmap still selected in a DC cannot be deleted.
  SelectObject(oldBitmap_);
}

// ---- the window ----

void CKlineInfoWnd::SetShowRule(ShowRule rule) { g_rule = rule; }

CKlineInfoWnd::~CKlineInfoWnd() {
  if (source_) source_->InfoWndGone(this);
}

BOOL CKlineInfoWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_THICKFRAME;
  return CWnd::PreCreateWindow(cs);
}

int CKlineInfoWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  SetTimer(kTimer, kTimerMs);
  return 0;
}

LRESULT CKlineInfoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base call comes first because it turns the rectangle into the client area, which then
  // grows by 2 on each side: 100 by 60 becomes 104 by 64.
  if (message == WM_NCCALCSIZE) {
    const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
    // The visible frame is thinner than the thick frame by 2 pixels.
    if (auto* rect = reinterpret_cast<RECT*>(lParam)) ::InflateRect(rect, 2, 2);
    return r;
  }
  if (message == WM_EXITSIZEMOVE) {
    if (CWnd* top = GetTopLevelParent()) top->BringWindowToTop();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CKlineInfoWnd::OnNcHitTest(CPoint point) {
  const LRESULT hit = CWnd::OnNcHitTest(point);
  // Reporting the client area as caption makes the system drag the window from there; border hits
  // keep their own codes.
  return hit == HTCLIENT ? HTCAPTION : hit;
}

int CKlineInfoWnd::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

void CKlineInfoWnd::OnNcPaint() {
  CWindowDC dc(this);
  RECT r{};
  GetWindowRect(&r);
  ::OffsetRect(&r, -r.left, -r.top);
  dc.FillSolidRect(&r, (source_ ? source_->InfoColour(15) : 0));
  dc.Draw3dRect(&r, (source_ ? source_->InfoColour(25) : 0), (source_ ? source_->InfoColour(25) : 0));
}

void CKlineInfoWnd::OnPaint() {
  CPaintDC paint(this);
  CKlineInfoMemDC dc(&paint);
  dc.FillSolidRect(&dc.Rect(), paint.GetBkColor());
  RECT client{};
  GetClientRect(&client);
  if (source_) source_->DrawInfoBox(&dc, client);
}

void CKlineInfoWnd::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CWnd::OnTimer(id);
    return;
  }
  CheckShown();
}

void CKlineInfoWnd::CheckShown() {
  const int state = g_rule ? g_rule() : DefaultRule(this);
  if (state != 2) {
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
    return;
  }
  if (source_ && source_->IsInfoFlagSet() && !IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
}

// Needs an object made with new, and nothing may touch it after this call.
void CKlineInfoWnd::PostNcDestroy() { delete this; }
