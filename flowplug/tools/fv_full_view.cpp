/*
 * Shows four lists of boards, one list of the chosen group's stocks and four charts, all kept
 * current by pushed data. OnCreate builds the children, fills the rows, selects the first tab and
 * group, and registers for pushes last. One table, table_, stands behind the lists: RebuildRows
 * and BuildGroupRows add stocks to it, a push changes the table first, and then lists that hold a
 * touched stock copy the new values. Choosing a tab or a row sends a stock to the charts, the
 * upper pair for lists 0 to 3 and the lower pair for list 4. Divider positions are kept as ratios
 * of the client area; Layout, painting, the mouse and the saved state share them.
 */
#include "fv_full_view.h"

#include <algorithm>
#include <cstring>

#include "domain.h"
#include "fund_flow_plugin.h"
#include "fv_self_stock_list.h"
#include "kline_pane_wnd.h"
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

const FlowToolSpec kSpec{"FVFull", "化龙池", 0xFB, 1001, kSlotFVFull, -1, nullptr};
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;
constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr const char* kFavourites = "自选股";
// Measured in OnPaint: its width sets the size of the domain tabs and the least width of a group
// tab.
constexpr const char* kTabSample = " 四个汉字 ";

// The indexes of the 指数 tab, in the order shown.
constexpr const char* kIndexCodes[] = {"SHHQ000001", "SZHQ399001", "Z_SK0AMV",   "SHHQ000016", "SHHQ000010", "SHHQ000300",
                                       "SHHQ000017", "SHHQ000011", "SHHQ000002", "SHHQ000003", "SZHQ399106", "SZHQ399101",
                                       "SZHQ399002", "SZHQ399003", "SZHQ399004", "SZHQ399100"};

// The number of a registered message is known only at run time, so it is fetched once into a
// static and compared in WindowProc instead of standing in a message map as a constant.
UINT BoardStockChanged() {
  static const UINT message = RegisterWindowMessage("STKUI_BOARD_STK_CHANGED");
  return message;
}

}  // namespace

FlowToolMaker FVFullViewMakers() { return FlowToolMakersOf<CFVFullView>(); }

CFVFullView::CFVFullView() : CFlowToolWnd(kSpec) {}

CFVFullView::~CFVFullView() { DestroyChildren(); }

// Runs from the destructor and from OnCreate after a failure, so it must cope with children that
// were never made. Each window is destroyed before its object is freed, because the object must
// still be there to receive its last messages. The reset pointers are what the null checks
// elsewhere, such as the one in Layout, rely on.
void CFVFullView::DestroyChildren() {
  for (auto* p : {&boardK_, &boardR_, &stockK_, &stockR_}) {
    if (*p && (*p)->m_hWnd) (*p)->DestroyWindow();
    p->reset();
  }
  for (auto& l : lists_) {
    if (l && l->m_hWnd) l->DestroyWindow();
    l.reset();
  }
}

// Asked for afresh at each rebuild and each fund action push instead of being kept here, so later
// profile values reach the next calculation of rows.
const float* CFVFullView::Weights() const { return AfxGetProfile().GetTechParameters().m_gqzj.m_afWeights; }

// The four tab ids are consecutive, so the difference is the list index: 32779 - 32777 gives
// lists_[2]. Other ids, such as the initial -1, give null, and list 4 is not reachable this way.
CFVSelfStockList* CFVFullView::DomainList(int tab) const {
  return tab >= kIndexTab && tab <= kAddrTab ? lists_[tab - kIndexTab].get() : nullptr;
}

