/*
 * Loads one stock's intraday data into the engine's series and drives a child window that paints
 * it. A stock change clears the old series, reads stored reports and minutes from the local
 * database, then merges the newest live report; in history mode the series stay empty. The host
 * lets the engine store a new stock or mode first and then tells its window, whose object exists
 * from construction but whose real window waits for a live parent. Saved state starts with the
 * stock id, followed by the window's own bytes.
 */
#include "rline_chart.h"

#include <cstring>

#include "byte_io.h"

using namespace quill;
#include "database.h"
#include "dc.h"
#include "gdi.h"
#include "intraday_services.h"
#include "kline_helpers.h"
#include "minute_axis.h"
#include "minute_char_wnd.h"
#include "minute_line_wnd.h"
#include "names.h"
#include "panel_feeds.h"
#include "profile.h"
#include "sp_time.h"
#include "stock_container.h"
#include "terminal_globals.h"
#include "view_messages.h"
#include "ui_qt.h"
#include "wnd.h"

// ---- the engine ----

CRlineChart::CRlineChart() : m_strName("MainRline") { SetMetrics(19, 60, 45, 19, 18, 268); }

// A row height of zero or less falls back to 18; the other sizes are stored as given.
void CRlineChart::SetMetrics(int title, int leftAxis, int rightAxis, int timeAxis, int rowHeight, int sideWidth) {
  m_nTitleHeight = title;
  m_nLeftAxisWidth = leftAxis;
  m_nRightAxisWidth = rightAxis;
  m_nTimeAxisHeight = timeAxis;
  m_nRowHeight = rowHeight <= 0 ? 18 : rowHeight;
  m_nSidePanelWidth = sideWidth;
}

CRlineChart::~CRlineChart() { m_stock.Clear(); }

// TRUE does not mean that the stock changed: a null info and the stock already shown also return
// it, without a reload.
BOOL CRlineChart::SetStock(CStockInfo* info) {
  if (!info) return TRUE;
  if (m_stock.GetStockInfo().IsEqualTo(info->GetMarket(), info->GetStockCode())) return TRUE;
  // In simple mode the chart leaves the profile's current stock alone.
  if (!m_bSimpleMode) AfxGetProfile().SetCurrentStockByMarketStkCode(info->GetStockMarketCode(), 0);
  // The cursor is an index into the old minute series, so it is dropped together with that series.
  SetCursor(-1);
  m_stock.Clear();
  m_stock.SetStockInfo(info);
  ReloadFromDB();
  return TRUE;
}

// An empty or unknown code gives FALSE and leaves the shown stock untouched.
BOOL CRlineChart::SetStockByCode(const char* code) {
  if (!code || !*code) return FALSE;
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfo(code, &info)) return FALSE;
  return SetStock(&info);
}

BOOL CRlineChart::SetStockByMarketCode(const char* marketCode) {
  if (!marketCode || !*marketCode) return FALSE;
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfoByMarketStkCode(marketCode, &info)) return FALSE;
  return SetStock(&info);
}

// The series are emptied first, so a repeated call does not add the stored day twice. The result
// is TRUE even without a database.
BOOL CRlineChart::ReloadFromDB() {
  m_stock.GetReport().RemoveAll();
  m_stock.GetMinute().RemoveAll();
  m_stock.GetTrade().RemoveAll();
  m_stock.SetDatabase(AfxGetDB());
  // A replayed stock is built up by the replay's moves alone; the stored
  // day would show the trade date's quote in it.
  if (m_bHistoryMode) return TRUE;
  if (AfxGetDB()) {
    if (!m_bSimpleMode) m_stock.PrepareData(DATAKIND_REPORT, 6, 1);
    m_stock.PrepareData(DATAKIND_MINUTE, 6, 1);
  }
  // The last stored report fills in the stock's figures first; a live report found below then
  // updates them again.
  CReport& reports = m_stock.GetReport();
  if (!m_bSimpleMode && reports.GetSize() > 0)
    UpdateStockInfoByREPORT(m_stock.GetStockInfo(), &reports.ElementAt(reports.GetSize() - 1));
  if (!m_bHistoryMode)
    if (IStkReceiver* receiver = GetStkReceiver())
      if (IStockObject* object = receiver->GetStockById(m_stock.GetStkID())) {
        int count = 0;
        const auto* last = static_cast<const report_t*>(object->GetLatestRecord(DATAKIND_REPORT, 260, &count));
        if (last && count > 0) {
          reports.InsertReportSort(*last);
          UpdateStockInfoByREPORT(m_stock.GetStockInfo(), last);
        }
        // The release follows the last use of the record, which was obtained from this object, and
        // also runs when there was no record.
        object->Release();
      }
  return TRUE;
}

