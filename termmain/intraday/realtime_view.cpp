/*
 * Keeps the shown charts in step with the profile's current stock and passes window messages on to
 * them. OnUpdate with hint 5 is the hub: a new count, an activation, a delayed first paint and
 * paging through a grid lead there, and it hands out stocks from the profile. The first chart
 * speaks for the view: its stock, sub-pane and side panel are the ones read back. The view mode
 * and list positions live in globals, not in the class. Saving and loading use nested tagged
 * records, one for the settings and one for each shown chart.
 */
#include "realtime_view.h"

#include <algorithm>
#include <cstring>

#include "back_buffer_dc.h"
#include "byte_io.h"

using namespace quill;
#include "host_object.h"
#include "intraday_services.h"
#include "quotenet_api.h"
#include "minute_char_wnd.h"
#include "profile.h"
#include "quote_text.h"
#include "replay_dlg.h"
#include "rline_view_state.h"
#include "session_services.h"
#include "state_records.h"
#include "stock_container.h"
#include "terminal_globals.h"

IMPLEMENT_DYNCREATE(CRealTimeView, CView)

namespace {


// Returns a reference the caller must release, or null when there is no host or the host answers
// anything but S_OK. OnPrevNextStock then falls back to the profile's list.
IStockNavigator* AcquireNavigator() {
  CHostServices* host = GetHost();
  void* p = nullptr;
  if (!host || host->GetServiceObject(CLSID_StockNavigator, IID_IStockNavigator, &p) != S_OK) return nullptr;
  return static_cast<IStockNavigator*>(p);
}

// The counts ChartCells has a layout for. SetChartCount refuses the others, and drawing and
// printing treat them as 1.
bool ValidCount(int n) { return n == 1 || n == 2 || n == 4 || n == 6 || n == 9; }

}  // namespace

CRealTimeView::CRealTimeView()
    : replay_(std::make_unique<CReplayDlg>()), dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
  // All nine hosts exist from here on, so charts_[0] can be used without a null check even before
  // the window is created.
  for (auto& c : charts_) c = std::make_unique<CRlineChartHost>();
  // Mapped, not only handled as WM_COMMAND, so that the frame's menus and
  // accelerators reach them through the active view and show them enabled.
  for (UINT id : {ID_PREV_STOCK, ID_NEXT_STOCK, ID_CURSOR_LEFT, ID_CURSOR_RIGHT, ID_CURSOR_FIRST, ID_CURSOR_LAST,
                  ID_ADD_MY_STOCK, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW})
    MapCommand(id, [this, id] { RunCommand(id); });
  MapCommandRange(ID_ADD_GROUP_FIRST, ID_ADD_GROUP_LAST, [this](UINT id) { RunCommand(id); });
}

CRealTimeView::~CRealTimeView() = default;