int CFVFullView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // Must come before RebuildRows, which ends in BuildGroupRows and walks groups_ to collect the
  // stocks of each plate.
  BuildGroupEntries();
  const CRect none(0, 0, 1, 1);
  // The index serves three purposes: position in lists_, the number given to the list, and the
  // child window id. ShowStock tells upper from lower charts by a list number.
  for (int i = 0; i < 5; ++i) {
    lists_[i] = std::make_unique<CFVSelfStockList>(this, i);
    if (!lists_[i]->CreateEx(0, nullptr, "", kListStyle, none, this, UINT(i))) {
      DestroyChildren();
      return -1;
    }
  }
  // Child ids 5 to 8 continue after the lists' 0 to 4, so no two children share one. The mode is 1
  // for the K-line panes and 0 for the intraday ones.
  const struct {
    std::unique_ptr<CKLinePaneWnd>* pane;
    const char* name;
    UINT id;
    int mode;
  } panes[] = {{&boardK_, "FVBoard_KLINE", 5, 1},
               {&boardR_, "FVBoard_RLINE", 7, 0},
               {&stockK_, "FVStock_KLINE", 6, 1},
               {&stockR_, "FVStock_RLINE", 8, 0}};
  for (const auto& p : panes) {
    *p.pane = std::make_unique<CKLinePaneWnd>(this, p.name, 1);
    if (!(*p.pane)->CreateEx(0, nullptr, "", kPaneStyle, none, this, p.id)) {
      DestroyChildren();
      return -1;
    }
    (*p.pane)->SetChartMode(p.mode);
  }
  // Rows come first, since both selections ask a list for its current stock and SelectGroup
  // refuses an entry beyond groupRows_. Both selections start at -1, so these first calls are not
  // dropped as repeats. The receiver is registered last, when children and rows are ready for
  // pushes.
  RebuildRows();
  SelectDomainTab(kIndexTab);
  SelectGroup(0);
  RegisterReceiver();
  return 0;
}

// ---- rows ----

void CFVFullView::BuildGroupEntries() {
  groups_.clear();
  // Favourites are group 0 and have no plate name, so BuildGroupRows fills them separately and
  // starts its plate loop at 1.
  groups_.push_back({0, {}, kFavourites, {}});
  IStockGroups* groups = Flow().groups;
  if (!groups) return;
  char* names = nullptr;
  const int n = groups->GetPlateNames(&names);
  EachSlot(names, n, kNameSlot, [groups](void** p) { groups->FreeBuffer(p); }, [&](const std::string& name) {
    // The size before the push becomes the index, so a group's index equals its position. Once
    // five entries exist, further plates are passed over, which leaves room for the first four.
    // The name is kept twice: converted for display, and in its raw bytes for GetDomainStocks.
    if (groups_.size() < size_t(kGroupCount)) groups_.push_back({int(groups_.size()), {}, wp::FromCodePage(name), name});
  });
}

// Empties the table and fills it again, first with the fixed indexes, then with the three board
// domains, then with the groups. A code for which no stock is found is skipped, so a list can be
// shorter than its source. List 4 gets no rows here; SelectGroup and GroupsChanged hand them over.
void CFVFullView::RebuildRows() {
  ++rebuilds_;
  table_.Clear();
  const float* weights = Weights();
  std::vector<FVStockRow>& indexes = domainRows_[0];
  indexes.clear();
  for (const char* code : kIndexCodes)
    if (IStockObject* s = FlowStockByMarketCode(code)) indexes.push_back(table_.Add(s, weights));
  // The order must follow the tab ids: container 0 fills domainRows_[1], shown by the list that
  // DomainList returns for kTradeTab.
  CDomainContainer* domains[] = {&AfxGetTradeDomainContainer(), &AfxGetNotionDomainContainer(),
                                 &AfxGetAddrDomainContainer()};
  for (int d = 0; d < 3; ++d) {
    std::vector<FVStockRow>& rows = domainRows_[d + 1];
    rows.clear();
    for (int i = 0; i < domains[d]->GetSize(); ++i)
      if (IStockObject* s = FlowStockByMarketCode(domains[d]->ElementAt(i).GetMarketCode()))
        rows.push_back(table_.Add(s, weights));
  }
  for (int i = 0; i < 4; ++i)
    if (lists_[i]) lists_[i]->SetRows(domainRows_[i].data(), int(domainRows_[i].size()));
  BuildGroupRows();
}

