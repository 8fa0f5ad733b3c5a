/*
 * Draws a two-tab window that ranks boards or stocks by fund flow, with two chart panes beside the
 * lists. Creation fills rows_ with one blank row per known stock, and FillLists then copies rows
 * out of that map into whichever list the tab and radio call for. StartCalc snapshots the inputs,
 * RunWorker builds a row for each stock, and OnCalcDone puts the rows back into rows_ and refills.
 * Pushed packets gather in quotes_, which is laid over rows only when the end date reaches the
 * trade date. SaveState and LoadState carry the choices and the children's own states.
 */
#include "fund_flow_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dc.h"
#include "domain.h"
#include "flow_analysis.h"
#include "fund_flow_boards.h"
#include "fund_flow_plugin.h"
#include "fund_flow_quotes.h"
#include "fund_flow_states.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "pattern_dlgs.h"
#include "picker_date.h"
#include "profile.h"
#include "session_services.h"
#include "tech/tech_parameters.h"
#include "tool_state.h"
#include "zj_stock_list.h"

namespace {

constexpr char kShanghaiIndex[] = "SHHQ000001";
constexpr char kShenzhenIndex[] = "SZHQ399001";
constexpr FlowToolSpec kFundFlowSpec{"ZJView", "资金流向", 0xF7, 1001, kSlotFundFlow, kWorkerFundFlow, nullptr};
// The same index selects a tab's id here, its caption in kTabCaptions and its rectangle in
// tabRects_, so the three must keep one order.
constexpr UINT kTabs[2] = {CFundFlowView::kBoardTab, CFundFlowView::kStockTab};
constexpr const char* kTabCaptions[2] = {"板块", "个股"};
constexpr const char* kLabelTexts[CFundFlowView::kLabels] = {"日期选择", "盘后数据不全将影响计算结果", "供求资金类型",
                                                             "翻红天数", "截止日期"};
// Indexes both kLabelTexts and labels_, so the order here must follow the order of the texts.
enum { kDateLabel, kIncompleteLabel, kFundTypeLabel, kTurnRedLabel, kEndDateLabel };

struct ComboItem {
  const char* text;
  UINT data;
};
// The number beside each text becomes the item's data, which OnDaysChanged reads back as the day
// count: picking the third item sets days_ to 5, not to its index 2.
constexpr ComboItem kDaysItems[] = {{"当日", 1}, {"3日", 3}, {"5日", 5}};
constexpr ComboItem kFundTypeItems[] = {{"供求资金", 32797}, {"拉升&打压", 32798}, {"跟风&杀跌", 32799}, {"抄底&抛压", 32800}};
// The server-sort fields kept primed, market by market.
constexpr int kPrimedFields[2] = {185, 129};
constexpr uint32_t kPrimedMarkets[3] = {kFlowTagBARD, kFlowTagSHHQ, kFlowTagSZHQ};
// Counted to each side of a split line, so a line at x = 750 is caught from 747 to 753.
constexpr int kSplitZone = 3;
// The least distance in pixels that a drag keeps between a split line and the edges of the body.
constexpr int kSplitMargin = 50;

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Rejects NaN and infinity as well as values outside 0 to 1, as the ratio comes from saved bytes
// and is multiplied into window positions.
bool ValidRatio(float r) { return std::isfinite(r) && r >= 0.0f && r <= 1.0f; }

// Takes edges, not sizes, and turns crossed edges into a zero width or height. LayOut relies on
// this to collapse the chart panes when the split lies beyond the right edge.
void Place(CWnd* wnd, int l, int t, int r, int b) {
  if (wnd && wnd->m_hWnd) wnd->MoveWindow(l, t, std::max(0, r - l), std::max(0, b - t));
}

std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return text;
}

// The rows of 11-byte codes that have one in the map, in the codes' order.
std::vector<FundFlowRow> RowsOfCodes(const char* codes, int count, const StockMap<FundFlowRow>& rows) {
  std::vector<FundFlowRow> out;
  for (int i = 0; i < count; ++i) {
    // The slots are packed with no promise of a terminator, so each code is copied into a zeroed
    // buffer one byte longer. Slot 2 starts at byte 22.
    char code[kCodeSlot + 1] = {};
    std::memcpy(code, codes + size_t(i) * kCodeSlot, kCodeSlot);
    IStockObject* stock = FlowStockByMarketCode(code);
    // An unknown code gives no stock, and a stock outside the map gives no row; both are dropped,
    // so the result can be shorter than count.
    const auto it = stock ? rows.find(stock) : rows.end();
    if (it != rows.end()) out.push_back(it->second);
  }
  return out;
}

}  // namespace

FlowToolMaker FundFlowViewMakers() { return FlowToolMakersOf<CFundFlowView>(); }

CFundFlowView::CFundFlowView() : CFlowToolWnd(kFundFlowSpec) {}

CFundFlowView::~CFundFlowView() {
  // The worker reads workStocks_ and writes result_, both members, so it has to be stopped before
  // anything here is torn down.
  StopWorker(true);
  DestroyChildren();
}

// Skips children that were never made or have no window, which lets OnCreate call it after a
// creation that failed half way as well as the destructor.
void CFundFlowView::DestroyChildren() {
  for (CWnd* w : {static_cast<CWnd*>(boardList_.get()), static_cast<CWnd*>(stockList_.get()),
                  static_cast<CWnd*>(boardPane_.get()), static_cast<CWnd*>(stockPane_.get())})
    if (w && w->m_hWnd) w->DestroyWindow();
}

