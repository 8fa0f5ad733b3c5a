/*
 * Turns a day's scan and the live pushes into the rows of the three pools. A worker scans one date
 * into a local vector, OnCalcDone copies it into records_ on the window's side, and FillPools
 * sorts the copy by tab and view. Pushes go into live_ first and reach the rows only while the
 * shown result is of the trade date. Calculate, SelectTab and StepDay refuse to act while a worker
 * runs, which keeps the records and the chosen date steady under it. BuildLists has to come before
 * the first calculation, because the scan takes its stocks, indices and board cache from there.
 */
#include "jl_pool_view.h"

#include <algorithm>

#include "fund_flow_plugin.h"
#include "jl_pool_wnd.h"
#include "pool_list_base.h"
#include "pool_tool_parts.h"
#include "push_records.h"
#include "resources.h"
#include "profile.h"
#include "tech/tech_parameters.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "tool_state.h"

namespace {

const FlowToolSpec kSpec{"JLPool", "化龙池", 0xF9, 1001, kSlotJLPool, kWorkerJLPool, nullptr};
constexpr const char* kTitle = "操盘精灵监控";
constexpr const char* kNotice = "温馨提示：为了数据计算的正确性，提示您接收历史数据并保持数据的完整性";
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;

}  // namespace

FlowToolMaker JLPoolViewMakers() { return FlowToolMakersOf<CJLPoolView>(); }

CJLPoolView::CJLPoolView() : CFlowToolWnd(kSpec) {}

// The worker reaches live_, boards_ and the stock lists through this object, so it is stopped
// here, before those members are destroyed. The base destructor would run after them, too late.
CJLPoolView::~CJLPoolView() { StopWorker(true); }

// The scan and the live values both take their weights from here, so a row reads the same whether
// the worker or a push filled it.
const float* CJLPoolView::Weights() const { return AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights; }

// Gives null when the plugin or the stock is missing. The board cache, the worker and LiveRecord
// share this lookup.
IKDataObject* CJLPoolView::DayK(IStockObject* stock) const {
  CFundFlowPlugin* plugin = Flow().plugin;
  return plugin && stock ? plugin->GetDayKData(stock) : nullptr;
}

// Judges by the date of the result on show, not by the picker: stepping the picker back leaves
// pushes flowing into the rows until a calculation for the other date arrives. resultDate_ starts
// at 0, so before the first result pushes feed live_ alone.
bool CJLPoolView::ShowsToday() const { return resultDate_ >= FlowTradeDate(); }

int CJLPoolView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // The static initialiser runs once per process however many of these windows open. It has to
  // precede the LoadIcon calls, which ask for the same two ids.
  static const bool icons = [] {
    wp::ui::RegisterImage(FlowModule(), kPrevDayIcon, ":/flowplug/day_prev.xpm");
    wp::ui::RegisterImage(FlowModule(), kNextDayIcon, ":/flowplug/day_next.xpm");
    return true;
  }();
  (void)icons;
  prevIcon_ = LoadIcon(FlowModule(), MAKEINTRESOURCE(kPrevDayIcon));
  nextIcon_ = LoadIcon(FlowModule(), MAKEINTRESOURCE(kNextDayIcon));
  CFont* font = PoolListFont();
  const CRect none(0, 0, 0, 0);
  combo_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST, none, this,
                kComboId);
  // The view constant travels as item data, so the handlers read the view from the entry and do
  // not depend on its position in the list.
  combo_.SetItemData(combo_.AddString("出击池"), kSignalView);
  combo_.SetItemData(combo_.AddString("持仓池"), kHoldingView);
  combo_.SetCurSel(0);
  picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, 4);
  calc_.Create("计算", kButton, none, this, 2);
  // Created without WS_VISIBLE: OnProgressShowHide shows it together with the progress bar.
  cancelButton_.Create("取消", WS_CHILD | BS_PUSHBUTTON, none, this, 3);
  progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, 5);
  for (CWnd* w : {static_cast<CWnd*>(&combo_), static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&calc_),
                  static_cast<CWnd*>(&cancelButton_), static_cast<CWnd*>(&progress_)})
    if (w->m_hWnd) w->SetFont(font, FALSE);
  SetPickerDate(FlowTradeDate());
  pool_ = std::make_unique<CJLPoolWnd>();
  if (!pool_->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 1, 1),
                       this, 1)) {
    // A window that did come into being is destroyed before its object is freed. Returning -1 then
    // makes the creation of this window fail too.
    if (pool_->m_hWnd) pool_->DestroyWindow();
    pool_.reset();
    return -1;
  }
  RegisterReceiver();
  tab_ = kTabAll;
  BuildLists();
  // Prime comes first so that live_ already holds the stored packets when the worker starts to
  // read it. A hidden instance neither calculates nor subscribes.
  if (!IsHiddenInstance()) {
    Prime();
    Calculate();
  }
  SetTimer(kTimer, 30000);
  return 0;
}