// No reference is counted: AddRef and Release return 0 and do nothing, so a pointer handed out
// here does not keep the view alive.
HRESULT CRealTimeView::QueryInterface(REFIID iid, void** out) {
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

// ---- what the shell calls ----

void CRealTimeView::SetChartCount(int n) {
  // An unsupported or unchanged count leaves everything alone, the profile's stored count
  // included. LoadState relies on this when a saved count is not a valid one.
  if (!ValidCount(n) || n == count_) return;
  count_ = n;
  AfxGetProfile().SetRealTimeChartCount(n);
  // Mode and sub-pane are read before the loops, which call SetViewMode on the first chart too and
  // could change what it reports.
  const int mode = RlineViewMode;
  const int sub = charts_[0]->GetSubPane();
  if (n == 1) {
    // All nine charts are switched, not just the shown ones, so that a chart hidden now has the
    // right state when a larger count brings it back.
    for (auto& c : charts_) {
      c->SetInGrid(FALSE);
      c->SetViewMode(mode, sub, 1);
    }
    charts_[0]->SetSimpleMode(FALSE);
    charts_[0]->EnsureWindow();
  } else {
    for (auto& c : charts_) {
      c->SetInGrid(TRUE);
      c->SetViewMode(mode, 0, 0);
    }
    for (int i = 0; i < n; ++i) charts_[size_t(i)]->SetSimpleMode(TRUE);
    // A grid works in mode 1 only. This goes through the view's own SetViewMode so that the global
    // mode changes along with the charts.
    if (mode != 1) SetViewMode(1);
  }
  for (int i = 0; i < kCharts; ++i) charts_[size_t(i)]->Show(i < n);
  // A new count is a new grid, which an activation that still waits for
  // the view's first paint must not keep: the shell shows the view after
  // it activates it, and sets the count before that paint.
  activation_ = 0;
  // With activation_ cleared, this refills the grid from the profile's current stock. If the view
  // is hidden, the work waits for the first paint.
  OnUpdate(nullptr, 5, nullptr);
  LayoutCharts();
}

void CRealTimeView::SetViewMode(int mode) {
  // The mode is a global that the key, timer and command handlers test. The list positions are
  // reset to -1 with it, so a position from the old mode is not carried into the new one.
  RlineViewMode = mode;
  RlineListFirst = RlineListSecond = -1;
  const int sub = charts_[0]->GetSubPane(), side = charts_[0]->GetSidePanel();
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->SetViewMode(mode, sub, side);
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

int CRealTimeView::GetViewMode() const { return RlineViewMode; }

void CRealTimeView::ToggleSubPane(int option) {
  const int current = charts_[0]->GetSubPane();
  const int side = charts_[0]->GetSidePanel();
  // Choosing the option that is already on switches it off: with 3 showing, 3 gives 0, while 2
  // gives 2.
  if (option == current) option = 0;
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->SetViewMode(RlineViewMode, option, side);
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

void CRealTimeView::GetStockCode(CString& code) { code = charts_[0]->GetStock()->GetStockMarketCode(); }

void CRealTimeView::AttachCharts() {
  for (auto& c : charts_) c->SetParentWnd(this);
}

void CRealTimeView::OpenTechSelector() { charts_[0]->SelectPaneIndicators(); }

void CRealTimeView::ToggleReplay(BOOL hideOnly) {
  CWnd* window = replay_->Window();
  const bool exists = ::IsWindow(window->m_hWnd);
  if (hideOnly) {
    if (replayShown_ && exists) window->ShowWindow(SW_HIDE);
  } else {
    replayShown_ = !replayShown_;
    if (replayShown_) {
      // The dialog's window is made on first use and kept, later toggles just showing or hiding
      // it. The dialog gets the address of replayShown_, so the flag is shared with it and must
      // stay at a fixed place while the dialog lives.
      if (!exists) replay_->CreateModeless(&replayShown_, this);
      // Tested again rather than relying on exists, which was read before the window could have
      // been created.
      if (::IsWindow(window->m_hWnd)) {
        window->ShowWindow(SW_SHOW);
        window->CenterWindow();
        window->BringWindowToTop();
      }
      replay_->StartReplay(charts_[0]->GetStock()->GetStockMarketCode(), int(AfxGetStockContainer().GetTradeDate()));
    } else if (exists) {
      window->ShowWindow(SW_HIDE);
      replay_->EnableControls(TRUE);
    }
  }
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

// Charts beyond the count are left out, so stocks of hidden charts are not subscribed through this
// view.
BOOL CRealTimeView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!collector) return FALSE;
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->SubscribeData(collector, param);
  return TRUE;
}

// ---- drawing ----

void CRealTimeView::ChartCells(const RECT& a, int count, RECT* cells) {
  const int w = a.right - a.left, h = a.bottom - a.top;
  // Cells run down a column before moving right: with 4, cell 1 lies below cell 0 and cell 2 to
  // its right. The last edge is the area's own, so rounding leaves no gap: a height of 101 split
  // in two gives 50 and 51.
  switch (count) {
    case 2:
      cells[0] = RECT{a.left, a.top, a.right, a.top + h / 2};
      cells[1] = RECT{a.left, a.top + h / 2, a.right, a.bottom};
      break;
    case 4: {
      const int x1 = a.left + w / 2, y1 = a.top + h / 2;
      cells[0] = RECT{a.left, a.top, x1, y1};
      cells[1] = RECT{a.left, y1, x1, a.bottom};
      cells[2] = RECT{x1, a.top, a.right, y1};
      cells[3] = RECT{x1, y1, a.right, a.bottom};
      break;
    }
    case 6:
    case 9: {
      const int columns = count == 6 ? 2 : 3;
      // Four edges serve both layouts. With 2 columns the third edge is already the right side and
      // the fourth is not reached. For 6 charts in a 300 by 300 area, cell 3 is column 1, row 0:
      // from 150, 0 to 300, 100.
      const int xs[4] = {a.left, a.left + w / columns, columns == 3 ? a.left + 2 * w / 3 : a.right, a.right};
      const int ys[4] = {a.top, a.top + h / 3, a.top + 2 * h / 3, a.bottom};
      for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 3; ++r) cells[c * 3 + r] = RECT{xs[c], ys[r], xs[c + 1], ys[r + 1]};
      break;
    }
    default:
      cells[0] = a;
      break;
  }
}

// A null context means the charts are placed in their cells without a paint into a context of the
// view; LayoutCharts uses it that way.
void CRealTimeView::DrawCharts(CDC* dc, const RECT& area) {
  RECT cells[kCharts];
  const int n = ValidCount(count_) ? count_ : 1;
  ChartCells(area, n, cells);
  for (int i = 0; i < n; ++i) charts_[size_t(i)]->Paint(dc, cells[i]);
}

void CRealTimeView::PrintCharts(CDC* dc, const RECT& page) {
  RECT cells[kCharts];
  const int n = ValidCount(count_) ? count_ : 1;
  ChartCells(page, n, cells);
  for (int i = 0; i < n; ++i) charts_[size_t(i)]->PrintTo(dc, cells[i]);
}

void CRealTimeView::OnPrint(CDC* dc, CPrintInfo* info) {
  // The mapping mode comes first, since Windows ignores extents under the fixed modes, and the
  // window extent must precede the viewport extent for the isotropic scale to come out right. A
  // 2040 by 2000 rectangle scales the page by 2 both ways and uses 2040 by 1172 of it.
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowOrg(0, 0);
  dc->SetWindowExt(kPrintWidth, kPrintHeight);
  dc->SetViewportOrg(info->m_rectDraw.left, info->m_rectDraw.top);
  dc->SetViewportExt(info->m_rectDraw.Width(), info->m_rectDraw.Height());
  // The charts show through their windows: the page gets their pictures,
  // and the windows stay in their cells.
  PrintCharts(dc, RECT{0, 0, kPrintWidth, kPrintHeight});
}

void CRealTimeView::LayoutCharts() {
  // The charts cover the view: it may get no paint of its own to lay them
  // out in, so each change of cells lays them out at once.
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  DrawCharts(nullptr, client);
}

void CRealTimeView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  LayoutCharts();
}

