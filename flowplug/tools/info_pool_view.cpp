/*
 * Runs a calculation over stocks on a worker and shows the resulting rows beside chart panes, with
 * two check boxes choosing which kinds of information count. PrepareCalculation copies settings
 * and boxes into decision_, RunWorker computes into work_, and OnCalcDone copies that into
 * results_. ShowRows then builds the list from results_, with live quotes laid over it when the
 * calculation date is today. The saved state holds the date, ratios, boxes and child states;
 * loading checks all of it before changing anything and starts a new calculation only if the date
 * or a box differs.
 */
#include "info_pool_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <tuple>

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
constexpr char kTypeLabel[] = "类型选择：";
// ApplyServerField stores 166 and 167 itself; 185 has no case there and goes to the base class.
constexpr int kOwnFields[3] = {185, 166, 167};

constexpr char kTip[] =
    "【信息决策】\r\n\r\n在利好信息出现的情况下，同时关注供求资金的情况变化，进行信息决策出击。"
    "目前信息包含：分红转增和业绩预增；所关注供求资金包含：拉升资金；跟风资金。";
constexpr char kDescription[] =
    "信息决策：在利好信息出现的情况下，同时关注供求资金的情况变化，进行信息决策出击。"
    "目前信息包含：分红转增和业绩预增；所关注供求资金包含：拉升资金；跟风资金。\r\n股市有风险，投资需谨慎！";

const PaneToolSpec kInfoSpec{{"InfoPoolView", "信息决策", 0xF3, 1001, kSlotInfoPool, kWorkerInfoPool, kTip},
                             "InfoPool_RLINE",
                             "InfoPool_KLINE",
                             {62, 66, 83},
                             kDescription,
                             kOwnFields,
                             int(std::size(kOwnFields))};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// Ratios arrive as four raw bytes in a saved state, so they can hold any bit pattern, including
// NaN and infinities, which are refused here.
bool ValidRatio(float r) { return std::isfinite(r) && r >= 0.0f && r <= 1.0f; }

// Data/InfoDecision/ of the program folder, made when missing.
std::string InformationFolder() {
  // Returns an empty string when there is no host or no program folder; otherwise the path ends in
  // a slash.
  IHostServices* host = Flow().host;
  if (!host) return {};
  IString* text = CreateStringValue("");
  host->GetAppDirectory(text);
  std::string folder = wp::FromCodePage(text->GetString() ? text->GetString() : "");
  // The path has been copied into folder by now, so the string object can be released.
  text->Release();
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  folder += "Data/";
  std::error_code ec;
  // create_directory makes one level at a time, so Data/ has to come before InfoDecision/. An
  // existing folder is no error, and with the error code passed in a failure does not throw; the
  // path is returned either way.
  std::filesystem::create_directory(folder, ec);
  folder += "InfoDecision/";
  std::filesystem::create_directory(folder, ec);
  return folder;
}

}  // namespace

FlowToolMaker InfoPoolViewMakers() { return FlowToolMakersOf<CInfoPoolView>(); }

CInfoPoolView::CInfoPoolView() : CPaneToolWnd(kInfoSpec) {}

// The worker has to stop here and not in the base destructor: it uses decision_ and work_, which
// are destroyed before the base destructor runs.
CInfoPoolView::~CInfoPoolView() { StopWorker(true); }

std::unique_ptr<CInfoResultList> CInfoPoolView::MakeList() { return std::make_unique<CInfoResultList>(this); }

// Finds a control by its id, whether it belongs to the base class or is one of the two boxes here;
// an unknown id gives null.
CWnd* CInfoPoolView::Control(UINT id) {
  switch (id) {
    case kDownloadButton:
    case kCalcButton:
    case kCancelButton:
    case kPanesButton: return &Button(id);
    case kDatePicker: return &DatePicker();
    case kProgress: return &Progress();
    case kBonusBox: return &bonusBox_;
    case kForecastBox: return &forecastBox_;
    default: return nullptr;
  }
}

// ---- creation ----

