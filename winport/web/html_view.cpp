/*
 * Hosts a browser control as a child of the view and passes navigation calls to it. OnCreate must
 * succeed before the browser has a window. Its events come back through OnNotify, which calls the
 * matching virtual handler.
 */
#include "html_view.h"

IMPLEMENT_DYNAMIC(CHtmlView, CView)

CHtmlView::CHtmlView() = default;
CHtmlView::~CHtmlView() = default;

int CHtmlView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  if (!browser_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, kBrowserId)) return -1;
  return 0;
}

void CHtmlView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  // Until OnCreate has made the browser there is nothing to move; OnCreate takes the client
  // rectangle itself.
  if (browser_.m_hWnd) browser_.MoveWindow(0, 0, cx, cy);
}

void CHtmlView::OnSetFocus(CWnd* old) {
  // Keys belong to the page.
  if (browser_.m_hWnd) {
    browser_.SetFocus();
    return;
  }
  CView::OnSetFocus(old);
}

BOOL CHtmlView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* e = reinterpret_cast<NMWEBBROWSER*>(lParam);
  if (!e || e->hdr.hwndFrom != browser_.m_hWnd) return CView::OnNotify(wParam, lParam, result);
  const char* url = e->url ? e->url : "";
  switch (e->hdr.code) {
    // The handler writes into the sender's own structure, so a TRUE stored there is seen once the
    // notification returns.
    case WBN_BEFORENAVIGATE2: OnBeforeNavigate2(url, &e->cancel); break;
    case WBN_NAVIGATECOMPLETE2: OnNavigateComplete2(url); break;
    case WBN_DOCUMENTCOMPLETE: OnDocumentComplete(url, e->ok); break;
    case WBN_TITLECHANGE: OnTitleChange(e->title ? e->title : ""); break;
    default: break;
  }
  *result = 0;
  return TRUE;
}

void CHtmlView::Navigate(const char* url, DWORD, const char*, const char*, const void*, DWORD) {
  browser_.Navigate(url, nullptr, nullptr, nullptr, nullptr);
}

void CHtmlView::Refresh() { browser_.Refresh(); }

CString CHtmlView::GetLocationURL() const { return browser_.GetLocationURL(); }
CString CHtmlView::GetLocationName() const { return browser_.GetLocationName(); }