void CFVFullView::BuildGroupRows() {
  // Five sets are made even when there are fewer groups, so an index below kGroupCount is valid
  // here although groups_ may be shorter.
  groupRows_.assign(kGroupCount, {});
  const float* weights = Weights();
  auto add = [&](std::vector<FVStockRow>& set, const std::string& code) {
    // Only the first ten characters are used for the lookup, the length of a code such as
    // SHHQ000001. A shorter string is passed whole.
    if (IStockObject* s = FlowStockByMarketCode(code.substr(0, 10).c_str())) set.push_back(table_.Add(s, weights));
  };
  if (IStockGroups* groups = Flow().groups) {
    char* codes = nullptr;
    const int n = groups->GetFavouriteStocks(&codes);
    // This buffer goes back through FreeBuffer2, whereas the plate names in BuildGroupEntries go
    // back through FreeBuffer; keep each call with its own release.
    EachSlot(codes, n, kCodeSlot, [groups](void** p) { groups->FreeBuffer2(p); },
             [&](const std::string& code) { add(groupRows_[0], code); });
  }
  CDomainContainer& plates = AfxGetPlateStockContainer();
  for (size_t i = 1; i < groups_.size(); ++i) {
    CSPStringArray codes;
    plates.GetDomainStocks(groups_[i].plateName.c_str(), codes);
    for (int k = 0; k < codes.GetSize(); ++k) add(groupRows_[i], std::string(codes[k].c_str()));
  }
}

// Runs when the board message arrives. The table is not cleared, so the domain rows stay. New
// entries start with empty rectangles and cannot be hit by a click until the repaint asked for
// here has placed them.
void CFVFullView::GroupsChanged() {
  BuildGroupEntries();
  BuildGroupRows();
  group_ = std::min(group_, kGroupCount - 1);
  if (lists_[4] && group_ >= 0) lists_[4]->SetRows(groupRows_[size_t(group_)].data(), int(groupRows_[size_t(group_)].size()));
  Invalidate(TRUE);
}

// ---- selection ----

void CFVFullView::SelectDomainTab(int id) {
  // Choosing the present tab again does nothing, so a caller that needs a new layout must call
  // Layout itself, as LoadState does.
  if (id == domainTab_) return;
  domainTab_ = id;
  Layout();
  for (int i = 0; i < 4; ++i)
    if (lists_[i]) lists_[i]->ShowWindow(SW_HIDE);
  CFVSelfStockList* list = DomainList(id);
  if (!list) return;
  list->ShowWindow(SW_SHOW);
  // The upper charts follow the current stock of the list now shown. If it has none, they keep
  // what they had.
  if (IStockObject* s = list->GetCurrentStock()) {
    if (boardR_) boardR_->SetStock(s);
    if (boardK_) boardK_->SetStock(s);
  }
}

// Unlike the domain tabs, which have a list each, all groups share list 4, so a change of group
// replaces its rows. The lower charts then follow its current stock, if there is one.
void CFVFullView::SelectGroup(int entry) {
  if (entry == group_) return;
  group_ = entry;
  Layout();
  if (!lists_[4] || entry < 0 || entry >= int(groupRows_.size())) return;
  lists_[4]->SetRows(groupRows_[size_t(entry)].data(), int(groupRows_[size_t(entry)].size()));
  if (IStockObject* s = lists_[4]->GetCurrentStock()) {
    if (stockR_) stockR_->SetStock(s);
    if (stockK_) stockK_->SetStock(s);
  }
}

void CFVFullView::ShowStock(IStockObject* stock, int listNumber) {
  if (!stock) return;
  // List numbers 0 to 3 lead to the upper charts and 4 to the lower ones.
  CKLinePaneWnd* kline = listNumber > 3 ? stockK_.get() : boardK_.get();
  CKLinePaneWnd* intraday = listNumber > 3 ? stockR_.get() : boardR_.get();
  if (kline) kline->SetStock(stock);
  if (intraday) intraday->SetStock(stock);
}

// Gives the display name in UTF-8, not the raw plate name. Without a valid group the caller's
// string is left as it was.
void CFVFullView::GetCurrentBoardName(CString* out) {
  if (out && group_ >= 0 && group_ < int(groups_.size())) *out = CString(groups_[size_t(group_)].name.c_str());
}

// ---- pushes ----

void CFVFullView::RefreshTouched(const std::unordered_set<IStockObject*>& touched) {
  if (touched.empty()) return;
  for (auto& list : lists_) {
    if (!list) continue;
    // A list is updated only if it holds at least one touched stock, which spares the others the
    // work when a push concerns stocks they do not show.
    const auto& rows = list->Rows();
    if (std::any_of(rows.begin(), rows.end(), [&](const FVStockRow& r) { return touched.count(r.stock) != 0; }))
      list->UpdateFromMap(table_.Rows());
  }
}

