// A plain child window that keeps one embeddable stock chart filling its
// client area and forwards the stock, the day, the mode and the keys sent
// to it as "UpDown" to the chart. The pop-up minute chart holds one.
#pragma once

#include <string>

#include "wnd.h"

class CStockChartWnd;
class IPopupChartWindow;
struct IStockChart;
struct IStockObject;

// The registered messages of the charts' windows, registered together on
// first use.
struct StockChartMessageIds {
  UINT themeChanged;        // "STKUI_NOTIFY_THEME_CHANGED"
  UINT boardStockChanged;   // "STKUI_BOARD_STK_CHANGED"
  UINT receiverData;        // "_QUILL_WM_APP_STKRECEIVER_DATA"
  UINT receiverBatchData;   // "_QUILL_WM_APP_STKRECEIVER_BATCH_DATA"
  UINT sysButtonClickUp;    // "SysbtnClickUp", handled by no window
  UINT getHomePage;         // "GetHomePage"
  UINT syncExecCommand;     // "QXRT_SYNC_EXEC_COMMAND"
  UINT doubleClickWindow;   // "DBClickWindow"
  UINT setArgumentDialog;   // "_QUILL_WM_USER_SET_ARG_DLG"
  UINT statMenu;            // "StatMenu"
  UINT updateTechBarState;  // "UpdateTechBarState"
  UINT toolBarEraseBkgnd;   // "CALVORE_XTOOLBAR_ERASEBKGND_EX"
  UINT percentLineCategory; // "WM_GROUP_PERCENTAGELINE_CATEGARY_CHANGED_MSG"
  UINT upDown;              // "UpDown": a key for the chart
};
const StockChartMessageIds& StockChartMessages();

class CStockChartHostWnd : public CWnd {
 public:
  CStockChartHostWnd(CWnd* owner, const char* name, int techListFlag);
  ~CStockChartHostWnd() override;

  void SetStock(IStockObject* stock);
  void SetMinuteOption(int day);
  // K-line mode (1) also applies the tech-list flag.
  void SetChartMode(int mode);
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  CStockChartWnd* Chart() const { return chart_; }
  CWnd* Owner() const { return owner_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* owner_;
  CStockChartWnd* chart_ = nullptr;
  std::string name_;
  int techListFlag_;
};

// The host window as the intraday charts' pop-up asks for it (owned by the
// caller).
IPopupChartWindow* MakePopupChart(CWnd* owner, const char* name, int techListFlag);
// The embeddable chart as IHostServices::CreateKLineWindow makes it: a
// child of the parent at (0, 0, 1, 1) with control id 9999.
IStockChart* CreateStockChartWindow(const char* name, HWND parent);
