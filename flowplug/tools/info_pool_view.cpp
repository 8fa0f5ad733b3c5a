#include "info_pool_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "byte_io.h"
#include "dc.h"
#include "decision_quotes.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "kline_pane_wnd.h"
#include "picker_date.h"
#include "profile.h"
#include "result_lists.h"
#include "session_services.h"
#include "string_value.h"
#include "text_codec.h"
#include "tlv.h"
#include "tool_state.h"

namespace {

enum : int { kTitleColour = 14, kBackColour = 15, kTextColour = 25 };
constexpr UINT kCtlColorStatic = 6;
constexpr char kDefaultStock[] = "SHHQ600000";
constexpr char kTypeLabel[] = "类型选择：";
constexpr int kOwnFields[3] = {185, 166, 167};
constexpr int kSplitterZone = 3;
constexpr int kSplitterMargin = 100;

constexpr char kTip[] =
    "【信息决策】\r\n\r\n在利好信息出现的情况下，同时关注供求资金的情况变化，进行信息决策出击。"
    "目前信息包含：分红转增和业绩预增；所关注供求资金包含：拉升资金；跟风资金。";
constexpr char kDescription[] =
    "信息决策：在利好信息出现的情况下，同时关注供求资金的情况变化，进行信息决策出击。"
    "目前信息包含：分红转增和业绩预增；所关注供求资金包含：拉升资金；跟风资金。\r\n股市有风险，投资需谨慎！";

constexpr FlowToolSpec kInfoSpec{"InfoPoolView", "信息决策", 0xF3, 1001, kSlotInfoPool, kWorkerInfoPool, kTip};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

bool ValidRatio(float r) { return std::isfinite(r) && r >= 0.0f && r <= 1.0f; }

// Data/InfoDecision/ of the program folder, made when missing.
std::string InformationFolder() {
  IHostServices* host = Flow().host;
  if (!host) return {};
  IString* text = CreateStringValue("");
  host->GetAppDirectory(text);
  std::string folder = wp::FromCodePage(text->GetString() ? text->GetString() : "");
  text->Release();
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  folder += "Data/";
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  folder += "InfoDecision/";
  std::filesystem::create_directory(folder, ec);
  return folder;
}

}  // namespace

FlowToolMaker InfoPoolViewMakers() { return FlowToolMakersOf<CInfoPoolView>(); }

CInfoPoolView::CInfoPoolView() : CFlowToolWnd(kInfoSpec) {}

CInfoPoolView::~CInfoPoolView() {
  StopWorker(true);
  DestroyChildren();
}

void CInfoPoolView::DestroyChildren() {
  for (CWnd* w : {static_cast<CWnd*>(upper_.get()), static_cast<CWnd*>(lower_.get()), static_cast<CWnd*>(list_.get())})
    if (w && w->m_hWnd) w->DestroyWindow();
  upper_.reset();
  lower_.reset();
  list_.reset();
}

CWnd* CInfoPoolView::Control(UINT id) {
  switch (id) {
    case kDownloadButton: return &downloadButton_;
    case kCalcButton: return &calcButton_;
    case kCancelButton: return &cancelButton_;
    case kDatePicker: return &picker_;
    case kProgress: return &progress_;
    case kPanesButton: return &panesButton_;
    case kBonusBox: return &bonusBox_;
    case kForecastBox: return &forecastBox_;
    default: return nullptr;
  }
}

uint32_t CInfoPoolView::PickerDate() const { return PickerDateOf(&picker_); }

void CInfoPoolView::SetPickerDate(uint32_t date) { SetPickerDateOf(&picker_, date); }

// ---- creation ----

