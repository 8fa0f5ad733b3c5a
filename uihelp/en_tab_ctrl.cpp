/*
 * Paints the tab strip entirely by itself, using the tab control only for item positions, texts
 * and the selection. SetColors stores four colours and asks for a repaint, and OnPaint fills the
 * strip and draws each tab with them.
 */
#include "en_tab_ctrl.h"

#include "dc.h"

// The tab strip declares no record of its own: the window's is the base.
IMPLEMENT_DYNAMIC(CEnTabCtrl, CWnd)

CEnTabCtrl::CEnTabCtrl() = default;
CEnTabCtrl::~CEnTabCtrl() = default;

void CEnTabCtrl::SetColors(COLORREF back, COLORREF text, COLORREF selectedBack, COLORREF selectedText) {
  back_ = back;
  text_ = text;
  selBack_ = selectedBack;
  selText_ = selectedText;
  if (m_hWnd) Invalidate();
}

// OnPaint covers the whole client area, so erasing first would only add flicker.
BOOL CEnTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CEnTabCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, back_);
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  dc.SetBkMode(TRANSPARENT);
  int current = GetCurSel();
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect r;
    if (!GetItemRect(i, &r)) continue;
    // Zeroed, so a tab whose text cannot be read is drawn blank.
    char text[256] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    GetItem(i, &item);
    bool selected = i == current;
    dc.FillSolidRect(&r, selected ? selBack_ : back_);
    dc.Draw3dRect(&r, RGB(80, 80, 88), RGB(40, 40, 44));
    dc.SetTextColor(selected ? selText_ : text_);
    dc.DrawText(text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
  dc.SelectObject(old);
}

CEnTabCtrl& TheChildFrameTabs() {
  static CEnTabCtrl tabs;
  return tabs;
}
