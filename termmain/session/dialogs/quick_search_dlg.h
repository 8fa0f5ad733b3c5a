// The quick-search pop-up: the user types characters of a stock code, of a
// name's initials, of an indicator or of a keyboard code over a view; the
// pop-up lists what matches as the text grows and hands the chosen line's
// tag to its owner (the main frame), which opens the stock, indicator or
// command.
#pragma once

#include <functional>

#include "code_list.h"
#include "controls.h"
#include "dialog.h"

bool IsQuickSearchKey(UINT virtualKey);

class CQuickSearchDlg;

// The list of matches: a double click chooses the clicked line.
class CQuickSearchList : public CListBox {
 public:
  explicit CQuickSearchList(CQuickSearchDlg* owner) : owner_(owner) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CQuickSearchDlg* owner_;
};

class CQuickSearchDlg : public CDialog {
 public:
  static constexpr UINT IDD = 357;
  enum : UINT { IDC_LIST = 1348, IDC_TEXT = 1370, IDC_PICTURE = 1372, IDC_CLOSE = 1371 };
  static constexpr UINT kPictureBitmap = 359;

  // What Enter does with the selected line: its tag (a stock's index, an
  // indicator with bit 31, a shortcut with bit 30), or no line at all.
  using Chooser = std::function<void(bool selected, DWORD tag, bool control)>;

  // anchor: the pop-up's lower right corner at start-up is its right and
  // bottom.
  CQuickSearchDlg(const RECT& anchor, CWnd* parent);
  BOOL CreatePopup();
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  void OnSearchKey(UINT virtualKey);
  void Hide();
  void SelectCurrentStock();
  // The main frame shows the pop-up for a search key: these clear the flags
  // and the text before the key goes to OnSearchKey.
  void PrepareToShow();

  BOOL PreTranslateMessage(MSG* msg) override;

  bool IsHiddenFlag() const { return hidden_; }
  bool IsListFocus() const { return listFocus_; }
  CString Text() const;
  CListBox& List() { return list_; }
  // -1 when the shown result is the first container, 0 the second.
  int ResultSide() const { return side_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { Hide(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Narrow(const CString& text);
  void SearchAll(const CString& text);
  void Fill(const CCodeListContainerEx& result, const char* format);
  void SetText(const CString& text);
  void Choose();

  RECT anchor_;
  CWnd* parent_;
  CQuickSearchList list_{this};
  CCodeListContainerEx first_, second_;
  int side_ = -1;
  bool replace_ = true;
  bool listFocus_ = false;
  bool hidden_ = true;
  Chooser chooser_;
};

void RegisterQuickSearchDialog();
