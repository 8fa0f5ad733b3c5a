/*
 * Runs a two-tab tool window that shows leading boards and stocks, either for a past day or live
 * for today. For a past day a worker scans and hands its row vectors to OnCalcDone; for today
 * OnCalcDone collects the rows from table_, which OnReceiverData updates from pushed packets and
 * from which the timer refreshes the lists when a change is still pending. Filling a list shows
 * its current row, which leads through ShowItem to the chart panes and, for a board, to the member
 * list. SelectTab and Calculate do nothing while a worker runs.
 */
#include "dragon_pool_view.h"

#include <algorithm>

#include "dragon_top_list.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "pattern_dlgs.h"
#include "pattern_file.h"
#include "pool_list_base.h"
#include "pool_tool_parts.h"
#include "profile.h"
#include "push_records.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "tech/tech_parameters.h"
#include "text_codec.h"
#include "tool_state.h"

namespace {

const FlowToolSpec kSpec{"DragonPool", "化龙池", 0xFA, 1001, kSlotDragonPool, kWorkerDragonPool, nullptr};
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;
constexpr UINT kListA = 21, kListB = 20, kListC = 24, kBoardPane = 23, kStockPane = 22;
constexpr UINT kEditorId = 9, kPatternCalcId = 10, kPatternComboId = 11;

// RegisterWindowMessage gives the number for this string only at run time, so it is kept in a
// static and compared in WindowProc instead of being a case label.
UINT EditDoneMessage() {
  static const UINT message = RegisterWindowMessage("EditDone");
  return message;
}

}  // namespace

FlowToolMaker DragonPoolViewMakers() { return FlowToolMakersOf<CDragonPoolView>(); }

CDragonPoolView::CDragonPoolView() : CFlowToolWnd(kSpec) {}

CDragonPoolView::~CDragonPoolView() {
  // The worker reads this object's members and posts progress to its window, so it is stopped
  // before the children and members go.
  StopWorker(true);
  DestroyChildren();
}

// Each window is destroyed before its object is freed. The pointers end up null, so a second call
// finds nothing to do; a failed OnCreate and the destructor both come here.
void CDragonPoolView::DestroyChildren() {
  for (auto* l : {&listB_, &listC_, &listA_}) {
    if (*l && (*l)->m_hWnd) (*l)->DestroyWindow();
    l->reset();
  }
  for (auto* p : {&boardPane_, &stockPane_}) {
    if (*p && (*p)->m_hWnd) (*p)->DestroyWindow();
    p->reset();
  }
}

const float* CDragonPoolView::Weights() const { return AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights; }

// The stock list that belongs to the current tab. It is null until OnCreate has made the lists, so
// callers test it.
CDragonTopList* CDragonPoolView::StockList() const { return tab_ == kOversoldTab ? listC_.get() : listB_.get(); }

// Makes the children first and selects a tab afterwards, since SelectTab and Layout act on windows
// that must exist by then. A list or pane that cannot be created ends in fail, whose -1 makes the
// creation of the whole window fail.
int CDragonPoolView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // A placeholder size; Layout gives the lists and panes their real places.
  const CRect none(0, 0, 1, 1);
  auto fail = [this] {
    DestroyChildren();
    return -1;
  };
  listA_ = std::make_unique<CDragonTopList>(this, CDragonTopList::kBoardList, 0, 0);
  listB_ = std::make_unique<CDragonTopList>(this, CDragonTopList::kStockList, 1, 0);
  listC_ = std::make_unique<CDragonTopList>(this, CDragonTopList::kStockList, 0, 1);
  const std::pair<CDragonTopList*, UINT> lists[] = {{listA_.get(), kListA}, {listB_.get(), kListB}, {listC_.get(), kListC}};
  for (const auto& [list, id] : lists)
    if (!list->CreateEx(0, nullptr, "", kListStyle, none, this, id)) return fail();
  CFont* font = PoolListFont();
  const CRect empty(0, 0, 0, 0);
  calc_.Create("计算", kButton, empty, this, 2);
  cancelButton_.Create("取消", kButton, empty, this, 3);
  panesButton_.Create(panesHidden_ ? "显示K线" : "隐藏K线", kButton, empty, this, 12);
  download_.Create("盘后数据接收", kButton, empty, this, 1);
  picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, 4);
  progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, empty, this, 5);
  patternCombo_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST | CBS_SORT, empty, this,
                       kPatternComboId);
  editor_.Create("定式编辑器", kButton, empty, this, kEditorId);
  patternCalc_.Create("计算", kButton, empty, this, kPatternCalcId);
  // A control without a handle is passed over here; unlike a missing list or pane it does not end
  // the creation.
  for (CWnd* w : {static_cast<CWnd*>(&calc_), static_cast<CWnd*>(&cancelButton_), static_cast<CWnd*>(&panesButton_),
                  static_cast<CWnd*>(&download_), static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&progress_),
                  static_cast<CWnd*>(&patternCombo_), static_cast<CWnd*>(&editor_), static_cast<CWnd*>(&patternCalc_)})
    if (w->m_hWnd) w->SetFont(font, FALSE);
  FillPatternCombo();
  boardPane_ = std::make_unique<CKLinePaneWnd>(this, "DragonBoard_KLINE", 1);
  stockPane_ = std::make_unique<CKLinePaneWnd>(this, "DragonStk_KLINE", 1);
  if (!boardPane_->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kBoardPane) ||
      !stockPane_->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kStockPane))
    return fail();
  boardPane_->SetChartMode(1);
  stockPane_->SetChartMode(1);
  // A code that the lookup does not find leaves the pane without a first stock.
  if (IStockObject* s = FlowStockByMarketCode("BARDZ01011")) boardPane_->SetStock(s);
  if (IStockObject* s = FlowStockByMarketCode("SHHQ600001")) stockPane_->SetStock(s);
  boardPane_->SetNotifyWnd(stockPane_.get());
  stockPane_->SetNotifyWnd(boardPane_.get());
  SetPickerDate(FlowTradeDate());
  SelectTab(kLeaderTab);
  RegisterReceiver();
  // The cached records pass through OnReceiverData into table_, so the table is built before they
  // are replayed, and the calculation comes last. A hidden instance does neither.
  table_.Build(Flow().board, Flow().receiver);
  if (!IsHiddenInstance()) {
    PrimeFromReceiver();
    Calculate();
  }
  return 0;
}

