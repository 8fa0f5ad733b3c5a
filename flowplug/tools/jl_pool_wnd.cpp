/*
 * Lays out three signal lists on the left and two chart panes on the right, and passes rows,
 * quotes and selections on to them. The splitters are kept as fractions of the client area in
 * ratios_, so they keep their proportions when the window is resized. Layout, OnPaint and ZoneAt
 * derive their pixels from the same fractions, and Drag changes a fraction and lays out again.
 * zoomed_ holds the handle of the list that fills the left column, or null when the three share
 * it.
 */
#include "jl_pool_wnd.h"

#include <algorithm>

#include "flow_tool_wnd.h"
#include "kline_pane_wnd.h"
#include "pool_list_base.h"
#include "signal_list.h"
#include "tool_state.h"

namespace {

UINT ZoomMessage() {
  // Windows gives the same number to whoever registers this string, so a sender needs just the
  // text. The number is known at run time only, which is why WindowProc compares it with if and
  // not in a switch.
  static const UINT message = RegisterWindowMessage("WM_CHILD_ZOOM");
  return message;
}
UINT SelChangedMessage() {
  static const UINT message = RegisterWindowMessage("SelStkChanged");
  return message;
}

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

enum Zone { kNone, kVertical, kFirstList, kSecondList, kPaneSplit };

}  // namespace

CJLPoolWnd::CJLPoolWnd() = default;

CJLPoolWnd::~CJLPoolWnd() { DestroyChildren(); }

CJLSignalList* CJLPoolWnd::List(int pool) const {
  // Pools count from 1 and lists_ from 0: pool 3 is lists_[2]. Other numbers give null.
  return pool >= 1 && pool <= 3 ? lists_[pool - 1].get() : nullptr;
}

void CJLPoolWnd::DestroyChildren() {
  // The window is destroyed before its object is freed. Empty slots are skipped, so this also
  // cleans up a half-finished OnCreate and may run again from the destructor.
  for (auto& l : lists_) {
    if (l && l->m_hWnd) l->DestroyWindow();
    l.reset();
  }
  for (auto* p : {&kline_, &intraday_}) {
    if (*p && (*p)->m_hWnd) (*p)->DestroyWindow();
    p->reset();
  }
}

int CJLPoolWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  static const char* const kTitles[3] = {"波段池", "中线池", "价值池"};
  const CRect none(0, 0, 1, 1);
  for (int i = 0; i < 3; ++i) {
    // The last argument is the pool number, counted from 1 as in List and ShowStock.
    lists_[i] = std::make_unique<CJLSignalList>(this, kTitles[i], i + 1);
    if (!lists_[i]->CreateEx(0, nullptr, "", kListStyle, none, this, kWaveId + UINT(i))) {
      DestroyChildren();
      return -1;
    }
  }
  kline_ = std::make_unique<CKLinePaneWnd>(this, "ZJLS_KLINE", 1);
  intraday_ = std::make_unique<CKLinePaneWnd>(this, "ZJLS_RLINE", 1);
  if (!kline_->CreateEx(0, nullptr, "", kChildStyle, none, this, kKLineId) ||
      !intraday_->CreateEx(0, nullptr, "", kChildStyle, none, this, kIntradayId)) {
    DestroyChildren();
    return -1;
  }
  kline_->SetChartMode(1);
  intraday_->SetChartMode(0);
  // The charts start on this index until ShowStock brings another stock; if it is not found they
  // are given none.
  if (IStockObject* index = FlowStockByMarketCode("SHHQ000001")) {
    kline_->SetStock(index);
    intraday_->SetStock(index);
  }
  Layout();
  return 0;
}

// Layout uses the five children without further tests, so it relies on this check when a size
// message finds them missing.
bool CJLPoolWnd::AllChildren() const {
  for (const auto& l : lists_)
    if (!l || !l->m_hWnd) return false;
  return kline_ && kline_->m_hWnd && intraday_ && intraday_->m_hWnd;
}

int CJLPoolWnd::SplitX() const {
  CRect c;
  GetClientRect(&c);
  // The fraction is cut to whole pixels: 1001 wide at 0.25 gives 250.
  return c.left + int(c.Width() * ratios_[0]);
}

int CJLPoolWnd::PaneSplitY() const {
  CRect c;
  GetClientRect(&c);
  return c.top + int(c.Height() * ratios_[1]);
}

int CJLPoolWnd::ListSplitY(int which) const {
  CRect c;
  GetClientRect(&c);
  // ratios_ holds the vertical splitter at 0, the one between the charts at 1 and the two list
  // splitters at 2 and 3.
  return c.top + int(c.Height() * ratios_[which ? 3 : 2]);
}

