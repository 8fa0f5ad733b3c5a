/*
 * Lays out, paints and hit-tests a strip of column titles and turns clicks into a sort column and
 * direction. CalcLayout is the one source of the rectangles: SetColumns, resizing and painting
 * refill rects_ through it, and mouse moves test against them to set hot_. A click acts on hot_,
 * flips or moves the sort state, and then tells the parent synchronously, so the parent can read
 * the new state back while it handles the message.
 */
#include "rank_header_wnd.h"

#include "app_fonts.h"
#include "dc.h"
#include "profile.h"

namespace {

COLORREF Colour(int index) { return AfxGetProfile().GetColor(index); }

// The split at 128 keeps results inside a byte: 128 becomes 188 and 129 becomes 69, while 0 gives
// 60 and 255 gives 195.
int Lit(int channel) { return channel <= 128 ? channel + 60 : channel - 60; }

}  // namespace

COLORREF RankHoverColour(COLORREF c) { return RGB(Lit(GetRValue(c)), Lit(GetGValue(c)), Lit(GetBValue(c))); }

void CHeaderWnd::SetColumns(const std::vector<RankColumn>& columns, int sortColumn) {
  columns_ = columns;
  // An index outside the columns becomes -1, unsorted; the direction is left as it was.
  sortColumn_ = sortColumn >= 0 && sortColumn < int(columns_.size()) ? sortColumn : -1;
  hot_ = -1;
  Relayout();
  Repaint();
}

int CHeaderWnd::GetSortKind() const { return sortColumn_ >= 0 ? columns_[size_t(sortColumn_)].kind : -1; }

void CHeaderWnd::CalcLayout(const RECT& r, CRectArray& out) {
  out.RemoveAll();
  const int n = int(columns_.size());
  if (n == 0) return;
  const int w = r.right - r.left;
  double sum = 0;
  for (const RankColumn& c : columns_) sum += c.weight;
  int x = r.left;
  for (int i = 0; i < n; ++i) {
    const int width = sum >= 0.00001 ? int(w * double(columns_[size_t(i)].weight) / sum) : w / n;
    // Truncated widths leave pixels over, and the last column takes them: three equal weights in
    // 100 pixels give 33, 33 and 34.
    const int right = i + 1 == n ? r.right : x + width;
    out.Add(RECT{x, r.top, right, r.bottom});
    x = right;
  }
}

void CHeaderWnd::Relayout() {
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  GetClientRect(&client);
  CalcLayout(client, rects_);
}

void CHeaderWnd::Repaint() {
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CHeaderWnd::OnSize(UINT type, int cx, int cy) {
  CBaseWnd::OnSize(type, cx, cy);
  Relayout();
}

void CHeaderWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  CalcLayout(client, rects_);
  dc->FillSolidRect(&client, Colour(15));
  CFont* old = SelectSimSunFont(dc, 14);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_RIGHT);
  for (int i = 0; i < rects_.GetSize() && i < int(columns_.size()); ++i) {
    const RECT& c = rects_[i];
    dc->FillSolidRect(&c, i == hot_ ? RankHoverColour(Colour(15)) : Colour(15));
    dc->SetTextColor(Colour(i == sortColumn_ ? 24 : 25));
    dc->TextOut(c.right, c.top + (c.bottom - c.top - 14) / 2, columns_[size_t(i)].title);
  }
  dc->SetTextAlign(TA_LEFT);
  dc->SelectObject(old);
}

void CHeaderWnd::OnMouseMove(UINT flags, CPoint point) {
  // A leave request serves for one WM_MOUSELEAVE, so it is made again only after OnMouseLeave has
  // cleared the flag.
  if (!tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    tracking_ = ::TrackMouseEvent(&track) ? TRUE : FALSE;
  }
  int hot = -1;
  for (int i = 0; i < rects_.GetSize() && hot < 0; ++i) {
    const RECT& c = rects_[i];
    if (point.x >= c.left && point.x < c.right && point.y >= c.top && point.y < c.bottom) hot = i;
  }
  if (hot != hot_) {
    hot_ = hot;
    Repaint();
  }
  CBaseWnd::OnMouseMove(flags, point);
}

void CHeaderWnd::OnMouseLeave() {
  tracking_ = FALSE;
  if (hot_ != -1) {
    hot_ = -1;
    Repaint();
  }
}

void CHeaderWnd::OnLButtonUp(UINT flags, CPoint point) {
  CBaseWnd::OnLButtonUp(flags, point);
  if (hot_ < 0 || hot_ >= int(columns_.size()) || !columns_[size_t(hot_)].sortable) return;
  // Moving to another column keeps the present direction; only a click on the sort column itself
  // flips it.
  if (hot_ == sortColumn_) direction_ = direction_ ? 0 : 1;
  else sortColumn_ = hot_;
  Repaint();
  if (CWnd* parent = GetParent())
    parent->SendMessage(kSortChanged, WPARAM(GetDlgCtrlID()), MAKELPARAM(WORD(sortColumn_), WORD(direction_)));
}
