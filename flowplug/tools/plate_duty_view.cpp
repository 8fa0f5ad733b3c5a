/*
 * Sorts the boards of three families into on-duty, overtime and resting lists, beside the index
 * rows, the chosen board's members and three chart panes. StartCalculation copies the inputs into
 * work_ on the window's thread, RunWorker computes from them, and OnCalcDone stores the outcome in
 * boardRows_ and groups_, from which RebuildGroupLists fills the lists. A choice in a list arrives
 * as a registered message and ends in OnStockChosen. The ratios in state_ become coordinates in
 * EdgesNow, which layout, painting and hit testing share, so the three agree.
 */
#include "plate_duty_view.h"

#include <algorithm>
#include <cmath>

#include "dc.h"
#include "domain.h"
#include "fund_flow_boards.h"
#include "fund_flow_plugin.h"
#include "fund_flow_rows.h"
#include "kline_pane_wnd.h"
#include "picker_date.h"
#include "profile.h"
#include "resource_bitmap.h"
#include "resources.h"
#include "session_services.h"
#include "tech/tech_parameters.h"
#include "text_codec.h"
#include "tool_state.h"
#include "zj_stock_list.h"

namespace {

// OnCreate fails when this first index cannot be found, while a missing second index just leaves
// its row out.
constexpr char kIndexCode[] = "SHHQ000001";
constexpr char kSecondIndexCode[] = "SZHQ399001";
constexpr FlowToolSpec kPlateDutySpec{"ZJView", "板块轮值表", 0xF5, 1001, kSlotPlateDuty, kWorkerPlateDuty, nullptr};
constexpr const char* kPaneNames[3] = {"PlateDuty_Index_KLINE", "PlateDuty_Plate_KLINE", "PlateDuty_Stock_KLINE"};
// The order gives the meaning of lists_: 0 holds the indexes, 1 to 3 the groups and 4 the members.
// Filling, layout and the saved state's tags rely on these positions.
constexpr int kListModes[5] = {CZJStockList::kIndexList, CZJStockList::kOnDutyList, CZJStockList::kOvertimeList,
                               CZJStockList::kRestList, CZJStockList::kMemberList};
constexpr const char* kTabCaptions[kDutyFamilies] = {"行业", "概念", "地域"};

// The groups' title bands: name, description, legend bitmap.
struct GroupBand {
  const char* name;
  const char* description;
  UINT bitmap;
};
// Entry 0 is a filler, so that the group numbers 1 to 3 index the table directly.
constexpr GroupBand kBands[4] = {{"", "", 0},
                                 {"当值板块", "正处于上升通道趋势中的股票板块", CPlateDutyView::kOnDutyBitmap},
                                 {"加班板块", "前期已有一定涨幅，可能面临调整的板块", CPlateDutyView::kOvertimeBitmap},
                                 {"轮休板块", "处于调整趋势中的股票板块", CPlateDutyView::kRestBitmap}};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Overtime and resting have a lighter shade for a black background; on duty uses one red for both.
// Any other group falls back to a profile colour.
COLORREF GroupColour(int group) {
  const bool black = AfxGetProfile().IsBlackGround() != 0;
  switch (group) {
    case kDutyOn: return RGB(205, 0, 0);
    case kDutyOvertime: return black ? RGB(255, 84, 255) : RGB(188, 0, 188);
    case kDutyRest: return black ? RGB(0, 235, 0) : RGB(4, 123, 0);
    default: return Colour(42);
  }
}

// Both ends count as valid, so 0 and 1 pass while 1.2, NaN and infinity do not. LoadState applies
// this before a stored ratio can reach the layout.
bool ValidRatio(float r) { return std::isfinite(r) && r >= 0.0f && r <= 1.0f; }

// The items of a server-sort packet that the receiver kept, copied.
std::vector<uint8_t> KeptItems(IStkReceiver* receiver, int field, uint32_t key) {
  std::vector<uint8_t> out;
  const auto* packet = receiver ? static_cast<const RcvDataPacket*>(receiver->LookupHistoryKey(field, int(key))) : nullptr;
  if (packet && packet->m_pRecords && packet->m_nCount) {
    const auto* bytes = static_cast<const uint8_t*>(packet->m_pRecords);
    out.assign(bytes, bytes + size_t(packet->m_nCount) * sizeof(ServerSortRecord));
  }
  return out;
}

}  // namespace

FlowToolMaker PlateDutyViewMakers() {
  FlowToolMaker m = FlowToolMakersOf<CPlateDutyView>();
  m.dataBlock = [](IPluginWindow* tool, void** out) { static_cast<CPlateDutyView*>(tool)->GetDataBlock(out); };
  return m;
}

// dataBlock_ takes pointers into calc_ for the three families, so calc_ must be constructed before
// it, and the pointers are good only while this view lives.
CPlateDutyView::CPlateDutyView()
    : CFlowToolWnd(kPlateDutySpec), dataBlock_{&calc_.Distribution(0), &calc_.Distribution(1), &calc_.Distribution(2)} {
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  std::copy(w, w + 6, weights_);
}

