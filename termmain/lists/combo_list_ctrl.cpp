/*
 * Lets one column of a report list be edited through a single combo box that is created on first
 * use and then moved from cell to cell. BeginEdit closes a running edit, fills the box with the
 * row's choices and shows it over the cell; EndEdit writes the text back and hides it. The
 * notification, focus, command and window message handlers only decide when to call these two.
 * editRow_ is -1 while nothing is edited.
 */
#include "combo_list_ctrl.h"

#include "gdi.h"

int CComboListCtrl::SetRowChoices(int row, const Choices& choices) {
  if (row < 0) return -1;
  // Setting row 3 first makes four entries; rows 0 to 2 stay empty and so cannot be edited.
  if (int(choices_.size()) < row + 1) choices_.resize(size_t(row) + 1);
  choices_[size_t(row)] = choices;
  return row;
}

const CComboListCtrl::Choices* CComboListCtrl::GetRowChoices(int row) const {
  if (row < 0 || row >= int(choices_.size()) || choices_[size_t(row)].empty()) return nullptr;
  return &choices_[size_t(row)];
}

BOOL CComboListCtrl::GetCellRect(int row, int column, RECT* rect) const {
  RECT r{};
  if (!rect || column < 0 || column >= GetColumnCount() || !GetItemRect(row, &r, 0)) return FALSE;
  // The row's left edge plus the widths before the column: with widths 50, 70 and 60, column 2
  // runs from 120 to 180 right of that edge.
  int left = r.left;
  for (int c = 0; c < column; ++c) left += GetColumnWidth(c);
  *rect = RECT{left, r.top, left + GetColumnWidth(column), r.bottom};
  return TRUE;
}

bool CComboListCtrl::PrepareCombo(int row, const RECT& cell) {
  const Choices* choices = GetRowChoices(row);
  if (!choices) return false;
  const int width = cell.right - cell.left, height = cell.bottom - cell.top;
  if (!::IsWindow(combo_.m_hWnd)) {
    // The height given to a drop-down combo box at creation includes its opened list, hence the
    // extra kDropHeight.
    if (!combo_.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL,
                       CRect(0, 0, width, height + kDropHeight), this, kComboId))
      return false;
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!font) font = ::GetStockObject(ANSI_VAR_FONT);
    combo_.SendMessage(WM_SETFONT, WPARAM(font), FALSE);
  }
  combo_.ResetContent();
  for (const CString& choice : *choices) combo_.AddString(choice);
  return true;
}

void CComboListCtrl::BeginEdit(int row) {
  EndEdit();
  if (row < 0 || comboColumn_ < 0) return;
  RECT cell{};
  if (!GetCellRect(row, comboColumn_, &cell) || !PrepareCombo(row, cell)) return;
  editRow_ = row;
  // Above the list's own rows, which are a view of their own.
  combo_.SetWindowPos(HWND_TOP, cell.left, cell.top + 1, cell.right - cell.left, cell.bottom - cell.top - 1,
                      SWP_SHOWWINDOW);
  combo_.SetFocus();
  combo_.SelectString(-1, GetItemText(row, comboColumn_));
  combo_.ShowDropDown(TRUE);
}

void CComboListCtrl::EndEdit() {
  const bool shown = ::IsWindow(combo_.m_hWnd) && combo_.IsWindowVisible();
  if (editRow_ >= 0 && shown) {
    CString text;
    combo_.GetWindowText(text);
    SetItemText(editRow_, comboColumn_, text);
  }
  // Cleared before the box is hidden, so that a further call during the hiding writes no text.
  editRow_ = -1;
  if (shown) {
    combo_.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    Invalidate();
  }
}

BOOL CComboListCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  if (header->code == NM_CLICK) {
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
    if (click->iItem >= 0) {
      if (click->iSubItem == comboColumn_)
        BeginEdit(click->iItem);
      else
        EndEdit();
    }
  } else if (header->code == NM_KILLFOCUS) {
    // Focus going to the combo box is the edit starting, not ending.
    if (::GetFocus() != combo_.m_hWnd) EndEdit();
  }
  return CListCtrl::OnReflectedNotify(header, result);
}

void CComboListCtrl::OnKillFocus(CWnd* next) {
  CListCtrl::OnKillFocus(next);
  if (!next || next->m_hWnd != combo_.m_hWnd) EndEdit();
}

BOOL CComboListCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kComboId && HIWORD(wParam) == CGuiComboBoxExt::kEndEditCode) {
    EndEdit();
    return TRUE;
  }
  return CListCtrl::OnCommand(wParam, lParam);
}

LRESULT CComboListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The scroll bars belong to the non-client area, so the edit ends before a scroll moves the row
  // from under the box.
  if (message == WM_NCLBUTTONDOWN) EndEdit();
  return CListCtrl::WindowProc(message, wParam, lParam);
}