// Gives null for ids it doesn't list, including those of the lists and panes, which have accessors
// of their own.
CWnd* CFundFlowView::Control(UINT id) {
  switch (id) {
    case kReceiveButton: return &receiveButton_;
    case kCalcButton: return &calcButton_;
    case kCancelButton: return &cancelButton_;
    case kDatePicker: return &picker_;
    case kProgress: return &progress_;
    case kTradeRadio:
    case kRegionRadio:
    case kNotionRadio:
    case kFavouriteRadio:
    case kAllStocksRadio: return &Radio(id);
    case kFundTypeCombo: return &fundTypeCombo_;
    case kTurnRedButtonA: return &turnRedButtonA_;
    case kTurnRedButtonB: return &turnRedButtonB_;
    case kPanesButton: return &panesButton_;
    case kDaysCombo: return &daysCombo_;
    default: return nullptr;
  }
}

// Any id that isn't one of the other four radios yields the trade radio, so callers should pass
// only radio ids.
CButton& CFundFlowView::Radio(UINT id) {
  switch (id) {
    case kRegionRadio: return regionRadio_;
    case kNotionRadio: return notionRadio_;
    case kFavouriteRadio: return favouriteRadio_;
    case kAllStocksRadio: return allRadio_;
    default: return tradeRadio_;
  }
}

// Looks at the radio windows directly, so there is no separate copy of the choice to keep in step.
// Callers must handle null, which also covers radios that are not created yet.
const CDomainContainer* CFundFlowView::CheckedFamily() {
  if (tradeRadio_.m_hWnd && tradeRadio_.GetCheck() == BST_CHECKED) return &AfxGetTradeDomainContainer();
  if (regionRadio_.m_hWnd && regionRadio_.GetCheck() == BST_CHECKED) return &AfxGetAddrDomainContainer();
  if (notionRadio_.m_hWnd && notionRadio_.GetCheck() == BST_CHECKED) return &AfxGetNotionDomainContainer();
  return nullptr;
}

// Returns the position in the combo, not the item data. No selection is reported as -1 and becomes
// 0, the first type.
int CFundFlowView::FundType() const {
  const int sel = fundTypeCombo_.m_hWnd ? fundTypeCombo_.GetCurSel() : 0;
  return sel < 0 ? 0 : sel;
}

// Drops the old brush first, since RefreshColors comes here again each time the colours change.
void CFundFlowView::MakeBrush() {
  brush_.DeleteObject();
  brush_.CreateSolidBrush(Colour(15));
}

// ---- creation ----

int CFundFlowView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  MakeBrush();
  const CRect one(0, 0, 1, 1), none(0, 0, 0, 0);
  CFont* font = FlowToolFont();
  calcButton_.Create("计算", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, kCalcButton);
  cancelButton_.Create("取消", WS_CHILD | BS_PUSHBUTTON, none, this, kCancelButton);
  picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kDatePicker);
  panesButton_.Create(panesHidden_ ? "显示K线" : "隐藏K线", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this,
                      kPanesButton);
  receiveButton_.Create("盘后数据接收", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, kReceiveButton);
  SetPickerDateOf(&picker_, FlowTradeDate());
  progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, kProgress);
  progress_.ShowWindow(SW_HIDE);

  const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;
  boardList_ = std::make_unique<CZJStockList>(this, CZJStockList::kFlowBoardList);
  stockList_ = std::make_unique<CZJStockList>(this, CZJStockList::kFlowStockList);
  boardPane_ = std::make_unique<CKLinePaneWnd>(this, "ZJ_BKLINE", 0);
  stockPane_ = std::make_unique<CKLinePaneWnd>(this, "ZJ_SKLINE", 1);
  if (!boardList_->Create(nullptr, "", listStyle, one, this, kBoardListId) ||
      !stockList_->Create(nullptr, "", listStyle, one, this, kStockListId) ||
      !boardPane_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, one, this, kBoardPaneId) ||
      !stockPane_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, one, this, kStockPaneId)) {
    // Creation stops at the first child that fails, so some may already have windows; they are
    // destroyed before -1 makes the whole creation fail.
    DestroyChildren();
    return -1;
  }
  // Both panes start on the Shanghai index so that they have something to draw before a stock is
  // chosen.
  IStockObject* index = FlowStockByMarketCode(kShanghaiIndex);
  for (CKLinePaneWnd* pane : {boardPane_.get(), stockPane_.get()}) {
    pane->SetChartMode(1);
    if (index) pane->SetStock(index);
  }

  // WS_GROUP starts a group of automatic radios, and the next one is on the favourites radio. The
  // three board families and the two stock sets therefore switch independently, and each group
  // gets its own initial check below.
  tradeRadio_.Create(" 行业 ", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, none, this, kTradeRadio);
  regionRadio_.Create(" 地域 ", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, none, this, kRegionRadio);
  notionRadio_.Create(" 概念 ", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, none, this, kNotionRadio);
  favouriteRadio_.Create(" 自选股 ", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, none, this,
                         kFavouriteRadio);
  allRadio_.Create(" 全部股票 ", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, none, this, kAllStocksRadio);
  tradeRadio_.SetCheck(BST_CHECKED);
  favouriteRadio_.SetCheck(BST_CHECKED);

  const DWORD comboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST;
  daysCombo_.Create(comboStyle, none, this, kDaysCombo);
  // The data is attached at the index AddString returns, so text and number stay paired wherever
  // the item lands.
  for (const ComboItem& item : kDaysItems) daysCombo_.SetItemData(daysCombo_.AddString(item.text), item.data);
  daysCombo_.SetCurSel(0);
  fundTypeCombo_.Create(comboStyle, none, this, kFundTypeCombo);
  for (const ComboItem& item : kFundTypeItems)
    fundTypeCombo_.SetItemData(fundTypeCombo_.AddString(item.text), item.data);
  fundTypeCombo_.SetCurSel(0);

  turnRedButtonA_.Create(Number(turnRedA_).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this,
                         kTurnRedButtonA);
  turnRedButtonB_.Create(Number(turnRedB_).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this,
                         kTurnRedButtonB);
  if (font)
    for (CWnd* w : {static_cast<CWnd*>(&calcButton_), static_cast<CWnd*>(&cancelButton_),
                    static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&panesButton_),
                    static_cast<CWnd*>(&receiveButton_), static_cast<CWnd*>(&tradeRadio_),
                    static_cast<CWnd*>(&regionRadio_), static_cast<CWnd*>(&notionRadio_),
                    static_cast<CWnd*>(&favouriteRadio_), static_cast<CWnd*>(&allRadio_),
                    static_cast<CWnd*>(&daysCombo_), static_cast<CWnd*>(&fundTypeCombo_),
                    static_cast<CWnd*>(&turnRedButtonA_), static_cast<CWnd*>(&turnRedButtonB_)})
      if (w->m_hWnd) w->SetFont(font);

  RegisterReceiver();
  // A hidden instance stops here, with an empty row map, no tab selected and the panes not
  // toggled. Otherwise the order matters: SelectTab ends in FillLists, which finds rows only after
  // BuildRowMap has run.
  if (!IsHiddenInstance()) {
    BuildRowMap();
    PrimeQuotes();
    // panesHidden_ starts at 0, so this first toggle makes it 1 and the window opens with the
    // charts hidden.
    TogglePanes();
    SelectTab(kBoardTab);
  }
  return 0;
}