CPlateDutyView::~CPlateDutyView() {
  // The run works on calc_, work_, live_ and result_, all members of this view, so it has to end
  // before they are destroyed.
  StopWorker(true);
  DestroyChildren();
}

// Hands out the view's own pointer array, not a copy, so the caller must not use it after the view
// is gone. A null out is passed back untouched.
void** CPlateDutyView::GetDataBlock(void** out) {
  if (out) *out = static_cast<void*>(dataBlock_);
  return out;
}

// Only the windows are destroyed here; the objects stay in their pointers until the view itself
// goes, so a non-null entry does not prove that a window exists.
void CPlateDutyView::DestroyChildren() {
  for (auto& l : lists_)
    if (l && l->m_hWnd) l->DestroyWindow();
  for (auto& p : panes_)
    if (p && p->m_hWnd) p->DestroyWindow();
}

CWnd* CPlateDutyView::Control(UINT id) {
  switch (id) {
    case kCalcButton: return &calcButton_;
    case kCancelButton: return &cancelButton_;
    case kDatePicker: return &picker_;
    case kProgress: return &progress_;
    case kPanesButton: return &panesButton_;
    default: return nullptr;
  }
}

uint32_t CPlateDutyView::PickerDate() const { return PickerDateOf(&picker_); }

void CPlateDutyView::SetPickerDate(uint32_t date) { SetPickerDateOf(&picker_, date); }

const CDomainContainer& CPlateDutyView::Container(int family) const {
  switch (family) {
    case 1: return AfxGetNotionDomainContainer();
    case 2: return AfxGetAddrDomainContainer();
    default: return AfxGetTradeDomainContainer();
  }
}

// ---- creation ----

int CPlateDutyView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // The static initializer runs once per process, so further views do not register the three
  // bitmaps again.
  static const bool legend = [] {
    wp::ui::RegisterImage(FlowModule(), kOnDutyBitmap, ":/flowplug/duty_on.xpm");
    wp::ui::RegisterImage(FlowModule(), kOvertimeBitmap, ":/flowplug/duty_overtime.xpm");
    wp::ui::RegisterImage(FlowModule(), kRestBitmap, ":/flowplug/duty_rest.xpm");
    return true;
  }();
  (void)legend;
  const CRect one(0, 0, 1, 1), none(0, 0, 0, 0);
  CFont* font = FlowToolFont();
  panesButton_.Create(state_.panesHidden ? "显示K线" : "隐藏K线", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this,
                      kPanesButton);
  calcButton_.Create("计算", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, kCalcButton);
  // Created without WS_VISIBLE: OnProgressShowHide shows and hides this button together with the
  // progress bar.
  cancelButton_.Create("取消", WS_CHILD | BS_PUSHBUTTON, none, this, kCancelButton);
  picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kDatePicker);
  progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, kProgress);
  progress_.ShowWindow(SW_HIDE);
  for (CWnd* w : {static_cast<CWnd*>(&panesButton_), static_cast<CWnd*>(&calcButton_),
                  static_cast<CWnd*>(&cancelButton_), static_cast<CWnd*>(&picker_)})
    if (font && w->m_hWnd) w->SetFont(font);
  calcDate_ = FlowTradeDate();
  SetPickerDate(calcDate_);

  // A list enters lists_ only after its window was made, so a failure leaves the remaining entries
  // null. The child ids run from 100 to 104.
  for (size_t i = 0; i < 5; ++i) {
    auto list = std::make_unique<CZJStockList>(this, kListModes[i]);
    if (!list->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE, one, this,
                      UINT(100 + i))) {
      DestroyChildren();
      return -1;
    }
    lists_[i] = std::move(list);
  }
  for (size_t i = 0; i < 3; ++i) {
    auto pane = std::make_unique<CKLinePaneWnd>(this, kPaneNames[i], 0);
    if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, one, this, 18)) {
      DestroyChildren();
      return -1;
    }
    pane->SetChartMode(1);
    panes_[i] = std::move(pane);
  }
  RegisterReceiver();
  index_ = FlowStockByMarketCode(kIndexCode);
  // The index is handed to the calculation and to the first pane, so the window is refused without
  // it.
  if (!index_) {
    DestroyChildren();
    return -1;
  }
  quotes_.clear();
  calc_.ReleaseSeries();
  // The board maps come first, because RebuildGroupLists looks its boards up in them and skips
  // those it does not find.
  BuildBoardMaps();
  BuildIndexRows();
  family_ = 0;
  lists_[4]->SetRows(20, 20, 0, nullptr, 0);
  RebuildGroupLists();
  panes_[0]->SetStock(index_);
  // The index pane covers the same area as the member list and the other two panes, so it starts
  // hidden.
  panes_[0]->ShowWindow(SW_HIDE);
  LayOut();
  return 0;
}