void CRealTimeView::OnDraw(CDC* dc) {
  // Runs the update that OnUpdate put off while the view was hidden, before anything is drawn, so
  // the first picture already has the right stocks.
  if (updateWaiting_) OnUpdate(nullptr, 5, nullptr);
  RECT client{};
  GetClientRect(&client);
  if (charts_[0]->HasDynCornerPage() || charts_[0]->HasIndexSidePage()) {
    DrawCharts(dc, client);
    return;
  }
  CBackBufferDC buffer(dc);
  // Without a back buffer the charts are drawn straight to the window.
  if (!buffer.Begin(client)) return DrawCharts(dc, client);
  DrawCharts(buffer.GetMemDC(), client);
  buffer.Flush(SRCCOPY);
  buffer.End();
}

// ---- the current stock ----

void CRealTimeView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  OnUpdate(nullptr, 5, nullptr);
}

void CRealTimeView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  CView::OnActivateView(activate, activated, deactivated);
  if (!activate) return;
  // Tells the next OnUpdate that it comes from an activation: a grid then keeps the stocks it has,
  // while a single chart still follows the profile. The flag outlasts a postponed update and is
  // cleared when one is carried out.
  activation_ = 1;
  OnUpdate(nullptr, 5, nullptr);
}

void CRealTimeView::OnUpdate(CView*, LPARAM hint, CObject*) {
  // Other hints are ignored, and so is a call before the window exists.
  if (hint != 5 || !::IsWindow(m_hWnd)) return;
  if (!IsWindowVisible()) {
    // The frame shows the view after its first update: the update waits
    // for the first paint.
    updateWaiting_ = true;
    return;
  }
  updateWaiting_ = false;
  SetFocus();
  CStProfile& profile = AfxGetProfile();
  CStockInfo cur;
  if (!profile.GetCurrentStock(&cur)) {
    // A market without the Shanghai composite shows its first security.
    if (count_ > 1 || !profile.SetCurrentStockByMarketStkCode("SHHQ000001", 0)) profile.SetCurrentStock(0, TRUE);
    // Read again because the fallback has just moved the profile to another stock.
    profile.GetCurrentStock(&cur);
  }
  if (count_ == 1) {
    charts_[0]->SetInGrid(FALSE);
    // A chart already on the current stock is not given it a second time.
    if (!charts_[0]->GetStock()->GetStockInfo().IsEqualTo(cur.GetMarket(), cur.GetStockCode()))
      charts_[0]->SetStock(&cur);
  } else if (!activation_) {
    charts_[0]->SetInGrid(TRUE);
    charts_[0]->SetStock(&cur);
    // GetNextStock moves the profile itself, so the successful steps are counted and undone below.
    // With 4 charts and just two stocks after the first, stepped ends at 2, the fourth chart is
    // cleared and the profile goes back two.
    int stepped = 0;
    for (int i = 1; i < count_; ++i) {
      if (profile.GetNextStock(&cur)) {
        ++stepped;
        charts_[size_t(i)]->SetStock(&cur);
        charts_[size_t(i)]->SetInGrid(TRUE);
      } else {
        charts_[size_t(i)]->ClearStock();
      }
    }
    // Back to the first chart's stock, the profile's current one.
    for (int i = 0; i < stepped && i < kCharts - 1; ++i) profile.GetPrevStock(&cur);
  }
  activation_ = 0;
  InvalidateRect(nullptr, TRUE);
  LayoutCharts();
  if (auto& select = GetIntradayServices().selectCurrentStock) select();
}

