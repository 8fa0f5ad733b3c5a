// The pop-up minute chart (分时图): the intraday chart of one stock on one
// past day, opened by the K-line chart for the day under the mouse. The
// chart is an embeddable chart window named "POPUP_RLINE", so that its
// indicator list is kept apart from the main intraday chart's.
#pragma once

#include <string>

#include "dialog.h"
#include "kline_dialogs.h"

class IPopupChartWindow;
struct IStockObject;

class CPopupRlineDlg : public CDialog, public CKLineDayDialog {
 public:
  static constexpr UINT IDD = 468;
  static constexpr UINT kChartId = 999;

  explicit CPopupRlineDlg(CWnd* parent);
  ~CPopupRlineDlg() override;

  // Modeless.
  BOOL Create();
  void SetStock(int stockId) override;
  void SetDate(int yyyymmdd) override;
  CWnd* Window() override { return this; }

  BOOL OnInitDialog() override;
  IStockObject* GetShownStock() const { return stock_; }
  int GetDay() const { return day_; }
  IPopupChartWindow* Chart() const { return chart_; }
  // "%s  %04d年%02d月%02d日" of the name (UTF-8) and the day.
  static std::string TitleFor(const char* name, int yyyymmdd);

 protected:
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void UpdateTitle();
  void FitChart();

  IPopupChartWindow* chart_ = nullptr;
  IStockObject* stock_ = nullptr;
  int day_ = 0;
  CWnd* parent_;
};

// The dialog's layout, registered once.
void RegisterPopupRlineDialog();
