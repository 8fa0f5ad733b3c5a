/*
 * Shows each configured quote service in a child panel and lets the user connect or disconnect it.
 * The dialog creates the panels and listens for network notices, passing state changes to the
 * panel with the same service id, which then reads the current state again. A click goes through
 * OnConnectToggle and, for connecting, ConnectService. The dialog is modeless and deletes itself
 * once its window is gone, so it must be created with new.
 */
#include "connect_dlg.h"

#include "clock_timer.h"
#include "profile.h"
#include "server_config.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

}  // namespace

void RegisterConnectDialogs() {
  // The static initializer runs once, however many panels and dialogs are constructed. Both
  // constructors call this, so the templates are registered before a window is created from them.
  static bool done = [] {
    DialogTemplate dlg;
    dlg.caption = "连接选择服务器";
    dlg.cx = 361;
    dlg.cy = 263;
    dlg.items = {
        DialogItem("Static", "", -1, 4, 238, 353, 1, SS_ETCHEDHORZ),
        DialogItem("Button", "关 闭", IDCANCEL, 296, 244, 56, 14, WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CConnectDlg::IDD, dlg);

    DialogTemplate panel;
    panel.cx = 362;
    panel.cy = 53;
    panel.style = WS_CHILD;
    panel.items = {
        DialogItem("Button", "", -1, 4, 2, 354, 48, BS_GROUPBOX),
        DialogItem("Static", "服务器类型： ", -1, 12, 14, 56, 10),
        DialogItem("Static", "", CConnectPanel::IDC_SERVER, 70, 14, 170, 10),
        DialogItem("Static", "服务器状态：", -1, 12, 32, 56, 10),
        DialogItem("Static", "", CConnectPanel::IDC_STATE, 70, 32, 170, 10),
        DialogItem("Button", "开始连接", CConnectPanel::IDC_TOGGLE, 290, 12, 60, 14, WS_TABSTOP),
        DialogItem("Button", "选择服务器", CConnectPanel::IDC_CHOOSE, 290, 30, 60, 14, WS_TABSTOP, 0, false),
        DialogItem("Button", "自动连接", CConnectPanel::IDC_AUTO, 230, 32, 50, 12, BS_AUTOCHECKBOX, 0, false),
    };
    wp::ui::RegisterDialog(nullptr, CConnectPanel::IDD, panel);
    return true;
  }();
  (void)done;
}

// ---- one service ------------------------------------------------------------

CConnectPanel::CConnectPanel() : CDialog(IDD, nullptr) { RegisterConnectDialogs(); }

void CConnectPanel::DoDataExchange(CDataExchange* dx) {
  // These five ids must all exist in the panel template, including the two items the panel code
  // never handles, because each is bound to a member here.
  DDX_Control(dx, IDC_SERVER, server_);
  DDX_Control(dx, IDC_STATE, state_);
  DDX_Control(dx, IDC_TOGGLE, toggle_);
  DDX_Control(dx, IDC_CHOOSE, choose_);
  DDX_Control(dx, IDC_AUTO, auto_);
  DDX_Check(dx, IDC_AUTO, m_nAutoConnect);
}

BOOL CConnectPanel::OnInitDialog() {
  // The base call runs the data exchange that binds the controls; UpdateState writes to them and
  // so must follow it.
  CDialog::OnInitDialog();
  UpdateState();
  return TRUE;
}

void CConnectPanel::SetState(const char* text, COLORREF colour) {
  state_.SetTextColor(colour);
  state_.SetText(text);
}

CString CConnectPanel::StateText() const {
  CString t;
  state_.GetWindowText(t);
  return t;
}

CString CConnectPanel::ButtonText() const {
  CString t;
  toggle_.GetWindowText(t);
  return t;
}

CString CConnectPanel::ServerText() const {
  CString t;
  server_.GetWindowText(t);
  return t;
}

void CConnectPanel::UpdateState() {
  INetAsyncRequest* request = GetNetRequest();
  // Without a service id, a network layer or service details, the panel keeps its present texts
  // and button state.
  if (serviceId_ == 0 || !request) return;
  ServiceInfo info{};
  if (!request->GetServiceInfo(serviceId_, &info)) return;
  server_.SetTextColor(kBlack);
  // The name may fill its array with no terminating zero, so its length is bounded by the array
  // size before copying.
  server_.SetText(std::string(info.serverName, strnlen(info.serverName, sizeof(info.serverName))).c_str());
  if (request->IsServiceConnected(serviceId_)) {
    SetState("己连接", kBlack);
    toggle_.SetWindowText("断开连接");
  } else {
    SetState("己断开", kRed);
    toggle_.SetWindowText("开始连接");
  }
  // Ends the wait begun in OnConnectToggle, whether the service came up or not.
  toggle_.EnableWindow(TRUE);
}

void CConnectPanel::OnConnectToggle() {
  // Disabled first, so a second click cannot start another request while this one is under way.
  toggle_.EnableWindow(FALSE);
  INetAsyncRequest* request = GetNetRequest();
  if (!request) return;
  if (request->IsServiceConnected(serviceId_)) {
    if (request->CloseService(serviceId_)) {
      // Recorded only when the close succeeded; a refused close leaves the state text and
      // reconnect setting as they were.
      AfxGetProfile().SetReconnectState(RECONNECT_USER_OFF);
      SetState("服务器已断开！", kRed);
      toggle_.SetWindowText("开始连接");
    }
    toggle_.EnableWindow(TRUE);
    return;
  }
  // Set before the attempt, so a failed try does not leave the user-off state in place.
  AfxGetProfile().SetReconnectState(RECONNECT_IDLE);
  SetState("正在连接服务器......", kBlack);
  ConnectService();
}

// The caller must have checked that GetNetRequest is not null. The result is judged by asking for
// the connection state afterwards, while the text from the call is shown either way.
void CConnectPanel::ConnectService() {
  INetAsyncRequest* request = GetNetRequest();
  std::string text;
  request->ConnectQuoteService(serviceId_, &text);
  if (request->IsServiceConnected(serviceId_)) {
    SetState(text.c_str(), kBlack);
    toggle_.SetWindowText("断开连接");
    toggle_.EnableWindow(TRUE);
  } else {
    // The button waits for the service's next state notice.
    SetState(text.c_str(), kRed);
    toggle_.SetWindowText("开始连接");
  }
}

BOOL CConnectPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_TOGGLE && HIWORD(wParam) == BN_CLICKED) {
    OnConnectToggle();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- the dialog -------------------------------------------------------------

CConnectDlg::CConnectDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterConnectDialogs(); }