// ---- the date and the calculation ----

uint32_t CDragonPoolView::PickerDate() const { return PickerDateOf(picker_); }

void CDragonPoolView::SetPickerDate(uint32_t date) { SetPickerDateOf(picker_, date); }

void CDragonPoolView::Calculate() {
  // The worker reads calcDate_ and calcTab_, not the picker or tab_, so they must not change under
  // a running worker.
  if (IsRunning()) return;
  calcDate_ = PickerDate();
  calcTab_ = tab_;
  if (StartWorker()) ++calculations_;
}

void CDragonPoolView::RunWorker() {
  IBoardData* board = Flow().board;
  if (!board) return;
  const uint32_t date = calcDate_;
  // The current trade date or a later one needs no scan: the bare message makes OnCalcDone collect
  // the rows from the live table.
  if (date >= FlowTradeDate()) {
    IHostServices* host = Flow().host;
    // PostMessage returns without waiting for the window's thread. That works here because both
    // parameters are 0 and nothing of the worker's has to stay alive.
    if (host && host->IsChatLinked()) {
      ::PostMessage(m_hWnd, FlowMessages().calcDone, 0, 0);
    } else {
      SendCalcDone(0, 0);
    }
    PostProgressHideRetrying();
    return;
  }
  LeaderScanHost host;
  host.board = board;
  host.receiver = Flow().receiver;
  host.dayK = [](IStockObject* s) {
    CFundFlowPlugin* plugin = Flow().plugin;
    return plugin ? plugin->GetDayKData(s) : nullptr;
  };
  host.weights = Weights();
  host.showProgress = [this](int range) { PostProgressShowHide(SW_SHOW, range); };
  host.progress = [this](int position) { PostProgressPos(position); };
  // The scan gets the address of the flag that the cancel button sets.
  host.cancel = &cancel_;
  if (calcTab_ == kLeaderTab) {
    // The result lives on this thread's stack and goes out by address, so OnCalcDone must have
    // finished with it before SendCalcDone returns; a posted message would not do. When the scan
    // returns false nothing is sent and the lists keep their rows.
    IndustryResult result;
    if (CalcIndustryLeaders(host, date, &result))
      SendCalcDone(reinterpret_cast<WPARAM>(&result.members), reinterpret_cast<LPARAM>(&result.tops));
  } else {
    std::vector<LeaderRecord> result;
    if (CalcOversoldLeaders(host, date, &result)) SendCalcDone(reinterpret_cast<WPARAM>(&result), 0);
  }
  PostProgressHideRetrying();
}

LRESULT CDragonPoolView::OnCalcDone(WPARAM wParam, LPARAM lParam) {
  // The leader scan sends the member rows in wParam and the top boards in lParam; the oversold
  // scan sends its rows in wParam and 0 in lParam.
  const auto* first = reinterpret_cast<const std::vector<LeaderRecord>*>(wParam);
  const auto* second = reinterpret_cast<const std::vector<LeaderRecord>*>(lParam);
  if (calcDate_ < FlowTradeDate()) {
    (tab_ == kOversoldTab ? pastOversold_ : pastLeaders_) = true;
    if (tab_ == kLeaderTab) {
      // The members are stored before list A is filled, because showing A's current row leads to
      // ShowItem, which takes list B's rows from members_.
      members_ = first ? *first : std::vector<LeaderRecord>{};
      SortByMarketCode(members_);
      if (second) ShowRows(listA_.get(), *second);
    } else if (first && listC_) {
      ShowRows(listC_.get(), *first);
    }
    return 1;
  }
  (tab_ == kOversoldTab ? pastOversold_ : pastLeaders_) = false;
  // No tick is wanted during the rebuild; the timer is set again below with an interval that suits
  // the new row count.
  KillTimer(kTimer);
  std::vector<const LeaderRecord*> boards, stocks;
  {
    // The block has to end before FillLists: showing list A's current row can reach ShowItem,
    // which takes this same lock, and a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> hold(tableLock_);
    table_.RefreshDerived(Weights());
    table_.Collect(tab_, false, &boards, &stocks);
    // Matches the false given to Collect, so that ShowItem later picks a board's members by the
    // rule its board was collected with.
    memberRule_ = false;
  }
  // Until this is set, choosing the oversold tab makes SelectTab start a calculation.
  if (tab_ == kOversoldTab) oversoldShown_ = true;
  FillLists(tab_, boards, stocks);
  // With 999 stocks the first tick comes after 1000 ms, with 1000 stocks after 5000 ms; from then
  // on OnTimer chooses the interval.
  timerInterval_ = stocks.size() < 1000 ? 1000 : 5000;
  SetTimer(kTimer, timerInterval_);
  return 1;
}