void CJLPoolWnd::Layout() {
  if (!m_hWnd || !AllChildren()) return;
  CRect c;
  GetClientRect(&c);
  const int h = c.Height();
  const int x = SplitX();
  if (!zoomed_) {
    // One pixel stays free at each splitter for the line OnPaint draws. With a height of 400 and
    // fractions 0.25 and 0.5 the lists cover 0 to 99, 101 to 199 and 201 to 399, with lines at 100
    // and 200.
    const int first = int(h * ratios_[2]), second = int(h * ratios_[3]);
    lists_[0]->MoveWindow(c.left, c.top, x - c.left, first, TRUE);
    lists_[1]->MoveWindow(c.left, c.top + first + 1, x - c.left, c.top + second - (c.top + first + 1), TRUE);
    lists_[2]->MoveWindow(c.left, c.top + second + 1, x - c.left, c.bottom - (c.top + second) - 1, TRUE);
    for (auto& l : lists_) l->ShowWindow(SW_SHOW);
  } else {
    for (auto& l : lists_) {
      l->MoveWindow(c.left, c.top, x - c.left, h, TRUE);
      l->ShowWindow(l->m_hWnd == zoomed_ ? SW_SHOW : SW_HIDE);
    }
  }
  const int y = PaneSplitY();
  intraday_->MoveWindow(x + 1, c.top, c.right - x - 1, y - c.top, TRUE);
  kline_->MoveWindow(x + 1, y + 1, c.right - x - 1, c.bottom - y - 1, TRUE);
  Invalidate(TRUE);
}

void CJLPoolWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Layout();
}

void CJLPoolWnd::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  dc.FillSolidRect(&c, PoolColour(kColourBackground));
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, PoolColour(kColourSeparator));
  CPen* old = dc.SelectObject(&pen);
  const int x = SplitX(), y = PaneSplitY();
  dc.MoveTo(x, c.top);
  dc.LineTo(x, c.bottom);
  dc.MoveTo(x, y);
  dc.LineTo(c.right, y);
  // Under a zoomed list these lines are covered; the parent creates this window with
  // WS_CLIPCHILDREN, so they are not drawn over it.
  for (int which = 0; which < 2; ++which) {
    dc.MoveTo(c.left, ListSplitY(which));
    dc.LineTo(x, ListSplitY(which));
  }
  // The pen must leave the DC before its destructor deletes it.
  dc.SelectObject(old);
}

int CJLPoolWnd::ZoneAt(CPoint p) const {
  const int x = SplitX();
  // A splitter can be grabbed up to 3 pixels to either side: at x 250, from 247 to 253. The
  // vertical one is tested first and wins where they meet.
  if (std::abs(p.x - x) <= 3) return kVertical;
  if (p.x < x) {
    if (std::abs(p.y - ListSplitY(0)) <= 3) return kFirstList;
    if (std::abs(p.y - ListSplitY(1)) <= 3) return kSecondList;
  } else if (std::abs(p.y - PaneSplitY()) <= 3) {
    return kPaneSplit;
  }
  return kNone;
}

void CJLPoolWnd::OnMouseMove(UINT flags, CPoint point) {
  const int zone = ZoneAt(point);
  SetCursor(LoadCursor(nullptr, zone == kVertical ? IDC_SIZEWE : zone == kNone ? IDC_ARROW : IDC_SIZENS));
  CWnd::OnMouseMove(flags, point);
}

void CJLPoolWnd::OnLButtonDown(UINT flags, CPoint point) {
  CRect c;
  GetClientRect(&c);
  if (c.IsRectEmpty()) return;
  const int zone = ZoneAt(point);
  if (zone == kNone) return CWnd::OnLButtonDown(flags, point);
  Drag(zone);
}

void CJLPoolWnd::Drag(int zone) {
  TrackMouseDrag(this, [this, zone](CPoint p) {
    CRect c;
    GetClientRect(&c);
    // The window may shrink to nothing during a drag; the floor of 1 avoids a division by zero.
    const int w = std::max(1, c.Width()), h = std::max(1, c.Height());
    const int x = p.x, y = p.y;
    switch (zone) {
      case kVertical:
        // Keeps 100 pixels on both sides. std::clamp needs its upper bound not below the lower, so
        // in a window 150 wide the bound of 50 is raised to 100.
        ratios_[0] = float(std::clamp(x, c.left + 100, std::max(c.left + 100, c.right - 100)) - c.left) / w;
        break;
      case kFirstList: {
        // The list splitters may not cross. With the second at 200 the first moves between 50 and
        // 170.
        const int lo = c.top + 50, hi = std::max(lo, ListSplitY(1) - 30);
        ratios_[2] = float(std::clamp(y, lo, hi) - c.top) / h;
        break;
      }
      case kSecondList: {
        const int lo = ListSplitY(0) + 30, hi = std::max(lo, c.bottom - 50);
        ratios_[3] = float(std::clamp(y, lo, hi) - c.top) / h;
        break;
      }
      case kPaneSplit:
        ratios_[1] = float(std::clamp(y, c.top + 50, std::max(c.top + 50, c.bottom - 50)) - c.top) / h;
        break;
      default: break;
    }
    Layout();
  });
}

