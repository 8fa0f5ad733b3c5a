#include "decision_tool_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "back_buffer_dc.h"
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

enum : int { kToolTitleColour = 14, kToolBackColour = 15, kToolLineColour = 16, kToolTextColour = 25 };

constexpr char kDefaultStock[] = "SHHQ600000";
constexpr char kShowPanes[] = "显示K线";
constexpr char kHidePanes[] = "隐藏K线";
constexpr char kDownloadText[] = "盘后数据接收";
constexpr char kDownloadMeasure[] = " 盘后数据接收 ";
constexpr char kDateLabel[] = "日期选择";
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

CFont* ToolFont() {
  CFundFlowPlugin* plugin = Flow().plugin;
  return plugin ? plugin->TextFont() : nullptr;
}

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
  CFont* font = ToolFont();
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

int CDecisionToolView::SplitX() const {
  CRect client;
  GetClientRect(&client);
  if (panesHidden_) return client.right + 1;
  return client.left + int(float(client.right - client.left) * hRatio_);
}

int CDecisionToolView::SplitY() const {
  CRect client;
  GetClientRect(&client);
  const int top = client.top + kHeaderHeight;
  return top + int(float(client.bottom - top) * vRatio_);
}

void CDecisionToolView::LayOut() {
  if (!m_hWnd || !list_) return;
  if (!headerPlaced_) {
    CClientDC dc(this);
    PlaceHeader(&dc);
  }
  CRect client;
  GetClientRect(&client);
  const int top = client.top + kHeaderHeight;
  const int splitX = SplitX();
  const int splitY = SplitY();
  auto size = [](int n) { return std::max(n, 0); };
  list_->MoveWindow(client.left, top, size(splitX - client.left - 1), size(client.bottom - top - kDescriptionHeight));
  if (upper_) upper_->MoveWindow(splitX + 1, top, size(client.right - splitX - 1), size(splitY - top - 1));
  if (lower_)
    lower_->MoveWindow(splitX + 1, splitY + 1, size(client.right - splitX - 1), size(client.bottom - splitY - 1));
  Invalidate();
}

void CDecisionToolView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  LayOut();
}

void CDecisionToolView::PlaceHeader(CDC* dc) {
  CFont* font = ToolFont();
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  const int top = 0;
  const CSize title = dc->GetTextExtent(dspec_.tool.frameTitle, -1);
  titleRect_ = CRect(10, top + 3, 10 + title.cx, top + 26);
  int x = titleRect_.right + 20;
  const int download = dc->GetTextExtent(kDownloadMeasure, -1).cx;
  downloadButton_.MoveWindow(x, top + 3, download, 23);
  x += download + 20;
  const int label = dc->GetTextExtent(kDateLabel, -1).cx;
  labelRect_ = CRect(x, top + 3, x + label, top + 26);
  x += label + 10;
  picker_.MoveWindow(x, top + 3, 100, 23);
  x += 100 + 10;
  for (CButton* b : {&calcButton_, &cancelButton_, &panesButton_}) {
    b->MoveWindow(x, top + 3, 80, 23);
    x += 80 + 10;
  }
  progress_.MoveWindow(x, top + 8, 160, 13);
  if (old) dc->SelectObject(old);
  headerPlaced_ = true;
}

void CDecisionToolView::OnPaint() {
  CPaintDC paint(this);
  CBackBufferDC buffer(&paint);
  CRect client;
  GetClientRect(&client);
  if (!buffer.Begin(client)) return;
  CDC* dc = buffer.GetMemDC();
  if (!headerPlaced_) PlaceHeader(dc);
  dc->FillSolidRect(&client, Colour(kToolBackColour));
  CFont* font = ToolFont();
  CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
  CPen pen(PS_SOLID, 1, Colour(kToolLineColour));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->SetBkMode(TRANSPARENT);
  dc->MoveTo(client.left, client.top + kHeaderHeight - 1);
  dc->LineTo(client.right, client.top + kHeaderHeight - 1);
  dc->SetTextColor(Colour(kToolTitleColour));
  RECT title = titleRect_;
  dc->DrawText(dspec_.tool.frameTitle, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  RECT label = labelRect_;
  dc->DrawText(kDateLabel, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  const int top = client.top + kHeaderHeight;
  const int splitX = SplitX();
  const int splitY = SplitY();
  dc->MoveTo(splitX, top);
  dc->LineTo(splitX, client.bottom);
  dc->MoveTo(splitX, splitY);
  dc->LineTo(client.right, splitY);
  dc->SetTextColor(Colour(kToolTextColour));
  RECT text{client.left + 20, client.bottom - kDescriptionHeight, std::min(splitX, int(client.right)), client.bottom};
  dc->DrawText(dspec_.description, -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_VCENTER);
  dc->SelectObject(oldPen);
  if (oldFont) dc->SelectObject(oldFont);
  buffer.Flush();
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
  const int zone = SplitterAt(point);
  ::SetCursor(::LoadCursor(nullptr, zone == 1 ? IDC_SIZEWE : zone == 2 ? IDC_SIZENS : IDC_ARROW));
  RelayHeaderTip(WM_MOUSEMOVE, point, titleRect_);
  CWnd::OnMouseMove(flags, point);
}

void CDecisionToolView::OnLButtonDown(UINT flags, CPoint point) {
  const int zone = SplitterAt(point);
  if (!zone) {
    CWnd::OnLButtonDown(flags, point);
    return;
  }
  TrackDrag([this, zone](CPoint p) {
    CRect client;
    GetClientRect(&client);
    if (zone == 1) {
      const int width = client.Width();
      if (width <= 0) return;
      const int x = std::clamp(int(p.x), int(client.left) + kSplitterMargin,
                               std::max(int(client.left) + kSplitterMargin, int(client.right) - kSplitterMargin));
      hRatio_ = float(x - client.left) / float(width);
    } else {
      const int top = client.top + kHeaderHeight;
      const int height = client.bottom - top;
      if (height <= 0) return;
      const int y = std::clamp(int(p.y), top + kSplitterMargin,
                               std::max(top + kSplitterMargin, int(client.bottom) - kSplitterMargin));
      vRatio_ = float(y - top) / float(height);
    }
    LayOut();
  });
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

void CDecisionToolView::ScanInOrder(const std::function<void(IStockObject*)>& analyse, LPARAM result) {
  codeOrder_.clear();
  int position = 0;
  RunCodeListScan(
      [&](IStockObject* stock) {
        codeOrder_.emplace(stock, position++);
        analyse(stock);
      },
      [&] { SendCalcDone(0, result); });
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
  for (int i = 0; i < dspec_.ownFieldCount; ++i)
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) collector->AddFlagged(param, tag, uint32_t(dspec_.ownFields[i]), 0);
  if (IStockObject* shown = upper_ ? upper_->GetStock() : nullptr) {
    collector->AddStock(param, shown, DATAKIND_REPORT, 0);
    collector->AddStock(param, shown, 8, 0);
  }
  if (list_ && FlowIsTodayMode(calcDate_)) {
    int sortKind = 0;
    std::vector<IStockObject*> stocks;
    list_->GetVisibleStocksAndSortKind(&sortKind, &stocks);
    if (sortKind)
      for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ}) collector->AddFlagged(param, tag, uint32_t(sortKind), 0);
    if (!stocks.empty()) {
      collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_REPORT, 0);
      collector->AddStocks(param, int(stocks.size()), stocks.data(), DATAKIND_FUNDACTION, 0);
    }
  }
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