void CDragonPoolView::FillLists(int tab, const std::vector<const LeaderRecord*>& boards,
                                const std::vector<const LeaderRecord*>& stocks) {
  // One list is filled directly per tab, A or C. List B gets its rows through ShowItem once A's
  // current board is shown.
  ++rebuilds_;
  if (tab == kLeaderTab) {
    // Today's members are the table's stock rows of the same rule, read
    // when a board is chosen: a rebuild copies only the shown rows.
    members_.clear();
    const std::vector<LeaderRecord> shown = TopBoards(boards);
    ShowRows(listA_.get(), shown);
  } else {
    const std::vector<LeaderRecord> shown = OversoldShown(stocks);
    ShowRows(listC_.get(), shown);
  }
}

// A list's rows anew, and its current row shown at once: the grid tells
// of a new current row only when the row number changes, and the panes
// (and list B, after list A) follow the current stock.
void CDragonPoolView::ShowRows(CDragonTopList* list, const std::vector<LeaderRecord>& rows) {
  if (!list) return;
  list->SetRows(rows.data(), int(rows.size()), int(calcDate_));
  list->ShowCurrent();
}

void CDragonPoolView::RefreshFromTable(bool timer, size_t* stockRows) {
  std::vector<const LeaderRecord*> boards, stocks;
  // Declared outside the timer branch because boards points into it until FillLists has returned.
  std::vector<LeaderRecord> valued;
  {
    std::lock_guard<std::mutex> hold(tableLock_);
    // Here the leader tab is collected with the flag set, unlike in OnCalcDone, and memberRule_
    // records the same choice for ShowItem.
    table_.Collect(tab_, tab_ == kLeaderTab, &boards, &stocks);
    memberRule_ = tab_ == kLeaderTab;
  }
  // The rows just collected contain the pending change, so the flag starts afresh for later
  // pushes.
  pushFlag_ = false;
  if (stockRows) *stockRows = stocks.size();
  if (timer) {
    // The lists get a valuation where the table has none yet; the table
    // keeps its own.
    valued.reserve(boards.size());
    for (const LeaderRecord* r : boards) {
      valued.push_back(*r);
      // Anything under 0.0001 counts as no valuation: 0 is worked out from the stock's records,
      // 12.5 is kept.
      if (valued.back().valuationPrice < 0.0001f) {
        CStockRecords records(r->stock);
        valued.back().valuationPrice = ValuationPriceAt(records, 0);
      }
    }
    // The pointers are redirected to the copies only after the loop above has read the table's
    // rows through them.
    for (size_t i = 0; i < boards.size(); ++i) boards[i] = &valued[i];
  }
  FillLists(tab_, boards, stocks);
}

void CDragonPoolView::OnTimer(UINT_PTR id) {
  if (id != kTimer) return CFlowToolWnd::OnTimer(id);
  // The timer is stopped first and set again at the end, so a slow refresh cannot be followed at
  // once by the next tick.
  KillTimer(kTimer);
  // A refresh with 2499 stocks brings the next tick after 1000 ms. With 2500 or more, or when
  // there was nothing to refresh, it comes after 15000 ms.
  timerInterval_ = 15000;
  if (pushFlag_ && !PastDayOf(tab_) && !IsRunning()) {
    size_t stocks = 0;
    RefreshFromTable(true, &stocks);
    if (stocks < 2500) timerInterval_ = 1000;
  }
  SetTimer(kTimer, timerInterval_);
}

// ---- pushes ----

void CDragonPoolView::RefreshLists(std::initializer_list<CDragonTopList*> lists) {
  if (IsRunning()) return;
  // Live quotes must not overwrite the rows of a past day. List C is judged by the oversold tab's
  // state, lists A and B by the leader tab's.
  for (CDragonTopList* list : lists)
    if (list && !PastDayOf(list == listC_.get() ? kOversoldTab : kLeaderTab)) list->UpdateQuotes(table_.Rows());
}

