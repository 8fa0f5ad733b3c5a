/*
 * Joins a tab strip and a row of child controls to one chart window that does the work. OnCreate
 * builds the chart, then the controls, and hands the chart raw pointers to most of them;
 * afterwards clicks, pushed data and saved state pass through the view to the chart, while
 * progress notices drive the controls. The selected tab and the favourites flag are held here and
 * passed on when they change. Tab boxes and control positions are worked out while painting, so
 * hit testing and layout depend on a first paint.
 */
#include "zjls_view.h"

#include <cstring>

#include "byte_io.h"
#include "commctrl.h"
#include "controls.h"
#include "dc.h"
#include "datetime_picker.h"
#include "fund_flow_plugin.h"
#include "messages.h"
#include "pattern_dlgs.h"
#include "picker_date.h"
#include "profile.h"
#include "resources.h"
#include "session_services.h"
#include "tlv.h"
#include "zjls_chart_wnd.h"

namespace {

constexpr UINT kCompute = 2, kCancel = 3, kPicker = 4, kProgress = 5, kFavourites = 7, kToggle = 12,
               kParameters = 15;
constexpr UINT kCtlColorStatic = 6;
constexpr int kTabIds[3] = {28, 29, 30};

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

CString TabText(int id) {
  char buffer[64] = {};
  LoadString(FlowModule(), UINT(id), buffer, sizeof buffer);
  return CString(buffer);
}

CFont* StandardFont() {
  CFundFlowPlugin* plugin = Flow().plugin;
  return plugin ? plugin->TextFont() : nullptr;
}

constexpr FlowToolSpec kZJLSSpec{"", "资金流速计", 0xF8, 1, kSlotZJLS, -1, nullptr};

}  // namespace

FlowToolMaker ZJLSViewMakers() { return FlowToolMakersOf<CZJLSView>(); }

CZJLSView::CZJLSView() : CFlowToolWnd(kZJLSSpec) {}

// The chart holds raw pointers to the controls, and members die in reverse order of declaration,
// which would end the controls before the chart. The explicit reset turns that order round.
CZJLSView::~CZJLSView() {
  chart_.reset();  // stops its worker first
  for (CWnd* w : std::initializer_list<CWnd*>{picker_.get(), compute_.get(), cancel_.get(), progress_.get(),
                                              toggle_.get(), check_.get(), params_.get()})
    if (w && w->m_hWnd) w->DestroyWindow();
}

int CZJLSView::OnCreate(LPCREATESTRUCT cs) {
  if (CFlowToolWnd::OnCreate(cs) == -1) return -1;
  // Failures after the base call leave through here: the chart goes first, and the -1 makes the
  // creation of the window fail.
  auto fail = [this] {
    if (chart_ && chart_->m_hWnd) chart_->DestroyWindow();
    chart_.reset();
    return -1;
  };
  tabs_.clear();
  for (int id : kTabIds) tabs_.push_back({id, RECT{}});
  if (!chart_) {
    chart_ = std::make_unique<CZJLSChartWnd>(this);
    if (!chart_->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, 1)) return fail();
  }
  // Controls start with an empty rectangle; LayoutControls gives them their places at the first
  // paint.
  const CRect none(0, 0, 0, 0);
  CFont* font = StandardFont();
  auto button = [&](std::unique_ptr<CButton>& b, const char* text, UINT id, DWORD style) {
    b = std::make_unique<CButton>();
    if (!b->Create(text, WS_CHILD | WS_VISIBLE | style, none, this, id)) return false;
    if (font) b->SetFont(font);
    return true;
  };
  if (!button(compute_, "计算", kCompute, BS_PUSHBUTTON) || !button(cancel_, "取消", kCancel, BS_PUSHBUTTON)) return fail();
  picker_ = std::make_unique<CDateTimeCtrl>();
  if (!picker_->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, kPicker)) return fail();
  if (font) picker_->SetFont(font);
  progress_ = std::make_unique<CProgressCtrl>();
  if (!progress_->Create(WS_CHILD | WS_BORDER, none, this, kProgress)) return fail();
  progress_->ShowWindow(SW_HIDE);
  if (!button(toggle_, "隐藏K线", kToggle, BS_PUSHBUTTON) ||
      !button(check_, "只看自选股和自定板块", kFavourites, BS_AUTOCHECKBOX) ||
      !button(params_, "参数设置", kParameters, BS_PUSHBUTTON))
    return fail();
  check_->SetCheck(favouritesOnly_ ? BST_CHECKED : 0);
  chart_->SetControls(picker_.get(), compute_.get(), cancel_.get(), progress_.get(), toggle_.get(), check_.get());
  chart_->SetFavouritesOnly(favouritesOnly_);
  if (const uint32_t trade = FlowTradeDate()) {
    SetPickerDate(trade);
    chart_->SetDate(trade);
  }
  background_.DeleteObject();
  background_.CreateSolidBrush(Colour(15));
  // On first creation selectedTab_ is -1, so this is not taken as a repeat: it gives the chart
  // pool 1 and hides the parameter button. Both must exist by now.
  SelectTab(28);
  RegisterReceiver();
  return 0;
}