// Collects the stocks to scan, the industry indices and the favourites. Codes and names arrive as
// buffers of fixed-size slots; a code that the receiver cannot resolve is dropped.
void CJLPoolView::BuildLists() {
  IStkReceiver* receiver = Flow().receiver;
  IBoardData* board = Flow().board;
  boards_ = std::make_unique<CBoardInfoCache>(board, receiver, [this](IStockObject* s) { return DayK(s); });
  if (board) {
    char* codes = nullptr;
    const int n = board->GetCodesOfTypes(&codes);
    // The buffer belongs to the board, so EachSlot is handed the board's own release call. Codes
    // go back through FreeBuffer2, the names below through FreeBuffer.
    EachSlot(codes, n, kCodeSlot, [board](void** p) { board->FreeBuffer2(p); }, [&](const std::string& code) {
      if (IStockObject* s = LookupStockByCode(receiver, code.c_str())) stocks_.push_back(s);
    });
    char* names = nullptr;
    const int m = board->GetBoardNames(&names);
    EachSlot(names, m, kNameSlot, [board](void** p) { board->FreeBuffer(p); }, [&](const std::string& name) {
      char code[kCodeSlot] = {};
      if (!board->GetBoardIndexByBoardName(name.c_str(), code)) return;
      // Ends the string by force before it is looked up, in case the call filled the whole slot.
      code[kCodeSlot - 1] = 0;
      // The insert into indexSet_ doubles as the duplicate test: two names that lead to the same
      // index give one entry in indices_, so it is scanned once.
      if (IStockObject* s = LookupStockByCode(receiver, code); s && indexSet_.insert(s).second) indices_.push_back(s);
    });
  }
  if (IStockGroups* groups = Flow().groups) {
    char* codes = nullptr;
    const int n = groups->GetFavouriteStocks(&codes);
    EachSlot(codes, n, kCodeSlot, [groups](void** p) { groups->FreeBuffer2(p); }, [&](const std::string& code) {
      if (IStockObject* s = LookupStockByCode(receiver, code.c_str())) favourites_.insert(s);
    });
  }
}

void CJLPoolView::Prime() {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return;
  // Replays what the receiver already holds as if it had just been pushed: two fields for three
  // tags, so up to six packets of kind 24. The fields are the ones SubscribeData asks for; without
  // this the window would wait for the next push.
  for (int field : {123, 127})
    for (uint32_t tag : {kFlowTagBARD, kFlowTagSHHQ, kFlowTagSZHQ})
      if (void* packet = receiver->LookupHistoryKey(field, int(tag))) OnReceiverData(24, static_cast<RcvDataPacket*>(packet));
}

uint32_t CJLPoolView::PickerDate() const { return PickerDateOf(picker_); }

void CJLPoolView::SetPickerDate(uint32_t date) { SetPickerDateOf(picker_, date); }

