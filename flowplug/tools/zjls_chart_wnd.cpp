/*
 * Runs the window that lists stocks by pool beside two chart panes and a gauge. Pushes go through
 * rows_.MergePush, which calls back into this class to update the live table's list rows,
 * thresholds and gauge. Compute either shows the live table for today or has a worker recompute a
 * copy for a past day, which OnCalcDone then stores as the history table on the window's thread.
 * live_ decides which table FilteredRows reads and whether pushes and subscriptions are handled at
 * all. StopWorker must finish before the members the worker uses are destroyed.
 */
#include "zjls_chart_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "back_buffer_dc.h"
#include "clock.h"
#include "datetime_picker.h"
#include "flow_tool_wnd.h"
#include "fund_flow_plugin.h"
#include "byte_io.h"
#include "gdi.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "messages.h"
#include "picker_date.h"
#include "profile.h"
#include "session_services.h"
#include "stock_objects.h"
#include "tech/tech_parameters.h"
#include "tlv.h"
#include "tool_state.h"
#include "zjls_gauge.h"
#include "zjls_pool_list.h"

namespace {

constexpr char kIndexCode[] = "SHHQ000001";
constexpr uint32_t kShanghai = kFlowTagSHHQ;
constexpr uint32_t kShenzhen = kFlowTagSZHQ;
constexpr uint32_t kBoards = kFlowTagBARD;

UINT Msg(const char* name) { return RegisterWindowMessage(name); }

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

bool ChatLinked() {
  IHostServices* host = Flow().host;
  return host && host->IsChatLinked();
}

// Accepts a split only strictly between 0 and 1, which also rules out NaN and infinities. The
// bytes are copied because the value may lie unaligned in the record.
bool SplitValue(const uint8_t* value, float* out) {
  std::memcpy(out, value, 4);
  return std::isfinite(*out) && *out > 0.0f && *out < 1.0f;
}

}  // namespace

CZJLSChartWnd::CZJLSChartWnd(CWnd* owner) : owner_(owner) {
  favourites_.reserve(101);
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  std::copy(w, w + 6, rows_.weights);
}

CZJLSChartWnd::~CZJLSChartWnd() {
  // The worker uses work_ and rows_, so it has to end before anything is torn down. The child
  // windows are then destroyed while their C++ objects still exist to handle the closing messages.
  StopWorker(true);
  for (CWnd* w : {static_cast<CWnd*>(list_.get()), static_cast<CWnd*>(intraday_.get()),
                  static_cast<CWnd*>(kline_.get()), static_cast<CWnd*>(gauge_.get())})
    if (w && w->m_hWnd) w->DestroyWindow();
  list_.reset();
  intraday_.reset();
  kline_.reset();
  gauge_.reset();
}

void CZJLSChartWnd::SetControls(CWnd* picker, CWnd* compute, CWnd* cancel, CWnd* progress, CWnd* toggle,
                                CWnd* check) {
  CWnd* c[6] = {picker, compute, cancel, progress, toggle, check};
  std::copy(c, c + 6, controls_);
}

// ---- creation and layout ----

int CZJLSChartWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const CRect one(0, 0, 1, 1);
  // Destroys the panes created so far; the -1 makes the creation of this window fail as well.
  auto fail = [this] {
    for (CWnd* w : {static_cast<CWnd*>(list_.get()), static_cast<CWnd*>(intraday_.get()),
                    static_cast<CWnd*>(kline_.get()), static_cast<CWnd*>(gauge_.get())})
      if (w && w->m_hWnd) w->DestroyWindow();
    return -1;
  };
  list_ = std::make_unique<CZJLSPoolList>(this, 1);
  if (!list_->Create(nullptr, "", WS_CHILD | WS_VISIBLE, one, this, kListId)) return fail();
  kline_ = std::make_unique<CKLinePaneWnd>(this, "ZJLS_KLINE", 0);
  if (!kline_->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, one, this, kKLineId)) return fail();
  kline_->SetChartMode(1);
  intraday_ = std::make_unique<CKLinePaneWnd>(this, "ZJLS_RLINE", 0);
  if (!intraday_->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, one, this, kIntradayId)) return fail();
  intraday_->SetChartMode(0);
  gauge_ = std::make_unique<CZJLSGaugeWnd>(this);
  if (!gauge_->Create(nullptr, "", WS_CHILD | WS_VISIBLE, one, this, kGaugeId)) return fail();
  // The panes show the index until a list row becomes current.
  if (IStockObject* index = FlowStockByMarketCode(kIndexCode)) {
    kline_->SetStock(index);
    intraday_->SetStock(index);
  }
  rows_.BuildRows(Flow().board, Flow().receiver, Flow().collector);
  BuildFavourites();
  return 0;
}

void CZJLSChartWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Layout();
}

void CZJLSChartWnd::Layout() {
  // Nothing is placed until all four panes exist, so the branches below can use them unchecked.
  if (!m_hWnd || !list_ || !kline_ || !intraday_ || !gauge_) return;
  RECT c{};
  GetClientRect(&c);
  const int w = c.right - c.left, h = c.bottom - c.top;
  if (chartsHidden_) {
    list_->MoveWindow(c.left, c.top, w, h, TRUE);
    for (CWnd* pane : {static_cast<CWnd*>(kline_.get()), static_cast<CWnd*>(intraday_.get()),
                       static_cast<CWnd*>(gauge_.get())})
      pane->MoveWindow(0, 0, 0, 0, TRUE);
  } else {
    // With a width of 1000 and splits of 0.5 and 0.75, the list covers columns 0 to 499, the
    // middle panes 501 to 749 and the gauge 751 to 999. Columns 500 and 750 stay free for the
    // divider lines that OnPaint draws.
    const int d1 = int(w * split1_);
    const int x2 = c.left + int(w * split2_);
    const int m = c.top + h / 2;
    list_->MoveWindow(c.left, c.top, d1, h, TRUE);
    intraday_->MoveWindow(c.left + d1 + 1, c.top, std::max(0, x2 - (c.left + d1 + 1)), m - c.top, TRUE);
    kline_->MoveWindow(c.left + d1 + 1, m + 1, std::max(0, x2 - (c.left + d1 + 1)), std::max(0, int(c.bottom) - m - 1),
                       TRUE);
    gauge_->MoveWindow(x2 + 1, c.top, std::max(0, int(c.right) - x2 - 1), h, TRUE);
  }
  Invalidate(FALSE);
}

void CZJLSChartWnd::OnPaint() {
  CPaintDC dc(this);
  RECT c{};
  GetClientRect(&c);
  dc.FillSolidRect(&c, Colour(15));
  if (chartsHidden_) return;
  const int w = c.right - c.left;
  for (float split : {split1_, split2_}) {
    // Must round exactly as Layout does, or the line would fall under a pane instead of into the
    // gap.
    const int x = c.left + int(w * split);
    DrawLine(&dc, x, c.top, x, c.bottom, Colour(16), 1, PS_SOLID);
  }
}

int CZJLSChartWnd::DividerAt(int x) const {
  if (chartsHidden_ || !m_hWnd) return 0;
  RECT c{};
  GetClientRect(&c);
  const int w = c.right - c.left;
  if (w <= 0) return 0;
  // At a width of 1000 and a split of 0.5, x from 497 to 503 hits the first divider. It is tested
  // first and so wins where the two zones overlap.
  if (std::abs(x - (c.left + int(w * split1_))) <= 3) return 1;
  if (std::abs(x - (c.left + int(w * split2_))) <= 3) return 2;
  return 0;
}

void CZJLSChartWnd::OnMouseMove(UINT flags, CPoint point) {
  if (dragging_) {
    DragTo(point.x);
    return;
  }
  SetCursor(LoadCursor(nullptr, DividerAt(point.x) ? IDC_SIZEWE : IDC_ARROW));
  CWnd::OnMouseMove(flags, point);
}

void CZJLSChartWnd::OnLButtonDown(UINT flags, CPoint point) {
  dragging_ = DividerAt(point.x);
  if (!dragging_) return CWnd::OnLButtonDown(flags, point);
  // The capture keeps the moves and the button release coming while the pointer is outside the
  // window.
  SetCapture();
}

void CZJLSChartWnd::OnLButtonUp(UINT flags, CPoint point) {
  if (dragging_) {
    DragTo(point.x);
    // Cleared before the release, because ReleaseCapture sends the capture change that ends in
    // OnCaptureChanged.
    dragging_ = 0;
    ReleaseCapture();
    return;
  }
  CWnd::OnLButtonUp(flags, point);
}