// Gives every entry a row that holds only its stock. FillLists and OnStockChosen drop stocks
// missing from rows_, so this is what lets a list show its stocks before any calculation has run.
void CFundFlowView::BuildRowMap() {
  rows_.clear();
  rowOrder_ = FundFlowEntries(AfxGetTradeDomainContainer(), AfxGetAddrDomainContainer(), AfxGetNotionDomainContainer(),
                              AfxGetIndexDomainContainer(), Flow().board, Flow().receiver);
  for (IStockObject* stock : rowOrder_) {
    FundFlowRow row;
    row.stock = stock;
    rows_[stock] = row;
  }
}

// Feeds packets the receiver already holds through the same path as live pushes, two fields for
// each of three markets, so quotes_ can be filled before the first push arrives.
void CFundFlowView::PrimeQuotes() {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return;
  for (int field : kPrimedFields)
    for (uint32_t market : kPrimedMarkets) {
      // The packet is the receiver's and is read before anything can replace it.
      auto* packet = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(field, int(market)));
      if (packet) OnReceiverData(DATAKIND_SERVERSORT, packet);
    }
}

// ---- tabs, lists and choices ----

void CFundFlowView::SelectTab(UINT tab) {
  // tab_ starts at 0, which matches neither tab, so the first selection always passes the equality
  // test. Switching is refused while the worker runs.
  if ((tab != kBoardTab && tab != kStockTab) || tab == tab_ || IsRunning()) return;
  tab_ = tab;
  for (const RECT& r : tabRects_) InvalidateRect(&r, FALSE);
  ShowForTab();
  LayOut();
  Invalidate(FALSE);
  FillLists();
}

// The board radios and the stock radios occupy the same places in LayOut, so one set must be
// hidden whenever the other shows. The stock list stays visible on both tabs: below the boards on
// one, alone on the other.
void CFundFlowView::ShowForTab() {
  const bool boards = tab_ == kBoardTab;
  for (CWnd* w : {static_cast<CWnd*>(&tradeRadio_), static_cast<CWnd*>(&regionRadio_),
                  static_cast<CWnd*>(&notionRadio_), static_cast<CWnd*>(boardList_.get())})
    if (w && w->m_hWnd) w->ShowWindow(boards ? SW_SHOW : SW_HIDE);
  for (CWnd* w : {static_cast<CWnd*>(&favouriteRadio_), static_cast<CWnd*>(&allRadio_)})
    if (w->m_hWnd) w->ShowWindow(boards ? SW_HIDE : SW_SHOW);
  if (stockList_ && stockList_->m_hWnd) stockList_->ShowWindow(SW_SHOW);
}

