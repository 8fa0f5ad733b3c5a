/*
 * Wraps a stock chart in a plain child window and offers that window as a pop-up chart. The chart
 * is made when the window is created, so stock, day and mode set earlier have no effect. After
 * that, size changes and the registered key message are passed on to the chart. The registered
 * message ids used by the chart windows also come from here.
 */
#include "stock_chart_host_wnd.h"

#include "dc.h"
#include "intraday_services.h"
#include "profile.h"
#include "stock_chart_wnd.h"

const StockChartMessageIds& StockChartMessages() {
  // Registered once, on the first call. The initialisers are matched to the struct's fields by
  // position, so both lists must keep the same order. Windows gives the same id for the same
  // string in every process of the session, which lets separate modules share these messages.
  static const StockChartMessageIds ids{
      RegisterWindowMessage("STKUI_NOTIFY_THEME_CHANGED"),
      RegisterWindowMessage("STKUI_BOARD_STK_CHANGED"),
      RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_DATA"),
      RegisterWindowMessage("_QUILL_WM_APP_STKRECEIVER_BATCH_DATA"),
      RegisterWindowMessage("SysbtnClickUp"),
      RegisterWindowMessage("GetHomePage"),
      RegisterWindowMessage("QXRT_SYNC_EXEC_COMMAND"),
      RegisterWindowMessage("DBClickWindow"),
      RegisterWindowMessage("_QUILL_WM_USER_SET_ARG_DLG"),
      RegisterWindowMessage("StatMenu"),
      RegisterWindowMessage("UpdateTechBarState"),
      RegisterWindowMessage("CALVORE_XTOOLBAR_ERASEBKGND_EX"),
      RegisterWindowMessage("WM_GROUP_PERCENTAGELINE_CATEGARY_CHANGED_MSG"),
      RegisterWindowMessage("UpDown"),
  };
  return ids;
}

// A null name becomes an empty one, because a std::string cannot be built from null.
CStockChartHostWnd::CStockChartHostWnd(CWnd* owner, const char* name, int techListFlag)
    : owner_(owner), name_(name ? name : ""), techListFlag_(techListFlag) {}

CStockChartHostWnd::~CStockChartHostWnd() {
  // The chart is ended through its own Destroy, and the pointer is cleared so that nothing reaches
  // it afterwards.
  if (chart_) chart_->Destroy();
  chart_ = nullptr;
}

// Without a chart the stock is dropped, not remembered for later.
void CStockChartHostWnd::SetStock(IStockObject* stock) {
  if (chart_) chart_->SetStock(stock);
}

void CStockChartHostWnd::SetMinuteOption(int day) {
  if (chart_) chart_->SetMinuteOption(day);
}

void CStockChartHostWnd::SetChartMode(int mode) {
  if (!chart_) return;
  chart_->SetChartMode(mode);
  // Follows the mode change, so the chart is already in K-line mode when it gets the flag.
  if (mode == 1) chart_->SetTechListMode(techListFlag_);
}

int CStockChartHostWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // CreateIn returns a chart even if its window could not be made. The chart starts at one pixel
  // square and gets its real size from OnSize.
  chart_ = CStockChartWnd::CreateIn(name_.c_str(), m_hWnd);
  return 0;
}

void CStockChartHostWnd::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  // OnEraseBkgnd paints nothing, so the background is filled here.
  dc.FillSolidRect(&client, AfxGetProfile().GetColor(15));
}

void CStockChartHostWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A size message can arrive while there is no chart yet.
  if (!chart_) return;
  RECT client{};
  GetClientRect(&client);
  chart_->SetRect(client.left, client.top, client.right, client.bottom);
}

LRESULT CStockChartHostWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The id is known only at run time, so it is compared here and not in a switch. The message
  // counts as handled even without a chart.
  if (message == StockChartMessages().upDown) {
    if (chart_) chart_->HandleKey(int(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

namespace {

// Adapts the host window to the pop-up interface. The window is a member, so it is destroyed
// together with this object.
class CPopupChart final : public IPopupChartWindow {
 public:
  CPopupChart(CWnd* owner, const char* name, int techListFlag) : host_(owner, name, techListFlag) {}
  CWnd* Window() override { return &host_; }
  BOOL CreateChart(CWnd* parent, UINT id) override {
    // CreateChart has to come before the setters below, as the host has no chart until its window
    // exists. The one-pixel size is provisional.
    return host_.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 1, 1}, parent, id);
  }
  void SetChartMode(int mode) override { host_.SetChartMode(mode); }
  void SetMinuteOption(int day) override { host_.SetMinuteOption(day); }
  void SetStock(IStockObject* stock) override { host_.SetStock(stock); }

 private:
  CStockChartHostWnd host_;
};

}  // namespace

IPopupChartWindow* MakePopupChart(CWnd* owner, const char* name, int techListFlag) {
  return new CPopupChart(owner, name, techListFlag);
}

IStockChart* CreateStockChartWindow(const char* name, HWND parent) { return CStockChartWnd::CreateIn(name, parent); }
