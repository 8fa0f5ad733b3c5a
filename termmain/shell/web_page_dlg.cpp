/*
 * Shows a web page in a modeless dialog that sizes itself by the page's options and reacts to the
 * browser's notifications. CreatePopup makes the window and fills the caller's slot; Navigate may
 * fetch the start of the page for its options before the browser loads it. Closing by the page, by
 * cancel or by WM_CLOSE ends in DestroyWindow, after which PostNcDestroy deletes the object and
 * the destructor clears the slot. A navigation to the hand-over address is cancelled and turned
 * into an account change, an updater start and a close.
 */
#include "web_page_dlg.h"

#include <cstdlib>
#include <cstring>

#include "internet.h"
#include "updater_launch.h"
#include "user_account.h"
#include "web_query.h"

namespace {

// The fallback stands only for a missing key; a key with no number after it gives 0, as atol does.
long NumberAfter(const std::string& text, const char* key, long fallback) {
  size_t at = text.find(key);
  if (at == std::string::npos) return fallback;
  return std::atol(text.c_str() + at + std::strlen(key));
}

}  // namespace

WebPageOptions ParseWebPageOptions(const std::string& firstBytes) {
  WebPageOptions o;
  o.width = NumberAfter(firstBytes, "width=", 0);
  o.height = NumberAfter(firstBytes, "height=", 0);
  o.notitle = NumberAfter(firstBytes, "notitle=", -1);
  return o;
}

std::string PersonIdOfHandOver(const std::string& address) {
  size_t at = address.find("personid=");
  if (at == std::string::npos) return "";
  // 9 is the length of "personid=".
  at += 9;
  size_t end = address.find('&', at);
  return address.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void RegisterWebPageDialog() {
  // The static initialiser runs once, so later calls register nothing again.
  static bool done = [] {
    DialogTemplate t;
    t.caption = "Dialog";
    t.cx = 320;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    wp::ui::RegisterDialog(nullptr, CWebPageDlg::IDD, t);
    return true;
  }();
  (void)done;
}

CWebPageDlg* CWebPageDlg::CreatePopup(CWnd* parent, int width, int height, CWebPageDlg** slot) {
  RegisterWebPageDialog();
  auto* dlg = new CWebPageDlg;
  dlg->slot_ = slot;
  // The slot is filled before Create, so code that runs during creation already finds the dialog
  // there.
  if (slot) *slot = dlg;
  if (!dlg->Create(IDD, parent)) {
    if (slot) *slot = nullptr;
    dlg->slot_ = nullptr;
    delete dlg;
    return nullptr;
  }
  if (width > 0 && height > 0) {
    // notitle keeps its default of -1 here, so only the size changes and the caption stays as it
    // is.
    WebPageOptions size;
    size.width = width;
    size.height = height;
    dlg->ApplyOptions(size);
    dlg->CenterWindow(parent);
  }
  return dlg;
}

CWebPageDlg::~CWebPageDlg() {
  // The comparison keeps a newer dialog that has since been put in the same slot from being wiped
  // out.
  if (slot_ && *slot_ == this) *slot_ = nullptr;
}

BOOL CWebPageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  browser_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, IDC_BROWSER);
  return TRUE;
}