// The list position belongs to the previous mode's list, so it goes back to -1, meaning unset.
void CRlineChart::SetViewMode(int mode, int subPane, int sidePanel) {
  m_nViewMode = mode;
  m_nSubPane = subPane;
  m_nSidePanel = sidePanel;
  m_nListTop = m_nListPageRows = m_nListSel = -1;
}

// The flag is stored even without a live parent; only the layout and repaint need the parent's
// client area.
void CRlineChart::SetSimpleMode(BOOL simple) {
  if (simple == m_bSimpleMode) return;
  m_bSimpleMode = simple;
  if (!m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd)) return;
  CalcLayout(ParentClient(), FALSE);
  InvalidateParent();
}

int CRlineChart::MinuteOfIndex(int index) {
  const CMinute& minutes = m_stock.GetMinute();
  if (index < 0 || index >= minutes.GetSize()) return -1;
  // The minute comes from the record's time, not its position, so a gap in the series does not
  // shift the minutes after it.
  const CSPTime t(minutes.ElementAt(index).m_time);
  return TradeMinuteIndex(t.GetHour(), t.GetMinute());
}

// An empty series asks for index -1, which the range check turns into -1.
int CRlineChart::LastMinute() { return MinuteOfIndex(m_stock.GetMinute().GetSize() - 1); }

void CRlineChart::AddToMyStocks(int x, int y, BOOL checkPoint) {
  if (checkPoint && m_pParentWnd) {
    // The cell the chart shows in, less its time axis.
    auto* host = dynamic_cast<CRlineChartHost*>(this);
    // For a host this is the area of its last paint; another chart uses its layout area.
    const RECT cell = host ? host->GetWndRect() : m_rcArea;
    // PtInRect leaves out the bottom edge: a cell with bottom 400 gives 381, so y 380 is the last
    // row accepted.
    const RECT inside{cell.left, cell.top, cell.right, cell.bottom - 19};
    const POINT p{x, y};
    if (!::PtInRect(&inside, p)) return;
  }
  CString code(m_stock.GetStockMarketCode());
  // The message carries the address of a local string. SendMessage returns only after the handler
  // is done, so the string is still alive then; a posted message would outlive it.
  if (HWND frame = GetMainFrameWindow()) ::SendMessage(frame, WM_ADD_MY_STOCK, WPARAM(&code), 0);
}

void CRlineChart::AddToPlate(int plate) {
  CString code(m_stock.GetStockMarketCode());
  if (HWND frame = GetMainFrameWindow()) ::SendMessage(frame, WM_ADD_PLATE_STOCK, WPARAM(&code), LPARAM(plate));
}

BOOL CRlineChart::HasDynCornerPage() { return HasMarketDynInfo(&m_stock.GetStockInfo()); }

BOOL CRlineChart::HasSzSidePage() {
  const CStockInfo& info = m_stock.GetStockInfo();
  return m_nViewMode == 1 && m_nSidePanel != 0 && !info.IsIndex() && info.IsShenZhen();
}

BOOL CRlineChart::HasIndexSidePage() {
  return m_nViewMode == 1 && m_nSidePanel != 0 && m_stock.GetStockInfo().IsShzs();
}

// ---- the mine markers ----

CRlineMineChart::~CRlineMineChart() {
  // The tip window is destroyed before its object is deleted. The mine index it was made with is a
  // member, so it is still alive here.
  if (m_pMineWnd) {
    CWnd* tip = m_pMineWnd->Window();
    if (tip && ::IsWindow(tip->m_hWnd)) tip->DestroyWindow();
  }
  delete m_pMineWnd;
}

// A failed load keeps the old markers. After a good one each entry has id -1 and an empty
// rectangle, which no point can hit, while the number of entries stays the same.
BOOL CRlineMineChart::LoadMines() {
  if (!m_mineIndex.Load(m_stock.GetStockInfo().GetMarket(), m_stock.GetStockCode())) return FALSE;
  for (MineItem& item : m_arMineItems) item = MineItem{};
  return TRUE;
}

// The pending text is taken even when no tip exists, and is then dropped.
void CRlineMineChart::OnMineData(int n) {
  if (n == 0) return;
  std::string text;
  if (!m_mineIndex.TakePendingTip(&text)) return;
  if (m_pMineWnd) m_pMineWnd->SetTipText(text.c_str());
}

