// The pop-up notices of a run: once, some seconds after sign-on, the notice
// thread fetches the list from the web service; the unread notices show as
// small windows above the bottom-right corner of the main frame, and a
// click opens the notice's page (a web page dialog for web notices, the
// notice list dialog for the others). Opened notices go to idread.dat.
//
// Widgets live on the user-interface thread, so the thread only waits and
// fetches; the windows, the list and the read ids belong to the manager on
// the user-interface thread, which the thread hands the reply to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog.h"
#include "commctrl.h"
#include "dc.h"
#include "gdi.h"
#include "notice_board.h"
#include "web_browser.h"
#include "win_thread.h"

class CPopMsgManager;

// The notice list dialog (115): the notices but web ones, newest first, and
// the page of the one selected.
class CPopMsgListDlg : public CDialog {
 public:
  static constexpr UINT IDD = 115;
  static constexpr UINT IDC_LIST = 1348;
  static constexpr UINT IDC_BROWSER = 1556;

  explicit CPopMsgListDlg(CPopMsgManager* manager);
  // Selects (and so opens) the row of the notice.
  void SelectNotice(uint32_t id);
  CListCtrl& List() { return list_; }
  CWebBrowser2& Browser() { return browser_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { ShowWindow(SW_HIDE); }
  void OnCancel() override { ShowWindow(SW_HIDE); }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  CPopMsgManager* manager_;
  CListCtrl list_;
  CWebBrowser2 browser_;
  CImageList rowHeight_;
};

// One notice window: 249 x 166 on the notice background, title and content,
// gone after three minutes or a click.
class CPopMsgWnd : public CWnd {
 public:
  static constexpr UINT kLifeTimer = 1001;
  static constexpr UINT kLifeMs = 180000;

  CPopMsgWnd(CPopMsgManager* manager, const PopNotice& notice) : manager_(manager), notice_(notice) {}
  // Creates the window over the owner at the first free slot and shows it
  // without activating it.
  BOOL CreateAndShow(CWnd* owner, const std::vector<POINT>& taken);
  const PopNotice& Notice() const { return notice_; }
  POINT Position() const { return position_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Paint();

  CPopMsgManager* manager_;
  PopNotice notice_;
  POINT position_{0, 0};
  CFont titleFont_, contentFont_;
};

class CPopMsgManager {
 public:
  // The query of the service's addresses (the main frame's signed suffix).
  using QueryProvider = std::function<std::string()>;
  static constexpr size_t kMaxReply = 16 * 1024;
  static constexpr uint32_t kDelayPreset = 0x7EEECFCFu;

  CPopMsgManager(CWnd* mainFrame, const std::string& programFolder, QueryProvider query);
  ~CPopMsgManager();
  CPopMsgManager(const CPopMsgManager&) = delete;
  CPopMsgManager& operator=(const CPopMsgManager&) = delete;

  // Starts the notice thread: after its random wait it fetches once.
  BOOL Start();
  // The wait before the fetch, 15 to 59 s, from four random bytes (the
  // preset when the generator fails).
  static DWORD StartDelayMs(uint32_t random);

  // The reply arrived (empty: nothing to show).
  void ShowReply(const std::string& reply);
  void OpenNotice(uint32_t id, int32_t type);
  void MarkRead(uint32_t id) { read_.MarkRead(id); }
  const CReadNoticeIds& ReadIds() const { return read_; }
  const std::vector<PopNotice>& Notices() const { return notices_; }
  std::string NoticeAddress(uint32_t id) const;

  // The windows that show, in the order they were made.
  const std::vector<CPopMsgWnd*>& Windows() const { return windows_; }
  CPopMsgListDlg* ListDialog() const { return list_.get(); }
  CWnd* MainFrame() const { return frame_; }
  void Forget(CPopMsgWnd* window);
  // Takes the notice windows down, leaving their notices unread: the user
  // has turned to a window of the frame that they would cover.
  void CloseWindows();

 private:
  friend class CPopMsgManagerThread;
  CWnd* frame_;
  QueryProvider query_;
  CReadNoticeIds read_;
  std::vector<PopNotice> notices_;
  std::vector<CPopMsgWnd*> windows_;
  std::unique_ptr<CPopMsgListDlg> list_;
  class CReplyWindow;
  std::unique_ptr<CReplyWindow> receiver_;
  class CPopMsgManagerThread* thread_ = nullptr;
};

// The notice thread: waits, fetches the list once and hands it over.
class CPopMsgManagerThread : public CWinThread {
 public:
  CPopMsgManagerThread(HWND receiver, std::string address, DWORD delayMs);
  BOOL InitInstance() override;
  void Fetch();

 private:
  HWND receiver_;
  std::string address_;
  DWORD delayMs_;
};
