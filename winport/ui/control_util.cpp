/*
 * Shared drawing, notification and text helpers for controls that paint themselves. A paint starts
 * with ControlPaint, which opens the context and selects the font; AskCtlColor then lets the
 * parent set colours on that context and answer a brush, and FillBackground uses the brush or
 * copies the parent's surface instead. The drawing is flushed when the ControlPaint object goes
 * out of scope. Notifications are sent synchronously, so the parent's handler has already run, and
 * may have destroyed the control, when they return.
 */
#include "control_util.h"

#include <QPainter>

namespace wp::ui {

HFONT ControlFont(WindowImpl& w) { return w.font ? w.font : GetStockObject(DEFAULT_GUI_FONT); }

HBRUSH AskCtlColor(WindowImpl& w, CDC& dc, UINT message) {
  HWND target = w.IsChildWindow() ? w.parent : w.owner;
  // For an internal bar the barOwner replaces whichever of parent or owner was picked above.
  if (w.internalBar) target = w.barOwner;
  HBRUSH b = nullptr;
  if (target)
    b = reinterpret_cast<HBRUSH>(::SendMessage(target, message, reinterpret_cast<WPARAM>(dc.m_hDC), LPARAM(w.Handle())));
  if (!b) {
    b = reinterpret_cast<HBRUSH>(::DefWindowProc(w.Handle(), message, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                 LPARAM(w.Handle())));
  }
  return b;
}

void CopyParentBackground(WindowImpl& w, CDC& dc, const RECT& rect) {
  WindowImpl* p = WindowImpl::From(w.parent);
  if (!p || !p->surface || !w.widget || !p->widget) return;
  // The surface is indexed in the parent widget's coordinates. With the control's client origin at
  // (40, 20) there and a rectangle starting at (5, 3), the copy starts at (45, 23).
  QPoint at = w.widget->mapTo(p->widget, QPoint(0, 0)) + w.ClientOrigin();
  CRect r(rect);
  QRect source(at + QPoint(r.left, r.top), QSize(r.Width(), r.Height()));
  EndPainterFor(p->surface.get());
  QImage piece = p->surface->copy(source);
  HBITMAP bmp = BitmapFromImage(piece);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap* old = mem.SelectObject(CBitmap::FromHandle(bmp));
  dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory context first, since GDI does not delete a bitmap that is
  // still selected.
  mem.SelectObject(old);
  ::DeleteObject(bmp);
}

void PaintParentBackground(const CWnd* control, CDC* dc, const RECT& rect) {
  if (!control || !dc) return;
  if (WindowImpl* w = WindowImpl::From(control->m_hWnd)) CopyParentBackground(*w, *dc, rect);
}

void FillBackground(WindowImpl& w, CDC& dc, HBRUSH brush, const RECT& rect) {
  GdiData* g = Lookup(brush, GdiKind::Brush);
  if (!g || g->brush.lbStyle == BS_NULL) {
    CopyParentBackground(w, dc, rect);
    return;
  }
  dc.FillRect(&rect, CBrush::FromHandle(brush));
}

void NotifyParent(WindowImpl& w, UINT code) {
  // The id goes into the low word and the code into the high one: id 101 with code 2 gives
  // 0x00020065.
  if (w.IsChildWindow() && w.parent)
    ::SendMessage(w.parent, WM_COMMAND, MAKEWPARAM(WORD(w.id), WORD(code)), LPARAM(w.Handle()));
}

LRESULT NotifyParent(WindowImpl& w, NMHDR& header) {
  // The header must be the first member of the caller's structure, because the parent casts this
  // pointer back to the larger type.
  header.hwndFrom = w.Handle();
  header.idFrom = w.id;
  if (!w.IsChildWindow() || !w.parent) return 0;
  return ::SendMessage(w.parent, WM_NOTIFY, WPARAM(w.id), reinterpret_cast<LPARAM>(&header));
}

CRect ClientRect(WindowImpl& w) {
  QSize s = w.ClientSize();
  return CRect(0, 0, s.width(), s.height());
}

void Repaint(WindowImpl& w, bool now) {
  w.Invalidate(QRegion(QRect(QPoint(0, 0), w.ClientSize())), true);
  if (now) ::UpdateWindow(w.Handle());
}

CString TextOf(WindowImpl& w) { return CString(w.text); }

bool IsFocused(WindowImpl& w) { return Input().focus == w.Handle(); }

LRESULT RepaintingDefault(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_SETTEXT reaches the default procedure; for other messages the repaint is all that
  // happens and the answer is 0.
  LRESULT r = message == WM_SETTEXT ? ::DefWindowProc(w.Handle(), message, wParam, lParam) : 0;
  Repaint(w);
  return r;
}

void ItemTextInto(const CWnd& control, UINT lengthMessage, UINT textMessage, int index, CString& text) {
  int n = int(control.SendMessage(lengthMessage, WPARAM(index)));
  if (n < 0) {
    text.Empty();
    return;
  }
  // One extra byte holds the terminator the text message writes: a text of 5 gets 6 bytes and is
  // cut back to 5 below.
  char* buf = text.GetBufferSetLength(n + 1);
  control.SendMessage(textMessage, WPARAM(index), reinterpret_cast<LPARAM>(buf));
  text.ReleaseBuffer(n);
}

ControlPaint::ControlPaint(WindowImpl& w) {
  BeginPaintInto(dc, w.Handle(), ps);
  dc.SelectObject(CFont::FromHandle(ControlFont(w)));
}

// The flush runs in the destructor body, while the dc member is still alive.
ControlPaint::~ControlPaint() { FlushDrawn(*dc.Impl()); }

}  // namespace wp::ui
