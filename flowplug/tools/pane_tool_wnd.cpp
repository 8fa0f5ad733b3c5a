/*
 * Runs the window of a result list beside two stacked chart panes. OnCreate makes the children,
 * feeds packets the receiver already holds through OnReceiverData, then lays out. Pushed packets
 * collect in quotes_, which reaches the list only while calcDate_ is in today mode and no
 * calculation runs. A field that ApplyServerField reports as the tool's own raises pushFlag_, and
 * the rebuild timer consumes it. The template bodies live here, so a further list type needs its
 * own instantiation at the end and an extern line in the header.
 */
#include "pane_tool_wnd.h"

#include <algorithm>
#include <cstring>

#include "dc.h"
#include "decision_quotes.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "packet_records.h"
#include "picker_date.h"
#include "stk_receiver.h"

namespace {

constexpr char kDefaultStock[] = "SHHQ600000";
constexpr char kShowPanes[] = "显示K线";
constexpr char kHidePanes[] = "隐藏K线";
constexpr char kDownloadText[] = "盘后数据接收";
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;

}  // namespace

template <class List>
CPaneToolWnd<List>::CPaneToolWnd(const PaneToolSpec& spec) : CFlowToolWnd(spec.tool), pspec_(spec) {}

template <class List>
CPaneToolWnd<List>::~CPaneToolWnd() {
  // The worker is stopped before the children go, so that they are not torn down during a
  // calculation.
  StopWorker(true);
  DestroyChildren();
}

// Windows are destroyed while their C++ objects still exist, then the pointers are reset. Null and
// windowless children are skipped, so OnCreate can call this with a half-built set, and a second
// call does nothing.
template <class List>
void CPaneToolWnd<List>::DestroyChildren() {
  for (CWnd* w : {static_cast<CWnd*>(upper_.get()), static_cast<CWnd*>(lower_.get()), static_cast<CWnd*>(list_.get())})
    if (w && w->m_hWnd) w->DestroyWindow();
  upper_.reset();
  lower_.reset();
  list_.reset();
}

template <class List>
CButton& CPaneToolWnd<List>::Button(UINT id) {
  switch (id) {
    case kDownloadButton:
      return downloadButton_;
    case kCancelButton:
      return cancelButton_;
    case kPanesButton:
      return panesButton_;
    default:
      return calcButton_;
  }
}

// ---- creation ----

template <class List>
int CPaneToolWnd<List>::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // The list stays in a local until its window exists, so a failure leaves list_ null and LayOut
  // keeps returning early.
  if (!list_) {
    std::unique_ptr<List> list = MakeList();
    if (!list || !list->CreateEx(0, nullptr, "", kListStyle, CRect(0, 0, 1, 1), this, kListId)) return -1;
    list_ = std::move(list);
  }
  CFont* font = FlowToolFont();
  const CRect none(0, 0, 0, 0);
  // The toggle's caption names what a click will do: panesHidden_ starts at 1, so it first offers
  // to show the panes.
  struct {
    CButton& b;
    const char* text;
    UINT id;
  } buttons[] = {{calcButton_, "计算", kCalcButton},
                 {cancelButton_, "取消", kCancelButton},
                 {panesButton_, panesHidden_ ? kShowPanes : kHidePanes, kPanesButton},
                 {downloadButton_, kDownloadText, kDownloadButton}};
  for (auto& b : buttons) {
    if (!b.b.m_hWnd) b.b.Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, b.id);
    if (font && b.b.m_hWnd) b.b.SetFont(font);
  }
  // The tool's controls must exist before LayOut runs below, because PlaceHeader calls PlaceMiddle
  // to position them.
  CreateMiddleControls(font);
  if (!picker_.m_hWnd) picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kDatePicker);
  if (!progress_.m_hWnd) progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, kProgress);
  progress_.ShowWindow(SW_HIDE);
  if (font) {
    picker_.SetFont(font);
    progress_.SetFont(font);
  }
  // Nothing to cancel before the first calculation.
  cancelButton_.EnableWindow(FALSE);

  // Both panes are held in locals until both windows exist. If one fails, the other's window is
  // destroyed here, as DestroyChildren sees only the members, and the list goes too.
  auto upper = std::make_unique<CKLinePaneWnd>(this, pspec_.upperPane, 1);
  auto lower = std::make_unique<CKLinePaneWnd>(this, pspec_.lowerPane, 1);
  const DWORD pane = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (!upper->Create(nullptr, nullptr, pane, CRect(0, 0, 1, 1), this, kUpperPaneId) ||
      !lower->Create(nullptr, nullptr, pane, CRect(0, 0, 1, 1), this, kLowerPaneId)) {
    if (upper->m_hWnd) upper->DestroyWindow();
    if (lower->m_hWnd) lower->DestroyWindow();
    DestroyChildren();
    return -1;
  }
  upper_ = std::move(upper);
  lower_ = std::move(lower);
  upper_->SetChartMode(0);
  lower_->SetChartMode(1);

  if (IStockObject* stock = FlowStockByMarketCode(kDefaultStock)) {
    lower_->SetStock(stock);
    // A zero in lowerTechs is an unused slot. When the default stock is not found, the indicators
    // are not added either.
    for (int id : pspec_.lowerTechs)
      if (id) lower_->AddTech(id, 0);
    upper_->SetStock(stock);
  }
  // This fills only the picker; calcDate_ follows it when StartCalculation runs.
  SetPickerDate(FlowTradeDate());
  RegisterReceiver();
  if (!IsHiddenInstance()) Prime();
  LayOut();
  return 0;
}

