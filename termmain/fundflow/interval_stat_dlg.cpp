/*
 * Runs the shared part of the interval statistics dialogs: it makes the chart windows, passes data
 * messages to the derived class, moves the interval's bounds and colours the controls.
 * OnInitDialog creates the charts and registers the window for data before Start sends the first
 * requests. A click on a bound button changes the bound through a reference the derived class
 * supplies, then calls BoundsMoved. The pending list tells awaited replies from stale ones. The
 * receiver is given up with the window, the requests and charts in the destructor.
 */
#include "interval_stat_dlgs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "back_buffer_dc.h"
#include "control_skin.h"
#include "dc.h"
#include "fundflow_resources.h"
#include "profile.h"
#include "quotenet_api.h"
#include "string_printf.h"
#include "terminal_globals.h"

using quill::StringPrintf;

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// The order ties each id to the element of buttons_ with the same index, in DoDataExchange as in
// Button.
constexpr UINT kButtonIds[4] = {IDC_STAT_END_PREV, IDC_STAT_END_NEXT, IDC_STAT_START_PREV, IDC_STAT_START_NEXT};

// The number is assigned at run time and is the same for every window that registers this string,
// so it cannot be a case label and is looked up once.
UINT DataMessage() {
  static const UINT message = ::RegisterWindowMessage(kStkReceiverDataMessage);
  return message;
}

template <class T>
void DeleteWindow(T*& wnd) {
  // The window may already be gone with its parent dialog while the object remains, so the handle
  // is tested before DestroyWindow and the object is deleted either way.
  if (!wnd) return;
  if (::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
  delete wnd;
  wnd = nullptr;
}

}  // namespace

// Only the first four characters count, so a longer code with the same start also matches.
std::string IndexCodeOf(const char* marketCode) {
  if (!marketCode) return {};
  if (std::strncmp(marketCode, "SHHQ", 4) == 0) return "SHHQ000001";
  if (std::strncmp(marketCode, "SZHQ", 4) == 0) return "SZHQ399001";
  return {};
}

CIntervalStatDlg::CIntervalStatDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  RegisterFundFlowResources();
}

CIntervalStatDlg::~CIntervalStatDlg() {
  CancelPending();
  DeleteWindow(pie_);
  DeleteWindow(bars_);
  DeleteWindow(wheel_);
}

INetAsyncRequest* CIntervalStatDlg::Net() const { return GetNetRequest(); }

CRepeatButton& CIntervalStatDlg::Button(UINT id) {
  for (int i = 0; i < 4; ++i)
    if (kButtonIds[i] == id) return buttons_[i];
  // An unknown id gets the first button, not an error.
  return buttons_[0];
}

std::string CIntervalStatDlg::ControlText(UINT id) const {
  CString text;
  GetDlgItemText(int(id), text);
  return std::string(text.GetString());
}

void CIntervalStatDlg::SetText(UINT id, const std::string& text) { SetDlgItemText(int(id), text.c_str()); }

void CIntervalStatDlg::WritePriceFigures(const PriceFigures& f) {
  SetText(IDC_STAT_HIGH, StringPrintf("最 高 价:%.2f", f.high));
  SetText(IDC_STAT_LOW, StringPrintf("最 低 价:%.2f", f.low));
  SetText(IDC_STAT_CLOSE, StringPrintf("收 盘 价:%.2f", f.close));
  SetText(IDC_STAT_LABEL1, StringPrintf("均    价:%.2f", f.average));
  SetText(IDC_STAT_LABEL2, StringPrintf("涨 跌 幅:%.2f％", f.change));
  SetText(IDC_STAT_LABEL3, StringPrintf("成 交 量:%.2f万股", f.volume * 0.0001));
  SetText(IDC_STAT_FLOAT_SHARES, StringPrintf("流 通 盘:%.2f万股", f.shares * 0.0001));
  SetText(IDC_STAT_TURNOVER, StringPrintf("换 手 率:%.2f％", f.turnover));
  SetText(IDC_STAT_AMOUNT, StringPrintf("成交金额:%.2f万元", f.amount * 0.0001));
  SetText(IDC_STAT_AMPLITUDE, StringPrintf("振    幅:%.2f％", f.amplitude));
}

void CIntervalStatDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  for (int i = 0; i < 4; ++i) DDX_Control(dx, int(kButtonIds[i]), buttons_[i]);
}

