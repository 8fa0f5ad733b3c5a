/*
 * Shows the titles of a run of mine records in a small window and opens or moves the dialog for a
 * clicked one. SelectMine chooses the run, and CalcTipSize must follow it, because it measures the
 * titles and sets the row height that drawing and mouse hits share. Mouse moves shift the
 * highlight and ask for a leave notice, which hides the window. The dialog is owned here, and its
 * window may be closed while its object remains, so the code tests the window before each use.
 */
#include "mine_wnd.h"

#include <algorithm>
#include <string>

#include "app_fonts.h"
#include "dc.h"
#include "kline_dialogs.h"
#include "mine_index.h"
#include "profile.h"

namespace {
// Lower limit of a row; CalcTipSize raises it when a title is taller.
constexpr int kMinRowHeight = 20;
constexpr int kFontHeight = 14;

COLORREF ProfileColour(int index) { return AfxGetProfile().GetColor(index); }
}  // namespace

CMineWnd::CMineWnd(CMineIndex* index) : index_(index) {}

// The dialog's window is destroyed before its object is deleted. It may already be gone, hence the
// IsWindow test.
CMineWnd::~CMineWnd() {
  if (dialog_) {
    CWnd* wnd = dialog_->Window();
    if (wnd && ::IsWindow(wnd->GetSafeHwnd())) wnd->DestroyWindow();
    delete dialog_;
  }
}

// An index out of range leaves the previous run selected.
void CMineWnd::SelectMine(int index) {
  if (!index_ || index < 0 || index >= index_->GetRecordCount()) return;
  first_ = index;
  count_ = index_->CountSameDay(index);
}

SIZE CMineWnd::CalcTipSize() {
  // The run is tested against the record count again, since the index may have changed after
  // SelectMine; the loop below relies on it when it dereferences the records.
  if (!::IsWindow(m_hWnd) || !index_ || first_ < 0 || count_ <= 0 || first_ + count_ > index_->GetRecordCount())
    return SIZE{0, 0};
  CClientDC dc(this);
  CFont* old = SelectSimSunFont(&dc, kFontHeight);
  int widest = 0;
  rowHeight_ = kMinRowHeight;
  for (int i = 0; i < count_; ++i) {
    const std::string title = MineTitleText(*index_->GetRecord(first_ + i));
    const CSize extent = dc.GetTextExtent(title.c_str(), int(title.size()));
    widest = std::max(widest, int(extent.cx));
    rowHeight_ = std::max(rowHeight_, int(extent.cy));
  }
  dc.SelectObject(old);
  // Three rows of height 20 with a widest title of 120 pixels give 126 by 62.
  return SIZE{widest + 6, rowHeight_ * count_ + 2};
}

void CMineWnd::SetTipText(const char* text) {
  if (!text || !dialog_) return;
  CWnd* wnd = dialog_->Window();
  if (wnd && ::IsWindow(wnd->GetSafeHwnd()) && wnd->IsWindowVisible()) wnd->SetWindowText(text);
}

void CMineWnd::Draw(CDC* dc) {
  RECT client{};
  GetClientRect(&client);
  const COLORREF frame = ProfileColour(25);
  dc->Draw3dRect(&client, frame, frame);
  for (int row = 0; row < count_; ++row) DrawRow(dc, row);
}

void CMineWnd::DrawRow(CDC* dc, int row) {
  // A negative row is dropped here, such as the old row -1 that the first mouse move asks to
  // redraw.
  if (row < 0 || !index_ || first_ + row >= index_->GetRecordCount()) return;
  RECT client{};
  GetClientRect(&client);
  // Rows start one pixel inside the frame: with height 20, row 2 covers y from 41 up to 61.
  const RECT line{client.left + 1, row * rowHeight_ + 1, client.right - 1, row * rowHeight_ + rowHeight_ + 1};
  dc->FillSolidRect(&line, ProfileColour(15));
  dc->SetBkColor(ProfileColour(15));
  // The row under the mouse gets colour 24, the others 20.
  dc->SetTextColor(ProfileColour(row == hoverRow_ ? 24 : 20));
  CFont* old = SelectSimSunFont(dc, kFontHeight);
  const std::string title = MineTitleText(*index_->GetRecord(first_ + row));
  dc->TextOut(line.left + 2, line.top, title.c_str(), int(title.size()));
  dc->SelectObject(old);
}

void CMineWnd::RedrawRow(int row) {
  if (!::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  DrawRow(&dc, row);
}

// The system sends the leave notice once per request, so tracking_ stays set until OnMouseLeave
// clears it. It holds the call's result, so a refused request is tried again on the next move.
void CMineWnd::TrackLeave() {
  if (tracking_ || !::IsWindow(m_hWnd)) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  tracking_ = ::_TrackMouseEvent(&track);
}

void CMineWnd::OnMouseMove(UINT flags, CPoint point) {
  TrackLeave();
  // The limit of 1 keeps the division from failing on a zero height. At height 20, y = 45 is row
  // 2.
  const int row = point.y / std::max(rowHeight_, 1);
  if (row != hoverRow_) {
    const int old = hoverRow_;
    // Set before the redraws, because DrawRow picks the colour by it: the new row is highlighted
    // and the old one returns to normal.
    hoverRow_ = row;
    RedrawRow(row);
    RedrawRow(old);
  }
  CBaseWnd::OnMouseMove(flags, point);
}

void CMineWnd::OnMouseLeave() {
  tracking_ = FALSE;
  ShowWindow(SW_HIDE);
}

void CMineWnd::OnLButtonUp(UINT flags, CPoint point) {
  hoverRow_ = point.y / std::max(rowHeight_, 1);
  // The frame below the last row names no item.
  if (hoverRow_ < count_) {
    const int item = first_ + hoverRow_;
    CWnd* wnd = dialog_ ? dialog_->Window() : nullptr;
    if (wnd && ::IsWindow(wnd->GetSafeHwnd())) {
      // An open dialog is moved to the item rather than made anew.
      dialog_->SelectItem(item);
    } else {
      // Here the dialog is absent or its window was closed; the old object is dropped before the
      // hook, if installed, makes a new one.
      delete dialog_;
      dialog_ = KLineDialogs().mineDialog ? KLineDialogs().mineDialog(index_, item, this) : nullptr;
      wnd = dialog_ ? dialog_->Window() : nullptr;
    }
    if (wnd && ::IsWindow(wnd->GetSafeHwnd())) wnd->ShowWindow(SW_SHOW);
  }
  CBaseWnd::OnLButtonUp(flags, point);
}
