#include "decision_tool_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dc.h"
#include "decision_quotes.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "packet_records.h"
#include "profile.h"
#include "result_lists.h"
#include "session_services.h"
#include "stk_receiver.h"
#include "tlv.h"
#include "tool_state.h"

namespace {

constexpr char kDefaultStock[] = "SHHQ600000";
constexpr char kShowPanes[] = "显示K线";
constexpr char kHidePanes[] = "隐藏K线";
constexpr char kDownloadText[] = "盘后数据接收";
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;

}  // namespace

CDecisionToolView::CDecisionToolView(const DecisionToolSpec& spec) : CFlowToolWnd(spec.tool), dspec_(spec) {}

CDecisionToolView::~CDecisionToolView() {
  StopWorker(true);
  DestroyChildren();
}

void CDecisionToolView::DestroyChildren() {
  if (upper_ && upper_->m_hWnd) upper_->DestroyWindow();
  if (lower_ && lower_->m_hWnd) lower_->DestroyWindow();
  if (list_ && list_->m_hWnd) list_->DestroyWindow();
  upper_.reset();
  lower_.reset();
  list_.reset();
}

CButton& CDecisionToolView::Button(UINT id) {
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

int CDecisionToolView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  if (!list_) {
    auto list = std::make_unique<CDecisionResultList>(this, dspec_.listToolValue);
    if (!list->CreateEx(0, nullptr, "", kListStyle, CRect(0, 0, 1, 1), this, kListId)) {
      DestroyChildren();
      return -1;
    }
    list_ = std::move(list);
  }
  CFont* font = FlowToolFont();
  const DWORD button = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
  const CRect none(0, 0, 0, 0);
  struct {
    CButton& b;
    const char* text;
    UINT id;
  } buttons[] = {{calcButton_, "计算", kCalcButton},
                 {cancelButton_, "取消", kCancelButton},
                 {panesButton_, panesHidden_ ? kShowPanes : kHidePanes, kPanesButton},
                 {downloadButton_, kDownloadText, kDownloadButton}};
  for (auto& b : buttons) {
    if (!b.b.m_hWnd) b.b.Create(b.text, button, none, this, b.id);
    if (font && b.b.m_hWnd) b.b.SetFont(font);
  }
  if (!picker_.m_hWnd) picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kDatePicker);
  if (!progress_.m_hWnd) progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, kProgress);
  progress_.ShowWindow(SW_HIDE);
  if (font) {
    picker_.SetFont(font);
    progress_.SetFont(font);
  }
  // Nothing to cancel before the first calculation.
  cancelButton_.EnableWindow(FALSE);

  auto upper = std::make_unique<CKLinePaneWnd>(this, dspec_.upperPane, 1);
  auto lower = std::make_unique<CKLinePaneWnd>(this, dspec_.lowerPane, 1);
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
    for (int id : dspec_.lowerTechs)
      if (id) lower_->AddTech(id, 0);
    upper_->SetStock(stock);
  }
  SetPickerDate(FlowTradeDate());
  RegisterReceiver();
  if (!IsHiddenInstance()) Prime();
  LayOut();
  return 0;
}

void CDecisionToolView::Prime() {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return;
  for (int i = 0; i < dspec_.ownFieldCount; ++i) {
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) {
      auto* packet = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(dspec_.ownFields[i], int(tag)));
      if (packet) OnReceiverData(DATAKIND_SERVERSORT, packet);
    }
  }
}

// ---- date picker ----

uint32_t CDecisionToolView::PickerDate() const {
  SYSTEMTIME st{};
  if (!picker_.m_hWnd || picker_.GetTime(&st) != GDT_VALID) return 0;
  return uint32_t(st.wYear) * 10000 + uint32_t(st.wMonth) * 100 + st.wDay;
}

void CDecisionToolView::SetPickerDate(uint32_t date) {
  if (!picker_.m_hWnd || date == 0) return;
  SYSTEMTIME st{};
  st.wYear = WORD(date / 10000);
  st.wMonth = WORD(date % 10000 / 100);
  st.wDay = WORD(date % 100);
  picker_.SetTime(&st);
}

// ---- layout and painting ----

int CDecisionToolView::SplitX() const { return PaneSplitX(hRatio_, panesHidden_ != 0); }

int CDecisionToolView::SplitY() const { return PaneSplitY(vRatio_, kHeaderHeight); }

void CDecisionToolView::LayOut() {
  if (!m_hWnd || !list_) return;
  if (!header_.placed) {
    CClientDC dc(this);
    PlaceHeader(&dc);
  }
  LayPaneTool(list_.get(), upper_.get(), lower_.get(), kHeaderHeight, kDescriptionHeight, SplitX(), SplitY());
}

void CDecisionToolView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  LayOut();
}