// Moves the picker and nothing else; the new day is calculated when the user presses 计算.
void CJLPoolView::StepDay(int days) {
  if (IsRunning()) return;
  SetPickerDate(AddDays(PickerDate(), days));
}

void CJLPoolView::Calculate() {
  if (IsRunning()) return;
  // A cancel left over from the previous run would end the new scan at once. The flag and
  // calcDate_ are set before the worker starts, since it reads both.
  cancel_ = 0;
  calcDate_ = PickerDate();
  if (StartWorker()) ++calculations_;
}

// ---- the worker ----

void CJLPoolView::RunWorker() {
  // Runs on the worker. The date is taken once at the start, so the scan and the result it reports
  // agree on it.
  const uint32_t date = calcDate_;
  const uint32_t trade = FlowTradeDate();
  // The cache is wanted for a holdings scan of the trade date or later, not for past days or the
  // signal view.
  if (date >= trade && view_ == kHoldingView) live_.EnableCache();
  JLScanHost host;
  host.stocks = stocks_;
  host.indices = indices_;
  host.favourites = &favourites_;
  host.dayK = [this](IStockObject* s) { return DayK(s); };
  host.weights = Weights();
  host.boards = boards_.get();
  host.live = &live_;
  host.tradeDate = trade;
  // Progress is posted to the window instead of touching the controls from the worker.
  host.showProgress = [this](int range) { PostProgressShowHide(SW_SHOW, range); };
  host.progress = [this](int position) { PostProgressPos(position); };
  // The scan gets the flag's address, so the 取消 button can stop it midway by setting it to 1.
  host.cancel = &cancel_;
  std::vector<InfoSignalRecord> result;
  // The vector lives on this stack, so the receiver has to copy it before the send returns, as
  // OnCalcDone does. When the scan reports failure nothing is sent, and the old records and their
  // date stay on show.
  if (ScanSignals(host, date, &result)) SendCalcDone(WPARAM(date), reinterpret_cast<LPARAM>(&result));
  // Reached after a failed or cancelled scan as well; otherwise the progress bar would stay up.
  PostProgressHideRetrying();
}

LRESULT CJLPoolView::OnCalcDone(WPARAM wParam, LPARAM lParam) {
  resultDate_ = uint32_t(wParam);
  const auto* result = reinterpret_cast<const std::vector<InfoSignalRecord>*>(lParam);
  records_ = result ? *result : std::vector<InfoSignalRecord>{};
  recordIndex_.clear();
  // The index has to be rebuilt together with records_, because OnPositions writes rows through
  // it. If a stock came twice, the later position would win.
  for (size_t i = 0; i < records_.size(); ++i) recordIndex_[records_[i].stock] = i;
  if (ShowsToday()) {
    // The scan's quotes may have aged while it ran, so for the trade date they are overwritten
    // from live_ before the pools are filled. A stock without a live state is passed on as null.
    KillTimer(kTimer);
    const float* weights = Weights();
    for (InfoSignalRecord& r : records_) {
      JLStockState state;
      const bool has = live_.StateOf(r.stock, &state);
      r.price = LiveValue(has ? &state : nullptr, r.stock, 1, weights);
      r.changePercent = LiveValue(has ? &state : nullptr, r.stock, 2, weights);
      r.supplyDemand = LiveValue(has ? &state : nullptr, r.stock, 3, weights);
      r.mainFunds = LiveValue(has ? &state : nullptr, r.stock, 4, weights);
      JLStockState board;
      if (r.industry && live_.StateOf(r.industry, &board)) r.industryCurrent = board.price;
    }
    // The first refresh after a new result comes after 15 seconds; OnTimer then goes back to 30.
    SetTimer(kTimer, 15000);
  }
  FillPools();
  return 1;
}

bool CJLPoolView::PassesTab(const InfoSignalRecord& r) const {
  // Group 4 marks an index, 2 a favourite and 1 the other stocks. A favourite thus appears under
  // 全景 and 自选股, an index under 行业 alone.
  switch (tab_) {
    case kTabAll: return r.group != 4;
    case kTabIndustry: return r.group == 4;
    case kTabFavourite: return r.group == 2;
    default: return true;
  }
}

