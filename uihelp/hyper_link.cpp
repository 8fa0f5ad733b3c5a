#include "hyper_link.h"

CHyperLink::CHyperLink()
    : linkColour_(RGB(96, 170, 255)), visitedColour_(RGB(170, 130, 240)), hoverColour_(uiskin::kAccent) {}

void CHyperLink::SetURL(const CString& url) {
  url_ = url;
  if (m_hWnd && GetWindowTextLength() == 0) SetWindowText(url_);
}

void CHyperLink::SetColours(COLORREF link, COLORREF visited, COLORREF hover) {
  linkColour_ = link;
  visitedColour_ = visited;
  hoverColour_ = hover;
  if (m_hWnd) Invalidate(FALSE);
}

void CHyperLink::SetVisited(BOOL visited) {
  isVisited_ = visited;
  if (m_hWnd) Invalidate(FALSE);
}

// The window takes clicks (SS_NOTIFY), shows the address when it has no
// text, and draws with an underlined copy of its font.
void CHyperLink::Prepare() {
  ModifyStyle(0, SS_NOTIFY);
  if (GetWindowTextLength() == 0 && !url_.IsEmpty()) SetWindowText(url_);
  Underline(uiskin::ControlFont(this));
}

void CHyperLink::Underline(CFont* font) {
  LOGFONT lf{};
  if (!font || !font->GetLogFont(&lf)) return;
  lf.lfUnderline = TRUE;
  CFont made;
  if (!made.CreateFontIndirect(&lf)) return;
  // The copy in use is let go only once the window holds the new one.
  HGDIOBJ previous = underlined_.Detach();
  underlined_.Attach(made.Detach());
  SetFont(&underlined_, FALSE);
  if (previous) ::DeleteObject(previous);
}

// A font given later (a dialog's, a caller's) is drawn underlined too.
void CHyperLink::OnSetFont(CFont* font, BOOL redraw) {
  CStatic::OnSetFont(font, redraw);
  if (font && font->GetSafeHandle() != underlined_.GetSafeHandle()) Underline(font);
}

void CHyperLink::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  Prepare();
}

int CHyperLink::OnCreate(LPCREATESTRUCT cs) {
  if (CStatic::OnCreate(cs) == -1) return -1;
  Prepare();
  return 0;
}

HBRUSH CHyperLink::CtlColor(CDC* dc, UINT) {
  return uiskin::TransparentText(dc, hover_.IsIn() ? hoverColour_ : isVisited_ ? visitedColour_ : linkColour_);
}

BOOL CHyperLink::OnReflectedCommand(UINT notifyCode) {
  if (notifyCode != STN_CLICKED) return FALSE;
  GotoURL();
  return TRUE;
}

BOOL CHyperLink::GotoURL() {
  CString target = url_.IsEmpty() ? GetWindowTextString() : url_;
  if (target.IsEmpty() || !OpenURL(target)) return FALSE;
  SetVisited(TRUE);
  return TRUE;
}

BOOL CHyperLink::OpenURL(const CString& url) {
  HINSTANCE result = ::ShellExecute(0, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(result) > 32 ? TRUE : FALSE;
}

BOOL CHyperLink::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (uiskin::HandCursor(hitTest)) return TRUE;
  return CStatic::OnSetCursor(wnd, hitTest, message);
}