void CDragonPoolView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  if (!packet) return;
  // A packet of these three kinds must carry the kind it was announced with, or it is dropped;
  // kinds 7 and 24 pass without this test.
  if ((kind == 32 || kind == 35 || kind == 48) && packet->m_nKind != kind) return;
  IStkReceiver* receiver = Flow().receiver;
  switch (kind) {
    case 7:
      // The table takes the packet before the lists are refreshed, because UpdateQuotes is given
      // the table's rows. The other cases keep the same order.
      table_.ApplyReports(packet, receiver);
      RefreshLists({listB_.get(), listC_.get(), listA_.get()});
      break;
    case 24: {
      const CLeaderTable::ServerSortResult result = table_.ApplyServerSort(packet, tab_, receiver);
      // The flag can outlast this packet: while a worker runs no refresh is made, and a later
      // kind-24 packet or timer tick does it instead.
      if (result.leaderChanged) pushFlag_ = true;
      if (pushFlag_) {
        // With a past day on show the table has still taken the values, but the lists stay as they
        // are and the flag stays set.
        if (PastDayOf(tab_)) return;
        if (!IsRunning()) RefreshFromTable(false, nullptr);
      }
      if (result.items > 0) RefreshLists({listA_.get()});
      break;
    }
    case 32:
      table_.ApplyFundFlow(packet, receiver, Weights());
      RefreshLists({listB_.get(), listA_.get(), listC_.get()});
      break;
    case 35:
      table_.ApplyPositions(packet, receiver);
      RefreshLists({listB_.get(), listC_.get()});
      break;
    case 48:
      table_.ApplyFundActions(packet, receiver);
      RefreshLists({listB_.get(), listA_.get(), listC_.get()});
      break;
    default:
      break;
  }
}

void CDragonPoolView::FeedCached(int field, uint32_t tag) {
  IStkReceiver* receiver = Flow().receiver;
  // A list without a sort column reports -1 as its sort kind, so callers may pass GetSortKind()
  // unchecked.
  if (!receiver || field < 0) return;
  // A cached packet takes the same path as a pushed kind-24 packet, so it can also set pushFlag_
  // and refresh the lists.
  if (void* packet = receiver->LookupHistoryKey(field, int(tag))) OnReceiverData(24, static_cast<RcvDataPacket*>(packet));
}

void CDragonPoolView::PrimeFromReceiver() {
  // These are the same field and market pairs that SubscribeData asks for, so replayed and pushed
  // records fill the same values; a change to one table belongs in the other too.
  const int dragon = tab_ == kOversoldTab ? 165 : 164;
  const std::pair<int, uint32_t> order[] = {{163, kFlowTagBARD}, {164, kFlowTagBARD}, {162, kFlowTagSHHQ}, {162, kFlowTagSZHQ},
                                            {163, kFlowTagSHHQ}, {163, kFlowTagSZHQ}, {dragon, kFlowTagSHHQ}, {dragon, kFlowTagSZHQ},
                                            {129, kFlowTagSHHQ}, {129, kFlowTagSZHQ}, {185, kFlowTagBARD}};
  for (const auto& [field, tag] : order) FeedCached(field, tag);
}

// ---- selection ----

void CDragonPoolView::SelectTab(int tab) {
  // OnCalcDone uses tab_ to decide where the worker's rows go, so the tab must not change before a
  // running calculation is over.
  if (tab == tab_ || IsRunning()) return;
  tab_ = tab;
  // Layout places the lists according to tab_, which is why tab_ is set first.
  Layout();
  if (tab == kLeaderTab) {
    if (listA_) {
      listA_->ShowWindow(SW_SHOW);
      listA_->ShowCurrent();
    }
    if (listB_) {
      listB_->ShowWindow(SW_SHOW);
      listB_->ShowFirstSelected();
      listB_->ShowCurrent();
    }
    if (listC_) listC_->ShowWindow(SW_HIDE);
    if (stockPane_) stockPane_->AddTech(57, 1);
  } else {
    if (listA_) listA_->ShowWindow(SW_HIDE);
    if (listB_) listB_->ShowWindow(SW_HIDE);
    if (listC_) {
      listC_->ShowWindow(SW_SHOW);
      listC_->ShowFirstSelected();
      listC_->ShowCurrent();
    }
    // The first visit starts a calculation by itself; once today's oversold rows have been shown,
    // a switch just brings the list back.
    if (!oversoldShown_ && !IsHiddenInstance()) Calculate();
    if (stockPane_) stockPane_->AddTech(58, 1);
  }
  // Field 164 or 165 depends on the tab, and the newly shown lists may sort by other fields, so
  // the cached records for them are replayed now.
  const int dragon = tab == kOversoldTab ? 165 : 164;
  FeedCached(dragon, kFlowTagSHHQ);
  FeedCached(dragon, kFlowTagSZHQ);
  if (tab == kLeaderTab && listA_) FeedCached(listA_->GetSortKind(), kFlowTagBARD);
  if (CDragonTopList* list = StockList()) {
    FeedCached(list->GetSortKind(), kFlowTagSHHQ);
    FeedCached(list->GetSortKind(), kFlowTagSZHQ);
  }
}