// Gives each board an empty row and no group, so the group lists stay empty until a calculation
// delivers groups. A board found in two families enters boardOrder_ once, at its first position.
void CPlateDutyView::BuildBoardMaps() {
  boardRows_.clear();
  groups_.clear();
  boardOrder_.clear();
  IStkReceiver* receiver = Flow().receiver;
  for (int f = 0; f < kDutyFamilies; ++f) {
    for (IStockObject* stock : BoardStocksOf(Container(f), receiver)) {
      if (!stock) continue;
      if (!boardRows_.count(stock)) boardOrder_.push_back(stock);
      FundFlowRow row;
      row.stock = stock;
      boardRows_[stock] = row;
      groups_[stock] = kDutyNone;
    }
  }
}

// Computes one row on the spot from calcDate_ and weights_. The index and member rows come from
// here; board rows are replaced by the worker's results. Without a plugin the day data is passed
// as null.
FundFlowRow CPlateDutyView::RowOf(IStockObject* stock) const {
  CFundFlowPlugin* plugin = Flow().plugin;
  FundFlowRow row;
  ComputeDutyRow(stock, plugin ? plugin->GetDayKData(stock) : nullptr, calcDate_, calcDate_, FlowTradeDate(), weights_,
                 &row);
  return row;
}

void CPlateDutyView::BuildIndexRows() {
  indexRows_.clear();
  for (const char* code : {kIndexCode, kSecondIndexCode})
    if (IStockObject* stock = FlowStockByMarketCode(code)) indexRows_.push_back(RowOf(stock));
}

// Distributes the current family's boards by group. A board lacking a row or a group is left out,
// and so is one for which DutyListOf gives 0; other values pick the list directly.
void CPlateDutyView::RebuildGroupLists() {
  std::vector<FundFlowRow> rows[4];
  for (IStockObject* stock : BoardStocksOf(Container(family_), Flow().receiver)) {
    const auto row = stock ? boardRows_.find(stock) : boardRows_.end();
    const auto group = stock ? groups_.find(stock) : groups_.end();
    if (row == boardRows_.end() || group == groups_.end()) continue;
    if (const uint32_t list = DutyListOf(group->second)) rows[list].push_back(row->second);
  }
  // The counts are stored before the early return because OnPaint prints them in the band titles.
  for (int g = 1; g <= 3; ++g) groupCounts_[g] = rows[g].size();
  if (!lists_[0]) return;
  lists_[3]->SetRows(20, 20, 0, rows[kDutyRest].data(), int(rows[kDutyRest].size()));
  lists_[2]->SetRows(20, 20, 0, rows[kDutyOvertime].data(), int(rows[kDutyOvertime].size()));
  lists_[1]->SetRows(20, 20, 0, rows[kDutyOn].data(), int(rows[kDutyOn].size()));
  lists_[0]->SetRows(20, 20, 0, indexRows_.data(), int(indexRows_.size()));
}

// Finds the board in the current family by market code and computes a row for each member that
// resolves to a stock. A board outside this family leaves the member list as it was.
void CPlateDutyView::ShowBoardStocks(IStockObject* board) {
  if (!board || !lists_[4]) return;
  const CDomainContainer& c = Container(family_);
  const CDomain* domain = nullptr;
  for (int i = 0; i < c.GetSize() && !domain; ++i)
    if (c.ElementAt(i).GetMarketCode() == board->GetStockMarketCode()) domain = &c.ElementAt(i);
  if (!domain) return;
  std::vector<FundFlowRow> rows;
  const CSPStringArray& codes = domain->GetStocks();
  for (int i = 0; i < codes.GetSize(); ++i)
    if (IStockObject* stock = FlowStockByMarketCode(codes[i].c_str())) rows.push_back(RowOf(stock));
  lists_[4]->SetRows(20, 20, 0, rows.data(), int(rows.size()));
}

void CPlateDutyView::OnStockChosen(IStockObject* stock, int mode) {
  if (!stock) return;
  const uint32_t id = stock->GetStkID();
  // A repeated notice for the same stock is dropped. Choosing board A, then member M, then A again
  // passes this test but stops at the next one, since A is still the selected board and its
  // members are already listed.
  if (id == lastNotified_) return;
  lastNotified_ = id;
  if (id == selectedBoard_) return;
  if (mode == CZJStockList::kIndexList) {
    panes_[0]->SetStock(stock);
  } else if (mode == CZJStockList::kMemberList) {
    panes_[2]->SetStock(stock);
  } else if (mode >= CZJStockList::kOnDutyList && mode <= CZJStockList::kRestList) {
    panes_[1]->SetStock(stock);
    // Turns the list mode into a group number: kOnDutyList gives 1 and the mode after it 2. This
    // needs the three group modes to stay consecutive and in this order.
    selectedGroup_ = mode - CZJStockList::kOnDutyList + 1;
    selectedBoard_ = id;
    ShowBoardStocks(stock);
    panes_[0]->ShowWindow(SW_HIDE);
    if (!state_.panesHidden)
      for (int p : {1, 2}) panes_[size_t(p)]->ShowWindow(SW_SHOW);
    lists_[4]->ShowWindow(SW_SHOW);
  }
  Invalidate(FALSE);
}