int CInfoPoolView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  const CRect one(0, 0, 1, 1), none(0, 0, 0, 0);
  auto list = std::make_unique<CInfoResultList>(this);
  if (!list->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE, one,
                      this, kListId))
    return -1;
  list_ = std::move(list);
  CFont* font = FlowToolFont();
  struct {
    CButton& b;
    const char* text;
    UINT id;
    DWORD style;
  } buttons[] = {{calcButton_, "计算", kCalcButton, BS_PUSHBUTTON},
                 {cancelButton_, "取消", kCancelButton, BS_PUSHBUTTON},
                 {panesButton_, panesHidden_ ? "显示K线" : "隐藏K线", kPanesButton, BS_PUSHBUTTON},
                 {bonusBox_, "分红转增", kBonusBox, BS_CHECKBOX},
                 {forecastBox_, "业绩预增", kForecastBox, BS_CHECKBOX},
                 {downloadButton_, "盘后数据接收", kDownloadButton, BS_PUSHBUTTON}};
  for (auto& b : buttons) {
    if (!b.b.m_hWnd) b.b.Create(b.text, WS_CHILD | WS_VISIBLE | b.style, none, this, b.id);
    if (font && b.b.m_hWnd) b.b.SetFont(font);
  }
  bonusBox_.SetCheck(useBonus_ ? BST_CHECKED : 0);
  forecastBox_.SetCheck(useForecast_ ? BST_CHECKED : 0);
  if (!picker_.m_hWnd) picker_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kDatePicker);
  if (!progress_.m_hWnd) progress_.Create(WS_CHILD | WS_BORDER | WS_TABSTOP, none, this, kProgress);
  progress_.ShowWindow(SW_HIDE);
  if (font) picker_.SetFont(font);
  cancelButton_.EnableWindow(FALSE);

  auto upper = std::make_unique<CKLinePaneWnd>(this, "InfoPool_RLINE", 1);
  auto lower = std::make_unique<CKLinePaneWnd>(this, "InfoPool_KLINE", 1);
  const DWORD pane = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  if (!upper->Create(nullptr, nullptr, pane, one, this, kUpperPaneId) ||
      !lower->Create(nullptr, nullptr, pane, one, this, kLowerPaneId)) {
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
    upper_->SetStock(stock);
    lower_->SetStock(stock);
    for (int id : {62, 66, 83}) lower_->AddTech(id, 0);
  }
  decision_.store.SetFolder(InformationFolder());
  background_.CreateSolidBrush(Colour(kBackColour));
  SetPickerDate(FlowTradeDate());
  RegisterReceiver();
  if (!IsHiddenInstance()) Prime();
  LayOut();
  return 0;
}

void CInfoPoolView::Prime() {
  IStkReceiver* receiver = Flow().receiver;
  if (!receiver) return;
  for (int field : kOwnFields)
    for (uint32_t tag : {kFlowTagSHHQ, kFlowTagSZHQ})
      if (auto* packet = static_cast<RcvDataPacket*>(receiver->LookupHistoryKey(field, int(tag))))
        OnReceiverData(DATAKIND_SERVERSORT, packet);
}

// ---- layout and painting ----

int CInfoPoolView::SplitX() const { return PaneSplitX(hRatio_, panesHidden_ != 0); }

int CInfoPoolView::SplitY() const { return PaneSplitY(vRatio_, kHeaderHeight); }

void CInfoPoolView::PlaceHeader(CDC* dc) {
  // 类型选择 and its two boxes sit between the picker and the buttons.
  auto types = [this](CDC* measure, int x) {
    x += 10;
    const int type = measure->GetTextExtent(kTypeLabel, -1).cx + 10;
    typeLabel_ = CRect(x, 3, x + type, 26);
    x += type + 20;
    bonusBox_.MoveWindow(x, 3, 80, 23);
    x += 80 + 10;
    forecastBox_.MoveWindow(x, 3, 80, 23);
    return x + 80 + 10;
  };
  PlaceHeaderBar(dc, &header_, &downloadButton_, &picker_, types, {&calcButton_, &cancelButton_, &panesButton_},
                 &progress_);
}

void CInfoPoolView::LayOut() {
  if (!m_hWnd || !list_) return;
  if (!header_.placed) {
    CClientDC dc(this);
    PlaceHeader(&dc);
  }
  LayPaneTool(list_.get(), upper_.get(), lower_.get(), kHeaderHeight, kDescriptionHeight, SplitX(), SplitY());
}

void CInfoPoolView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  LayOut();
}

