// The engine's side that touches its owner window: attaching to it, the
// repaints, the pointer and cursor, the messages to the owner, and the
// windows the engine owns.

#include "kline_graph_base.h"
#include "kline_dialogs.h"
#include "kline_paint_cache.h"
#include "messages.h"
#include "clock.h"
#include "one_shot_timer.h"
#include "stock_objects.h"
#include "tech_indicator.h"
#include "wnd.h"

void CKLineGraphBase::Attach(CWnd* owner) {
  m_pOwner = owner;
  m_pContext->owner = owner ? owner->GetSafeHwnd() : 0;
  if (!m_pTechMap) {
    m_pTechMap = new CTechIndicatorMap(owner, this, m_pContext);
    m_pTechMap->CreateAll();
  }
  RebuildMainTechs();
  RebuildTechPanes();
}

CKLineGraphBase::~CKLineGraphBase() {
  CancelRequests();
  // The tools write their lines through the chart, which still has its
  // K-data and range here.
  if (m_pContext->stock) SaveLines();
  ForgetLines();
  if (m_pContext->kdata) {
    m_pContext->kdata->Release();
    m_pContext->kdata = nullptr;
  }
  delete m_pViewState;
  m_pViewState = nullptr;
  if (m_pContext->stock) {
    m_pContext->stock->Release();
    m_pContext->stock = nullptr;
  }
  SetDrawContext(nullptr);
  delete m_pContext;
  m_pContext = nullptr;
  // The pop-up deletes itself once its window is gone; only the window is
  // destroyed here.
  if (m_pInfoWnd && ::IsWindow(m_pInfoWnd->GetSafeHwnd())) m_pInfoWnd->DestroyWindow();
  m_pInfoWnd = nullptr;
  if (m_pDayDlg && ::IsWindow(m_pDayDlg->GetSafeHwnd())) m_pDayDlg->DestroyWindow();
  delete m_pDayDialog;
  m_pDayDialog = nullptr;
  m_pDayDlg = nullptr;
  delete m_paint;
  m_paint = nullptr;
  delete m_pushFrame;
  m_pushFrame = nullptr;
  ClearStocks();
  if (m_pSidePanel && ::IsWindow(m_pSidePanel->GetSafeHwnd())) m_pSidePanel->DestroyWindow();
  delete m_pSidePanel;
  m_pSidePanel = nullptr;
  delete m_pTechMap;
  m_pTechMap = nullptr;
}

BOOL CKLineGraphBase::HasOwnerWindow() const { return m_pOwner && ::IsWindow(m_pOwner->GetSafeHwnd()); }

void CKLineGraphBase::InvalidateOwner(const RECT* rect) {
  MarkLayersStale();
  if (HasOwnerWindow()) m_pOwner->InvalidateRect(rect, TRUE);
}

void CKLineGraphBase::RepaintOwnerNow() {
  MarkLayersStale();
  if (!HasOwnerWindow()) return;
  m_pOwner->InvalidateRect(nullptr, TRUE);
  m_pOwner->UpdateWindow();
}

void CKLineGraphBase::RepaintForPush() {
  // A frame of the screen at sixty a second.
  constexpr uint64_t kFrameMs = 16;
  // Whatever paints before the frame's end shows the push.
  MarkLayersStale();
  if (m_pushFrame && m_pushFrame->Running()) return;
  const uint64_t now = ::GetTickCount64();
  if (m_nPushPaintMs == 0 || now - m_nPushPaintMs >= kFrameMs) {
    m_nPushPaintMs = now;
    RepaintOwnerNow();
    return;
  }
  if (!m_pushFrame) m_pushFrame = new wp::COneShotTimer;
  m_pushFrame->Start(UINT(kFrameMs - (now - m_nPushPaintMs)), [this] {
    m_nPushPaintMs = ::GetTickCount64();
    RepaintOwnerNow();
  });
}

void CKLineGraphBase::MovePointerTo(POINT client) {
  if (!HasOwnerWindow()) return;
  POINT screen = client;
  m_pOwner->ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
}

LRESULT CKLineGraphBase::SendOwnerMessage(const char* registeredName, WPARAM wParam, LPARAM lParam) {
  if (!HasOwnerWindow()) return 0;
  return ::SendMessage(m_pOwner->GetSafeHwnd(), RegisterWindowMessage(registeredName), wParam, lParam);
}

void CKLineGraphBase::SetOwnerCursor(UINT cursorId) {
  if (HCURSOR cursor = AfxLoadCursor(cursorId)) ::SetCursor(cursor);
}

KLinePaintCache& CKLineGraphBase::PaintCache() {
  if (!m_paint) m_paint = new KLinePaintCache;
  return *m_paint;
}

void CKLineGraphBase::DrawTo(CDC* dc, RECT rect) {
  if (!RectEquals(rect, m_rcChart)) Layout(rect, 0);
  Paint(dc);
}