// Refills from rows_ without calculating anything, so it is cheap enough to call on every radio or
// fund type change. On the board tab only the board list is filled; the stock list waits for a
// board to be chosen.
void CFundFlowView::FillLists() {
  if (!boardList_ || !stockList_) return;
  const int group = FundType();
  if (tab_ == kBoardTab) {
    const CDomainContainer* family = CheckedFamily();
    // With no family checked the board list keeps the rows it has.
    if (!family) return;
    std::vector<FundFlowRow> rows;
    for (IStockObject* stock : BoardStocksOf(*family, Flow().receiver)) {
      const auto it = stock ? rows_.find(stock) : rows_.end();
      if (it != rows_.end()) rows.push_back(it->second);
    }
    boardList_->SetRows(turnRedA_, turnRedB_, group, rows.data(), int(rows.size()));
    return;
  }
  if (tab_ != kStockTab) return;
  char* codes = nullptr;
  if (favouriteRadio_.GetCheck() == BST_CHECKED) {
    // No favourites (or no buffer for them) shows an empty list, never the
    // rows of whatever the list held before.
    IStockGroups* groups = Flow().groups;
    const int count = groups ? groups->GetFavouriteStocks(&codes) : 0;
    const std::vector<FundFlowRow> rows = codes ? RowsOfCodes(codes, count, rows_) : std::vector<FundFlowRow>{};
    // The buffer belongs to the groups service and goes back to it once RowsOfCodes has copied the
    // rows out.
    if (codes) groups->FreeBuffer2(reinterpret_cast<void**>(&codes));
    stockList_->SetRows(turnRedA_, turnRedB_, group, rows.data(), int(rows.size()));
    return;
  }
  IBoardData* board = Flow().board;
  if (!board) return;
  const int count = board->GetCodesOfTypes(&codes);
  // Unlike the favourites, a missing board service, a missing buffer or an empty count leaves the
  // stock list as it was.
  if (!codes) return;
  // A buffer can come back with a count of zero, so it still has to be freed on this way out.
  if (count <= 0) {
    board->FreeBuffer2(reinterpret_cast<void**>(&codes));
    return;
  }
  const std::vector<FundFlowRow> rows = RowsOfCodes(codes, count, rows_);
  board->FreeBuffer2(reinterpret_cast<void**>(&codes));
  stockList_->SetRows(turnRedA_, turnRedB_, group, rows.data(), int(rows.size()));
}

// Handles a choice from either list, told apart by mode. A stock goes to the lower pane; a board
// fills the stock list with its members and goes to the upper pane.
void CFundFlowView::OnStockChosen(IStockObject* stock, int mode) {
  if (!stock || !stockList_) return;
  if (mode != CZJStockList::kFlowBoardList) {
    // On the stock tab no board is chosen, so the upper pane shows the index of the stock's
    // exchange: codes starting with SHHQ get the Shanghai index, all others the Shenzhen one.
    if (tab_ == kStockTab) {
      const bool shanghai = std::strncmp(stock->GetStockMarketCode(), "SHHQ", 4) == 0;
      if (IStockObject* index = FlowStockByMarketCode(shanghai ? kShanghaiIndex : kShenzhenIndex))
        boardPane_->SetStock(index);
    }
    stockPane_->SetStock(stock);
    return;
  }
  // A board list's choice served after the view left tab 板块 (its notice is
  // posted) would put the board's members over the 个股 tab's list.
  if (tab_ != kBoardTab) return;
  const CDomainContainer* family = CheckedFamily();
  // The board is looked up in the family checked now, so a board that isn't in that family changes
  // nothing.
  const CDomain* domain = family ? DomainOfBoard(*family, stock) : nullptr;
  if (!domain) return;
  std::vector<FundFlowRow> rows;
  const CSPStringArray& codes = domain->GetStocks();
  for (int i = 0; i < codes.GetSize(); ++i) {
    IStockObject* member = FlowStockByMarketCode(codes[i].c_str());
    const auto it = member ? rows_.find(member) : rows_.end();
    if (it != rows_.end()) rows.push_back(it->second);
  }
  stockList_->SetRows(turnRedA_, turnRedB_, FundType(), rows.data(), int(rows.size()));
  boardPane_->SetStock(stock);
}

void CFundFlowView::OnDaysChanged() {
  const int sel = daysCombo_.GetCurSel();
  if (sel < 0) return;
  days_ = int(daysCombo_.GetItemData(sel));
  for (CZJStockList* list : {boardList_.get(), stockList_.get()})
    if (list) list->SetMode(days_);
  // The layout depends on days_: the turn-red label and button appear only above one day and push
  // the controls after them to the right.
  LayOut();
  Invalidate(FALSE);
}

// Changes only the button's caption. StartCalc reads the number back from there, so a new value
// takes effect with the next calculation and not before.
void CFundFlowView::AskTurnRedDays(CButton& button, int days) {
  CTurnRedDaysDlg dlg(this);
  dlg.m_days = UINT(std::max(0, days));
  if (dlg.DoModal() != IDOK) return;
  button.SetWindowText(Number(int(dlg.m_days)).c_str());
}

void CFundFlowView::TogglePanes() {
  panesHidden_ = !panesHidden_;
  panesButton_.SetWindowText(panesHidden_ ? "显示K线" : "隐藏K线");
  for (CKLinePaneWnd* pane : {boardPane_.get(), stockPane_.get()})
    if (pane && pane->m_hWnd) pane->ShowWindow(panesHidden_ ? SW_HIDE : SW_SHOW);
  // SplitX depends on panesHidden_, so the lists take over or give back the panes' width only
  // after a new layout.
  LayOut();
}

// The number saved for the checked radio, read against the tab: 0 to 2 for the families on the
// board tab, 0 for favourites or 1 for all stocks on the other. LoadState must use the same
// coding.
uint32_t CFundFlowView::RadioChoice() {
  if (tab_ == kBoardTab) {
    if (tradeRadio_.GetCheck() == BST_CHECKED) return 0;
    if (regionRadio_.GetCheck() == BST_CHECKED) return 1;
    if (notionRadio_.GetCheck() == BST_CHECKED) return 2;
    return 0;
  }
  return allRadio_.GetCheck() == BST_CHECKED ? 1 : 0;
}

// ---- layout and painting ----

int CFundFlowView::SplitX() const {
  // With the panes hidden the split sits one pixel past the right edge, so a list that ends at x -
  // 1 fills the full width. Otherwise a 1000 pixel client with ratio 0.75 splits at 750.
  CRect c;
  GetClientRect(&c);
  return panesHidden_ ? c.right + 1 : c.left + int(float(c.Width()) * horizontal_);
}