// The drag ends with the capture, also when another window took it.
void CZJLSChartWnd::OnCaptureChanged(CWnd* wnd) {
  dragging_ = 0;
  CWnd::OnCaptureChanged(wnd);
}

void CZJLSChartWnd::DragTo(int x) {
  RECT c{};
  GetClientRect(&c);
  const int w = c.right - c.left;
  if (w <= 0) return;
  const int x1 = c.left + int(w * split1_), x2 = c.left + int(w * split2_);
  // At a width of 1000 with the dividers at 500 and 750, the first can move between 100 and 700
  // and the second between 550 and 950. In a narrow window the upper bound could fall below the
  // lower one, for which std::clamp is undefined; the std::max raises it to the lower bound.
  if (dragging_ == 1) {
    x = std::clamp(x, int(c.left) + 100, std::max(int(c.left) + 100, x2 - 50));
    split1_ = float(x - c.left) / float(w);
  } else {
    x = std::clamp(x, x1 + 50, std::max(x1 + 50, int(c.right) - 50));
    split2_ = float(x - c.left) / float(w);
  }
  Layout();
}

void CZJLSChartWnd::ToggleCharts() {
  chartsHidden_ = !chartsHidden_;
  // The caption names what the next click will do, not the present state.
  if (CWnd* toggle = controls_[4]) toggle->SetWindowText(chartsHidden_ ? "显示K线" : "隐藏K线");
  Layout();
}

// ---- the lists ----

void CZJLSChartWnd::SetDate(uint32_t date) {
  if (date == thresholdDate_) return;
  thresholdDate_ = date;
  // The figures go back to -1 first, so a date without usable bars does not keep the range of the
  // previous one.
  indexHigh_ = indexLow_ = indexPrice_ = -1.0f;
  IStockObject* index = FlowStockByMarketCode(kIndexCode);
  if (!index) return;
  CStockLockGuard hold(index);
  index->PrepareData2();
  IKDataObject* k = index->GetKData(6);
  if (!k) return;
  const int size = k->GetSize();
  // In live mode the range ends at the last bar and the price stays at -1 until IndexPrice
  // delivers one. For a past day the price is that day's close and the range ends the day before:
  // with the day at index 100, bars 87 to 99 are used. A day at index 0 leaves no bars, and the
  // high and low stay at -1.
  int e = size - 1;
  if (!live_) {
    e = k->GetAboutIndexByDate(date);
    if (e < 0 || e >= size) {
      k->Release();
      return;
    }
    if (const kdata_t* bar = k->ElementAt(e)) indexPrice_ = bar->m_fClose;
    e -= 1;
  }
  for (int i = std::max(0, e - 12); i <= e; ++i) {
    const kdata_t* bar = k->ElementAt(i);
    if (!bar) continue;
    // The first bar replaces the -1 marker; without this test the low would remain at -1.
    indexHigh_ = indexHigh_ == -1.0f ? bar->m_fHigh : std::max(indexHigh_, bar->m_fHigh);
    indexLow_ = indexLow_ == -1.0f ? bar->m_fLow : std::min(indexLow_, bar->m_fLow);
  }
  k->Release();
}

bool CZJLSChartWnd::Keeps(const PoolRow& row, int pool, const ForecastThresholds& limits) const {
  // Favourites are kept by stock id; a row without a stock is looked up as id 0.
  if (favouritesOnly_ && !favourites_.count(row.stock ? row.stock->GetStkID() : 0)) return false;
  return RowInPool(row, pool, limits, filters_.conditions);
}

std::vector<PoolRow> CZJLSChartWnd::FilteredRows(int pool) const {
  const PoolRowTable& table = live_ ? rows_.live : rows_.history;
  // Taken once for the whole table, so that every row is judged against the same limits.
  const ForecastThresholds limits = Thresholds();
  std::vector<PoolRow> out;
  out.reserve(pool == 3 ? table.size() : 64);
  for (const auto& [id, row] : table)
    if (Keeps(row, pool, limits)) out.push_back(row);
  return out;
}

void CZJLSChartWnd::SetPool(int pool) {
  if (!list_ || !kline_ || !intraday_) return;
  if (!list_->SetPool(pool)) return;
  const std::vector<PoolRow> rows = FilteredRows(pool);
  list_->SetRows(rows.data(), int(rows.size()), 1);
  ShowCurrent();
}

