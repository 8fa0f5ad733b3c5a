/*
 * Supplies the window mechanics that panels share, with entry points that do nothing until a
 * subclass overrides them. On creation, CalcLayout turns the client rectangle into a list of
 * rectangles and CreateChildren receives that list. Painting from WM_PAINT and from RedrawNow
 * takes the same route, through a back buffer into Draw. A resize calls only RecalcLayout and then
 * invalidates, so a panel with children must move them itself.
 */
#include "base_wnd.h"

#include "back_buffer_dc.h"
#include "dc.h"
#include "messages.h"
#include "resources.h"

namespace {
// Style of a panel created by CreateChild: WS_CHILD | WS_CLIPSIBLINGS |
// WS_TABSTOP, and WS_VISIBLE when asked.
constexpr DWORD kChildStyle = 0x44010000;
constexpr DWORD kVisibleChildStyle = 0x54010000;

UINT g_lastPanelId = 0x000FFFFF;
// Registered at start-up; every unit that handles it keeps the same number.
[[maybe_unused]] const UINT g_dbClickWindowAtStart = DBClickWindowMessage();
}  // namespace

UINT DBClickWindowMessage() {
  static const UINT id = ::RegisterWindowMessage("DBClickWindow");
  return id;
}

UINT NextPanelId() { return ++g_lastPanelId; }

CBaseWnd::CBaseWnd() = default;

// Derived destructors have already run here, so messages sent by DestroyWindow reach this class's
// handlers and no subclass override.
CBaseWnd::~CBaseWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// ---- the entry points: by default a panel ignores them ----

void CBaseWnd::RedrawNow(int) {
  if (!::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  PaintThroughBackBuffer(&dc);
}

void CBaseWnd::SubscribeData(ISubscriptionCollector*, int) {}
void CBaseWnd::OnData(int, RcvDataPacket*) {}
void CBaseWnd::OnChartCursorChanged() {}
void CBaseWnd::OnStockChanged(BOOL) {}
void CBaseWnd::OnMinuteCursor(int) {}
void CBaseWnd::SetHistoryMode(int mode) { historyFlag_ = mode; }
int CBaseWnd::SaveState(char*, int) { return -1; }
BOOL CBaseWnd::LoadState(const char*, int, BOOL) { return FALSE; }
void CBaseWnd::CreateChildren(const CRectArray&) {}
void CBaseWnd::CalcLayout(const RECT&, CRectArray&) {}
void CBaseWnd::Draw(CDC*) {}
void CBaseWnd::RecalcLayout() {}

// ---- creation ----

BOOL CBaseWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context) {
  const char* name = GetClassName();
  WNDCLASS wc{};
  // The class looked up and registered is the one from GetClassName(), not className; a caller
  // passing a different className must have registered it already.
  if (!::GetClassInfo(AfxGetInstanceHandle(), name, &wc)) {
    wc = WNDCLASS{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and OnLButtonDblClk would not
    // run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = name;
    if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
  }
  return CWnd::Create(className, windowName, style, rect, parent, id, context);
}

BOOL CBaseWnd::CreateWnd(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         CCreateContext* context) {
  return Create(GetClassName(), windowName, style, rect, parent, id, context);
}

BOOL CBaseWnd::CreateChild(const RECT& rect, CWnd* parent, UINT id, BOOL visible) {
  return CreateWnd(nullptr, visible ? kVisibleChildStyle : kChildStyle, rect, parent, id, nullptr);
}

BOOL CBaseWnd::CreateAuto(CWnd* parent, BOOL visible) {
  // The 1 by 1 rectangle is a placeholder; the owner sets the real one later, for instance through
  // MoveAndShow.
  return CreateChild(RECT{0, 0, 1, 1}, parent, NextPanelId(), visible);
}

void CBaseWnd::MoveAndShow(CBaseWnd* panel, const RECT& rect) {
  if (!panel || !::IsWindow(panel->m_hWnd)) return;
  panel->MoveWindow(&rect, TRUE);
  panel->ShowWindow(SW_SHOW);
}

void CBaseWnd::PlaceChild(CBaseWnd* panel, const RECT& rect, CWnd* parent, UINT id) {
  if (!panel) return;
  // The first call creates the child and later calls move it, so parent and id count only while
  // there is no window.
  if (::IsWindow(panel->m_hWnd))
    panel->MoveWindow(&rect, TRUE);
  else
    panel->CreateChild(rect, parent, id, TRUE);
  if (::IsWindow(panel->m_hWnd)) panel->ShowWindow(SW_SHOW);
}

// ---- messages ----

int CBaseWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  RECT client{};
  GetClientRect(&client);
  CRectArray rects;
  CalcLayout(client, rects);
  CreateChildren(rects);
  return 0;
}

// Reporting the background as erased avoids a flash before the buffer is copied; Draw has to fill
// the area itself.
BOOL CBaseWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CBaseWnd::OnPaint() {
  CPaintDC dc(this);
  PaintThroughBackBuffer(&dc);
}

void CBaseWnd::PaintThroughBackBuffer(CDC* target) {
  CBackBufferDC buffer(target);
  if (!buffer.BeginForWindow()) return;
  Draw(buffer.GetMemDC());
  buffer.Flush(SRCCOPY);
  buffer.End();
}

void CBaseWnd::OnSize(UINT, int, int) {
  // Layout comes before the invalidation so that the repaint uses the new positions.
  RecalcLayout();
  Invalidate(TRUE);
}

void CBaseWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  CWnd::OnLButtonDblClk(flags, point);
  // The receiver must cast wParam back to CBaseWnd*, the exact type it was converted from.
  if (CWnd* parent = GetParent())
    parent->SendMessage(DBClickWindowMessage(), WPARAM(static_cast<CBaseWnd*>(this)), 0);
}
