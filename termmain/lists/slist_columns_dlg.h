// 设置报价列表显示数据: which variant columns the quote list shows, in which
// order, and how many days the N-day columns span. Edits the profile's
// column lists; OK stores the profile and marks the N-day values whose
// days changed to be computed again.
#pragma once

#include "combo_list_ctrl.h"
#include "gui_button.h"
#include "sp_array.h"
#include "xf_dialog.h"

class CSListColumnsDlg : public CXFDialog {
 public:
  static constexpr UINT IDD = 178;
  static constexpr UINT IDC_UP = 1096;
  static constexpr UINT IDC_DOWN = 1097;
  static constexpr UINT IDC_COLUMNS = 1098;
  static constexpr UINT IDC_DEFAULT = 1102;
  static constexpr UINT IDC_ALL = 1103;
  static constexpr int kDayColumn = 2;
  static constexpr int kMaxDays = 30;

  explicit CSListColumnsDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  CComboListCtrl& Columns() { return list_; }
  // The rows from the order list (the days of the day variants put back to
  // their defaults first with reset); row 0 selected.
  void FillList(const CSPDWordArray& shown, BOOL reset);

 private:
  void MoveRow(int step);
  void OnDefault();
  void OnSelectAll();

  CComboListCtrl list_;
  CGuiButton up_, down_, default_, ok_, cancel_;
};

// The day variants of the column list (5, 3, 11 and 30): their days in the
// profile, and the reference values that must be computed again after a
// change, marked in every stock of the quote-list container under its lock.
bool IsDayVariant(DWORD variant);
int GetVariantDays(DWORD variant);
void SetVariantDays(DWORD variant, int days);
void MarkVariantReferences(DWORD variant);