// The first marker holding the point wins. The tip object is made once and reused for later
// clicks.
void CRlineMineChart::OnMineClick(int, int x, int y) {
  if (m_nViewMode != 1) return;
  const POINT p{x, y};
  for (const MineItem& item : m_arMineItems) {
    if (!::PtInRect(&item.rect, p)) continue;
    if (!m_pMineWnd) {
      // The maker is a replaceable service; when it is unset or returns null, the click does
      // nothing.
      if (auto& make = GetIntradayServices().makeMineTip) m_pMineWnd = make(&m_mineIndex);
      if (!m_pMineWnd) return;
    }
    m_pMineWnd->SelectMine(item.id);
    // The tip is made before it is measured: its size comes from its own
    // context.
    CWnd* tip = m_pMineWnd->Window();
    if ((!tip || !::IsWindow(tip->m_hWnd)) && m_pParentWnd) m_pMineWnd->CreateTip(m_pParentWnd, 2001);
    // Asked for again, as the window may have been created just above.
    tip = m_pMineWnd->Window();
    if (tip && ::IsWindow(tip->m_hWnd)) {
      const SIZE size = m_pMineWnd->CalcTipSize();
      tip->MoveWindow(x, y, size.cx, size.cy, TRUE);
      tip->ShowWindow(SW_SHOW);
      tip->SetActiveWindow();
    }
    return;
  }
}

// ---- the host ----

CRlineChartHost::CRlineChartHost() : m_pMinuteWnd(new CMinuteCharWnd(this)) {}

// The window was given this host, so it must go before the base classes destroy the stock and the
// mine index.
CRlineChartHost::~CRlineChartHost() {
  if (m_pMinuteWnd && ::IsWindow(m_pMinuteWnd->m_hWnd)) m_pMinuteWnd->DestroyWindow();
  delete m_pMinuteWnd;
}

// Just one interface is answered. AddRef and Release count nothing, so a caller's reference does
// not keep the host alive.
HRESULT CRlineChartHost::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

bool CRlineChartHost::HasWindow() const { return m_pMinuteWnd && ::IsWindow(m_pMinuteWnd->m_hWnd); }

// Does nothing when the window exists or the parent is not live, so callers may repeat it freely.
// The indicator panes are loaded only after a successful creation.
void CRlineChartHost::EnsureCreated(const RECT& area, bool reloadTechs) {
  if (!m_pMinuteWnd || HasWindow() || !m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd)) return;
  if (!CreateChildWnd(m_pMinuteWnd, area, m_pParentWnd, kWindowId)) return;
  if (reloadTechs) ReloadTechs();
}

int CRlineChartHost::SetParentWnd(CWnd* parent) {
  m_pParentWnd = parent;
  if (!m_pMinuteWnd) return 0;
  // No window is created here; the call returns 1 only when there already was one.
  if (!HasWindow()) return m_pMinuteWnd->EnsureChildObjects(parent);
  return 1;
}

void CRlineChartHost::EnsureWindow() {
  // The one-pixel area is a placeholder; the next paint moves the window to its real place.
  EnsureCreated(RECT{0, 0, 1, 1}, !m_bSimpleMode);
  if (m_pMinuteWnd) m_pMinuteWnd->UpdateLayout(FALSE);
}

BOOL CRlineChartHost::SetStock(CStockInfo* info) {
  const BOOL result = CRlineChart::SetStock(info);
  // Runs whatever the result, so setting the same stock again still creates a missing window and
  // refreshes its layout.
  if (m_pMinuteWnd) EnsureWindow();
  return result;
}

void CRlineChartHost::SetViewMode(int mode, int subPane, int sidePanel) {
  // The engine's fields are set first, because the notice to the window carries no mode.
  CRlineChart::SetViewMode(mode, subPane, sidePanel);
  if (m_pMinuteWnd) m_pMinuteWnd->OnViewModeChanged();
}

void CRlineChartHost::Paint(CDC*, RECT area) {
  m_rcWnd = area;
  // The stock's mines are read on its first paint.
  if (m_nViewMode == 1 && m_stock.GetStkID() && m_mineIndex.GetKey() != m_stock.GetStockMarketCode()) LoadMines();
  if (!m_pMinuteWnd) return;
  if (HasWindow()) {
    // Moving repaints it; the place is moved only when it changed.
    RECT now{};
    m_pMinuteWnd->GetWindowRect(&now);
    // GetWindowRect answers in screen coordinates, while the area is in the parent's; without the
    // conversion the comparison would not match and each paint would move the window.
    if (m_pParentWnd) m_pParentWnd->ScreenToClient(&now);
    if (!::EqualRect(&now, &area)) m_pMinuteWnd->MoveWindow(&area, TRUE);
  } else {
    EnsureCreated(area, !m_bSimpleMode);
  }
  // Creation may have failed, for instance without a live parent.
  if (!HasWindow()) return;
  if (!m_pMinuteWnd->IsWindowVisible()) m_pMinuteWnd->ShowWindow(SW_SHOW);
  m_pMinuteWnd->RedrawNow(0);
}