// Switching is refused during a calculation and for the tab already shown. It starts no
// calculation: the lists are refilled from the rows and groups already held.
void CPlateDutyView::SelectFamily(int family) {
  if (family < 0 || family >= kDutyFamilies || family == family_ || IsRunning()) return;
  if (panes_[0]) panes_[0]->PostToChart(RegisterWindowMessage("WM_GROUP_PERCENTAGELINE_CATEGARY_CHANGED_MSG"), family);
  family_ = family;
  state_.tab = kTabs[family];
  if (lists_[4]) lists_[4]->SetRows(20, 20, 0, nullptr, 0);
  // Clearing both ids lets the same board be chosen again later and empties the title above the
  // member list.
  selectedBoard_ = lastNotified_ = 0;
  RebuildGroupLists();
  Invalidate(FALSE);
}

// ---- layout and painting ----

CPlateDutyView::Edges CPlateDutyView::EdgesNow() const {
  // Turns the ratios into client coordinates, cutting off fractions. With left 0 and width 1000, a
  // columnSplit1 of 0.4 puts x1 at 400. The vertical ratios apply to the height below the tab row,
  // not to the whole client area.
  CRect c;
  GetClientRect(&c);
  Edges e{};
  e.left = c.left, e.top = c.top, e.right = c.right, e.bottom = c.bottom;
  e.body = c.top + kBodyTop;
  const float width = float(c.Width()), height = float(c.bottom - e.body);
  e.x1 = c.left + int(width * state_.columnSplit1);
  // With the panes hidden the second split lies one pixel past the right edge, so the member list
  // fills the rest of the width.
  e.x2 = state_.panesHidden ? c.right + 1 : c.left + int(width * state_.columnSplit2);
  e.yOnDuty = e.body + int(height * state_.onDutyTop);
  e.yOvertime = e.body + int(height * state_.overtimeTop);
  e.yRest = e.body + int(height * state_.restTop);
  e.yPane = e.body + int(height * state_.rowSplit);
  return e;
}

bool CPlateDutyView::PanesShown() const {
  // Reads the list's own style bit rather than asking whether it is visible on screen, so a hidden
  // parent window does not change the answer.
  return !state_.panesHidden && lists_[4] && (lists_[4]->GetStyle() & WS_VISIBLE);
}

void CPlateDutyView::LayOut() {
  // These two are the last of their kind to be created, so their presence means the other lists
  // and panes exist too. Sizing during creation therefore stops here.
  if (!m_hWnd || !lists_[4] || !panes_[2]) return;
  CRect c;
  GetClientRect(&c);
  LayTabs(tabRects_, kDutyFamilies, "四个汉字");
  // The controls follow the last tab with 5 pixels between them. If that tab ends at 200, they
  // start at 215, 300, 405, 490 and 575.
  int x = tabRects_[kDutyFamilies - 1].right + 15;
  panesButton_.MoveWindow(x, c.top + 4, 80, 24);
  x += 85;
  picker_.MoveWindow(x, c.top + 4, 100, 24);
  x += 105;
  calcButton_.MoveWindow(x, c.top + 4, 80, 24);
  x += 85;
  cancelButton_.MoveWindow(x, c.top + 4, 80, 24);
  x += 85;
  progress_.MoveWindow(x, c.top + 11, 150, 10);

  const Edges e = EdgesNow();
  // Sizes below zero become 0 when a window is too small for its bands.
  auto place = [](CWnd* wnd, int l, int t, int r, int b) { wnd->MoveWindow(l, t, std::max(0, r - l), std::max(0, b - t)); };
  // A list starts one band below its split to leave room for the title. The pixels left free at
  // the edges are where OnPaint draws the separating lines.
  place(lists_[1].get(), e.left, e.yOnDuty + kBand, e.x1 - 1, e.yOvertime - 1);
  place(lists_[2].get(), e.left, e.yOvertime + kBand, e.x1 - 1, e.yRest - 1);
  place(lists_[3].get(), e.left, e.yRest + kBand, e.x1 - 1, e.bottom);
  place(panes_[0].get(), e.x1, e.body, e.right, e.bottom);
  place(lists_[4].get(), e.x1 + 1, e.body + kBand, e.x2, e.bottom);
  place(panes_[1].get(), e.x2 + 1, e.body, e.right, e.yPane - 1);
  place(panes_[2].get(), e.x2 + 1, e.yPane + 1, e.right, e.bottom);
  Invalidate(FALSE);
}