void CZJLSChartWnd::RebuildList() {
  if (!list_ || !kline_ || !intraday_) return;
  const std::vector<PoolRow> rows = FilteredRows(list_->GetPool());
  list_->SetRows(rows.data(), int(rows.size()), keepPosition_);
  ShowCurrent();
}

void CZJLSChartWnd::ShowCurrent() {
  IStockObject* stock = list_ ? list_->GetCurrentStock() : nullptr;
  // With no current stock, as in an empty list, the panes keep the stock they had. A pane already
  // showing the stock is not set again.
  if (stock) {
    if (kline_->GetStock() != stock) kline_->SetStock(stock);
    if (intraday_->GetStock() != stock) intraday_->SetStock(stock);
  }
  UpdateGauge();
}

void CZJLSChartWnd::SetFavouritesOnly(int flag) {
  if (!!flag == !!favouritesOnly_) return;
  favouritesOnly_ = flag ? 1 : 0;
  RebuildList();
}

void CZJLSChartWnd::BuildFavourites() {
  favourites_.clear();
  IStockGroups* groups = Flow().groups;
  if (!groups) return;
  // The codes lie packed in steps of 11 bytes, enough for ten characters such as SHHQ000001 and a
  // terminator. A null buffer adds nothing, and codes that match no stock are skipped.
  auto addCodes = [this](const char* codes, int n) {
    for (int i = 0; codes && i < n; ++i)
      if (IStockObject* s = FlowStockByMarketCode(codes + 11 * size_t(i))) favourites_.insert(s->GetStkID());
  };
  char* names = nullptr;
  const int plates = groups->GetPlateNames(&names);
  for (int p = 0; names && p < plates; ++p) {
    // A name may fill all 32 bytes without a terminator; the extra zero byte ends it.
    char name[33] = {};
    std::memcpy(name, names + 32 * size_t(p), 32);
    char* codes = nullptr;
    const int n = groups->GetPlateStocks(name, &codes);
    addCodes(codes, n);
    if (codes) groups->FreeBuffer2(reinterpret_cast<void**>(&codes));
  }
  // The names go back through FreeBuffer, the code lists through FreeBuffer2; the two must not be
  // mixed up.
  if (names) groups->FreeBuffer(reinterpret_cast<void**>(&names));
  char* codes = nullptr;
  const int n = groups->GetFavouriteStocks(&codes);
  addCodes(codes, n);
  if (codes) groups->FreeBuffer2(reinterpret_cast<void**>(&codes));
}

void CZJLSChartWnd::UpdateGauge() {
  if (!list_ || !gauge_) return;
  IStockObject* stock = list_->GetCurrentStock();
  if (!stock) return;
  // The gauge takes its figures from the live table, even while the list shows a past day.
  const auto it = rows_.live.find(stock->GetStkID());
  if (it == rows_.live.end()) return;
  const PoolRow& row = it->second;
  // Without a price or a previous close the gauge keeps its last values.
  if (row.price < 0.01f || row.previousClose < 0.01f) return;
  ISubscriptionCollector* collector = Flow().collector;
  const int range = collector && collector->HasDynamicData(stock->GetMarket(), 82) ? 100 : 50;
  const int limit = stock->GetZdfLimit();
  const float up = stock->GetLimitPrice(1), down = stock->GetLimitPrice(0);
  // The forecast is in thousandths: a price of 10 with a forecast of 50 gives 10.5. With limits of
  // 11 and 9 that is state 0; a forecast of 120 gives 11.2 and state 1, and -120 gives 8.8 and
  // state 2.
  const double m = row.price * (row.forecast15 * 0.001 + 1);
  const int state = m >= up && m > down ? 1 : m <= down ? 2 : 0;
  gauge_->SetValues(row.grade5, range, row.forecast15, limit, state);
}

// ---- pushes ----

int CZJLSChartWnd::ShownPool() { return list_ ? list_->GetPool() : 3; }
IStockObject* CZJLSChartWnd::FocusedStock() { return list_ ? list_->GetCurrentStock() : nullptr; }
// Called back during MergePush, like the other sink methods, so the list changes within the push
// itself.
void CZJLSChartWnd::RowChanged(const PoolRow& row) {
  if (list_) list_->UpdateRow(row);
}
void CZJLSChartWnd::FieldChanged(int field) {
  if (list_) list_->OnKindUpdated(field);
}

