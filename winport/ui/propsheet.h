// Property sheets and wizards: pages are child dialogs from their layouts,
// made when first shown; a sheet shows one at a time under a tab strip (a
// wizard without one, with Back, Next and Finish). Leaving a page asks its
// OnKillActive (the data exchange by default); OK applies every page made,
// Cancel asks the current page first.
#pragma once

#include <vector>

#include "commctrl.h"
#include "dialog.h"

inline constexpr UINT ID_APPLY_NOW = 0x3021;
inline constexpr UINT ID_WIZBACK = 0x3023;
inline constexpr UINT ID_WIZNEXT = 0x3024;
inline constexpr UINT ID_WIZFINISH = 0x3025;
inline constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x80;
inline constexpr DWORD PSH_WIZARD = 0x20;

class CPropertySheet;

class WINPORT_UI_API CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  CPropertySheet* GetSheet() const { return sheet_; }
  CString GetCaption() const;

  virtual BOOL OnSetActive();
  // FALSE keeps the page (validation failed).
  virtual BOOL OnKillActive();
  void OnOK() override;
  void OnCancel() override;
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0 the neighbouring page, -1 stay, else the template id of the page.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // TRUE ends the wizard.
  virtual BOOL OnWizardFinish();
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return modified_; }
  void CancelToClose();

  CString m_strCaption;

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

// The page of the newer sheets: a caption and a header title and subtitle
// by string id (0: the template's caption, no header).
class WINPORT_UI_API CPropertyPageEx : public CPropertyPage {
 public:
  explicit CPropertyPageEx(UINT templateId, UINT captionId = 0, UINT headerTitleId = 0, UINT headerSubTitleId = 0);

  CString m_strHeaderTitle;
  CString m_strHeaderSubTitle;
};

class WINPORT_UI_API CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(UINT captionId = 0, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return int(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  int GetPageIndex(CPropertyPage* page) const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  void SetTitle(const char* title, UINT style = 0);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(const char* text);
  // Presses a sheet button by its command (IDOK, IDCANCEL, ID_APPLY_NOW,
  // ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH).
  BOOL PressButton(UINT id);
  CTabCtrl* GetTabControl();

  INT_PTR DoModal() override;
  BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD exStyle = 0);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  struct {
    DWORD dwFlags = 0;
  } m_psh;

 private:
  DialogTemplate SheetLayout() const;
  void Arrange();
  bool Leave();
  bool ShowPage(int index);
  void Finish(int result);
  CRect PageArea() const;

  std::vector<CPropertyPage*> pages_;
  CString caption_;
  int active_ = -1;
  int startPage_ = 0;
  CTabCtrl tab_;
  CSize pageSize_;
};