void CRlineChartHost::PrintTo(CDC* dc, const RECT& cell) {
  if (!dc || IsEmptyArea(cell) || !HasWindow()) return;
  // The window as it shows now, stretched over the page's cell.
  HBITMAP picture = wp::ui::BitmapFromImage(wp::ui::GrabWindow(m_pMinuteWnd->m_hWnd));
  if (!picture) return;
  BITMAP size{};
  ::GetObject(picture, sizeof size, &size);
  CDC memory;
  memory.CreateCompatibleDC(dc);
  // The old object is kept to be selected back later: GDI does not delete a bitmap that is still
  // selected into a context.
  HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), picture);
  const int oldMode = dc->SetStretchBltMode(HALFTONE);
  dc->StretchBlt(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, &memory, 0, 0, size.bmWidth,
                 size.bmHeight, SRCCOPY);
  dc->SetStretchBltMode(oldMode);
  ::SelectObject(memory.GetSafeHdc(), old);
  ::DeleteObject(picture);
}

void CRlineChartHost::Show(BOOL show) {
  if (HasWindow()) m_pMinuteWnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// A history chart ignores pushed data, so live records do not mix with replayed ones. A reset
// empties the series and repaints before the window receives the same packet.
int CRlineChartHost::OnData(int kind, RcvDataPacket* packet) {
  if (m_bHistoryMode || !m_pMinuteWnd) return 0;
  if (kind == DATAKIND_RESET) {
    ClearStockRealtimeData(&m_stock);
    // The panels show the emptied day at once, not at the next push.
    if (HasWindow()) {
      m_pMinuteWnd->InvalidateRect(nullptr, TRUE);
      m_pMinuteWnd->RedrawNow(0);
    }
  }
  m_pMinuteWnd->OnData(kind, packet);
  return 0;
}

void CRlineChartHost::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (m_bHistoryMode || !m_pMinuteWnd) return;
  m_pMinuteWnd->SubscribeData(collector, param);
}

// The profile keeps the indicator ids per chart name; they are turned into names, in the same
// order, for the window.
void CRlineChartHost::ReloadTechs() {
  if (!m_pMinuteWnd) return;
  std::vector<CString> names;
  const CSPDWordArray& ids = AfxGetProfile().GetRealTimeTechsShow(GetChartName());
  for (int i = 0; i < ids.GetSize(); ++i) names.push_back(CString(AfxGetRlineSTTName(ids[i]).c_str()));
  m_pMinuteWnd->ReloadTechs(names);
}

// Paging is ignored while one of these side pages is shown.
void CRlineChartHost::PageUp(int n) {
  if (HasDynCornerPage() || HasIndexSidePage() || HasSzSidePage()) return;
  CRlineChart::PageUp(n);
}

void CRlineChartHost::PageDown(int n) {
  if (HasDynCornerPage() || HasIndexSidePage() || HasSzSidePage()) return;
  CRlineChart::PageDown(n);
}

void CRlineChartHost::SelectMinute(int index, BOOL extend, BOOL single) {
  // The window counts trading minutes, the engine minute records.
  if (HasWindow()) m_pMinuteWnd->BroadcastMinuteCursor(0, MinuteOfIndex(index));
  CRlineChart::SelectMinute(index, extend, single);
}

void CRlineChartHost::MoveCursor(int delta, BOOL extend, BOOL single) {
  if (HasWindow()) {
    // Without a cursor the line window starts from the last (or the first)
    // minute, as the engine does.
    CMinuteLineCtrl& line = m_pMinuteWnd->LineWnd()->Line();
    // The first argument tells a position from a step. With no cursor, a delta of -1 and a last
    // record at minute 119, the window gets (0, 119); with a cursor it gets (1, -1).
    if (line.GetCursorMinute() < 0)
      m_pMinuteWnd->BroadcastMinuteCursor(0, delta < 0 ? LastMinute() : MinuteOfIndex(0));
    else
      m_pMinuteWnd->BroadcastMinuteCursor(1, delta);
  }
  CRlineChart::MoveCursor(delta, extend, single);
}

void CRlineChartHost::ListPageUp() {
  if (m_pMinuteWnd) m_pMinuteWnd->ListPageUp();
}