// Packet values go into table_, which reports the stocks it changed, and RefreshTouched passes
// them on to the lists. For kinds 32 and 48 the packet must carry the same kind itself. Kind 72
// returns at once because OnDayChange has already refreshed the lists.
void CFVFullView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  IStkReceiver* receiver = Flow().receiver;
  std::unordered_set<IStockObject*> touched;
  switch (kind) {
    case 7:
      if (packet) table_.ApplyReports(packet, receiver, &touched);
      break;
    case 32:
      if (packet && packet->m_nKind == 32) table_.ApplyFundFlows(packet, receiver, &touched);
      break;
    case 48:
      if (packet && packet->m_nKind == 48) table_.ApplyFundActions(packet, receiver, Weights(), &touched);
      break;
    case 72:
      OnDayChange();
      return;
    default:
      return;
  }
  RefreshTouched(touched);
}

// A new day: every row anew; list 4 keeps its rows, with the new values.
void CFVFullView::OnDayChange() {
  RebuildRows();
  // RebuildRows also renewed groupRows_, but those sets reach this list only at the next
  // SelectGroup or GroupsChanged.
  if (lists_[4]) lists_[4]->UpdateFromMap(table_.Rows());
}

LRESULT CFVFullView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BoardStockChanged()) {
    GroupsChanged();
    return 0;
  }
  return CFlowToolWnd::WindowProc(message, wParam, lParam);
}

// ---- layout, painting and the mouse ----

void CFVFullView::Dividers(int* x1, int* x2, int* y) const {
  // Ratios turn into pixels here, truncated to whole ones, so dividers move in proportion when the
  // window is resized. With a client area 1000 wide and 600 high at the origin, the starting
  // ratios give x1 = 400 and y = 300.
  CRect c;
  GetClientRect(&c);
  *x1 = c.left + int(c.Width() * col1Ratio_);
  *x2 = c.left + int(c.Width() * col2Ratio_);
  *y = c.top + int(c.Height() * vRatio_);
}

void CFVFullView::OnSize(UINT type, int cx, int cy) {
  CFlowToolWnd::OnSize(type, cx, cy);
  Layout();
}

void CFVFullView::Layout() {
  // Nothing is placed until all nine children exist, so size messages during creation, or after a
  // failed one, do no harm.
  if (!m_hWnd || !boardK_ || !boardR_ || !stockK_ || !stockR_) return;
  for (const auto& l : lists_)
    if (!l) return;
  CRect c;
  GetClientRect(&c);
  int x1, x2, y;
  Dividers(&x1, &x2, &y);
  // Lists 0 to 3 share one rectangle, as only the chosen one is shown. The top 29 pixels are left
  // for the domain tabs. With x1 = 400 and the left edge at 0, a list is 399 wide and the chart
  // begins at 401, which leaves the divider's pixels to this window.
  for (int i = 0; i < 4; ++i) lists_[i]->MoveWindow(c.left, c.top + 29, x1 - 1 - c.left, y - 1 - (c.top + 29), TRUE);
  lists_[4]->MoveWindow(c.left, y + 30, x1 - 1 - c.left, c.bottom - (y + 30), TRUE);
  boardR_->MoveWindow(x1 + 1, c.top, x2 - 1 - (x1 + 1), y - 1 - c.top, TRUE);
  stockR_->MoveWindow(x1 + 1, y + 1, x2 - 1 - (x1 + 1), c.bottom - (y + 1), TRUE);
  boardK_->MoveWindow(x2 + 1, c.top, c.right - (x2 + 1), y - 1 - c.top, TRUE);
  stockK_->MoveWindow(x2 + 1, y + 1, c.right - (x2 + 1), c.bottom - (y + 1), TRUE);
  Invalidate(TRUE);
}