bool CJLPoolView::PassesView(const InfoSignalRecord& r) const {
  // Tells whether a record belongs to at least one pool of the view. 0xFC takes bits 2 to 7 and
  // 0x0E bits 1 to 3: holdingFlags of 0x04 passes, 0x01 does not.
  return view_ == kSignalView ? (r.signalFlags & 0xFC) != 0 : (r.holdingFlags & 0x0E) != 0;
}

void CJLPoolView::FillPools() {
  if (!pool_) return;
  std::vector<InfoSignalRecord> sets[3];
  // A record may enter several pools, since each one tests its own bits. Empty sets are passed on
  // as well, so rows of the previous tab or view do not linger.
  for (const InfoSignalRecord& r : records_) {
    if (!PassesTab(r)) continue;
    for (int h = 0; h < 3; ++h) {
      const bool in = view_ == kSignalView ? (r.signalFlags & (TurnRedCode(h) | TurnGreenCode(h))) != 0
                                           : (r.holdingFlags & HoldingBit(h)) != 0;
      if (in) sets[h].push_back(r);
    }
  }
  pool_->SetRows(sets[0], sets[1], sets[2]);
}

// ---- pushes ----

InfoSignalRecord CJLPoolView::LiveRecord(IStockObject* stock, const JLStockState& state) {
  InfoSignalRecord r{};
  r.stock = stock;
  const bool isIndex = indexSet_.count(stock) != 0;
  // The signal is worked out anew from the pushed state and the day K-line, without waiting for
  // the worker.
  SetSignalState(&r, live_.SignalOf(state, FlowTradeDate(), DayK(stock)));
  const float* weights = Weights();
  r.price = LiveValue(&state, stock, 1, weights);
  r.changePercent = LiveValue(&state, stock, 2, weights);
  // An index is its own board: its row keeps its industry link.
  const CBoardInfoCache::Info info = boards_ ? boards_->Of(stock, resultDate_, isIndex) : CBoardInfoCache::Info{};
  r.industry = info.index;
  r.industryTarget = info.valuation;
  JLStockState board;
  if (info.index && live_.StateOf(info.index, &board)) r.industryCurrent = board.price;
  // The index test comes first, so an index among the favourites still counts as group 4, which is
  // what PassesTab relies on.
  r.group = isIndex ? 4 : favourites_.count(stock) ? 2 : 1;
  return r;
}

void CJLPoolView::OnPositions(const RcvDataPacket* packet) {
  // Applied before the date check, so live_ stays current while a past day is on show.
  const std::vector<JLStockState> changed = live_.ApplyPositions(packet, Flow().receiver);
  if (!ShowsToday() || changed.empty()) return;
  std::vector<InfoSignalRecord> shown;
  for (const JLStockState& state : changed) {
    // A market's pushes hold its indexes and all its boards; of these the
    // pools show the industry boards' indices alone.
    if (state.stock->IsIndex() && !indexSet_.count(state.stock)) continue;
    const InfoSignalRecord r = LiveRecord(state.stock, state);
    // Records are replaced in place or appended, not removed, which keeps the stored positions
    // valid. With 10 records a new stock gets position 10, noted before the push_back makes that
    // true.
    if (const auto it = recordIndex_.find(state.stock); it != recordIndex_.end()) {
      records_[it->second] = r;
    } else {
      recordIndex_[state.stock] = records_.size();
      records_.push_back(r);
    }
    // A record that fails the filters is still kept in records_, so a later change of tab or view
    // finds it.
    if (PassesTab(r) && PassesView(r)) shown.push_back(r);
  }
  if (pool_ && !shown.empty()) pool_->UpsertSignals(shown);
}