// Judges the given stocks again by the rule of the shown pool. The passing ones are handed over as
// rows, the others as stocks to remove, which spares a rebuild of the whole list.
void CZJLSChartWnd::MergeListed(const std::vector<uint32_t>& ids) {
  if (!list_) return;
  const ForecastThresholds limits = Thresholds();
  const int pool = list_->GetPool();
  std::vector<PoolRow> kept;
  std::vector<IStockObject*> dropped;
  for (uint32_t id : ids) {
    const auto it = rows_.live.find(id);
    if (it == rows_.live.end()) continue;
    if (Keeps(it->second, pool, limits))
      kept.push_back(it->second);
    else
      dropped.push_back(it->second.stock);
  }
  list_->MergeRows(kept.data(), int(kept.size()), dropped);
  UpdateGauge();
}

void CZJLSChartWnd::OnReceiverData(int kind, const RcvDataPacket* packet) {
  if (kind == DATAKIND_RESET) return Reset();
  if (!live_ || !packet) return;
  // The merge can change indexPrice_ through IndexPrice, so the limits are taken on both sides of
  // it.
  const ForecastThresholds before = Thresholds();
  rows_.MergePush(kind, packet, Flow().receiver, *this);
  const ForecastThresholds after = Thresholds();
  // A new index price may move the forecast lists' thresholds.
  if (list_ && list_->GetPool() != 3 && (before.up != after.up || before.down != after.down)) RebuildList();
}

void CZJLSChartWnd::Reset() {
  // The live rows move to the history table before BuildRows makes new ones. With live_ off,
  // pushes and subscriptions are ignored until Compute is called for today's date.
  if (live_) rows_.history = rows_.live;
  rows_.BuildRows(Flow().board, Flow().receiver, Flow().collector);
  BuildFavourites();
  live_ = false;
}

BOOL CZJLSChartWnd::SubscribeData(ISubscriptionCollector* c, int param) {
  if (!live_ || !c || !list_) return 0;
  if (IStockObject* current = list_->GetCurrentStock()) {
    c->AddStock(param, current, 8, 0);
    c->AddStock(param, current, 7, 0);
  }
  if (IStockObject* index = FlowStockByMarketCode(kIndexCode)) c->AddStock(param, index, 7, 0);
  for (uint32_t field : {123u, 161u})
    for (uint32_t key : {kShanghai, kShenzhen}) c->AddFlagged(param, key, field, 0);
  // The sort column is requested for both whole markets, since stocks outside the visible part
  // also affect the order. Fields 123 and 161 are already requested above, and -1 names no column.
  const int s = list_->GetSortKind();
  if (s != 123 && s != 161 && s != -1)
    for (uint32_t key : {kShanghai, kShenzhen}) c->AddFlagged(param, key, uint32_t(s), 0);
  std::vector<IStockObject*> visible;
  list_->GetVisibleStocks(&visible);
  if (!visible.empty()) {
    // A sort by 160 or 162 has already requested that field for both markets, so the matching
    // request for the visible stocks is left out.
    if (s != 160) c->AddStocks(param, int(visible.size()), visible.data(), 50, 0);
    if (s != 162) c->AddStocks(param, int(visible.size()), visible.data(), 55, 0);
  }
  for (uint32_t key : {kShanghai, kShenzhen}) c->AddKey(param, key, 0, 35, 0);
  c->AddKey(param, kBoards, 1, 35, 0);
  for (uint32_t kind : {48u, 32u})
    for (uint32_t key : {kShanghai, kShenzhen}) c->AddKey(param, key, 0, kind, 0);
  return 1;
}

// ---- the computation ----

uint32_t CZJLSChartWnd::PickerDate() const { return PickerDateOf(static_cast<CDateTimeCtrl*>(controls_[0])); }

void CZJLSChartWnd::Notify(UINT message, WPARAM wParam, LPARAM lParam, bool send) {
  if (!owner_ || !owner_->m_hWnd) return;
  // A sent message makes the worker wait until the view has handled it; with the chat linked it is
  // posted and the worker goes on.
  if (send && !ChatLinked())
    owner_->SendMessage(message, wParam, lParam);
  else
    owner_->PostMessage(message, wParam, lParam);
}

