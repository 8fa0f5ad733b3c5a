// The wizard's pages: log-in, product tree, download progress, finish and
// rollback. Each knows its sheet; the sheet drives the road.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commctrl.h"
#include "propsheet.h"

class CUpdateSheet;
struct UpdateModuleRecord;

enum : UINT {
  IDD_UPDATE_LOGIN = 105,
  IDD_UPDATE_PRODUCTS = 106,
  IDD_UPDATE_DOWNLOAD = 107,
  IDD_UPDATE_FINISH = 108,
  IDD_UPDATE_ROLLBACK = 137,
  IDB_TREE_STATES = 131,
  kPageTimer = 50000,
};

class CUpdatePageBase : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;
  CUpdateSheet* Sheet() const;
  // Posts the wizard buttons to the sheet.
  void SetButtons(DWORD flags);
  void SetItemText(int id, const std::string& text);
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  std::string ItemText(int id);
};

// Log-in: server, sign port, language, the way to log in and the password;
// Next starts the self-update exchange.
class CUpdatePage1 : public CUpdatePageBase {
 public:
  enum : UINT {
    IDC_STATUS = 1003, IDC_PROGRESS = 1004, IDC_PROXY = 1021, IDC_NOTE = 1024, IDC_SIGN_UP = 1044,
    IDC_SIGN_UP_TEXT = 1045, IDC_PASSWORD_LABEL = 1049, IDC_LOGIN_GROUP = 1050, IDC_ACCOUNT_LABEL = 1051,
    IDC_BRANCH_LABEL = 1052, IDC_BRANCH = 1053, IDC_ROLLBACK = 1060, IDC_SERVER = 1110, IDC_SIGN_PORT = 1111,
    IDC_USER_NUMBER = 1112, IDC_EMAIL = 1113, IDC_TYPE_NUMBER = 1114, IDC_TYPE_EMAIL = 1115,
    IDC_TYPE_MOBILE = 1116, IDC_MOBILE = 1117, IDC_PASSWORD = 1118, IDC_TYPE_ALIAS = 1119, IDC_ALIAS = 1120,
    IDC_LANGUAGE = 1121, IDC_ACCOUNT = 1122,
  };
  CUpdatePage1() : CUpdatePageBase(IDD_UPDATE_LOGIN) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnKillActive() override { return TRUE; }
  void FirstSetUp();
  // Reads the controls into the application's fields.
  void ReadControls();
  void SetPassword(const std::string& password);
  void ShowConnecting(const std::string& status);
  void SetProgress(int percent);

  std::vector<std::pair<std::string, std::string>> branches;  // number, name
  int countdown = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void OnLoginType();
  void FillBranches();
  void DisableInputs();
  void OpenSignUp();
  bool setUp_ = false;
};

// The products of the list and their modules as a tree of check boxes and
// option buttons; Next works out the files to download.
class CUpdatePage2 : public CUpdatePageBase {
 public:
  enum : UINT { IDC_SMART = 1006, IDC_TEST = 1007, IDC_TREE = 1029 };
  enum State { kUnchecked = 0, kChecked = 1, kFixed = 2, kOptionOff = 3, kOptionOn = 4 };
  CUpdatePage2() : CUpdatePageBase(IDD_UPDATE_PRODUCTS) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnKillActive() override;
  // A click on an item's icon.
  void ClickItem(HTREEITEM item);
  static int InitialState(const UpdateModuleRecord& module);
  // A file of a checked module is fetched when it has no version flag, or
  // it is release-only and the test version is not chosen, or test-only
  // and it is.
  static bool FileWanted(uint32_t versionFlags, bool testVersion);
  int StateOf(HTREEITEM item) const;

  int smartDownload = 1;
  int testVersion = 0;
  int countdown = 0;
  CTreeCtrl tree;

 protected:
  void OnTimer(UINT_PTR id) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void SetState(HTREEITEM item, int state);
  void ResetDescendants(HTREEITEM item);
  void ClearDescendants(HTREEITEM item);
  void ClearSiblings(HTREEITEM item);
  void CheckAncestors(HTREEITEM item);
  bool Mandatory(HTREEITEM item) const;
  void CollectModules(HTREEITEM item, std::vector<uint32_t>& modules) const;
  void ReadOptions();
  CImageList images_;
};

// The download's progress, written by the sheet.
class CUpdatePage3 : public CUpdatePageBase {
 public:
  enum : UINT {
    IDC_FILE_PROGRESS = 1004, IDC_TOTAL_PROGRESS = 1007, IDC_MODULE = 1009, IDC_FILE = 1010, IDC_STATUS = 1022,
    IDC_COUNT = 1023,
  };
  CUpdatePage3() : CUpdatePageBase(IDD_UPDATE_DOWNLOAD) {}
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return TRUE; }
  void SetBar(int id, int percent);

 protected:
  void OnTimer(UINT_PTR id) override;
};

// The result, the shortcuts to make, and the program to start.
class CUpdatePage4 : public CUpdatePageBase {
 public:
  enum : UINT { IDC_RESULT = 1003, IDC_SHORTCUTS = 1033, IDC_RESTART = 1041, IDC_START = 1042 };
  CUpdatePage4() : CUpdatePageBase(IDD_UPDATE_FINISH) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;
  BOOL OnKillActive() override { return TRUE; }

  std::string resultText;
  int restart = 0;
  int startProgram = 1;
  int startShortcut = -1;  // index into the list's shortcuts, or none
  std::string programPath;
  std::string startLabel;
  CListCtrl shortcutList;

 private:
  struct Row {
    size_t index;
    std::string folder, name, target, workFolder, icon;
    uint32_t product;
  };
  std::vector<Row> rows_;
};

// Restores one of the three newest backups.
class CPageRollback : public CUpdatePageBase {
 public:
  enum : UINT { IDC_RESULT = 1063, IDC_FIRST = 1065, IDC_LABEL = 1068 };
  CPageRollback() : CUpdatePageBase(IDD_UPDATE_ROLLBACK) {}
  BOOL OnSetActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnKillActive() override { return TRUE; }
  void Refresh();

  std::string resultText;
  int selectedBackup = -1;
  std::string backupLabel;
  std::vector<std::string> backups;
};
