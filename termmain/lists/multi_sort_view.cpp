/*
 * Connects the board to its window: the receiver's data message, the timer, the mouse, painting,
 * printing, subscription and saved state all end at the one board_ member. Pushed packets enter
 * the board as they arrive, while its tables are refreshed apart from them, on the timer and only
 * while the view is active and visible. The market mode lives in two places: SubscribeData reads
 * it from the profile and SaveState reads it from the board, so LoadState writes both.
 */
#include "multi_sort_view.h"

#include "back_buffer_dc.h"
#include "dc.h"
#include "profile.h"
#include "quote_list_shell.h"
#include "quotenet_api.h"
#include "session_services.h"
#include "stock_info.h"
#include "terminal_globals.h"
#include "view_title.h"

IMPLEMENT_DYNCREATE(CMultiSortView, CView)

namespace {

constexpr UINT ID_FILE_PRINT = 57607, ID_FILE_PRINT_DIRECT = 57608, ID_FILE_PRINT_PREVIEW = 57609;

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

}  // namespace

CMultiSortView::CMultiSortView() : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
  MapViewQuestions(*this, "综合排名", kCommandId);
  MapMessage(dataMessage_, [this](WPARAM w, LPARAM l) -> LRESULT {
    return board_.OnData(int(w), reinterpret_cast<RcvDataPacket*>(l));
  });
  // The handlers below keep copies of this lambda, because the local is gone once the constructor
  // returns.
  const auto print = [this](BOOL direct) {
    CPrintInfo info;
    info.m_bDirect = direct;
    wp::ui::PrintDocument(*this, info);
  };
  MapCommand(ID_FILE_PRINT, [print] { print(FALSE); });
  MapCommand(ID_FILE_PRINT_DIRECT, [print] { print(TRUE); });
  MapCommand(ID_FILE_PRINT_PREVIEW, [this] { wp::ui::RunPrintPreview(*this); });
}

CMultiSortView::~CMultiSortView() = default;

// The casts pick the right base subobject: with several bases, the bare this pointer stored in a
// void* could lead callers to the wrong virtual table. No reference is counted, so the pointer is
// good only while the view lives.
HRESULT CMultiSortView::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

int CMultiSortView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  board_.SetOwner(this);
  if (INetAsyncRequest* request = GetNetRequest()) {
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  SetTimer(kRefreshTimer, kRefreshMs);
  return 0;
}

// Undoes OnCreate with the same key 0 while m_hWnd is still valid.
void CMultiSortView::OnDestroy() {
  if (INetAsyncRequest* request = GetNetRequest()) {
    request->UnsubscribeAll();
    const int keys[] = {0};
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  KillTimer(kRefreshTimer);
  board_.SetOwner(nullptr);
  CView::OnDestroy();
}

void CMultiSortView::OnTimer(UINT_PTR id) {
  // The timer keeps running in an inactive view, so its tables catch up at the first tick after it
  // becomes active again.
  if (QuoteListShell().GetActiveView(GetDocument()) != this) return;
  if (id == kRefreshTimer && IsWindowVisible()) board_.Refresh();
}

void CMultiSortView::OnLButtonDown(UINT, CPoint point) { board_.HitTest(point.x, point.y); }

void CMultiSortView::OnLButtonDblClk(UINT, CPoint point) { board_.OpenSelected(point.x, point.y); }

BOOL CMultiSortView::OnEraseBkgnd(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  dc->FillSolidRect(&r, Colour(15));
  return TRUE;
}

// The board is painted into a memory bitmap and copied over in one step, which avoids flicker. Its
// coordinates start at 0, 0 there, hence the widths and heights instead of the rectangle's
// corners.
void CMultiSortView::OnDraw(CDC* dc) {
  CBackBufferDC buffer(dc);
  if (!buffer.BeginForWindow()) return;
  const RECT r = buffer.GetRect();
  CDC* mem = buffer.GetMemDC();
  mem->FillSolidRect(0, 0, r.right - r.left, r.bottom - r.top, Colour(15));
  board_.Paint(mem, 0, 0, r.right - r.left, r.bottom - r.top);
  buffer.Flush(SRCCOPY);
}

void CMultiSortView::OnPrint(CDC* dc, CPrintInfo* info) {
  // Isotropic mapping keeps one scale for both axes: in a 2040 x 2000 area the factor is 2,
  // limited by the width, and the board takes 2040 x 1172. The window extent has to be set before
  // the viewport extent, which is adjusted to it.
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowOrg(0, 0);
  dc->SetWindowExt(kPrintWidth, kPrintHeight);
  dc->SetViewportOrg(info->m_rectDraw.left, info->m_rectDraw.top);
  dc->SetViewportExt(info->m_rectDraw.Width(), info->m_rectDraw.Height());
  board_.Paint(dc, 0, 0, kPrintWidth, kPrintHeight);
  // The window's own layout comes back at its next paint.
}

BOOL CMultiSortView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!collector || QuoteListShell().GetActiveView(GetDocument()) != this) return FALSE;
  const int mode = AfxGetProfile().GetMultiSortMode();
  shanghai_ = CMultiSortBoard::ModeHasShanghai(mode);
  shenzhen_ = CMultiSortBoard::ModeHasShenzhen(mode);
  if (shanghai_) collector->AddKey(param, AfxMarketFromText("SHHQ"), 0, DATAKIND_SORTBOARD, 0);
  if (shenzhen_) collector->AddKey(param, AfxMarketFromText("SZHQ"), 0, DATAKIND_SORTBOARD, 0);
  return shanghai_ || shenzhen_;
}