// Three cases: outside mode 1 the keys page the charts' lists; a grid moves on by a whole screen;
// a single chart asks the navigator's active sequence first and the profile's list second.
void CRealTimeView::OnPrevNextStock(bool next) {
  CStProfile& profile = AfxGetProfile();
  if (RlineViewMode != 1) {
    for (int i = 0; i < count_; ++i) next ? charts_[size_t(i)]->ListPageDown() : charts_[size_t(i)]->ListPageUp();
    return;
  }
  if (count_ > 1) {
    CStockInfo cur;
    // Steps once per chart, then lets OnUpdate refill the grid. Four charts starting at position
    // 10 of a long list start at 14 afterwards.
    for (int i = 0; i < count_ && i < kCharts; ++i) next ? profile.GetNextStock(&cur) : profile.GetPrevStock(&cur);
    OnUpdate(nullptr, 5, nullptr);
    return;
  }
  IStkReceiver* receiver = GetStkReceiver();
  IStockObject* target = nullptr;
  IStockObject* s = receiver ? receiver->GetStockByMarketCode(charts_[0]->GetStock()->GetStockMarketCode()) : nullptr;
  if (IStockNavigator* navigator = AcquireNavigator()) {
    if (IStockSequence* sequence = navigator->GetActive())
      target = next ? sequence->GetNextStock(s) : sequence->GetPrevStock(s);
    navigator->Release();
  }
  // Reached when there is no navigator, no active sequence or no neighbour in it. The profile's
  // current stock moves in this case.
  if (!target) {
    CStockInfo cur;
    if ((next ? profile.GetNextStock(&cur) : profile.GetPrevStock(&cur)) && receiver)
      target = receiver->GetStockById(cur.GetStkID());
  }
  // Both s and target are references held by this method and are released here, target after the
  // chart has taken its code from it.
  if (s) s->Release();
  ShowStockInSingleChart(target);
  if (target) target->Release();
}

// Borrows s: the caller keeps its reference, and the one released here is the fallback fetched for
// a null s. Does nothing for a grid or a hidden view.
void CRealTimeView::ShowStockInSingleChart(IStockObject* s) {
  if (!::IsWindow(m_hWnd) || !IsWindowVisible() || count_ != 1) return;
  SetFocus();
  IStockObject* fallback = nullptr;
  if (!s) {
    if (IStkReceiver* receiver = GetStkReceiver()) fallback = receiver->GetStockByMarketCode("SHHQ000001");
    s = fallback;
    if (!s) return;
  }
  if (!charts_[0]->GetStock()->GetStockInfo().IsEqualTo(s->GetMarket(), s->GetStockCode()))
    charts_[0]->SetStockByMarketCode(s->GetStockMarketCode());
  if (fallback) fallback->Release();
  InvalidateRect(nullptr, TRUE);
  if (auto& select = GetIntradayServices().selectCurrentStock) select();
}

