// The progress dialog of the indicator sort (指标排序计算): the stock being
// computed and a progress bar; Cancel asks the worker to stop. The dialog
// is modeless, created once and hidden between runs.
#pragma once

#include <atomic>
#include <string>

#include "commctrl.h"
#include "dialog.h"

class CIndicatorSortDlg : public CDialog {
 public:
  static constexpr UINT IDD = 471;
  static constexpr UINT IDC_PROGRESS = 1554;
  static constexpr UINT IDC_STOCK = 1555;

  CIndicatorSortDlg();

  // Creates the window once (hidden), as a popup owned by parent.
  BOOL CreateOnce(CWnd* parent);
  // "正在计算：code name" for the stock's code and its name (code page 936).
  void ShowStock(const std::string& code, const std::string& name);
  CProgressCtrl& Progress() { return progress_; }

  // 1 while the worker should go on.
  std::atomic<int> m_running{0};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnCancel() override;

 private:
  CProgressCtrl progress_;
};

void RegisterIndicatorSortDialog();
