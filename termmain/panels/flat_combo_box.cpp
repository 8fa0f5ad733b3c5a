/*
 * Paints a combo box flat, in one accent colour on black. OnPaint lets the control paint itself
 * and then covers the result, DrawItem paints the list rows, and OnCtlColor sets up the list
 * window. A changed selection is sent to the parent and the control is repainted. WidthToShowItems
 * repeats the insets OnPaint uses, so the two must change together.
 */
#include "flat_combo_box.h"

#include <algorithm>

#include "dc.h"
#include "song_font.h"

namespace {
// The colour request of the drop-down list (CTLCOLOR_LISTBOX).
constexpr UINT kCtlColorListBox = WM_CTLCOLORLISTBOX - WM_CTLCOLORMSGBOX;
// The text starts inside the two frames and two pixels in.
constexpr int kTextInset = 4;
}  // namespace

CFlatComboBox::CFlatComboBox() {
  const LOGFONT record = SongFontRecord(-14, GB2312_CHARSET, 0);
  font_.CreateFontIndirect(&record);
}

void CFlatComboBox::SetBorderColour(COLORREF colour) {
  accent_ = colour;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

int CFlatComboBox::WidthToShowItems() {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* oldFont = dc.SelectObject(&font_);
  int widest = 0;
  // Without a window there are no items to ask for, and the result is the fixed part alone.
  const int n = ::IsWindow(m_hWnd) ? GetCount() : 0;
  for (int i = 0; i < n; ++i) {
    CString text;
    GetLBText(i, text);
    widest = std::max(widest, int(dc.GetTextExtent(text).cx));
  }
  // The old font goes back before the DC is destroyed, so font_ is not left selected in it.
  dc.SelectObject(oldFont);
  // Two frames and two pixels in on the left, a pixel before the button and
  // the button with the two frames on the right (as OnPaint lays them).
  return widest + kTextInset + 1 + ::GetSystemMetrics(SM_CXHTHUMB) + 2;
}

void CFlatComboBox::OnPaint() {
  // The default painting also validates the window, so what follows draws over it through a plain
  // client DC instead of a second paint DC.
  Default();
  CClientDC dc(this);
  RECT client{};
  GetClientRect(&client);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  CRect frame(client);
  dc.Draw3dRect(&frame, accent_, accent_);
  frame.DeflateRect(1, 1);
  dc.Draw3dRect(&frame, accent_, accent_);
  frame.DeflateRect(1, 1);
  // In a client area 100 wide with a thumb of 17, the frame is now 2 to 98 and the button 81 to
  // 98.
  CRect button(frame.right - ::GetSystemMetrics(SM_CXHTHUMB), frame.top, frame.right, frame.bottom);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  dc.Draw3dRect(&button, face, face);
  CRect inner(button);
  inner.DeflateRect(1, 1);
  dc.Draw3dRect(&inner, face, face);
  // A disabled control skips this part and keeps the text and arrow of the default painting,
  // inside the flat frame.
  if (IsWindowEnabled()) {
    RECT text{client.left + 2, client.top + 2, button.left - 1, client.bottom - 1};
    dc.FillSolidRect(&text, RGB(0, 0, 0));
    CString caption;
    GetWindowText(caption);
    CFont* oldFont = dc.SelectObject(&font_);
    const COLORREF oldColour = dc.SetTextColor(accent_);
    text.left = client.left + kTextInset;
    dc.DrawText(caption, &text, DT_VCENTER | DT_SINGLELINE);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    CRect grown(button);
    // One pixel more on each side closes the gap to the text area and covers the inner frame line
    // beside the button.
    grown.InflateRect(1, 1);
    dc.FillSolidRect(&grown, accent_);
    const CPoint c = button.CenterPoint();
    const POINT triangle[3] = {{c.x - 3, c.y - 1}, {c.x + 3, c.y - 1}, {c.x, c.y + 2}};
    CBrush black(RGB(0, 0, 0));
    CBrush* oldBrush = dc.SelectObject(&black);
    // Without a pen the polygon gets no outline and only its inside is filled.
    CPen* oldPen = static_cast<CPen*>(dc.SelectStockObject(NULL_PEN));
    dc.Polygon(triangle, 3);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  }
  dc.SetBkMode(oldMode);
}

void CFlatComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // An item number of -1 means there is no item to draw, as when an empty list gets the focus.
  if (!item || int(item->itemID) == -1) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  if (!dc) return;
  const bool selected = item->itemState & ODS_SELECTED;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->FillSolidRect(&item->rcItem, selected ? accent_ : RGB(0, 0, 0));
  const COLORREF oldColour = dc->SetTextColor(selected ? RGB(0, 0, 0) : accent_);
  CString text;
  GetLBText(int(item->itemID), text);
  RECT r = item->rcItem;
  r.left += 2;
  dc->DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}

BOOL CFlatComboBox::OnReflectedCommand(UINT notifyCode) {
  if (notifyCode != CBN_SELCHANGE) return CComboBox::OnReflectedCommand(notifyCode);
  if (CWnd* parent = GetParent()) {
    NMHDR header{};
    header.hwndFrom = m_hWnd;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    header.code = kSelChangeCode;
    // The selection, not the control id, travels in wParam.
    parent->SendMessage(WM_NOTIFY, WPARAM(GetCurSel()), LPARAM(&header));
  }
  Invalidate(TRUE);
  return TRUE;
}

void CFlatComboBox::OnKillFocus(CWnd* next) {
  CComboBox::OnKillFocus(next);
  Invalidate(TRUE);
}

HBRUSH CFlatComboBox::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor != kCtlColorListBox || !dc) return CComboBox::OnCtlColor(dc, wnd, ctlColor);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(accent_);
  if (wnd) {
    RECT r{};
    wnd->GetClientRect(&r);
    dc->Draw3dRect(&r, accent_, accent_);
  }
  // The hollow brush leaves the list background unpainted, since DrawItem fills each row itself. A
  // stock brush needs no deleting.
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CFlatComboBox::PostNcDestroy() {
  // With m_autoDelete set, the object must come from new and must not be used once its window is
  // gone.
  if (m_autoDelete) delete this;
}