// The profile gets the chart's stock before either callback runs, so views that read the current
// stock find this one. Both callbacks are optional.
void CRealTimeView::ShowKLine() {
  CString code;
  GetStockCode(code);
  AfxGetProfile().SetCurrentStockByMarketStkCode(code.GetString(), 0);
  IntradayServices& s = GetIntradayServices();
  if (s.updateAllViews) s.updateAllViews(7);
  if (s.showKLineView) s.showKLineView();
}

// ---- messages ----

int CRealTimeView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
  if (!font) font = ::GetStockObject(ANSI_VAR_FONT);
  SendMessage(WM_SETFONT, WPARAM(font), TRUE);
  for (auto& c : charts_) c->SetParentWndPlain(this);
  if (INetAsyncRequest* request = GetNetRequest()) {
    // OnDestroy unregisters with the same key list; the two must stay alike.
    const int keys[] = {0};
    request->RegisterReceiver(m_hWnd, keys, 1);
  }
  // Every 30 seconds; OnTimer decides whether the mode needs a redraw.
  SetTimer(kTimer, 30000);
  return 0;
}

void CRealTimeView::OnDestroy() {
  if (INetAsyncRequest* request = GetNetRequest()) {
    request->ReleaseStock(charts_[0]->GetStock()->GetStockMarketCode());
    const int keys[] = {0};
    request->UnregisterReceiver(m_hWnd, keys, 1);
  }
  KillTimer(kTimer);
  CView::OnDestroy();
}

LRESULT CRealTimeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message gets its number at run time, so it cannot be a case label and is tested
  // ahead of the switch.
  if (message == dataMessage_) {
    for (int i = 0; i < count_; ++i) charts_[size_t(i)]->OnData(int(wParam), reinterpret_cast<RcvDataPacket*>(lParam));
    return 0;
  }
  switch (message) {
    // wParam is the buffer's size and lParam the buffer. The text is cut to leave room for the
    // terminating zero: an 8-byte title in a 5-byte buffer copies 4 bytes and returns 5.
    case WM_USER + 1: {
      if (!lParam || wParam == 0) return 0;
      const char* title = PanelString(45502);
      const int n = std::min(int(std::strlen(title)), int(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), title, size_t(n));
      reinterpret_cast<char*>(lParam)[n] = 0;
      return std::min(LRESULT(std::strlen(title)), LRESULT(wParam));
    }
    case WM_USER + 2:
      if (lParam) *reinterpret_cast<int*>(lParam) = int(kCommandId);
      return 0;
    case WM_USER + 4:
      InvalidateRect(nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return CView::WindowProc(message, wParam, lParam);
}

void CRealTimeView::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    // Mode 4 repaints everything, and mode 1 redraws just side panel 7. Other combinations do
    // nothing on the timer.
    if (RlineViewMode == 4)
      InvalidateRect(nullptr, TRUE);
    else if (RlineViewMode == 1 && charts_[0]->GetSidePanel() == 7)
      charts_[0]->DrawSidePanel(nullptr);
  }
  CView::OnTimer(id);
}

void CRealTimeView::OnLButtonDown(UINT flags, CPoint point) {
  const BOOL shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Every shown chart gets the same point in view coordinates, so each has to tell for itself
  // whether it was hit.
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->OnLButtonDown(flags, point.x, point.y, shift, ctrl);
  CView::OnLButtonDown(flags, point);
}

void CRealTimeView::OnLButtonDblClk(UINT flags, CPoint point) {
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->OnLButtonDblClk(flags, point.x, point.y);
  if (count_ == 1) ShowKLine();
  CView::OnLButtonDblClk(flags, point);
}

void CRealTimeView::OnMouseMove(UINT flags, CPoint point) {
  // Despite its name, OnMineClick is called for mouse moves, with or without a button down.
  for (int i = 0; i < count_; ++i) charts_[size_t(i)]->OnMineClick(int(flags), point.x, point.y);
  CView::OnMouseMove(flags, point);
}

