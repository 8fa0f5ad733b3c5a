/*
 * Shows one stock's intraday chart for one day in a modeless dialog. The dialog holds the stock
 * and the day and passes them to a chart behind IPopupChartWindow, which comes from the host's
 * factory or, without one, from CPopupIntradayChart here. That class wraps a CRlineChartHost in a
 * child window, registers the window for data messages and feeds the packets to the host. Values
 * set before the chart exists are handed over in OnInitDialog.
 */
#include "popup_rline_dlg.h"

#include <cstdio>

#include "intraday_services.h"
#include "plugin_api.h"
#include "quotenet_api.h"
#include "resources.h"
#include "rline_chart.h"
#include "terminal_globals.h"
#include "text_codec.h"

namespace {

// The chart until the embeddable chart window is filled in: a simple
// intraday chart of the day over the whole window.
class CPopupIntradayChart : public CWnd, public IPopupChartWindow {
 public:
  explicit CPopupIntradayChart(const char* name) : dataMessage_(RegisterWindowMessage(kStkReceiverDataMessage)) {
    host_.SetName(name);
  }
  ~CPopupIntradayChart() override {
    // Destroyed here rather than in the base class, so that this class's OnDestroy still runs and
    // unregisters the receiver.
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
  CWnd* Window() override { return this; }
  BOOL CreateChart(CWnd* parent, UINT id) override {
    // The 1 by 1 size is only a start; the dialog's FitChart stretches the window over its client
    // area.
    if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 1, 1}, parent, id))
      return FALSE;
    host_.SetParentWnd(this);
    // Simple, on the day it is handed: the day's minutes come back as data
    // packets, like a view's, and pushes of the live day go by it. (History
    // mode is the replay's, which takes no data at all.)
    host_.SetSimpleMode(TRUE);
    if (INetAsyncRequest* request = GetNetRequest()) {
      const int keys[] = {0};
      // The receiver is registered by window handle, so this has to follow CreateEx, and OnDestroy
      // has to undo it while the handle is still valid.
      request->RegisterReceiver(m_hWnd, keys, 1);
    }
    return TRUE;
  }
  void SetChartMode(int) override {}
  void SetMinuteOption(int yyyymmdd) override { host_.SetLinkMode(yyyymmdd); }
  void SetStock(IStockObject* stock) override {
    if (stock) host_.SetStockByMarketCode(stock->GetStockMarketCode());
    Fit();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message number is registered at run time and is no constant, so it is compared here
    // instead of in a message map.
    if (message == dataMessage_) {
      host_.OnData(int(wParam), reinterpret_cast<RcvDataPacket*>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnDestroy() override {
    if (INetAsyncRequest* request = GetNetRequest()) {
      const int keys[] = {0};
      request->UnregisterReceiver(m_hWnd, keys, 1);
    }
    CWnd::OnDestroy();
  }
  void OnSize(UINT type, int cx, int cy) override {
    CWnd::OnSize(type, cx, cy);
    Fit();
  }
  // Reports the background as erased, so it is not cleared before the chart paints over it.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  void Fit() {
    if (!::IsWindow(m_hWnd)) return;
    RECT client{};
    GetClientRect(&client);
    host_.Paint(nullptr, client);
  }
  const UINT dataMessage_;
  CRlineChartHost host_;
};

}  // namespace

void RegisterPopupRlineDialog() {
  static const bool done = [] {
    DialogTemplate t;
    t.caption = "分时图";
    t.cx = 420;
    t.cy = 260;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    wp::ui::RegisterDialog(nullptr, CPopupRlineDlg::IDD, t);
    return true;
  }();
  (void)done;
}

CPopupRlineDlg::CPopupRlineDlg(CWnd* parent) : CDialog(IDD, parent), parent_(parent) {}

CPopupRlineDlg::~CPopupRlineDlg() {
  // The chart's window goes first, then the chart object, which the dialog owns, then the stock
  // reference and last the dialog's own window.
  if (chart_) {
    CWnd* wnd = chart_->Window();
    if (wnd && ::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
    delete chart_;
  }
  if (stock_) stock_->Release();
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CPopupRlineDlg::Create() {
  RegisterPopupRlineDialog();
  return CDialog::Create(IDD, parent_);
}

std::string CPopupRlineDlg::TitleFor(const char* name, int day) {
  char title[128];
  // The day is split by decimal digits: 20240315 gives 2024, then 315 / 100 = 3, then 15. A name
  // too long for the buffer is cut off.
  std::snprintf(title, sizeof title, "%s  %04d年%02d月%02d日", name ? name : "", day / 10000, (day % 10000) / 100,
                day % 100);
  return title;
}

void CPopupRlineDlg::UpdateTitle() {
  if (stock_ && ::IsWindow(m_hWnd)) SetWindowText(TitleFor(wp::FromCodePage(stock_->GetStockName()).c_str(), day_).c_str());
}

void CPopupRlineDlg::SetStock(int stockId) {
  IStkReceiver* receiver = GetStkReceiver();
  IStockObject* object = receiver ? receiver->GetStockById(uint32_t(stockId)) : nullptr;
  if (!object) return;
  if (stock_ && stock_->GetStkID() == object->GetStkID()) {
    // The lookup's reference is given back here because stock_ already holds one for the same
    // stock. On a real change the new reference is kept and the old one released.
    object->Release();
    return;
  }
  if (stock_) stock_->Release();
  stock_ = object;
  // Without a chart window the stock is only stored; OnInitDialog passes it on.
  if (chart_ && chart_->Window() && ::IsWindow(chart_->Window()->m_hWnd)) chart_->SetStock(stock_);
  UpdateTitle();
}

void CPopupRlineDlg::SetDate(int yyyymmdd) {
  if (yyyymmdd == day_) return;
  day_ = yyyymmdd;
  if (chart_) chart_->SetMinuteOption(day_);
  if (stock_) UpdateTitle();
}

void CPopupRlineDlg::FitChart() {
  CWnd* wnd = chart_ ? chart_->Window() : nullptr;
  if (!wnd || !::IsWindow(wnd->m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  wnd->MoveWindow(&client, TRUE);
}

BOOL CPopupRlineDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!chart_) {
    auto& make = GetIntradayServices().makePopupChart;
    // The host's factory takes precedence. It may return null, and then the dialog has no chart to
    // set up.
    chart_ = make ? make(this, "POPUP_RLINE", 1) : new CPopupIntradayChart("POPUP_RLINE");
    if (!chart_) return FALSE;
  }
  CWnd* wnd = chart_->Window();
  // A factory may deliver a chart whose window already exists; only one without a window is
  // created here.
  if (!wnd || !::IsWindow(wnd->m_hWnd)) chart_->CreateChart(this, kChartId);
  chart_->SetChartMode(0);
  FitChart();
  // The day goes in before the stock, so the chart already knows which day to show when the stock
  // arrives.
  chart_->SetMinuteOption(day_);
  if (stock_) chart_->SetStock(stock_);
  return TRUE;
}

void CPopupRlineDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  FitChart();
}
