// A report list with one column edited in place with a drop-down list: a
// click on a cell of that column opens the combo box over the cell with
// the row's choices; a click elsewhere, the focus leaving, a click on the
// frame or the combo's end-of-edit notice puts the chosen text in the cell.
// A row without choices cannot be edited.
#pragma once

#include <vector>

#include "commctrl.h"
#include "gui_combo_box_ext.h"

class CComboListCtrl : public CListCtrl {
 public:
  static constexpr UINT kComboId = 100;
  static constexpr int kDropHeight = 120;
  using Choices = std::vector<CString>;

  void SetComboColumn(int column) { comboColumn_ = column; }
  int GetComboColumn() const { return comboColumn_; }
  // Keeps a copy of the row's choices; the row, or -1 for a negative one.
  int SetRowChoices(int row, const Choices& choices);
  // Null for a row without choices.
  const Choices* GetRowChoices(int row) const;
  void BeginEdit(int row);
  void EndEdit();
  int GetEditRow() const { return editRow_; }
  CGuiComboBoxExt& Combo() { return combo_; }
  // The cell of a row and column in client coordinates; FALSE without the row.
  BOOL GetCellRect(int row, int column, RECT* rect) const;

  BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnKillFocus(CWnd* next) override;

 private:
  bool PrepareCombo(int row, const RECT& cell);

  int comboColumn_ = -1;
  int editRow_ = -1;
  std::vector<Choices> choices_;
  CGuiComboBoxExt combo_;
};