// Replays packets the receiver kept as if they had just been pushed, so they pass the same field
// filter and can raise pushFlag_. With three own fields this makes six lookups, one per field and
// market tag; missing packets are skipped.
template <class List>
void CPaneToolWnd<List>::Prime() {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return;
  for (int i = 0; i < pspec_.ownFieldCount; ++i) {
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) {
      auto* packet = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(pspec_.ownFields[i], int(tag)));
      if (packet) OnReceiverData(DATAKIND_SERVERSORT, packet);
    }
  }
}

template <class List>
uint32_t CPaneToolWnd<List>::PickerDate() const { return PickerDateOf(&picker_); }

template <class List>
void CPaneToolWnd<List>::SetPickerDate(uint32_t date) { SetPickerDateOf(&picker_, date); }

// ---- layout and painting ----

template <class List>
int CPaneToolWnd<List>::SplitX() const { return PaneSplitX(hRatio_, panesHidden_ != 0); }

template <class List>
int CPaneToolWnd<List>::SplitY() const { return PaneSplitY(vRatio_, kHeaderHeight); }

// Measures the wrapped text at the list's present width, so the result changes when the splitter
// moves. Text 60 pixels high gives max(50, 60 + 8) = 68, while 40 gives max(50, 48) = 50. Without
// a window, a text or a positive width it falls back to 50.
template <class List>
int CPaneToolWnd<List>::DescriptionHeight() const {
  if (!m_hWnd || !pspec_.description) return kDescriptionHeight;
  CRect client;
  GetClientRect(&client);
  // The text runs from left + 20 to the list's edge (see PaintPaneToolFrame).
  const int width = std::min(SplitX(), int(client.right)) - int(client.left) - 20;
  if (width <= 0) return kDescriptionHeight;
  CClientDC dc(const_cast<CPaneToolWnd*>(this));
  CFont* font = FlowToolFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  RECT text{0, 0, width, 0};
  // DT_CALCRECT draws nothing; it extends the rectangle's bottom to fit the wrapped lines.
  dc.DrawText(pspec_.description, -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  // The old font goes back before the DC is released, since a DC must not be released with a
  // borrowed font still selected.
  if (old) dc.SelectObject(old);
  return std::max(int(kDescriptionHeight), int(text.bottom - text.top) + 2 * kDescriptionMargin);
}

template <class List>
void CPaneToolWnd<List>::LayOut() {
  if (!m_hWnd || !list_) return;
  // Once the header is placed, resizing and splitter drags move just the list and panes.
  if (!header_.placed) {
    CClientDC dc(this);
    PlaceHeader(&dc);
  }
  LayPaneTool(list_.get(), upper_.get(), lower_.get(), kHeaderHeight, DescriptionHeight(), SplitX(), SplitY());
}

template <class List>
void CPaneToolWnd<List>::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  LayOut();
}

template <class List>
void CPaneToolWnd<List>::PlaceHeader(CDC* dc) {
  PlaceHeaderBar(dc, &header_, &downloadButton_, &picker_, [this](CDC* measure, int x) { return PlaceMiddle(measure, x); },
                 {&calcButton_, &cancelButton_, &panesButton_}, &progress_);
}

