/*
 * Wraps the host's K-line chart in a pane window. OnCreate asks the host for the chart, OnSize
 * fits it to the client area, and calls for stock, mode, indicators and state pass through while
 * chart_ is set, with fixed answers when it is null. Zoom keys go to a linked pane as a registered
 * message, sent in PreTranslateMessage and taken in WindowProc.
 */
#include "kline_pane_wnd.h"

#include "dc.h"
#include "fund_flow_plugin.h"
#include "host_services.h"
#include "messages.h"
#include "plugin_api.h"
#include "profile.h"
#include "stock_chart.h"

namespace {

constexpr int kBackgroundColour = 15;

UINT UpDownMessage() {
  // Windows gives the same number for the same name, so sender and receiver agree; the static asks
  // only once.
  static const UINT message = RegisterWindowMessage("UpDown");
  return message;
}

}  // namespace

CKLinePaneWnd::CKLinePaneWnd(CWnd* owner, const char* name, int techListFlag)
    : owner_(owner), name_(name ? name : ""), techListFlag_(techListFlag) {}

CKLinePaneWnd::~CKLinePaneWnd() {
  // The chart goes before the window it was made in; the call from OnDestroy then finds chart_
  // null and does nothing.
  DestroyChart();
  if (m_hWnd) DestroyWindow();
}

void CKLinePaneWnd::DestroyChart() {
  if (!chart_) return;
  IStockChart* chart = chart_;
  // Cleared first, so that a call arriving while the chart is being destroyed finds none.
  chart_ = nullptr;
  chart->Destroy();
}

int CKLinePaneWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  IHostServices* host = Flow().host;
  // A missing chart does not fail the creation; the pane then shows only its background.
  chart_ = host ? host->CreateKLineWindow(name_.c_str(), m_hWnd) : nullptr;
  return 0;
}

void CKLinePaneWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!chart_) return;
  CRect client;
  GetClientRect(&client);
  chart_->SetRect(client.left, client.top, client.right, client.bottom);
}

void CKLinePaneWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, AfxGetProfile().GetColor(kBackgroundColour));
}

void CKLinePaneWnd::OnDestroy() {
  DestroyChart();
  CWnd::OnDestroy();
}

int CKLinePaneWnd::SetStock(IStockObject* stock) { return chart_ ? chart_->SetStock(stock) : 0; }

void CKLinePaneWnd::SetChartMode(int mode) {
  if (!chart_) return;
  chart_->SetChartMode(mode);
  if (mode == 1) chart_->SetTechListMode(techListFlag_);
}

int CKLinePaneWnd::AddTech(int indicatorId, int replace) { return chart_ ? chart_->AddTech(indicatorId, replace) : 0; }

int CKLinePaneWnd::SaveState(BYTE* buffer, int size) {
  // -1 means there is no chart, while 0 means a chart that offers no saved state.
  if (!chart_) return -1;
  void* p = nullptr;
  if (chart_->QueryInterface(IID_IPersistState, &p) != S_OK || !p) return 0;
  return static_cast<IPersistState*>(p)->SaveState(buffer, size);
}

BOOL CKLinePaneWnd::LoadState(const BYTE* state, int length, BOOL apply) {
  if (!chart_) return 1;
  void* p = nullptr;
  if (chart_->QueryInterface(IID_IPersistState, &p) != S_OK || !p) return 1;
  return static_cast<IPersistState*>(p)->LoadState(state, length, apply);
}

void CKLinePaneWnd::PostToChart(UINT message, LPARAM lParam) {
  if (chart_) ::PostMessage(chart_->GetHwnd(), message, 0, lParam);
}

IStockObject* CKLinePaneWnd::GetStock() { return chart_ ? chart_->GetStock() : nullptr; }

// The zoom keys also reach the linked pane; this pane's chart still gets
// them.
BOOL CKLinePaneWnd::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN) && notify_ &&
      notify_->m_hWnd) {
    // The message reaches the other pane's WindowProc, which hands the key straight to its chart
    // and not through PreTranslateMessage, so two panes linked to each other do not send it back
    // and forth.
    notify_->SendMessage(UpDownMessage(), msg->wParam, 0);
  }
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CKLinePaneWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UpDownMessage()) {
    if (chart_) chart_->HandleKey(int(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
