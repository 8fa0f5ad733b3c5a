/*
 * Fetches notices once on a worker thread and shows them on the thread that called Start. Start
 * creates a hidden receiver window and the thread; a timer there leads to Fetch, which posts the
 * reply text to the receiver, and ShowReply parses it and opens one small window per chosen
 * notice. A click goes through OpenNotice to a web page popup or to the list dialog, and both ways
 * mark the notice read. The small windows delete themselves, and report to the manager through
 * Forget so that windows_ holds no dead pointer.
 */
#include "popup_notices.h"

#include <cstdio>

#include "clock.h"
#include "internet.h"
#include "random_source.h"
#include "song_font.h"
#include "web_page_dlg.h"
#include "web_query.h"

namespace {

constexpr UINT kNoticeBackBitmap = 485;
// The thread's reply for the manager (lParam: a std::string the receiver
// takes over).
constexpr UINT WM_NOTICE_REPLY = WM_USER + 1001;

// A timer procedure gets no context pointer, so the thread leaves itself here for OnDelayOver.
// Being thread_local, it is null on other threads.
thread_local CPopMsgManagerThread* t_thread = nullptr;

// Runs in the notice thread's message loop. The timer would repeat, so it is killed before the
// fetch, and the quit message then ends the loop and with it the thread.
void OnDelayOver(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(0, id);
  if (t_thread) t_thread->Fetch();
  PostQuitMessage(0);
}

CBitmap& NoticeBack() {
  static CBitmap bitmap;
  // The bitmap is shared by the notice windows and loaded on first use; after a failed load the
  // next call tries again.
  if (!bitmap.m_hObject) bitmap.LoadBitmap(kNoticeBackBitmap);
  return bitmap;
}

void RegisterListDialog() {
  // The static's initialiser runs once per process, so building further dialogs does not register
  // the template again.
  static bool done = [] {
    DialogTemplate t;
    t.caption = "弹牌消息";
    t.cx = 400;
    t.cy = 300;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    t.items = {
        DialogItem("SysListView32", "", CPopMsgListDlg::IDC_LIST, 7, 7, 386, 90,
                   LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
    };
    wp::ui::RegisterDialog(nullptr, CPopMsgListDlg::IDD, t);
    return true;
  }();
  (void)done;
}

}  // namespace

// ---- the list dialog --------------------------------------------------------

CPopMsgListDlg::CPopMsgListDlg(CPopMsgManager* manager) : CDialog(IDD, nullptr), manager_(manager) {
  RegisterListDialog();
}

BOOL CPopMsgListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(IDC_LIST, this);
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // Rows 24 pixels high, through an image list of that height.
  rowHeight_.Create(1, 24, ILC_COLOR32, 0, 1);
  list_.SetImageList(&rowHeight_, LVSIL_SMALL);
  list_.InsertColumn(0, "时间", LVCFMT_LEFT, 160);
  list_.InsertColumn(1, "标题", LVCFMT_LEFT, 400);
  const auto& notices = manager_->Notices();
  // Walks backwards so that the last notice of the reply gets the top row.
  for (size_t i = notices.size(); i-- > 0;) {
    const PopNotice& n = notices[i];
    if (n.type == NOTICE_WEB) continue;
    char when[64];
    std::snprintf(when, sizeof(when), "%04d %02d %02d %02d:%02d:%02d", n.year, n.month, n.day, n.hour, n.minute,
                  n.second);
    int row = list_.InsertItem(list_.GetItemCount(), when);
    list_.SetItemText(row, 1, n.title.c_str());
    // Rows and notices do not match by number, since the order is reversed and web notices are
    // left out, so each row carries its index. With notices 0 and 2 plain and 1 a web notice, row
    // 0 holds 2 and row 1 holds 0.
    list_.SetItemData(row, DWORD_PTR(i));
  }
  // In dialog units, like the template: the list ends at 7 + 90 = 97, and the browser starts below
  // it at 100.
  CRect dialogUnits(7, 100, 393, 293);
  MapDialogRect(&dialogUnits);
  browser_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, dialogUnits, this, IDC_BROWSER);
  return TRUE;
}

void CPopMsgListDlg::SelectNotice(uint32_t id) {
  const auto& notices = manager_->Notices();
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    size_t index = size_t(list_.GetItemData(row));
    if (index < notices.size() && notices[index].id == id) {
      // Setting the state raises LVN_ITEMCHANGED, and OnNotify then marks the notice read and
      // loads its page. A row that is already selected makes no such change, so its page is not
      // loaded again.
      list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      list_.EnsureVisible(row, FALSE);
      return;
    }
  }
}

