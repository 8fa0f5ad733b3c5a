// The download manager: a modeless dialog in which the user ticks kinds of
// history data and downloads them into the local database, whole markets
// at a time. The ticked kinds become a queue of tasks that run one after
// the other; a task list shows each task's state and the dialog the
// progress of the running request. The dialog deletes itself with its
// window.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "commctrl.h"
#include "download_task.h"
#include "gui_button.h"
#include "xf_dialog.h"

// The options page: what to download, each with its incremental flag.
class CDownloadOptionsDlg : public CXFDialog {
 public:
  static constexpr UINT IDD = 329;
  enum : UINT {
    IDC_EXRIGHTS = 1017,
    IDC_EXRIGHTS_INCREMENTAL = 1510,
    IDC_DAY_KLINE = 1018,
    IDC_DAY_KLINE_INCREMENTAL = 1515,
    IDC_OWN_DATA = 1511,
    IDC_OWN_DATA_INCREMENTAL = 1512,
    IDC_MIN1_KLINE = 1019,
    IDC_MIN1_KLINE_INCREMENTAL = 1516,
    IDC_MIN15_KLINE = 1020,
    IDC_MIN15_KLINE_INCREMENTAL = 1517,
    IDC_STOCK_INFO = 1557,
    IDC_STOCK_INFO_INCREMENTAL = 1513,
  };
  CDownloadOptionsDlg();
  BOOL IsTicked(UINT id) const { return IsDlgButtonChecked(int(id)) == BST_CHECKED; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
};

// The task list page: one row a task with its state.
class CDownloadTaskListDlg : public CXFDialog {
 public:
  static constexpr UINT IDD = 328;
  enum : UINT { IDC_TASKS = 1348 };
  CDownloadTaskListDlg();

  // A new row in the given state; its row index, -1 without a name.
  int AddTask(const char* name, int state);
  // The row's state text (the given one, or the state's) and icon; a row
  // whose item data is not its index is left alone.
  void SetTaskState(int row, int state, const char* text = nullptr);
  CListCtrl& List() { return list_; }
  // The text of a state, "" for an unknown one.
  static const char* StateText(int state);

 protected:
  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  static constexpr int kNameWidth = 200;  // of the names' column, in pixels
  void FitColumns();

  CListCtrl list_;
  CImageList icons_;
  int imageOf_[4] = {-1, -1, -1, -1};  // of each state, in the image list
};

class CDownloadDlg : public CXFDialog, public IDownloadOwner {
 public:
  static constexpr UINT IDD = 165;
  enum : UINT {
    IDC_PROGRESS = 1034,
    IDC_STATUS = 1035,
    IDC_PLACEHOLDER = 1351,
    IDC_PROVIDER = 1352,
  };
  enum State { kIdle = 1, kDownloading = 2, kFinished = 3 };
  // String resources of the two buttons.
  enum : UINT { IDS_CLOSE = 61214, IDS_DOWNLOAD = 61215, IDS_CANCEL = 61216, IDS_BACK = 61223 };

  // Without a request object the terminal's is used.
  explicit CDownloadDlg(CWnd* parent = nullptr, INetAsyncRequest* request = nullptr);
  ~CDownloadDlg() override;

  // Turns the ticked options into the queue; TRUE when it holds a task.
  BOOL CreateTasks();
  // Starts the first task that has something to fetch; with none left the
  // download is finished.
  void ProcessQueue();
  // Cancels the running request and drops every task.
  BOOL CancelAll();
  void SetState(int state);
  int GetState() const { return state_; }

  // ---- IDownloadOwner ----
  HWND BatchWindow() const override { return m_hWnd; }
  INetAsyncRequest* GetNetRequest() override;
  void SetTaskState(int row, int state) override { taskList_.SetTaskState(row, state); }
  void SetProgress(int low, int high, int position, int step) override;
  void SetStatusText(const char* text) override;
  void ShowAsking(const char* label) override;

  CDownloadOptionsDlg& OptionsPage() { return options_; }
  CDownloadTaskListDlg& TaskListPage() { return taskList_; }
  const std::list<std::unique_ptr<CDownloadTask>>& Queue() const { return queue_; }
  // The box that tells of the end of the download, while it is shown.
  HWND FinishedBox() const { return finishedBox_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  LRESULT OnBatchData(WPARAM wParam, LPARAM lParam);
  LRESULT OnLittleFileReceived(WPARAM wParam, LPARAM lParam);
  void AddTask(std::unique_ptr<CDownloadTask> task);
  void ShowFinishedBox();

  INetAsyncRequest* request_;
  int state_ = kIdle;
  std::list<std::unique_ptr<CDownloadTask>> queue_;
  CDownloadOptionsDlg options_;
  CDownloadTaskListDlg taskList_;
  CGuiButton download_, close_;
  CStatic status_;
  CProgressCtrl bar_;
  HWND finishedBox_ = 0;
};

// Registers the dialogs' layouts and their strings (the dialog does so
// itself), and with them the task icons from res/ of the program folder
// (ending in "/").
void RegisterDownloadDialogs();
void RegisterDownloadResources(const std::string& programFolder);
// The dialog as the main frame's command makes it: created modeless, not
// shown yet; null when it could not be made.
CWnd* CreateDownloadDialog(CWnd* frame);