template <class List>
void CPaneToolWnd<List>::OnPaint() {
  CFlowToolPaint painter(this);
  CDC* dc = painter.Dc();
  if (!dc) return;
  // Painting may come before any layout has placed the header, and the frame below is drawn from
  // its positions.
  if (!header_.placed) PlaceHeader(dc);
  PaintPaneToolFrame(dc, painter.Client(), header_, kHeaderHeight, SplitX(), SplitY(), pspec_.description,
                     DescriptionHeight());
  PaintMiddle(dc);
}

template <class List>
void CPaneToolWnd<List>::RefreshColors() {
  if (list_ && list_->m_hWnd) list_->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

template <class List>
void CPaneToolWnd<List>::TogglePanes() {
  panesHidden_ = panesHidden_ ? 0 : 1;
  if (panesButton_.m_hWnd) panesButton_.SetWindowText(panesHidden_ ? kShowPanes : kHidePanes);
  LayOut();
}

template <class List>
void CPaneToolWnd<List>::ShowInPanes(IStockObject* stock) {
  if (!stock) return;
  if (upper_) upper_->SetStock(stock);
  if (lower_) lower_->SetStock(stock);
}

// ---- splitters ----

template <class List>
int CPaneToolWnd<List>::SplitterAt(CPoint p) const {
  // Hidden panes leave no splitter to grab, so the cursor stays neutral and a press goes to the
  // base class.
  return panesHidden_ ? 0 : PaneSplitterAt(p, kHeaderHeight, SplitX(), SplitY(), kSplitterZone);
}

template <class List>
void CPaneToolWnd<List>::OnMouseMove(UINT flags, CPoint point) {
  ShowPaneCursor(SplitterAt(point));
  RelayHeaderTip(WM_MOUSEMOVE, point, header_.title);
  CWnd::OnMouseMove(flags, point);
}

template <class List>
void CPaneToolWnd<List>::OnLButtonDown(UINT flags, CPoint point) {
  if (const int zone = SplitterAt(point)) {
    // The drag writes the ratios through the pointers and uses LayOut to apply them; the press is
    // then finished and does not reach the base class.
    DragPaneSplitter(zone, kHeaderHeight, kSplitterMargin, &hRatio_, &vRatio_, [this] { LayOut(); });
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

// ---- commands and the calculation ----

template <class List>
BOOL CPaneToolWnd<List>::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The buttons' clicks; the list (id 3 as well) sends no commands.
  if (HIWORD(wParam) == BN_CLICKED && lParam) {
    // A menu command also has 0, the value of BN_CLICKED, in the high word, so the nonzero lParam,
    // the control's handle, tells a button click apart.
    switch (LOWORD(wParam)) {
      case kDownloadButton:
        if (IHostServices* host = Flow().host) host->OpenDownloadDialog();
        return TRUE;
      case kCalcButton:
        StartCalculation();
        return TRUE;
      case kCancelButton:
        // This just raises the flag. The buttons change back through OnCtrlState, not here.
        cancel_ = 1;
        return TRUE;
      case kPanesButton:
        TogglePanes();
        return TRUE;
      default:
        break;
    }
  }
  return CFlowToolWnd::OnCommand(wParam, lParam);
}

// The date is fixed before PrepareCalculation, which may rely on it. From here calcDate_ also
// decides whether pushes reach the list, so changing the picker alone has no effect on them.
template <class List>
void CPaneToolWnd<List>::StartCalculation() {
  if (IsRunning()) return;
  calcDate_ = PickerDate();
  PrepareCalculation();
  StartWorker();
}

template <class List>
void CPaneToolWnd<List>::OnCtrlState(bool enabled) {
  picker_.EnableWindow(enabled);
  calcButton_.EnableWindow(enabled);
  cancelButton_.EnableWindow(!enabled);
}

// The show value goes straight to ShowWindow, so it must be an SW_ constant and not a plain true
// or false.
template <class List>
void CPaneToolWnd<List>::OnProgressShowHide(int show, int upper) {
  progress_.SetRange32(0, upper);
  progress_.ShowWindow(show);
}

template <class List>
void CPaneToolWnd<List>::OnProgressPos(int position) {
  progress_.SetPos(position);
  progress_.Invalidate();
}

template <class List>
void CPaneToolWnd<List>::RestartRebuildTimer() {
  KillTimer(kRebuildTimer);
  SetTimer(kRebuildTimer, kFirstRebuildMs, nullptr);
}

// The timer is stopped during the rebuild and armed again afterwards, so the 15 seconds count from
// its end. If a calculation is running or the date is not today's, pushFlag_ stays set and a later
// tick tries again.
template <class List>
void CPaneToolWnd<List>::OnTimer(UINT_PTR id) {
  if (id != kRebuildTimer) {
    CWnd::OnTimer(id);
    return;
  }
  KillTimer(kRebuildTimer);
  if (pushFlag_ && FlowIsTodayMode(calcDate_) && !IsRunning()) {
    RebuildTodayRows();
    pushFlag_ = false;
  }
  SetTimer(kRebuildTimer, kNextRebuildMs, nullptr);
}

// ---- pushed data ----

template <class List>
bool CPaneToolWnd<List>::UsesServerField(int field) const {
  return field == 123 || field == 127 || field == 124 || field == 185;
}

// The base stores the value but returns false for every field, so these four alone never cause a
// rebuild. An override has to return true for the tool's own fields.
template <class List>
bool CPaneToolWnd<List>::ApplyServerField(DecisionQuote& q, const ServerSortRecord& r) {
  const float value = float(ServerSortValue(r));
  switch (r.m_wKind) {
    case 123:
      q.price = value;
      break;
    case 127:
      q.changePercent = value;
      break;
    case 124:
      q.volume = value;
      break;
    case 185:
      q.mainFunds = value;
      break;
    default:
      break;
  }
  return false;
}

template <class List>
void CPaneToolWnd<List>::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  const uint32_t count = packet->m_nCount;
  const void* records = packet->m_pRecords;
  if (count && !records) return;
  switch (kind) {
    case DATAKIND_FUNDACTION: {
      if (packet->m_nKind != DATAKIND_FUNDACTION) return;
      const auto* r = static_cast<const SQuillCjData*>(records);
      // Indexing quotes_ creates an entry for a stock seen for the first time; ids that resolve to
      // no stock are dropped.
      for (uint32_t i = 0; i < count; ++i)
        if (IStockObject* stock = FlowStockById(r[i].m_dwStockId)) ApplyFundAction(quotes_[stock], r[i]);
      break;
    }
    case DATAKIND_SERVERSORT: {
      const auto* r = static_cast<const ServerSortRecord*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        if (!UsesServerField(r[i].m_wKind)) continue;
        IStockObject* stock = FlowStockById(r[i].m_dwStockId);
        if (stock && ApplyServerField(quotes_[stock], r[i])) pushFlag_ = true;
      }
      // An empty server-sort packet ends here, without the list refresh below.
      if (count == 0) return;
      break;
    }
    case DATAKIND_REPORT: {
      const auto* r = static_cast<const report_t*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        // The extra zero byte ends the string even when the code fills the whole key.
        char code[kStockKeySize + 1] = {};
        std::memcpy(code, r[i].m_szCode, kStockKeySize);
        if (IStockObject* stock = FlowStockByMarketCode(code)) ApplyReport(quotes_[stock], r[i], stock->GetInfoNumber());
      }
      break;
    }
    default:
      return;
  }
  // quotes_ has been updated by now in any case; a past date or a running calculation merely keeps
  // the list from being touched.
  if (list_ && FlowIsTodayMode(calcDate_) && !IsRunning()) list_->UpdateQuotes(quotes_);
}

template <class List>
BOOL CPaneToolWnd<List>::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  // For a date other than today's this stays empty, so the visible rows are not offered for
  // subscription; the own fields and the upper pane's stock still are.
  VisibleRows visible;
  if (list_ && FlowIsTodayMode(calcDate_))
    visible = [this](int* kind, std::vector<IStockObject*>* stocks) { list_->GetVisibleStocksAndSortKind(kind, stocks); };
  SubscribeResultTool(collector, param, pspec_.ownFields, pspec_.ownFieldCount, upper_ ? upper_->GetStock() : nullptr,
                      visible);
  return 1;
}

template class CPaneToolWnd<CDecisionResultList>;
template class CPaneToolWnd<CInfoResultList>;