// ---- saved state: one record, tag 0xFF, the board's market ----

int CMultiSortView::SaveState(BYTE* buffer, int size) {
  // The record is a tag, a two-byte length and the value, both low byte first: mode 17 gives FF 04
  // 00 11 00 00 00.
  if (!buffer || size < 7) return -1;
  const int32_t mode = board_.GetMarketMode();
  buffer[0] = kStateTag;
  buffer[1] = 4;
  buffer[2] = 0;
  for (int i = 0; i < 4; ++i) buffer[3 + i] = BYTE(uint32_t(mode) >> (8 * i));
  return 7;
}

// Walks the records and skips unknown tags by their length. A cut-off record or a wrong size for
// the known tag returns FALSE before anything is changed; of several known records the last wins.
// Without apply the data is only checked.
BOOL CMultiSortView::LoadState(const BYTE* buffer, int length, BOOL apply) {
  bool found = false;
  int32_t mode = 0;
  for (int at = 0; at < length;) {
    if (!buffer || length - at < 3) return FALSE;
    const int tag = buffer[at], size = buffer[at + 1] | (buffer[at + 2] << 8);
    if (size > length - at - 3) return FALSE;
    if (tag == kStateTag) {
      if (size != 4) return FALSE;
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= uint32_t(buffer[at + 3 + i]) << (8 * i);
      mode = int32_t(v);
      found = true;
    }
    at += 3 + size;
  }
  if (!apply || !found) return TRUE;
  // The profile comes first, so that a subscription collected while the view is being shown
  // already reads the new mode.
  AfxGetProfile().SetMultiSortMode(mode);
  CDocument* doc = GetDocument();
  auto take = [mode](CMultiSortView* view) {
    view->board_.SetMarketMode(mode);
    view->board_.Refresh();
    view->Invalidate(FALSE);
  };
  // An open view takes the mode before it is shown; otherwise ShowView is called first and the
  // view is looked up again.
  if (auto* open = dynamic_cast<CMultiSortView*>(QuoteListShell().FindView(doc, RUNTIME_CLASS(CMultiSortView)))) {
    take(open);
    QuoteListShell().ShowView(doc, RUNTIME_CLASS(CMultiSortView), FALSE);
    return TRUE;
  }
  QuoteListShell().ShowView(doc, RUNTIME_CLASS(CMultiSortView), FALSE);
  if (auto* made = dynamic_cast<CMultiSortView*>(QuoteListShell().FindView(doc, RUNTIME_CLASS(CMultiSortView))))
    take(made);
  return TRUE;
}