void CInfoPoolView::OnPaint() {
  CFlowToolPaint painter(this);
  CDC* dc = painter.Dc();
  if (!dc) return;
  if (!header_.placed) PlaceHeader(dc);
  PaintPaneToolFrame(dc, painter.Client(), header_, kHeaderHeight, SplitX(), SplitY(), kDescription,
                     kDescriptionHeight);
  dc->SetTextColor(Colour(kTitleColour));
  RECT r = typeLabel_;
  dc->DrawText(kTypeLabel, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

HBRUSH CInfoPoolView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor != kCtlColorStatic) return CWnd::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(kTextColour));
  return background_;
}

void CInfoPoolView::RefreshColors() {
  if (list_ && list_->m_hWnd) list_->OnThemeChanged(TRUE);
  if (m_hWnd) Invalidate(TRUE);
}

void CInfoPoolView::OnThemeChanged() {
  RefreshColors();
  background_.DeleteObject();
  background_.CreateSolidBrush(Colour(kBackColour));
}

void CInfoPoolView::TogglePanes() {
  panesHidden_ = panesHidden_ ? 0 : 1;
  if (panesButton_.m_hWnd) panesButton_.SetWindowText(panesHidden_ ? "显示K线" : "隐藏K线");
  LayOut();
}

// ---- splitters ----

int CInfoPoolView::SplitterAt(CPoint p) const {
  return panesHidden_ ? 0 : PaneSplitterAt(p, kHeaderHeight, SplitX(), SplitY(), kSplitterZone);
}

void CInfoPoolView::OnMouseMove(UINT flags, CPoint point) {
  ShowPaneCursor(SplitterAt(point));
  RelayHeaderTip(WM_MOUSEMOVE, point, header_.title);
  CWnd::OnMouseMove(flags, point);
}

void CInfoPoolView::OnLButtonDown(UINT flags, CPoint point) {
  if (const int zone = SplitterAt(point)) {
    DragPaneSplitter(zone, kHeaderHeight, kSplitterMargin, &hRatio_, &vRatio_, [this] { LayOut(); });
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

// ---- commands and the calculation ----

BOOL CInfoPoolView::OnCommand(WPARAM wParam, LPARAM lParam) {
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
      case kBonusBox:
        useBonus_ = !useBonus_;
        bonusBox_.SetCheck(useBonus_ ? BST_CHECKED : 0);
        return TRUE;
      case kForecastBox:
        useForecast_ = !useForecast_;
        forecastBox_.SetCheck(useForecast_ ? BST_CHECKED : 0);
        return TRUE;
      default:
        break;
    }
  }
  return CFlowToolWnd::OnCommand(wParam, lParam);
}

void CInfoPoolView::StartCalculation() {
  if (IsRunning()) return;
  calcDate_ = PickerDate();
  decision_.infoDays = std::max(1, ReadPoolsInt("InfoPool", "InfoDays", 3));
  decision_.ld = ReadPoolsNumber("InfoPool", "LD", "30");
  decision_.gs = ReadPoolsNumber("InfoPool", "GS", "20");
  decision_.useBonus = useBonus_ != 0;
  decision_.useForecast = useForecast_ != 0;
  StartWorker();
}

void CInfoPoolView::CancelAndWait() { StopWorker(false); }

void CInfoPoolView::RunWorker() {
  CFundFlowPlugin* plugin = Flow().plugin;
  const uint32_t trade = FlowTradeDate();
  work_ = decision_.Compute(
      calcDate_, trade, Flow().receiver,
      [plugin](IStockObject* s) { return plugin ? plugin->GetDayKData(s) : nullptr; }, &cancel_,
      [this](int position, int count) {
        if (position == 0)
          PostProgressShowHide(5, count);
        else
          PostProgressPos(position);
      });
  if (!IsCancelled()) SendCalcDone(0, reinterpret_cast<LPARAM>(&work_));
  PostProgressHideRetrying();
}

void CInfoPoolView::OnCtrlState(bool enabled) {
  for (CWnd* w : {static_cast<CWnd*>(&picker_), static_cast<CWnd*>(&calcButton_), static_cast<CWnd*>(&bonusBox_),
                  static_cast<CWnd*>(&forecastBox_)})
    w->EnableWindow(enabled);
  cancelButton_.EnableWindow(!enabled);
}

void CInfoPoolView::OnProgressShowHide(int show, int upper) {
  progress_.SetRange32(0, upper);
  progress_.ShowWindow(show);
}