void CFVFullView::OnPaint() {
  CPoolToolPaint paint(this, false);
  CPaintDC& dc = paint.dc;
  const CRect& c = paint.client;
  int x1, x2, y;
  Dividers(&x1, &x2, &y);
  // Tab rectangles are worked out while painting and stored, and OnLButtonDown tests clicks
  // against them, so what is drawn and what can be clicked agree.
  const int sample = dc.GetTextExtent(CString(kTabSample)).cx;
  int x = c.left + 10;
  for (DomainTab& t : domainTabs_) {
    t.rect = CRect(x, c.top + 5, x + sample + 10, c.top + 29);
    DrawToolTab(dc, t.rect, t.id, t.id == domainTab_);
    x += sample + 10;
  }
  x = c.left + 10;
  const int extra = dc.GetTextExtent(CString("__")).cx;
  for (GroupEntry& g : groups_) {
    // A short name gets the common width; a longer one widens its tab by its own text plus a
    // margin.
    const int width = std::max(sample, dc.GetTextExtent(CString(g.name.c_str())).cx + extra);
    g.rect = CRect(x, y + 5, x + width, y + 29);
    dc.Draw3dRect(&g.rect, PoolColour(kColourSeparator), PoolColour(kColourSeparator));
    dc.SetTextColor(PoolColour(g.index == group_ ? kColourHighlight : kColourTitle));
    RECT r = g.rect;
    dc.DrawText(g.name.c_str(), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    x += width + 10;
  }
  dc.MoveTo(c.left, y);
  dc.LineTo(c.right, y);
  dc.MoveTo(x1, c.top);
  dc.LineTo(x1, c.bottom);
}

void CFVFullView::OnMouseMove(UINT flags, CPoint point) {
  int x1, x2, y;
  Dividers(&x1, &x2, &y);
  // The three-pixel reach and the preference for the vertical dividers where they cross the
  // horizontal one match OnLButtonDown; change both together, or the cursor will promise a
  // different drag.
  const bool nearX = std::abs(point.x - x1) <= 3 || std::abs(point.x - x2) <= 3;
  const bool nearY = std::abs(point.y - y) <= 3;
  SetCursor(LoadCursor(nullptr, nearX ? IDC_SIZEWE : nearY ? IDC_SIZENS : IDC_ARROW));
  CFlowToolWnd::OnMouseMove(flags, point);
}

void CFVFullView::OnLButtonDown(UINT flags, CPoint point) {
  for (const DomainTab& t : domainTabs_) {
    if (!::PtInRect(&t.rect, point)) continue;
    if (t.id != domainTab_) {
      for (const DomainTab& other : domainTabs_)
        if (other.id == domainTab_) InvalidateRect(&other.rect, TRUE);
      InvalidateRect(&t.rect, TRUE);
      SelectDomainTab(t.id);
    }
    return;
  }
  for (const GroupEntry& g : groups_) {
    if (!::PtInRect(&g.rect, point)) continue;
    if (g.index != group_) {
      // The old group may be -1 or lie beyond a list of groups that has since become shorter,
      // hence the range check before its rectangle is used.
      if (group_ >= 0 && group_ < int(groups_.size())) InvalidateRect(&groups_[size_t(group_)].rect, TRUE);
      InvalidateRect(&g.rect, TRUE);
      SelectGroup(g.index);
    }
    return;
  }
  CRect c;
  GetClientRect(&c);
  // At least 1, so that the ratios below never divide by zero in an empty window.
  const int w = std::max(1, c.Width()), h = std::max(1, c.Height());
  int x1, x2, y;
  Dividers(&x1, &x2, &y);
  if (std::abs(point.x - x1) <= 3) {
    TrackDrag([&](CPoint p) {
      // Keeps the divider 50 pixels from the left edge and from x2. With left 0 and x2 = 700 the
      // range is 50 to 650. The inner max matters when space is short: with x2 = 80 the upper
      // bound would be 30, below the lower one, which std::clamp does not allow. The lambda
      // captures locals by reference, so it must not outlive this call.
      col1Ratio_ = float(std::clamp(p.x, c.left + 50, std::max(c.left + 50, x2 - 50)) - c.left) / w;
      Layout();
    });
    return;
  }
  if (std::abs(point.x - x2) <= 3) {
    TrackDrag([&](CPoint p) {
      col2Ratio_ = float(std::clamp(p.x, x1 + 50, std::max(x1 + 50, c.right - 50)) - c.left) / w;
      Layout();
    });
    return;
  }
  if (std::abs(point.y - y) <= 3) {
    TrackDrag([&](CPoint p) {
      vRatio_ = float(std::clamp(p.y, c.top + 50, std::max(c.top + 50, c.bottom - 50)) - c.top) / h;
      Layout();
    });
    return;
  }
  CFlowToolWnd::OnLButtonDown(flags, point);
}

void CFVFullView::RefreshColors() {
  for (auto& l : lists_)
    if (l) l->OnThemeChanged(TRUE);
  CFlowToolWnd::RefreshColors();
}

// ---- subscriptions and state ----

BOOL CFVFullView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (!collector) return 0;
  std::vector<IStockObject*> visible;
  // Asks only for stocks now visible in the chosen domain list and in list 4. The three kinds are
  // those OnReceiverData feeds into the table; a new kind must be added in both places.
  auto add = [&](CFVSelfStockList* list) {
    visible.clear();
    if (list) list->GetVisibleStocks(&visible);
    if (visible.empty()) return;
    for (uint32_t kind : {7u, 48u, 32u}) collector->AddStocks(param, int(visible.size()), visible.data(), kind, 0);
  };
  add(DomainList(domainTab_));
  add(lists_[4].get());
  return 1;
}