void CPlateDutyView::OnSize(UINT type, int cx, int cy) {
  CFlowToolWnd::OnSize(type, cx, cy);
  LayOut();
}

void CPlateDutyView::OnPaint() {
  CFlowToolPaint painter(this);
  CDC* dc = painter.Dc();
  if (!dc) return;
  const CRect c = painter.Client();
  PaintTabs(dc, tabRects_, kTabCaptions, kDutyFamilies, family_);
  dc->MoveTo(c.left, c.top + kBodyTop - 1);
  dc->LineTo(c.right, c.top + kBodyTop - 1);

  const Edges e = EdgesNow();
  const int top = e.body, x1 = e.x1, x2 = e.x2;
  const bool stocksShown = PanesShown();
  // Entry 0 is unused; the index is the group number, as in kBands and groupCounts_.
  const int ys[4] = {0, e.yOnDuty, e.yOvertime, e.yRest};
  for (int g = 1; g <= 3; ++g) {
    const int y = ys[g];
    const RECT band{c.left, y, x1 - 1, y + kBand};
    dc->FillSolidRect(&band, Colour(40));
    DrawResourceBitmap(dc, RECT{c.left, y + 1, c.left + 68, y + 22}, kBands[g].bitmap, kLegendKey,
                       FlowModule());
    char text[256];
    std::snprintf(text, sizeof text, "  (%d)    %s", int(groupCounts_[g]), kBands[g].description);
    RECT t{c.left + 68, y, x1 - 1, y + kBand};
    dc->SetTextColor(GroupColour(g));
    dc->DrawText(text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->MoveTo(c.left, y + kBand);
    dc->LineTo(x1, y + kBand);
  }
  // With the panes hidden this band is painted whether or not the member list is showing. Its
  // right end is held to the client edge because x2 then lies beyond it.
  if (stocksShown || state_.panesHidden) {
    const RECT band{x1 + 1, top, std::min(x2, int(c.right)), top + kBand};
    dc->FillSolidRect(&band, Colour(40));
    // The receiver's names are in the code page.
    IStockObject* board = selectedBoard_ ? FlowStockById(selectedBoard_) : nullptr;
    // No selected board, an id that no longer resolves and a null name all end in an empty title.
    const char* name = board ? board->GetStockName() : nullptr;
    const std::string text = wp::FromCodePage(name ? name : "");
    RECT t{x1 + 11, top, band.right, top + kBand};
    dc->SetTextColor(GroupColour(selectedGroup_));
    dc->DrawText(text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->MoveTo(x1, top + kBand);
    dc->LineTo(band.right, top + kBand);
  }
  for (int y : {e.yOvertime, e.yRest}) {
    dc->MoveTo(c.left, y);
    dc->LineTo(x1, y);
  }
  dc->MoveTo(x1, top);
  dc->LineTo(x1, c.bottom);
  if (!state_.panesHidden) {
    dc->MoveTo(x2 + 1, e.yPane);
    dc->LineTo(c.right, e.yPane);
    dc->MoveTo(x2, top);
    dc->LineTo(x2, c.bottom);
  }
}

// ---- tabs and splitters ----

int CPlateDutyView::SplitterAt(CPoint p) const {
  const Edges e = EdgesNow();
  if (p.y < e.body) return kNoSplitter;
  // The zone reaches 3 pixels to either side of a line, 7 in total.
  auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
  const bool groupSide = p.x >= e.left && p.x <= e.x1;
  // The horizontal group lines are tested before the column, so they win where they meet it. The
  // first column can be dragged with the panes hidden as well; the other two splitters need them
  // shown.
  if (groupSide && near(p.y, e.yOnDuty)) return kOnDutyTop;
  if (groupSide && near(p.y, e.yOvertime)) return kOvertimeTop;
  if (groupSide && near(p.y, e.yRest)) return kRestTop;
  if (near(p.x, e.x1)) return kColumn1;
  if (PanesShown()) {
    if (p.x >= e.x2 && p.x <= e.right && near(p.y, e.yPane)) return kRowSplit;
    if (near(p.x, e.x2)) return kColumn2;
  }
  return kNoSplitter;
}

// One move of a drag: the ratio follows the position within its limits,
// and the bands or columns it would cross make room.
void CPlateDutyView::MoveSplitter(int splitter, CPoint p) {
  // These are the edges before the move, so the comparisons below tell whether the dragged line
  // has run into a neighbour's old position.
  const Edges e = EdgesNow();
  const int width = e.right - e.left, height = e.bottom - e.body;
  if (width <= 0 || height <= 0) return;
  // std::clamp requires lo not to exceed hi. In a very small window the limits can cross, and then
  // lo is used for both.
  auto within = [](int v, int lo, int hi) { return std::clamp(v, lo, std::max(lo, hi)); };
  if (splitter == kColumn1 || splitter == kColumn2) {
    const int x = within(p.x, e.left + 50, e.right - 50);
    const float r = float(x - e.left) / float(width);
    if (splitter == kColumn1) {
      state_.columnSplit1 = r;
      // The second split moves to the middle of what remains: dragging the first to 0.6 past a
      // second at 0.5 puts the second at 0.6 + 0.4 * 0.5 = 0.8. With the panes hidden x2 is beyond
      // reach, so the stored second ratio survives.
      if (x > e.x2) state_.columnSplit2 = r + (1 - r) * 0.5f;
    } else {
      state_.columnSplit2 = r;
      // Pushed from the right, the first split goes to half the new position, for example 0.15
      // when the second is dragged to 0.3.
      if (x < e.x1) state_.columnSplit1 = r * 0.5f;
    }
  } else {
    // Each band keeps room for its title, and so do the bands below it.
    int lo = 50, hi = 50;
    if (splitter == kOnDutyTop) lo = kBand, hi = 3 * kBand;
    if (splitter == kOvertimeTop) lo = kBand, hi = 2 * kBand;
    if (splitter == kRestTop) lo = 2 * kBand, hi = kBand;
    const int y = within(p.y, e.body + lo, e.bottom - hi);
    const float r = float(y - e.body) / float(height);
    switch (splitter) {
      case kOnDutyTop:
        state_.onDutyTop = r;
        // The two lower bands are spread evenly over the space left. Dragging this top to 0.7 puts
        // them at about 0.8 and 0.9.
        if (y > e.yOvertime - kBand) {
          state_.overtimeTop = r + (1 - r) * 0.33333334f;
          state_.restTop = r + (1 - r) * 0.6666667f;
        }
        break;
      case kOvertimeTop:
        state_.overtimeTop = r;
        if (y >= e.yOnDuty + kBand && y > e.yRest - kBand) state_.restTop = r + (1 - r) * 0.5f;
        break;
      case kRestTop:
        state_.restTop = r;
        if (y < e.yOvertime + kBand) state_.overtimeTop = r * 0.5f;
        break;
      // What remains is the line between the two panes on the right; it has no neighbour to push.
      default:
        state_.rowSplit = r;
        break;
    }
  }
  LayOut();
}

void CPlateDutyView::ShowSplitterCursor(int splitter) {
  const bool column = splitter == kColumn1 || splitter == kColumn2;
  ::SetCursor(::LoadCursor(nullptr, column ? IDC_SIZEWE : splitter != kNoSplitter ? IDC_SIZENS : IDC_ARROW));
}

void CPlateDutyView::OnMouseMove(UINT flags, CPoint point) {
  ShowSplitterCursor(SplitterAt(point));
  CFlowToolWnd::OnMouseMove(flags, point);
}

void CPlateDutyView::OnLButtonDown(UINT flags, CPoint point) {
  // Tabs are checked before splitters, and a press on one never starts a drag, even when
  // SelectFamily refuses the change.
  for (int i = 0; i < kDutyFamilies; ++i) {
    if (!::PtInRect(&tabRects_[i], point)) continue;
    SelectFamily(i);
    CFlowToolWnd::OnLButtonDown(flags, point);
    return;
  }
  if (const int splitter = SplitterAt(point)) {
    ShowSplitterCursor(splitter);
    // The splitter is captured by value, so the drag stays with the one pressed even when the
    // pointer passes over another.
    TrackDrag([this, splitter](CPoint p) { MoveSplitter(splitter, p); });
  }
  CFlowToolWnd::OnLButtonDown(flags, point);
}

void CPlateDutyView::TogglePanes() {
  state_.panesHidden = !state_.panesHidden;
  panesButton_.SetWindowText(state_.panesHidden ? "显示K线" : "隐藏K线");
  // The first split returns to a fixed place with each toggle, discarding a dragged position;
  // columnSplit2 is kept for when the panes come back.
  state_.columnSplit1 = state_.panesHidden ? 0.5f : 0.4f;
  for (int p : {1, 2})
    if (panes_[size_t(p)]) panes_[size_t(p)]->ShowWindow(state_.panesHidden ? SW_HIDE : SW_SHOW);
  LayOut();
}

BOOL CPlateDutyView::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kPanesButton: TogglePanes(); return TRUE;
    case kCalcButton: StartCalculation(); return TRUE;
    case kCancelButton: cancel_ = 1; return TRUE;
    default: return CFlowToolWnd::OnCommand(wParam, lParam);
  }
}

