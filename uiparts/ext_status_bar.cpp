/*
 * Keeps a row of panes, each a list of coloured text items, and paints them as one control bar.
 * SetIndicators makes the panes and must come first, SetPaneInfo then sizes a pane's item list,
 * and SetPaneItemInfo fills an item; an index the earlier calls did not make is refused. The
 * setters store values and invalidate. Pane rectangles are not kept: Layout works them out from
 * the widths and the client size when painting, GetPaneRect or an item change needs them.
 */
#include "ext_status_bar.h"

#include <algorithm>

#include "dc.h"

namespace {

CFont* GuiFont() { return CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

}  // namespace

IMPLEMENT_DYNAMIC(CExtStatusBar, CControlBar)

CExtStatusBar::CExtStatusBar() { borders_ = CRect(1, 2, 1, 1); }
CExtStatusBar::~CExtStatusBar() = default;

BOOL CExtStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id, ""); }

BOOL CExtStatusBar::SetIndicators(const UINT* ids, int count) {
  if (!ids || count <= 0) return FALSE;
  // The panes are rebuilt, so texts, colours, styles and widths set before are lost and have to be
  // set again.
  panes_.assign(size_t(count), Pane{});
  for (int i = 0; i < count; ++i) panes_[size_t(i)].id = ids[i];
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CExtStatusBar::SetPaneInfo(int pane, int items, UINT style, const UINT* bitmapIds, int width, BOOL last) {
  if (pane < 0 || pane >= GetCount() || items <= 0) return FALSE;
  Pane& p = panes_[size_t(pane)];
  // Items that survive the resize keep their text and colour; added ones start empty in the
  // default colour.
  p.items.resize(size_t(items));
  for (int i = 0; i < items; ++i) p.items[size_t(i)].bitmap = bitmapIds ? bitmapIds[i] : 0;
  p.style = style;
  p.width = std::max(width, 0);
  p.last = last != FALSE;
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CExtStatusBar::SetPaneItemInfo(int pane, int item, const char* text, COLORREF color) {
  if (pane < 0 || pane >= GetCount()) return FALSE;
  Pane& p = panes_[size_t(pane)];
  if (item < 0 || item >= int(p.items.size())) return FALSE;
  Item& it = p.items[size_t(item)];
  const char* shown = text ? text : "";
  if (it.text == shown && it.color == color) return TRUE;
  it.text = shown;
  it.color = color;
  // Only the pane of a changed item is painted again, with the next frame:
  // the ticker sets its items at every push of an index.
  if (m_hWnd) {
    // A pane's width does not depend on its texts, so no neighbour moves and this one rectangle is
    // enough.
    const CRect r = RectAt(Layout(), pane);
    InvalidateRect(&r, FALSE);
  }
  return TRUE;
}

CString CExtStatusBar::GetPaneItemText(int pane, int item) const {
  if (pane < 0 || pane >= GetCount() || item < 0 || item >= int(panes_[size_t(pane)].items.size())) return CString();
  return CString(panes_[size_t(pane)].items[size_t(item)].text.c_str());
}

COLORREF CExtStatusBar::GetPaneItemColor(int pane, int item) const {
  if (pane < 0 || pane >= GetCount() || item < 0 || item >= int(panes_[size_t(pane)].items.size())) return CLR_INVALID;
  COLORREF c = panes_[size_t(pane)].items[size_t(item)].color;
  // CLR_DEFAULT is stored as it is and resolved on reading and painting, so such items follow a
  // later SetTextColor.
  return c == CLR_DEFAULT ? text_ : c;
}

std::vector<CRect> CExtStatusBar::Layout() const {
  std::vector<CRect> rects(panes_.size());
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  int x = client.left + borders_.left;
  for (size_t i = 0; i < panes_.size(); ++i) {
    int w = panes_[i].width;
    // In a client 800 wide with a first pane of 100, the last pane starts at 102 and gets
    // max(width, 800 - 1 - 102) = 697 pixels, ending at 799.
    if (panes_[i].last) w = std::max(w, int(client.right - borders_.right - x));
    rects[i] = CRect(x, client.top + borders_.top, x + w, client.bottom - borders_.bottom);
    x += w + 1;
  }
  return rects;
}

BOOL CExtStatusBar::GetPaneRect(int pane, LPRECT rect) const {
  if (!rect || pane < 0 || pane >= GetCount()) return FALSE;
  *rect = RectAt(Layout(), pane);
  return TRUE;
}

void CExtStatusBar::SetTextColor(COLORREF color) {
  text_ = color;
  if (m_hWnd) Invalidate();
}

void CExtStatusBar::SetBkColor(COLORREF color) {
  back_ = color;
  if (m_hWnd) Invalidate();
}

CSize CExtStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  int h = 20;
  if (m_hWnd)
    if (CDC* dc = GetDC()) {
      CFont* old = dc->SelectObject(GuiFont());
      TEXTMETRIC tm{};
      // A font 13 high gives 19, and the borders of 2 and 1 below make it 22.
      if (dc->GetTextMetrics(&tm)) h = tm.tmHeight + 6;
      dc->SelectObject(old);
      ReleaseDC(dc);
    }
  h += borders_.top + borders_.bottom;
  return horz ? CSize(stretch ? 32767 : 0, h) : CSize(h, stretch ? 32767 : 0);
}

void CExtStatusBar::DrawBackground(CDC* dc, const CRect& rect) { dc->FillSolidRect(&rect, back_); }

void CExtStatusBar::OnPaint() {
  CPaintDC dc(this);
  CFont* old = PrepareItemsPaint(&dc);
  std::vector<CRect> rects = Layout();
  for (size_t i = 0; i < panes_.size(); ++i) {
    const Pane& p = panes_[i];
    CRect r = rects[i];
    if (!dc.RectVisible(&r)) continue;
    if (p.style & EXTPANE_SUNKEN) dc.Draw3dRect(&r, RGB(70, 70, 70), RGB(120, 120, 120));
    r.DeflateRect(4, 1);
    // Items side by side, each as wide as its text.
    std::vector<int> widths;
    int total = 0;
    for (const Item& it : p.items) {
      int w = it.text.empty() ? 0 : dc.GetTextExtent(it.text.c_str(), int(it.text.size())).cx + 6;
      widths.push_back(w);
      total += w;
    }
    // Items totalling 60 in an inner width of 100 start 20 in; when they are wider than the pane
    // the offset stays 0, so the first item remains visible.
    int x = (p.style & EXTPANE_CENTRED) ? r.left + std::max(0, int(r.Width() - total) / 2) : r.left;
    for (size_t k = 0; k < p.items.size(); ++k) {
      const Item& it = p.items[k];
      if (it.text.empty()) continue;
      CRect t(x, r.top, std::min<int>(x + widths[k], r.right), r.bottom);
      dc.SetTextColor(it.color == CLR_DEFAULT ? text_ : it.color);
      dc.DrawText(it.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      x += widths[k];
    }
  }
  dc.SelectObject(old);
}

void CExtStatusBar::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  // A new width moves the right edge of the last pane and the items centred in it.
  Invalidate();
}