void CWebPageDlg::FitBrowser() {
  // Size messages can arrive during creation, before OnInitDialog has made the browser.
  if (!browser_.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  browser_.MoveWindow(&client);
}

void CWebPageDlg::ApplyOptions(const WebPageOptions& o) {
  const DWORD style = GetStyle();
  // WS_CAPTION is made of two style bits, one of them shared with a plain border, so the whole
  // mask is compared. With notitle at -1 neither branch runs.
  if (o.notitle > 0 && (style & WS_CAPTION) == WS_CAPTION) {
    ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_THICKFRAME, SWP_FRAMECHANGED);
  } else if (o.notitle == 0 && (style & WS_CAPTION) != WS_CAPTION) {
    ModifyStyle(0, WS_CAPTION | WS_SYSMENU, SWP_FRAMECHANGED);
  }
  if (o.width != 0 && o.height != 0) {
    // The window around a client area of that size, keeping its centre.
    CRect window;
    GetWindowRect(&window);
    CRect wanted(0, 0, o.width, o.height);
    // The frame's size depends on the style, so this must follow the caption change above.
    CalcWindowRect(&wanted);
    // A 400x300 window at (100, 100) has its centre at (300, 250); if 520x340 is wanted, it moves
    // to (40, 80).
    const int cx = window.left + window.Width() / 2, cy = window.top + window.Height() / 2;
    MoveWindow(cx - wanted.Width() / 2, cy - wanted.Height() / 2, wanted.Width(), wanted.Height(), TRUE);
  }
  // Needed even without a new size, since adding or removing the caption changes the client area.
  FitBrowser();
}

void CWebPageDlg::Navigate(const std::string& address, BOOL readOptions) {
  // This is a request separate from the browser's own, so a page opened this way is fetched twice.
  if (readOptions) {
    std::string first;
    // A page that cannot be read for its options is still shown.
    if (wp::ReadUrl(address, 1024, first)) ApplyOptions(ParseWebPageOptions(first));
  }
  browser_.Navigate(address.c_str(), nullptr, nullptr, nullptr, nullptr);
  ShowWindow(SW_SHOWNORMAL);
}

BOOL CWebPageDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* e = reinterpret_cast<NMWEBBROWSER*>(lParam);
  if (!e || e->hdr.idFrom != IDC_BROWSER) return CDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  switch (e->hdr.code) {
    case WBN_TITLECHANGE:
      if (e->title) SetWindowText(e->title);
      return TRUE;
    case WBN_WINDOWCLOSING:
      // The browser's own close is cancelled and the dialog's is posted, so the browser is not
      // destroyed inside its own notification.
      e->cancel = TRUE;
      PostMessage(WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WBN_NEWWINDOW2: {
      // The popup gets no slot; it deletes itself when it closes.
      CWebPageDlg* popup = CreatePopup(this, 0, 0, nullptr);
      if (popup && e->ppDisp) {
        *e->ppDisp = popup->Browser().GetApplication();
        popup->ShowWindow(SW_SHOWNORMAL);
      } else {
        e->cancel = TRUE;
      }
      return TRUE;
    }
    case WBN_BEFORENAVIGATE2: {
      const std::string target = e->url ? e->url : "";
      const std::string handOver = UpdateHandOverAddress();
      // The address must start with the hand-over address. An empty one would match every target,
      // so it is ruled out first.
      if (handOver.empty() || target.rfind(handOver, 0) != 0) return TRUE;
      e->cancel = TRUE;
      PostMessage(WM_CLOSE);
      // The account becomes the person id with no password of the page's;
      // the page's address never carries one.
      const std::string person = PersonIdOfHandOver(target);
      // Set before the updater starts, so that the starter already finds the new person id in the
      // account.
      GetUserAccountStore().GetAccount().Set(CUserAccount::kUserId, person.c_str(), "", 0, 0);
      StartUpdater(TRUE, FALSE);
      return TRUE;
    }
    default:
      return TRUE;
  }
}

LRESULT CWebPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    // The base class handles the new size first, then the browser is fitted to it.
    LRESULT r = CDialog::WindowProc(message, wParam, lParam);
    FitBrowser();
    return r;
  }
  if (message == WM_CLOSE) {
    DestroyWindow();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// A modeless dialog has to be destroyed; the base class version would only end a modal loop and
// leave the window hidden.
void CWebPageDlg::OnCancel() { DestroyWindow(); }

void CWebPageDlg::PostNcDestroy() {
  CDialog::PostNcDestroy();
  // This is the last call the window makes on the object, and it relies on the dialog having been
  // made with new.
  delete this;
}