BOOL CPopMsgListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->idFrom == IDC_LIST && hdr->code == LVN_ITEMCHANGED) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
    // The notification also comes for focus changes and for the row losing the selection; only the
    // step from unselected to selected opens a notice.
    if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
      size_t index = size_t(list_.GetItemData(change->iItem));
      const auto& notices = manager_->Notices();
      if (index < notices.size()) {
        manager_->MarkRead(notices[index].id);
        browser_.Navigate(manager_->NoticeAddress(notices[index].id).c_str(), nullptr, nullptr, nullptr, nullptr);
      }
    }
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

// ---- one notice window ------------------------------------------------------

BOOL CPopMsgWnd::CreateAndShow(CWnd* owner, const std::vector<POINT>& taken) {
  CRect frame(0, 0, 800, 600);
  if (owner) owner->GetWindowRect(&frame);
  // The position is kept in position_ because ShowReply passes it on as taken when it places the
  // next window.
  position_ = PlaceNoticeWindow(frame, 249, 166, taken);
  LPCSTR cls = AfxRegisterWndClass(0);
  if (!CreateEx(0, cls, "", WS_POPUP, position_.x, position_.y, 249, 166, owner ? owner->m_hWnd : 0, 0)) {
    return FALSE;
  }
  SetWindowPos(nullptr, position_.x, position_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

void CPopMsgWnd::Paint() {
  CPaintDC dc(this);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(250, 236, 200));
  CFont* old = dc.SelectObject(&titleFont_);
  CRect title(17, 17, 243, 51);
  dc.DrawText(notice_.title.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc.SelectObject(&contentFont_);
  dc.SetTextColor(RGB(224, 228, 236));
  CRect content(17, 51, 243, 128);
  dc.DrawText(notice_.content.c_str(), -1, &content, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The DC gets its former font back, so that neither member font is still selected when the DC is
  // released.
  dc.SelectObject(old);
}

LRESULT CPopMsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LOGFONT title = SongFontRecord(-14, GB2312_CHARSET, DEFAULT_QUALITY);
      title.lfWeight = FW_BOLD;
      titleFont_.CreateFontIndirect(&title);
      LOGFONT content = SongFontRecord(-12, GB2312_CHARSET, DEFAULT_QUALITY);
      content.lfWeight = FW_BOLD;
      contentFont_.CreateFontIndirect(&content);
      NoticeBack();
      SetTimer(kLifeTimer, kLifeMs, nullptr);
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_ERASEBKGND: {
      CDC* dc = CDC::FromHandle(HDC(wParam));
      CDC memory;
      if (dc && NoticeBack().m_hObject && memory.CreateCompatibleDC(dc)) {
        CBitmap* old = memory.SelectObject(&NoticeBack());
        dc->BitBlt(0, 0, 249, 166, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
      }
      // Answers 1 even without a bitmap, which tells Windows that no further erasing is needed.
      return 1;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      if (wParam == kLifeTimer) {
        // Running out of time does not mark the notice read, unlike a click.
        DestroyWindow();
        return 0;
      }
      break;
    case WM_LBUTTONUP: {
      // The window goes first; the manager outlives it.
      CPopMsgManager* manager = manager_;
      // DestroyWindow ends in PostNcDestroy, which deletes this object, so whatever is needed
      // afterwards is copied to locals first.
      const uint32_t id = notice_.id;
      const int32_t type = notice_.type;
      DestroyWindow();
      manager->OpenNotice(id, type);
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The last call a window gets: it leaves the manager's list and frees itself. Nobody else may
// delete a window that was created, or use its pointer after DestroyWindow.
void CPopMsgWnd::PostNcDestroy() {
  if (manager_) manager_->Forget(this);
  delete this;
}

// ---- the manager ------------------------------------------------------------

class CPopMsgManager::CReplyWindow : public CWnd {
 public:
  explicit CReplyWindow(CPopMsgManager* owner) : owner_(owner) {
    CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, 0, 0);
  }
  ~CReplyWindow() override {
    if (m_hWnd) DestroyWindow();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTICE_REPLY) {
      // Takes over the string that Fetch allocated, so it is freed even if ShowReply throws.
      std::unique_ptr<std::string> reply(reinterpret_cast<std::string*>(lParam));
      owner_->ShowReply(*reply);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CPopMsgManager* owner_;
};

CPopMsgManager::CPopMsgManager(CWnd* mainFrame, const std::string& programFolder, QueryProvider query)
    : frame_(mainFrame), query_(std::move(query)) {
  read_.Load(programFolder + "idread.dat");
}

CPopMsgManager::~CPopMsgManager() {
  // The thread is joined first, so that it cannot post to the receiver while the manager is being
  // taken apart. The notice windows follow while windows_ still exists, because each calls Forget
  // on its way out.
  if (thread_) {
    thread_->StopAndJoin();
    delete thread_;
  }
  CloseWindows();
  if (list_ && list_->m_hWnd) list_->DestroyWindow();
}

void CPopMsgManager::CloseWindows() {
  // Each window forgets itself as it goes, so the list is taken first.
  std::vector<CPopMsgWnd*> windows;
  windows.swap(windows_);
  for (CPopMsgWnd* w : windows) w->DestroyWindow();
}

// The top bit is dropped, the remainder of 45 gives 0 to 44, and 15 is added: 100 gives 10 + 15 =
// 25, so 25000 ms. The preset gives 28 + 15, so 43000 ms.
DWORD CPopMsgManager::StartDelayMs(uint32_t random) { return ((random & 0x7FFFFFFFu) % 45 + 15) * 1000; }

BOOL CPopMsgManager::Start() {
  // thread_ stays set after the thread has finished, so a manager fetches at most once; only a
  // failed CreateThread allows another try.
  if (thread_) return FALSE;
  receiver_ = std::make_unique<CReplyWindow>(this);
  uint32_t random = kDelayPreset;
  quill::RandomBytes(&random, sizeof(random));
  // Built here, so query_ runs on the caller's thread and the worker gets a finished string.
  const std::string address =
      WebServiceBase() + "/krvfree/index.php?action=popmsg" + (query_ ? query_() : std::string());
  thread_ = new CPopMsgManagerThread(receiver_->m_hWnd, address, StartDelayMs(random));
  // Without this the thread object would delete itself at its end, and the destructor would join
  // and delete a dangling pointer.
  thread_->m_bAutoDelete = FALSE;
  if (!thread_->CreateThread()) {
    delete thread_;
    thread_ = nullptr;
    return FALSE;
  }
  return TRUE;
}

std::string CPopMsgManager::NoticeAddress(uint32_t id) const {
  char path[96];
  std::snprintf(path, sizeof(path), "/krvfree/index.php?action=popmsg&msgid=%u", id);
  return WebServiceBase() + path + (query_ ? query_() : std::string());
}

void CPopMsgManager::ShowReply(const std::string& reply) {
  notices_ = ParseNoticeReply(reply);
  for (size_t index : ChooseNoticesToShow(notices_, read_, wp::MarketNow())) {
    // Collected anew for each notice, because the window made in the previous round now occupies a
    // place too: the third window is placed around two.
    std::vector<POINT> taken;
    for (CPopMsgWnd* w : windows_) taken.push_back(w->Position());
    auto* window = new CPopMsgWnd(this, notices_[index]);
    if (window->CreateAndShow(frame_, taken)) {
      windows_.push_back(window);
    } else {
      delete window;
    }
  }
}

void CPopMsgManager::Forget(CPopMsgWnd* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (*it == window) {
      windows_.erase(it);
      return;
    }
  }
}

void CPopMsgManager::OpenNotice(uint32_t id, int32_t type) {
  MarkRead(id);
  if (type == NOTICE_WEB) {
    if (CWebPageDlg* dlg = CWebPageDlg::CreatePopup(frame_, 600, 400, nullptr)) dlg->Navigate(NoticeAddress(id), TRUE);
    return;
  }
  // Built on first need and then kept, as OK and Cancel only hide it. If creation fails the
  // pointer is cleared, so the next click tries again.
  if (!list_) {
    list_ = std::make_unique<CPopMsgListDlg>(this);
    if (!list_->Create(CPopMsgListDlg::IDD, frame_)) {
      list_.reset();
      return;
    }
  }
  list_->ShowWindow(SW_SHOW);
  list_->SelectNotice(id);
}

// ---- the thread -------------------------------------------------------------

CPopMsgManagerThread::CPopMsgManagerThread(HWND receiver, std::string address, DWORD delayMs)
    : receiver_(receiver), address_(std::move(address)), delayMs_(delayMs) {}

BOOL CPopMsgManagerThread::InitInstance() {
  t_thread = this;
  // Without a window the timer belongs to this thread, and the system picks its id, which
  // OnDelayOver receives. Returning TRUE lets the message loop run, and the timer needs that loop
  // to fire.
  SetTimer(0, 0, delayMs_, &OnDelayOver);
  return TRUE;
}

void CPopMsgManagerThread::Fetch() {
  // No connection, no reply or an error: no notices, and nothing said.
  auto* reply = new std::string;
  wp::ReadUrl(address_, CPopMsgManager::kMaxReply, *reply);
  // A posted string belongs to the receiver, even an empty one; if posting fails it is still ours
  // and is freed here.
  if (!PostMessage(receiver_, WM_NOTICE_REPLY, 0, LPARAM(reply))) delete reply;
}
