/*
 * Runs a pop-up that narrows a list of matches as the user types and hands the chosen row's tag to
 * a callback. Keys come in through OnSearchKey or PreTranslateMessage; the new text is put in
 * upper case, searched, and written back to the edit field. Each row carries its entry's tag as
 * item data, so choosing needs no second search. Two result containers take turns as source and
 * target while the text grows, and side_ tells which one is shown. The flag replace_ decides
 * whether the next key starts a new text or extends the old one.
 */
#include "quick_search_dlg.h"

#include <cstdio>

#include "gdi.h"
#include "profile.h"
#include "text_codec.h"

// The virtual-key codes of digits and letters equal their upper-case ASCII codes, so they can be
// compared with characters.
bool IsQuickSearchKey(UINT key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9);
}

void RegisterQuickSearchDialog() {
  static bool done = [] {
    DialogTemplate t;
    t.caption = "";
    t.cx = 150;
    t.cy = 160;
    t.style = WS_POPUP | WS_BORDER;
    // The pop-up the user types into stands above the terminal's notices
    // at the lower right (the update toast) while it shows.
    t.exStyle = WS_EX_TOPMOST;
    t.items = {
        DialogItem("Static", "", CQuickSearchDlg::IDC_PICTURE, 0, 0, 138, 12, SS_BITMAP),
        DialogItem("Button", "×", CQuickSearchDlg::IDC_CLOSE, 138, 0, 12, 12, 0),
        DialogItem("Edit", "", CQuickSearchDlg::IDC_TEXT, 2, 14, 146, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        DialogItem("ListBox", "", CQuickSearchDlg::IDC_LIST, 2, 29, 146, 129,
                   LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CQuickSearchDlg::IDD, t);
    return true;
  }();
  (void)done;
}

// The list box handles the double click first, so the clicked row is already selected when the
// made-up Enter reads the selection.
LRESULT CQuickSearchList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    LRESULT r = CListBox::WindowProc(message, wParam, lParam);
    // The pop-up hides, then takes Enter for the clicked line.
    owner_->Hide();
    MSG enter{};
    enter.hwnd = owner_->m_hWnd;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    owner_->PreTranslateMessage(&enter);
    return r;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

CQuickSearchDlg::CQuickSearchDlg(const RECT& anchor, CWnd* parent) : CDialog(IDD, parent), anchor_(anchor),
                                                                     parent_(parent) {
  RegisterQuickSearchDialog();
}

BOOL CQuickSearchDlg::CreatePopup() { return Create(IDD, parent_); }

void CQuickSearchDlg::PostNcDestroy() { CDialog::PostNcDestroy(); }

BOOL CQuickSearchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(IDC_LIST, this);
  if (CStatic* picture = static_cast<CStatic*>(GetDlgItem(IDC_PICTURE))) {
    // Static, because the picture control goes on using the bitmap after this method returns. A
    // failed load is tried again the next time a dialog is initialised.
    static CBitmap bitmap;
    if (!bitmap.m_hObject) bitmap.LoadBitmap(kPictureBitmap);
    if (bitmap.m_hObject) picture->SetBitmap(bitmap);
  }
  CRect client;
  GetClientRect(&client);
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, anchor_.right - window.Width(), anchor_.bottom - window.Height(), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  listFocus_ = false;
  hidden_ = true;
  return TRUE;
}

CString CQuickSearchDlg::Text() const {
  CString text;
  GetDlgItemText(IDC_TEXT, text);
  return text;
}

void CQuickSearchDlg::SetText(const CString& text) {
  SetDlgItemText(IDC_TEXT, text);
  if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_TEXT))) {
    edit->SetFocus();
    // An empty selection at the end puts the caret behind the text. The focus has just moved to
    // the edit field, so callers clear listFocus_.
    edit->SetSel(text.GetLength(), text.GetLength());
  }
}

void CQuickSearchDlg::PrepareToShow() {
  listFocus_ = false;
  hidden_ = false;
  SetDlgItemText(IDC_TEXT, "");
}

void CQuickSearchDlg::Hide() {
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  if (parent_ && parent_->m_hWnd) parent_->SetFocus();
  listFocus_ = false;
  // The next search key starts a new text instead of extending the one left in the field.
  replace_ = true;
  hidden_ = true;
}

void CQuickSearchDlg::OnSearchKey(UINT key) {
  if (!IsQuickSearchKey(key) || (GetKeyState(VK_CONTROL) & 0x8000)) return;
  // VK_NUMPAD0 is 96 and '0' is 48: numeric-pad 5 arrives as 101 and becomes 53, the character
  // '5'.
  const char c = key >= VK_NUMPAD0 && key <= VK_NUMPAD9 ? char(key - 48) : char(key);
  CString text = replace_ ? CString() : Text();
  replace_ = false;
  text += c;
  text = CString(wp::MbsUpper(text.GetString(), CP_UTF8));
  Narrow(text);
  SetText(text);
  listFocus_ = false;
}