void CDragonPoolView::ShowItem(IStockObject* item, int listKind, int showIndex) {
  if (!item) return;
  // A stock changes the stock pane and perhaps the index beside it, and ends here; a board goes on
  // to fill list B, whose current stock then comes back through this branch.
  if (listKind == CDragonTopList::kStockList) {
    if (stockPane_) stockPane_->SetStock(item);
    if (showIndex && boardPane_) {
      const uint32_t market = item->GetMarket();
      // A stock of another market has no index here, and the board pane keeps what it shows.
      const char* index = market == kFlowTagSZHQ ? "SZHQ399001" : market == kFlowTagSHHQ ? "SHHQ000001" : nullptr;
      if (IStockObject* s = index ? FlowStockByMarketCode(index) : nullptr) boardPane_->SetStock(s);
    }
    return;
  }
  if (boardPane_) boardPane_->SetStock(item);
  std::vector<LeaderRecord> rows;
  // Past members come from the copy kept by OnCalcDone. Today's are read from the table when the
  // board is chosen, since FillLists leaves members_ empty.
  if (pastLeaders_) {
    rows = BoardMemberRows(Flow().board, Flow().receiver, item, members_);
  } else {
    // The lock covers just the gathering of the rows into this function's own vector; list B is
    // filled after it is released.
    std::lock_guard<std::mutex> hold(tableLock_);
    rows = BoardMemberRows(Flow().board, Flow().receiver, item, table_, memberRule_);
  }
  if (!listB_) return;
  listB_->SetTitle(wp::FromCodePage(item->GetStockName() ? item->GetStockName() : ""));
  ShowRows(listB_.get(), rows);
}

// ---- controls ----

BOOL CDragonPoolView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // The high word holds the notification code, so combo box and picker notifications go on to the
  // base class.
  if (code != BN_CLICKED) return CFlowToolWnd::OnCommand(wParam, lParam);
  switch (id) {
    case 1:
      if (IHostServices* host = Flow().host) host->OpenDownloadDialog();
      return TRUE;
    case 2: Calculate(); return TRUE;
    // This sets the flag and returns; the worker ends when its scan notices it.
    case 3: cancel_ = 1; return TRUE;
    case 12: TogglePanes(); return TRUE;
    case kEditorId: RunPatternManager(); return TRUE;
    case kPatternCalcId: ApplyPattern(); return TRUE;
    default: return CFlowToolWnd::OnCommand(wParam, lParam);
  }
}

LRESULT CDragonPoolView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested ahead of the base class because the number is known only at run time.
  if (message == EditDoneMessage()) {
    EditDone();
    return 0;
  }
  return CFlowToolWnd::WindowProc(message, wParam, lParam);
}

void CDragonPoolView::TogglePanes() {
  panesHidden_ = !panesHidden_;
  // The caption names what the next click will do, not the present state.
  if (panesButton_.m_hWnd) panesButton_.SetWindowText(panesHidden_ ? "显示K线" : "隐藏K线");
  Layout();
}

void CDragonPoolView::FillPatternCombo() {
  if (!patternCombo_.m_hWnd) return;
  patternCombo_.ResetContent();
  for (const std::string& name : ListPatternNames(PatternFolderOf(FlowPluginFolder())))
    patternCombo_.AddString(name.c_str());
  if (patternCombo_.GetCount() > 0) patternCombo_.SetCurSel(0);
}

void CDragonPoolView::RunPatternManager() {
  CPatternManagerDlg dialog(this);
  dialog.DoModal();
}

void CDragonPoolView::ApplyPattern() {
  CString name;
  // GetCurSel gives -1 when nothing is selected, the same value used for a missing combo box, so
  // one test covers both.
  const int sel = patternCombo_.m_hWnd ? patternCombo_.GetCurSel() : -1;
  if (sel >= 0) patternCombo_.GetLBText(sel, name);
  if (CDragonTopList* list = StockList()) list->LoadPattern(std::string(name.GetString()));
}

void CDragonPoolView::EditDone() {
  // The choice is remembered by name because refilling the combo box can shift the positions. If
  // the name is gone, the first entry selected by FillPatternCombo stays.
  CString chosen;
  const int sel = patternCombo_.m_hWnd ? patternCombo_.GetCurSel() : -1;
  if (sel >= 0) patternCombo_.GetLBText(sel, chosen);
  FillPatternCombo();
  if (!chosen.IsEmpty()) patternCombo_.SelectString(-1, chosen.GetString());
}

void CDragonPoolView::OnCtrlState(bool enabled) {
  // The cancel button is not among these, so it can still be pressed while they are disabled.
  for (CWnd* w : {static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&calc_), static_cast<CWnd*>(&patternCombo_),
                  static_cast<CWnd*>(&patternCalc_), static_cast<CWnd*>(&editor_)})
    if (w->m_hWnd) w->EnableWindow(enabled);
}

void CDragonPoolView::OnProgressShowHide(int show, int upper) { ShowToolProgress(progress_, show, upper); }

void CDragonPoolView::OnProgressPos(int position) { SetToolProgress(progress_, position); }

// ---- layout, painting and the mouse ----

void CDragonPoolView::OnSize(UINT type, int cx, int cy) {
  CFlowToolWnd::OnSize(type, cx, cy);
  Layout();
}