void CZJLSView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!chart_ || !chart_->m_hWnd) return;
  RECT c{};
  GetClientRect(&c);
  // The top 36 pixels belong to the tabs and controls; a lower client area gives the chart height
  // 0, not a negative one.
  chart_->MoveWindow(c.left, c.top + 36, c.right - c.left, std::max(0, int(c.bottom - c.top) - 36), TRUE);
}

CWnd* CZJLSView::Control(UINT id) const {
  switch (id) {
    case kCompute: return compute_.get();
    case kCancel: return cancel_.get();
    case kPicker: return picker_.get();
    case kProgress: return progress_.get();
    case kFavourites: return check_.get();
    case kToggle: return toggle_.get();
    case kParameters: return params_.get();
    default: return nullptr;
  }
}

void CZJLSView::SetPickerDate(uint32_t date) { SetPickerDateOf(picker_.get(), date); }

uint32_t CZJLSView::PickerDate() const { return PickerDateOf(picker_.get()); }

// ---- painting and the tabs ----

void CZJLSView::OnPaint() {
  CPaintDC dc(this);
  RECT c{};
  GetClientRect(&c);
  dc.FillSolidRect(&c, Colour(15));
  CFont* old = StandardFont() ? dc.SelectObject(StandardFont()) : nullptr;
  CPen pen(PS_SOLID, 1, Colour(16));
  CPen* oldPen = dc.SelectObject(&pen);
  dc.SetBkMode(TRANSPARENT);
  const int w = int(dc.GetTextExtent(" 涨停预报 ", -1).cx);
  int end = c.left + 10;
  for (size_t i = 0; i < tabs_.size(); ++i) {
    Tab& t = tabs_[i];
    // All tabs share one label's width. With c.left 0 and w 70 they start at 10, 90 and 170, and
    // the last ends at 240, which puts the date label at 260. OnLButtonDown tests these stored
    // boxes; before the first paint they are empty and no click hits.
    t.box = RECT{c.left + 10 + int(i) * (w + 10), c.top + 5, c.left + 10 + int(i) * (w + 10) + w, c.top + 29};
    dc.SetTextColor(Colour(t.id == selectedTab_ ? 42 : 43));
    const CString text = TabText(t.id);
    RECT box = t.box;
    dc.DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.Draw3dRect(&t.box, Colour(16), Colour(16));
    end = t.box.right;
  }
  const char* label = "请选择日期：";
  RECT band{end + 20, c.top + 5, c.right, c.top + 29};
  dc.SetTextColor(Colour(25));
  dc.DrawText(label, -1, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const int x0 = band.left + int(dc.GetTextExtent(label, -1).cx);
  // Child windows move only when the label's end has shifted, not at each paint. controlLeft_
  // starts at 0 and x0 lies beyond 10 + 20 pixels, so the first paint does lay them out.
  if (x0 != controlLeft_) {
    controlLeft_ = x0;
    LayoutControls(x0, band.top, band.bottom);
  }
  dc.MoveTo(c.left, c.top + 35);
  dc.LineTo(c.right, c.top + 35);
  dc.SelectObject(oldPen);
  if (old) dc.SelectObject(old);
}

void CZJLSView::LayoutControls(int x0, int t, int b) {
  // Centres a row 20 pixels high: t 5 and b 29 give y 7. The progress bar's inset of 3 makes it
  // start at 10 and be 14 high.
  const int y = t + (b - t - 20) / 2;
  auto place = [&](CWnd* w, int from, int to, int inset) {
    if (w && w->m_hWnd) w->MoveWindow(x0 + from, y + inset, to - from, 20 - 2 * inset, TRUE);
  };
  place(picker_.get(), 0, 100, 0);
  place(compute_.get(), 110, 170, 0);
  place(cancel_.get(), 180, 240, 0);
  place(toggle_.get(), 250, 310, 0);
  place(check_.get(), 320, 480, 0);
  place(params_.get(), 490, 550, 0);
  place(progress_.get(), 560, 710, 3);
}

void CZJLSView::OnLButtonDown(UINT flags, CPoint point) {
  for (const Tab& t : tabs_) {
    if (!PtInRect(&t.box, point)) continue;
    if (t.id != selectedTab_) {
      // The old box must be found before SelectTab overwrites selectedTab_. Only these two boxes
      // change their text colour, so only they are repainted.
      RECT old{};
      for (const Tab& o : tabs_)
        if (o.id == selectedTab_) old = o.box;
      SelectTab(t.id);
      InvalidateRect(&old, FALSE);
      InvalidateRect(&t.box, FALSE);
    }
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

void CZJLSView::SelectTab(int id) {
  if (id == selectedTab_) return;
  // Also turns away the -1 that LoadState passes when a record holds no tab. Ids 28, 29 and 30 map
  // to pools 1, 2 and 3 below.
  if (id != 28 && id != 29 && id != 30) return;
  selectedTab_ = id;
  if (chart_) chart_->SetPool(id - 27);
  if (params_ && params_->m_hWnd) params_->ShowWindow(id == 30 ? SW_SHOW : SW_HIDE);
}

// ---- commands and messages ----

BOOL CZJLSView::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCompute:
      if (chart_) {
        const uint32_t trade = FlowTradeDate();
        // A picked date later than the trade date is pulled back to it before computing; a trade
        // date of 0 counts as unknown and leaves the pick alone.
        if (trade && trade < PickerDate()) SetPickerDate(trade);
        chart_->Compute(1);
      }
      return TRUE;
    case kCancel:
      if (chart_) chart_->Cancel();
      return TRUE;
    case kToggle:
      if (chart_) chart_->ToggleCharts();
      return TRUE;
    case kFavourites:
      // Other notifications from the check box must not flip the flag. SetCheck then sets the mark
      // from favouritesOnly_, so the two stay equal.
      if (HIWORD(wParam) != BN_CLICKED) break;
      favouritesOnly_ = !favouritesOnly_;
      if (check_) check_->SetCheck(favouritesOnly_ ? BST_CHECKED : 0);
      if (chart_) chart_->SetFavouritesOnly(favouritesOnly_);
      return TRUE;
    case kParameters:
      OpenParameters();
      return TRUE;
    default:
      break;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CZJLSView::OpenParameters() {
  if (!chart_) return;
  CZJLSParamDlg dialog(this);
  // The dialog edits a copy, so cancelling leaves the chart's filters as they were. OK writes the
  // copy back and rebuilds the list without calling Compute.
  dialog.m_params = chart_->Filters();
  if (dialog.DoModal() != IDOK) return;
  chart_->Filters() = dialog.m_params;
  chart_->RebuildList();
}

HBRUSH CZJLSView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // Check boxes ask for their colours through the static message too, so check_ is covered here.
  // The caller uses the brush after this returns, which is why it is a member and not a local.
  if (ctlColor != kCtlColorStatic) return CWnd::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(Colour(25));
  return background_;
}

void CZJLSView::RefreshColors() {
  if (chart_) chart_->RefreshColors();
  if (m_hWnd) Invalidate(TRUE);
}

void CZJLSView::OnReceiverData(UINT kind, RcvDataPacket* packet) {
  if (chart_) chart_->OnReceiverData(int(kind), packet);
}

void CZJLSView::OnDayChange() {
  if (chart_) chart_->OnReceiverData(DATAKIND_RESET, nullptr);
}

void CZJLSView::OnProgressPos(int position) {
  if (!progress_ || !progress_->m_hWnd) return;
  progress_->SetPos(position);
  progress_->Invalidate(FALSE);
}

void CZJLSView::OnProgressShowHide(int show, int upper) {
  if (!progress_ || !progress_->m_hWnd) return;
  progress_->SetRange32(0, upper);
  // The codes 5 and 0 equal SW_SHOW and SW_HIDE; other values just set the range.
  if (show == 5) progress_->ShowWindow(SW_SHOW);
  if (show == 0) progress_->ShowWindow(SW_HIDE);
}

// 取消 stays enabled while the rest waits for the computation.
void CZJLSView::OnCtrlState(bool enabled) {
  for (CWnd* w : {static_cast<CWnd*>(compute_.get()), static_cast<CWnd*>(picker_.get()),
                  static_cast<CWnd*>(check_.get())})
    if (w && w->m_hWnd) w->EnableWindow(enabled);
  if (cancel_ && cancel_->m_hWnd) cancel_->EnableWindow(TRUE);
}

void CZJLSView::OnThemeChanged() {
  RefreshColors();
  background_.DeleteObject();
  background_.CreateSolidBrush(Colour(15));
}

BOOL CZJLSView::SubscribeData(ISubscriptionCollector* collector, int param) {
  if (IsHiddenInstance() || !collector || !chart_) return 0;
  return chart_->SubscribeData(collector, param);
}

// ---- state ----

int CZJLSView::SaveState(BYTE* buffer, int size) {
  if (!chart_) return 0;
  if (!buffer) return -1;
  int at = 0;
  const uint32_t tab = uint32_t(selectedTab_), favourites = uint32_t(favouritesOnly_), date = PickerDate();
  if (!TlvPut(buffer, 0xFF, 4, &tab, size, &at) || !TlvPut(buffer, 0xFC, 4, &favourites, size, &at) ||
      !TlvPut(buffer, 0xFE, 4, &date, size, &at))
    return -1;
  // The chart's state goes last, under tag 0xFD. Three bytes are left free for its head because
  // the length is known only after the chart has written. The length is stored low byte first,
  // 0x1234 as 34 12, and two bytes limit it to 0xFFFF.
  if (size - at < 3) return -1;
  const int n = chart_->SaveState(buffer + at + 3, size - at - 3);
  if (n < 0 || n > 0xFFFF) return -1;
  buffer[at] = 0xFD;
  buffer[at + 1] = BYTE(n & 0xFF);
  buffer[at + 2] = BYTE(n >> 8);
  return at + 3 + n;
}

// The walk checks the record and collects values into locals, asking the chart to check its nested
// part with a last argument of 0. The view's own settings change only after the whole record has
// passed and apply is set. An empty record is valid and changes nothing.
BOOL CZJLSView::LoadState(const BYTE* data, int size, BOOL apply) {
  if (!chart_) return 0;
  if (size == 0) return 1;
  if (!data || size < 0) return 0;
  int tab = -1, favourites = -1;
  uint32_t date = 0;
  bool hasDate = false;
  const uint8_t* nested = nullptr;
  int nestedLength = 0;
  const bool ok = TlvWalk(data, size, [&](uint8_t tag, const uint8_t* value, int length) {
    // Empty values and unknown tags are skipped, not refused; when a tag occurs twice, the later
    // value wins.
    if (length == 0) return true;
    switch (tag) {
      case 0xFF:
      case 0xFC:
      case 0xFE: {
        if (length != 4) return false;
        const uint32_t v = quill::LoadU32LE(value);
        if (tag == 0xFF) tab = int(v);
        if (tag == 0xFC) favourites = v ? 1 : 0;
        if (tag == 0xFE) date = v, hasDate = true;
        return true;
      }
      case 0xFD:
        nested = value, nestedLength = length;
        return chart_->LoadState(value, length, 0) != 0;
      default:
        return true;
    }
  });
  if (!ok) return 0;
  if (!apply) return 1;
  SelectTab(tab);
  // An unchanged date starts no computation. Compute gets 0 here but 1 from the button.
  if (hasDate && date != PickerDate()) {
    SetPickerDate(date);
    chart_->Compute(0);
  }
  if (favourites != -1 && favourites != favouritesOnly_) {
    favouritesOnly_ = favourites;
    if (check_) check_->SetCheck(favouritesOnly_ ? BST_CHECKED : 0);
    chart_->SetFavouritesOnly(favouritesOnly_);
  }
  // The pointer leads into the caller's data, so it is used within this call and not kept.
  if (nested && !chart_->LoadState(nested, nestedLength, 1)) return 0;
  if (m_hWnd) Invalidate(FALSE);
  return 1;
}