BOOL CIntervalStatDlg::MakeCharts() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  // The charts start at one pixel and get their real size from PlaceOver; without the placeholder
  // control they stay that small.
  const RECT one{0, 0, 1, 1};
  switch (ChartKind()) {
    case Charts::kPie:
      pie_ = new (std::nothrow) CFundPieWnd;
      if (!pie_ || !pie_->CreateChart(style, one, this, IDC_STAT_CHART)) return FALSE;
      PlaceOver(pie_, IDC_STAT_PLACEHOLDER);
      break;
    case Charts::kBars:
      bars_ = new (std::nothrow) CFundActionBarWnd;
      if (!bars_ || !bars_->CreateChart(style, one, this, IDC_STAT_CHART)) return FALSE;
      PlaceOver(bars_, IDC_STAT_PLACEHOLDER);
      break;
    case Charts::kPieAndWheel:
      pie_ = new (std::nothrow) CFundPieWnd;
      wheel_ = new (std::nothrow) CRangePieWnd;
      // When one of the two fails, both pointers are kept as they are and the destructor frees
      // them.
      if (!pie_ || !wheel_ || !pie_->CreateChart(style, one, this, IDC_STAT_CHART) ||
          !wheel_->CreateChart(style, one, this, IDC_STAT_WHEEL))
        return FALSE;
      PlaceOver(pie_, IDC_STAT_PIE_PLACEHOLDER);
      PlaceOver(wheel_, IDC_STAT_WHEEL_PLACEHOLDER);
      break;
  }
  return TRUE;
}

void CIntervalStatDlg::PlaceOver(CWnd* chart, UINT placeholder) {
  CWnd* place = GetDlgItem(int(placeholder));
  if (!place) return;
  RECT r{};
  place->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
  // parent's client area.
  ScreenToClient(&r);
  chart->MoveWindow(&r, TRUE);
}

BOOL CIntervalStatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!MakeCharts()) return -1;
  if (INetAsyncRequest* net = Net()) {
    // The same key list must be given again in OnDestroy to take the registration back.
    const int keys[1] = {0};
    net->RegisterReceiver(m_hWnd, keys, 1);
    registered_ = true;
  }
  brush_.CreateSolidBrush(Colour(15));
  // 455 and 464 write their buttons in the labels' colour on the dialog's
  // background, 466 in blue on the standard face. 463 and 465 colour no
  // button: theirs keep the standard face and ink, which stay legible on
  // the dark background.
  const bool mainFund = m_lpszTemplateName == IDD_MAIN_FUND_STAT || m_lpszTemplateName == IDD_MAIN_FUND_MINUTE_STAT;
  if (mainFund || !PlainLayout()) {
    const COLORREF face = PlainLayout() ? Colour(15) : ::GetSysColor(COLOR_BTNFACE);
    const COLORREF ink = mainFund ? Colour(25) : RGB(0, 0, 255);
    for (CRepeatButton& b : buttons_) {
      if (!::IsWindow(b.m_hWnd)) continue;
      for (BYTE state : {CButtonST::BTNST_COLOR_BK_IN, CButtonST::BTNST_COLOR_BK_OUT, CButtonST::BTNST_COLOR_BK_FOCUS})
        b.SetColor(state, face, FALSE);
      for (BYTE state : {CButtonST::BTNST_COLOR_FG_IN, CButtonST::BTNST_COLOR_FG_OUT, CButtonST::BTNST_COLOR_FG_FOCUS})
        b.SetColor(state, ink, FALSE);
    }
  }
  // Comes last because a derived class may fill the charts or send requests here, which needs the
  // chart windows and the registered receiver.
  Start();
  return TRUE;
}