// The ratio applies to the body below the 60 pixel header: a client 660 high with ratio 0.5 splits
// at 60 + 300 = 360.
int CFundFlowView::SplitY() const {
  CRect c;
  GetClientRect(&c);
  const int top = c.top + kBodyTop;
  return top + int(float(c.bottom - top) * vertical_);
}

void CFundFlowView::LayOut() {
  // Sizing messages can arrive while OnCreate is still building the children, hence the early
  // return.
  if (!m_hWnd || !stockList_ || !stockPane_) return;
  CRect c;
  GetClientRect(&c);
  LayTabs(tabRects_, 2, kLabelTexts[kDateLabel]);
  const int l = c.left, t1 = c.top + 4, t2 = c.top + 33;
  labels_[kDateLabel] = {l + 150, t1, l + 230, t1 + 24};
  // A drop-down combo's height includes its opened list, which is why 124 is given for a control
  // that looks 24 high.
  daysCombo_.MoveWindow(l + 240, t1, 80, 124);
  panesButton_.MoveWindow(l + 330, t1, 100, 24);
  receiveButton_.MoveWindow(l + 440, t1, 120, 24);
  labels_[kIncompleteLabel] = {l + 570, t1, l + 770, t1 + 24};

  tradeRadio_.MoveWindow(l + 5, t2, 80, 24);
  favouriteRadio_.MoveWindow(l + 5, t2, 80, 24);
  regionRadio_.MoveWindow(l + 90, t2, 80, 24);
  allRadio_.MoveWindow(l + 90, t2, 80, 24);
  notionRadio_.MoveWindow(l + 175, t2, 80, 24);
  labels_[kFundTypeLabel] = {l + 260, t2, l + 350, t2 + 24};
  fundTypeCombo_.MoveWindow(l + 355, t2, 90, 124);
  // Running left edge for the controls after the fund type. With one day r is l + 445 and the
  // picker starts at l + 515; with more days the turn-red button moves r to l + 610 and the picker
  // to l + 680.
  int r = l + 445;
  if (days_ > 1) {
    labels_[kTurnRedLabel] = {l + 455, t2, l + 565, t2 + 24};
    turnRedButtonA_.MoveWindow(l + 570, t2, 40, 24);
    turnRedButtonA_.ShowWindow(SW_SHOW);
    r = l + 610;
  } else {
    // An empty rectangle makes OnPaint skip the label.
    labels_[kTurnRedLabel] = {};
    turnRedButtonA_.ShowWindow(SW_HIDE);
  }
  turnRedButtonB_.ShowWindow(SW_HIDE);
  labels_[kEndDateLabel] = {r + 5, t2, r + 65, t2 + 24};
  picker_.MoveWindow(r + 70, t2, 100, 24);
  calcButton_.MoveWindow(r + 175, t2, 60, 24);
  cancelButton_.MoveWindow(r + 240, t2, 60, 24);
  progress_.MoveWindow(r + 305, c.top + 40, 150, 10);

  const int top = c.top + kBodyTop, x = SplitX(), y = SplitY();
  // The lists and panes stop one pixel short of the split on each side, leaving room for the lines
  // OnPaint draws. On the stock tab the hidden board list is not moved and the stock list takes
  // the full height.
  if (tab_ == kBoardTab) {
    Place(boardList_.get(), c.left, top, x - 1, y - 1);
    Place(stockList_.get(), c.left, y + 1, x - 1, c.bottom);
  } else {
    Place(stockList_.get(), c.left, top, x - 1, c.bottom);
  }
  Place(boardPane_.get(), x + 1, top, c.right, y - 1);
  Place(stockPane_.get(), x + 1, y + 1, c.right, c.bottom);
  Invalidate(FALSE);
}

void CFundFlowView::OnSize(UINT type, int cx, int cy) {
  CFlowToolWnd::OnSize(type, cx, cy);
  LayOut();
}

void CFundFlowView::OnPaint() {
  CFlowToolPaint painter(this);
  CDC* dc = painter.Dc();
  if (!dc) return;
  const CRect c = painter.Client();
  PaintTabs(dc, tabRects_, kTabCaptions, 2, tab_ == kStockTab ? 1 : 0);
  dc->SetTextColor(Colour(43));
  for (int i = 0; i < kLabels; ++i) {
    RECT r = labels_[i];
    if (r.right <= r.left || r.bottom <= r.top || (i == kTurnRedLabel && days_ <= 1)) continue;
    dc->DrawText(kLabelTexts[i], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc->MoveTo(c.left, c.top + kBodyTop - 1);
  dc->LineTo(c.right, c.top + kBodyTop - 1);
  const int x = SplitX(), y = SplitY();
  // The row split crosses the lists only on the board tab; on the stock tab it divides just the
  // two panes, so its line starts at x.
  dc->MoveTo(tab_ == kBoardTab ? c.left : x, y);
  dc->LineTo(c.right, y);
  dc->MoveTo(x, c.top + kBodyTop);
  dc->LineTo(x, c.bottom);
}

HBRUSH CFundFlowView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  const int id = wnd ? wnd->GetDlgCtrlID() : 0;
  const bool radio = (id >= 8 && id <= 11) || id == 13 || id == 14 || id == 21;
  if (!radio || !dc) return CFlowToolWnd::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(25));
  // The brush stays owned by the view and must outlive the call, so it is a member and not made
  // per message.
  return static_cast<HBRUSH>(brush_);
}