void CJLPoolView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  IStkReceiver* receiver = Flow().receiver;
  // Kinds 35, 48 and 32 go to the pools at once. Kind 24 just raises pushFlag_, and OnTimer passes
  // the gathered changes on in one go.
  switch (kind) {
    case 35:
      OnPositions(packet);
      break;
    case 24:
      if (live_.ApplyServerSort(packet, receiver)) pushFlag_ = true;
      break;
    case 48: {
      StockMap<float> values;
      // live_ takes the packet whatever day is shown; the date check below holds back the display
      // alone.
      live_.ApplyFundActions(packet, receiver, Weights(), &values);
      if (ShowsToday() && pool_ && !values.empty()) pool_->UpdateQuotes(values, 3);
      break;
    }
    case 32: {
      StockMap<float> values;
      live_.ApplyFundFlows(packet, receiver, &values);
      if (ShowsToday() && pool_ && !values.empty()) pool_->UpdateQuotes(values, 4);
      break;
    }
    default:
      break;
  }
}

void CJLPoolView::OnTimer(UINT_PTR id) {
  if (id != kTimer) return CFlowToolWnd::OnTimer(id);
  // Stopped first and set again at the end, so the 30 seconds count from the end of the refresh.
  // This also ends the shorter period set by OnCalcDone.
  KillTimer(kTimer);
  // While a past day is shown or a worker runs the flag stays up, so the pending changes are
  // delivered by a later tick.
  if (pushFlag_ && ShowsToday() && !IsRunning()) {
    StockMap<float> changes, prices;
    live_.PriceMaps(&changes, &prices);
    if (pool_) {
      pool_->UpdateQuotes(changes, 1);
      pool_->UpdateQuotes(prices, 2);
    }
    pushFlag_ = false;
  }
  SetTimer(kTimer, 30000);
}

// ---- controls ----

BOOL CJLPoolView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == 2 && code == BN_CLICKED) {
    Calculate();
    return TRUE;
  }
  if (id == 3 && code == BN_CLICKED) {
    // Pressing 取消 raises the flag and returns; the worker ends by itself once the scan sees it.
    cancel_ = 1;
    return TRUE;
  }
  if (id == kComboId && code == CBN_SELCHANGE) {
    const int sel = combo_.GetCurSel();
    if (sel >= 0) SelectView(int(combo_.GetItemData(sel)));
    return TRUE;
  }
  return CFlowToolWnd::OnCommand(wParam, lParam);
}

void CJLPoolView::SelectView(int view) {
  view_ = view;
  // The view can also be set from code, so the combo box is brought into line. In Win32 SetCurSel
  // sends no CBN_SELCHANGE, so this does not call back into here.
  for (int i = 0; i < combo_.GetCount(); ++i)
    if (int(combo_.GetItemData(i)) == view && combo_.GetCurSel() != i) combo_.SetCurSel(i);
  if (pool_) pool_->SetMode(view);
  // The records of a past day carry the flags of both views, so filtering them again is enough.
  // For the trade date a new scan is started.
  if (resultDate_ < FlowTradeDate()) {
    FillPools();
  } else {
    Calculate();
  }
}

void CJLPoolView::SelectTab(int tab) {
  if (tab == tab_ || IsRunning()) return;
  // Has to run before tab_ changes: the old and the new tab are the two that need painting.
  for (const Tab& t : tabs_)
    if (t.id == tab || t.id == tab_) InvalidateRect(&t.rect, TRUE);
  tab_ = tab;
  FillPools();
}

void CJLPoolView::OnLButtonDown(UINT flags, CPoint point) {
  // The tabs and day arrows are painted, not child windows, so clicks are tested against the
  // rectangles PlaceControls last set.
  if (::PtInRect(&nextRect_, point)) return StepDay(1);
  if (::PtInRect(&prevRect_, point)) return StepDay(-1);
  for (const Tab& t : tabs_)
    if (::PtInRect(&t.rect, point)) return SelectTab(t.id);
  CFlowToolWnd::OnLButtonDown(flags, point);
}