CConnectDlg::~CConnectDlg() {
  // Covers destruction without OnCancel, which clears the flag after removing the sink. The
  // network layer is looked up again because it may be gone by now.
  if (sinkRegistered_ && GetNetRequest()) GetNetRequest()->RemoveNotifySink(this);
}

BOOL CConnectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  close_.SubclassDlgItem(IDCANCEL, this);
  const auto& types = quill::settings::GetServerConfig().m_serverTypes;
  for (size_t i = 0; i < types.size(); ++i) {
    auto panel = std::make_unique<CConnectPanel>();
    // Must precede Create: the panel's OnInitDialog calls UpdateState, which does nothing while
    // the id is 0.
    panel->SetServiceId(types[i]);
    if (!panel->Create(CConnectPanel::IDD, this)) continue;
    // The offset follows the index in the configuration: the third service sits at 2 * 75 = 150. A
    // panel that could not be created leaves its place empty.
    panel->SetWindowPos(nullptr, 0, kPanelStep * int(i), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    panel->ShowWindow(SW_SHOW);
    panels_.push_back(std::move(panel));
  }
  if (INetAsyncRequest* request = GetNetRequest()) {
    request->AddNotifySink(this);
    sinkRegistered_ = true;
  }
  return TRUE;
}

void CConnectDlg::OnNetNotify(int notifyKind, int serviceId, const char*, int, int) {
  // Other kinds of notice, and notices that come when there is no window, are dropped.
  if (notifyKind != NETNOTIFY_STATE || !m_hWnd) return;
  for (auto& p : panels_) {
    if (p->ServiceId() == serviceId) p->UpdateState();
  }
}

void CConnectDlg::OnCancel() {
  if (sinkRegistered_ && GetNetRequest()) GetNetRequest()->RemoveNotifySink(this);
  // Cleared before DestroyWindow, which leads to PostNcDestroy and the destructor; otherwise the
  // sink would be removed twice. No member may be touched after DestroyWindow returns.
  sinkRegistered_ = false;
  DestroyWindow();
}

void CConnectDlg::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // Must stay the last statement, since the object is gone after it.
  delete this;
}