void CZJLSChartWnd::StopWorker(bool closing) {
  if (!workerStarted_) return;
  // Set before cancel_, so that a worker that sees the cancel on closing also finds closing_ set
  // and leaves out its last notification.
  if (closing) closing_ = 1;
  cancel_ = 1;
  CFundFlowPlugin* plugin = Flow().plugin;
  // Messages must keep flowing during the wait: the worker may be blocked in a SendMessage to this
  // thread, and a plain wait would deadlock. WorkerBusy covers the end of the worker's run, after
  // running_ has been cleared.
  wp::RunModalLoop([&] { return running_.load() != 0 || (plugin && plugin->WorkerBusy(kWorkerZJLSChart)); });
  workerStarted_ = false;
}

void CZJLSChartWnd::Compute(int userAction) {
  if (running_.load()) {
    // A click during a run is ignored, while a state load stops the run and starts over with its
    // own date.
    if (userAction) return;
    StopWorker(false);
  }
  keepPosition_ = userAction;
  const uint32_t date = PickerDate();
  const bool today = date == FlowTradeDate();
  // A past day already computed is not computed again; today's list is
  // built afresh from the live rows, whose prices came in meanwhile.
  if (!today && date == thresholdDate_) return;
  calculationDate_ = date;
  live_ = today;
  if (live_) {
    // The thresholds come before the list, whose filter reads them; live_ is already set because
    // SetDate depends on it.
    SetDate(date);
    RebuildList();
    return;
  }
  CFundFlowPlugin* plugin = Flow().plugin;
  if (!plugin) return;
  // The worker reads its own copy, made here: a reset rebuilds the live
  // rows on this thread while it runs.
  work_.clear();
  work_.reserve(rows_.live.size());
  for (const auto& [id, row] : rows_.live) work_.push_back(row);
  workDate_ = date;
  // The flags are set before the start. Set afterwards, running_ could overwrite the 0 of a worker
  // that had already finished and stay at 1.
  cancel_ = 0;
  closing_ = 0;
  running_ = 1;
  const HWND self = m_hWnd;
  const HWND view = owner_ ? owner_->m_hWnd : HWND(0);
  workerStarted_ = plugin->StartWorker(kWorkerZJLSChart, [this, self, view, plugin] {
    static const UINT state = Msg("ChangeCtrlState");
    static const UINT showHide = Msg("PorcessShowHide");
    static const UINT position = Msg("PorcessPos");
    static const UINT done = Msg("CalcDone");
    Notify(state, 0, 0, true);
    const int count = int(work_.size());
    ::PostMessage(view, showHide, 5, count);
    for (int i = 0; i < count && !cancel_.load(); ++i) {
      ::PostMessage(view, position, 0, i + 1);
      PoolRow& row = work_[size_t(i)];
      rows_.RecomputeRow(row, workDate_, plugin->GetDayKData(row.stock));
    }
    // Sent, not posted: the worker waits while the window's thread copies work_, so the pointer
    // stays valid and the history table changes on that thread only. A cancelled run sends nothing
    // and leaves the old history in place.
    if (!cancel_.load()) ::SendMessage(self, done, 0, reinterpret_cast<LPARAM>(&work_));
    while (!::PostMessage(view, showHide, 0, 0) && !cancel_.load()) ::Sleep(100);
    // Cleared before the last notification, so Running() is already false when the view handles
    // it.
    running_ = 0;
    if (!closing_.load()) Notify(state, 0, 1, true);
  });
  // If the start failed, the worker's body never runs to clear the flag.
  if (!workerStarted_) running_ = 0;
}

void CZJLSChartWnd::OnCalcDone(const std::vector<PoolRow>* rows) {
  if (closing_.load() || !rows) return;
  rows_.history.clear();
  for (const PoolRow& r : *rows)
    if (r.stock) rows_.history[r.stock->GetStkID()] = r;
  // Loading the thresholds also records the date as computed, which makes Compute skip it next
  // time. A cancelled run never gets here, so its date can be computed again.
  SetDate(calculationDate_);
  RebuildList();
  keepPosition_ = 1;
}

void CZJLSChartWnd::RefreshColors() {
  if (list_) list_->OnThemeChanged(0);
}