LRESULT CPlateDutyView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The number of a registered message is known only at run time, so it cannot be a case in a
  // switch. wParam carries the stock pointer and lParam the mode of the list it was chosen in.
  static const UINT chosen = RegisterWindowMessage("WM_CURRENT_STOCK_CHANGED");
  if (message == chosen) {
    OnStockChosen(reinterpret_cast<IStockObject*>(wParam), int(lParam));
    return 0;
  }
  return CFlowToolWnd::WindowProc(message, wParam, lParam);
}

void CPlateDutyView::RefreshColors() {
  for (auto& l : lists_)
    if (l && l->m_hWnd) l->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

void CPlateDutyView::OnThemeChanged() { RefreshColors(); }

// ---- the calculation ----

void CPlateDutyView::StartCalculation() {
  // work_ is rebuilt below and the worker reads it, so a second start during a run must be turned
  // away.
  if (IsRunning()) return;
  // A picker without a valid date gives 0, and the trade date is used instead.
  calcDate_ = PickerDate() ? PickerDate() : FlowTradeDate();
  // The weights are read again here, so changed settings take effect with the next calculation.
  const float* w = AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights;
  std::copy(w, w + 6, weights_);
  IStkReceiver* receiver = Flow().receiver;
  CFundFlowPlugin* plugin = Flow().plugin;
  work_ = DutyRunInputs{};
  work_.family = family_;
  // The boards of all three families go in, along with the number of the one on display.
  for (int f = 0; f < kDutyFamilies; ++f) work_.boards[f] = BoardStocksOf(Container(f), receiver);
  work_.receiver = receiver;
  work_.index = index_;
  work_.indexId = index_ ? index_->GetStkID() : 0;
  work_.calcDate = calcDate_;
  work_.tradeDate = FlowTradeDate();
  // The receiver replaces these packets with every push: copied here, on
  // the window's thread.
  work_.boardField170 = KeptItems(receiver, 170, kFlowTagBARD);
  work_.indexField170 = KeptItems(receiver, 170, kFlowTagSHHQ);
  work_.rowBoards = boardOrder_;
  std::copy(weights_, weights_ + 6, work_.weights);
  work_.kdataOf = [plugin](IStockObject* s) { return plugin ? plugin->GetDayKData(s) : nullptr; };
  StartWorker();
}

// Resets result_, runs the calculation on work_ and reports only a finished, uncancelled run.
// Hiding the progress bar is requested in either case, so a cancelled run does not leave it
// standing.
void CPlateDutyView::RunWorker() {
  int position = 0;
  result_ = DutyRunResult{};
  const bool done = calc_.Run(
      work_, &live_, &cancel_, [this](int bound) { PostProgressShowHide(5, bound); },
      [this, &position] { PostProgressPos(++position); }, &result_);
  // The message carries a pointer to a member, not a copy, so result_ must stay untouched until
  // OnCalcDone has read it.
  if (done && !IsCancelled()) SendCalcDone(0, reinterpret_cast<LPARAM>(&result_));
  PostProgressHideRetrying();
}

LRESULT CPlateDutyView::OnCalcDone(WPARAM, LPARAM lParam) {
  const auto* result = reinterpret_cast<const DutyRunResult*>(lParam);
  if (!result) return 0;
  // Rows are merged, so a board absent from the result keeps its former row. The groups are
  // replaced outright, so a board without a pair drops out of the group lists.
  for (const FundFlowRow& row : result->rows)
    if (row.stock) boardRows_[row.stock] = row;
  groups_.clear();
  for (const DutyBoardGroup& p : result->pairs)
    if (p.board) groups_[p.board] = p.group;
  // The index rows are not taken from the result; they are computed anew for the date just
  // calculated.
  BuildIndexRows();
  RebuildGroupLists();
  Invalidate(FALSE);
  return 0;
}

void CPlateDutyView::OnCtrlState(bool enabled) {
  picker_.EnableWindow(enabled);
  calcButton_.EnableWindow(enabled);
  cancelButton_.EnableWindow(!enabled);
}

void CPlateDutyView::OnProgressShowHide(int show, int upper) {
  progress_.SetRange32(0, upper);
  progress_.ShowWindow(show);
  cancelButton_.ShowWindow(show);
}

void CPlateDutyView::OnProgressPos(int position) {
  progress_.SetPos(position);
  progress_.Invalidate();
}

// ---- live data ----

void CPlateDutyView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  // A packet that the merge does not accept ends here. Accepted data stays in quotes_ and live_
  // even when the date test below keeps it from the lists.
  if (!MergeFundFlowPacket(FundFlowTool::kPlateDuty, kind, packet, Flow().receiver, quotes_, &live_)) return;
  // Once the trade date is later than the calculated one, the lists show a past day and live
  // quotes must not overwrite it.
  if (FlowTradeDate() > calcDate_) return;
  for (auto& l : lists_)
    if (l) l->UpdateQuotes(quotes_);
}

