/*
 * Runs a K-line chart and an intraday chart behind one window and shows the one the mode selects.
 * Stock, painting, mouse input and saved state go to the chart of the current mode. Loading first
 * cancels the outstanding requests, then prepares local data and asks the network for more; the
 * answers return as a registered message and are matched to their request ids. A new mode
 * therefore needs its stock bound before its data is loaded.
 */
#include "stock_chart_wnd.h"

#include "back_buffer_dc.h"
#include "database.h"
#include "dc.h"
#include "kline_helpers.h"
#include "net_async_request.h"
#include "profile.h"
#include "packet_records.h"
#include "quotenet_api.h"
#include "stock_chart_host_wnd.h"
#include "stock_container.h"
#include "subscription_collector.h"
#include "terminal_globals.h"

namespace {

// The id a failed request returns, seen as unsigned.
constexpr unsigned kNoRequest = unsigned(-1);
// The same list is passed when the window registers as receiver and when it unregisters.
constexpr int kAllKinds[] = {0};
// Both the size of the first request and the measure of a full answer to it.
constexpr int kFirstBars = 60;

// The high bit of GetKeyState tells that the key is down; the low bit is the toggle state.
BOOL KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

CStockChartWnd::CStockChartWnd(const char* name) : name_(name ? name : "") {
  graph_.SetCompact(TRUE);
  intraday_.SetSimpleMode(TRUE);
  graph_.SetChartName(name_.c_str());
  intraday_.SetName(CString(name_.c_str()));
}

CStockChartWnd::~CStockChartWnd() {
  // OnDestroy cancels too, but it does not run for a chart that never had a window.
  CancelRequests();
  // The window must go while this class is still intact: in a base destructor the OnDestroy
  // override would no longer be reached.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CStockChartWnd* CStockChartWnd::CreateIn(const char* name, HWND parent, UINT id) {
  auto* chart = new CStockChartWnd(name);
  // As the plug-in expects, a window that could not be made is still handed
  // out: every call then acts on the chart without a window.
  chart->Create(nullptr, "", kStyle, RECT{0, 0, 1, 1}, CWnd::FromHandle(parent), id);
  return chart;
}

// Hands out this object under one of three interfaces without counting a reference, so the pointer
// does not keep the chart alive. An unknown interface sets the output to null.
HRESULT CStockChartWnd::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_NOINTERFACE;
  if (iid == IID_IStockChart) {
    *out = static_cast<IStockChart*>(this);
  } else if (iid == IID_IDataSubscription) {
    *out = static_cast<IDataSubscription*>(this);
  } else if (iid == IID_IPersistState) {
    *out = static_cast<IPersistState*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// ---- IStockChart ----

void CStockChartWnd::SetChartMode(int mode) {
  // Setting the same mode again does not reload anything.
  if (mode == mode_) return;
  mode_ = mode;
  // A stock set in the other mode went only to that mode's chart.
  if (stock_) BindStock();
  intraday_.Show(!IsKLine());
  if (IsKLine())
    LoadKLineData();
  else
    LoadMinuteData();
  // Layers drawn before the switch no longer count as current.
  graph_.MarkLayersStale();
  if (::IsWindow(m_hWnd)) InvalidateRect(nullptr, TRUE);
}

// Gives the current mode's chart the stock without loading data. Returns false when there is no
// stock or the container does not know its code.
bool CStockChartWnd::BindStock() {
  CStockInfo info;
  const char* code = stock_ ? stock_->GetStockMarketCode() : nullptr;
  if (!code || !AfxGetStockContainer().GetStockInfoByMarketStkCode(code, &info, 0)) return false;
  if (IsKLine()) {
    // Returning to a K-line chart that already has this stock does not set it again.
    if (!graph_.GetStock()->GetStockInfo().IsEqualTo(info.GetMarket(), info.GetStockCode())) graph_.SetStock(&info);
  } else {
    intraday_.SetStock(&info);
  }
  return true;
}

int CStockChartWnd::SetStock(IStockObject* stock) {
  // Compares the pointers, not the codes; null on a chart without a stock also answers 1.
  if (stock == stock_) return 1;
  stock_ = stock;
  // Clearing the stock also stops later loads and subscriptions, which return early without one.
  if (!stock_) return 0;
  CStockInfo info;
  if (!AfxGetStockContainer().GetStockInfoByMarketStkCode(stock_->GetStockMarketCode(), &info, 0)) return 0;
  if (IsKLine()) {
    graph_.SetStock(&info);
    LoadKLineData();
  } else {
    intraday_.SetStock(&info);
  }
  return 1;
}

void CStockChartWnd::GetRect(RECT* out) {
  if (out) *out = rect_;
}

void CStockChartWnd::SetRect(int left, int top, int right, int bottom) {
  // The rectangle is kept even without a window, so GetRect still answers with it.
  rect_ = RECT{left, top, right, bottom};
  if (::IsWindow(m_hWnd)) MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CStockChartWnd::SetMinuteOption(int day) {
  if (day == minuteOption_) return;
  minuteOption_ = day;
  intraday_.SetLinkMode(day);
}

// Moves and zooms the K-line chart; the intraday mode takes no keys here. Ctrl turns a cursor step
// into a page, and Shift is handed on to the chart.
void CStockChartWnd::HandleKey(int key) {
  if (!IsKLine()) return;
  const BOOL shift = KeyHeld(VK_SHIFT);
  const BOOL ctrl = KeyHeld(VK_CONTROL);
  switch (key) {
    case VK_UP: graph_.ZoomIn(shift); break;
    case VK_DOWN: graph_.ZoomOut(shift); break;
    case VK_LEFT:
      if (ctrl)
        graph_.PageLeft(shift);
      else
        graph_.CursorLeft(shift);
      break;
    case VK_RIGHT:
      if (ctrl)
        graph_.PageRight(shift);
      else
        graph_.CursorRight(shift);
      break;
    case VK_HOME: graph_.CursorHome(shift); break;
    case VK_END: graph_.CursorEnd(shift); break;
    default: break;  // Enter and the rest do nothing
  }
}

// ---- data ----

void CStockChartWnd::Remember(int requestId) {
  // A failed request leaves no id behind, so nothing waits for its answer.
  if (unsigned(requestId) != kNoRequest) pending_.insert(unsigned(requestId));
}

void CStockChartWnd::CancelRequests() {
  if (INetAsyncRequest* net = GetNetRequest())
    for (unsigned id : pending_) net->CancelRequest(id);
  // Cleared even without a network object. An answer that still arrives is then unknown here and
  // is dropped, unless the K-line engine claims its id.
  pending_.clear();
}

void CStockChartWnd::LoadKLineData() {
  if (!stock_) return;
  // Answers for the previous stock or mode must not be taken for the new one's.
  CancelRequests();
  graph_.PrepareData(0, 0);
  graph_.PrepareExtData(1);
  INetAsyncRequest* net = GetNetRequest();
  if (!net) return;
  net->UnsubscribeAll();
  // A copy of the code, taken from the K-line chart, which must already hold the current stock.
  const std::string code = graph_.GetStock()->GetStockMarketCode();
  // The first answer is the period's newest bars, of the period's own kind.
  const int kind = KLineKindOfPeriod(graph_.GetPeriod());
  CStDatabase* db = AfxGetDB();
  // The last date held locally for this kind, or 0 without a database.
  const int newest = db ? int(db->GetLastDate(kind, code.c_str())) : 0;
  const int id = net->RequestData(code.c_str(), kind, newest, -1, -kFirstBars, 1, kFirstBars);
  if (unsigned(id) != kNoRequest) {
    // Kept apart from the pending set, so that OnStkReceiverData can recognise the answer to this
    // first request.
    kdataRequest_ = unsigned(id);
    pending_.insert(kdataRequest_);
  }
  Remember(net->RequestHistory(DATAKIND_EXRIGHTS, code.c_str(), 0, 0, 1, 1000000));
}

void CStockChartWnd::LoadMinuteData() {
  if (!stock_) return;
  CancelRequests();
  // What the database holds is loaded first; the request below then asks the network for the
  // minutes.
  intraday_.ReloadFromDB();
  if (INetAsyncRequest* net = GetNetRequest())
    Remember(net->RequestHistory(DATAKIND_MINUTE, stock_->GetStockMarketCode(), 0, 0, 1, -1));
}

// The second step of a K-line load, taken when the first answer was full: asks for the same kind
// with a limit of 1000000 instead of 60.
void CStockChartWnd::RequestExtData() {
  INetAsyncRequest* net = GetNetRequest();
  if (!net) return;
  const std::string code = graph_.GetStock()->GetStockMarketCode();
  Remember(net->RequestItem(code.c_str(), KLineKindOfPeriod(graph_.GetPeriod()), 0, -1, 1, 1000000));
}

// Sorts incoming data by mode and request id. Id 0 marks a push; any other id answers a request
// and reaches the K-line chart when this window or the engine is waiting for it.
LRESULT CStockChartWnd::OnStkReceiverData(int kind, RcvDataPacket* packet) {
  if (!packet) {
    // A reset comes without a packet and goes to the current chart; other kinds without one are
    // ignored.
    if (kind != DATAKIND_RESET) return 0;
    if (IsKLine())
      graph_.OnData(kind, nullptr);
    else
      intraday_.OnData(kind, nullptr);
    return 0;
  }
  const unsigned id = packet->m_nRequestId;
  if (!IsKLine()) {
    // A past day shown takes no pushes of today.
    if (id == 0 && minuteOption_ != 0) return 0;
    intraday_.OnData(kind, packet);
    return 0;
  }
  if (id == 0) {
    graph_.OnData(kind, packet);
    return 0;
  }
  // The erase both tests and uses up the id, so a repeated answer no longer counts as pending
  // here.
  if (pending_.erase(id)) {
    // A full answer suggests older bars remain: 60 bars lead to the larger request, 59 do not.
    const bool more = id == kdataRequest_ && packet->m_nCount == kFirstBars;
    graph_.OnData(kind, packet);
    if (more) RequestExtData();
  } else if (graph_.IsPendingRequest(id)) {
    // The engine's own requests (its special indicators') are its.
    graph_.OnData(kind, packet);
  }
  return 0;
}

// Asks for reports and minutes of the current stock in either mode; without a stock there is
// nothing to subscribe.
BOOL CStockChartWnd::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!collector || !stock_) return FALSE;
  collector->AddStock(param, stock_, DATAKIND_REPORT, 0);
  collector->AddStock(param, stock_, DATAKIND_MINUTE, 0);
  return TRUE;
}

// The bytes are those of the current mode's chart and do not name the mode, so LoadState has to
// run in the same mode.
int CStockChartWnd::SaveState(BYTE* buffer, int size) {
  return IsKLine() ? graph_.SaveState(buffer, size) : intraday_.SaveState(buffer, size);
}

BOOL CStockChartWnd::LoadState(const BYTE* buffer, int size, BOOL apply) {
  return IsKLine() ? graph_.LoadState(buffer, size, apply) : intraday_.LoadState(buffer, size, apply);
}

// ---- the window ----

int CStockChartWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  graph_.SetCompact(TRUE);
  graph_.Attach(this);
  intraday_.SetParentWnd(this);
  intraday_.SetInGrid(TRUE);
  intraday_.SetSimpleMode(TRUE);
  // Registered after both charts are set up, since data may be delivered to this window from now
  // on.
  if (INetAsyncRequest* net = GetNetRequest()) net->RegisterReceiver(m_hWnd, kAllKinds, 1);
  return 0;
}