void CFundFlowView::RefreshColors() {
  // The brush has to be new before the repaint below, because OnCtlColor hands it out while the
  // radios redraw.
  MakeBrush();
  for (CZJStockList* list : {boardList_.get(), stockList_.get()})
    if (list && list->m_hWnd) list->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

// ---- mouse ----

int CFundFlowView::SplitterAt(CPoint p) const {
  CRect c;
  GetClientRect(&c);
  if (p.y < c.top + kBodyTop) return 0;
  const int x = SplitX(), y = SplitY();
  if (!panesHidden_ && std::abs(p.x - x) <= kSplitZone) return 1;
  if (std::abs(p.y - y) <= kSplitZone && (tab_ == kBoardTab || p.x > x)) return 2;
  return 0;
}

void CFundFlowView::OnLButtonDown(UINT flags, CPoint point) {
  for (int i = 0; i < 2; ++i) {
    if (!::PtInRect(&tabRects_[i], point)) continue;
    if (kTabs[i] == tab_) return;
    SelectTab(kTabs[i]);
    for (const RECT& r : tabRects_) InvalidateRect(&r, FALSE);
    CFlowToolWnd::OnLButtonDown(flags, point);
    return;
  }
  if (const int zone = SplitterAt(point)) {
    // The zone is fixed at the press and captured by value, so a drag that passes over the other
    // split keeps moving the one it began with.
    TrackDrag([this, zone](CPoint p) {
      CRect c;
      GetClientRect(&c);
      if (zone == 1) {
        if (c.Width() <= 0) return;
        // The upper bound is raised to the lower one when the body is too narrow, because
        // std::clamp needs its bounds in order. At width 1000 a drag to x = 20 stops at 50, giving
        // a ratio of 0.05.
        const int x = std::clamp(int(p.x), int(c.left) + kSplitMargin,
                                 std::max(int(c.left) + kSplitMargin, int(c.right) - kSplitMargin));
        horizontal_ = float(x - c.left) / float(c.Width());
      } else {
        const int top = c.top + kBodyTop, height = c.bottom - top;
        if (height <= 0) return;
        const int y = std::clamp(int(p.y), top + kSplitMargin, std::max(top + kSplitMargin, int(c.bottom) - kSplitMargin));
        vertical_ = float(y - top) / float(height);
      }
      LayOut();
    });
  }
  CFlowToolWnd::OnLButtonDown(flags, point);
}

void CFundFlowView::OnMouseMove(UINT flags, CPoint point) {
  const int zone = SplitterAt(point);
  ::SetCursor(::LoadCursor(nullptr, zone == 1 ? IDC_SIZEWE : zone == 2 ? IDC_SIZENS : IDC_ARROW));
  CFlowToolWnd::OnMouseMove(flags, point);
}

// ---- commands ----

BOOL CFundFlowView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    if (id == kFundTypeCombo) {
      // The rows already hold what every fund type needs to be shown, so a new type refills the
      // lists without a calculation.
      FillLists();
      return TRUE;
    }
    if (id == kDaysCombo) {
      OnDaysChanged();
      return TRUE;
    }
  }
  if (code != BN_CLICKED) return CFlowToolWnd::OnCommand(wParam, lParam);
  switch (id) {
    case kCalcButton: StartCalc(); return TRUE;
    // Only raises the flag. RunWorker checks it before each stock, so the row in progress is
    // finished first.
    case kCancelButton: cancel_ = 1; return TRUE;
    case kTurnRedButtonA: AskTurnRedDays(turnRedButtonA_, turnRedA_); return TRUE;
    case kTurnRedButtonB: AskTurnRedDays(turnRedButtonB_, turnRedB_); return TRUE;
    case kTradeRadio:
    case kRegionRadio:
    case kNotionRadio:
    case kFavouriteRadio:
    case kAllStocksRadio: FillLists(); return TRUE;
    case kPanesButton: TogglePanes(); return TRUE;
    case kReceiveButton:
      if (IHostServices* host = Flow().host) host->OpenDownloadDialog();
      return TRUE;
    default: return CFlowToolWnd::OnCommand(wParam, lParam);
  }
}

LRESULT CFundFlowView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT chosen = RegisterWindowMessage("WM_CURRENT_STOCK_CHANGED");
  // Registered messages get their number at run time, so this can't be a case label and is
  // compared before the base sees the message. wParam carries the stock and lParam the mode.
  if (message == chosen) {
    OnStockChosen(reinterpret_cast<IStockObject*>(wParam), int(lParam));
    return 0;
  }
  // Timer messages end here and do not reach the base class.
  if (message == WM_TIMER) return 0;
  return CFlowToolWnd::WindowProc(message, wParam, lParam);
}

// ---- the calculation ----

void CFundFlowView::StartCalc() {
  if (IsRunning()) return;
  endDate_ = PickerDateOf(&picker_);
  if (turnRedButtonA_.m_hWnd) {
    CString caption;
    turnRedButtonA_.GetWindowText(caption);
    // The caption is the source of the number, and both turn-red values take it: a caption of 20
    // sets both to 20. Text that isn't a number reads as 0.
    turnRedA_ = turnRedB_ = std::atoi(caption.GetString());
  }
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  std::copy(w, w + 6, weights_);
  work_ = FundFlowInputs{};
  work_.endDate = endDate_;
  work_.days = days_;
  work_.turnRedA = turnRedA_;
  work_.turnRedB = turnRedB_;
  std::copy(weights_, weights_ + 6, work_.weights);
  work_.tradeDate = FlowTradeDate();
  // The worker reads its own copy of the entries.
  workStocks_ = rowOrder_;
  StartWorker();
}