void CRlineChartHost::ListPageDown() {
  if (m_pMinuteWnd && HasDynCornerPage()) m_pMinuteWnd->ListPageDown();
}

void CRlineChartHost::SetSimpleMode(BOOL simple) {
  // Read before the engine's call overwrites it.
  const BOOL was = m_bSimpleMode;
  CRlineChart::SetSimpleMode(simple);
  if (!m_pMinuteWnd) return;
  m_pMinuteWnd->SetSimpleMode(simple);
  // Back from a grid cell, which shows no panes, the chart shows its own.
  if (was && !simple && HasWindow()) ReloadTechs();
}

void CRlineChartHost::SetHistoryMode(BOOL history) {
  CRlineChart::SetHistoryMode(history);
  if (!m_pMinuteWnd) return;
  // The window is made without its indicator panes, so that it exists when the mode is passed on.
  EnsureCreated(RECT{0, 0, 1, 1}, false);
  m_pMinuteWnd->SetHistoryMode(history);
}

void CRlineChartHost::SetViewState(int mode, int first, int second) {
  if (m_pMinuteWnd) m_pMinuteWnd->SetViewState(mode, first, second);
}

// The day is handed on as the window's history date.
void CRlineChartHost::SetLinkMode(int day) {
  if (m_pMinuteWnd) m_pMinuteWnd->SetHistoryDate(day);
}

// Writes a 0xFF mark, the 16-bit length 4, the four-byte stock id, then the window's bytes from
// offset 7. Buffers under 10 bytes are refused with -1. If the window writes 20 bytes the result
// is 27; if it fails the result is -1, though the first 7 bytes are already written.
int CRlineChartHost::SaveState(BYTE* buffer, int size) {
  if (!buffer || size <= 2 || size - 3 <= 6) return -1;
  buffer[0] = 0xFF;
  StoreU16LE(buffer + 1, 4);
  StoreU32LE(buffer + 3, m_stock.GetStkID());
  if (!m_pMinuteWnd) return 7;
  const int n = m_pMinuteWnd->SaveState(buffer + 7, size - 7);
  return n < 0 ? -1 : n + 7;
}

// Without apply the stock, profile and layout are left alone, but the window is still created if
// missing and receives its bytes with the same flag.
BOOL CRlineChartHost::LoadState(const BYTE* buffer, int size, BOOL apply) {
  if (!buffer || size < 3 || buffer[0] != 0xFF) return FALSE;
  const int length = LoadU16LE(buffer + 1);
  // The stock id record must hold its four bytes.
  if (size < length + 3 || length != 4) return FALSE;
  if (apply) {
    CStockInfo info;
    // An unknown id keeps the current stock, and the window's part is loaded all the same.
    if (AfxGetStockContainer().GetStockInfoByStkID(LoadU32LE(buffer + 3), &info)) {
      SetStock(&info);
      // Set here as well, because SetStock skips the profile in simple mode and for a stock
      // already shown.
      AfxGetProfile().SetCurrentStockByMarketStkCode(info.GetStockMarketCode(), 0);
    }
  }
  if (!m_pMinuteWnd) return TRUE;
  EnsureCreated(RECT{0, 0, 1, 1}, !m_bSimpleMode && apply);
  if (apply) m_pMinuteWnd->UpdateLayout(TRUE);
  return m_pMinuteWnd->LoadState(buffer + 3 + length, size - 3 - length, apply);
}

// The caller owns the returned array and frees it with delete[]. It holds the four-byte stock id
// and then the window's blob, with no mark or length: 20 window bytes give a size of 24.
uint8_t* CRlineChartHost::SaveBlob(int* outSize) {
  int inner = 0;
  uint8_t* window = m_pMinuteWnd ? m_pMinuteWnd->SaveBlob(&inner) : nullptr;
  // Without a window blob the size must be 0, or the copy below would read from null.
  if (!window) inner = 0;
  auto* out = new uint8_t[size_t(4 + inner)];
  StoreU32LE(out, m_stock.GetStkID());
  if (inner) std::memcpy(out + 4, window, size_t(inner));
  delete[] window;
  if (outSize) *outSize = 4 + inner;
  return out;
}

// A blob under four bytes or with an unknown stock is ignored whole. The stock is set first, which
// also ensures the window before it loads its own part.
void CRlineChartHost::LoadBlob(const void* blob, int size) {
  if (!blob || size < 4) return;
  const auto* b = static_cast<const uint8_t*>(blob);
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfoByStkID(LoadU32LE(b), &info)) return;
  SetStock(&info);
  if (m_pMinuteWnd) m_pMinuteWnd->LoadBlob(b + 4, size - 4);
}