void CStockChartWnd::OnDestroy() {
  // Cancelling and unregistering come before the base handler, while the window handle is still
  // valid for the call.
  CancelRequests();
  if (INetAsyncRequest* net = GetNetRequest()) net->UnregisterReceiver(m_hWnd, kAllKinds, 1);
  CWnd::OnDestroy();
}

void CStockChartWnd::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  // Filled first, so a chart without a valid stock, or a failed back buffer, shows plain
  // background.
  dc.FillSolidRect(&client, AfxGetProfile().GetColor(15));
  CStock* shown = IsKLine() ? graph_.GetStock() : intraday_.GetStock();
  if (!shown || !shown->GetStockInfo().IsValidStock()) return;
  if (IsKLine()) {
    // The K-line chart is drawn off screen and copied over in one step, which avoids flicker.
    CBackBufferDC buffer(&dc);
    if (!buffer.Begin(client)) return;
    graph_.DrawTo(buffer.GetMemDC(), client);
    buffer.Flush(SRCCOPY);
    buffer.End();
  } else {
    intraday_.Paint(&dc, client);
  }
}

void CStockChartWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RECT client{};
  GetClientRect(&client);
  // The K-line chart is laid out in either mode, so it fits when the mode changes; the intraday
  // chart gets the area when painted.
  graph_.Layout(client, FALSE);
  // The panes move with the size: what was drawn before is all stale.
  Invalidate(FALSE);
}