// Builds the rows in result_ and touches neither rows_ nor the lists, which OnCalcDone updates
// once the whole set is ready. A cancelled run therefore leaves the shown rows unchanged.
void CFundFlowView::RunWorker() {
  CFundFlowPlugin* plugin = Flow().plugin;
  result_.clear();
  result_.reserve(workStocks_.size());
  PostProgressShowHide(SW_SHOW, int(workStocks_.size()));
  bool cancelled = false;
  for (size_t i = 0; i < workStocks_.size(); ++i) {
    // Counted from 1 so that the last stock brings the bar to its upper limit: with 3 stocks the
    // positions are 1, 2 and 3.
    PostProgressPos(int(i + 1));
    if (IsCancelled()) {
      cancelled = true;
      break;
    }
    IStockObject* stock = workStocks_[i];
    FundFlowRow row;
    // The bar of the day and the one before it are all the row reads.
    IKDataObject* near = CopyDayBarsFrom(stock, work_.endDate, 2);
    // When no bars could be copied, the plug-in's day data is used if there is a plug-in, and null
    // otherwise. Only the copied bars are released here.
    ComputeFundFlowRow(stock, near ? near : plugin ? plugin->GetDayKData(stock) : nullptr, work_, &row);
    if (near) near->Release();
    result_.push_back(row);
  }
  // Passes the address of result_, a member that is cleared only at the start of the next run. The
  // flag is tested again because a cancel may come after the last stock.
  if (!cancelled && !IsCancelled()) SendCalcDone(0, reinterpret_cast<LPARAM>(&result_));
  PostProgressHideRetrying();
}

LRESULT CFundFlowView::OnCalcDone(WPARAM, LPARAM lParam) {
  auto* rows = reinterpret_cast<std::vector<FundFlowRow>*>(lParam);
  if (!rows) return 0;
  // Live quotes belong to the trade date, so they are laid over the rows only when the calculation
  // runs up to it. An earlier end date keeps its rows as calculated.
  const bool today = FlowTradeDate() <= endDate_;
  for (FundFlowRow& row : *rows) {
    if (!row.stock) continue;
    if (today) {
      const auto q = quotes_.find(row.stock);
      // Quotes that arrived during the run were kept in quotes_ but not shown, and they reach the
      // rows here.
      if (q != quotes_.end()) LayQuoteOver(row, q->second);
    }
    // Replaces the whole row, so nothing from an earlier calculation remains in it.
    rows_[row.stock] = row;
  }
  FillLists();
  return 0;
}

void CFundFlowView::OnCtrlState(bool enabled) {
  for (CWnd* w : {static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&calcButton_), static_cast<CWnd*>(&tradeRadio_),
                  static_cast<CWnd*>(&regionRadio_), static_cast<CWnd*>(&notionRadio_),
                  static_cast<CWnd*>(&favouriteRadio_), static_cast<CWnd*>(&allRadio_),
                  static_cast<CWnd*>(&turnRedButtonA_), static_cast<CWnd*>(&turnRedButtonB_),
                  static_cast<CWnd*>(&fundTypeCombo_)})
    if (w->m_hWnd) w->EnableWindow(enabled);
  // Cancel is the mirror of the other controls: usable only while they are disabled.
  if (cancelButton_.m_hWnd) cancelButton_.EnableWindow(!enabled);
}

void CFundFlowView::OnProgressShowHide(int show, int upper) {
  progress_.SetRange32(0, upper);
  progress_.ShowWindow(show);
  cancelButton_.ShowWindow(show);
}

void CFundFlowView::OnProgressPos(int position) {
  progress_.SetPos(position);
  progress_.Invalidate();
}

// ---- live data ----

void CFundFlowView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  // Merges first and tests the date afterwards, so quotes_ stays current even while a calculation
  // runs or an older day is shown.
  if (!MergeFundFlowPacket(FundFlowTool::kFundFlow, kind, packet, Flow().receiver, quotes_, nullptr)) return;
  // During a run the lists are left alone, as OnCalcDone will lay the same quotes over the new
  // rows.
  if (FlowTradeDate() > endDate_ || IsRunning()) return;
  for (CZJStockList* list : {boardList_.get(), stockList_.get()})
    if (list && list->m_hWnd) list->UpdateQuotes(quotes_);
}

// Asks for the primed sort fields in any case, then for each list's own sort field and for the
// data of just the stocks it has in view, which keeps the request small.
BOOL CFundFlowView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  for (int field : kPrimedFields)
    for (uint32_t market : kPrimedMarkets) collector->AddFlagged(param, market, uint32_t(field), 0);
  std::vector<IStockObject*> stocks;
  const struct {
    CZJStockList* list;
    std::vector<uint32_t> sortMarkets;
  } lists[2] = {{boardList_.get(), {kFlowTagBARD}}, {stockList_.get(), {kFlowTagSZHQ, kFlowTagSHHQ}}};
  for (const auto& l : lists) {
    // A list the tab hides shows no rows.
    if (!l.list || !l.list->m_hWnd || !l.list->IsWindowVisible()) continue;
    int sortKind = 0;
    l.list->GetVisibleStocksAndSortKind(&sortKind, &stocks);
    // A sort kind of 0 adds no sort request. The board list sorts within one market, the stock
    // list across the Shenzhen and Shanghai ones.
    if (sortKind)
      for (uint32_t market : l.sortMarkets) collector->AddFlagged(param, market, uint32_t(sortKind), 0);
    if (stocks.empty()) continue;
    for (int kind : {DATAKIND_REPORT, DATAKIND_FUNDACTION, DATAKIND_FUNDFLOW_MIN})
      collector->AddStocks(param, int(stocks.size()), stocks.data(), uint32_t(kind), 0);
  }
  return 1;
}

