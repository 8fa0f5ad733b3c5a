/*
 * Hosts an intraday chart with a corner page beside it and, for some stocks, a tab sheet below.
 * ComputeLayoutKind derives the arrangement from the chart count, the modes and the stock;
 * RecalcLayout places the children and records the result in kind_, by which painting, dragging
 * and packet routing then go. The children are created and destroyed as a set, with or without
 * windows, so a saved state can be read before the window exists. State travels either as tagged
 * records or as one binary block.
 */
#include "minute_char_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "best_queue_wnd.h"
#include "byte_io.h"

using namespace quill;
#include "dc.h"
#include "minute_line_wnd.h"
#include "minute_scale.h"
#include "order_wnd.h"
#include "panel_feeds.h"
#include "profile.h"
#include "quote_text.h"
#include "rline_corner_page.h"
#include "rline_view_state.h"
#include "state_records.h"
#include "stk_info_wnd.h"
#include "stock.h"
#include "tab_wnd.h"
#include "tech_line_wnd.h"

namespace {

// The window is destroyed while its object still exists. Clearing the caller's pointer makes a
// second call harmless.
template <class Child>
void DestroyAndDelete(Child*& child) {
  if (child && ::IsWindow(child->m_hWnd)) child->DestroyWindow();
  delete child;
  child = nullptr;
}

// The current rectangle is turned into parent coordinates to be comparable with r. Moving and
// showing happen only on a difference, which spares repaints while the layout is recomputed.
void MoveTo(CWnd* wnd, const RECT& r, bool show) {
  if (!wnd || !::IsWindow(wnd->m_hWnd)) return;
  RECT now{};
  wnd->GetWindowRect(&now);
  if (CWnd* parent = wnd->GetParent()) parent->ScreenToClient(&now);
  if (!::EqualRect(&now, &r)) wnd->MoveWindow(&r, TRUE);
  if (bool(wnd->IsWindowVisible()) != show) wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

CMinuteCharWnd::CMinuteCharWnd(IStockHolder* owner) : owner_(owner) {}

CMinuteCharWnd::~CMinuteCharWnd() { DestroyChildren(); }

HRESULT CMinuteCharWnd::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

bool CMinuteCharWnd::IsIndexStock() {
  CStock* stock = owner_ ? owner_->GetStock() : nullptr;
  return stock && stock->GetStockInfo().IsIndex();
}

bool CMinuteCharWnd::IsLevel2Stock() {
  CStock* stock = owner_ ? owner_->GetStock() : nullptr;
  return stock && HasMarketDynInfo(&stock->GetStockInfo());
}

// A failure returns at once and leaves the children made so far; both callers then run
// DestroyChildren. With createWindows FALSE only the objects are made.
BOOL CMinuteCharWnd::CreateChildren(BOOL createWindows) {
  line_ = new (std::nothrow) CMinuteLineWnd(owner_, TRUE);
  if (!line_) return FALSE;
  line_->AddTechPane("量比指标", new (std::nothrow) CTechWndLBDK(owner_, "量比指标"));
  if (createWindows && !line_->CreateChild(RECT{0, 0, 1, 1}, this, kLineId, TRUE)) return FALSE;
  // The mode and date may have been set before the line window existed, so they are handed over
  // here.
  line_->SetSimpleMode(simple_);
  line_->SetHistoryDate(historyDate_);

  level2_ = new (std::nothrow) CTabSheet(TRUE);
  if (!level2_) return FALSE;
  level2_->AddPage("买卖队列", new (std::nothrow) CBestQueueWnd(owner_));
  level2_->AddPage("逐笔成交", new (std::nothrow) CItemizedOrderWnd(owner_));
  level2_->AddPage("个股新闻", new (std::nothrow) CStkInfoWnd(owner_));
  if (createWindows && !level2_->CreateChild(RECT{0, 0, 0, 0}, this, kLevel2Id, TRUE)) return FALSE;

  news_ = new (std::nothrow) CTabSheet(TRUE);
  if (!news_) return FALSE;
  news_->AddPage("个股新闻", new (std::nothrow) CStkInfoWnd(owner_));
  if (createWindows && !news_->CreateChild(RECT{0, 0, 0, 0}, this, kNewsId, TRUE)) return FALSE;

  corner_ = new (std::nothrow) CRlineCornerPage(owner_);
  if (!corner_) return FALSE;
  if (createWindows && !CreateChildWnd(corner_, RECT{0, 0, 1, 1}, this, kCornerId)) return FALSE;
  return TRUE;
}

void CMinuteCharWnd::DestroyChildren() {
  DestroyAndDelete(line_);
  DestroyAndDelete(level2_);
  DestroyAndDelete(news_);
  DestroyAndDelete(corner_);
}

int CMinuteCharWnd::EnsureChildObjects(CWnd*) {
  // One child stands for the whole set, because a failed creation is cleared away before
  // returning.
  if (line_ || level2_ || news_ || corner_) return 1;
  if (CreateChildren(FALSE)) return 1;
  DestroyChildren();
  return 0;
}

int CMinuteCharWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Children made without windows (to read a saved state) give way to the
  // windowed set; the layout they read is kept.
  DestroyChildren();
  if (!CreateChildren(TRUE)) {
    DestroyChildren();
    return -1;
  }
  UpdateLayout(FALSE);
  return 0;
}

// 0 is the chart alone, 1 adds the corner page for an index, 2 also the news sheet, 3 the level-2
// sheet instead. Several charts, simple mode or a view mode other than 1 force 0 whatever the
// stock.
int CMinuteCharWnd::ComputeLayoutKind() {
  if (AfxGetProfile().GetRealTimeChartCount() > 1 || simple_ || RlineViewMode != 1) return 0;
  if (IsIndexStock()) return 1;
  return IsLevel2Stock() ? 3 : 2;
}

int CMinuteCharWnd::SplitX() const {
  RECT c{};
  if (::IsWindow(m_hWnd)) GetClientRect(&c);
  return c.left + int((c.right - c.left) * split_);
}

// The inner max keeps the upper bound from falling below the lower, which std::clamp requires. In
// a window narrower than twice kSplitLimit the split therefore sits at left + kSplitLimit.
float CMinuteCharWnd::DraggedRatio(int x, int left, int right) {
  const int w = right - left;
  if (w <= 0) return 0.7f;
  const int p = std::clamp(x, left + kSplitLimit, std::max(left + kSplitLimit, right - kSplitLimit));
  return float(p - left) / float(w);
}

void CMinuteCharWnd::RecalcLayout() {
  if (!::IsWindow(m_hWnd) || !HasChildren()) return;
  RECT c{};
  GetClientRect(&c);
  // An empty client area, as in a minimised window, leaves the placement and kind_ as they were.
  if (c.right <= c.left || c.bottom <= c.top) return;
  const int kind = ComputeLayoutKind();
  const int x = SplitX();
  const RECT none{0, 0, 0, 0};
  if (kind == 0) {
    MoveTo(line_, c, true);
    MoveTo(level2_, none, false);
    MoveTo(news_, none, false);
    MoveTo(corner_, none, false);
  } else {
    MoveTo(corner_, RECT{x + 1, c.top, c.right, c.bottom}, true);
    if (kind == 1) {
      MoveTo(line_, RECT{c.left, c.top, x, c.bottom}, true);
      MoveTo(level2_, none, false);
      MoveTo(news_, none, false);
    } else {
      // Only one sheet is shown at a time. With c.left 0 and the split at 700 it spans 60 to 655,
      // and the chart gives up kBandHeight at the bottom.
      CTabSheet* used = kind == 3 ? level2_ : news_;
      MoveTo(kind == 3 ? news_ : level2_, none, false);
      MoveTo(used, RECT{c.left + 60, c.bottom - kBandHeight, x - 45, c.bottom}, true);
      MoveTo(line_, RECT{c.left, c.top, x, c.bottom - kBandHeight}, true);
    }
  }
  kind_ = kind;
  InvalidateRect(nullptr, TRUE);
}

void CMinuteCharWnd::UpdateLayout(BOOL force) {
  if (!HasChildren()) return;
  // The layout comes first, because kind_ then decides which children hear of the stock change.
  if (ComputeLayoutKind() != kind_) RecalcLayout();
  line_->OnStockChanged(force);
  if (kind_ > 0) corner_->ShowSheetForStock();
  if (kind_ == 2) news_->OnStockChanged(force);
  if (kind_ == 3) level2_->OnStockChanged(force);
}

void CMinuteCharWnd::RedrawNow(int hint) {
  if (!HasChildren() || !::IsWindow(m_hWnd)) return;
  line_->RedrawNow(hint);
  corner_->RedrawNow(hint);
  if (IsIndexStock()) return;
  CTabSheet* used = IsLevel2Stock() ? level2_ : news_;
  CString page;
  // In history mode a news page on show is not redrawn; the sheet's other pages are.
  if (history_ && used->GetCurPageName(page) && page == CString("个股新闻")) return;
  used->RedrawNow(hint);
}

// Both tab sheets subscribe, shown or not, while OnData passes packets only to the one that kind_
// selects.
void CMinuteCharWnd::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (history_) return;
  if (line_) line_->SubscribeData(collector, param);
  if (level2_) level2_->SubscribeData(collector, param);
  if (news_) news_->SubscribeData(collector, param);
  if (corner_) corner_->SubscribeData(collector, param);
}