void CRealTimeView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  switch (key) {
    case VK_ESCAPE:
      // Minus one stands for no cursor and no selected minute.
      for (int i = 0; i < count_; ++i) {
        charts_[size_t(i)]->SetCursor(-1);
        charts_[size_t(i)]->SelectMinute(-1, FALSE, FALSE);
      }
      InvalidateRect(nullptr, TRUE);
      break;
    case VK_PRIOR:
      OnPrevNextStock(false);
      break;
    case VK_NEXT:
      OnPrevNextStock(true);
      break;
    case VK_HOME:
      // Home, End and the arrows go out as commands, so keys, menus and accelerators share the
      // code in RunCommand.
      SendMessage(WM_COMMAND, ID_CURSOR_FIRST, 0);
      break;
    case VK_END:
      SendMessage(WM_COMMAND, ID_CURSOR_LAST, 0);
      break;
    case VK_LEFT:
      SendMessage(WM_COMMAND, ID_CURSOR_LEFT, 0);
      break;
    case VK_RIGHT:
      SendMessage(WM_COMMAND, ID_CURSOR_RIGHT, 0);
      break;
    case VK_UP:
      for (int i = 0; i < count_; ++i) charts_[size_t(i)]->PageUp(0);
      break;
    case VK_DOWN:
      for (int i = 0; i < count_; ++i) charts_[size_t(i)]->PageDown(0);
      break;
    default:
      break;
  }
  CView::OnKeyDown(key, repeat, flags);
}

void CRealTimeView::RunCommand(UINT id) {
  switch (id) {
    case ID_PREV_STOCK:
    case ID_NEXT_STOCK:
      OnPrevNextStock(id == ID_NEXT_STOCK);
      return;
    case ID_CURSOR_LEFT:
    case ID_CURSOR_RIGHT:
      for (int i = 0; i < count_; ++i)
        if (charts_[size_t(i)]->GetViewMode() == 1) charts_[size_t(i)]->MoveCursor(id == ID_CURSOR_LEFT ? -1 : 1, FALSE, FALSE);
      return;
    case ID_CURSOR_FIRST:
    case ID_CURSOR_LAST:
      for (int i = 0; i < count_; ++i) {
        CRlineChartHost& c = *charts_[size_t(i)];
        if (c.GetViewMode() != 1) continue;
        const int count = c.GetStock()->GetMinute().GetSize();
        // An empty chart gets -1 instead of an index. With 240 minutes, the last command selects
        // 239.
        c.SelectMinute(count == 0 ? -1 : id == ID_CURSOR_FIRST ? 0 : count - 1, FALSE, FALSE);
      }
      return;
    case ID_ADD_MY_STOCK:
      OnAddToMyStocks();
      return;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: {
      CPrintInfo info;
      info.m_bDirect = id == ID_FILE_PRINT_DIRECT;
      wp::ui::PrintDocument(*this, info);
      return;
    }
    case ID_FILE_PRINT_PREVIEW:
      wp::ui::RunPrintPreview(*this);
      return;
    default:
      break;
  }
  // The plate index is the distance from the first id: 34776 gives 0 and 34877 gives 101. A grid
  // ignores these commands.
  if (id >= ID_ADD_GROUP_FIRST && id <= ID_ADD_GROUP_LAST && count_ == 1)
    charts_[0]->AddToPlate(int(id - ID_ADD_GROUP_FIRST));
}

void CRealTimeView::OnAddToMyStocks() {
  POINT p{};
  ::GetCursorPos(&p);
  ScreenToClient(&p);
  if (count_ == 1) {
    charts_[0]->AddToMyStocks(p.x, p.y, FALSE);
    return;
  }
  // In a grid the chart under the mouse is meant, so a command given with the mouse outside every
  // cell adds nothing. PtInRect leaves out right and bottom edges, so a shared border belongs to
  // one cell.
  for (int i = 0; i < count_; ++i) {
    const RECT cell = charts_[size_t(i)]->GetWndRect();
    if (::PtInRect(&cell, p)) {
      charts_[size_t(i)]->AddToMyStocks(p.x, p.y, TRUE);
      return;
    }
  }
}