// Writes the three ratios and the tab first, in the fixed order in which LoadState reads them
// back, then one tagged item per child. Returns the bytes used, or -1 as soon as an item cannot be
// written. The chosen group is not part of the state.
int CFVFullView::SaveState(BYTE* buffer, int size) {
  int pos = 0;
  if (!PutFloatItem(buffer, size, &pos, 0xFF, vRatio_) || !PutFloatItem(buffer, size, &pos, 0xFE, col1Ratio_) ||
      !PutFloatItem(buffer, size, &pos, 0xFD, col2Ratio_) || !PutInt32Item(buffer, size, &pos, 0xF3, domainTab_))
    return -1;
  auto list = [this](int i) {
    return [this, i](BYTE* b, int n) { return lists_[i] ? lists_[i]->SaveState(b, n) : -1; };
  };
  auto pane = [](CKLinePaneWnd* p) {
    return [p](BYTE* b, int n) { return p ? p->SaveState(b, n) : -1; };
  };
  // Each tag must name the same child as in the switch of LoadState; the tags do not follow the
  // order of the lists.
  const std::pair<uint8_t, std::function<int(BYTE*, int)>> items[] = {
      {0xFC, list(0)},           {0xFB, list(4)},           {0xF9, pane(boardK_.get())},
      {0xFA, pane(boardR_.get())}, {0xF7, pane(stockK_.get())}, {0xF8, pane(stockR_.get())},
      {0xF6, list(1)},           {0xF5, list(2)},           {0xF4, list(3)}};
  for (const auto& [tag, write] : items)
    if (!PutChildState(buffer, size, &pos, tag, write)) return -1;
  return pos;
}

// With apply zero the state is only checked: this window keeps its values, and each child gets the
// same flag.
BOOL CFVFullView::LoadState(const BYTE* state, int length, BOOL apply) {
  int pos = 0;
  float v = 0, c1 = 0, c2 = 0;
  int32_t tab = 0;
  if (!GetRatioItem(state, length, &pos, 0xFF, &v) || !GetRatioItem(state, length, &pos, 0xFE, &c1) ||
      !GetRatioItem(state, length, &pos, 0xFD, &c2) || !GetInt32Item(state, length, &pos, 0xF3, &tab))
    return FALSE;
  if (apply) {
    vRatio_ = v;
    col1Ratio_ = c1;
    col2Ratio_ = c2;
  }
  const bool ok = WalkChildStates(state, length, pos, [&](uint8_t itemTag, const BYTE* value, int n) -> bool {
    CFVSelfStockList* list = nullptr;
    CKLinePaneWnd* pane = nullptr;
    switch (itemTag) {
      case 0xF4: list = lists_[3].get(); break;
      case 0xF5: list = lists_[2].get(); break;
      case 0xF6: list = lists_[1].get(); break;
      case 0xFB: list = lists_[4].get(); break;
      case 0xFC: list = lists_[0].get(); break;
      case 0xF7: pane = stockK_.get(); break;
      case 0xF8: pane = stockR_.get(); break;
      case 0xF9: pane = boardK_.get(); break;
      case 0xFA: pane = boardR_.get(); break;
      // Unknown tags are passed over, so a state with additional items still loads.
      default: return true;
    }
    return list ? list->LoadState(value, n, apply) != 0 : pane && pane->LoadState(value, n, apply) != 0;
  });
  if (!ok) return FALSE;
  if (apply) {
    // Needed even though SelectDomainTab lays out too: that call returns early when the tab is
    // unchanged, and the new ratios would not show.
    Layout();
    SelectDomainTab(tab);
    Invalidate(TRUE);
  }
  return TRUE;
}
