/*
 * Shows one of two titles above a plain horizontal axis, with a strip of two tabs on top. A tab
 * change arrives as a notification from the strip, is stored in mode_ and takes effect at the
 * repaint it asks for.
 */
#include "market_bargain_wnd.h"

#include "back_buffer_dc.h"
#include "commctrl.h"
#include "dc.h"
#include "profile.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

}  // namespace

CMarketBargainWnd::CMarketBargainWnd() {
  titleFont_.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
}

int CMarketBargainWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CBaseWnd::OnCreate(cs) == -1) return -1;
  // The strip is not resized anywhere here, so its fixed width has to cover any client width. The
  // order of the tabs below sets the meaning of mode_.
  strip_.CreateChild(RECT{0, 0, 3000, 19}, this, kStripId, TRUE);
  strip_.AddTab("抄底风向标");
  strip_.AddTab("趋势风向标");
  return 0;
}

BOOL CMarketBargainWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == kStripId && header->code == UINT(TCN_SELCHANGE)) {
    mode_ = strip_.GetCurSel();
    // Any other selection, such as -1 for none, puts both mode_ and the strip back on the first
    // tab.
    if (mode_ != 0 && mode_ != 1) {
      mode_ = 0;
      strip_.SetCurSel(0);
    }
    Invalidate(FALSE);
    return TRUE;
  }
  return CBaseWnd::OnNotify(wParam, lParam, result);
}

void CMarketBargainWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  RECT strip{};
  // Until the strip is a window its rectangle stays zero and the content takes the whole client.
  if (::IsWindow(strip_.m_hWnd)) strip_.GetClientRect(&strip);
  RECT r{client.left, client.top + strip.bottom, client.right, client.bottom};
  dc->FillSolidRect(&client, Colour(15));
  if (r.bottom <= r.top) return;
  if (mode_ != 0) mode_ = 1;
  const char* title = mode_ == 0 ? "大盘抄底风向标(％)" : "大盘趋势风向标(％)";
  CFont* oldFont = dc->SelectObject(&titleFont_);
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(Colour(15));
  dc->SetTextColor(Colour(25));
  const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_TOP);
  dc->TextOut(r.right - 8, r.top + 4, title, -1);
  dc->SetTextAlign(oldAlign);
  dc->SelectObject(oldFont);
  // The two margins of 60 cancel out, leaving the middle: from 19 to 319 it is (79 + 259) / 2 =
  // 169.
  const int y = ((r.top + 60) + (r.bottom - 60)) / 2;
  DrawLine(dc, r.left + 8, y, r.right - 8, y, Colour(24), 1, PS_SOLID);
}