void CJLPoolView::OnCtrlState(bool enabled) {
  for (CWnd* w : {static_cast<CWnd*>(&combo_), static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&calc_)})
    if (w->m_hWnd) w->EnableWindow(enabled);
  if (cancelButton_.m_hWnd) cancelButton_.EnableWindow(!enabled);
}

void CJLPoolView::OnProgressShowHide(int show, int upper) {
  ShowToolProgress(progress_, show, upper);
  if (cancelButton_.m_hWnd) cancelButton_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CJLPoolView::OnProgressPos(int position) { SetToolProgress(progress_, position); }

// ---- layout and painting ----

void CJLPoolView::OnSize(UINT type, int cx, int cy) {
  CFlowToolWnd::OnSize(type, cx, cy);
  CRect c;
  GetClientRect(&c);
  // The header takes 31 pixels and the pools the rest. In a client area 20 pixels high the height
  // would be -11, hence the floor of 0.
  if (pool_ && pool_->m_hWnd) pool_->MoveWindow(c.left, c.top + 31, c.Width(), std::max(0, c.Height() - 31), TRUE);
  if (combo_.m_hWnd) combo_.MoveWindow(c.left + 130, c.top + 4, 100, 100, TRUE);
  CClientDC dc(this);
  PlaceControls(&dc);
}

void CJLPoolView::PlaceControls(CDC* dc) {
  CRect c;
  GetClientRect(&c);
  CFont* old = dc->SelectObject(PoolListFont());
  // One text sets the width of the three tabs. If it measures 48, a tab is 58 wide: the tabs start
  // at 235, 303 and 371, the picker at 439 and 计算 at 586.
  const int tabWidth = dc->GetTextExtent(CString("日期选择")).cx + 10;
  int x = c.left + 235;
  for (Tab& t : tabs_) {
    t.rect = CRect(x, c.top + 4, x + tabWidth, c.top + 28);
    x += tabWidth + 10;
  }
  // The controls move without a repaint because this also runs from inside OnPaint.
  if (picker_.m_hWnd) picker_.MoveWindow(x, c.top + 4, 100, 21, FALSE);
  x += 100 + 5;
  prevRect_ = CRect(x, c.top + 6, x + 16, c.top + 22);
  x += 16 + 5;
  nextRect_ = CRect(x, c.top + 6, x + 16, c.top + 22);
  x += 16 + 5;
  if (calc_.m_hWnd) calc_.MoveWindow(x, c.top + 4, 60, 21, FALSE);
  x += 60 + 5;
  if (cancelButton_.m_hWnd) cancelButton_.MoveWindow(x, c.top + 4, 60, 21, FALSE);
  x += 60 + 4;
  if (progress_.m_hWnd) progress_.MoveWindow(x, c.top + 6, 160, 17, FALSE);
  x += 160 + 4;
  // In a narrow window the right edge falls left of x; OnPaint checks for that before drawing the
  // notice.
  noticeRect_ = CRect(x, c.top, c.right, c.top + 30);
  // The old font goes back because the caller goes on using the DC.
  dc->SelectObject(old);
}

void CJLPoolView::OnPaint() {
  CPoolToolPaint paint(this);
  CPaintDC& dc = paint.dc;
  const CRect& c = paint.client;
  // Placed again before drawing, so the painted tabs and arrows match the rectangles that clicks
  // are tested against.
  PlaceControls(&dc);
  CRect title(c.left, c.top, c.left + 120, c.top + 29);
  dc.SetTextColor(PoolColour(14));
  dc.DrawText(kTitle, &title, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  dc.MoveTo(c.left + 120, c.top);
  dc.LineTo(c.left + 120, c.top + 30);
  for (const Tab& t : tabs_) DrawToolTab(dc, t.rect, t.id, t.id == tab_);
  if (prevIcon_) dc.DrawIcon(prevRect_.left, prevRect_.top, prevIcon_);
  if (nextIcon_) dc.DrawIcon(nextRect_.left, nextRect_.top, nextIcon_);
  if (noticeRect_.right > noticeRect_.left) {
    dc.SetTextColor(PoolColour(kColourHighlight));
    RECT r = noticeRect_;
    dc.DrawText(kNotice, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

void CJLPoolView::RefreshColors() {
  if (pool_) pool_->RefreshColors();
  CFlowToolWnd::RefreshColors();
}

// ---- subscriptions and state ----

BOOL CJLPoolView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  // The same fields and tags that Prime replays; the keys below bring the kinds 35, 48 and 32 that
  // OnReceiverData handles.
  for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ, kFlowTagBARD}) {
    collector->AddFlagged(param, tag, 123, 0);
    collector->AddFlagged(param, tag, 127, 0);
  }
  collector->AddKey(param, kFlowTagSHHQ, 0, 35, 0);
  collector->AddKey(param, kFlowTagSZHQ, 0, 35, 0);
  collector->AddKey(param, kFlowTagBARD, 1, 35, 0);
  for (uint32_t kind : {48u, 32u}) {
    collector->AddKey(param, kFlowTagSHHQ, 0, kind, 0);
    collector->AddKey(param, kFlowTagSZHQ, 0, kind, 0);
  }
  return 1;
}

int CJLPoolView::SaveState(BYTE* buffer, int size) {
  int pos = 0;
  // The order of the tags is part of the format, as LoadState reads them in the same order. The
  // date is that of the last calculation, so a day picked but not calculated is not saved.
  if (!PutInt32Item(buffer, size, &pos, 0xFF, int32_t(calcDate_)) ||
      !PutInt32Item(buffer, size, &pos, 0xFE, view_) || !PutInt32Item(buffer, size, &pos, 0xFD, tab_))
    return -1;
  if (!PutChildState(buffer, size, &pos, 0xFC, [this](BYTE* b, int n) { return pool_ ? pool_->SaveState(b, n) : -1; }))
    return -1;
  return pos;
}

BOOL CJLPoolView::LoadState(const BYTE* state, int length, BOOL apply) {
  int pos = 0;
  int32_t date = 0, view = 0, tab = 0;
  if (!GetInt32Item(state, length, &pos, 0xFF, &date) || !GetInt32Item(state, length, &pos, 0xFE, &view) ||
      !GetInt32Item(state, length, &pos, 0xFD, &tab))
    return FALSE;
  // The pool window checks or restores its part first, and a failure there returns before this
  // window's own date, tab and view change. Other tags are skipped.
  const bool children = WalkChildStates(state, length, pos, [&](uint8_t tag, const BYTE* value, int n) -> bool {
    return tag != 0xFC || (pool_ && pool_->LoadState(value, n, apply));
  });
  if (!children) return FALSE;
  if (!apply) return TRUE;
  const bool dateChanged = PickerDate() != uint32_t(date);
  if (dateChanged) SetPickerDate(uint32_t(date));
  const int sel = combo_.m_hWnd ? combo_.GetCurSel() : -1;
  const bool viewChanged = sel >= 0 && int(combo_.GetItemData(sel)) != view;
  // SelectTab and Calculate do nothing while a worker runs, so a running one is stopped when the
  // restored date or view calls for a new calculation.
  if (dateChanged || viewChanged) StopWorker(false);
  if (tab == kTabAll || tab == kTabIndustry || tab == kTabFavourite) SelectTab(tab);
  if (view != view_ && (view == kSignalView || view == kHoldingView)) {
    // Set directly and not through SelectView, which would start its own refill or calculation;
    // the one below covers a changed date and view together.
    view_ = view;
    for (int i = 0; i < combo_.GetCount(); ++i)
      if (int(combo_.GetItemData(i)) == view) combo_.SetCurSel(i);
    if (pool_) pool_->SetMode(view);
  }
  if ((dateChanged || viewChanged) && !IsHiddenInstance()) Calculate();
  return TRUE;
}