void CDragonPoolView::Layout() {
  if (!m_hWnd) return;
  CRect c;
  GetClientRect(&c);
  // The top 31 pixels belong to the header. In a client area of 1200 by 700 with vRatio_ 0.5, h is
  // 669 and the horizontal divider lies at 31 + 334 = 365.
  const int t = c.top + 31, h = c.bottom - t;
  yDivider_ = t + int(h * vRatio_);
  // Hidden panes are not destroyed or hidden as windows: the divider moves past the right edge, to
  // 1201 in a client area 1200 wide, so the panes fall outside and the lists take the full width.
  xDivider_ = panesHidden_ ? c.right + 1 : c.left + int((c.right - c.left) * hRatio_);
  const int x = xDivider_, y = yDivider_;
  if (tab_ == kLeaderTab) {
    // The lists begin at 91, below the tabs and the pattern row, and stay a pixel clear of the
    // dividers so that the lines drawn in OnPaint remain visible.
    if (listA_) listA_->MoveWindow(c.left, c.top + 91, x - 1 - c.left, y - 1 - (c.top + 91), TRUE);
    if (listB_) listB_->MoveWindow(c.left, y + 1, x - 1 - c.left, c.bottom - y - 1, TRUE);
  } else if (listC_) {
    // List C takes the whole height; on this tab the horizontal divider separates the panes alone.
    listC_->MoveWindow(c.left, c.top + 91, x - 1 - c.left, c.bottom - (c.top + 91), TRUE);
  }
  if (boardPane_) boardPane_->MoveWindow(x + 1, t, c.right - x - 1, y - 1 - t, TRUE);
  if (stockPane_) stockPane_->MoveWindow(x + 1, y + 1, c.right - x - 1, c.bottom - y - 1, TRUE);
  // The pattern row hangs on the vertical divider. With x at 480 the button spans 394 to 474, the
  // editor button 284 to 384, the combo box 154 to 274, and the label ends at 149.
  patternCalcRect_ = CRect(x - 86, c.top + 66, x - 6, c.top + 89);
  editorRect_ = CRect(x - 196, c.top + 66, x - 96, c.top + 89);
  labelRect_ = CRect(c.left, c.top + 61, x - 331, c.top + 91);
  if (patternCombo_.m_hWnd) patternCombo_.MoveWindow(x - 326, c.top + 66, 120, 100, TRUE);
  if (patternCalc_.m_hWnd) patternCalc_.MoveWindow(&patternCalcRect_, TRUE);
  if (editor_.m_hWnd) editor_.MoveWindow(&editorRect_, TRUE);
  // The device context is needed to measure the captions from which PlaceHeader works out its
  // positions.
  CClientDC dc(this);
  PlaceHeader(&dc);
  Invalidate(TRUE);
}

void CDragonPoolView::PlaceHeader(CDC* dc) {
  CRect c;
  GetClientRect(&c);
  CFont* old = dc->SelectObject(PoolListFont());
  const int download = dc->GetTextExtent(CString(" 盘后数据接收 ")).cx;
  // Controls are moved with FALSE throughout, without a repaint, because OnPaint calls this as
  // well.
  if (download_.m_hWnd) download_.MoveWindow(c.left + 10, c.top + 3, download, 23, FALSE);
  const int label = c.left + 10 + download + 20;
  const int labelWidth = dc->GetTextExtent(CString("日期选择")).cx + 10;
  const int picker = label + labelWidth;
  if (picker_.m_hWnd) picker_.MoveWindow(picker, c.top + 3, 100, 23, FALSE);
  if (calc_.m_hWnd) calc_.MoveWindow(picker + 110, c.top + 3, 80, 23, FALSE);
  if (cancelButton_.m_hWnd) cancelButton_.MoveWindow(picker + 200, c.top + 3, 80, 23, FALSE);
  if (panesButton_.m_hWnd) panesButton_.MoveWindow(picker + 290, c.top + 3, 80, 23, FALSE);
  // The bar ends at picker + 700 or at the window's edge. With picker at 200 and a right edge of
  // 700 it is 100 wide; with an edge of 500 the width is held at 0.
  const int right = std::min<int>(picker + 700, c.right);
  if (progress_.m_hWnd) progress_.MoveWindow(picker + 400, c.top + 7, std::max(0, right - (picker + 400)), 16, FALSE);
  const int tabWidth = dc->GetTextExtent(CString(" 行业龙头 ")).cx + 10;
  // These rectangles serve both the drawing in OnPaint and the hit test in OnLButtonDown.
  for (int i = 0; i < 2; ++i)
    tabs_[i].rect = CRect(c.left + 10 + i * tabWidth, c.top + 36, c.left + 10 + (i + 1) * tabWidth, c.top + 60);
  dc->SelectObject(old);
}