void CInfoPoolView::CreateMiddleControls(CFont* font) {
  // A box is created only if it has no window yet, so a repeated call just sets the font and the
  // checks. The size is zero until PlaceMiddle moves it. BS_CHECKBOX does not toggle by itself,
  // which is why OnCommand sets the check marks.
  for (auto [box, text, id] : {std::tuple{&bonusBox_, "分红转增", kBonusBox}, {&forecastBox_, "业绩预增", kForecastBox}}) {
    if (!box->m_hWnd) box->Create(text, WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(0, 0, 0, 0), this, id);
    if (font && box->m_hWnd) box->SetFont(font);
  }
  bonusBox_.SetCheck(useBonus_ ? BST_CHECKED : 0);
  forecastBox_.SetCheck(useForecast_ ? BST_CHECKED : 0);
}

int CInfoPoolView::OnCreate(LPCREATESTRUCT cs) {
  if (CPaneToolWnd::OnCreate(cs) == -1) return -1;
  // The store learns its folder once the base window exists; the path is empty if the host gave
  // none.
  decision_.store.SetFolder(InformationFolder());
  background_.CreateSolidBrush(Colour(kBackColour));
  return 0;
}

// ---- layout and painting ----

// 类型选择 and its two boxes sit between the picker and the buttons.
int CInfoPoolView::PlaceMiddle(CDC* dc, int x) {
  // Places the label and boxes from x on and returns where the next control may start. With x =
  // 100 and a label text 60 wide, the label takes 110 to 180, the boxes start at 200 and 290, and
  // 380 is returned. The label is not a window, so its rectangle is kept for PaintMiddle.
  x += 10;
  const int type = dc->GetTextExtent(kTypeLabel, -1).cx + 10;
  typeLabel_ = CRect(x, 3, x + type, 26);
  x += type + 20;
  bonusBox_.MoveWindow(x, 3, 80, 23);
  x += 80 + 10;
  forecastBox_.MoveWindow(x, 3, 80, 23);
  return x + 80 + 10;
}

void CInfoPoolView::PaintMiddle(CDC* dc) {
  dc->SetTextColor(Colour(kTitleColour));
  RECT r = typeLabel_;
  dc->DrawText(kTypeLabel, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

HBRUSH CInfoPoolView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // Check boxes ask for their colours as static controls, so this branch covers them. The brush
  // returned stays the property of this window and must live as long as the boxes are painted with
  // it.
  if (ctlColor != kCtlColorStatic) return CWnd::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(kTextColour));
  return background_;
}

void CInfoPoolView::OnThemeChanged() {
  RefreshColors();
  // A CBrush holds one handle, so the old brush is deleted before the new one is created in the
  // same object.
  background_.DeleteObject();
  background_.CreateSolidBrush(Colour(kBackColour));
}

// ---- commands and the calculation ----