void CMinuteCharWnd::OnData(int kind, RcvDataPacket* packet) {
  // A reset may come without a packet; the host has taken it already.
  if (!packet || history_ || !HasChildren()) return;
  line_->OnData(kind, packet);
  if (kind_ == 3) level2_->OnData(kind, packet);
  if (kind_ == 2) news_->OnData(kind, packet);
  if (kind_ > 0) corner_->OnData(kind, packet);
}

void CMinuteCharWnd::OnViewModeChanged() {
  RecalcLayout();
  if (line_) line_->OnViewModeChanged();
}

void CMinuteCharWnd::ReloadTechs(const std::vector<CString>& names) {
  if (line_) line_->ReloadTechs(names);
}

void CMinuteCharWnd::SetSimpleMode(BOOL simple) {
  simple_ = simple;
  if (line_) line_->SetSimpleMode(simple);
  RecalcLayout();
}

void CMinuteCharWnd::SetHistoryMode(BOOL history) {
  history_ = history;
  if (line_) line_->SetHistoryMode(history);
}

void CMinuteCharWnd::SetViewState(int mode, int first, int second) {
  if (line_) line_->SetViewState(mode, first, second);
}

void CMinuteCharWnd::SetHistoryDate(int yyyymmdd) {
  // The date is dropped outside simple mode, so SetSimpleMode(TRUE) has to come first.
  if (!simple_) return;
  historyDate_ = yyyymmdd;
  if (line_) line_->SetHistoryDate(yyyymmdd);
}