void CDragonPoolView::OnPaint() {
  CPoolToolPaint paint(this);
  CPaintDC& dc = paint.dc;
  const CRect& c = paint.client;
  PlaceHeader(&dc);
  const int download = dc.GetTextExtent(CString(" 盘后数据接收 ")).cx;
  // Repeats the arithmetic of PlaceHeader, so the offsets 10, 20 and 10 must change in both places
  // or the label will no longer meet the picker.
  CRect label(c.left + 10 + download + 20, c.top + 3,
              c.left + 10 + download + 20 + dc.GetTextExtent(CString("日期选择")).cx + 10, c.top + 26);
  dc.SetTextColor(PoolColour(14));
  dc.DrawText("日期选择", &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  if (yDivider_ >= 0) {
    // On the oversold tab the line starts at the vertical divider, since list C fills the left
    // side from top to bottom.
    dc.MoveTo(tab_ == kOversoldTab ? xDivider_ : c.left, yDivider_);
    dc.LineTo(c.right, yDivider_);
  }
  if (xDivider_ >= 0) {
    dc.MoveTo(xDivider_, c.top + 30);
    dc.LineTo(xDivider_, c.bottom);
  }
  for (const Tab& t : tabs_) DrawToolTab(dc, t.rect, t.id, t.id == tab_);
  // When the lists are narrow no room is left: with the vertical divider at 300 the label's right
  // edge would be -31, so it is not drawn.
  if (labelRect_.right > labelRect_.left) {
    dc.SetTextColor(PoolColour(kColourText));
    RECT r = labelRect_;
    dc.DrawText("定式选择", &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
}

void CDragonPoolView::OnMouseMove(UINT flags, CPoint point) {
  // The same 3-pixel test as in OnLButtonDown, so the cursor shows what a press would grab; where
  // the dividers cross, the vertical one wins in both.
  const bool nearX = std::abs(point.x - xDivider_) <= 3;
  const bool nearY = std::abs(point.y - yDivider_) <= 3 && (tab_ != kOversoldTab || point.x > xDivider_);
  SetCursor(LoadCursor(nullptr, nearX ? IDC_SIZEWE : nearY ? IDC_SIZENS : IDC_ARROW));
  CFlowToolWnd::OnMouseMove(flags, point);
}

void CDragonPoolView::OnLButtonDown(UINT flags, CPoint point) {
  for (const Tab& t : tabs_) {
    if (!::PtInRect(&t.rect, point)) continue;
    if (t.id != tab_) {
      for (const Tab& other : tabs_) InvalidateRect(&other.rect, TRUE);
      SelectTab(t.id);
    }
    return CFlowToolWnd::OnLButtonDown(flags, point);
  }
  CRect c;
  GetClientRect(&c);
  const int top = c.top + 31;
  // Both serve as divisors below, so they are kept at 1 or more for a tiny window.
  const int w = std::max(1, c.Width()), h = std::max(1, c.bottom - top);
  if (std::abs(point.x - xDivider_) <= 3) {
    TrackDrag([&](CPoint p) {
      // The divider stays 50 pixels from either edge: in a window 1200 wide a drag to 20 gives 50
      // / 1200, about 0.042. The inner max keeps the upper bound from falling below the lower one,
      // which std::clamp does not allow.
      hRatio_ = float(std::clamp(p.x, c.left + 50, std::max(c.left + 50, c.right - 50)) - c.left) / w;
      Layout();
    });
    return;
  }
  if (std::abs(point.y - yDivider_) <= 3 && (tab_ != kOversoldTab || point.x > xDivider_)) {
    TrackDrag([&](CPoint p) {
      // The lower limit of 81 is 50 pixels below the header. With a bottom of 700 a drag ends at
      // 650 at most, which gives (650 - 31) / 669, about 0.925.
      vRatio_ = float(std::clamp(p.y, c.top + 81, std::max(c.top + 81, c.bottom - 50)) - top) / h;
      Layout();
    });
    return;
  }
  CFlowToolWnd::OnLButtonDown(flags, point);
}

void CDragonPoolView::RefreshColors() {
  for (CDragonTopList* l : {listA_.get(), listB_.get(), listC_.get()})
    if (l) l->OnThemeChanged(TRUE);
  CFlowToolWnd::RefreshColors();
}

// ---- subscriptions and state ----

BOOL CDragonPoolView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  // What is asked for depends on tab_, on the sort columns and on the visible rows, so the answer
  // differs after any of them changes.
  const int dragon = tab_ == kOversoldTab ? 165 : 164;
  const std::pair<uint32_t, int> flagged[] = {{kFlowTagBARD, 163}, {kFlowTagBARD, 164}, {kFlowTagSHHQ, 162}, {kFlowTagSZHQ, 162},
                                              {kFlowTagSHHQ, 163}, {kFlowTagSZHQ, 163}, {kFlowTagSHHQ, dragon}, {kFlowTagSZHQ, dragon},
                                              {kFlowTagSHHQ, 129}, {kFlowTagSZHQ, 129}, {kFlowTagBARD, 185}};
  for (const auto& [tag, field] : flagged) collector->AddFlagged(param, tag, uint32_t(field), 0);
  if (listA_ && listA_->GetSortKind() != -1) collector->AddFlagged(param, kFlowTagBARD, uint32_t(listA_->GetSortKind()), 0);
  std::vector<IStockObject*> visible;
  if (tab_ == kLeaderTab && listA_) {
    listA_->GetVisibleStocks(&visible);
    if (!visible.empty()) collector->AddStocks(param, int(visible.size()), visible.data(), 7, 0);
  }
  if (CDragonTopList* list = StockList()) {
    if (const int sort = list->GetSortKind(); sort != -1) {
      collector->AddFlagged(param, kFlowTagSHHQ, uint32_t(sort), 0);
      collector->AddFlagged(param, kFlowTagSZHQ, uint32_t(sort), 0);
    }
    list->GetVisibleStocks(&visible);
    if (!visible.empty()) {
      collector->AddStocks(param, int(visible.size()), visible.data(), 7, 0);
      // Kind 35 is requested for stocks but not for the boards above, in line with OnReceiverData,
      // which refreshes lists B and C for it and not A.
      collector->AddStocks(param, int(visible.size()), visible.data(), 35, 0);
    }
  }
  for (uint32_t kind : {48u, 32u})
    for (uint32_t tag : {kFlowTagBARD, kFlowTagSHHQ, kFlowTagSZHQ}) collector->AddKey(param, tag, tag == kFlowTagBARD ? 1 : 0, kind, 0);
  return 1;
}

// Writes the fixed items and then the children, and returns the bytes used, or -1 when an item
// does not fit or a child is missing. LoadState reads the fixed items in this same order. The
// saved date is that of the last calculation, not the picker's.
int CDragonPoolView::SaveState(BYTE* buffer, int size) {
  int pos = 0;
  if (!PutInt32Item(buffer, size, &pos, 0xFF, int32_t(calcDate_)) || !PutInt32Item(buffer, size, &pos, 0xFE, tab_) ||
      !PutFloatItem(buffer, size, &pos, 0xFD, hRatio_) || !PutFloatItem(buffer, size, &pos, 0xFC, vRatio_) ||
      !PutInt32Item(buffer, size, &pos, 0xFB, panesHidden_ ? 1 : 0))
    return -1;
  auto list = [](CDragonTopList* l) {
    return [l](BYTE* b, int n) { return l ? l->SaveState(b, n) : -1; };
  };
  // Tag 0xF9 stands for list B or list C, depending on the tab saved under 0xFE; list A is saved
  // on the leader tab alone.
  if (tab_ == kLeaderTab) {
    if (!PutChildState(buffer, size, &pos, 0xFA, list(listA_.get())) ||
        !PutChildState(buffer, size, &pos, 0xF9, list(listB_.get())))
      return -1;
  } else if (!PutChildState(buffer, size, &pos, 0xF9, list(listC_.get()))) {
    return -1;
  }
  if (!PutChildState(buffer, size, &pos, 0xF8, [this](BYTE* b, int n) { return boardPane_ ? boardPane_->SaveState(b, n) : -1; }) ||
      !PutChildState(buffer, size, &pos, 0xF7, [this](BYTE* b, int n) { return stockPane_ ? stockPane_->SaveState(b, n) : -1; }))
    return -1;
  return pos;
}

// The fixed items are all read before the window is touched, so a record that fails there changes
// nothing. Without apply the children are still walked, and each is told not to apply.
BOOL CDragonPoolView::LoadState(const BYTE* state, int length, BOOL apply) {
  int pos = 0;
  int32_t date = 0, tab = 0, hidden = 0;
  float h = 0, v = 0;
  if (!GetInt32Item(state, length, &pos, 0xFF, &date) || !GetInt32Item(state, length, &pos, 0xFE, &tab) ||
      !GetRatioItem(state, length, &pos, 0xFD, &h) || !GetRatioItem(state, length, &pos, 0xFC, &v) ||
      !GetInt32Item(state, length, &pos, 0xFB, &hidden))
    return FALSE;
  if (apply) {
    // The order matters: SelectTab does nothing while a worker runs, hence the stop before it, and
    // it may start a calculation, which takes its date from the picker.
    SetPickerDate(uint32_t(date));
    StopWorker(false);
    // A tab number that is neither of the two leaves the current tab in place.
    if (tab == kLeaderTab || tab == kOversoldTab) SelectTab(tab);
    hRatio_ = h;
    vRatio_ = v;
    if ((hidden != 0) != panesHidden_) TogglePanes();
  }
  return WalkChildStates(state, length, pos, [&](uint8_t itemTag, const BYTE* value, int n) -> bool {
    switch (itemTag) {
      case 0xFA: return listA_ && listA_->LoadState(value, n, apply);
      case 0xF9: {
        // Chosen by the record's tab and not by tab_, because without apply the window may be on
        // the other tab.
        CDragonTopList* list = tab == kLeaderTab ? listB_.get() : listC_.get();
        return list && list->LoadState(value, n, apply);
      }
      case 0xF8: return boardPane_ && boardPane_->LoadState(value, n, apply);
      case 0xF7: return stockPane_ && stockPane_->LoadState(value, n, apply);
      // An unknown tag is passed over and does not count as a failure.
      default: return true;
    }
  });
}