BOOL CRealTimeView::PreTranslateMessage(MSG* msg) {
  auto& active = GetIntradayServices().activeView;
  if (active && active() == this) {
    if (msg->message == WM_MOUSEWHEEL) {
      // The high word is signed: 0xFF88 is -120. Each message moves one step whatever its size, up
      // acting as Page Up and down as Page Down through OnKeyDown.
      const short delta = short(HIWORD(msg->wParam));
      if (delta != 0) {
        SendMessage(WM_KEYDOWN, delta > 0 ? VK_PRIOR : VK_NEXT, 0);
        return TRUE;
      }
    } else if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
      ShowKLine();
      return TRUE;
    }
  }
  return CView::PreTranslateMessage(msg);
}

// ---- state ----

int CRealTimeView::SaveViewSettings(BYTE* buffer, int size) const {
  int p = 0;
  if (!PutStateInt(buffer, size, &p, 0xFF, count_) || !PutStateInt(buffer, size, &p, 0xFE, RlineViewMode) ||
      !PutStateInt(buffer, size, &p, 0xFD, RlineListFirst) || !PutStateInt(buffer, size, &p, 0xFC, RlineListSecond))
    return -1;
  return p;
}

int CRealTimeView::SaveState(BYTE* buffer, int size) {
  if (!buffer || size < 3) return -1;
  int p = 0, header = 0;
  BeginStateRecord(buffer, size, &p, 0xFF, &header);
  // The settings are written behind the 3 bytes of the record header, whose length is filled in
  // afterwards, once it is known.
  const int r = SaveViewSettings(buffer + 3, size - 3);
  if (r < 0 || r + 3 > size) return -1;
  FinishStateRecord(buffer, header, r);
  p = 3 + r;
  for (int i = 0; i < count_; ++i) {
    if (!BeginStateRecord(buffer, size, &p, 0xFE, &header)) return -1;
    // The chart writes directly behind its header and is told how much room is left; p moves on by
    // what it reports.
    const int n = charts_[size_t(i)]->SaveState(buffer + p, size - p);
    if (n < 0 || n > size - p || !FinishStateRecord(buffer, header, n)) return -1;
    p += n;
  }
  return p;
}

BOOL CRealTimeView::LoadViewSettings(const BYTE* buffer, int size, BOOL apply, int* count) {
  int mode = RlineViewMode, first = RlineListFirst, second = RlineListSecond;
  int p = 0;
  StateRecord r;
  for (int got; (got = NextStateRecord(buffer, size, &p, &r)) != 0;) {
    if (got < 0) return FALSE;
    int32_t v = 0;
    // Records that do not hold an integer are passed over, as are unknown tags. A value absent
    // from the data keeps its current setting.
    if (!StateInt(r, &v)) continue;
    // The count is reported even without apply, because LoadState needs it to know how many chart
    // records to read.
    if (r.tag == 0xFF) *count = v;
    if (!apply) continue;
    if (r.tag == 0xFE) mode = v;
    if (r.tag == 0xFD) first = v;
    if (r.tag == 0xFC) second = v;
  }
  if (apply) charts_[0]->SetViewState(mode, first, second);
  return TRUE;
}

BOOL CRealTimeView::LoadState(const BYTE* buffer, int size, BOOL apply) {
  if (!buffer || size < 3 || buffer[0] != 0xFF) return FALSE;
  int p = 0;
  StateRecord settings;
  if (NextStateRecord(buffer, size, &p, &settings) != 1) return FALSE;
  int count = count_;
  if (!LoadViewSettings(settings.data, settings.length, apply, &count)) return FALSE;
  int read = 0;
  StateRecord r;
  // Bounded by kCharts as well as by the saved count, which comes from the data. Other records are
  // skipped, and data that ends before all charts are read is accepted.
  while (p < size && read < count && read < kCharts) {
    if (NextStateRecord(buffer, size, &p, &r) != 1) return FALSE;
    if (r.tag != 0xFE) continue;
    if (!charts_[size_t(read)]->LoadState(r.data, r.length, apply)) return FALSE;
    ++read;
  }
  if (apply) {
    // Each chart made its stock the current one; the grid starts from the
    // first chart's, as it was saved.
    if (read > 0 && charts_[0]->GetStock()->GetStkID())
      AfxGetProfile().SetCurrentStockByMarketStkCode(charts_[0]->GetStock()->GetStockMarketCode(), 0);
    SetChartCount(count);
    if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
  }
  return TRUE;
}