BOOL CPlateDutyView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  // Field 170 is requested for the same two tags whose kept packets StartCalculation copies.
  collector->AddFlagged(param, kFlowTagBARD, 170, 0);
  collector->AddFlagged(param, kFlowTagSHHQ, 170, 0);
  std::vector<IStockObject*> stocks;
  int sortKind = 0;
  // The index list asks for reports alone, while the other four also need fund actions and minute
  // fund flow.
  if (lists_[0]) {
    lists_[0]->GetVisibleStocksAndSortKind(&sortKind, &stocks);
    if (!stocks.empty()) collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_REPORT, 0);
  }
  for (size_t i = 1; i < 5; ++i) {
    if (!lists_[i]) continue;
    lists_[i]->GetVisibleStocksAndSortKind(&sortKind, &stocks);
    if (stocks.empty()) continue;
    for (int kind : {DATAKIND_REPORT, DATAKIND_FUNDACTION, DATAKIND_FUNDFLOW_MIN})
      collector->AddStocks(param, int(stocks.size()), stocks.data(), kind, 0);
  }
  return 1;
}

// ---- state ----

int CPlateDutyView::SaveState(BYTE* buffer, int size) {
  // Works on a copy, so state_ is not altered; the date, tab and cancel flag come from the live
  // members.
  PlateDutyState s = state_;
  s.calcDate = calcDate_;
  s.tab = kTabs[family_];
  s.cancel = uint32_t(cancel_.load());
  std::vector<uint8_t> tags;
  // Tags run downward: 249 to 245 stand for lists_[0] to lists_[4], and 244 to 242 for panes_[0]
  // to panes_[2]. LoadState reverses this mapping, so both must change together.
  for (uint8_t tag = 249; tag >= 242; --tag) tags.push_back(tag);
  return SavePlateDutyState(
      s, tags,
      [this](uint8_t* b, int n, int* position, uint8_t tag) {
        if (tag >= 245) {
          CZJStockList* list = lists_[size_t(249 - tag)].get();
          return list && PutChildState(b, n, position, tag, [list](BYTE* out, int room) { return list->SaveState(out, room); });
        }
        CKLinePaneWnd* pane = panes_[size_t(244 - tag)].get();
        return pane && PutChildState(b, n, position, tag, [pane](BYTE* out, int room) { return pane->SaveState(out, room); });
      },
      buffer, size);
}

