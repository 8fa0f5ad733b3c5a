/*
 * Runs a buffered paint: one of the Begin calls makes the memory context and bitmap, the caller
 * draws into that context, Flush copies the result out and End frees everything. The destructor
 * calls End for a paint still open but does not flush, so an unflushed picture is lost. End also
 * forgets the target, so an object serves one paint.
 */
#include "back_buffer_dc.h"

#include "wnd.h"

CBackBufferDC::CBackBufferDC(CDC* target) : target_(target) {}

CBackBufferDC::~CBackBufferDC() {
  if (active_ && target_) End();
}

BOOL CBackBufferDC::BeginForWindow() {
  if (!target_) return FALSE;
  HWND hwnd = ::WindowFromDC(target_->GetSafeHdc());
  if (!hwnd) return FALSE;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  if (client.right <= client.left || client.bottom <= client.top) return FALSE;
  return Begin(client);
}

BOOL CBackBufferDC::Begin(const RECT& rect) {
  if (!target_) return FALSE;
  rect_ = rect;
  if (!memDC_.CreateCompatibleDC(target_)) return FALSE;
  if (!bitmap_.CreateCompatibleBitmap(target_, rect.right - rect.left, rect.bottom - rect.top)) {
    // Undoes the first step, so a failed start leaves no context behind and active_ stays 0.
    memDC_.DeleteDC();
    return FALSE;
  }
  oldBitmap_ = memDC_.SelectObject(&bitmap_);
  active_ = 1;
  return TRUE;
}

BOOL CBackBufferDC::Flush(DWORD) {
  if (!active_) return FALSE;
  return target_->BitBlt(rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, &memDC_, 0, 0,
                         SRCCOPY);
}

void CBackBufferDC::End() {
  if (!active_) return;
  // The bitmap must be out of the context before it is deleted; GDI objects are not to be deleted
  // while selected.
  if (oldBitmap_) memDC_.SelectObject(oldBitmap_);
  oldBitmap_ = nullptr;
  bitmap_.DeleteObject();
  memDC_.DeleteDC();
  target_ = nullptr;
  active_ = 0;
}

void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour, int width, int penStyle) {
  if (!dc) return;
  CPen pen(penStyle, width, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  // The local pen is destroyed on return, so the old one goes back first.
  dc->SelectObject(old);
}
