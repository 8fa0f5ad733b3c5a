/*
 * Shows one line of text in a small popup sized around it and painted on the system's tooltip
 * colour. CreatePopup makes an empty window, SetText stores the line and fits the window to it,
 * and OnPaint draws whatever text_ holds at that time. Text set before the window exists is kept
 * but not measured, so SetText has to follow CreatePopup for the size to match. Measuring and
 * painting both take their font from CreateMessageFont, which keeps the two in agreement.
 */
#include "info_wnd.h"

#include "dc.h"
#include "ui_resource.h"
#include "updater_resource_ids.h"

IMPLEMENT_DYNCREATE(CInfoWnd, CMiniFrameWnd)

namespace {

// The system's message font, read each time it is used; the caller deletes it.
HFONT CreateMessageFont() {
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return ::CreateFontIndirect(&metrics.lfMessageFont);
}

}  // namespace

CInfoWnd::CInfoWnd() {
  if (IUIResource* resources = GetUIResource())
    resources->GetString(text_, AfxGetInstanceHandle(), IDS_WAIT_FOR_SERVER);
}

BOOL CInfoWnd::CreatePopup(HWND owner) {
  if (!CWnd::CreateEx(0, nullptr, "", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), CWnd::FromHandle(owner), 0))
    return FALSE;
  CenterWindow();
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

void CInfoWnd::SetText(const char* text) {
  text_ = text ? text : "";
  if (!m_hWnd) return;
  HFONT font = CreateMessageFont();
  CSize textSize, digits;
  {
    // The inner block ends the DC's life before the font is deleted below; GDI does not delete a
    // font that is still selected.
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(font);
    textSize = dc.GetTextExtent(text_.c_str(), int(text_.size()));
    digits = dc.GetTextExtent("123456", 6);
    dc.SelectObject(old);
  }
  CRect r;
  GetWindowRect(&r);
  // About the centre: each side moves by half the difference, rounded
  // toward zero.
  int dx = (textSize.cx + 2 * digits.cx - r.Width()) / 2;
  // With text 100 by 16 and six digits 42 wide, the target is 184 by 48; a window of 84 by 28 gets
  // dx 50 and dy 10. Negative values shrink it.
  int dy = (3 * textSize.cy - r.Height()) / 2;
  r.InflateRect(dx, dy);
  MoveWindow(&r, TRUE);
  Invalidate();
  if (font) ::DeleteObject(font);
}

BOOL CInfoWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CMiniFrameWnd::PreCreateWindow(cs)) return FALSE;
  // Shown and clicked, it stays inactive on every platform.
  cs.dwExStyle |= WS_EX_NOACTIVATE;
  return TRUE;
}

BOOL CInfoWnd::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_INFOBK));
  // TRUE tells Windows the background is done, so no class brush is painted over it.
  return TRUE;
}

void CInfoWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  HFONT font = CreateMessageFont();
  HGDIOBJ old = dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text_.c_str(), int(text_.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(old);
  if (font) ::DeleteObject(font);
}

int CInfoWnd::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