LRESULT CIntervalStatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam carries the data kind and lParam the packet. The message ends here even when the packet
  // is null.
  if (message == DataMessage()) {
    auto* packet = reinterpret_cast<RcvDataPacket*>(lParam);
    if (packet) OnStatData(int(wParam), packet);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CIntervalStatDlg::OnDestroy() {
  // Unregisters while m_hWnd is still valid; the flag keeps a dialog whose set-up stopped early
  // from giving back what it never registered.
  if (registered_) {
    if (INetAsyncRequest* net = Net()) {
      const int keys[1] = {0};
      net->UnregisterReceiver(m_hWnd, keys, 1);
    }
    registered_ = false;
  }
  CDialog::OnDestroy();
}

BOOL CIntervalStatDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && std::find(std::begin(kButtonIds), std::end(kButtonIds), id) != std::end(kButtonIds)) {
    MoveBound(id);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// The references reach the chart's own record, so a step takes effect there at once. The bounds
// may meet but not cross: with start 4 and end 5, the start's ">" gives 5 and 5, and another press
// does nothing because 5 > 4.
void CIntervalStatDlg::MoveBound(UINT button) {
  int& start = StartBound();
  int& end = EndBound();
  const bool sink = HasSink();
  switch (button) {
    case IDC_STAT_START_PREV:
      if (start < 1) return;
      --start;
      break;
    case IDC_STAT_START_NEXT:
      if (!sink || start > end - 1) return;
      ++start;
      break;
    case IDC_STAT_END_PREV:
      if (!sink || end < start + 1) return;
      --end;
      break;
    case IDC_STAT_END_NEXT:
      if (!sink || !EndCanGrow()) return;
      ++end;
      break;
    default: return;
  }
  if (sink) RequestRedraw();
  BoundsMoved();
}

void CIntervalStatDlg::CancelPending() {
  if (INetAsyncRequest* net = Net())
    for (const Pending& p : pending_) net->CancelRequest(p.id);
  // Cleared even without a network service, so that a reply still on its way finds no entry in
  // TakeReply and is refused.
  pending_.clear();
}

void CIntervalStatDlg::KeepRequest(int kind, int id) {
  if (id != -1 && id != 0) pending_.push_back({kind, unsigned(id)});
}

// The entry is erased on a match, so the same reply is accepted once. If request 7 was cancelled
// and 8 is pending, a packet with id 7 gives false.
bool CIntervalStatDlg::TakeReply(int kind, const RcvDataPacket* packet) {
  if (!packet || packet->m_nKind != uint32_t(kind)) return false;
  for (auto it = pending_.begin(); it != pending_.end(); ++it)
    if (it->kind == kind && it->id == packet->m_nRequestId) {
      pending_.erase(it);
      return true;
    }
  return false;
}

void CIntervalStatDlg::OnPaint() {
  if (!PlainLayout()) {
    CDialog::OnPaint();
    return;
  }
  // Made only after the standard layout has left for CDialog::OnPaint, since a paint message
  // should be begun by one paint DC.
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  dc.FillSolidRect(&client, Colour(15));
  if (CWnd* place = GetDlgItem(IDC_STAT_PLACEHOLDER)) {
    RECT r{};
    place->GetWindowRect(&r);
    ScreenToClient(&r);
    // The dotted line runs the full width, three pixels above the chart's placeholder.
    DrawLine(&dc, client.left, r.top - 3, client.right, r.top - 3, RGB(255, 0, 0), 1, PS_DOT);
  }
}

HBRUSH CIntervalStatDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (!wnd) return CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (!PlainLayout()) {
    // 区域统计 keeps the standard dialog and colours its figures only, each
    // colour deepened where the light face would swallow it (the orange
    // of the volume figures, the pure red).
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const int id = wnd->GetDlgCtrlID();
    // These tests rely on the ids being consecutive: 9005 to 9009 are red, 9011 and 9014 to 9018
    // orange. Renumbering a control changes its colour.
    if (id >= int(IDC_STAT_FIRST_PRICE) && id <= int(IDC_STAT_LABEL1)) {
      dc->SetTextColor(uiskin::InkLegibleOn(RGB(255, 0, 0), face));
    } else if (id == int(IDC_STAT_LABEL3) || (id >= int(IDC_STAT_FLOAT_SHARES) && id <= int(IDC_STAT_BALANCE))) {
      dc->SetTextColor(uiskin::InkLegibleOn(RGB(255, 128, 64), face));
    } else if (id == int(IDC_STAT_LABEL2) || id == int(IDC_STAT_INDEX)) {
      CString text;
      wnd->GetWindowText(text);
      // The sign is read from the displayed text: a minus anywhere gives green, anything else red,
      // so a change of 0.00 is red too.
      dc->SetTextColor(uiskin::InkLegibleOn(std::strchr(text.GetString(), '-') ? RGB(0, 128, 0) : RGB(255, 0, 0), face));
    }
    return brush;
  }
  const bool black = AfxGetProfile().IsBlackGround();
  // Lets the background brush returned below show through behind the text.
  dc->SetBkMode(TRANSPARENT);
  switch (wnd->GetDlgCtrlID()) {
    case IDC_STAT_LABEL1: case IDC_STAT_LABEL2: case IDC_STAT_LABEL3: case IDC_STAT_START: case IDC_STAT_END:
      dc->SetTextColor(black ? RGB(255, 255, 255) : RGB(0, 0, 0));
      break;
    case IDC_STAT_VOLUME: case IDC_STAT_TURNOVER_VALUE:
      dc->SetTextColor(black ? RGB(255, 255, 0) : RGB(188, 76, 0));
      break;
    case IDC_STAT_CHANGE: {
      CString text;
      wnd->GetWindowText(text);
      const bool falling = std::strchr(text.GetString(), '-') != nullptr;
      dc->SetTextColor(!falling ? RGB(255, 0, 0) : black ? RGB(0, 255, 0) : RGB(0, 64, 0));
      break;
    }
    default: break;
  }
  // The dialog keeps ownership of this brush, which must outlive the painting of its controls.
  return HBRUSH(brush_.GetSafeHandle());
}