void CDecisionToolView::PlaceHeader(CDC* dc) {
  PlaceHeaderBar(dc, &header_, &downloadButton_, &picker_, nullptr, {&calcButton_, &cancelButton_, &panesButton_},
                 &progress_);
}

void CDecisionToolView::OnPaint() {
  CFlowToolPaint painter(this);
  CDC* dc = painter.Dc();
  if (!dc) return;
  if (!header_.placed) PlaceHeader(dc);
  PaintPaneToolFrame(dc, painter.Client(), header_, kHeaderHeight, SplitX(), SplitY(), dspec_.description,
                     kDescriptionHeight);
}

void CDecisionToolView::RefreshColors() {
  if (list_ && list_->m_hWnd) list_->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

void CDecisionToolView::TogglePanes() {
  panesHidden_ = panesHidden_ ? 0 : 1;
  if (panesButton_.m_hWnd) panesButton_.SetWindowText(panesHidden_ ? kShowPanes : kHidePanes);
  LayOut();
}

// ---- splitters ----

int CDecisionToolView::SplitterAt(CPoint p) const {
  return panesHidden_ ? 0 : PaneSplitterAt(p, kHeaderHeight, SplitX(), SplitY(), kSplitterZone);
}

void CDecisionToolView::OnMouseMove(UINT flags, CPoint point) {
  ShowPaneCursor(SplitterAt(point));
  RelayHeaderTip(WM_MOUSEMOVE, point, header_.title);
  CWnd::OnMouseMove(flags, point);
}

void CDecisionToolView::OnLButtonDown(UINT flags, CPoint point) {
  if (const int zone = SplitterAt(point)) {
    DragPaneSplitter(zone, kHeaderHeight, kSplitterMargin, &hRatio_, &vRatio_, [this] { LayOut(); });
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

// ---- commands and the calculation ----

BOOL CDecisionToolView::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The buttons' clicks; the list (id 3 as well) sends no commands.
  if (HIWORD(wParam) == BN_CLICKED && lParam) {
    switch (LOWORD(wParam)) {
      case kDownloadButton:
        if (IHostServices* host = Flow().host) host->OpenDownloadDialog();
        return TRUE;
      case kCalcButton:
        StartCalculation();
        return TRUE;
      case kCancelButton:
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

void CDecisionToolView::StartCalculation() {
  if (IsRunning()) return;
  calcDate_ = PickerDate();
  PrepareCalculation();
  StartWorker();
}

void CDecisionToolView::ScanInOrder(const std::function<void(IStockObject*, int place)>& analyse, LPARAM result,
                                    bool spread) {
  codeOrder_.clear();
  auto done = [&] { SendCalcDone(0, result); };
  if (!spread) {
    int position = 0;
    RunCodeListScan(
        [&](IStockObject* stock) {
          codeOrder_.emplace(stock, position);
          analyse(stock, position++);
        },
        done);
    return;
  }
  // The places in the list order the stocks as the positions of a scan in
  // turn would; a stock listed twice keeps its first.
  RunSpreadCodeListScan(
      [&](IStockObject* stock, int place) {
        {
          std::lock_guard<std::mutex> hold(scanLock_);
          auto [it, fresh] = codeOrder_.emplace(stock, place);
          if (!fresh && place < it->second) it->second = place;
        }
        analyse(stock, place);
      },
      done);
}

void CDecisionToolView::OrderByCodeList(std::vector<DecisionResultRecord>& rows) const {
  // A list with a sort column puts the rows in its own order.
  if (list_ && list_->GetSortColumn() >= 1) return;
  const int outside = int(codeOrder_.size());
  std::vector<std::pair<int, size_t>> keys;
  keys.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto it = codeOrder_.find(rows[i].stock);
    keys.emplace_back(it == codeOrder_.end() ? outside : it->second, i);
  }
  // Stocks outside the list keep the order they came in.
  std::sort(keys.begin(), keys.end());
  std::vector<DecisionResultRecord> ordered;
  ordered.reserve(rows.size());
  for (const auto& k : keys) ordered.push_back(rows[k.second]);
  rows.swap(ordered);
}

void CDecisionToolView::OnCtrlState(bool enabled) {
  picker_.EnableWindow(enabled);
  calcButton_.EnableWindow(enabled);
  cancelButton_.EnableWindow(!enabled);
}

void CDecisionToolView::OnProgressShowHide(int show, int upper) {
  progress_.SetRange32(0, upper);
  progress_.ShowWindow(show);
}

void CDecisionToolView::OnProgressPos(int position) {
  progress_.SetPos(position);
  progress_.Invalidate();
}

LRESULT CDecisionToolView::OnCalcDone(WPARAM, LPARAM lParam) {
  std::vector<DecisionResultRecord> rows;
  if (!FlowIsTodayMode(calcDate_)) {
    rows = PastRows(lParam);
  } else {
    KillTimer(kRebuildTimer);
    rows = TodayRows();
    SetTimer(kRebuildTimer, kFirstRebuildMs, nullptr);
  }
  if (list_) list_->SetRows(rows.data(), int(rows.size()));
  return 0;
}

void CDecisionToolView::RebuildTodayRows() {
  const std::vector<DecisionResultRecord> rows = TodayRows();
  if (list_) list_->SetRows(rows.data(), int(rows.size()));
}

void CDecisionToolView::OnTimer(UINT_PTR id) {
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

bool CDecisionToolView::UsesServerField(int field) const {
  return field == 123 || field == 127 || field == 124 || field == 185;
}

bool CDecisionToolView::ApplyServerField(DecisionQuote& q, const ServerSortRecord& r) {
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

void CDecisionToolView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  const uint32_t count = packet->m_nCount;
  const void* records = packet->m_pRecords;
  if (count && !records) return;
  switch (kind) {
    case DATAKIND_FUNDACTION: {
      if (packet->m_nKind != DATAKIND_FUNDACTION) return;
      const auto* r = static_cast<const SQuillCjData*>(records);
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
      break;
    }
    case DATAKIND_REPORT: {
      const auto* r = static_cast<const report_t*>(records);
      for (uint32_t i = 0; i < count; ++i) {
        char code[kStockKeySize + 1] = {};
        std::memcpy(code, r[i].m_szCode, kStockKeySize);
        if (IStockObject* stock = FlowStockByMarketCode(code)) ApplyReport(quotes_[stock], r[i], stock->GetInfoNumber());
      }
      break;
    }
    default:
      return;
  }
  if (kind == DATAKIND_SERVERSORT && count == 0) return;
  if (list_ && FlowIsTodayMode(calcDate_) && !IsRunning()) list_->UpdateQuotes(quotes_);
}

// ---- panes ----

void CDecisionToolView::ShowStock(IStockObject* stock) {
  if (!stock) return;
  if (upper_) upper_->SetStock(stock);
  if (lower_) lower_->SetStock(stock);
}

BOOL CDecisionToolView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  VisibleRows visible;
  if (list_ && FlowIsTodayMode(calcDate_))
    visible = [this](int* kind, std::vector<IStockObject*>* stocks) { list_->GetVisibleStocksAndSortKind(kind, stocks); };
  SubscribeResultTool(collector, param, dspec_.ownFields, dspec_.ownFieldCount, upper_ ? upper_->GetStock() : nullptr,
                      visible);
  return 1;
}

// ---- state ----
//
//   0xFF calculation date (u32)   0xFE horizontal ratio (float)
//   0xFD vertical ratio (float)   0xFA panes-hidden flag (i32)
//   0xFC list state   0xFB upper pane's chart   0xFA lower pane's chart

int CDecisionToolView::SaveState(BYTE* buffer, int size) {
  if (!buffer || size <= 0 || !list_ || !upper_ || !lower_) return -1;
  int at = 0;
  const int32_t hidden = panesHidden_;
  if (!TlvPut(buffer, 0xFF, 4, &calcDate_, size, &at) || !TlvPut(buffer, 0xFE, 4, &hRatio_, size, &at) ||
      !TlvPut(buffer, 0xFD, 4, &vRatio_, size, &at) || !TlvPut(buffer, 0xFA, 4, &hidden, size, &at))
    return -1;
  if (!PutChildState(buffer, size, &at, 0xFC, [this](BYTE* b, int n) { return list_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFB, [this](BYTE* b, int n) { return upper_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFA, [this](BYTE* b, int n) { return lower_->SaveState(b, n); }))
    return -1;
  return at;
}

BOOL CDecisionToolView::LoadState(const BYTE* state, int length, BOOL apply) {
  // The record comes from the chat program: it is read whole before
  // anything is taken.
  DecisionViewRecord r;
  if (!ReadDecisionViewRecord(state, length, &r)) return 0;
  const int at = r.nestedAt;
  if (apply) {
    hRatio_ = r.horizontalRatio;
    vRatio_ = r.verticalRatio;
    if ((r.panesHidden != 0) != (panesHidden_ != 0)) {
      TogglePanes();
    } else {
      LayOut();
    }
    if (r.calcDate != PickerDate()) SetPickerDate(r.calcDate);
  }
  BOOL result = 1;
  TlvWalk(state + at, length - at, [&](uint8_t tag, const uint8_t* payload, int n) {
    BOOL answer = 1;
    if (tag == 0xFC && list_) answer = list_->LoadState(payload, n, apply);
    if (tag == 0xFB && upper_) answer = upper_->LoadState(payload, n, apply);
    if (tag == 0xFA && lower_) answer = lower_->LoadState(payload, n, apply);
    if (!answer) result = 0;
    return true;
  });
  if (apply) OnStateApplied();
  return result;
}