LRESULT CJLPoolWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ZoomMessage()) {
    // lParam carries the handle of the list to enlarge; 0 brings the three lists back.
    zoomed_ = HWND(lParam);
    Layout();
    return 0;
  }
  // Stops here without effect; the charts change through ShowStock.
  if (message == SelChangedMessage()) return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

void CJLPoolWnd::SetMode(int view) {
  // Switches the lists' mode without touching their rows here; the owner refills or calculates
  // again afterwards.
  for (auto& l : lists_)
    if (l) l->SetMode(view);
}

void CJLPoolWnd::SetRows(const std::vector<InfoSignalRecord>& wave, const std::vector<InfoSignalRecord>& middle,
                         const std::vector<InfoSignalRecord>& value) {
  const std::vector<InfoSignalRecord>* sets[3] = {&wave, &middle, &value};
  for (int i = 0; i < 3; ++i)
    if (lists_[i]) lists_[i]->SetRows(sets[i]->data(), int(sets[i]->size()));
}

void CJLPoolWnd::UpdateQuotes(const StockMap<float>& values, int type) {
  for (auto& l : lists_)
    if (l) l->UpdateQuotes(values, type);
}

void CJLPoolWnd::UpsertSignals(const std::vector<InfoSignalRecord>& records) {
  // Unlike SetRows, this hands the same records to the three lists, so picking those of its pool
  // is left to the list.
  for (auto& l : lists_)
    if (l) l->UpsertSignals(records.data(), int(records.size()));
}

void CJLPoolWnd::ShowStock(IStockObject* stock, int pool) {
  if (!stock) return;
  if (kline_) kline_->SetStock(stock);
  if (intraday_) intraday_->SetStock(stock);
  // The charts follow for whatever pool number is given. The other two lists then select the same
  // stock, while the list named by pool is left as it is.
  if (pool < 1 || pool > 3) return;
  for (int p = 1; p <= 3; ++p)
    if (p != pool && List(p)) List(p)->SelectStock(stock);
}

void CJLPoolWnd::RefreshColors() {
  for (auto& l : lists_)
    if (l) l->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

int CJLPoolWnd::SaveState(BYTE* buffer, int size) {
  int pos = 0;
  for (int i = 0; i < 4; ++i)
    if (!PutFloatItem(buffer, size, &pos, uint8_t(0xFF - i), ratios_[i])) return -1;
  // A window handle means nothing in a later session, so the zoomed list is saved by its position,
  // with -1 for none.
  int32_t zoom = -1;
  for (int i = 0; i < 3; ++i)
    if (lists_[i] && zoomed_ && lists_[i]->m_hWnd == zoomed_) zoom = i;
  if (!PutInt32Item(buffer, size, &pos, 0xFB, zoom)) return -1;
  for (int i = 0; i < 3; ++i)
    if (!PutChildState(buffer, size, &pos, uint8_t(0xFA - i),
                       [&](BYTE* b, int n) { return lists_[i] ? lists_[i]->SaveState(b, n) : -1; }))
      return -1;
  if (!PutChildState(buffer, size, &pos, 0xF7, [&](BYTE* b, int n) { return kline_ ? kline_->SaveState(b, n) : -1; }) ||
      !PutChildState(buffer, size, &pos, 0xF6,
                     [&](BYTE* b, int n) { return intraday_ ? intraday_->SaveState(b, n) : -1; }))
    return -1;
  return pos;
}

BOOL CJLPoolWnd::LoadState(const BYTE* state, int length, BOOL apply) {
  int pos = 0;
  float r[4];
  int32_t zoom = -1;
  // The fractions and the zoom are read in full before one is applied, so a broken item leaves the
  // layout unchanged.
  for (int i = 0; i < 4; ++i)
    if (!GetRatioItem(state, length, &pos, uint8_t(0xFF - i), &r[i])) return FALSE;
  if (!GetInt32Item(state, length, &pos, 0xFB, &zoom)) return FALSE;
  if (apply) {
    std::copy_n(r, 4, ratios_);
    // A position outside 0 to 2, such as the saved -1, restores the undivided zoom state, null.
    zoomed_ = zoom >= 0 && zoom <= 2 && lists_[zoom] ? lists_[zoom]->m_hWnd : 0;
    Layout();
  }
  return WalkChildStates(state, length, pos, [&](uint8_t tag, const BYTE* value, int n) -> bool {
    switch (tag) {
      case 0xFA: case 0xF9: case 0xF8: {
        // The tags run downwards: 0xFA is list 0, 0xF9 list 1 and 0xF8 list 2, as SaveState wrote
        // them.
        CJLSignalList* list = lists_[0xFA - tag].get();
        return list && list->LoadState(value, n, apply);
      }
      case 0xF7: return kline_ && kline_->LoadState(value, n, apply);
      case 0xF6: return intraday_ && intraday_->LoadState(value, n, apply);
      // An unknown tag is passed over and does not fail the restore.
      default: return true;
    }
  });
}