void CInfoPoolView::OnProgressPos(int position) {
  progress_.SetPos(position);
  progress_.Invalidate();
}

// The worker's rows; for today the live quotes take the place of the
// day's values.
std::vector<InfoResultRecord> CInfoPoolView::Rows() const {
  std::vector<InfoResultRecord> rows;
  rows.reserve(results_.size());
  const bool today = FlowIsTodayMode(calcDate_);
  for (const auto& [stock, record] : results_) {
    InfoResultRecord r = record;
    if (today) {
      const auto it = quotes_.find(stock);
      if (it != quotes_.end()) {
        r.price = it->second.price;
        r.changePercent = it->second.changePercent;
        r.volume = it->second.volume;
        r.mainFunds = it->second.mainFunds;
        r.supplyDemand = it->second.supplyDemand;
      }
    }
    rows.push_back(r);
  }
  // Code order, so that equal sort values keep one order whatever the map's.
  std::sort(rows.begin(), rows.end(), [](const InfoResultRecord& a, const InfoResultRecord& b) {
    return std::strcmp(a.stock->GetStockMarketCode(), b.stock->GetStockMarketCode()) < 0;
  });
  return rows;
}

void CInfoPoolView::ShowRows() {
  const std::vector<InfoResultRecord> rows = Rows();
  if (!list_) return;
  list_->ShowWindow(SW_SHOW);
  list_->SetRows(rows.data(), int(rows.size()));
}

LRESULT CInfoPoolView::OnCalcDone(WPARAM, LPARAM lParam) {
  if (const auto* results = reinterpret_cast<const StockMap<InfoResultRecord>*>(lParam)) results_ = *results;
  if (FlowIsTodayMode(calcDate_)) {
    KillTimer(kRebuildTimer);
    ShowRows();
    SetTimer(kRebuildTimer, 30000, nullptr);
  } else {
    ShowRows();
  }
  return 0;
}

void CInfoPoolView::OnTimer(UINT_PTR id) {
  if (id != kRebuildTimer) return CWnd::OnTimer(id);
  KillTimer(kRebuildTimer);
  if (pushFlag_ && FlowIsTodayMode(calcDate_) && !IsRunning()) {
    ShowRows();
    pushFlag_ = false;
  }
  SetTimer(kRebuildTimer, 15000, nullptr);
}

// ---- pushed data ----

void CInfoPoolView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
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
        const int field = r[i].m_wKind;
        if (field != 123 && field != 127 && field != 124 && field != 185 && field != 166 && field != 167) continue;
        IStockObject* stock = FlowStockById(r[i].m_dwStockId);
        if (!stock) continue;
        DecisionQuote& q = quotes_[stock];
        const float value = float(ServerSortValue(r[i]));
        switch (field) {
          case 123: q.price = value; break;
          case 127: q.changePercent = value; break;
          case 124: q.volume = value; break;
          case 185: q.mainFunds = value; break;
          case 166: q.lift = value, pushFlag_ = true; break;
          case 167: q.follow = value, pushFlag_ = true; break;
        }
      }
      if (count == 0) return;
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
  if (list_ && FlowIsTodayMode(calcDate_) && !IsRunning()) list_->UpdateQuotes(quotes_);
}

LRESULT CInfoPoolView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT selection = RegisterWindowMessage("SelStkChanged");
  if (message == selection) {
    if (IStockObject* stock = list_ ? list_->GetCurrentStock() : nullptr) {
      if (upper_) upper_->SetStock(stock);
      if (lower_) lower_->SetStock(stock);
    }
    return 0;
  }
  return CFlowToolWnd::WindowProc(message, wParam, lParam);
}

BOOL CInfoPoolView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector) return 0;
  VisibleRows visible;
  if (list_ && FlowIsTodayMode(calcDate_))
    visible = [this](int* kind, std::vector<IStockObject*>* stocks) { list_->GetVisibleStocksAndSortKind(kind, stocks); };
  SubscribeResultTool(collector, param, kOwnFields, int(std::size(kOwnFields)), upper_ ? upper_->GetStock() : nullptr,
                      visible);
  return 1;
}

// ---- state ----
//
//   0xFF calculation date   0xFE horizontal ratio   0xFD vertical ratio
//   0xF7 panes hidden       0xF9 use 分红转增        0xF8 use 业绩预增
//   0xFC list state         0xFB upper pane          0xFA lower pane