BOOL CPlateDutyView::LoadState(const BYTE* state, int length, BOOL apply) {
  PlateDutyState s;
  std::vector<StateChild> children;
  if (!LoadPlateDutyState(state, length, &s, &children)) return 0;
  // One ratio out of range rejects the state before a child has been given anything.
  for (float r : {s.columnSplit1, s.columnSplit2, s.overtimeTop, s.onDutyTop, s.restTop, s.rowSplit})
    if (!ValidRatio(r)) return 0;
  BOOL ok = 1;
  // A failing child does not end the loop, but the view then keeps its own settings. Tags outside
  // both ranges are ignored, as are those whose child does not exist.
  for (const StateChild& c : children) {
    if (c.tag >= 245 && c.tag <= 249) {
      if (CZJStockList* list = lists_[size_t(249 - c.tag)].get())
        if (!list->LoadState(c.value, c.length, apply)) ok = 0;
    } else if (c.tag >= 242 && c.tag <= 244) {
      if (CKLinePaneWnd* pane = panes_[size_t(244 - c.tag)].get())
        if (!pane->LoadState(c.value, c.length, apply)) ok = 0;
    }
  }
  if (!ok) return 0;
  // Without apply this was a check alone, and none of the view's own fields has changed.
  if (!apply) return 1;
  const uint32_t date = calcDate_;
  const int family = family_;
  const uint32_t hidden = state_.panesHidden;
  state_.columnSplit1 = s.columnSplit1, state_.columnSplit2 = s.columnSplit2;
  state_.overtimeTop = s.overtimeTop, state_.onDutyTop = s.onDutyTop, state_.restTop = s.restTop;
  state_.rowSplit = s.rowSplit;
  // Reduced to 0 or 1, so that the comparison below detects a real change and not just another
  // nonzero value.
  state_.panesHidden = s.panesHidden ? 1 : 0;
  if (state_.panesHidden != hidden) {
    panesButton_.SetWindowText(state_.panesHidden ? "显示K线" : "隐藏K线");
    for (int p : {1, 2})
      if (panes_[size_t(p)]) panes_[size_t(p)]->ShowWindow(state_.panesHidden ? SW_HIDE : SW_SHOW);
  }
  LayOut();
  if (PickerDate() != s.calcDate) SetPickerDate(s.calcDate);
  calcDate_ = s.calcDate;
  // A stored tab that matches none of the families keeps the current one.
  int tab = family_;
  for (int f = 0; f < kDutyFamilies; ++f)
    if (kTabs[f] == s.tab) tab = f;
  family_ = tab;
  RebuildGroupLists();
  Invalidate(FALSE);
  // The lists still hold the earlier calculation, so a new date or family needs another. The
  // worker is stopped first because StartCalculation returns at once during a run, and the picker
  // was set above because the date is read from it.
  if (calcDate_ != date || family_ != family) {
    StopWorker(false);
    StartCalculation();
  }
  return 1;
}