void CMinuteCharWnd::BroadcastMinuteCursor(int relative, int value) {
  const LPARAM lParam = MinuteCursorParam(relative, value);
  if (line_ && ::IsWindow(line_->m_hWnd)) line_->SendMessage(CMinuteLineCtrl::kCursorMessage, 0, lParam);
  if (corner_ && ::IsWindow(corner_->m_hWnd)) corner_->SendMessage(CMinuteLineCtrl::kCursorMessage, 0, lParam);
  // An index has no tab sheet in its layout, so the message ends with the corner page.
  if (IsIndexStock()) return;
  CTabSheet* used = IsLevel2Stock() ? level2_ : news_;
  if (used && ::IsWindow(used->m_hWnd)) used->SendMessage(CMinuteLineCtrl::kCursorMessage, 0, lParam);
}

void CMinuteCharWnd::ListPageUp() {
  if (line_) line_->ListPageUp();
}

void CMinuteCharWnd::ListPageDown() {
  if (line_) line_->ListPageDown();
}

// ---- messages ----

LRESULT CMinuteCharWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CMinuteLineCtrl::kCursorMessage) {
    // A step arrives here after the line window applied it: the corner page
    // takes the minute its own children got, the line control's cursor.
    int minute = int(int16_t(uint16_t(lParam & 0xFFFF)));
    // The low word is a signed minute, so 0xFFFF reads as -1. Anything in the high word marks a
    // step, whose result only the line control knows.
    if (uint32_t(lParam) > 0xFFFF && line_) minute = line_->Line().GetCursorMinute();
    if (corner_) corner_->OnMinuteCursor(std::min(minute, kTradeMinutes - 1));
    return 0;
  }
  if (message == WM_SETCURSOR) {
    POINT p{};
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    // The grip reaches 3 pixels to either side, the same as in OnLButtonDown: a split at 700
    // answers from 697 to 703.
    const bool onSplit = kind_ > 0 && std::abs(p.x - SplitX()) <= 3;
    ::SetCursor(onSplit ? AfxLoadCursor(kSplitCursor) : ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CMinuteCharWnd::OnSize(UINT, int, int) {
  if (::IsWindow(m_hWnd)) RecalcLayout();
}

void CMinuteCharWnd::OnPaint() {
  CPaintDC dc(this);
  RECT c{};
  GetClientRect(&c);
  if (c.right <= c.left || c.bottom <= c.top) return;
  dc.FillSolidRect(&c, PanelColour(15));
  if (kind_ > 0) {
    CPen pen(PS_SOLID, 1, PanelColour(16));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(SplitX(), c.top);
    dc.LineTo(SplitX(), c.bottom);
    // The pen must leave the device context before it is destroyed at the end of this block.
    dc.SelectObject(old);
  }
}

void CMinuteCharWnd::OnLButtonDown(UINT flags, CPoint point) {
  RECT c{};
  GetClientRect(&c);
  if (c.right - c.left <= 0) return;
  if (kind_ > 0 && std::abs(point.x - SplitX()) <= 3) {
    dragging_ = true;
    ::SetCursor(AfxLoadCursor(kSplitCursor));
    // Capture keeps the moves and the button-up coming when the mouse leaves the window.
    SetCapture();
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

void CMinuteCharWnd::OnMouseMove(UINT flags, CPoint point) {
  if (dragging_) {
    RECT c{};
    GetClientRect(&c);
    split_ = DraggedRatio(point.x, c.left, c.right);
    RecalcLayout();
    return;
  }
  CWnd::OnMouseMove(flags, point);
}

void CMinuteCharWnd::OnLButtonUp(UINT flags, CPoint point) {
  if (dragging_) {
    // The button-up ends the drag and goes no further.
    dragging_ = false;
    ReleaseCapture();
    return;
  }
  CWnd::OnLButtonUp(flags, point);
}

void CMinuteCharWnd::OnCaptureChanged(CWnd* wnd) {
  // Capture can also go without a button-up, when another window takes it; the split would
  // otherwise keep following the mouse.
  dragging_ = false;
  CWnd::OnCaptureChanged(wnd);
}

// ---- state ----

int CMinuteCharWnd::SaveState(BYTE* buffer, int size) {
  // Writes ratio, kind, level-2 page, line state and corner state in that order. A result of -1
  // can leave the buffer partly written.
  if (!line_ || !level2_ || !corner_ || !buffer) return -1;
  int p = 0;
  if (!PutStateFloat(buffer, size, &p, 0xFE, split_) || !PutStateInt(buffer, size, &p, 0xFD, kind_)) return -1;
  if (size - p < 5) return -1;
  buffer[p] = 0xFC;
  StoreU16LE(buffer + p + 1, 2);
  StoreU16LE(buffer + p + 3, uint16_t(level2_->GetCurPage()));
  p += 5;
  int header = 0;
  // The child writes straight behind the header, whose length is filled in afterwards, once it is
  // known. The corner page's record below is built the same way.
  if (!BeginStateRecord(buffer, size, &p, 0xFB, &header)) return -1;
  const int lineLength = line_->SaveState(reinterpret_cast<char*>(buffer + p), size - p);
  if (lineLength < 0 || lineLength > size - p || !FinishStateRecord(buffer, header, lineLength)) return -1;
  p += lineLength;
  if (!BeginStateRecord(buffer, size, &p, 0xFA, &header)) return -1;
  const int cornerLength = corner_->SaveState(buffer + p, size - p);
  if (cornerLength < 0 || cornerLength > size - p || !FinishStateRecord(buffer, header, cornerLength)) return -1;
  return p + cornerLength;
}

BOOL CMinuteCharWnd::LoadState(const BYTE* buffer, int size, BOOL apply) {
  if (!line_ || !level2_ || !corner_) return FALSE;
  int p = 0;
  StateRecord r;
  // Records may come in any order and unknown tags are skipped. A negative result ends the walk
  // with FALSE, but what earlier records set stays. With apply FALSE this window's own fields stay
  // untouched, while the children still receive their records and the flag.
  for (int got; (got = NextStateRecord(buffer, size, &p, &r)) != 0;) {
    if (got < 0) return FALSE;
    int32_t v = 0;
    float f = 0;
    switch (r.tag) {
      case 0xFA:
        corner_->LoadState(r.data, r.length, apply);
        break;
      case 0xFB:
        line_->LoadState(reinterpret_cast<const char*>(r.data), r.length, apply);
        break;
      case 0xFC:
        if (apply && r.length == 2) level2_->SelectPage(LoadU16LE(r.data));
        break;
      case 0xFD:
        if (apply && StateInt(r, &v)) kind_ = v;
        break;
      case 0xFE:
        // SplitX converts the product with this ratio to int, which is undefined for NaN or
        // infinity.
        if (apply && StateFloat(r, &f) && std::isfinite(f)) split_ = f;
        break;
      default:
        break;
    }
  }
  return TRUE;
}

uint8_t* CMinuteCharWnd::SaveBlob(int* outSize) {
  if (outSize) *outSize = 0;
  if (!line_ || !level2_ || !corner_) return nullptr;
  int c = 0, l = 0;
  uint8_t* cornerBlob = corner_->SaveBlob(&c);
  uint8_t* lineBlob = line_->SaveBlob(&l);
  if (!cornerBlob) c = 0;
  if (!lineBlob) l = 0;
  // Five 32-bit fields make the 20. With c 10 and l 6 the corner bytes start at 16, the line
  // length lies at 26, its bytes start at 30, and the total is 36. The caller owns the array and
  // frees it with delete[].
  const int total = 20 + c + l;
  auto* out = new uint8_t[size_t(total)];
  StoreU32LE(out, uint32_t(kind_));
  float ratio = split_;
  uint32_t bits;
  std::memcpy(&bits, &ratio, 4);
  StoreU32LE(out + 4, bits);
  StoreU32LE(out + 8, uint32_t(level2_->GetCurPage()));
  StoreU32LE(out + 12, uint32_t(c));
  if (c) std::memcpy(out + 16, cornerBlob, size_t(c));
  StoreU32LE(out + 16 + c, uint32_t(l));
  if (l) std::memcpy(out + 20 + c, lineBlob, size_t(l));
  delete[] cornerBlob;
  delete[] lineBlob;
  if (outSize) *outSize = total;
  return out;
}

void CMinuteCharWnd::LoadBlob(const void* blob, int size) {
  // 12 bytes hold kind, ratio and page; the child blobs behind them are optional.
  if (!blob || size < 12 || !line_ || !level2_ || !corner_) return;
  const auto* b = static_cast<const uint8_t*>(blob);
  float ratio = 0.7f;
  int32_t kind = 0, page = 0;
  ReadI32LE(b, size_t(size), 0, kind);
  ReadF32LE(b, size_t(size), 4, ratio);
  ReadI32LE(b, size_t(size), 8, page);
  if (std::isfinite(ratio)) split_ = ratio;
  kind_ = kind;
  level2_->SelectPage(page);
  if (size > 12) {
    // The two child blobs are read only where their lengths lie inside.
    uint32_t c = 0, l = 0;
    // Both subtractions rely on the read before them failing when its four bytes do not fit;
    // otherwise they would wrap to a huge unsigned bound. With size 36 and c 10, l may be at most
    // 6.
    if (ReadU32LE(b, size_t(size), 12, c) && c <= uint32_t(size - 16)) {
      corner_->LoadBlob(b + 16, int(c));
      if (ReadU32LE(b, size_t(size), 16 + c, l) && l <= uint32_t(size) - 20 - c) line_->LoadBlob(b + 20 + c, int(l));
    }
  }
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}