void CQuickSearchDlg::Fill(const CCodeListContainerEx& result, const char* format) {
  list_.SetRedraw(FALSE);
  list_.ResetContent();
  for (int i = 0; i < result.GetSize(); ++i) {
    const CCodeListContainerEx::Item& item = result.ElementAt(i);
    auto& aliases = const_cast<CSPStringArray&>(item.entry.m_astrAliases);
    // The third column shows the alias that matched; it stays empty when matchIndex lies outside
    // the alias array.
    std::string alias = item.matchIndex >= 0 && item.matchIndex < aliases.GetSize()
                            ? std::string(aliases.ElementAt(item.matchIndex).c_str())
                            : std::string();
    char line[256];
    std::snprintf(line, sizeof(line), format, wp::FromCodePage(item.entry.m_strCode.c_str()).c_str(),
                  wp::FromCodePage(item.entry.m_strName.c_str()).c_str(), wp::FromCodePage(alias).c_str());
    int row = list_.AddString(line);
    list_.SetItemData(row, item.entry.m_dwTag);
  }
  list_.SetRedraw(TRUE);
  // The first row is preselected so that Enter can take it at once. With -1 nothing is selected
  // and Choose reports no line.
  list_.SetCurSel(result.GetSize() > 0 ? 0 : -1);
}

// Expects a text that extends the one behind the shown result; a shortened text needs SearchAll.
// Typing 6, 60, 600 searches everything into first_ (side_ -1), filters first_ into second_ (side_
// 0), then filters second_ back into first_ (side_ -1).
void CQuickSearchDlg::Narrow(const CString& text) {
  const std::string bytes = wp::ToCodePage(text.GetString());
  if (text.GetLength() == 1) {
    GetCodeList().Search(bytes.c_str(), first_);
    Fill(first_, "%s   %s   %s");
    side_ = -1;
    return;
  }
  // The longer text filters the result shown into the other container.
  CCodeListContainerEx& current = side_ == -1 ? first_ : second_;
  CCodeListContainerEx& other = side_ == -1 ? second_ : first_;
  current.ostrelParseCodeList(bytes.c_str(), other);
  Fill(other, "%s   %s   %s");
  side_ = side_ == -1 ? 0 : -1;
}

void CQuickSearchDlg::SearchAll(const CString& text) {
  GetCodeList().Search(wp::ToCodePage(text.GetString()).c_str(), first_);
  // The next Narrow must read from first_, whichever container was shown before.
  side_ = -1;
  Fill(first_, "%s    %s   %s");
}

void CQuickSearchDlg::Choose() {
  int row = list_.GetCurSel();
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (chooser_) chooser_(row >= 0, row >= 0 ? DWORD(list_.GetItemData(row)) : 0, control);
}

void CQuickSearchDlg::SelectCurrentStock() {
  CStockInfo info;
  if (!AfxGetProfile().GetCurrentStock(&info)) {
    SetDlgItemText(IDC_TEXT, "");
    return;
  }
  const std::string code = wp::FromCodePage(info.GetStockCode());
  // Rows begin with the code, so the prefix search finds the stock's row; -1 searches from the
  // top. The code goes into the text field only when no row matches.
  if (list_.SelectString(-1, code.c_str()) < 0) SetDlgItemText(IDC_TEXT, code.c_str());
}

BOOL CQuickSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_CLOSE) {
    Hide();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CQuickSearchDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(msg);
  const UINT key = UINT(msg->wParam);
  if (IsQuickSearchKey(key)) {
    OnSearchKey(key);
    return TRUE;
  }
  switch (key) {
    case VK_RETURN:
      replace_ = true;
      Choose();
      hidden_ = true;
      Hide();
      return TRUE;
    case VK_DOWN:
    case VK_UP:
      // The first arrow moves the focus to the list and shifts the selection here, stopping at
      // both ends; later arrows go to the list box itself.
      if (listFocus_) return CDialog::PreTranslateMessage(msg);
      list_.SetFocus();
      if (int row = list_.GetCurSel(); row >= 0) {
        int next = key == VK_DOWN ? row + 1 : row - 1;
        if (next >= 0 && next < list_.GetCount()) list_.SetCurSel(next);
      }
      listFocus_ = true;
      return TRUE;
    case VK_ESCAPE:
      replace_ = true;
      Hide();
      return TRUE;
    case VK_BACK: {
      CString text = Text();
      if (text.GetLength() > 0) {
        // The last character, not the last byte.
        std::string bytes = text.GetString();
        while (!bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80) bytes.pop_back();
        // The loop removed the UTF-8 continuation bytes; this removes the lead byte or a plain
        // ASCII character. E4 B8 AD loses AD, B8 and then E4.
        if (!bytes.empty()) bytes.pop_back();
        text = CString(bytes);
      }
      if (text.IsEmpty()) {
        Hide();
        SetDlgItemText(IDC_TEXT, "");
      } else {
        text = CString(wp::MbsUpper(text.GetString(), CP_UTF8));
        // A shorter text can match entries that the shown result has already dropped, so the whole
        // code list is searched again.
        SearchAll(text);
        SetText(text);
        listFocus_ = false;
      }
      return TRUE;
    }
    default:
      return CDialog::PreTranslateMessage(msg);
  }
}