void CStockChartWnd::OnLButtonDown(UINT flags, CPoint point) {
  // Takes the keyboard focus, without which OnKeyDown would get no keys.
  SetFocus();
  // The intraday chart's own window takes its clicks.
  if (IsKLine()) graph_.OnLButtonDown(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
  CWnd::OnLButtonDown(flags, point);
}

void CStockChartWnd::OnLButtonUp(UINT flags, CPoint point) {
  SetFocus();
  if (IsKLine()) graph_.OnLButtonUp(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
  CWnd::OnLButtonUp(flags, point);
}

void CStockChartWnd::OnMouseMove(UINT flags, CPoint point) {
  // In intraday mode the plain move goes to OnMineClick, although no button was pressed.
  if (IsKLine())
    graph_.OnMouseMove(flags, point.x, point.y);
  else
    intraday_.OnMineClick(int(flags), point.x, point.y);
  CWnd::OnMouseMove(flags, point);
}

void CStockChartWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  SetFocus();
  if (IsKLine()) graph_.OnLButtonDblClk(flags, point.x, point.y, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
  CWnd::OnLButtonDblClk(flags, point);
}

void CStockChartWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  HandleKey(int(key));
  CWnd::OnKeyDown(key, repeat, flags);
}

LRESULT CStockChartWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // These ids are registered at run time and cannot be case labels, hence the chain of
  // comparisons.
  const StockChartMessageIds& ids = StockChartMessages();
  // wParam carries the kind of data, lParam the packet, which may be null.
  if (message == ids.receiverData) return OnStkReceiverData(int(wParam), reinterpret_cast<RcvDataPacket*>(lParam));
  if (message == ids.percentLineCategory) {
    // The category applies to the K-line chart; in intraday mode the message is swallowed without
    // effect.
    if (IsKLine()) graph_.SetPercentLineCategory(int(lParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