BOOL CInfoPoolView::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, the same high word that a menu command carries; a nonzero lParam, the
  // control's handle, tells a real button click apart.
  if (HIWORD(wParam) == BN_CLICKED && lParam) {
    switch (LOWORD(wParam)) {
      case kBonusBox:
        // A click only flips the flag and the mark. It takes effect when PrepareCalculation next
        // copies the flags.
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
  return CPaneToolWnd::OnCommand(wParam, lParam);
}

// The worker reads these copies in decision_ and not the flags behind the boxes. The number of
// days is raised to at least 1, whatever the setting says; without settings the values are 3 days,
// 30 and 20.
void CInfoPoolView::PrepareCalculation() {
  decision_.infoDays = std::max(1, ReadPoolsInt("InfoPool", "InfoDays", 3));
  decision_.ld = ReadPoolsNumber("InfoPool", "LD", "30");
  decision_.gs = ReadPoolsNumber("InfoPool", "GS", "20");
  decision_.useBonus = useBonus_ != 0;
  decision_.useForecast = useForecast_ != 0;
}

void CInfoPoolView::RunWorker() {
  CFundFlowPlugin* plugin = Flow().plugin;
  const uint32_t trade = FlowTradeDate();
  // Results go into work_, separate from the results_ that the window shows, so the displayed rows
  // stay intact while a calculation runs. Without a plugin the lookup gives null day data.
  work_ = decision_.Compute(
      calcDate_, trade, Flow().receiver,
      [plugin](IStockObject* s) { return plugin ? plugin->GetDayKData(s) : nullptr; }, &cancel_,
      [this](int position, int count) {
        // Position 0 marks the start and carries the total count; later calls carry just the
        // position reached.
        if (position == 0)
          PostProgressShowHide(5, count);
        else
          PostProgressPos(position);
      });
  // A cancelled run reports no results, so the earlier rows remain, but the progress display is
  // hidden in both cases.
  if (!IsCancelled()) SendCalcDone(0, reinterpret_cast<LPARAM>(&work_));
  PostProgressHideRetrying();
}

void CInfoPoolView::OnCtrlState(bool enabled) {
  // The two boxes are locked and released together with the base class's controls.
  CPaneToolWnd::OnCtrlState(enabled);
  bonusBox_.EnableWindow(enabled);
  forecastBox_.EnableWindow(enabled);
}

// The worker's rows; for today the live quotes take the place of the
// day's values.
std::vector<InfoResultRecord> CInfoPoolView::Rows() const {
  std::vector<InfoResultRecord> rows;
  rows.reserve(results_.size());
  // Live values are used only when the calculation date counts as today; for other dates the
  // calculated values stand.
  const bool today = FlowIsTodayMode(calcDate_);
  for (const auto& [stock, record] : results_) {
    // Works on a copy, so the quotes never overwrite results_. A stock without a quote keeps the
    // worker's values.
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
  CInfoResultList* list = List();
  if (!list) return;
  list->ShowWindow(SW_SHOW);
  // The rows live only until this function returns, so the list must not hold on to the pointer.
  list->SetRows(rows.data(), int(rows.size()));
}

LRESULT CInfoPoolView::OnCalcDone(WPARAM, LPARAM lParam) {
  // Copies the worker's map, so that the next run can refill work_ without touching what is shown.
  // With a null pointer the previous results stay and are shown again.
  if (const auto* results = reinterpret_cast<const StockMap<InfoResultRecord>*>(lParam)) results_ = *results;
  ShowRows();
  // Only today's rows take live quotes, so only they need rebuilding later.
  if (FlowIsTodayMode(calcDate_)) RestartRebuildTimer();
  return 0;
}

bool CInfoPoolView::UsesServerField(int field) const {
  // Keep in step with ApplyServerField: a field accepted there has to be named here or by the base
  // class.
  return field == 166 || field == 167 || CPaneToolWnd::UsesServerField(field);
}

bool CInfoPoolView::ApplyServerField(DecisionQuote& quote, const ServerSortRecord& record) {
  const float value = float(ServerSortValue(record));
  switch (record.m_wKind) {
    case 166:
      quote.lift = value;
      return true;
    case 167:
      quote.follow = value;
      return true;
    default:
      return CPaneToolWnd::ApplyServerField(quote, record);
  }
}

LRESULT CInfoPoolView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT selection = RegisterWindowMessage("SelStkChanged");
  // The message's parameters are not used; the list itself is asked for its current stock, and the
  // charts follow it.
  if (message == selection) {
    if (List()) ShowInPanes(List()->GetCurrentStock());
    return 0;
  }
  return CPaneToolWnd::WindowProc(message, wParam, lParam);
}

// ---- state ----
//
//   0xFF calculation date   0xFE horizontal ratio   0xFD vertical ratio
//   0xF7 panes hidden       0xF9 use 分红转增        0xF8 use 业绩预增
//   0xFC list state         0xFB upper pane          0xFA lower pane

int CInfoPoolView::SaveState(BYTE* buffer, int size) {
  // Returns 0 when the list or a pane does not exist yet, and -1 when the buffer is missing or too
  // small, so a caller can tell the two apart.
  CInfoResultList* list = List();
  CKLinePaneWnd *upper = UpperPane(), *lower = LowerPane();
  if (!list || !upper || !lower) return 0;
  if (!buffer || size <= 0) return -1;
  int at = 0;
  // Copied into 32-bit integers because each of these items is written as exactly four bytes from
  // the address given.
  const int32_t hidden = panesHidden_, bonus = useBonus_, forecast = useForecast_;
  if (!TlvPut(buffer, 0xFF, 4, &calcDate_, size, &at) || !TlvPut(buffer, 0xFE, 4, &hRatio_, size, &at) ||
      !TlvPut(buffer, 0xFD, 4, &vRatio_, size, &at) || !TlvPut(buffer, 0xF7, 4, &hidden, size, &at) ||
      !TlvPut(buffer, 0xF9, 4, &bonus, size, &at) || !TlvPut(buffer, 0xF8, 4, &forecast, size, &at))
    return -1;
  if (!PutChildState(buffer, size, &at, 0xFC, [list](BYTE* b, int n) { return list->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFB, [upper](BYTE* b, int n) { return upper->SaveState(b, n); }) ||
      !PutChildState(buffer, size, &at, 0xFA, [lower](BYTE* b, int n) { return lower->SaveState(b, n); }))
    return -1;
  return at;
}

// Works in two passes. The first walks the whole record, checks each known item and lets the
// children test theirs with apply 0; the second changes the window. An empty record is accepted
// and changes nothing.
BOOL CInfoPoolView::LoadState(const BYTE* state, int length, BOOL apply) {
  CInfoResultList* list = List();
  CKLinePaneWnd *upper = UpperPane(), *lower = LowerPane();
  if (!list || !upper || !lower) return 0;
  if (length == 0) return 1;
  if (!state || length < 0) return 0;
  struct Item {
    const uint8_t* value = nullptr;
    int length = 0;
  };
  // Indexed by tag, so 256 entries cover every value a tag byte can have. The entries point into
  // the caller's buffer and are valid only during this call; if a tag is repeated, the last one
  // counts.
  Item items[256];
  uint32_t date = 0;
  // Ratios and pane visibility start from the present values, so an item missing from the record
  // leaves them alone. For the boxes -1 means absent, as 0 is a real value.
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
        // Reduced to 0 or 1 so that the later comparison with useBonus_ works: a stored 5 becomes
        // 1 and does not look like a change when the box is already checked.
        if (tag == 0xF9) bonus = word ? 1 : 0;
        if (tag == 0xF8) forecast = word ? 1 : 0;
        return true;
      }
      case 0xFC: items[tag] = {value, n}; return list->LoadState(value, n, 0) != 0;
      case 0xFB: items[tag] = {value, n}; return upper->LoadState(value, n, 0) != 0;
      case 0xFA: items[tag] = {value, n}; return lower->LoadState(value, n, 0) != 0;
      default: return true;
    }
  });
  // The record may come from the chat program: ratios outside the window
  // refuse it as a whole.
  if (!ok || !ValidRatio(h) || !ValidRatio(v)) return 0;
  if (!apply) return 1;
  hRatio_ = h;
  vRatio_ = v;
  // TogglePanes flips the present state, so it is called only when the record differs; otherwise
  // LayOut is enough to show the new ratios.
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
  // A running worker is using decision_ and work_, so it is stopped before a new calculation
  // begins. If the date and boxes are unchanged, the present results stay.
  if (changed) {
    StopWorker(false);
    StartCalculation();
  }
  // The children now load for real, from the spans noted in the first pass. A child whose tag was
  // absent keeps its state.
  if (items[0xFC].value && !list->LoadState(items[0xFC].value, items[0xFC].length, 1)) return 0;
  if (items[0xFB].value && !upper->LoadState(items[0xFB].value, items[0xFB].length, 1)) return 0;
  if (items[0xFA].value && !lower->LoadState(items[0xFA].value, items[0xFA].length, 1)) return 0;
  return 1;
}