int CInfoPoolView::SaveState(BYTE* buffer, int size) {
  if (!list_ || !upper_ || !lower_) return 0;
  if (!buffer || size <= 0) return -1;
  int at = 0;
  const int32_t hidden = panesHidden_, bonus = useBonus_, forecast = useForecast_;
  if (!TlvPut(buffer, 0xFF, 4, &calcDate_, size, &at) || !TlvPut(buffer, 0xFE, 4, &hRatio_, size, &at) ||
      !TlvPut(buffer, 0xFD, 4, &vRatio_, size, &at) || !TlvPut(buffer, 0xF7, 4, &hidden, size, &at) ||
      !TlvPut(buffer, 0xF9, 4, &bonus, size, &at) || !TlvPut(buffer, 0xF8, 4, &forecast, size, &at))
    return -1;
  if (!PutChildState(buffer, size, &at, 0xFC, [this](BYTE* b, int n) { return list_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFB, [this](BYTE* b, int n) { return upper_->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFA, [this](BYTE* b, int n) { return lower_->SaveState(b, n); }))
    return -1;
  return at;
}

BOOL CInfoPoolView::LoadState(const BYTE* state, int length, BOOL apply) {
  if (!list_ || !upper_ || !lower_) return 0;
  if (length == 0) return 1;
  if (!state || length < 0) return 0;
  struct Item {
    const uint8_t* value = nullptr;
    int length = 0;
  };
  Item items[256];
  uint32_t date = 0;
  float h = hRatio_, v = vRatio_;
  int32_t hidden = panesHidden_;
  int32_t bonus = -1, forecast = -1;
  bool hasDate = false;
  const bool ok = TlvWalk(state, length, [&](uint8_t tag, const uint8_t* value, int n) {
    switch (tag) {
      case 0xFF: case 0xFE: case 0xFD: case 0xF7: case 0xF9: case 0xF8: {
        if (n != 4) return false;
        const uint32_t word = quill::LoadU32LE(value);
        if (tag == 0xFF) date = word, hasDate = true;
        if (tag == 0xFE) std::memcpy(&h, value, 4);
        if (tag == 0xFD) std::memcpy(&v, value, 4);
        if (tag == 0xF7) hidden = int32_t(word);
        if (tag == 0xF9) bonus = word ? 1 : 0;
        if (tag == 0xF8) forecast = word ? 1 : 0;
        return true;
      }
      case 0xFC: items[tag] = {value, n}; return list_->LoadState(value, n, 0) != 0;
      case 0xFB: items[tag] = {value, n}; return upper_->LoadState(value, n, 0) != 0;
      case 0xFA: items[tag] = {value, n}; return lower_->LoadState(value, n, 0) != 0;
      default: return true;
    }
  });
  // The record may come from the chat program: ratios outside the window
  // refuse it as a whole.
  if (!ok || !ValidRatio(h) || !ValidRatio(v)) return 0;
  if (!apply) return 1;
  hRatio_ = h;
  vRatio_ = v;
  if ((hidden != 0) != (panesHidden_ != 0))
    TogglePanes();
  else
    LayOut();
  bool changed = false;
  if (hasDate && date != PickerDate()) {
    SetPickerDate(date);
    changed = true;
  }
  if (bonus != -1 && bonus != useBonus_) {
    useBonus_ = bonus;
    bonusBox_.SetCheck(bonus ? BST_CHECKED : 0);
    changed = true;
  }
  if (forecast != -1 && forecast != useForecast_) {
    useForecast_ = forecast;
    forecastBox_.SetCheck(forecast ? BST_CHECKED : 0);
    changed = true;
  }
  if (changed) {
    CancelAndWait();
    StartCalculation();
  }
  if (items[0xFC].value && !list_->LoadState(items[0xFC].value, items[0xFC].length, 1)) return 0;
  if (items[0xFB].value && !upper_->LoadState(items[0xFB].value, items[0xFB].length, 1)) return 0;
  if (items[0xFA].value && !lower_->LoadState(items[0xFA].value, items[0xFA].length, 1)) return 0;
  return 1;
}