LRESULT CZJLSChartWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered message numbers are known only at run time, so they are compared one by one instead
  // of in a switch.
  static const UINT calcDone = Msg("CalcDone");
  static const UINT selection = Msg("SelStkChanged");
  static const UINT boards = Msg("STKUI_BOARD_STK_CHANGED");
  if (message == calcDone) {
    OnCalcDone(reinterpret_cast<const std::vector<PoolRow>*>(lParam));
    return 0;
  }
  if (message == selection) {
    if (list_ && kline_ && intraday_) ShowCurrent();
    return 0;
  }
  if (message == boards) {
    BuildFavourites();
    RebuildList();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- state ----

int CZJLSChartWnd::SaveState(BYTE* buffer, int size) {
  if (!list_ || !kline_ || !intraday_ || !buffer) return -1;
  int at = 0;
  const uint32_t hidden = chartsHidden_ ? 1 : 0;
  // Any item that does not fit fails the whole save, so a caller never gets the length of a
  // partial record.
  if (!TlvPut(buffer, 0xFF, 4, &split1_, size, &at) || !TlvPut(buffer, 0xFE, 4, &split2_, size, &at) ||
      !TlvPut(buffer, 0xFD, 4, &hidden, size, &at))
    return -1;
  if (IStockObject* current = list_->GetCurrentStock()) {
    const char* code = current->GetStockMarketCode();
    if (code && !TlvPut(buffer, 0xFC, std::strlen(code), code, size, &at)) return -1;
  }
  // Each child writes straight into the remaining space after its 3-byte head.
  if (!PutChildState(buffer, size, &at, 0xFB, [&](BYTE* b, int n) { return list_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFA, [&](BYTE* b, int n) { return kline_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xF9, [&](BYTE* b, int n) { return intraday_->SaveState(b, n); }))
    return -1;
  return at;
}

BOOL CZJLSChartWnd::LoadState(const BYTE* data, int size, BOOL apply) {
  if (!list_ || !kline_ || !intraday_) return 0;
  // An empty record is valid and leaves everything as it is.
  if (size == 0) return 1;
  if (!data || size < 0) return 0;
  // Values are collected in locals that start from the present state, so an item missing from the
  // record keeps its current value and a refused record changes no divider.
  float s1 = split1_, s2 = split2_;
  int hidden = chartsHidden_ ? 1 : 0;
  const uint8_t *listState = nullptr, *klineState = nullptr, *intradayState = nullptr;
  int listLength = 0, klineLength = 0, intradayLength = 0;
  const bool ok = TlvWalk(data, size, [&](uint8_t tag, const uint8_t* value, int length) {
    switch (tag) {
      case 0xFF:
      case 0xFE: {
        if (length != 4) return false;
        return SplitValue(value, tag == 0xFF ? &s1 : &s2);
      }
      case 0xFD:
        if (length != 4) return false;
        hidden = quill::LoadU32LE(value) != 0;
        return true;
      case 0xFB:
        listState = value, listLength = length;
        // A trial load with apply at 0: each child checks its part before anything is applied. The
        // pointer kept above serves the real load further down.
        return list_->LoadState(value, length, 0) != 0;
      case 0xFA:
        klineState = value, klineLength = length;
        return kline_->LoadState(value, length, 0) != 0;
      case 0xF9:
        intradayState = value, intradayLength = length;
        return intraday_->LoadState(value, length, 0) != 0;
      // Tags without a case here, 0xFC among them, are passed over and do not make the record
      // fail.
      default:
        return true;
    }
  });
  // Compared only after the walk, as the two splits may come in either order or singly. A record
  // holding just a first split of 0.8 is refused while the second stands at 0.75.
  if (!ok || s1 >= s2) return 0;
  if (!apply) return 1;
  split1_ = s1;
  split2_ = s2;
  // ToggleCharts does its own layout, so the panes are placed once in either case.
  if (bool(hidden) != chartsHidden_)
    ToggleCharts();
  else
    Layout();
  if (listState && !list_->LoadState(listState, listLength, 1)) return 0;
  if (klineState && !kline_->LoadState(klineState, klineLength, 1)) return 0;
  if (intradayState && !intraday_->LoadState(intradayState, intradayLength, 1)) return 0;
  return 1;
}