// ---- state ----

int CFundFlowView::SaveState(BYTE* buffer, int size) {
  FundFlowState s;
  s.endDate = endDate_;
  s.turnRedA = uint32_t(turnRedA_);
  s.turnRedB = uint32_t(turnRedB_);
  s.tab = tab_;
  // No selection is -1 and is stored as 4294967295; LoadState turns it back into a negative int
  // and then leaves the combo alone.
  s.fundType = uint32_t(fundTypeCombo_.m_hWnd ? fundTypeCombo_.GetCurSel() : 0);
  s.daysIndex = uint32_t(daysCombo_.m_hWnd ? daysCombo_.GetCurSel() : 0);
  s.radio = RadioChoice();
  s.horizontal = horizontal_;
  s.vertical = vertical_;
  s.panesHidden = uint32_t(panesHidden_);
  std::vector<uint8_t> children;
  // The board list's state is stored only on the board tab. The tags written here, 247 to 244,
  // must match those in LoadState.
  if (tab_ == kBoardTab && boardList_) children.push_back(247);
  if (stockList_) children.push_back(246);
  children.push_back(245);
  children.push_back(244);
  return SaveFundFlowState(
      s, children,
      [this](uint8_t* b, int n, int* position, uint8_t tag) {
        // Called with a tag to append that child's state at the running position; a missing child
        // reports failure instead of writing an empty entry.
        if (tag == 247 || tag == 246) {
          CZJStockList* list = tag == 247 ? boardList_.get() : stockList_.get();
          return list && PutChildState(b, n, position, tag, [list](BYTE* out, int room) { return list->SaveState(out, room); });
        }
        CKLinePaneWnd* pane = tag == 245 ? boardPane_.get() : stockPane_.get();
        return pane && PutChildState(b, n, position, tag, [pane](BYTE* out, int room) { return pane->SaveState(out, room); });
      },
      buffer, size);
}

// With apply false nothing in the view changes: the record and its ratios are checked, and the
// flag is passed on to the children. With apply true the choices are restored and a new
// calculation is started.
BOOL CFundFlowView::LoadState(const BYTE* state, int length, BOOL apply) {
  FundFlowState s;
  std::vector<StateChild> children;
  if (!LoadFundFlowState(state, length, &s, &children)) return 0;
  // Ratios outside the window would lay the lists out of sight.
  if (!ValidRatio(s.horizontal) || !ValidRatio(s.vertical)) return 0;
  if (apply) {
    SetPickerDateOf(&picker_, s.endDate);
    if (int(s.fundType) >= 0) fundTypeCombo_.SetCurSel(int(s.fundType));
    // SetCurSel gives a negative result for an index outside the list, so a bad saved index
    // doesn't reach OnDaysChanged.
    if (int(s.daysIndex) >= 0 && daysCombo_.SetCurSel(int(s.daysIndex)) >= 0) OnDaysChanged();
    // Sets the tab directly because SelectTab would refuse while a calculation is running. The
    // redraw, layout and filling that SelectTab does are repeated below.
    if (s.tab == kBoardTab || s.tab == kStockTab) tab_ = s.tab;
    if (tab_ == kBoardTab) {
      if (s.radio <= 2) {
        CButton* radios[3] = {&tradeRadio_, &regionRadio_, &notionRadio_};
        for (uint32_t i = 0; i < 3; ++i) radios[i]->SetCheck(i == s.radio ? BST_CHECKED : BST_UNCHECKED);
      }
    } else {
      favouriteRadio_.SetCheck(s.radio == 0 ? BST_CHECKED : BST_UNCHECKED);
      allRadio_.SetCheck(s.radio == 0 ? BST_UNCHECKED : BST_CHECKED);
    }
    horizontal_ = s.horizontal;
    vertical_ = s.vertical;
    // TogglePanes flips the state, so it is called only when the saved one differs. Any non-zero
    // saved value counts as hidden.
    if (int(s.panesHidden != 0) != panesHidden_) TogglePanes();
    turnRedA_ = int(s.turnRedA);
    turnRedB_ = int(s.turnRedB);
    // The caption must be set before StartCalc, which reads the day count from the button and
    // would otherwise overwrite the restored value with the old caption.
    turnRedButtonA_.SetWindowText(Number(turnRedA_).c_str());
    turnRedButtonB_.SetWindowText(Number(turnRedB_).c_str());
    for (const RECT& r : tabRects_) InvalidateRect(&r, FALSE);
    LayOut();
    ShowForTab();
    FillLists();
    // StartCalc returns at once while a run is active, so the old run is stopped first; otherwise
    // the restored date and days would not be calculated.
    StopWorker(false);
    StartCalc();
  }
  BOOL ok = 1;
  for (const StateChild& c : children) {
    BOOL loaded = 1;
    switch (c.tag) {
      // A child that doesn't exist counts as loaded, and unknown tags are ignored. One failing
      // child turns the result to 0, but the others are still loaded.
      case 247: loaded = boardList_ ? boardList_->LoadState(c.value, c.length, apply) : 1; break;
      case 246: loaded = stockList_ ? stockList_->LoadState(c.value, c.length, apply) : 1; break;
      case 245: loaded = boardPane_ ? boardPane_->LoadState(c.value, c.length, apply) : 1; break;
      case 244: loaded = stockPane_ ? stockPane_->LoadState(c.value, c.length, apply) : 1; break;
      default: break;
    }
    if (!loaded) ok = 0;
  }
  return ok;
}
